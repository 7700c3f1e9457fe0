#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/devservice/json_text.h"

namespace orvanta::devservice {

// One archive volume: record id (k for the ".zNN" volume k, 0 for the ".zip"),
// its file below the web root, and the upper-case MD5 text of that file.
struct Volume {
  int id = 0;
  std::string file;
  std::string md5;
};

struct Game {
  int id = 0;
  std::string name;
  // In the archive's order: 1, 2, ..., 0.
  std::vector<Volume> volumes;
  // Below the web root.
  std::string home;
  std::string icon;
};

// The platform's games and internet cafes, read from "catalogue.json" in the
// data folder (written by tools/make-demo-content).
struct Catalogue {
  std::vector<Game> games;
  std::vector<int> cafes;

  [[nodiscard]] bool Has(int id) const;
};

std::optional<Catalogue> LoadCatalogue(const std::filesystem::path& file, std::string& problem);

// How the game/list answer breaks one record for a test of the client's reading.
enum class BrokenRecord { kNone, kBadId, kMissingMember };

// The game/list answer: msg "success", status 1 and one record per game with
// absolute addresses below baseUrl. A broken record is the second one (the
// first when there is only one), so that a reader has taken a record before it.
Json CatalogueAnswer(const Catalogue& catalogue, const std::string& baseUrl, BrokenRecord broken);

}  // namespace orvanta::devservice

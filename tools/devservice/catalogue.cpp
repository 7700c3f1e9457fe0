/*
 * Loads the game catalogue from JSON and turns it into the game/list answer. LoadCatalogue needs a
 * "games" array in which every game has an id, name, home, icon and a volumes list of id, file and
 * md5. "cafes" is optional. CatalogueAnswer builds one record per game, each with addresses made
 * from baseUrl, a slash and the stored relative path, and can spoil one record so a test can see
 * how the client reads a bad list.
 */
#include "tools/devservice/catalogue.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace orvanta::devservice {

// A linear search by id.
bool Catalogue::Has(int id) const {
  return std::any_of(games.begin(), games.end(), [id](const Game& game) { return game.id == id; });
}

std::optional<Catalogue> LoadCatalogue(const std::filesystem::path& file, std::string& problem) {
  std::ifstream in(file, std::ios::binary);
  const std::optional<Json> root = ParseJsonObject({std::istreambuf_iterator<char>(in), {}});
  if (!root || !root->contains("games") || !(*root)["games"].is_array()) {
    problem = file.string() + ": missing or not an object with a \"games\" array";
    return std::nullopt;
  }
  Catalogue catalogue;
  try {
    // A missing "cafes" gives an empty list.
    catalogue.cafes = root->value("cafes", std::vector<int>());
    for (const Json& entry : (*root)["games"]) {
      Game game;
      game.id = entry.at("id").get<int>();
      game.name = entry.at("name").get<std::string>();
      game.home = entry.at("home").get<std::string>();
      game.icon = entry.at("icon").get<std::string>();
      // Volumes are kept in file order, and a game without "volumes" throws at this line.
      for (const Json& volume : entry.at("volumes")) {
        game.volumes.push_back(Volume{volume.at("id").get<int>(), volume.at("file").get<std::string>(),
                                      volume.at("md5").get<std::string>()});
      }
      catalogue.games.push_back(std::move(game));
    }
  } catch (const Json::exception&) {
    problem = file.string() + ": a game lacks one of id, name, home, icon, volumes (id, file, md5) or has a wrong type";
    return std::nullopt;
  }
  return catalogue;
}

Json CatalogueAnswer(const Catalogue& catalogue, const std::string& baseUrl, BrokenRecord broken) {
  Json data = Json::array();
  for (const Game& game : catalogue.games) {
    Json volumes = Json::array();
    for (const Volume& volume : game.volumes) {
      // A file "g/a.z01" becomes baseUrl + "/g/a.z01".
      volumes.push_back({{"id", volume.id}, {"client_url", baseUrl + "/" + volume.file}, {"client_md5", volume.md5}});
    }
    data.push_back({{"id", game.id},
                    {"name", game.name},
                    {"client_info", std::move(volumes)},
                    {"home_url", baseUrl + "/" + game.home},
                    {"icon_url", baseUrl + "/" + game.icon}});
  }
  if (broken != BrokenRecord::kNone && !data.empty()) {
    // Index 1 when there are two or more games, otherwise 0. With three games the second record is
    // the one broken.
    Json& record = data[data.size() > 1 ? 1 : 0];
    if (broken == BrokenRecord::kBadId) {
      // The number id 7 becomes the text "7a", so a reader expecting a number fails on it.
      record["id"] = std::to_string(record["id"].get<int>()) + "a";
    } else {
      // kMissingMember drops the volume list from the record.
      record.erase("client_info");
    }
  }
  // With no games, "data" is an empty array and nothing is broken.
  return {{"msg", "success"}, {"status", 1}, {"data", std::move(data)}};
}

}  // namespace orvanta::devservice

// The decoders of the service's answers. The first byte picks the answer (its
// low three bits) and the branches the answer may take (the two high bits);
// the rest is the answer's body.
#include <cstdlib>
#include <string>
#include <vector>

#include "library/dialog.h"
#include "service/endpoints.h"
#include "startup/catalogue.h"
#include "startup/startup_worker.h"

namespace {

// The pages are not there; every call fails, as on a page without the function.
class NoPage : public orvanta::PageScript {
 public:
  std::optional<orvanta::ScriptValue> CallPage(std::string_view /*name*/,
                                               std::vector<orvanta::ScriptValue> /*arguments*/) override {
    return std::nullopt;
  }
  void LoadPage(std::string_view /*address*/) override {}
};

enum class Answer : unsigned { Login, Refresh, Check, List, Catalogue, Manifest, kCount };

constexpr unsigned kAnswerBits = 0x07;
constexpr unsigned kFirstBranchBit = 0x80;
constexpr unsigned kSecondBranchBit = 0x40;
constexpr std::int32_t kCafeId = 7;

void DecodeManifest(const std::string& body, bool cyberbar) {
  NoPage page;
  orvanta::Dialog dialog(page, {}, {});
  dialog.IsCyberbar = cyberbar;
  dialog.CyberbarId = kCafeId;
  orvanta::AddressStep(dialog, body);
}

void DecodeCatalogue(const std::string& body) {
  NoPage page;
  orvanta::Dialog dialog(page, {}, {});
  orvanta::ReadCatalogue(dialog, body);
  for (const std::int32_t id : dialog.GameIds()) {
    if (dialog.FindGame(id) == nullptr) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned selector = data[0];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool firstBranch = (selector & kFirstBranchBit) != 0;
  const bool secondBranch = (selector & kSecondBranchBit) != 0;
  switch (static_cast<Answer>((selector & kAnswerBits) % static_cast<unsigned>(Answer::kCount))) {
    case Answer::Login:
    case Answer::Refresh:
      orvanta::DecodeTokenAnswer(body);
      break;
    case Answer::Check:
      orvanta::DecodeStatus(body);
      break;
    case Answer::List:
      orvanta::ParseListAnswer(
          body, [firstBranch] { return firstBranch; }, [](const std::vector<std::int32_t>& /*ids*/) {});
      break;
    case Answer::Catalogue:
      DecodeCatalogue(body);
      break;
    case Answer::Manifest:
      DecodeManifest(body, secondBranch);
      break;
    case Answer::kCount:
      break;
  }
  return 0;
}

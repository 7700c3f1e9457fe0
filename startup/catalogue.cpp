/*
 * Fetches the game list from the service and turns each element of its data member into a
 * CatalogueRecord inserted into the dialog's game table. CatalogueStep builds and sends the
 * request, ReadCatalogue checks the answer's envelope and walks the elements, and ReadRecord
 * validates one element at a time. Every failure goes through Fail, which shows the message and
 * returns Stop to the start-up worker.
 */
#include "startup/catalogue.h"

#include <optional>

#include "library/list_membership.h"
#include "library/page_calls.h"
#include "service/endpoints.h"
#include "service/json_answer.h"
#include "service/signing.h"

namespace orvanta {

namespace pt = boost::property_tree;

namespace {

// Yields nothing unless all five members can be read; the home address gets TimeSuffix appended,
// while the icon address is kept as given.
std::optional<CatalogueRecord> ReadRecord(const pt::ptree& element) {
  const std::optional<std::int32_t> id = ReadInt32(element, "id");
  const std::optional<std::string> name = ReadText(element, "name");
  const auto clientInfo = element.get_child_optional("client_info");
  const std::optional<std::string> homeUrl = ReadText(element, "home_url");
  const std::optional<std::string> iconUrl = ReadText(element, "icon_url");
  if (!id || !name || !clientInfo || !homeUrl || !iconUrl) {
    return std::nullopt;
  }
  return CatalogueRecord{*id, *name, *clientInfo, *homeUrl + TimeSuffix(), *iconUrl};
}

StepResult Fail(Dialog& dialog) {
  page::ExitWithMsg(dialog, "UpdateFaild");
  return StepResult::Stop;
}

}  // namespace

StepResult ReadCatalogue(Dialog& dialog, const std::string& answer) {
  const std::optional<pt::ptree> tree = ParseJsonAnswer(answer);
  // An answer that does not parse fails the same way as one whose msg is not exactly "success" or
  // whose status is not 1.
  if (!tree || ReadText(*tree, "msg") != std::string("success") || ReadInt32(*tree, "status") != 1) {
    return Fail(dialog);
  }
  const auto data = tree->get_child_optional("data");
  if (!data) {
    return Fail(dialog);
  }
  for (const auto& [key, element] : *data) {
    std::optional<CatalogueRecord> record = ReadRecord(element);
    if (!record) {
      return Fail(dialog);
    }
    dialog.InsertGame(std::move(*record));
  }
  return StepResult::Continue;
}

StepResult CatalogueStep(Dialog& dialog) {
  return ReadCatalogue(dialog, SendRequest(GameListRequest(dialog.Service(), TimeStamp())));
}

}  // namespace orvanta

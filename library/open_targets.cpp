/*
 * Turns page requests into shell opens. A fixed index picks one of the dialog's stored addresses,
 * and a game id picks its LocalLibrary folder. Empty targets are dropped before the shell is
 * called.
 */
#include "library/open_targets.h"

#include "platform/shell_open.h"

namespace orvanta {

namespace {

// Unlike OpenWebAddressIfAny, this hands the target to the general shell open, which is used for
// folders.
void OpenIfAny(const std::string& target) {
  if (!target.empty()) {
    ShellOpen(target);
  }
}

// The platform's pages and the pages in frames may only ever open a browser.
void OpenWebAddressIfAny(const std::string& address) {
  if (!address.empty()) {
    ShellOpenWebAddress(address);
  }
}

}  // namespace

// Index 0 depends on IsCyberbar: when it is set, the cafe account address is returned. A negative
// or larger index, for example 6, gives an empty text, which then opens nothing.
std::string OpenUrlAddress(const Dialog& dialog, std::int32_t index) {
  switch (index) {
    case 0:
      return dialog.IsCyberbar ? dialog.CyberbarCreateAccountUrl.Get() : dialog.CreateAccountUrl.Get();
    case 1:
      return dialog.ForgetPasswordUrl.Get();
    case 2:
      return dialog.LoginHomeUrl.Get();
    case 3:
      return dialog.AgreementUrl.Get();
    case 4:
      return dialog.CustomerUrl.Get();
    case 5:
      return dialog.RechargeUrl.Get();
    default:
      return {};
  }
}

std::int32_t OpenUrl(const Dialog& dialog, std::int32_t index) {
  OpenWebAddressIfAny(OpenUrlAddress(dialog, index));
  return 0;
}

std::int32_t OpenWebUrl(const std::string& address) {
  OpenWebAddressIfAny(address);
  return 0;
}

// A game without a LocalLibrary entry, or with an empty folder, opens nothing.
std::int32_t OpenGameDirectory(const Dialog& dialog, std::int32_t gameId) {
  if (const auto folder = dialog.LocalFolder(gameId)) {
    OpenIfAny(*folder);
  }
  return 0;
}

}  // namespace orvanta

/*
 * Binds three native functions, each run on the UI thread, to the dialog's work folder, language
 * and service sign key, so page script can call them by name.
 */
#include "app/foundation_functions.h"

#include "service/signing.h"
#include "settings/config_file.h"
#include "settings/text_conversion.h"

namespace orvanta {

void RegisterFoundationFunctions(ScriptBridge& bridge, Dialog& dialog) {
  bridge.Register("ChangeLanguage", 1, BridgeThread::Ui, [&dialog](const BridgeArguments& a) {
    // The page always receives 0, whatever ChangeLanguage did.
    ChangeLanguage(dialog.WorkFolder(), a[0].AsInt32());
    return ScriptValue{0};
  });
  bridge.Register("GetLanguageID", 0, BridgeThread::Ui,
                  [&dialog](const BridgeArguments&) { return ScriptValue{dialog.GetLanguageID()}; });
  bridge.Register("GetMd5WithKey", 1, BridgeThread::Ui, [&dialog](const BridgeArguments& a) {
    // The page's UTF-8 text is converted to UTF-16 before it is hashed with the sign key, and the
    // result goes back to the page as UTF-8 text.
    return ScriptValue{Utf8Text{GetMd5WithKey(Utf8ToUtf16(a[0].AsText()), dialog.Service().SignKey)}};
  });
}

}  // namespace orvanta

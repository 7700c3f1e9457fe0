/*
 * Wraps each page function the native side calls in a typed helper that packs its arguments as
 * ScriptValues and passes them to the dialog's PageScript. Texts from the catalogue, the user or
 * the service travel as Utf8Text, and fixed keys as SystemText. Only GetLanguageByKey reads the
 * page's result.
 */
#include "library/page_calls.h"

#include <variant>

namespace orvanta::page {

namespace {

// The page's answer is discarded, so callers never learn whether the call was taken.
void Call(Dialog& dialog, const char* name, std::vector<ScriptValue> arguments = {}) {
  dialog.Page().CallPage(name, std::move(arguments));
}

// Message keys and titles are ASCII; they travel as system text.
ScriptValue Key(const char* key) {
  return SystemText{key};
}

// The language is read at each call, so a message box uses the language that is current when it is
// sent.
ScriptValue Language(const Dialog& dialog) {
  return dialog.LanguageId.load();
}

}  // namespace

void SetProgress(Dialog& dialog, std::int32_t value) {
  Call(dialog, "SetProgress", {value});
}

void Exit(Dialog& dialog) {
  Call(dialog, "Exit");
}

void ExitWithMsg(Dialog& dialog, const char* key) {
  // Takes three arguments, the message key, the fixed title key "remind" and the language id, in
  // the same form as Msg.
  Call(dialog, "ExitWithMsg", {Key(key), Key("remind"), Language(dialog)});
}

void SetLoginInfo(Dialog& dialog, bool remember, const std::string& userName, const std::string& password) {
  Call(dialog, "SetLoginInfo", {remember, Utf8Text{userName}, Utf8Text{password}});
}

void SetLoginingMsg(Dialog& dialog, const char* key) {
  Call(dialog, "SetLoginingMsg", {Key(key)});
}

void ShowReturn(Dialog& dialog, const char* key) {
  Call(dialog, "ShowReturn", {Key(key)});
}

void ClearUserGameList(Dialog& dialog) {
  Call(dialog, "ClearUserGameList");
}

void AddUserGameToList(Dialog& dialog, std::int32_t id, const std::string& name) {
  Call(dialog, "AddUserGameToList", {id, Utf8Text{name}});
}

void RefreshGameStatus(Dialog& dialog) {
  Call(dialog, "RefreshGameStatus");
}

std::optional<std::string> GetLanguageByKey(Dialog& dialog, const char* key) {
  const std::optional<ScriptValue> result = dialog.Page().CallPage("GetLanguageByKey", {Key(key)});
  // Any result other than Utf8Text, including no result at all, yields nullopt instead of a text.
  const auto* text = result ? std::get_if<Utf8Text>(&*result) : nullptr;
  if (text == nullptr) {
    return std::nullopt;
  }
  return text->text;
}

void Msg(Dialog& dialog, const char* key) {
  Call(dialog, "Msg", {Key(key), Key("remind"), Language(dialog)});
}

void Msg2(Dialog& dialog, const std::string& text) {
  // Unlike Msg, the first argument is the shown text itself in UTF-8, not a key.
  Call(dialog, "Msg2", {Utf8Text{text}, Key("remind"), Language(dialog)});
}

void CloseTrayIcon(Dialog& dialog) {
  Call(dialog, "CloseTrayIcon");
}

void ReOpenShop(Dialog& dialog, const std::string& address) {
  Call(dialog, "ReOpenShop", {Utf8Text{address}});
}

}  // namespace orvanta::page

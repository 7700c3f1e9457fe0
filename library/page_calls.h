#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library/dialog.h"

namespace orvanta::page {

// The page functions native code calls, with their argument forms. Each goes
// through the dialog's PageScript; a call the page now shown cannot take is
// ignored, as every caller goes on regardless.

// Update page.
void SetProgress(Dialog& dialog, std::int32_t value);
void Exit(Dialog& dialog);
void ExitWithMsg(Dialog& dialog, const char* key);

// Login page.
void SetLoginInfo(Dialog& dialog, bool remember, const std::string& userName, const std::string& password);
void SetLoginingMsg(Dialog& dialog, const char* key);
void ShowReturn(Dialog& dialog, const char* key);

// Main page.
void ClearUserGameList(Dialog& dialog);
void AddUserGameToList(Dialog& dialog, std::int32_t id, const std::string& name);
void RefreshGameStatus(Dialog& dialog);
// The text of a language key in the page's language, UTF-8; empty when the page
// cannot answer.
std::optional<std::string> GetLanguageByKey(Dialog& dialog, const char* key);
// A box with the text of a language key, titled "remind", in the row LanguageId.
void Msg(Dialog& dialog, const char* key);
// A box showing the given UTF-8 text itself.
void Msg2(Dialog& dialog, const std::string& text);
void CloseTrayIcon(Dialog& dialog);
void ReOpenShop(Dialog& dialog, const std::string& address);

}  // namespace orvanta::page

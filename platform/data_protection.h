#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Per-user protection of small secrets kept in the player's files (the
// remembered password digest). Data is sealed with authenticated encryption
// (XSalsa20-Poly1305) under a random key made on first use and kept in a file
// only the user can read: $XDG_CONFIG_HOME/orvanta/ or ~/.config/orvanta/.
// The protected form is Base64 text of the nonce followed by the ciphertext.

// Empty when the key cannot be made or read.
std::optional<std::string> ProtectData(std::string_view plain);
// Empty for data that was tampered with, sealed under another user's key, or is
// not Base64.
std::optional<std::string> UnprotectData(std::string_view protectedText);

std::filesystem::path DataProtectionKeyPath();

}  // namespace orvanta

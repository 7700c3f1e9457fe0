#pragma once

namespace orvanta {

// The pages the program loads into its window.
inline constexpr const char* kUpdatePage = "this://app/update/update.html";
inline constexpr const char* kLoginPage = "this://app/login/login.html";
inline constexpr const char* kMainPage = "this://app/main/main.html";

}  // namespace orvanta

#pragma once

#include <curl/curl.h>

#include <memory>

namespace orvanta {

struct CurlHandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// One libcurl easy handle, cleaned up when it goes away. Every transfer attempt
// owns a fresh one, so nothing is shared between attempts or threads.
using CurlHandle = std::unique_ptr<CURL, CurlHandleCleanup>;

}  // namespace orvanta

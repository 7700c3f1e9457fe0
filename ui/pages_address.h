#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// How the window answers a request for an address.
struct PagesAddress {
  enum class Target {
    Packed,     // serve `path` from the packed pages
    Discarded,  // answer "not found"; never hand it to another loader
    Engine,     // not ours: the engine loads it itself (web pages in frames)
  };
  Target target = Target::Engine;
  std::string path;
};

// "this://app/<path>": the path after the prefix, a leading "//" skipped, the
// query and fragment dropped and %-escapes decoded; an empty path is
// discarded. "res:<name>": the name after "res:" (and a second "res:"), a
// leading "//" skipped, looked up in the same pages; an empty name or one of 260
// characters or more is discarded. Anything else is the engine's.
PagesAddress ResolvePagesAddress(std::string_view address);

// The MIME type served for a packed path, from its extension in any letter
// case. ".tis" scripts are JavaScript. Text types carry "; charset=utf-8".
std::string MimeTypeOf(std::string_view path);

// For "res:" names: no extension, ".html" or ".htm" are pages.
std::string ResourceMimeTypeOf(std::string_view name);

}  // namespace orvanta

/*
 * Turns the argument list into Options, checks the numeric values, and requires a data folder. Any
 * refusal is returned as a message instead of being printed.
 */
#include "tools/devservice/options.h"

#include <charconv>

namespace orvanta::devservice {

const char* const kUsage =
    "usage: orvanta-devservice --data DIR [--port N | --port 0 --print-port]\n"
    "                          [--client-binary PATH] [--token-lifetime SECONDS]\n"
    "  --data DIR              data folder made by tools/make-demo-content\n"
    "  --port N                port on 127.0.0.1 (default 8080; 0 picks a free one)\n"
    "  --print-port            print only the address line on standard output\n"
    "  --client-binary PATH    client build the update manifest offers (its MD5 and address)\n"
    "  --token-lifetime SECS   lifetime of access tokens (default 7200)\n";

namespace {

// Accepts only a whole, non-negative decimal number. "", "80x" and "-1" all give nothing; the last
// fails because from_chars accepts a leading minus sign.
std::optional<std::int64_t> ParseWhole(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

OptionsResult ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--help") {
      // An empty result with no problem makes main print the usage and exit with 0.
      return {};
    }
    if (name == "--print-port") {
      options.printPortOnly = true;
      continue;
    }
    // Every other flag takes the next argument as its value. An unknown flag in the last position
    // therefore gets this message, while an unknown flag elsewhere first consumes its value and is
    // reported below.
    if (i + 1 >= arguments.size()) {
      return {std::nullopt, name + " needs a value or is unknown"};
    }
    // A repeated option simply overwrites the earlier one, so the last --port given wins.
    const std::string& value = arguments[++i];
    if (name == "--data") {
      options.dataDir = value;
    } else if (name == "--client-binary") {
      options.clientBinary = value;
    } else if (name == "--port") {
      const std::optional<std::int64_t> port = ParseWhole(value);
      if (!port || *port > 65535) {
        return {std::nullopt, "--port takes a number from 0 to 65535"};
      }
      options.port = static_cast<int>(*port);
    } else if (name == "--token-lifetime") {
      const std::optional<std::int64_t> seconds = ParseWhole(value);
      if (!seconds || *seconds == 0) {
        return {std::nullopt, "--token-lifetime takes a positive number of seconds"};
      }
      options.tokenLifetimeSeconds = *seconds;
    } else {
      return {std::nullopt, "unknown option " + name};
    }
  }
  // This check runs after the loop, so --data may appear anywhere on the line.
  if (options.dataDir.empty()) {
    return {std::nullopt, "--data DIR is required"};
  }
  return {options, {}};
}

}  // namespace orvanta::devservice

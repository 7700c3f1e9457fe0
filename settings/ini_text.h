#pragma once

#include <boost/property_tree/ptree.hpp>
#include <filesystem>
#include <optional>
#include <string>

namespace orvanta {

// INI files as the settings keep them: read with Boost.PropertyTree's INI reader
// (trimmed lines, ";" and "#" comments, duplicate sections or keys make the whole
// file unreadable), written with keys outside any section first, then each
// section as its bracketed name, its key lines and one empty line, every line
// ending in CR LF.

// Empty when the file is missing or not valid INI text.
std::optional<boost::property_tree::ptree> ReadIniFile(const std::filesystem::path& file);

std::string FormatIniText(const boost::property_tree::ptree& tree);

// Replaces the file as a whole (temporary file, then rename).
bool WriteIniFile(const std::filesystem::path& file, const boost::property_tree::ptree& tree);

}  // namespace orvanta

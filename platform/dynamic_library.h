#pragma once

#include <filesystem>
#include <string>

namespace orvanta {

// A shared library loaded for a while and unloaded again (a game's updater
// plug-in is loaded for one call).
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Unload(); }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool Load(const std::filesystem::path& path);
  [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or nullptr.
  [[nodiscard]] void* Symbol(const std::string& name) const;
  void Unload();

 private:
  void* handle_ = nullptr;
};

}  // namespace orvanta

#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace orvanta {

bool DynamicLibrary::Load(const std::filesystem::path& path) {
  Unload();
  // RTLD_LOCAL keeps one plug-in's symbols from answering for another's.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const std::string& name) const {
  return handle_ != nullptr ? dlsym(handle_, name.c_str()) : nullptr;
}

void DynamicLibrary::Unload() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

}  // namespace orvanta

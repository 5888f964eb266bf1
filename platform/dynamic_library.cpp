/*
 * Wraps dlopen, dlsym and dlclose: each object owns one handle until it is destroyed, and symbols
 * are resolved at load time without going into the global namespace.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace vantor::platform {
namespace {
// thread_local, so each thread reads only its own last failure.
thread_local std::string g_lastError;
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& fileName) {
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = ::dlerror();
    // dlerror can return null, and the fallback then names the file.
    g_lastError = err != nullptr ? err : "cannot load " + fileName;
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

std::string DynamicLibrary::lastError() { return g_lastError; }

}  // namespace vantor::platform

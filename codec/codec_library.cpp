/*
 * Wraps a codec shared library that is opened at run time. load opens the file and, when that
 * fails, copies the platform's last error text into error. The constructor looks up the "Encoder"
 * and "Decoder" entry points, either of which may be null. encode and decode both go through call,
 * which builds a four-word argument vector and invokes the entry point. library_ keeps the library
 * open, so the two function pointers stay usable for the object's whole life.
 */
#include "codec/codec_library.h"

#include <vector>

namespace vantor::codec {
namespace {

int call(CodecLibrary::EntryPoint entry, const char* word0, const std::string& option,
         const std::string& input, const std::string& output, CodecLibrary::Notify notify) {
  if (entry == nullptr) return -1;
  // The strings are copied into a local vector so that data() gives the writable char* the C
  // signature needs; the vector must outlive the call.
  std::vector<std::string> words = {word0, option, input, output};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // notify is handed over as void* in the fourth slot, with argc 4 and argv ending in a null
  // pointer.
  return entry(4, argv.data(), nullptr, reinterpret_cast<void*>(notify), 0, nullptr);
}

}  // namespace

// library_ is declared before encoder_ and decoder_, so it is already set when their initialisers
// use it.
CodecLibrary::CodecLibrary(std::unique_ptr<platform::DynamicLibrary> library)
    : library_(std::move(library)),
      encoder_(library_->function<EntryPoint>("Encoder")),
      decoder_(library_->function<EntryPoint>("Decoder")) {}

std::unique_ptr<CodecLibrary> CodecLibrary::load(std::string& error, const std::string& fileName) {
  auto library = platform::DynamicLibrary::open(fileName);
  if (!library) {
    error = platform::DynamicLibrary::lastError();
    return nullptr;
  }
  // The constructor is private, which rules out make_unique; new is called here inside the class
  // instead.
  return std::unique_ptr<CodecLibrary>(new CodecLibrary(std::move(library)));
}

int CodecLibrary::encode(const std::string& option, const std::string& input,
                         const std::string& output, Notify notify) const {
  return call(encoder_, "Encode", option, input, output, notify);
}

int CodecLibrary::decode(const std::string& option, const std::string& input,
                         const std::string& output, Notify notify) const {
  return call(decoder_, "Decode", option, input, output, notify);
}

}  // namespace vantor::codec

// The host side of the codec library: loads libtavo100.so by name at run time (LD_LIBRARY_PATH
// first, then the program's own library folder), finds its entry points and calls them with
// the argument vector they expect. The codec keeps its state for as long as this object lives,
// so every file converted through one CodecLibrary continues from the state the one before
// left. Free of Qt; used by the command line and the voice job.
#pragma once

#include <memory>
#include <string>

#include "platform/dynamic_library.h"

namespace vantor::codec {

class CodecLibrary {
 public:
  // Encoder(argc, argv, reserved, notify, reserved2, reserved3) and Decoder alike.
  using EntryPoint = int (*)(int, char**, void*, void*, int, int*);
  // Receives each failure report of the codec (a heap text it must free with free()) and 1.
  using Notify = void (*)(char* text, int param);

  static constexpr const char* kFileName = "libtavo100.so";

  // nullptr when the library cannot be loaded; error then tells why.
  static std::unique_ptr<CodecLibrary> load(std::string& error, const std::string& fileName = kFileName);

  // nullptr when the library lacks the entry point.
  EntryPoint encoder() const { return encoder_; }
  EntryPoint decoder() const { return decoder_; }

  // Calls the entry point with ("Encode" / "Decode", option, input, output). option is "-4",
  // "-3" or (encoder only) "-2". Returns the codec's result: 0 or -1 after a report.
  int encode(const std::string& option, const std::string& input, const std::string& output,
             Notify notify = nullptr) const;
  int decode(const std::string& option, const std::string& input, const std::string& output,
             Notify notify = nullptr) const;

 private:
  explicit CodecLibrary(std::unique_ptr<platform::DynamicLibrary> library);
  std::unique_ptr<platform::DynamicLibrary> library_;
  EntryPoint encoder_ = nullptr;
  EntryPoint decoder_ = nullptr;
};

}  // namespace vantor::codec

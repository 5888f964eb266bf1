// vantor codec encode|decode: runs the codec library on pairs of files, all in one load of the
// library, so that its state carries from one file to the next as in a voice job.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/args.h"
#include "cli/command.h"
#include "common/input_file.h"
#include "cli/commands_list.h"
#include "codec/codec_library.h"

namespace vantor::cli {
namespace {

// The codec's failure reports go to standard error.
void printReport(char* text, int) {
  std::fputs(text, stderr);
  std::free(text);
}

int usage(const std::string& problem) { return usageError("codec", problem, nullptr); }

}  // namespace

int runCodec(int argc, char** argv) {
  const Args args(argc, argv, optionRules("codec"));
  if (!args.ok()) return usage(args.error());
  const auto& words = args.positional();
  if (words.empty() || (words[0] != "encode" && words[0] != "decode")) {
    return usage("say encode or decode");
  }
  const bool encode = words[0] == "encode";
  std::string option = "-4";
  for (const auto& [name, value] : args.given()) {
    if (name == "-4" || name == "-3" || name == "-2") option = name;  // the last one given
  }
  if (!encode && option == "-2") return usage("decode takes -4 or -3");
  if (words.size() < 3 || (words.size() - 1) % 2 != 0) return usage("give pairs of IN OUT");
  for (size_t k = 1; k + 1 < words.size(); k += 2) {
    // Creating OUT would empty IN before it is read.
    std::error_code ec;
    if (std::filesystem::equivalent(words[k], words[k + 1], ec)) {
      return usage("input and output are the same file: " + words[k]);
    }
  }

  std::string error;
  auto library = codec::CodecLibrary::load(error);
  if (!library) {
    std::fprintf(stderr, "vantor codec: cannot load %s: %s\n", codec::CodecLibrary::kFileName, error.c_str());
    return kExitFailed;
  }
  if ((encode ? library->encoder() : library->decoder()) == nullptr) {
    std::fprintf(stderr, "vantor codec: %s has no %s\n", codec::CodecLibrary::kFileName,
                 encode ? "Encoder" : "Decoder");
    return kExitFailed;
  }

  const size_t pairs = (words.size() - 1) / 2;
  for (size_t k = 0; k < pairs; ++k) {
    const std::string& in = words[1 + 2 * k];
    const std::string& out = words[2 + 2 * k];
    // The codec would wait for a FIFO's writer, or read a device without end (a missing input is
    // the codec's to report).
    std::error_code ec;
    if (std::filesystem::exists(in, ec)) {
      common::FileError problem;
      const int input = common::openInputFile(in, &problem);
      if (input < 0) {
        std::fprintf(stderr, "vantor codec: %s; %zu of %zu files done\n", problem.message().c_str(), k, pairs);
        return kExitFailed;
      }
      ::close(input);
    }
    const int result = encode ? library->encode(option, in, out, printReport)
                              : library->decode(option, in, out, printReport);
    if (result != 0) {
      std::fprintf(stderr, "vantor codec: %s failed (%d); %zu of %zu files done\n", in.c_str(), result, k, pairs);
      return kExitFailed;
    }
    // The decoder has just written "N-bit decoding..." to this line.
    std::printf(encode ? "[%zu/%zu] %s -> %s\n" : " [%zu/%zu] %s -> %s\n", k + 1, pairs, in.c_str(), out.c_str());
    std::fflush(stdout);
  }
  return kExitOk;
}

}  // namespace vantor::cli

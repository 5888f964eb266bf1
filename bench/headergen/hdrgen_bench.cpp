// Times the whole command `vantor hdrgen -C` on the Intel HEX file of a 60 KB image beside
// `srec_cat` turning the same file into a flat binary, both as processes started afresh each
// time, and prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint32_t kImageStart = 0x400;
constexpr std::uint32_t kImageSize = 60 * 1024;

std::string g_dir;

std::string hexFile() { return g_dir + "/fw.hex"; }

// The HEX file of a 60 KB image at 0x400 in records of 16 bytes, as linkers write them.
void writeHexFile() {
  std::ofstream out(hexFile(), std::ios::binary);
  out << ":020000040000FA\r\n";
  std::uint32_t x = 12345;
  char line[64];
  for (std::uint32_t at = kImageStart; at < kImageStart + kImageSize; at += 16) {
    unsigned sum = 16 + (at >> 8 & 0xFF) + (at & 0xFF);
    int n = std::snprintf(line, sizeof line, ":10%04X00", at);
    for (int k = 0; k < 16; ++k) {
      x = x * 1103515245 + 12345;
      const unsigned byte = x >> 16 & 0xFF;
      sum += byte;
      n += std::snprintf(line + n, sizeof line - n, "%02X", byte);
    }
    std::snprintf(line + n, sizeof line - n, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out << line;
  }
  out << ":00000001FF\r\n";
}

bool runProcess(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status == 0;
}

void runOrFail(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    if (!runProcess(argv)) {
      state.SkipWithError((argv[0] + " failed").c_str());
      break;
    }
  }
}

void VantorHdrgenC(benchmark::State& state) {
  runOrFail(state, {std::string(VANTOR_BIN_DIR) + "/vantor", "hdrgen", "-C", hexFile(),
                    "--address", "0x400"});
}

void SrecCatToBinary(benchmark::State& state) {
  runOrFail(state, {"srec_cat", hexFile(), "-Intel", "-o", g_dir + "/srec.bin", "-Binary"});
}

// Repetitions of the two are interleaved at random (see main), so that a change in the load of
// the machine falls on both alike; the ratio is taken of the medians.
BENCHMARK(VantorHdrgenC)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(12);
BENCHMARK(SrecCatToBinary)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(12);

// Prints the usual table and keeps each benchmark's median time per run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
          !run.error_occurred) {
        perRun[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> perRun;
};

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/vantor-hdrgen-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  g_dir = pattern;
  writeHexFile();

  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.perRun.find("VantorHdrgenC");
  const auto theirs = reporter.perRun.find("SrecCatToBinary");
  if (ours != reporter.perRun.end() && theirs != reporter.perRun.end()) {
    std::printf("vantor hdrgen -C / srec_cat time ratio: %.3f (%s)\n", ours->second / theirs->second,
                ours->second < theirs->second ? "vantor is faster" : "srec_cat is faster");
  }
  std::filesystem::remove_all(g_dir);
  return 0;
}

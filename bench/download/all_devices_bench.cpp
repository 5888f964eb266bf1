// `vantor download --all-devices` to four simulated devices, each taking at most a USB-like rate
// (10 MB/s unless given), against `vantor download` to one such device alone, in one run. Rounds
// alternate which goes first; the medians are reported with the ratio four / one (target: at
// most 1.3, that is, the devices are served side by side rather than one after another).
//
// On a machine of two cores, four downloads and four simulators together move at most about
// 50 MB/s of 2048-byte writes (each answered), so higher rates measure the machine, not the
// parallelism: give the rate as the second argument to see it.
//
//   all_devices_bench [rounds] [bytes-per-second] [payload-MiB]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/download/fakes.h"
#include "tests/support/sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs a shell command line and returns its wall time in seconds; throws when it fails.
double timed(const std::string& line) {
  const auto start = Clock::now();
  const int status = std::system((line + " >/dev/null 2>&1").c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0) throw std::runtime_error("failed: " + line);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const long rate = argc > 2 ? std::atol(argv[2]) : 10000000L;
  const std::size_t mib = argc > 3 ? static_cast<std::size_t>(std::atol(argv[3])) : 8;
  using namespace vantor::test;
  try {
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::string folders;
    for (int i = 0; i < 4; ++i) {
      SimProcess::Options options;
      options.consoleIntervalMs = 0;
      sims.push_back(std::make_unique<SimProcess>(options));
      sims.back()->command("rate " + std::to_string(rate));
      folders += (folders.empty() ? "" : ":") + sims.back()->dir();
    }
    TempDir dir;
    const std::string file = dir.file("fw.hdr");
    writeBytes(file, makeDownloadFile(mib << 20, 1, 2, 0, 3));
    const std::string vantor = std::string(VANTOR_BIN_DIR) + "/vantor";
    const std::string one = "env RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + sims[0]->dir() + " " + vantor + " download --fw " + file;
    const std::string four = "env RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + folders + " " + vantor +
                             " download --all-devices --fw " + file;
    std::vector<double> alone, together;
    timed(one);  // warm-up
    for (int round = 0; round < rounds; ++round) {
      if (round % 2 == 0) {
        alone.push_back(timed(one));
        together.push_back(timed(four));
      } else {
        together.push_back(timed(four));
        alone.push_back(timed(one));
      }
      std::printf("  round %d: one %.3f s, four %.3f s\n", round + 1, alone.back(), together.back());
    }
    const double a = median(alone), t = median(together);
    std::printf("%zu MiB to each device, each at most %.0f MB/s, %d rounds, medians:\n", mib, rate / 1e6, rounds);
    std::printf("  one device alone:            %.3f s (%.1f MB/s)\n", a, (mib << 20) / a / 1e6);
    std::printf("  four devices, --all-devices: %.3f s (%.1f MB/s in all)\n", t, 4.0 * (mib << 20) / t / 1e6);
    std::printf("  ratio four / one: %.3f (target <= 1.3)\n", t / a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "all_devices_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}

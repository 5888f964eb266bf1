// `vantor image` over 500 pictures of 255 x 255 beside decoding the same files with QImage
// alone, in one run. Target: the whole job takes at most 1.2 times the decoding alone.
//
// Like is compared with like:
//   process     `vantor image` (vantor, which executes vantor-image) against bench_image_decode,
//               a program that loads QtGui the same way and only decodes the same files;
//   in-process  the job's engine (ConvertImagesThread) against decoding the files with QImage,
//               both inside this program.
// The decoding is measured in both ways QImage offers (QImage::load from the path, and
// QImage::loadFromData of the file read in one go); the faster one is the baseline. Every side
// runs once per round, in an order that turns from round to round; the medians of wall time and
// of processor time (user + system, all threads) are compared.
//
// Two more in-process sides break the job down: its reading alone (each picture opened, read,
// checked and decoded as the job does it, on one thread) and its reading and coding (the read-ahead
// thread and the record coder, as in the job); what the whole job takes beyond them is its
// files (the checks of the paths, the package and table written, synced and renamed).
//
// Usage: bench_image_job [ROUNDS]        (vantor and bench_image_decode are taken from the
//                                          folder of this program)
//        bench_image_job --pictures DIR  writes the 500 pictures into DIR and ends (for profiling)
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_decode.h"
#include "bench_pictures.h"
#include "platform/program_folder.h"
#include "imagegen/bmp_picture.h"
#include "imagegen/convert_images_job.h"
#include "imagegen/picture_coder.h"
#include "imagegen/picture_read_ahead.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 500;
constexpr double kTarget = 1.2;  // the job over the decoding alone

// Wall time and processor time (user + system) of one run of a side, in seconds.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

double processCpu() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "bench_image_job: %s\n", text.c_str());
  std::exit(1);
}

// Runs a program to its end with standard output discarded; its wall and processor time.
Timing runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid;
  const int started = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) die("cannot start " + args[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const Timing t{std::chrono::duration<double>(Clock::now() - start).count(),
                 seconds(usage.ru_utime) + seconds(usage.ru_stime)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(args[0] + " " + args[1] + " failed");
  return t;
}

template <typename Work>
Timing timeInProcess(Work work) {
  const auto start = Clock::now();
  const double cpuStart = processCpu();
  work();
  return {std::chrono::duration<double>(Clock::now() - start).count(), processCpu() - cpuStart};
}

Timing decodeInProcess(const std::vector<std::string>& paths, bool viaLoad) {
  imagegen_bench::Decoder decoder;
  return timeInProcess([&] {
    for (const auto& p : paths) {
      if (!(viaLoad ? decoder.load(p.c_str()) : decoder.loadFromData(p.c_str()))) die("cannot decode " + p);
    }
  });
}

// The job's panel without preview, waits or output.
class QuietPanel : public vantor::imagegen::ImageJobPanel {
 public:
  explicit QuietPanel(vantor::imagegen::ImageJobInputs in) : in_(std::move(in)) {}
  vantor::imagegen::ImageJobInputs inputs() override { return in_; }
  void setOkEnabled(bool) override {}
  void setProgress(int) override {}
  void showMessage(vantor::imagegen::MessageKind, const std::string&) override {}
  bool showsPreview() const override { return false; }
  void showPicture(const QImage*) override {}
  void drawRecord(std::span<const std::uint8_t>) override {}
  void eraseRecord(int, int) override {}
  void wait(int) override {}
  bool stopRequested() override { return false; }

 private:
  vantor::imagegen::ImageJobInputs in_;
};

// The job's reading alone, and its reading and coding, as the job does them.
Timing readInProcess(const std::vector<std::string>& paths) {
  vantor::imagegen::PictureFileReader reader;
  return timeInProcess([&] {
    for (const auto& p : paths) {
      if (reader.read(p).status != vantor::imagegen::PictureStatus::Ok) die("cannot read " + p);
    }
  });
}

Timing readAndCodeInProcess(const std::vector<std::string>& paths) {
  std::vector<std::uint8_t> storage;
  return timeInProcess([&] {
    vantor::imagegen::PictureReadAhead pictures(paths);
    for (const auto& p : paths) {
      const auto picture = pictures.next();
      if (picture.status != vantor::imagegen::PictureStatus::Ok) die("cannot read " + p);
      if (vantor::imagegen::encodeRecord(picture.image, storage).size() < vantor::imagegen::kRecordHeaderSize) {
        die("no record for " + p);
      }
    }
  });
}

Timing jobInProcess(const std::string& output, const std::vector<std::string>& paths) {
  vantor::imagegen::ImageJobInputs in;
  in.pictures = paths;
  in.outputFile = output;
  QuietPanel panel(in);
  return timeInProcess([&] {
    if (vantor::imagegen::ConvertImagesThread(panel) != 1) die("the image job failed");
  });
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Side {
  Side(const char* n, std::function<Timing()> r) : name(n), run(std::move(r)) {}
  const char* name;
  std::function<Timing()> run;
  std::vector<double> wall, cpu;
  double medianWall() const { return median(wall); }
  double medianCpu() const { return median(cpu); }
};

std::vector<std::string> with(std::vector<std::string> front, const std::vector<std::string>& paths) {
  front.insert(front.end(), paths.begin(), paths.end());
  return front;
}

// The job's medians over the baseline's, wall time and processor time.
void ratioLine(const char* what, const Side& job, double baseWall, double baseCpu) {
  const double wall = job.medianWall() / baseWall;
  const double cpu = job.medianCpu() / baseCpu;
  std::printf("  %-60s wall %.2f (%s)   processor %.2f (%s)\n", what, wall, wall <= kTarget ? "met" : "NOT met", cpu,
              cpu <= kTarget ? "met" : "NOT met");
}

const Side& faster(const Side& a, const Side& b, bool byWall) {
  if (byWall) return a.medianWall() <= b.medianWall() ? a : b;
  return a.medianCpu() <= b.medianCpu() ? a : b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--pictures") {
    std::filesystem::create_directories(argv[2]);
    imagegen_bench::writeBenchPictures(argv[2], kPictures);
    return 0;
  }
  // The same heap settings as vantor-image and bench_image_decode, for both in-process sides.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("imagegen-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto paths = imagegen_bench::writeBenchPictures(folder.string(), kPictures);

  std::size_t bytes = 0;
  std::size_t mostRuns = 0;
  for (const auto& p : paths) {
    bytes += std::filesystem::file_size(p);
    const auto picture = vantor::imagegen::readPictureFile(p);
    mostRuns = std::max(mostRuns, vantor::imagegen::encodePicture(picture.image).size());
  }
  if (mostRuns > 21845) die("a benchmark picture needs " + std::to_string(mostRuns) + " runs");

  const std::string vantor = vantor::platform::programFolder() + "/vantor";
  const std::string decoder = vantor::platform::programFolder() + "/bench_image_decode";
  const std::string output = (folder / "Image.hdr").string();
  std::vector<Side> sides = {
      {"vantor image (whole command)", [&] { return runProgram(with({vantor, "image", "--output", output}, paths)); }},
      {"bench_image_decode, loadFromData", [&] { return runProgram(with({decoder}, paths)); }},
      {"bench_image_decode --load", [&] { return runProgram(with({decoder, "--load"}, paths)); }},
      {"job in this process", [&] { return jobInProcess(output, paths); }},
      {"QImage::loadFromData in this process", [&] { return decodeInProcess(paths, false); }},
      {"QImage::load in this process", [&] { return decodeInProcess(paths, true); }},
      {"job's reading in this process (one thread)", [&] { return readInProcess(paths); }},
      {"job's reading and coding in this process", [&] { return readAndCodeInProcess(paths); }},
  };
  for (auto& side : sides) side.run();  // warms the page cache and every code path once
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(k + static_cast<std::size_t>(r)) % sides.size()];
      const Timing t = side.run();
      side.wall.push_back(t.wall);
      side.cpu.push_back(t.cpu);
    }
  }
  std::filesystem::remove_all(folder);

  std::printf("pictures: %d of 255 x 255 (%.1f MB of BMP), at most %zu runs each; %d rounds, medians\n", kPictures,
              static_cast<double>(bytes) / 1e6, mostRuns, rounds);
  std::printf("  %-44s %28s   %28s\n", "", "wall: median (least..most)", "processor: median (least..most)");
  for (const auto& side : sides) {
    const auto [wallLeast, wallMost] = std::minmax_element(side.wall.begin(), side.wall.end());
    const auto [cpuLeast, cpuMost] = std::minmax_element(side.cpu.begin(), side.cpu.end());
    std::printf("  %-44s %7.1f ms (%5.1f..%5.1f)   %7.1f ms (%5.1f..%5.1f)\n", side.name, side.medianWall() * 1e3,
                *wallLeast * 1e3, *wallMost * 1e3, side.medianCpu() * 1e3, *cpuLeast * 1e3, *cpuMost * 1e3);
  }
  const Side& command = sides[0];
  const Side& job = sides[3];
  // The baseline is whichever way of decoding is faster, for each figure on its own.
  const Side& processWall = faster(sides[1], sides[2], true);
  const Side& processCpu = faster(sides[1], sides[2], false);
  const Side& inWall = faster(sides[4], sides[5], true);
  const Side& inCpu = faster(sides[4], sides[5], false);
  std::printf("ratios (target <= %.2f):\n", kTarget);
  ratioLine("whole command / decode-only process", command, processWall.medianWall(), processCpu.medianCpu());
  ratioLine("job in this process / decoding in this process", job, inWall.medianWall(), inCpu.medianCpu());
  ratioLine("whole command / decoding in this process (no program start)", command, inWall.medianWall(),
            inCpu.medianCpu());
  std::printf("the job in this process, step by step, over decoding in this process:\n");
  for (const Side* step : {&sides[6], &sides[7], &sides[3]}) {
    std::printf("  %-60s wall %.2f   processor %.2f\n", step->name, step->medianWall() / inWall.medianWall(),
                step->medianCpu() / inCpu.medianCpu());
  }
  return 0;
}

// `vantor image` over 500 pictures of 255 x 255 beside decoding the same files with QImage
// alone, in one run. Each side runs several times, alternately; the medians are compared.
// Target: the whole job takes at most 1.5 times the decoding alone.
//
// Usage: bench_image_job [ROUNDS]   (vantor is taken from the folder of this program)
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
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "imagegen/bmp_picture.h"
#include "imagegen/convert_images_job.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 500;

// Wall time and processor time (user + system) of one side.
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

std::string ownFolder() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = '\0';
  const std::string path = self;
  return path.substr(0, path.rfind('/'));
}

Timing decodeAll(const std::vector<std::string>& paths) {
  const auto start = Clock::now();
  const double cpuStart = processCpu();
  qint64 checksum = 0;
  for (const auto& p : paths) {
    QImage image;
    if (!image.load(QString::fromStdString(p), "BMP")) {
      std::fprintf(stderr, "cannot decode %s\n", p.c_str());
      std::exit(1);
    }
    checksum += image.pixel(7, 7);
  }
  Timing t{std::chrono::duration<double>(Clock::now() - start).count(), processCpu() - cpuStart};
  if (checksum == 42) std::puts("");  // keeps the decoding from being optimised away
  return t;
}

Timing runVantorImage(const std::string& vantor, const std::string& output, const std::vector<std::string>& paths) {
  std::vector<std::string> args = {vantor, "image", "--output", output};
  args.insert(args.end(), paths.begin(), paths.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (::posix_spawn(&pid, vantor.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", vantor.c_str());
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const Timing t{std::chrono::duration<double>(Clock::now() - start).count(),
                 seconds(usage.ru_utime) + seconds(usage.ru_stime)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "vantor image failed\n");
    std::exit(1);
  }
  return t;
}

// The same job in this process, without the start of a program: what the engine itself costs.
class QuietPanel : public vantor::imagegen::ImageJobPanel {
 public:
  explicit QuietPanel(vantor::imagegen::ImageJobInputs in) : in_(std::move(in)) {}
  vantor::imagegen::ImageJobInputs inputs() override { return in_; }
  void setOkEnabled(bool) override {}
  void setProgress(int) override {}
  void showMessage(vantor::imagegen::MessageKind, const std::string&) override {}
  void showPicture(const QImage*) override {}
  void drawRecord(std::span<const std::uint8_t>) override {}
  void eraseRecord(int, int) override {}
  void wait(int) override {}
  bool stopRequested() override { return false; }

 private:
  vantor::imagegen::ImageJobInputs in_;
};

Timing jobInProcess(const std::string& output, const std::vector<std::string>& paths) {
  vantor::imagegen::ImageJobInputs in;
  in.pictures = paths;
  in.outputFile = output;
  QuietPanel panel(in);
  const auto start = Clock::now();
  const double cpuStart = processCpu();
  if (vantor::imagegen::ConvertImagesThread(panel) != 1) {
    std::fprintf(stderr, "the image job failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), processCpu() - cpuStart};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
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
  if (mostRuns > 21845) {
    std::fprintf(stderr, "a benchmark picture needs %zu runs\n", mostRuns);
    return 1;
  }

  const std::string vantor = ownFolder() + "/vantor";
  const std::string output = (folder / "Image.hdr").string();
  decodeAll(paths);  // warms the page cache for both sides
  std::vector<double> decodeWall, decodeCpu, jobWall, jobCpu, engineWall, engineCpu;
  for (int r = 0; r < rounds; ++r) {
    const Timing d = decodeAll(paths);
    const Timing j = runVantorImage(vantor, output, paths);
    const Timing e = jobInProcess(output, paths);
    decodeWall.push_back(d.wall);
    decodeCpu.push_back(d.cpu);
    jobWall.push_back(j.wall);
    jobCpu.push_back(j.cpu);
    engineWall.push_back(e.wall);
    engineCpu.push_back(e.cpu);
  }
  std::printf("pictures: %d of 255 x 255 (%.1f MB of BMP), at most %zu runs each, %d rounds\n", kPictures,
              static_cast<double>(bytes) / 1e6, mostRuns, rounds);
  const auto report = [](const char* what, double d, double j) {
    std::printf("%s: decoding with QImage alone %8.1f ms, vantor image (whole command) %8.1f ms, "
                "ratio %.2f (target <= 1.50: %s)\n",
                what, d * 1e3, j * 1e3, j / d, j / d <= 1.5 ? "met" : "NOT met");
  };
  // Processor time is the fair figure on a shared, loaded machine; wall time includes waiting.
  report("processor time (median)", median(decodeCpu), median(jobCpu));
  report("wall time      (median)", median(decodeWall), median(jobWall));
  std::printf("the same job inside this process (no program start): processor time %.1f ms (ratio %.2f), "
              "wall time %.1f ms (ratio %.2f)\n",
              median(engineCpu) * 1e3, median(engineCpu) / median(decodeCpu), median(engineWall) * 1e3,
              median(engineWall) / median(decodeWall));
  std::filesystem::remove_all(folder);
  return 0;
}

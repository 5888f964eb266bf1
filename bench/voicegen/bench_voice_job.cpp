// The voice conversion job beside the codec alone.
//
// 200 WAV files of 18 s each (one hour in all) of 16 kHz mono speech-like audio: espeak-ng
// sentences at varied speed and pitch, resampled by sox and repeated to length. They are made
// once into BENCH_DATA_DIR. Each round runs, as whole processes,
//   vantor codec encode -4 IN OUT ...   (one load of the codec, every file)
//   vantor voice IN ...                 (the job: the same encoding, then package and table)
// alternately; the medians of the rounds are compared. Target: job <= 1.1 x codec.
// Usage: bench_voice_job [rounds]   (default 5)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 200;
constexpr int kSecondsPerFile = 18;

const char* const kSentences[] = {
    "Turn left in two hundred metres, then keep right at the fork.",
    "You have reached your destination. The destination is on your left.",
    "Take the third exit at the roundabout and continue for four kilometres.",
    "GPS signal lost. Please drive carefully until the signal returns.",
    "Speed camera ahead. The speed limit is fifty kilometres per hour.",
    "Recalculating the route. Please make a U turn when possible.",
    "In one point five kilometres, take the motorway towards the airport.",
    "Keep left, then turn right onto the high street after the bridge.",
};

int runQuiet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string wavPath(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "/p%03d.wav", i);
  return std::string(BENCH_DATA_DIR) + name;
}

bool makeSpeech() {
  fs::create_directories(BENCH_DATA_DIR);
  for (int i = 0; i < kFiles; ++i) {
    const std::string out = wavPath(i);
    if (fs::exists(out)) continue;
    const std::string raw = std::string(BENCH_DATA_DIR) + "/raw.wav";
    const std::string speed = std::to_string(130 + (i * 7) % 60);
    const std::string pitch = std::to_string((i * 13) % 90);
    if (runQuiet({"espeak-ng", "-s", speed, "-p", pitch, "-w", raw,
                  kSentences[i % (sizeof kSentences / sizeof *kSentences)]}) != 0 ||
        runQuiet({"sox", "-V1", raw, "-r", "16000", "-b", "16", "-c", "1", out, "repeat", "12", "trim",
                  "0", std::to_string(kSecondsPerFile)}) != 0) {
      std::fprintf(stderr, "bench_voice_job: could not make %s with espeak-ng and sox\n", out.c_str());
      return false;
    }
    fs::remove(raw);
  }
  return true;
}

double timed(const std::vector<std::string>& args) {
  const auto t0 = std::chrono::steady_clock::now();
  if (runQuiet(args) != 0) {
    std::fprintf(stderr, "bench_voice_job: %s %s failed\n", args[0].c_str(), args[1].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!makeSpeech()) return 1;
  const std::string vantor = std::string(VANTOR_BIN_DIR) + "/vantor";
  const std::string codecOut = std::string(BENCH_DATA_DIR) + "/codec_out";
  fs::create_directories(codecOut);

  std::vector<std::string> codec = {vantor, "codec", "encode", "-4"};
  std::vector<std::string> job = {vantor, "voice", "--output", "BENCH.HDR"};
  std::uintmax_t audioBytes = 0;
  for (int i = 0; i < kFiles; ++i) {
    codec.push_back(wavPath(i));
    codec.push_back(codecOut + "/p" + std::to_string(i) + ".enc");
    job.push_back(wavPath(i));
    audioBytes += fs::file_size(wavPath(i));
  }
  std::printf("%d files, %.1f MB of WAV, %.0f s of audio\n", kFiles, audioBytes / 1e6,
              (audioBytes - 44.0 * kFiles) / 32000.0);

  timed(codec);  // warm the page cache and the loader
  timed(job);
  std::vector<double> codecTimes, jobTimes;
  for (int r = 0; r < rounds; ++r) {
    codecTimes.push_back(timed(codec));
    jobTimes.push_back(timed(job));
    std::printf("round %d: codec %.3f s, job %.3f s\n", r + 1, codecTimes.back(), jobTimes.back());
  }
  const double c = median(codecTimes), j = median(jobTimes);
  std::printf("median: codec alone %.3f s, voice job %.3f s, ratio job/codec %.3f (target <= 1.10)\n",
              c, j, j / c);
  fs::remove_all(codecOut);
  return 0;
}

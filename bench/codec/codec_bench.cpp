// Encoder speed in ns per sample, memory to memory, on a speech-like signal: ours at 4 and
// 3 bits (0.98 scaling, ADPCM core, bit packing) beside spandsp's G.726 32 kbit/s encoder
// (16-bit linear in, packed codes out). Ends with the ratio of our 4-bit time to spandsp's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <spandsp.h>
}

#include "codec/adpcm_block.h"
#include "tests/codec/speech_signal.h"

namespace {

const std::vector<int16_t>& signal() {
  static const std::vector<int16_t> s = tavo100::testing::speechLikeSignal(8000 * 2);
  return s;
}

void setCounters(benchmark::State& state) {
  const auto samples = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(signal().size());
  state.SetItemsProcessed(samples);
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(samples) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Tavo100Encode(benchmark::State& state, tavo100::Coding coding) {
  const auto& pcm = signal();
  std::vector<uint8_t> out(tavo100::maxPackedBytes(pcm.size()));
  tavo100::AdpcmState adpcm;
  tavo100::BitPacker packer;
  for (auto _ : state) {
    uint8_t* end = tavo100::encodePcm16(adpcm, packer, coding, pcm.data(), pcm.size(), out.data());
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

void BM_SpandspG726Encode32k(benchmark::State& state) {
  const auto& pcm = signal();
  std::vector<uint8_t> out(pcm.size());
  g726_state_t* g726 = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_LEFT);
  for (auto _ : state) {
    const int bytes = g726_encode(g726, out.data(), pcm.data(), static_cast<int>(pcm.size()));
    benchmark::DoNotOptimize(bytes);
    benchmark::ClobberMemory();
  }
  g726_free(g726);
  setCounters(state);
}

BENCHMARK_CAPTURE(BM_Tavo100Encode, 4bit, tavo100::Coding::Adpcm4);
BENCHMARK_CAPTURE(BM_Tavo100Encode, 3bit, tavo100::Coding::Adpcm3);
BENCHMARK(BM_SpandspG726Encode32k);

// Shows the usual table and keeps, per benchmark, the lowest ns per sample of its runs (with
// --benchmark_repetitions the least disturbed one; the median when only aggregates are
// reported) for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const auto it = r.counters.find("ns_per_sample");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration) {
        const auto known = lowest_.find(name);
        if (known == lowest_.end() || it->second < known->second) lowest_[name] = it->second;
      } else if (r.aggregate_name == "median") {
        median_[name] = it->second;
      }
    }
  }
  std::map<std::string, double> nsPerSample() const {
    std::map<std::string, double> result = median_;
    for (const auto& [name, ns] : lowest_) result[name] = ns;
    return result;
  }

 private:
  std::map<std::string, double> lowest_, median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ns = reporter.nsPerSample();
  const auto ours4 = ns.find("BM_Tavo100Encode/4bit");
  const auto ours3 = ns.find("BM_Tavo100Encode/3bit");
  const auto theirs = ns.find("BM_SpandspG726Encode32k");
  if (theirs != ns.end()) {
    std::printf("\nns per sample: spandsp G.726 32k %.2f", theirs->second);
    if (ours4 != ns.end()) std::printf(", Tavo100 4-bit %.2f (ratio %.3f)", ours4->second, ours4->second / theirs->second);
    if (ours3 != ns.end()) std::printf(", Tavo100 3-bit %.2f (ratio %.3f)", ours3->second, ours3->second / theirs->second);
    std::printf("\ntarget: Tavo100 4-bit at most 0.4 of spandsp's time per sample\n");
  }
  benchmark::Shutdown();
  return 0;
}

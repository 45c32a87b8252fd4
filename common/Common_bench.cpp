// Hot paths of the grids and reports: number and date texts for every cell,
// code page conversion of whole files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/CodePage.h"
#include "common/DateTime.h"
#include "common/Numbers.h"

namespace vorn {
namespace {

// A thousand doubles from about -616 to +616, each with a 1/(i+1) tail so digit counts vary. The
// input has no randomness, so runs compare directly.
std::vector<double> Values() {
  std::vector<double> v;
  for (int i = 0; i < 1000; ++i) v.push_back((i - 500) * 1.2345678901 + 1.0 / (i + 1));
  return v;
}

void BM_FloatToStr(benchmark::State& state) {
  const auto values = Values();
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(FloatToStr(v));
  }
  // Counts each formatted value as one item, giving a rate per value rather than per batch.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FloatToStr);

void BM_FormatFixed(benchmark::State& state) {
  const auto values = Values();
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(FormatFixed(v, 5));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FormatFixed);

void BM_RoundDecimals(benchmark::State& state) {
  const auto values = Values();
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(RoundDecimals(v, 4));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_RoundDecimals);

void BM_FormatDateTime(benchmark::State& state) {
  TDateTime t = EncodeDate(2009, 1, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatDateTime(t));
    // Steps one hour per iteration, so each call formats a different time and dates roll over.
    t += 1.0 / 24;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDateTime);

void BM_Utf8ToCp1251(benchmark::State& state) {
  std::string text;
  while (text.size() < 4096) text += "Объем при стандартных условиях, м3 12345.678\n";
  // The text is built by repeating the line until it reaches 4096 bytes, mixing two-byte Cyrillic
  // with ASCII. Throughput is counted in UTF-8 input bytes.
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp1251(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToCp1251);

void BM_Cp866ToUtf8(benchmark::State& state) {
  std::string bytes(4096, '\0');
  // Cycles through all 256 byte values sixteen times, so half the input goes through the
  // upper-half table.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  for (auto _ : state) benchmark::DoNotOptimize(Cp866ToUtf8(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Cp866ToUtf8);

}  // namespace
}  // namespace vorn

// Cost of naming a download: making a website's suggestion safe, and picking
// a free name in a real folder that already holds many copies of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "downloads/download_folder.h"
#include "downloads/file_name.h"

namespace {

namespace fs = std::filesystem;
using namespace talvio::downloads;

void BM_SafeName(benchmark::State& state) {
  const std::string suggested =
      "../../" + std::string(static_cast<size_t>(state.range(0)), 'n') + "\xe2\x80\xae\x01.tar.gz";
  for (auto _ : state) benchmark::DoNotOptimize(safe_file_name(suggested));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(suggested.size()));
}
BENCHMARK(BM_SafeName)->Arg(20)->Arg(1000)->Arg(100000);

// Reserving and releasing a name when `copies` earlier downloads of the
// same name are already in the folder.
void BM_ReserveAmongCopies(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("talvio-bench-dl-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto copies = state.range(0);
  std::ofstream(folder / "report.pdf") << "x";
  for (int64_t n = 1; n < copies; ++n) std::ofstream(folder / ("report (" + std::to_string(n) + ").pdf")) << "x";
  DownloadFolder downloads(folder);
  for (auto _ : state) {
    auto reservation = downloads.begin("report.pdf");
    benchmark::DoNotOptimize(reservation);
    if (reservation) downloads.abandon(reservation->id);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ReserveAmongCopies)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();

// store_write of a 200 KB app state, flushed to the disk (file and folder),
// with and without the expected-text check, with and without keeping the
// replaced version as a backup, and store_read of the same file.
// Runs in $TALVIO_BENCH_DIR, else the current folder (a tmpfs would hide the flush cost).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "store/state_store.h"

namespace {

namespace fs = std::filesystem;
using talvio::Status;
using talvio::store::PosixFileOps;
using talvio::store::StateStore;

// The store as it was before backups: keeping a copy does nothing.
class NoBackupOps : public PosixFileOps {
 public:
  Status make_folder(const fs::path&) override { return {}; }
  Status keep_copy(const fs::path&, const fs::path&) override { return {}; }
};

std::string state_of_size(std::size_t bytes, int variant) {
  std::string doc = R"({"favorites":{},"layout":{"v":2,"left":[)";
  for (int row = 0; doc.size() < bytes - 200; ++row) {
    if (row) doc += ',';
    doc += R"({"id":"row-)" + std::to_string(row) + R"(","name":"Row )" + std::to_string(variant) +
           R"(","collapsed":false,"slots":[)";
    for (int slot = 0; slot < 5; ++slot) {
      if (slot) doc += ',';
      doc += R"({"id":"tool-)" + std::to_string(slot) + R"(","name":"A tool","url":"https://example.com/)" +
             std::to_string(row) + R"(","category":"Writing","emoji":"*"})";
    }
    doc += "]}";
  }
  doc += R"(],"right":[]},"accent":"green-dark"})";
  return doc;
}

class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("TALVIO_BENCH_DIR");
    std::string pattern = ((base ? fs::path(base) : fs::current_path()) / "talvio-store-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  ~BenchDir() { fs::remove_all(root_); }
  fs::path store() const { return root_ / "store"; }

 private:
  fs::path root_;
};

void BM_StoreWrite200KB(benchmark::State& state) {
  const bool with_expected = state.range(0) != 0;
  const bool with_backups = state.range(1) != 0;
  BenchDir dir;
  NoBackupOps no_backups;
  StateStore store(with_backups ? talvio::store::posix_file_ops() : no_backups);
  // Saves a minute apart, so the backups folder fills and thins as in real use.
  auto now = talvio::store::system_now();
  store.set_clock([&now] { return now += std::chrono::minutes(1); });
  const std::string docs[2] = {state_of_size(200 * 1024, 0), state_of_size(200 * 1024, 1)};
  if (!store.write(dir.store(), docs[1], std::nullopt).ok()) state.SkipWithError("first write failed");
  int i = 0;
  for (auto _ : state) {
    const std::optional<std::string> expected =
        with_expected ? std::optional<std::string>(docs[(i + 1) % 2]) : std::nullopt;
    auto status = store.write(dir.store(), docs[i % 2], expected);
    if (!status.ok()) state.SkipWithError(status.error().c_str());
    ++i;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * docs[0].size()));
}
BENCHMARK(BM_StoreWrite200KB)
    ->ArgNames({"expected", "backups"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_StoreRead200KB(benchmark::State& state) {
  BenchDir dir;
  StateStore store;
  if (!store.write(dir.store(), state_of_size(200 * 1024, 0), std::nullopt).ok()) state.SkipWithError("write failed");
  for (auto _ : state) benchmark::DoNotOptimize(store.read(dir.store()));
}
BENCHMARK(BM_StoreRead200KB)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

// Parses and serialises the URL conformance table's inputs; bench/url_vs_node.sh
// runs the same inputs through Node.js's URL for comparison.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

struct Entry {
  std::string input;
  std::string base;  // empty: no base
};

// The table's entries, split into those that parse and those that must fail.
std::vector<Entry> load_entries(bool failing) {
  std::ifstream file(TALVIO_TEST_DATA_DIR "/urltestdata.json");
  const nlohmann::json table = nlohmann::json::parse(file);
  std::vector<Entry> entries;
  for (const auto& item : table) {
    if (!item.is_object() || item.value("failure", false) != failing) continue;
    const bool has_base = item.contains("base") && !item["base"].is_null();
    entries.push_back({item["input"].get<std::string>(),
                       has_base ? item["base"].get<std::string>() : std::string()});
  }
  return entries;
}

// Like `new URL(input, base)`: the base is parsed each time, and the result's
// href is produced.
void parse_entries(benchmark::State& state, bool failing) {
  const std::vector<Entry> entries = load_entries(failing);
  for (auto _ : state) {
    for (const Entry& entry : entries) {
      std::optional<talvio::url::Url> base;
      if (!entry.base.empty()) {
        talvio::url::ParseResult parsed_base = talvio::url::parse(entry.base);
        if (parsed_base.ok()) base = std::move(parsed_base).url();
      }
      const talvio::url::ParseResult result =
          talvio::url::parse(entry.input, base ? &*base : nullptr);
      if (result.ok()) {
        std::string href = talvio::url::serialise(result.url());
        benchmark::DoNotOptimize(href);
      }
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries.size()));
  state.counters["urls"] = static_cast<double>(entries.size());
}

void BM_ParseValidEntries(benchmark::State& state) { parse_entries(state, false); }
void BM_ParseFailingEntries(benchmark::State& state) { parse_entries(state, true); }

BENCHMARK(BM_ParseValidEntries);
BENCHMARK(BM_ParseFailingEntries);

}  // namespace

BENCHMARK_MAIN();

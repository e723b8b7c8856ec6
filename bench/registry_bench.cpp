// The start-up's registration in a store that also holds 100,000 keys of other programs,
// about 10 MB: it must take well under a second, whatever else the store holds.
//
// BM_RegisterFirstStart: the data sources are not there yet (one rewrite, fsync included).
// BM_RegisterAgain: every later start, everything already as written (no rewrite).
// BM_ReadOneValue: what opening a connection does with the store.
//
// Measured (Debian 12, g++ 12, RelWithDebInfo, ext4, 9.8 MB): 250 ms, 200 ms and 200 ms,
// nearly all of it reading the text. Before the store indexed its keys and the
// registration became one batch, one read of this file alone took 94 s.

#include "startup/registration.h"
#include "tests/registry/registry_test_support.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int kForeignKeys = 100'000;

std::string foreignKeys() { return registry_testing::foreignKeys(kForeignKeys); }

class Store {
public:
    Store() : registry_(dir_ / "registry.reg") {}

    const registry::Registry& registry() const { return registry_; }
    void write(const std::string& text) const { std::ofstream(registry_.file(), std::ios::binary) << text; }
    void registerDataSources() const { startup::registerDataSources(registry_, "/opt/quillory", "/usr/lib"); }

private:
    testing_support::TempDir dir_;
    registry::Registry registry_;
};

void BM_RegisterFirstStart(benchmark::State& state) {
    const Store store;
    const std::string text = foreignKeys();
    for (auto _ : state) {
        state.PauseTiming();
        store.write(text);
        state.ResumeTiming();
        store.registerDataSources();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RegisterFirstStart)->Unit(benchmark::kMillisecond);

void BM_RegisterAgain(benchmark::State& state) {
    const Store store;
    store.write(foreignKeys());
    store.registerDataSources();
    for (auto _ : state) store.registerDataSources();
}
BENCHMARK(BM_RegisterAgain)->Unit(benchmark::kMillisecond);

void BM_ReadOneValue(benchmark::State& state) {
    const Store store;
    store.write(foreignKeys());
    store.registerDataSources();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.registry().readText("SOFTWARE\\ODBC\\ODBC.INI\\reminder", "DBQ"));
    }
}
BENCHMARK(BM_ReadOneValue)->Unit(benchmark::kMillisecond);

}  // namespace

// The cost of one store flush that reaches the disk, for a store of the game's size (a few hundred
// keys): the default writer (the store, then its last good copy) against the store alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data/FileUtils.h"
#include "data/UserDefault.h"

namespace {

void flushes(benchmark::State& state, bool storeOnly) {
  char pattern[] = "/tmp/store-bench-XXXXXX";
  if (!::mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  lumen::UserDefault& store = lumen::UserDefault::instance();
  store.setStorePath(std::string(pattern) + "/UserDefault.plist");
  if (storeOnly) store.setWriter(lumen::FileUtils::writeFileAtomically);
  for (int i = 0; i < 400; ++i) store.setIntegerForKey("Level" + std::to_string(i), i);
  int value = 0;
  for (auto _ : state) {
    store.setIntegerForKey("CoinValue", ++value);
    if (!store.flushNow()) state.SkipWithError("flush failed");
  }
  store.setWriter(nullptr);
  store.purge();
  std::filesystem::remove_all(pattern);
}

void BM_FlushWithGoodCopy(benchmark::State& state) {
  flushes(state, false);
}
void BM_FlushStoreOnly(benchmark::State& state) {
  flushes(state, true);
}
BENCHMARK(BM_FlushWithGoodCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlushStoreOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

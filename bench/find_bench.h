#pragma once
// The find index on each table size: each keystroke's find beside the bare full-text query
// of the same words, the finder's making, the index's making with progress, the query verb's
// whole process beside the program's start-up, and what the index costs an import, a save
// and the file.

#include "bench/program_folder.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

using Work = std::function<void(benchmark::State&, const ProgramFolder&)>;
// Registers "<rows>/<operation>" and, when `bare` is set, "<rows>/<operation>/bare".
using AddBenchmark = std::function<void(long rows, const std::string& operation, const Work& work, const Work& bare)>;

void addFindBenchmarks(long rows, const AddBenchmark& add);

}  // namespace bench

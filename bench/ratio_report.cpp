/*
 * Prints the usual console output while collecting one time in seconds per benchmark name, then
 * turns those times into a Markdown table once the runs are over. ReportRuns fills the map and the
 * row order, and Finalize only reads them, so rows come out in the order the operations first ran.
 * Names tie the rows together: a baseline is found by appending a suffix, the smallest-size time
 * by swapping the size prefix.
 */
#include "bench/ratio_report.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace bench {
namespace {

constexpr const char* kBare = "/bare";

bool isBare(const std::string& name) {
    // The length check keeps size() - 5 from wrapping around on short names.
    return name.size() > 5 && name.compare(name.size() - 5, 5, kBare) == 0;
}

// "1000/insert" splits into "1000" and "insert"; without a slash, both helpers return the whole
// name, since npos + 1 is 0.
std::string sizeOf(const std::string& name) { return name.substr(0, name.find('/')); }
std::string operationOf(const std::string& name) { return name.substr(name.find('/') + 1); }

std::string shown(double seconds) {
    char text[32];
    if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

}  // namespace

RatioReport::RatioReport() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

void RatioReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With --benchmark_repetitions the median stands for the runs; it comes after them.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
        const std::string name = run.run_name.function_name;
        // Dividing by the unit's multiplier gives seconds whatever unit a benchmark reports in:
        // 250 ms becomes 250 / 1000 = 0.25. Later runs of the same name overwrite earlier ones,
        // which lets the median win.
        seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (!isBare(name) && std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
    }
}

void RatioReport::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n| Size | Operation | Quillory | Bare engine | Ratio | Against the smallest size |\n");
    std::printf("| ---: | --- | ---: | ---: | ---: | ---: |\n");
    // Sizes are not compared: the first operation to run sets the reference, so the smallest size
    // must be registered first.
    std::string smallest = order_.empty() ? std::string() : sizeOf(order_.front());
    for (const std::string& name : order_) {
        const double own = seconds_[name];
        const auto bare = seconds_.find(name + kBare);
        const auto first = seconds_.find(smallest + "/" + operationOf(name));
        // Stays an empty cell when there is no matching time to divide by.
        char ratio[32] = "";
        char growth[32] = "";
        if (bare != seconds_.end()) std::snprintf(ratio, sizeof ratio, "%.2fx", own / bare->second);
        if (first != seconds_.end()) std::snprintf(growth, sizeof growth, "%.2fx", own / first->second);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", sizeOf(name).c_str(), operationOf(name).c_str(),
                    shown(own).c_str(), bare != seconds_.end() ? shown(bare->second).c_str() : "", ratio, growth);
    }
    std::fflush(stdout);
}

}  // namespace bench

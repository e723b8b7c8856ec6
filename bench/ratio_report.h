#pragma once
// The console report, and after it one table: each operation's time beside its bare
// baseline ("<size>/<operation>" against "<size>/<operation>/bare"), their ratio, and the
// operation's time against its own at the smallest size; the median of the repetitions
// when there are several.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReport : public benchmark::ConsoleReporter {
public:
    RatioReport();  // colours only on a terminal
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<std::string> order_;         // operations as they ran, without "/bare"
    std::map<std::string, double> seconds_;  // per iteration, by full name
};

}  // namespace bench

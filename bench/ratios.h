// The side-by-side figures of a benchmark program: each row divides the CPU time of one
// benchmark by that of another measured in the same run, so that the machine's load
// (shared with other builds) cancels out. Every benchmark runs several times, the
// repetitions of all benchmarks interleaved at random, and each time taken is the median
// of its repetitions. Run the program again for another sample of the whole table.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// time(numerator) / time(denominator), named by what it shows and the aim it is held to.
struct Ratio {
    const char* label;
    std::string numerator, denominator;
};

// Keeps every repetition's CPU seconds per iteration (and counters) by name, and prints
// at the end one line per benchmark, its median repetition, then the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> rows) : rows_(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                printf("%s: %s\n", run.run_name.str().c_str(), run.error_message.c_str());
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                auto& samples = samples_[run.run_name.str()];
                samples.push_back({run.cpu_accumulated_time / (double)run.iterations, run.counters});
            }
        }
    }

    void Finalize() override {
        printf("%-64s %12s\n", "benchmark (median of the repetitions)", "CPU time");
        for (const auto& [name, samples] : samples_) {
            const Sample& m = MedianSample(samples);
            printf("%-64s %9.2f us", name.c_str(), m.seconds * 1e6);
            for (const auto& [counter, value] : m.counters) printf("  %s %.4g", counter.c_str(), (double)value);
            printf("\n");
        }
        printf("\n%-64s %12s\n", "ratio (CPU time over CPU time, medians)", "value");
        for (const Ratio& r : rows_) {
            const double a = Median(r.numerator), b = Median(r.denominator);
            if (a > 0.0 && b > 0.0)
                printf("%-64s %12.3f\n", r.label, a / b);
            else
                printf("%-64s %12s\n", r.label, "-");
        }
        ConsoleReporter::Finalize();
    }

private:
    struct Sample {
        double seconds;
        benchmark::UserCounters counters;
    };
    // The repetition with the median time (the lower middle one of an even count).
    static const Sample& MedianSample(const std::vector<Sample>& samples) {
        std::vector<const Sample*> order;
        for (const Sample& s : samples) order.push_back(&s);
        std::sort(order.begin(), order.end(), [](const Sample* a, const Sample* b) { return a->seconds < b->seconds; });
        return *order[(order.size() - 1) / 2];
    }
    // The median time of a benchmark's repetitions, or a negative value when it did not run.
    double Median(const std::string& name) const {
        auto it = samples_.find(name);
        if (it == samples_.end()) return -1.0;
        std::vector<double> v;
        for (const Sample& s : it->second) v.push_back(s.seconds);
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }

    std::vector<Ratio> rows_;
    std::map<std::string, std::vector<Sample>> samples_;
};

// The main of a program with a ratio table: five interleaved repetitions unless the
// command line says otherwise, then the table.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& rows) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int count = (int)args.size();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter(rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

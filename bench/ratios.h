// The side-by-side figures of a benchmark program. The machine is shared with other
// builds, so a figure is a ratio of two pieces of work timed in turns within one
// benchmark (Pair): each iteration runs both, each timed by the thread's CPU clock, and
// the load cancels out. Every benchmark runs several times, the repetitions of all
// benchmarks interleaved at random; the table at the end gives the median of each ratio
// over the repetitions. Run the program again for another sample of the whole table.

#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Runs `a` and `b` in turns, `calls` times each between clock readings (enough calls that
// a reading's own cost does not count), and reports the CPU time of one call of each
// ("a us", "b us") and time(a) / time(b) ("a/b"). `tidy`, untimed, runs after each turn of
// both: it puts back what the calls changed (items inserted taken out again, or the reverse).
template <typename A, typename B, typename Tidy = void (*)()>
void Pair(benchmark::State& state, int calls, A a, B b, Tidy tidy = [] {}) {
    double ta = 0.0, tb = 0.0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int i = 0; i < calls; ++i) a();
        const double t1 = ThreadSeconds();
        for (int i = 0; i < calls; ++i) b();
        tb += ThreadSeconds() - t1;
        ta += t1 - t0;
        tidy();
    }
    const double n = (double)state.iterations() * calls;
    state.counters["a us"] = ta / n * 1e6;
    state.counters["b us"] = tb / n * 1e6;
    state.counters["a/b"] = ta / tb;
}

// Pair with a second reference `c` timed in the same turns, when there is one (an empty
// `c` leaves it out): "c us" and time(c) / time(b), "c/b", besides Pair's counters.
template <typename A, typename B>
void Trio(benchmark::State& state, int calls, A a, B b, const std::function<void()>& c) {
    double ta = 0.0, tb = 0.0, tc = 0.0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int i = 0; i < calls; ++i) a();
        const double t1 = ThreadSeconds();
        for (int i = 0; i < calls; ++i) b();
        const double t2 = ThreadSeconds();
        if (c)
            for (int i = 0; i < calls; ++i) c();
        tc += ThreadSeconds() - t2;
        tb += t2 - t1;
        ta += t1 - t0;
    }
    const double n = (double)state.iterations() * calls;
    state.counters["a us"] = ta / n * 1e6;
    state.counters["b us"] = tb / n * 1e6;
    state.counters["a/b"] = ta / tb;
    if (!c) return;
    state.counters["c us"] = tc / n * 1e6;
    state.counters["c/b"] = tc / tb;
}

// A row of the table: the median of a counter of one benchmark, or (with `over`) that
// median divided by the median of a counter of another; with `second`, the median of a
// second counter in the column beside it.
struct Ratio {
    struct Figure {
        std::string benchmark, counter;
    };
    const char* label;
    Figure figure;
    Figure over = {};
    Figure second = {};
};

// The table's two columns of values, and a line printed under it.
struct Columns {
    std::string first = "value", second;
    std::string note;
};

// Keeps every repetition's counters by benchmark, and prints at the end one line per
// benchmark (its counters' medians), then the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::vector<Ratio> rows, Columns columns) : rows_(std::move(rows)), columns_(std::move(columns)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                printf("%s: %s\n", run.run_name.str().c_str(), run.error_message.c_str());
            else if (run.run_type == Run::RT_Iteration)
                for (const auto& [name, counter] : run.counters)
                    samples_[run.run_name.str()][name].push_back(counter.value);
        }
    }

    void Finalize() override {
        printf("%-60s  medians of the repetitions\n", "benchmark");
        for (const auto& [benchmark, counters] : samples_) {
            printf("%-60s", benchmark.c_str());
            for (const auto& [name, values] : counters) printf("  %s %.4g", name.c_str(), Median(values));
            printf("\n");
        }
        printf("\n%-80s %8s %16s\n", "ratio (medians)", columns_.first.c_str(), columns_.second.c_str());
        for (const Ratio& r : rows_) {
            double v = Median(r.figure);
            if (!r.over.benchmark.empty()) v = v > 0.0 ? v / Median(r.over) : -1.0;
            printf("%-80s %8s %16s\n", r.label, Value(v).c_str(),
                   r.second.benchmark.empty() ? "" : Value(Median(r.second)).c_str());
        }
        if (!columns_.note.empty()) printf("%s\n", columns_.note.c_str());
        ConsoleReporter::Finalize();
    }

private:
    static std::string Value(double v) {
        char text[32] = "-";
        if (v > 0.0) snprintf(text, sizeof text, "%.3f", v);
        return text;
    }
    static double Median(std::vector<double> v) {
        if (v.empty()) return -1.0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    double Median(const Ratio::Figure& f) const {
        auto b = samples_.find(f.benchmark);
        if (b == samples_.end()) return -1.0;
        auto c = b->second.find(f.counter);
        return c == b->second.end() ? -1.0 : Median(c->second);
    }

    std::vector<Ratio> rows_;
    Columns columns_;
    std::map<std::string, std::map<std::string, std::vector<double>>> samples_;
};

// The main of a program with a ratio table: nine interleaved repetitions unless the
// command line says otherwise, then the table.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& rows, const Columns& columns = {}) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int count = (int)args.size();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter(rows, columns);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

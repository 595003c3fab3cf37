// The random-batch driver from the command line: sessions of seeded random batches
// against the server library on every kind of drawable, for as many seeds as asked.
// Prints every finding with the seed that reproduces it, and the figures of the run.
//
//   randombatches [--seed N] [--sessions N] [--calls N] [--drawable D] [--server PATH] [--trace]
//
// Session k runs seed N + k on drawable kind D, or k mod 6 without --drawable (0, 1:
// software at 16 and 32 bits per pixel; 2, 3: direct register writes; 4, 5: display
// lists). Exit status 1 when anything was found.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "batch_driver.h"

namespace fs = std::filesystem;

namespace {

// The build's library folder: <build>/bin/randombatches → <build>/lib.
std::string DefaultServer() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "lib" / "glserver.so").string();
}

} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    uint64_t sessions = 6;
    uint32_t calls = 40;
    std::string server = DefaultServer();
    int drawable = -1;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!strcmp(argv[i], "--seed") && more)
            seed = strtoull(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--sessions") && more)
            sessions = strtoull(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--calls") && more)
            calls = (uint32_t)strtoul(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--drawable") && more)
            drawable = atoi(argv[++i]) % (int)std::size(sim::kBatchDrawables);
        else if (!strcmp(argv[i], "--server") && more)
            server = argv[++i];
        else if (!strcmp(argv[i], "--trace")) {
            trace = true;
            setvbuf(stdout, nullptr, _IONBF, 0); // every line out before a crash
        }
        else {
            fprintf(stderr,
                    "usage: %s [--seed N] [--sessions N] [--calls N] [--drawable D] [--server PATH] [--trace]\n",
                    argv[0]);
            return 2;
        }
    }

    uint64_t batches = 0, escapeCalls = 0, messages = 0, findings = 0, draws = 0, bytes = 0;
    for (uint64_t k = 0; k < sessions; ++k) {
        const size_t kind = drawable >= 0 ? (size_t)drawable : k % std::size(sim::kBatchDrawables);
        sim::BatchDriverConfig config = sim::SessionOn(kind, seed + k, calls, server);
        config.trace = trace;
        // Names the session a crash stops (the long-run script reads it from here).
        fprintf(stderr, "session: --seed %llu --drawable %zu\n", (unsigned long long)config.seed, kind);
        const sim::BatchDriverReport report = sim::RunBatchSession(config);
        batches += report.batches;
        escapeCalls += report.calls;
        messages += report.written.messages;
        findings += report.findings.size();
        draws += report.drawEvents;
        bytes += report.bytesDrawn;
        for (const std::string& f : report.findings)
            printf("--seed %llu --drawable %zu (%s): %s\n", (unsigned long long)config.seed, kind,
                   sim::kBatchDrawables[kind].name, f.c_str());
    }
    printf("sessions %llu, batches %llu, escape calls %llu, messages %llu, 3D draws %llu, board bytes drawn %llu, "
           "findings %llu\n",
           (unsigned long long)sessions, (unsigned long long)batches, (unsigned long long)escapeCalls,
           (unsigned long long)messages, (unsigned long long)draws, (unsigned long long)bytes,
           (unsigned long long)findings);
    return findings ? 1 : 0;
}

// Reading the stub feature libraries' record of calls.
#include <cstdlib>
#include <sstream>

#include "machine_root.h"
#include "stub_feature.h"

namespace {

constexpr const char* kTitles[] = {"Stub Alpha", "Stub Beta", "Stub Gamma"};

} // namespace

// Each line is split at its last space into the event text and a decimal process id; a known title
// and its space are then cut from the front, e.g. "Stub Beta Apply 12" gives {"Stub Beta",
// "Apply", 12}, while an unknown title leaves the title empty and the whole text as event.
std::vector<StubCall> ReadStubCalls(const std::string& linuxLog) {
    std::vector<StubCall> calls;
    std::istringstream in(ReadFileText(linuxLog));
    for (std::string line; std::getline(in, line);) {
        size_t last = line.rfind(' ');
        if (last == std::string::npos) continue;
        StubCall c{"", line.substr(0, last), (DWORD)strtoul(line.c_str() + last + 1, nullptr, 10)};
        for (const char* title : kTitles) {
            std::string t = std::string(title) + " ";
            if (c.event.compare(0, t.size(), t) == 0) {
                c.title = title;
                c.event = c.event.substr(t.size());
            }
        }
        calls.push_back(c);
    }
    return calls;
}

std::vector<std::string> StubCallNames(const std::string& linuxLog) {
    std::vector<std::string> names;
    for (const StubCall& c : ReadStubCalls(linuxLog))
        if (c.event.compare(0, 7, "Attach ") != 0) names.push_back(c.title + " " + c.event);
    return names;
}

// The last matching Attach wins, so after a reload the newer handle is returned; the handle after
// "Attach " is parsed as hex.
HMODULE StubModule(const std::string& linuxLog, const std::string& title, DWORD process) {
    HMODULE module = 0;
    for (const StubCall& c : ReadStubCalls(linuxLog))
        if (c.title == title && c.process == process && c.event.compare(0, 7, "Attach ") == 0)
            module = (HMODULE)strtoul(c.event.c_str() + 7, nullptr, 16);
    return module;
}

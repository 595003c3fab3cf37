// What the stub feature libraries (modules/stubfeature.cpp) and the tests that load them
// share: the check box of their page and the record of their calls.
#pragma once

#include <string>
#include <vector>

#include "win32/base.h"

// The stubs' check box: clicking it marks the page changed.
#define STUB_CHECK_BOX 1001
// Where every stub writes down its calls, "<title> <event> <process id>" a line; a load
// writes the event "Attach <module handle in hex>".
#define STUB_CALL_LOG "C:\\STUBCALLS.LOG"

struct StubCall {
    std::string title; // "Stub Alpha"
    std::string event; // "Activate", "InitPage 0x69" ...
    DWORD process;
};

// The calls in the record at a Linux path, in order.
std::vector<StubCall> ReadStubCalls(const std::string& linuxLog);
// "<title> <event>" of each call but the loads.
std::vector<std::string> StubCallNames(const std::string& linuxLog);
// The module handle under which process `process` loaded the stub titled `title` last; 0
// when it did not.
HMODULE StubModule(const std::string& linuxLog, const std::string& title, DWORD process);

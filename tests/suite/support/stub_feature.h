// What the stub feature libraries (modules/stubfeature.cpp) and the tests that load them
// share.
#pragma once

// The stubs' check box: clicking it marks the page changed.
#define STUB_CHECK_BOX 1001
// Where every stub writes down its calls, "<title> <event> <process id>" a line.
#define STUB_CALL_LOG "C:\\STUBCALLS.LOG"

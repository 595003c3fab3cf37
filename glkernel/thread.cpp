// The thread record of the NT build. One caller at a time (the display driver serialises
// them): one record serves every call.

#include "server.h"

namespace {
IcdThreadRecord gCaller;
} // namespace

IcdThreadRecord* GetThreadRecord() { return &gCaller; }

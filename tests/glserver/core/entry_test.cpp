// The library as the ICD client meets it: loaded by the platform's loader on the
// simulated machine, its attach and detach announced to the display driver.

#include <gtest/gtest.h>

#include "icdclient.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "win32/kernel.h"

namespace {

std::string ServerPath() { return BuildLibDir() + "/glserver.so"; }

TEST(ServerLibrary, LoadAndUnloadAnnounceAttachThenDetach) {
    sim::Machine machine;
    machine.display().ClearEscapeLog();
    {
        sim::IcdClient client(ServerPath().c_str());
        ASSERT_TRUE(client.loaded());
        EXPECT_EQ(client.queryEscSupport(OPENGL_CMD), 1);
        client.unload();
    }
    std::vector<int> codes;
    for (const sim::EscapeRecord& e : machine.display().EscapeLog()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int>{ESC_ICD_ATTACH, ESC_ICD_DETACH}));
    for (const sim::EscapeRecord& e : machine.display().EscapeLog()) EXPECT_TRUE(e.input.empty());
}

TEST(ServerLibrary, ExportsExactlyTheTwoEntriesByName) {
    sim::Machine machine;
    HMODULE module = LoadLibraryA(ServerPath().c_str());
    ASSERT_NE(module, 0u);
    EXPECT_NE(GetProcAddress(module, "ClientGLDrvEscape"), nullptr);
    EXPECT_NE(GetProcAddress(module, "DllInitialize"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "glsrvsbAttention"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

// Attach fails cleanly when no thread-local slot is left.
TEST(ServerLibrary, AttachFailsWithoutAThreadLocalSlot) {
    sim::Machine machine;
    std::vector<DWORD> taken;
    for (DWORD i; (i = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(i);
    HMODULE module = LoadLibraryA(ServerPath().c_str());
    EXPECT_EQ(module, 0u);
    for (DWORD i : taken) TlsFree(i);
    module = LoadLibraryA(ServerPath().c_str());
    EXPECT_NE(module, 0u);
    FreeLibrary(module);
}

} // namespace

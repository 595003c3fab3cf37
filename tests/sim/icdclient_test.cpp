// The ICD client's transcript: what each escape carried, in words that are the same from run
// to run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icdclient.h"
#include "win32/gdi.h"

namespace {

// A server that takes every command and answers a context's creation with a handle.
int32_t WINAPI AcceptEverything(HDC, int32_t, int32_t, const void*, int32_t outputSize, void* output) {
    if (output && outputSize == (int32_t)sizeof(uintptr_t)) *static_cast<uintptr_t*>(output) = 1;
    return 1;
}

// A command's operands that are addresses of the client's memory are named by the record
// they point to: the address itself is the host's, and changes from run to run.
TEST(IcdClientTranscript, NamesTheClientsRecordsInPlaceOfTheirAddresses) {
    sim::IcdClient client(AcceptEverything);
    PIXELFORMATDESCRIPTOR pfd{};
    client.describePixelFormat(1, sizeof pfd, &pfd);
    IcdContext* gc = client.createContext(1);
    ASSERT_NE(gc, nullptr);
    const HDC dc = 0x10;
    const HWND window = 0x20;
    client.makeCurrent(dc, gc, window);
    sim::IcdBatch batch;
    client.attention(window, batch);
    client.swapBuffers(window);
    client.releaseContext(gc);
    client.deleteContext(gc);
    std::vector<std::string> lines;
    for (const sim::IcdTranscriptLine& line : client.transcript()) lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "OPENGL_CMD 15 (0x1, 0x28, [pixel format descriptor])",
                         "OPENGL_CMD 3 (0x0, [context record], 0x1)",
                         "OPENGL_CMD 1 (0x10, [context record], 0x20)",
                         "OPENGL_CMD 2 ([batch], 0x20, 0x0)",
                         "OPENGL_CMD 17 (0x20, 0x0, 0x0)",
                         "OPENGL_CMD 5 ([context record], 0x0, 0x0)",
                         "OPENGL_CMD 4 ([context record], 0x0, 0x0)",
                     }));
}

} // namespace

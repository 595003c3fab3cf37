// Plays an ICD client against glserver on the simulated machine and prints what was
// said: every escape the client sent with its result, and every private escape the
// server sent to the display driver.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "icdclient.h"
#include "machine/machine.h"
#include "win32/kernel.h"

namespace fs = std::filesystem;

namespace {

const char* EscapeName(int code) {
    switch (code) {
    case ESC_ICD_ALLOC_OFFSCREEN: return "ESC_ICD_ALLOC_OFFSCREEN";
    case ESC_ICD_FREE_OFFSCREEN: return "ESC_ICD_FREE_OFFSCREEN";
    case ESC_ICD_GET_BOARD_INFO: return "ESC_ICD_GET_BOARD_INFO";
    case ESC_ICD_GET_DLP_CONTROL: return "ESC_ICD_GET_DLP_CONTROL";
    case ESC_ICD_ATTACH: return "ESC_ICD_ATTACH";
    case ESC_ICD_DETACH: return "ESC_ICD_DETACH";
    case 8: return "QUERYESCSUPPORT";
    default: return "escape";
    }
}

// The install image next to the build's binaries: <build>/dist.
fs::path DistDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "dist";
}

} // namespace

int main(int argc, char** argv) {
    fs::path out = "out";
    for (int i = 1; i < argc; ++i)
        if (!strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    fs::create_directories(out);

    sim::Machine machine;
    // Install the server where the ICD client finds it.
    fs::path system = fs::path(machine.root()) / "c" / "WINDOWS" / "SYSTEM";
    fs::copy_file(DistDir() / "WINDOWS" / "SYSTEM" / "GLSERVER.DLL", system / "GLSERVER.DLL",
                  fs::copy_options::overwrite_existing);

    std::ostringstream log;
    {
        sim::IcdClient client("GLSERVER.DLL");
        if (!client.loaded()) {
            std::cerr << "icddemo: cannot load GLSERVER.DLL (error " << GetLastError() << ")\n";
            return 1;
        }
        const HWND window = 0x100;
        client.queryEscSupport(OPENGL_CMD);
        client.queryEscSupport(OPENGL_GETINFO);
        IcdGetInfoReply info{};
        client.getInfo(0, &info);
        uint8_t pfd[40] = {};
        int32_t formats = client.describePixelFormat(1, sizeof pfd, pfd);
        client.setPixelFormat(window, formats > 0 ? 1 : 1, nullptr);
        IcdContext* gc = client.createContext(1);
        client.makeCurrent(0, gc, window);

        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        auto& clear = batch.add<MsgFourFloats>(MSG_ClearColor);
        clear.v[0] = 0.25f;
        clear.v[1] = 0.5f;
        clear.v[2] = 0.75f;
        clear.v[3] = 1.0f;
        batch.addWord(MSG_Clear, 0x4100);
        batch.addWord(MSG_GetError, 0);
        client.attention(window, batch);
        client.swapBuffers(window);
        client.releaseContext(gc);
        client.deleteContext(gc);
        client.unload();

        log << "ICD client transcript (escape sent -> result)\n";
        for (const auto& line : client.transcript()) log << "  " << line.text << " -> " << line.result << "\n";
        log << "  driver name: " << info.driverName << ", versions " << info.version << "." << info.driverVersion
            << "\n";
    }
    log << "Display driver escapes received\n";
    for (const sim::EscapeRecord& e : machine.display().EscapeLog())
        log << "  " << EscapeName(e.code) << " (0x" << std::hex << e.code << std::dec << ", " << e.input.size()
            << " bytes in) -> " << e.answer << "\n";

    std::cout << log.str();
    std::ofstream(out / "transcript.txt") << log.str();
    return 0;
}

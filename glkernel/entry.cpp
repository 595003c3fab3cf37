// The exports the NT display driver binds: version check, mode record, escapes and the
// giving back of every off-screen block.

#include <cstring>

#include "drv/vx4_ring.h"
#include "nt_kernel.h"

NtModeRecord DrvData;

namespace {

constexpr char16_t kDriverName[] = u"VX4DISP";
constexpr uint32_t kMaxNameChars = 260;

uint32_t FirstWord(const void* in) {
    uint32_t w;
    memcpy(&w, in, sizeof w);
    return w;
}

uint32_t GetInfo(uint32_t inSize, const void* in, uint32_t outSize, void* out) {
    if (inSize < 4 || FirstWord(in) != 0 || outSize < kNtGetInfoBytes || !out) return 0;
    static_assert(sizeof kDriverName / sizeof(char16_t) - 1 <= kMaxNameChars, "the name fits");
    const uint32_t versions[2] = {2, 2};
    memcpy(out, versions, sizeof versions);
    memcpy(static_cast<uint8_t*>(out) + 8, kDriverName, sizeof kDriverName);
    return 1;
}

// The OPENGL_CMD subcommands, each after the size check of its operands.
uint32_t OpenGlCommand(SURFOBJ* surface, uint32_t inSize, const void* in, uint32_t outSize, void* out) {
    if (inSize < kNtCmdHeadBytes) return 0;
    IcdNtCommand cmd{};
    memcpy(&cmd, in, inSize < sizeof cmd ? inSize : sizeof cmd);
    auto clientContext = [](uintptr_t a) { return reinterpret_cast<IcdContext*>(a); };
    switch (cmd.head.command) {
    case ICDCMD_SETCONTEXT:
        if (inSize < kNtCmdThroughContext) return 0;
        return __glDrvSetContext(clientContext(cmd.context), surface, cmd.head.pwo, cmd.head.pxo);
    case ICDCMD_ATTENTION:
        if (inSize < kNtCmdThroughContext) return 0;
        return glsrvsbAttention(surface, &cmd);
    case ICDCMD_CREATECONTEXT: {
        if (inSize < kNtCmdThroughPixelFormat || outSize < sizeof(uintptr_t) || !out) return 0;
        const uintptr_t made = reinterpret_cast<uintptr_t>(
            __glDrvCreateContext(clientContext(cmd.context), surface, cmd.pixelFormat));
        memcpy(out, &made, sizeof made);
        return made ? 1 : 0;
    }
    case ICDCMD_DELETECONTEXT: {
        if (inSize < kNtCmdThroughTarget) return 0;
        IcdContext* client = clientContext(cmd.target);
        return Guarded<uint32_t>(0, [&]() -> uint32_t {
            EngProbeForReadAndWrite(client, sizeof(IcdContext), 4);
            // Only a live context, and only through the driver object made for it.
            NtContext* k = NtFindContext(client);
            if (!k) return 0;
            DRIVEROBJ* d = EngLockDriverObj(k->driverObject);
            const bool owned = d && d->pvObj == client;
            if (d) EngUnlockDriverObj(k->driverObject);
            if (!owned || !EngDeleteDriverObj(k->driverObject, FALSE, FALSE)) return 0;
            __glDrvDeleteContext(client);
            return 1;
        });
    }
    case ICDCMD_RELEASECONTEXT:
        if (inSize < kNtCmdThroughTarget) return 0;
        __glDrvReleaseContext(clientContext(cmd.target));
        return 1;
    default:
        return 0;
    }
}

} // namespace

const WCHAR* pwszDriverName = kDriverName;

WINEXPORT BOOL WINAPI IcdCheckVersion(uint32_t, uint32_t) { return 1; }

WINEXPORT void WINAPI IcdSetMode(const NtModeRecord* record) {
    if (record) DrvData = *record;
}

WINEXPORT uint32_t WINAPI IcdEscape(SURFOBJ* surface, uint32_t escape, uint32_t inSize, const void* in,
                                    uint32_t outSize, void* out) {
    if (inSize && !in) return 0;
    switch (escape) {
    case ESC_QUERYESCSUPPORT: {
        if (inSize < 4) return 0;
        const uint32_t asked = FirstWord(in);
        return asked == OPENGL_CMD || asked == OPENGL_GETINFO ? 1 : 0;
    }
    case OPENGL_GETINFO: return GetInfo(inSize, in, outSize, out);
    case OPENGL_CMD:
        // The batch and the swap answer a chip that never finishes themselves; anything
        // else that waits on it (a context's first validation) answers 0.
        try {
            return OpenGlCommand(surface, inSize, in, outSize, out);
        } catch (const ChipTimeout&) {
            return 0;
        }
    default: return 0;
    }
}

WINEXPORT uint32_t WINAPI IcdFreeAllBuffers(NtDeviceRecord* device) { return HwFreeAllIcdBuffers(device); }

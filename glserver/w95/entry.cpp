// The escape entry of the ICD client.

#include <cstddef>
#include <cstring>

#include "drv/vx4_ring.h"
#include "server.h"
#include "win32/gdi.h"

namespace {

const char* const pwszDriverName = "vezuror";

template <typename T>
T* Addr(uintptr_t word) {
    return reinterpret_cast<T*>(word);
}

int32_t RunCommand(const IcdCommandBlock* block, int32_t outputSize, void* output) {
    switch (block->command) {
    case ICDCMD_SETCONTEXT: {
        IcdThreadRecord* thread = GetThreadRecord();
        if (thread) thread->procTable = glSrvSbProcTable;
        IcdWindow* window = pwndGetFromHWND((HWND)block->operand3);
        if (!window) return 0;
        // Only a context this server created and has not deleted has slots to run.
        IcdContext* gc = Addr<IcdContext>(block->operand2);
        if (!__glDrvIsLiveContext(gc)) return 0;
        return __glDrvSetContext(gc, WindowScreenSurface(window), window, WindowTranslation(window),
                                 (HDC)block->operand1);
    }
    case ICDCMD_ATTENTION: {
        IcdWindow* window = pwndGetFromHWND((HWND)block->operand2);
        if (!window) return 0;
        WindowRefreshClip(window);
        if (!__glDrvAttention(WindowScreenSurface(window), window, WindowTranslation(window))) return 0;
        return (int32_t)glsrvsbAttention(block);
    }
    case ICDCMD_CREATECONTEXT: {
        // Without a word to receive it the client could not learn of the context.
        if (!output || outputSize < (int32_t)sizeof(uintptr_t)) return 0;
        IcdContext* gc = __glDrvCreateContext(Addr<IcdContext>(block->operand2), nullptr, (int32_t)block->operand3);
        *static_cast<uintptr_t*>(output) = reinterpret_cast<uintptr_t>(gc);
        return gc ? 1 : 0;
    }
    case ICDCMD_DELETECONTEXT:
        __glDrvDeleteContext(Addr<IcdContext>(block->operand1));
        return 1;
    case ICDCMD_RELEASECONTEXT:
        __glDrvReleaseContext(Addr<IcdContext>(block->operand1));
        return 1;
    case ICDCMD_DESCRIBEPIXELFORMAT:
        return DrvDescribePixelFormat((int32_t)block->operand1, (uint32_t)block->operand2, Addr<void>(block->operand3));
    case ICDCMD_SETPIXELFORMAT: {
        const auto* record = Addr<const IcdSurfaceRecord>(block->surfaceRecord);
        const void* surfaceInfo = record ? Addr<const void>(record->surfaceInfo) : nullptr;
        return DrvSetPixelFormat(surfaceInfo, (int32_t)block->operand2, (HWND)block->operand1);
    }
    case ICDCMD_SWAPBUFFERS: {
        IcdWindow* window = pwndGetFromHWND((HWND)block->operand1);
        if (!window) return 0;
        return DrvSwapBuffers(WindowScreenSurface(window), window);
    }
    default:
        return 0;
    }
}

} // namespace

// The buffers of an escape are the client's: a missing one, or one shorter than what the
// escape reads or writes, gives 0 and nothing is touched.
WINEXPORT int32_t WINAPI ClientGLDrvEscape(HDC surface, int32_t escape, int32_t inputSize, const void* input,
                                           int32_t outputSize, void* output) {
    if (!GLServerAttached()) return 0;
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!input || inputSize < (int32_t)sizeof(uint32_t)) return 0;
        uint32_t asked = *static_cast<const uint32_t*>(input);
        return asked == OPENGL_CMD || asked == OPENGL_GETINFO;
    }
    case OPENGL_GETINFO: {
        if (!input || inputSize < (int32_t)sizeof(uint32_t)) return 0;
        if (*static_cast<const uint32_t*>(input) != 0) return 0;
        size_t length = strlen(pwszDriverName);
        constexpr int32_t kReplyBytes = offsetof(IcdGetInfoReply, driverName) + ICD_DRIVER_NAME_MAX + 1;
        if (length > ICD_DRIVER_NAME_MAX || !output || outputSize < kReplyBytes) return 0;
        auto* reply = static_cast<IcdGetInfoReply*>(output);
        reply->version = 2;
        reply->driverVersion = 2;
        memcpy(reply->driverName, pwszDriverName, length + 1);
        return 1;
    }
    case OPENGL_CMD: {
        if (!input || inputSize < (int32_t)sizeof(IcdCommandBlock)) return 0;
        EnterCriticalSection(&gEscapeLock);
        int32_t result = 0;
        // The batch and the swap answer a chip that never finishes themselves; anything
        // else that waits on it (a context's first validation) answers 0.
        try {
            result = RunCommand(static_cast<const IcdCommandBlock*>(input), outputSize, output);
        } catch (const ChipTimeout&) {
            result = 0;
        }
        LeaveCriticalSection(&gEscapeLock);
        return result;
    }
    default:
        return 0;
    }
}

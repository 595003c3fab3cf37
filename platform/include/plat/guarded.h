// No exception leaves an exported call or a callback of the platform: an exception that
// reaches a call's boundary (a failed allocation above all) becomes the call's own failure
// result, with the last error saying why.
//
// Two forms of the one rule:
//   - Guarded(failure, body) runs `body` and gives its result, or `failure` when it throws;
//   - an export whose whole body may throw is a function-try-block whose handler returns
//     CallFailed(failure):
//         WINBASEAPI BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) try {
//             ...
//         } catch (...) {
//             return plat::CallFailed(FALSE);
//         }
// Calls whose result is itself an error code (the registry's) use GuardedStatus.
#pragma once

#include <new>
#include <stdexcept>

#include "win32/kernel.h"

namespace plat {

// The Windows error for the exception being handled: ERROR_NOT_ENOUGH_MEMORY when memory ran
// out, ERROR_INVALID_FUNCTION for anything else. Call only from a handler.
inline DWORD CurrentExceptionError() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::length_error&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_INVALID_FUNCTION;
    }
}

// The failure result of a call an exception reached, with the last error set. Call only from
// a handler.
template <class R>
R CallFailed(R failure) noexcept {
    SetLastError(CurrentExceptionError());
    return failure;
}
inline void CallFailed() noexcept { SetLastError(CurrentExceptionError()); }

template <class R, class F>
R Guarded(R failure, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return CallFailed(failure);
    }
}

// For calls that answer with an error code: the exception's error is the answer.
template <class F>
LONG GuardedStatus(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        DWORD error = CurrentExceptionError();
        SetLastError(error);
        return (LONG)error;
    }
}

} // namespace plat

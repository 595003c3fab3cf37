// Restarting Windows from a page once the user agreed to it: the maker's restart programs of
// the product directory run first, each awaited, then the shutdown privilege and the restart.
// The resolution page runs both programs; the options page only "MODEBOOT95.EXE".
#pragma once

#include "win32/kernel.h"

namespace suite {

// 1 when the file exists (OpenFile with OF_EXIST).
BOOL FileExists(const char* path);

// Starts the program (WinExec, its path quoted) and pumps this thread's messages while it
// runs. With `mustExist`, a program that is not there is skipped.
void RunAndAwaitProgram(const char* path, bool mustExist);

// Dispatches this thread's messages until the started program is gone: after every 101
// messages, and whenever the queue stays empty for a while, the program is looked up by its
// path. Returns at once when the start failed (below 32).
void PumpMessagesWhileLoaded(UINT started, const char* path);

// Enables the shutdown privilege of the process (failures ignored), shows `module`'s cursor
// `cursor` and asks Windows to restart. Other programs are asked to close as at any
// restart, so unsaved work in them is never thrown away.
void RestartWindowsNow(HMODULE module, UINT cursor);

// Runs the restart programs of the product directory in order (each name without a folder),
// then RestartWindowsNow.
void RestartWithPrograms(const char* const* programs, int count, bool mustExist, HMODULE module, UINT cursor);

// How long an empty queue is waited for before the program is looked up (virtual clock).
constexpr DWORD kRestartIdleWait = 250;

} // namespace suite

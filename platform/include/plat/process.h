// Program start on the simulated machine, and what a process records about itself.
//
// WinExec and CreateProcessA start the program file at its mapped path (it must exist) and
// record every start in <root>/kernel32/started, so that any process of the machine can
// read what was started. The programs the system starts (a board's configuration
// builder, restart.exe, residentnt.EXE …) do not run here by themselves: a test or the
// simulated machine registers a handler for a program's file name, which runs in place of
// the program. Without a handler, a program file that is an ELF executable of this machine
// runs as a process of its own (plat/program.h); any other counts as started and ended at
// once with exit code 0.
#pragma once

#include "win32/kernel.h"

struct PlatProgramStart {
    const char* commandLine; // as WinExec or CreateProcessA got it
    const char* program;     // the Windows path of the program file
    const char* linuxPath;   // the same, mapped
    UINT showCommand;        // SW_*; CreateProcessA without STARTF_USESHOWWINDOW gives SW_SHOWDEFAULT (10)
    DWORD processId;
};

// Runs in place of the program; its result is the exit code.
typedef DWORD (*PlatProgramProc)(const PlatProgramStart* start, void* context);

// In-process: the handler runs on the starting thread, with `context`, before
// WinExec/CreateProcessA returns, and the process has ended when they return (it must
// return, not ExitProcess).
// Own process: the handler runs in a process of its own, as a program does on Windows: a
// fresh image of this process's program file, which has nothing of the starting process's
// memory, locks or threads, so the start waits for none of its other threads. The handler
// is found there by its module (this program, or a library it links) and its offset in it,
// and gets the start record and no context (nullptr): what it needs comes through its
// command line (also GetCommandLineA and GetStartupInfoA there), the environment and current
// directory it starts with (as any program started in a process of its own: its starter's,
// or those CreateProcessA was given), the machine root and the files under it. The
// program's start must call PlatRunProgramHandler before anything else. Its result, or the
// code it gives ExitProcess, all 32 bits, is the process's exit code; waits on the process
// handle end with the process.
#define PLAT_PROGRAM_IN_PROCESS 0
#define PLAT_PROGRAM_OWN_PROCESS 1

// `programName` is the program's file name ("RESTART.EXE"), compared ignoring case; a
// nullptr `proc` removes the handler. Handlers are this process's and are dropped when
// PlatSetMachineRoot installs a machine.
extern "C" __attribute__((visibility("default"))) void PlatSetProgramHandler(const char* programName,
                                                                              PlatProgramProc proc, void* context,
                                                                              DWORD flags);

// Called first by the start of a program that registers own-process handlers (the tests'
// main): in a process started for a handler (PLAT_ENV_HANDLER, plat/program.h) it runs the
// handler and ends the process with its result; in any other it returns at once.
extern "C" __attribute__((visibility("default"))) void PlatRunProgramHandler(void);

// Nothing of the platform forks: a program starts as a fresh image. A test that forks its
// own process (tests/support/child_process.h), while no other thread of its own runs, calls
// this first in the child, which becomes a process of its own: it has none of the parent's
// kernel handles, background threads or thread ids. (USER32 has its own,
// PlatUserBecomeForkedProcess, plat/user.h.)
extern "C" __attribute__((visibility("default"))) void PlatBecomeForkedProcess(void);

// One recorded start.
#define PLAT_STARTED_BY_WINEXEC 0
#define PLAT_STARTED_BY_CREATEPROCESS 1
struct PlatStartedProgram {
    char commandLine[1024]; // cut to fit
    char program[MAX_PATH];
    UINT showCommand;
    DWORD processId;
    DWORD startedBy; // PLAT_STARTED_BY_*
};

// The starts recorded on the machine, oldest first.
extern "C" __attribute__((visibility("default"))) DWORD PlatStartedProgramCount(void);
extern "C" __attribute__((visibility("default"))) BOOL PlatGetStartedProgram(DWORD index, PlatStartedProgram* out);
extern "C" __attribute__((visibility("default"))) void PlatClearStartedPrograms(void);

// This process's command line (GetCommandLineA) and show command (GetStartupInfoA). By
// default the command line is the Linux one, with the program's Windows path first when it
// lies under the machine root, and the show command SW_SHOWNORMAL.
extern "C" __attribute__((visibility("default"))) void PlatSetProcessCommandLine(const char* commandLine,
                                                                                  UINT showCommand);

// Everything OutputDebugStringA was given in this process, joined; returns the length and
// copies what fits (terminated) when `buffer` is not nullptr.
extern "C" __attribute__((visibility("default"))) size_t PlatGetDebugOutput(char* buffer, size_t size);
extern "C" __attribute__((visibility("default"))) void PlatClearDebugOutput(void);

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

// In-process: the handler runs on the starting thread before WinExec/CreateProcessA
// returns, and the process has ended when they return (it must return, not ExitProcess).
// Forked: it runs in a child process of its own (which sees the command line through
// GetCommandLineA and GetStartupInfoA); waits on the process handle end with it.
#define PLAT_PROGRAM_IN_PROCESS 0
#define PLAT_PROGRAM_FORKED 1

// `programName` is the program's file name ("RESTART.EXE"), compared ignoring case; a
// nullptr `proc` removes the handler. Handlers are this process's and are dropped when
// PlatSetMachineRoot installs a machine.
extern "C" __attribute__((visibility("default"))) void PlatSetProgramHandler(const char* programName,
                                                                              PlatProgramProc proc, void* context,
                                                                              DWORD flags);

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

// Program start. Each program of the system (the installer, the launcher, the resident
// program …) is an ELF executable that defines WinMain and links the platform's `winmain`
// library, whose main() plays the part of the Windows program loader:
//   1. When the environment names a prelude library (PLAT_ENV_PRELUDE, a Linux path), it is
//      loaded first: the simulated machine and user plug into the process there, before
//      the program runs (sim/prelude).
//   2. What the starting process handed over becomes this process's, and leaves the Linux
//      environment (PlatTakeProgramStart): the Windows command line and show command
//      (PLAT_ENV_COMMAND_LINE, PLAT_ENV_SHOW_COMMAND; plat/process.h) for GetCommandLineA and
//      GetStartupInfoA, the Windows environment as the starter had it, its changes and
//      removals included (PLAT_ENV_ENVIRONMENT), the current directory (PLAT_ENV_DIRECTORY),
//      and the pipe that takes the whole 32-bit exit code when the process ends through
//      ExitProcess (PLAT_ENV_EXIT_PIPE): a Linux exit status keeps only 8 bits.
//   3. The modules linked into the program attach (PlatStartProcess).
//   4. WinMain runs with the program's module handle, no previous instance, the command line
//      after the program's name, and the show command; its result is the exit code.
// The machine root comes from PLAT_ENV_ROOT (plat/machine.h).
//
// A process started for a program handler (plat/process.h) is an image of the starting
// program, with PLAT_ENV_HANDLER naming the handler: its start runs the handler instead
// (PlatRunProgramHandler). When PLAT_ENV_EMULATOR names a program, every image is started
// through it, with the image's file as its argument: the i386 build runs on this machine
// under a user-mode emulator, and so must the programs it starts.
#pragma once

#include "win32/base.h"

#define PLAT_ENV_ROOT "CASCADE_ROOT"
#define PLAT_ENV_COMMAND_LINE "CASCADE_COMMAND_LINE"
#define PLAT_ENV_SHOW_COMMAND "CASCADE_SHOW_COMMAND"
#define PLAT_ENV_PRELUDE "CASCADE_PRELUDE"
#define PLAT_ENV_HANDLER "CASCADE_HANDLER"
#define PLAT_ENV_EMULATOR "CASCADE_EMULATOR"
#define PLAT_ENV_ENVIRONMENT "CASCADE_ENVIRONMENT"
#define PLAT_ENV_DIRECTORY "CASCADE_DIRECTORY"
#define PLAT_ENV_EXIT_PIPE "CASCADE_EXIT_PIPE"

// Step 2 above; PlatRunProgramHandler takes the same before the handler runs.
extern "C" __attribute__((visibility("default"))) void PlatTakeProgramStart(void);

extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// A program file of the machine (an ELF executable with WinMain): the probe of kprobe.h.
#include "kprobe.h"
#include "plat/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) { return (int)RunProbe(commandLine); }

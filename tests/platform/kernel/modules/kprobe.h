// A started program that reports what it was started with, shared by a handler of the test
// program (a process of its own) and the program file ktestprogram, so the two kinds of
// start are checked by one table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "win32/kernel.h"

// The variables a probe reports.
inline constexpr const char* kProbeVariables[] = {"KPROBE_SET", "PATH", "TEMP", "KPROBE_ODD"};

// `arguments` (the command line after the program's name): "<fd> <code, hexadecimal>
// <exit|return>". Writes to the pipe `fd` (-1: none) a 32-bit length and then the current
// directory and, for each variable, '+' and its value or '-' alone, each ended by a NUL;
// then ends through ExitProcess(code) ("exit") or returns the code.
inline DWORD RunProbe(const char* arguments) {
    int fd = -1;
    unsigned code = 0;
    char how[16] = "";
    if (sscanf(arguments, "%d %x %15s", &fd, &code, how) != 3) return 0xBAD;
    char text[4096];
    std::string report(text, GetCurrentDirectoryA(sizeof text, text));
    report += '\0';
    for (const char* name : kProbeVariables) {
        const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
        report += n == 0 ? std::string("-") : "+" + std::string(text, n < sizeof text ? n : 0);
        report += '\0';
    }
    const auto size = (uint32_t)report.size();
    if (fd >= 0 && (write(fd, &size, sizeof size) != (ssize_t)sizeof size ||
                    write(fd, report.data(), size) != (ssize_t)size))
        return 0xBAD;
    if (strcmp(how, "exit") == 0) ExitProcess(code);
    return code;
}

// The file descriptors this process has open: a call that leaves one open has leaked a handle.
#pragma once

#include <dirent.h>

inline int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

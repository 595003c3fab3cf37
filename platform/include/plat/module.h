// Module export tables: each deliverable (and each platform library) declares once the
// exports that GetProcAddress finds by name and by ordinal, and its DLL entry.
#pragma once

#include "win32/kernel.h"

struct ModuleExport {
    WORD ordinal;     // 0: exported by name only
    const char* name; // nullptr: exported by ordinal only
    void* address;
};

struct ModuleDescriptor {
    const char* name;   // the module's Windows file name, e.g. "GLSERVER.DLL"
    const ModuleExport* exports;
    size_t exportCount;
    DLLENTRYPROC entry; // may be nullptr
    const struct ModuleResources* resources; // the module's resource tables (USER32), or nullptr
};

// The descriptor of a loaded module (nullptr for a bad handle).
extern "C" __attribute__((visibility("default"))) const ModuleDescriptor* PlatGetModuleDescriptor(HMODULE module);

// Called from a static constructor of the module's own image; anchor is any address
// inside that image (used to tell which loaded object the table belongs to).
extern "C" __attribute__((visibility("default"))) void PlatRegisterModule(const ModuleDescriptor* desc,
                                                                           const void* anchor);

// Attaches, on the calling thread and in registration order, every module registered at
// process start (the program and the modules linked to it) that is not attached yet, and
// arranges DLL_PROCESS_DETACH for every attached module, in reverse order, at process exit.
// Returns FALSE when an entry refused to attach (that module stays detached).
extern "C" __attribute__((visibility("default"))) BOOL PlatStartProcess(void);

#define MODULE_EXPORT_FN(ord, fn) ModuleExport{(WORD)(ord), #fn, reinterpret_cast<void*>(&fn)}
#define MODULE_EXPORT_ORD(ord, fn) ModuleExport{(WORD)(ord), nullptr, reinterpret_cast<void*>(&fn)}

// DECLARE_MODULE("NAME.DLL", entryOrNullptr, MODULE_EXPORT_FN(1, Foo), ...)
#define DECLARE_MODULE(winname, entryfn, ...)                                                          \
    namespace {                                                                                         \
    const ModuleExport kModuleExports_[] = {__VA_ARGS__};                                               \
    const ModuleDescriptor kModuleDescriptor_ = {winname, kModuleExports_,                              \
                                                 sizeof(kModuleExports_) / sizeof(kModuleExports_[0]), \
                                                 entryfn, nullptr};                                              \
    __attribute__((constructor)) void RegisterModule_() {                                               \
        PlatRegisterModule(&kModuleDescriptor_, reinterpret_cast<const void*>(&kModuleDescriptor_));     \
    }                                                                                                   \
    }

// As DECLARE_MODULE, with the module's resource tables (a `const ModuleResources*`).
#define DECLARE_MODULE_WITH_RESOURCES(winname, entryfn, res, ...)                                      \
    namespace {                                                                                         \
    const ModuleExport kModuleExports_[] = {__VA_ARGS__};                                               \
    const ModuleDescriptor kModuleDescriptor_ = {winname, kModuleExports_,                              \
                                                 sizeof(kModuleExports_) / sizeof(kModuleExports_[0]), \
                                                 entryfn, res};                                         \
    __attribute__((constructor)) void RegisterModule_() {                                               \
        PlatRegisterModule(&kModuleDescriptor_, reinterpret_cast<const void*>(&kModuleDescriptor_));     \
    }                                                                                                   \
    }

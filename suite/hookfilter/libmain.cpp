// The library's entry: maps the settings block, counts attaches under the block's lock and
// runs the first attach of the machine and the owner's last detach.
#include <cstring>

#include "filter_block.h"
#include "plat/shared.h"
#include "win32/user.h"

namespace hf {

namespace {

const char kStartMarker[] = "Lumetra hookfilter settings block - start";
const char kEndMarker[] = "Lumetra hookfilter settings block - end";
static_assert(sizeof kStartMarker <= sizeof(FilterSharedBlock::startMarker), "start marker fits");
static_assert(sizeof kEndMarker <= sizeof(FilterSharedBlock::endMarker), "end marker fits");

const HookRecord kHookRecords[HOOK_COUNT] = {
    {HOOKPROC_GETMSG_SCROLL, WH_GETMESSAGE, 0, 0}, {HOOKPROC_CALLWND_SCROLL, WH_CALLWNDPROC, 0, 0},
    {HOOKPROC_GETMSG_MOUSE, WH_GETMESSAGE, 0, 0},  {HOOKPROC_CALLWND_MOUSE, WH_CALLWNDPROC, 0, 0},
    {HOOKPROC_KEYBOARD, WH_KEYBOARD, 0, 0},        {HOOKPROC_PLACE_WINDOWS, WH_CALLWNDPROC, 0, 0},
};

void FreshSection(void* block, void*) { InitialiseBlock(static_cast<FilterSharedBlock*>(block)); }

// The section's lock, held for the life of the object when it could be taken.
class SectionLock {
public:
    SectionLock() : held_(PlatSharedLock(kSectionName)) {}
    ~SectionLock() {
        if (held_) PlatSharedUnlock(kSectionName);
    }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    BOOL held_;
};

bool IsOwnerProgram(const FilterSharedBlock* b) {
    char path[kOwnerProgram] = "";
    GetModuleFileNameA(0, path, sizeof path);
    return strncmp(path, b->ownerProgram, sizeof path) == 0;
}

void Attach(HINSTANCE module) {
    ProcessState& p = Process();
    p = ProcessState{};
    p.ownModule = module;
    SetBlock(static_cast<FilterSharedBlock*>(
        PlatMapSharedSection(kSectionName, sizeof(FilterSharedBlock), FreshSection, nullptr)));
    FilterSharedBlock* b = Block();
    // Counting and the first attach are one step for the whole machine: two processes can
    // never both see a count of 0.
    SectionLock lock;
    if (b->attachCount++ > 0) return;
    // No process has the library: whatever the block holds is left from earlier ones.
    InitialiseBlock(b);
    b->attachCount = 1;
    p.madeFirstAttach = true;
    FirstAttach(b);
}

void Detach() {
    FilterSharedBlock* b = Block();
    SectionLock lock;
    // Hooks run this library's code in this process: they go with it.
    RemoveOwnHooks(b);
    if (b->attachCount <= 0) return;
    if (--b->attachCount > 0) return;
    // Only the process that loaded the block's libraries and installed its hooks may let
    // them go: the handles are its own.
    if (Process().madeFirstAttach && IsOwnerProgram(b)) OwnerLastDetach(b);
}

} // namespace

void InitialiseBlock(FilterSharedBlock* b) {
    memset(b, 0, sizeof *b);
    memcpy(b->startMarker, kStartMarker, sizeof kStartMarker);
    memcpy(b->endMarker, kEndMarker, sizeof kEndMarker);
    memcpy(b->hooks, kHookRecords, sizeof kHookRecords);
    strcpy(b->ownerProgram, "Owner");
}

} // namespace hf

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        hf::Attach(module);
        break;
    case DLL_PROCESS_DETACH:
        hf::Detach();
        break;
    default:
        break;
    }
    return 1;
}

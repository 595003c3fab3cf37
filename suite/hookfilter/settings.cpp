// The settings block's accessors and the small exports that report the start-up outcome.
#include <cstring>

#include "drv/suite_escapes.h"
#include "filter_block.h"
#include "suite_helpers.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace hf {

namespace {
// Stands in for the section when it cannot be mapped, so the accessors never fail.
FilterSharedBlock g_localBlock;
// Stays null until SetBlock stores the mapped section. Until then Block() returns g_localBlock, so
// a process whose mapping failed keeps its settings to itself.
FilterSharedBlock* g_block = nullptr;
ProcessState g_process;
} // namespace

FilterSharedBlock* Block() { return g_block ? g_block : &g_localBlock; }
ProcessState& Process() { return g_process; }

void SetBlock(FilterSharedBlock* block) { g_block = block; }

} // namespace hf

using namespace hf;

WORD WINAPI GetLumetraWord(int slot) {
    if (slot < 0 || slot >= FILTER_WORD_COUNT) return 0;
    FilterSharedBlock* b = Block();
    // When the driver reports pan support, reading either origin word first asks the driver for
    // the current origin and stores it. The escape returns the origin packed with x in the low
    // word and y in the high word. The buffer is seeded with the stored values, so those values
    // stay as they are if the escape writes nothing.
    if ((slot == WORD_VIEW_X || slot == WORD_VIEW_Y) && b->words[WORD_PAN_ESCAPES] == PAN_ESCAPES_SUPPORTED) {
        // Every read of the origin reflects the driver's current panning.
        uint32_t origin = b->words[WORD_VIEW_X] | (uint32_t)b->words[WORD_VIEW_Y] << 16;
        HDC dc = GetDC(0);
        ExtEscape(dc, ESC_GET_PAN_ORIGIN, 0, nullptr, sizeof origin, reinterpret_cast<LPSTR>(&origin));
        ReleaseDC(0, dc);
        b->words[WORD_VIEW_X] = LOWORD(origin);
        b->words[WORD_VIEW_Y] = HIWORD(origin);
    }
    return b->words[slot];
}

int WINAPI SetLumetraWord(int slot, int value) {
    // The value is cut to 16 bits. The slot is returned whether or not it was in range, so the
    // result does not show whether the write happened.
    if (slot >= 0 && slot < FILTER_WORD_COUNT) Block()->words[slot] = (uint16_t)value;
    return slot;
}

DWORD WINAPI GetLumetraLong(int slot) {
    if (slot < 0 || slot >= FILTER_LONG_COUNT) return 0;
    return Block()->longs[slot];
}

int WINAPI SetLumetraLong(int slot, DWORD value) {
    if (slot >= 0 && slot < FILTER_LONG_COUNT) Block()->longs[slot] = value;
    return slot;
}

int WINAPI GetLumetraDirectory(LPSTR buffer, int size) { return suite::ProductDirectory(buffer, size); }

BOOL WINAPI IsHardwareOk(void) { return Block()->longs[LONG_HARDWARE_MODULE] != 0 ? 1 : 0; }

// Copies at most `length` characters and then writes the terminator at buffer[n], so the buffer
// must hold length + 1 bytes. For example, length 10 and a 25-character error text copy 10
// characters and put the zero at index 10. The result counts the characters without the
// terminator.
int WINAPI GetFilterErrorMessage(LPSTR buffer, int length) {
    if (!buffer || length < 0) return 0;
    const char* text = Process().errorText;
    int n = (int)strnlen(text, sizeof Process().errorText);
    if (n > length) n = length;
    memcpy(buffer, text, (size_t)n);
    buffer[n] = 0;
    return n;
}

WORD WINAPI LumetraFiltVersion(void) { return LUMETRA_FILTER_VERSION; }

// The value is ignored and the call reports success; GetScrollingFunction below reports 0.
BOOL WINAPI SetScrollingFunction(DWORD) { return 1; }

BOOL WINAPI GetScrollingFunction(void) { return 0; }

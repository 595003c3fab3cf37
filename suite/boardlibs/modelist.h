// The mode-list libraries (modesnt for NT, modes95 for Windows 95): the records they fill and
// their five exports, bound by name by the resolution page and the resident program.
#pragma once

#include <cstdint>

#include "win32/base.h"

// One display mode offered to the user: 10 bytes.
#pragma pack(push, 2)
struct ResolutionEntry {
    uint16_t identifier;
    int16_t width;
    int16_t height;
    int16_t depth; // bits per pixel; 15 for the 5-5-5 layout of 16-bit modes
    uint16_t flags;
};
#pragma pack(pop)
static_assert(sizeof(ResolutionEntry) == 10, "ResolutionEntry is 10 bytes");

// ResolutionEntry flags. Bit 4 means something different in each library.
#define RESOLUTION_DOUBLE_HEIGHT 1 // a virtual desktop of double height is possible
#define RESOLUTION_DOUBLE_WIDTH 2  // a virtual desktop of double width is possible
#define RESOLUTION_GRAND_95 4      // modes95: a 2048 x 2048 virtual desktop is possible
#define RESOLUTION_CURRENT_NT 4    // modesnt: the entry is the current view size

// A virtual desktop's size; 0, 0 = none.
struct VirtualSize {
    int16_t width;
    int16_t height;
};
static_assert(sizeof(VirtualSize) == 4, "VirtualSize is 4 bytes");

// The failure result of the two queries.
#define MODELIST_FAILED (-1)

// Export ordinals (the exports are bound by name).
#define MODELIST_ORD_GETRESOLUTIONS 1
#define MODELIST_ORD_GETCURRENTMONITORRESOLUTION 2
#define MODELIST_ORD_GETCURRENTVIRTUALRESOLUTION 3
#define MODELIST_ORD_CHANGEDRIVER 4
#define MODELIST_ORD_GETRESERRORMESSAGE 5
#define MODELIST_ORD_WEP 6 // modesnt only

// The number of entries written, in the high 16 bits; the second array is ignored.
typedef DWORD(WINAPI* GETRESOLUTIONSPROC)(ResolutionEntry* entries, int capacity, void* unused, int unusedCapacity);
// Width, height and depth of the visible mode: 1, or -1.
typedef int(WINAPI* GETCURRENTMONITORRESOLUTIONPROC)(ResolutionEntry* entry);
typedef int(WINAPI* GETCURRENTVIRTUALRESOLUTIONPROC)(VirtualSize* size);
// ChangeDriver has one shape in each library; both answer 1.
typedef int(WINAPI* CHANGEDRIVER95PROC)(const ResolutionEntry* entry, const VirtualSize* size, DWORD unused);
typedef int(WINAPI* CHANGEDRIVERNTPROC)(DWORD switchValue, DWORD unused1, DWORD unused2);
typedef int(WINAPI* GETRESERRORMESSAGEPROC)(LPSTR buffer, int size);

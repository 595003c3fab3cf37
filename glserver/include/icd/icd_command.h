// The escape interface between the ICD client and the server: escape codes, the
// command block of OPENGL_CMD and the GETINFO reply.
#pragma once

#include "win32/base.h"

#define OPENGL_CMD 0x1100
#define OPENGL_GETINFO 0x1101

#define ICDCMD_SETCONTEXT 1
#define ICDCMD_ATTENTION 2
#define ICDCMD_CREATECONTEXT 3
#define ICDCMD_DELETECONTEXT 4
#define ICDCMD_RELEASECONTEXT 5
#define ICDCMD_DESCRIBEPIXELFORMAT 15
#define ICDCMD_SETPIXELFORMAT 16
#define ICDCMD_SWAPBUFFERS 17

// Input of OPENGL_CMD as the client lays it out. The operand slots hold a handle, an
// index or a client address depending on the command; they are address-sized here.
struct IcdCommandBlock {
    uint32_t command;        // 0x00
    uint32_t unused[7];      // 0x04..0x1F: no meaning to the server
    uintptr_t surfaceRecord; // 0x20: command 16 only: client record holding the surface description
    uintptr_t operand1;      // 0x24
    uintptr_t operand2;      // 0x28
    uintptr_t operand3;      // 0x2C
};
LAYOUT_ASSERT_I386(sizeof(IcdCommandBlock) == 0x30, "IcdCommandBlock is 0x30 bytes");
LAYOUT_ASSERT_I386(offsetof(IcdCommandBlock, operand1) == 0x24, "first operand at 0x24");

// The record named at 0x20 by command 16: its second word holds the address of the
// primary surface's DCI description.
struct IcdSurfaceRecord {
    uint32_t word0;
    uintptr_t surfaceInfo;
};
LAYOUT_ASSERT_I386(offsetof(IcdSurfaceRecord, surfaceInfo) == 4, "surface description at offset 4");

// Reply of OPENGL_GETINFO.
#define ICD_DRIVER_NAME_MAX 260
struct IcdGetInfoReply {
    uint32_t version;       // 2
    uint32_t driverVersion; // 2
    char driverName[ICD_DRIVER_NAME_MAX + 1];
};

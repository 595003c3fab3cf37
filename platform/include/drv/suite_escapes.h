// The private display-driver escapes that the Lumetra suite sends, and their payloads: the
// interface between the suite's libraries and the board's display driver. Each is asked
// with QUERYESCSUPPORT first unless its sender says otherwise. Texts come back in the
// caller's output buffer; a receiver terminates them itself within that buffer.
#pragma once

#include "win32/base.h"

// The standard escape that answers the display driver's description text.
#ifndef GETTECHNOLOGY
#define GETTECHNOLOGY 20
#endif

// No input; 4 bytes out: low 16 bits width, high 16 bits height of the visible view.
#define ESC_GET_VIEW_SIZE 103
// No input; 2 bytes out, nonzero when the 16-bit mode uses the 5-5-5 layout.
#define ESC_IS_555_MODE 118
// No input; 4 bytes out: low 16 bits x, high 16 bits y of the view's origin on the desktop.
#define ESC_GET_PAN_ORIGIN 199
// No input; text out: the display driver's registry key under HKEY_LOCAL_MACHINE, possibly
// followed by a comma and further text.
#define ESC_GET_DRIVER_REGISTRY_KEY 203
// No input; text out.
#define ESC_GET_PROCESSOR_TEXT 204
#define ESC_GET_RAMDAC_TEXT 205
#define ESC_GET_MEMORY_TYPE_TEXT 206
// No input; u32 out: board memory in megabytes.
#define ESC_GET_MEMORY_SIZE 207
// No input; text out.
#define ESC_GET_PRODUCT_NAME 210
// No input; u32 out: data bus width in bits.
#define ESC_GET_BUS_WIDTH 211
// 2 bytes in: a 16-bit switch value (nonzero while a mode list is taken); no output.
#define ESC_SET_MODE_LIST_SWITCH 212
// No input; u32 out: the driver's identity value (family in the bits of 0xFF00FF00).
#define ESC_GET_DRIVER_IDENTITY 213
// No input; 4 bytes out, ignored: the resident program ends.
#define ESC_RESIDENT_EXIT 214

// The NT options page's escapes, sent without QUERYESCSUPPORT; every input and output is
// 4 bytes. The board kind (input 0) names the display service whose Device0 key holds the
// ICD options: 2 the older family, 3 Cascade3D, 4 Cascade4. A query's input is
// ICD_OPTION_QUERY; a set's output is ignored.
#define ESC_GET_BOARD_KIND 3999
#define ESC_GET_ICD_HW_ACCEL 4007
#define ESC_SET_ICD_HW_ACCEL 4008
#define ESC_GET_ICD_GL_TYPE 4009
#define ESC_SET_ICD_GL_TYPE 4010
#define ESC_SET_ICD_BITS 4014
#define ESC_GET_ICD_BITS 4015
#define ICD_OPTION_QUERY 1234

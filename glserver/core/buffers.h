// Buffer records: the head every record shares, memory of a record's own, the release
// of what the records hold, and the clear dispatch.
#pragma once

#include <cstddef>

#include "icd/gl_enums.h"
#include "icd/icd_context.h"
#include "win32/gdi.h"

struct IcdDrawable;

// Gives a record memory of its own for width × height elements (one element of slack
// for the alignment of `base`). Memory only grows. When it cannot be had the record is
// left with no memory and a size of 0 × 0.
void __glDDResizeBuffer(DDContext* dd, IcdBufferHead* record, int32_t width, int32_t height);

// Releases what the records own: memory they obtained themselves and their tables.
// Memory bound from the drawable belongs to the drawable and is left alone.
void __glDDFreeBuffers(DDContext* dd);

// The colour buffers a draw-buffer mode names, read the same way by drawing and by clearing.
// The left buffers are the front and back buffers; there are no right or auxiliary buffers,
// so the right ones name none. Unknown modes name nothing known.
enum class ColorTarget { kFront, kBack, kFrontAndBack, kNone, kUnknown };
ColorTarget ColorTargetOf(uint32_t mode);

// The clear dispatch installed in `clearProc`: colour, accumulation, stencil, depth.
void __glDDClearBuffers(DDContext* dd, uint32_t mask);
// `clearProc` holds __glDDClearBuffers under the generic slot type; call it as this.
typedef void (*DDClearBuffersProc)(DDContext* dd, uint32_t mask);

// Fills `rows` rows of `count` elements of `bytes` (2 or 4) bytes each with `value`, rows
// `pitch` elements apart from `first` on: one fill when the rows follow each other
// without a gap (a clear of a whole window).
void __glDDFillRows(void* first, ptrdiff_t pitch, int32_t count, int32_t rows, uint32_t bytes, uint32_t value);

// The parts of every colour record's initialisation that do not depend on its kind.
void __glDDInitGenericCB(DDContext* dd, IcdColorBuffer* cb);

// The record initialisers of context creation. They fill the records' data as the pixel
// format gives it and install the records' procedures.
void __glDrvInitRGB(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd);
void __glDrvInitCI(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd);
void __glDDInitStencil8(DDContext* dd, IcdStencilBuffer* sb);
void __glDDInitAccum64(DDContext* dd, IcdAccumBuffer* ab);

// Binds a record to memory the drawable gives on first use (stencil, accumulation): the
// record keeps it once bound. False when there is no drawable or no memory.
struct IcdBufferMemory;
bool __glDDBindDrawableMemory(DDContext* dd, IcdBufferHead* head, IcdBufferMemory IcdDrawable::*memory);

// Binds the accumulation record to the drawable's memory, obtaining it on first use; false
// when the context has no accumulation buffer or there is no memory.
bool __glDDAllocateAccumBuffer(DDContext* dd, IcdAccumBuffer* ab);

// The server half of a context inside its record, shared by both builds: the caller finds
// the record (the client's in the Windows 95 build, the kernel's own in the NT build) and
// the pixel format, these build, bind and drop it.
#pragma once

#include "drawable.h"
#include "icd/icd_context.h"
#include "win32/gdi.h"

// Links the context into a list (a drawable's, or the live contexts); FALSE when memory
// runs out.
BOOL InsertRef(IcdContext* gc, IcdContextNode** head);
// Whether the context has a node on the list.
bool OnList(const IcdContext* gc, const IcdContextNode* head);
// Unlinks the first node of the context, or every one.
void DeleteRefs(IcdContext* gc, IcdContextNode** head, bool all);
void DeleteRef(IcdContext* gc, IcdContextNode** head);

void srvComputeClipBox(IcdContext* gc);
void srvInitViewport(IcdContext* gc, int32_t x, int32_t y, int32_t width, int32_t height);
void srvInitScissor(IcdContext* gc, DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height);
// The palette translation vectors of an 8-bit context from its window's translation.
void ComputeInverseTranslationVector(IcdContext* gc);

// The server part of a context record from its pixel format; null when a step fails.
IcdContext* BuildServerPart(IcdContext* gc, int32_t pixelFormat, const PIXELFORMATDESCRIPTOR& pfd);
// Releases what the server part holds and unbinds it everywhere.
void DropServerPart(IcdContext* gc);
// Binds the context to the window's drawable and makes it the current one (`__gl`): the
// drawable takes the window's size, the context its viewport and scissor; FALSE when
// memory runs out.
BOOL BindContext(IcdContext* gc, IcdDrawable* d, IcdWindow* window, void* translation);

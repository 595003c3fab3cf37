// The server entries the batch decoders call, one per OpenGL call the client records.
// They act on the current context (__gl).
#pragma once

#include "icd/icd_context.h"

// Each entry takes the call's operands already decoded from the batch; in this build __glsrv_Accum
// is a placeholder in pending_entries.cpp that only records op and the bits of value.
void __glsrv_Accum(uint32_t op, float value);
// The state-block entries (AccumState, DepthState, FogState, PixelTransferState, RasterState,
// StencilState) take one record pointer in place of separate operands, so the block must stay
// readable for the whole call.
void __glsrv_AccumState(const AccumState* block);
void __glsrv_AlphaFunc(uint32_t func, float ref);
// n gives the number of entries in names, and the answer comes back as one byte.
uint8_t __glsrv_AreTexturesResident(int32_t n, const uint32_t* names, uint8_t* residences);
void __glsrv_BindTexture(uint32_t targetIndex, uint32_t name, uint32_t clientWord);
// color and bitmap are addresses; the placeholder records them as numbers and reads neither.
void __glsrv_Bitmap(const uint32_t* color, int32_t width, int32_t height, float xorig, float yorig, float xmove,
                    float ymove, const uint8_t* bitmap);
void __glsrv_BlendFunc(uint32_t sfactor, uint32_t dfactor);
void __glsrv_Clear(uint32_t mask);
void __glsrv_ClearAccum(float red, float green, float blue, float alpha);
void __glsrv_ClearColor(float red, float green, float blue, float alpha);
void __glsrv_ClearDepth(double depth);
void __glsrv_ClearIndex(float index);
void __glsrv_ClearStencil(uint32_t value);
void __glsrv_ColorMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// Both colour-table entries end in an operand named zero, which is passed through as it stands.
void __glsrv_ColorTableEXT(uint32_t target, uint32_t internalFormat, int32_t width, uint32_t format, uint32_t type,
                           const void* table, uint32_t zero);
void __glsrv_ColorSubTableEXT(uint32_t target, int32_t start, int32_t count, uint32_t format, uint32_t type,
                              const void* data, uint32_t zero);
void __glsrv_CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t type);
// The entries that copy or load a level carry maxLevel and a levelRecord pointer after the usual
// OpenGL operands.
void __glsrv_CopyTexImage1D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t x, int32_t y,
                            int32_t width, int32_t border, uint32_t maxLevel, void* levelRecord);
void __glsrv_CopyTexImage2D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t x, int32_t y,
                            int32_t width, int32_t height, int32_t border, uint32_t maxLevel, void* levelRecord);
void __glsrv_CopyTexSubImage1D(uint32_t target, int32_t level, int32_t xoffset, int32_t x, int32_t y, int32_t width);
void __glsrv_CopyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x, int32_t y,
                               int32_t width, int32_t height);
void __glsrv_DeleteTextures(int32_t n, uint32_t* names);
void __glsrv_DepthFunc(uint32_t func);
void __glsrv_DepthMask(uint8_t flag);
void __glsrv_DepthState(const DepthState* block);
void __glsrv_DrawBuffer(uint32_t mode);
// DrawPixels, CopyPixels and ReadPixels are placeholders here: they record their operands, with
// the pixel pointer as an address, and move no pixels.
void __glsrv_DrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels);
void __glsrv_Finish();
void __glsrv_Flush();
void __glsrv_Enable(uint32_t flags);
void __glsrv_Fog(const FogState* block);
void __glsrv_GenTextures(int32_t n, uint32_t* names);
void __glsrv_GetColorTableEXT(uint32_t target, uint32_t format, uint32_t type, void* table);
void __glsrv_GetColorTableParameterfvEXT(uint32_t target, uint32_t pname, float* result);
void __glsrv_GetColorTableParameterivEXT(uint32_t target, uint32_t pname, int32_t* result);
// The pending layer defines this to answer 0 on every call, so no error is reported while that
// definition stands.
uint32_t __glsrv_GetError();
void __glsrv_GetTexImage(uint32_t target, int32_t level, uint32_t format, uint32_t type, void* pixels);
void __glsrv_Hint(uint32_t target, uint32_t mode);
void __glsrv_IndexMask(uint32_t mask);
void __glsrv_InitDDContext(uint32_t ignored);
uint8_t __glsrv_IsTexture(uint32_t name);
void __glsrv_LineStipple(int32_t repeat, uint32_t pattern);
// LineWidth and PointSize take the requested value together with an aliased integer size and a
// smooth float size.
void __glsrv_LineWidth(float width, int32_t aliasedWidth, float smoothWidth);
void __glsrv_LogicOp(uint32_t opcode);
// Every PixelStore, PixelMap, PixelTransfer and PixelZoom entry is a placeholder that records its
// call, so none of them changes pixel state yet.
void __glsrv_PixelStoref(uint32_t pname, float value);
void __glsrv_PixelStorei(uint32_t pname, int32_t value);
void __glsrv_PixelStoreMode(const PixelStoreState* pack, const PixelStoreState* unpack);
// mapSize gives the count of values; the three PixelMap forms differ only in the element type of
// values.
void __glsrv_PixelMapuiv(uint32_t map, int32_t mapSize, const uint32_t* values);
void __glsrv_PixelMapusv(uint32_t map, int32_t mapSize, const uint16_t* values);
void __glsrv_PixelMapfv(uint32_t map, int32_t mapSize, const float* values);
void __glsrv_PixelTransferf(uint32_t pname, float value);
void __glsrv_PixelTransferi(uint32_t pname, int32_t value);
void __glsrv_PixelTransferMode(const PixelTransferState* block);
void __glsrv_PixelZoom(float xfactor, float yfactor);
void __glsrv_PointSize(float size, int32_t aliasedSize, float smoothSize);
void __glsrv_PolygonStipple(const uint32_t* rows);
void __glsrv_PrioritizeTextures(int32_t n, const uint32_t* names, const float* priorities);
// RasterPos takes its position as a block of words, not as typed operands.
void __glsrv_RasterPos(const uint32_t* block);
void __glsrv_RasterState(const RasterState* block);
void __glsrv_ReadBuffer(uint32_t mode);
void __glsrv_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type,
                        void* pixels);
void __glsrv_ReleaseDDContext(uint32_t ignored);
void __glsrv_Scissor(int32_t x, int32_t y, int32_t width, int32_t height);
void __glsrv_ShadingModel(uint32_t mode);
void __glsrv_StencilMask(uint32_t mask);
void __glsrv_StencilFunc(uint32_t func, int32_t ref, uint32_t mask);
void __glsrv_StencilOp(uint32_t fail, uint32_t depthFail, uint32_t depthPass);
void __glsrv_StencilState(const StencilState* block);
void __glsrv_TexEnvf(uint32_t target, uint32_t pname, float value);
void __glsrv_TexEnvfv(uint32_t target, uint32_t pname, const float* values);
void __glsrv_TexImage1D(uint32_t target, int32_t level, int32_t components, int32_t width, int32_t border,
                        uint32_t format, uint32_t type, uint32_t maxLevel, void* levelRecord);
void __glsrv_TexImage2D(uint32_t target, int32_t level, int32_t components, int32_t width, int32_t height,
                        int32_t border, uint32_t format, uint32_t type, uint32_t maxLevel, void* levelRecord);
// TexParameter, like BindTexture, takes a target index rather than a target enum, and it takes its
// parameters as a block of words.
void __glsrv_TexParameter(uint32_t targetIndex, const uint32_t* block);
void __glsrv_TexParameterf(uint32_t target, uint32_t pname, float value);
void __glsrv_TexParameterfv(uint32_t target, uint32_t pname, const float* values);
void __glsrv_TexSubImage1D(uint32_t target, int32_t level, int32_t xoffset, int32_t width, uint32_t format,
                           uint32_t type, const void* pixels);
void __glsrv_TexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width,
                           int32_t height, uint32_t format, uint32_t type, const void* pixels);
void __glsrv_ProjectionType(uint32_t type);

// The records the ICD client sees, at the offsets it reads them (the i386 build, where
// addresses are 4 bytes; the x86-64 build only widens the address fields). A wrong
// offset fails the build.

#include "icd/icd_context.h"
#include "server.h"
#include "surface.h"

namespace {

// Stringizing the arguments makes each failure message name the type, field and offset exactly as
// written here, e.g. AT(DDContext, depthBuffer, 0x318) reports "DDContext.depthBuffer at 0x318".
#define AT(T, field, offset) LAYOUT_ASSERT_I386(offsetof(T, field) == (offset), #T "." #field " at " #offset)

// The whole-record size catches growth or shrinkage after the last checked field, which no offset
// check would see. 0xDD78 minus dd's offset 0xCFD8 is 0xDA0, the size of DDContext, so dd fills
// IcdContext to its end.
LAYOUT_ASSERT_I386(sizeof(IcdContext) == 0xDD78, "IcdContext is 0xDD78 bytes");
LAYOUT_ASSERT_I386(sizeof(DDContext) == 0xDA0, "DDContext is 0xDA0 bytes");
// 0x318 + 96 = 0x378, the offset of accumBuffer, so the depth record fills exactly the span
// between depthBuffer and accumBuffer.
LAYOUT_ASSERT_I386(sizeof(IcdDepthBuffer) == 96, "the depth record is 96 bytes");
// Ties the two tables together: 0xCFD8 + 0x318 = 0xD2F0 from the start of IcdContext, so moving
// either dd or depthBuffer fails here as well as in its own check.
LAYOUT_ASSERT_I386(offsetof(IcdContext, dd) + offsetof(DDContext, depthBuffer) == 0xCFD8 + 0x318,
                   "the depth record lies at DDContext + 0x318");
LAYOUT_ASSERT_I386(sizeof(IcdSurface) == 52, "IcdSurface is 52 bytes");
LAYOUT_ASSERT_I386(sizeof(IcdThreadRecord) == 24, "IcdThreadRecord is 24 bytes");

// The client part of the context record.
AT(IcdContext, scissorEnabled, 0x01E3);
AT(IcdContext, viewport, 0x0200);
AT(IcdContext, viewportHalf, 0x0220);
AT(IcdContext, scissor, 0x024C);
AT(IcdContext, clientBiasX, 0x5A64);
AT(IcdContext, clientBiasY, 0x5A68);
AT(IcdContext, maxViewport, 0x5A6C);
AT(IcdContext, clientClipBox, 0xC874);
AT(IcdContext, modeRecord, 0xC90C);
AT(IcdContext, frontBufferCopyAddr, 0xC938);
AT(IcdContext, backBufferCopyAddr, 0xC93C);
// The copies keep the spans of DDContext's buffer records: 0xC940 to 0xCA04 and 0xCA04 to 0xCAC8
// are each 0xC4, as 0x104 to 0x1C8 and 0x1C8 to 0x28C are below; stencil spans 0x8C and depth 0x60
// in both.
AT(IcdContext, frontBufferCopy, 0xC940);
AT(IcdContext, backBufferCopy, 0xCA04);
AT(IcdContext, stencilCopy, 0xCAC8);
AT(IcdContext, depthDescription, 0xCB54);
AT(IcdContext, accumCopy, 0xCBB4);
// drawable, window and windowTranslation fill the 0x10 bytes just before dd, with
// windowTranslation taking the last 8.
AT(IcdContext, drawable, 0xCFC8);
AT(IcdContext, window, 0xCFCC);
AT(IcdContext, windowTranslation, 0xCFD0);
AT(IcdContext, dd, 0xCFD8);
// Word 14 of the depth description, counted in 4-byte words, lies at 0xCB54 + 0x38 = 0xCB8C, so
// the description's start fixes where that value is read.
LAYOUT_ASSERT_I386(offsetof(IcdContext, depthDescription) + 14 * 4 == 0xCB8C, "largest depth value at 0xCB8C");

// DDContext, field by field.
AT(DDContext, ownerContext, 0x000);
AT(DDContext, errorCode, 0x004);
AT(DDContext, drawable, 0x008);
AT(DDContext, mappingChanged, 0x00C);
AT(DDContext, clientMapping, 0x010);
AT(DDContext, windowMapping, 0x020);
AT(DDContext, drawBuffer, 0x030);
AT(DDContext, readBuffer, 0x034);
AT(DDContext, windowWidth, 0x038);
AT(DDContext, windowHeight, 0x03C);
// Offsets one byte apart, here and at 0x048 to 0x04C, mean these flags are single bytes; widening
// one shifts every field after it.
AT(DDContext, colorIndexMode, 0x040);
AT(DDContext, rgbaMode, 0x041);
AT(DDContext, auxBuffers, 0x044);
AT(DDContext, hasAccumBuffer, 0x048);
AT(DDContext, doubleBuffered, 0x049);
AT(DDContext, hasDepthBuffer, 0x04A);
AT(DDContext, hasStencilBuffer, 0x04B);
AT(DDContext, hasAlpha, 0x04C);
AT(DDContext, colorBits, 0x050);
AT(DDContext, redBits, 0x054);
AT(DDContext, greenBits, 0x058);
AT(DDContext, blueBits, 0x05C);
AT(DDContext, alphaBits, 0x060);
AT(DDContext, hw, 0x064);
AT(DDContext, savedModeWords, 0x0C0);
AT(DDContext, clipBox, 0x0E4);
AT(DDContext, windowBiasX, 0x0F4);
AT(DDContext, windowBiasY, 0x0F8);
AT(DDContext, frontBuffer, 0x0FC);
AT(DDContext, backBuffer, 0x100);
AT(DDContext, frontColorBuffer, 0x104);
AT(DDContext, backColorBuffer, 0x1C8);
AT(DDContext, stencilBuffer, 0x28C);
AT(DDContext, depthBuffer, 0x318);
AT(DDContext, accumBuffer, 0x378);
// From here to dstBlendFactorProc every entry is 4 bytes on i386, one address each; on x86-64 they
// widen, so only the i386 offsets are fixed.
AT(DDContext, pointProc, 0x3F0);
AT(DDContext, lineProc, 0x3F4);
AT(DDContext, triangleProc, 0x3F8);
AT(DDContext, renderPoints, 0x3FC);
AT(DDContext, renderLines, 0x400);
AT(DDContext, renderPolylines, 0x404);
AT(DDContext, renderTriangles, 0x408);
AT(DDContext, renderStrip, 0x40C);
AT(DDContext, renderFan, 0x410);
AT(DDContext, fragmentStore, 0x414);
AT(DDContext, clearProc, 0x418);
AT(DDContext, bitmapProc, 0x41C);
AT(DDContext, renderBitmapProc, 0x420);
AT(DDContext, drawPixelsProc, 0x424);
AT(DDContext, readPixelsProc, 0x428);
AT(DDContext, copyPixelsProc, 0x42C);
AT(DDContext, lineRhoProc, 0x430);
AT(DDContext, polygonRhoProc, 0x434);
AT(DDContext, textureFragmentProc, 0x438);
AT(DDContext, fogVertexProc, 0x43C);
AT(DDContext, fogFragmentProc, 0x440);
AT(DDContext, slowFogFragmentProc, 0x444);
AT(DDContext, blendProc, 0x448);
AT(DDContext, srcBlendFactorProc, 0x44C);
AT(DDContext, dstBlendFactorProc, 0x450);
// spanStages spans 0x14 bytes, five i386 addresses, and stippledSpanStages 0x10, four; pickProcs
// spans 0x28, ten.
AT(DDContext, spanStages, 0x454);
AT(DDContext, stippledSpanStages, 0x468);
AT(DDContext, applyScissorProc, 0x478);
AT(DDContext, flushProc, 0x47C);
AT(DDContext, finishProc, 0x480);
AT(DDContext, pickProcs, 0x484);
AT(DDContext, validateProc, 0x4AC);
AT(DDContext, errorProc, 0x4B0);
AT(DDContext, enableFlags, 0x4B8);
AT(DDContext, shadeModel, 0x4BC);
AT(DDContext, projectionType, 0x4C0);
AT(DDContext, rasterPos, 0x4C4);
AT(DDContext, enableBytes, 0x580);
AT(DDContext, scissorBox, 0x5E0);
AT(DDContext, pointSize, 0x5F0);
AT(DDContext, smoothPointSize, 0x5F4);
AT(DDContext, aliasedPointSize, 0x5F8);
AT(DDContext, lineWidth, 0x5FC);
AT(DDContext, smoothLineWidth, 0x600);
AT(DDContext, aliasedLineWidth, 0x604);
AT(DDContext, lineStipplePattern, 0x608);
AT(DDContext, lineStippleRepeat, 0x60C);
AT(DDContext, frontPolygonMode, 0x610);
AT(DDContext, backPolygonMode, 0x614);
AT(DDContext, cullFaceMode, 0x618);
AT(DDContext, frontFace, 0x61C);
AT(DDContext, polygonMode, 0x620);
AT(DDContext, polygonOffsetFactor, 0x624);
AT(DDContext, polygonOffsetUnits, 0x628);
AT(DDContext, depthUnit, 0x62C);
AT(DDContext, polygonDefaults, 0x630);
AT(DDContext, pixelTransfer, 0x6B0);
AT(DDContext, pixelPack, 0x6EC);
AT(DDContext, pixelUnpack, 0x700);
AT(DDContext, pixelMaps, 0x714);
AT(DDContext, readBufferMode, 0x764);
AT(DDContext, hints, 0x76C);
AT(DDContext, textureParams, 0x810);
// The five state blocks sit back to back: 0x8D8 + 40 = 0x900, + 32 = 0x920, + 24 = 0x938, + 20 =
// 0x94C, + 84 = 0x9A0, which is lineStippleIndex, so the block sizes asserted below must hold for
// these offsets to agree.
AT(DDContext, fogState, 0x8D8);
AT(DDContext, stencilState, 0x900);
AT(DDContext, depthState, 0x920);
AT(DDContext, accumState, 0x938);
AT(DDContext, rasterState, 0x94C);
AT(DDContext, lineStippleIndex, 0x9A0);
AT(DDContext, lineStippleCount, 0x9A4);
AT(DDContext, polygonStipple, 0x9A8);
AT(DDContext, texObjItems, 0xA28);
AT(DDContext, boundTextures, 0xA2C);
AT(DDContext, boundTextureObjects, 0xA30);
AT(DDContext, defaultTextures, 0xA34);
AT(DDContext, currentTexture, 0xA38);
AT(DDContext, texturing, 0xA3C);
AT(DDContext, dirtyFlags, 0xA40);
AT(DDContext, vertices, 0xA50);
AT(DDContext, vertexColorShift, 0xB30);
AT(DDContext, vertexColorScale, 0xB40);
AT(DDContext, contextDC, 0xB50);
AT(DDContext, bitmapSurface, 0xB58);
AT(DDContext, bitmapBits, 0xB5C);
// translateVector and inverseTranslateVector each span 0x100 bytes.
AT(DDContext, translateVector, 0xB60);
AT(DDContext, inverseTranslateVector, 0xC60);
AT(DDContext, clearedD60, 0xD60);
AT(DDContext, pixelShift, 0xD64);
AT(DDContext, colorWriteMask, 0xD74);
AT(DDContext, colorKeepMask, 0xD78);
AT(DDContext, colorMasking, 0xD7C);
// pixelFormat starts 0x20 bytes before the 0xDA0 end of DDContext.
AT(DDContext, pixelFormat, 0xD80);

// The state blocks as the client writes them.
LAYOUT_ASSERT_I386(sizeof(FogState) == 40 && sizeof(StencilState) == 32 && sizeof(DepthState) == 24 &&
                       sizeof(AccumState) == 20 && sizeof(RasterState) == 84,
                   "state block sizes");
AT(DepthState, depthClear, 0x08);
AT(DepthState, depthWriteEnable, 0x10);
AT(RasterState, clearColor, 0x2C);
// colorMask lies 0x1C bytes after clearColor, and drawBufferMode follows it 4 bytes later.
AT(RasterState, colorMask, 0x48);
AT(RasterState, drawBufferMode, 0x4C);

} // namespace

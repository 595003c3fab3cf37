// The drawing engine's side of the board: the record of 3D draws, the words a draw takes at
// REG_DRAW, and the draws, 2D lines and palette loads it does in their turn in the queue.
#include <cstring>

#include "vx4/board_impl.h"
#include "vx4/raster_words.h"

namespace sim {

// Records the registers as they stand at the REG_DRAW write, whether or not the draw later reaches
// memory. Word i of group k is read from VERTEX0 + 0x20 × k + 4 × i, so the ARGB word of group 1
// comes from VERTEX0 + 0x30.
void Board::Impl::RecordDraw(WriteSource source) {
    DrawEvent e{};
    auto r = [&](uint32_t reg) { return regs[reg / 4]; };
    e.primCmd = r(reg::PRIM_CMD);
    e.fragmentOps = r(reg::FRAGMENT_OPS);
    e.renderMode = r(reg::RENDER_MODE);
    e.textureMode = r(reg::TEXTURE_MODE);
    e.fgColor = r(reg::FG_COLOR);
    e.alphaRef = r(reg::ALPHA_REF);
    e.destOffset = r(reg::DEST_OFFSET);
    e.destPitch = r(reg::DEST_PITCH);
    e.depthOffset = r(reg::DEPTH_OFFSET);
    e.depthPitch = r(reg::DEPTH_PITCH);
    e.clipMin = r(reg::CLIP_MIN);
    e.clipMax = r(reg::CLIP_MAX);
    e.planeMask = r(reg::PLANE_MASK);
    e.texEnvColor = r(reg::TEX_ENV_COLOR);
    e.destFormat = r(reg::DEST_FORMAT);
    e.colorKey = r(reg::COLOR_KEY);
    e.texLevel0 = r(reg::TEX_LEVEL0);
    e.texPitch = r(reg::TEX_PITCH);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 8; ++i) e.vertex[k][i] = r(reg::VERTEX0 + 0x20 * k + 4 * i);
    e.source = source;
    draws.push_back(e);
}

// The values are copied into a new job, so a draw queued in lazy or stepwise mode uses the
// registers as they were at REG_DRAW, even when later writes change them before it runs.
std::shared_ptr<const raster::DrawJob> Board::Impl::TakeDrawJob() const {
    auto job = std::make_shared<raster::DrawJob>();
    auto r = [&](uint32_t reg) { return regs[reg / 4]; };
    // The command comes from primCommand, the primitive command last given, not from a register
    // read here.
    job->command = primCommand;
    job->renderMode = r(reg::RENDER_MODE);
    job->fragmentOps = r(reg::FRAGMENT_OPS);
    job->textureMode = r(reg::TEXTURE_MODE);
    job->fgColor = r(reg::FG_COLOR);
    job->alphaRef = r(reg::ALPHA_REF);
    job->fogColor = r(reg::FOG_COLOR);
    job->envColor = r(reg::TEX_ENV_COLOR);
    job->borderColor = r(reg::TEX_EXTRA);
    job->destOffset = r(reg::DEST_OFFSET);
    job->destPitch = r(reg::DEST_PITCH);
    job->destFormat = r(reg::DEST_FORMAT);
    job->depthOffset = r(reg::DEPTH_OFFSET);
    job->depthPitch = r(reg::DEPTH_PITCH);
    job->clipMin = r(reg::CLIP_MIN);
    job->clipMax = r(reg::CLIP_MAX);
    job->planeMask = r(reg::PLANE_MASK);
    job->colorKey = r(reg::COLOR_KEY);
    job->texKeyLow = r(chip::REG_TEX_KEY_LOW);
    job->texKeyHigh = r(chip::REG_TEX_KEY_HIGH);
    job->texPitch = r(reg::TEX_PITCH);
    // The texture levels are TEX_LEVELS consecutive words starting at TEX_LEVEL0.
    for (uint32_t k = 0; k < chip::TEX_LEVELS; ++k) job->texLevel[k] = r(reg::TEX_LEVEL0 + 4 * k);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 8; ++i) job->vertex[k][i] = r(reg::VERTEX0 + 0x20 * k + 4 * i);
    // TakePalette replaces the palette with a new object and never changes it in place, so a job
    // keeps the palette that was current when it was taken.
    job->palette = palette;
    job->fogTable = fogTable;
    return job;
}

// raster::Draw reports false when the draw reaches outside board memory, and that becomes a fault.
void Board::Impl::ExecuteDraw(const raster::DrawJob& job) {
    if (!raster::Draw(DrawingMemory(), job))
        Fault("3D draw 0x%X to offset 0x%X reaches outside board memory", job.command, job.destOffset);
}

void Board::Impl::ExecuteLine2D(const Blit2D& b) {
    // A line starts at REG_2D_SRC_XY; a polyline goes on from where the last line stopped.
    const bool polyline = (b.cmd & chip::CMD_CODE_MASK) == chip::CMD_2D_POLYLINE;
    // The start point is where the last line stopped for a polyline, and REG_2D_SRC_XY otherwise.
    const raster::Line2DJob job{b.cmd,        b.fgColor,  b.alphaRef,  b.fragmentOps,   b.planeMask,
                                b.destOffset, b.destPitch, b.destFormat, polyline ? linePoint : b.srcXY,
                                b.dstXY};
    // The end point is kept even when drawing is off, so a later polyline still goes on from the
    // right point.
    linePoint = b.dstXY;
    // With drawing off, nothing is drawn and no fault is recorded.
    if (rasterise && !raster::DrawLine2D(DrawingMemory(), job))
        Fault("2D line 0x%X to offset 0x%X reaches outside board memory", b.cmd, b.destOffset);
}

// A palette that lies outside board memory still replaces the current one, as all zeros, and
// faults.
void Board::Impl::TakePalette(uint32_t offset) {
    auto p = std::make_shared<raster::Palette>();
    if (!InMemory(offset, sizeof(raster::Palette))) {
        Fault("texture palette at 0x%X lies outside board memory", offset);
        p->fill(0);
    } else {
        std::memcpy(p->data(), mem + offset, sizeof(raster::Palette));
    }
    palette = std::move(p);
}

} // namespace sim

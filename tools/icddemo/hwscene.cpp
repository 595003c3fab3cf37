/*
 * Turns the simulated board's logs into transcript lines without changing the board. ReportBoard
 * copies the draw events, packets, register writes and faults, then counts the draws and writes by
 * source. It lists the texture loads found among the writes and describes the first and last draw
 * through DescribeDraw. It then tallies the packets by header, most frequent first, and ends with
 * the faults.
 */
#include "hwscene.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vx4/board.h"

namespace demo {

namespace {

// Always eight zero-padded digits after 0x, e.g. 0x0000001F; the 16-byte buffer holds these ten
// characters and the terminator.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

void DescribeDraw(const char* which, const sim::DrawEvent& e, std::ostream& log) {
    log << "  " << which << " draw (" << (e.source == sim::WriteSource::Packet ? "packet" : "direct")
        << "): primitive " << Hex(e.primCmd) << ", render mode " << Hex(e.renderMode) << ", fragment ops "
        << Hex(e.fragmentOps) << ", texture mode " << Hex(e.textureMode) << ", plane mask " << Hex(e.planeMask)
        << ", flat colour " << Hex(e.fgColor) << ", alpha " << Hex(e.alphaRef) << "\n";
    log << "    destination " << Hex(e.destOffset) << " pitch " << e.destPitch << ", depth " << Hex(e.depthOffset)
        << " pitch " << e.depthPitch << ", clip " << Hex(e.clipMin) << ".." << Hex(e.clipMax) << "\n";
    // Textured draws (texture mode bit 0, set by the textured emitters) carry w, s and t;
    // fogged ones a fog word.
    const bool textured = e.textureMode & 1, fogged = e.renderMode & (1u << 27);
    for (int k = 0; k < 3; ++k) {
        // snprintf gives the length it wrote, so n moves forward and each later call appends after
        // the text before it.
        char line[192];
        int n = std::snprintf(line, sizeof line, "    V%d x %.3f y %.3f z %s colour %s", k, e.VertexFloat(k, 0),
                              e.VertexFloat(k, 1), Hex(e.vertex[k][2]).c_str(), Hex(e.vertex[k][4]).c_str());
        if (textured)
            n += std::snprintf(line + n, sizeof line - n, " w %.4f s %.3f t %.3f", e.VertexFloat(k, 3),
                               e.VertexFloat(k, 6), e.VertexFloat(k, 7));
        if (fogged) std::snprintf(line + n, sizeof line - n, " fog %s", Hex(e.vertex[k][5]).c_str());
        log << line << "\n";
    }
}

// The texture loads: each write of the level-0 offset register, with the pitch beside it.
void DescribeTextureLoads(const std::vector<sim::RegisterWrite>& writes, std::ostream& log) {
    // The pitch is whichever TEX_PITCH value came last in the whole log, even after the last
    // level-0 write; the offset is the last level-0 value. Nothing is printed when no level-0
    // write occurred.
    size_t loads = 0;
    uint32_t pitch = 0, offset = 0;
    for (const sim::RegisterWrite& w : writes) {
        if (w.reg == sim::reg::TEX_PITCH) pitch = w.value;
        if (w.reg == sim::reg::TEX_LEVEL0) {
            ++loads;
            offset = w.value;
        }
    }
    if (loads)
        log << "  texture loads: " << loads << " (last: level 0 at board offset " << Hex(offset) << ", pitch " << pitch
            << " bytes)\n";
}

} // namespace

void ReportBoard(const sim::Board& board, std::ostream& log) {
    const std::vector<sim::DrawEvent> draws = board.DrawEvents();
    const std::vector<sim::PacketRecord> packets = board.Packets();
    const std::vector<sim::RegisterWrite> writes = board.Writes();
    const std::vector<std::string> faults = board.Faults();

    // The direct counts are the totals less the packet counts, so any source other than Packet
    // counts as direct: 10 draws with 7 from packets report 3 direct.
    size_t drawsByPacket = 0, writesByPacket = 0;
    for (const sim::DrawEvent& e : draws) drawsByPacket += e.source == sim::WriteSource::Packet;
    for (const sim::RegisterWrite& w : writes) writesByPacket += w.source == sim::WriteSource::Packet;
    log << "Board received " << draws.size() << " draw events (" << drawsByPacket << " from display-list packets, "
        << draws.size() - drawsByPacket << " direct), " << packets.size() << " display-list packets, "
        << writes.size() << " register writes (" << writes.size() - writesByPacket << " direct, " << writesByPacket
        << " from packets)\n";
    DescribeTextureLoads(writes, log);
    if (!draws.empty()) {
        DescribeDraw("first", draws.front(), log);
        // A single draw is described once, as the first.
        if (draws.size() > 1) DescribeDraw("last", draws.back(), log);
    }

    // The map keeps headers ascending, and the stable sort by count descending keeps that order
    // among ties: counts {0x10: 2, 0x20: 5, 0x30: 2} list as 0x20 x5, 0x10 x2, 0x30 x2.
    std::map<uint32_t, size_t> byHeader;
    for (const sim::PacketRecord& p : packets) ++byHeader[p.header];
    std::vector<std::pair<uint32_t, size_t>> headers(byHeader.begin(), byHeader.end());
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (!headers.empty()) {
        log << "  packets by header:";
        for (const auto& [header, count] : headers) log << " " << Hex(header) << " x" << count;
        log << "\n";
    }
    // The fault count is printed even when it is zero.
    log << "  chip faults: " << faults.size() << "\n";
    for (const std::string& f : faults) log << "    " << f << "\n";
}

} // namespace demo

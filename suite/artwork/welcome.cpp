// The pictures of setup's welcome dialog: the board library's picture, which setup stretches
// into the dialog with SRCAND, and setup's own three small pictures beside it.
#include <iterator>

#include "boardinfont.h"
#include "drawings.h"
#include "motifs.h"
#include "setup.h"

namespace art {

namespace {

namespace welcome_art {

// Combined with the dialog's face by AND, white keeps the face and the drawing darkens it;
// of each channel only the two high bits of the face are set, so the drawing keeps to inks
// whose channels are 0, 64 or 128 and survive the AND as they are.
constexpr Rgb kInk{0, 0, 0}, kNavyInk{0, 0, 128}, kGreyInk{64, 64, 64}, kTealInk{0, 64, 128};

// The board, in lines: its card, bracket and connector, the VX4 chip, the memory, and the
// cable to a monitor.
void BoardLines(Picture& p, const Frame& f) {
    const double line = 1.6;
    FillBox(p, 16, 64, 19, 134, kGreyInk);                        // the bracket
    FrameRound(p, 19, 68, 148, 122, 5, line, kInk);                // the card
    FillBox(p, 46, 122, 124, 127, kInk);                           // the connector
    for (double x = 49; x < 123; x += 4) FillBox(p, x, 122.5, x + 2, 126.5, ink::kWhite);
    FillRound(p, 66, 78, 98, 108, 2, kNavyInk);                    // the chip
    TextCentred(p, 82, 88, Lettering{9, 1.5, 0, 0}, ink::kWhite, "VX4");
    for (int i = 0; i < 2; ++i) FillBox(p, 112, 76 + i * 18, 138, 86 + i * 18, kGreyInk); // memory
    FillBox(p, 28, 78, 46, 92, kGreyInk);
    for (int i = 0; i < 4; ++i) {
        const double y = 82 + i * 6;
        Polyline(p, {{98, y}, {104, y}, {110, 80 + i * 6.0}}, 1, kTealInk);
        Line(p, {70.0 + i * 7, 108}, {62.0 + i * 7, 122}, 1, kTealInk);
    }
    // The cable from the bracket's port up to the monitor.
    Polyline(p, {{16, 100}, {8, 100}, {8, 58}, {170, 58}, {186, 74}}, 1.4, kGreyInk);
    Monitor(p, f, Box{166, 76, 222, 112}, ink::kWhite);
    for (int i = 0; i < 3; ++i) Line(p, {172, 84.0 + i * 9}, {172 + 44.0 - i * 10, 84.0 + i * 9}, 2, kTealInk);
}

// Bitmap 501: the steps of the cascade and the board family's name above the board, with the
// suite's name under the family's.
void DrawBoardPicture(Picture& p) {
    const Frame f;
    Steps(p, f, Box{10, 8, 48, 44}, kNavyInk, kTealInk);
    Text(p, 58, 6, Lettering{25, 3.8, 0.1, 0}, kNavyInk, "Cascade");
    Text(p, 60, 38, Lettering{8, 1.4, 0, 3}, kGreyInk, "LUMETRA");
    BoardLines(p, f);
}

constexpr Drawing kBoardDrawings[] = {{BOARDINFO_BITMAP_WELCOME, 232, 140, DrawBoardPicture}};

// Setup's own pictures on the dialog's face: the disk the suite comes on, the screen it
// serves and the board.
constexpr Rgb kFace{192, 192, 192};

void DrawDisk(Picture& p) {
    FillBox(p, 0, 0, 32, 32, kFace);
    FillPolygon(p, {{4, 3}, {26, 3}, {29, 6}, {29, 29}, {4, 29}}, Down(ink::kBlue, ink::kNavy, 3, 29));
    FillBox(p, 10, 3, 23, 12, ink::kSilver);
    FillBox(p, 18, 4.5, 21, 10.5, ink::kNavy);
    FillBox(p, 8, 16, 25, 29, ink::kPaper);
    for (double y = 19.5; y < 28; y += 3) Line(p, {10, y}, {23, y}, 1, Veil(ink::kSteel, 0.6));
}

void DrawScreen(Picture& p) {
    FillBox(p, 0, 0, 32, 32, kFace);
    Monitor(p, Frame{}, Box{5, 4, 27, 20}, Down(ink::kSky, ink::kBlue, 4, 20));
}

// The board, with no more than shows at this size: the card, its chip, memory and connector.
void DrawCard(Picture& p) {
    FillBox(p, 0, 0, 32, 32, kFace);
    FillBox(p, 2, 6, 4, 28, Across(ink::kSilver, ink::kSteel, 2, 4));
    FillBox(p, 10, 23, 25, 26, ink::kGold);
    FillRound(p, 4, 8, 30, 24, 1.5, Down(ink::kBoard, Mix(ink::kBoard, ink::kBlack, 0.3), 8, 24));
    FillBox(p, 13, 11, 21, 19, Mix(ink::kBlack, ink::kSteel, 0.3));
    FillBox(p, 23, 11, 28, 14, Mix(ink::kBlack, ink::kSteel, 0.3));
    FillBox(p, 23, 16, 28, 19, Mix(ink::kBlack, ink::kSteel, 0.3));
}

constexpr Drawing kSetupDrawings[] = {
    {setup::kBmpWelcome1, 32, 32, DrawDisk},
    {setup::kBmpWelcome2, 32, 32, DrawScreen},
    {setup::kBmpWelcome3, 32, 32, DrawCard},
};

} // namespace welcome_art

} // namespace

const DrawingSet kBoardInfoSet = {"boardinfont", welcome_art::kBoardDrawings, std::size(welcome_art::kBoardDrawings)};
const DrawingSet kSetupSet = {"setup", welcome_art::kSetupDrawings, std::size(welcome_art::kSetupDrawings)};

} // namespace art

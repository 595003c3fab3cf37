// A property-sheet page as the user sees it on the simulated screen: its controls shown,
// painting and holding their texts, clear of the look's pictures, and its surface filling the
// page area.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "skinlook.h"
#include "vx4/board.h"
#include "win32/user.h"

// A control that a page hides on purpose, and the page's reason.
struct HiddenOnPurpose {
    const char* page; // the page's title
    int control;
    const char* reason;
};

// What is wrong with the sheet page `page` (titled `title`) on the screen, one line a problem:
// each control of the page's surface (the dialog that holds the page's controls, or the page
// itself), unless `hidden` names it, must be shown within the page area, paint something of
// its own over the surface, hold its text, lie over no other control but a group around it
// and over none of the pictures the look library draws on the surface for `lookKind` (the
// banner, the logo, the page's pictures: where the library's table puts them at the screen's
// dpi; none for a page that has the library draw none); and the page area must show the
// surface wherever no control lies, never the bare dialog behind it (a 16- or 32-bit screen).
// The page is repainted for the check, which draws on the screen meanwhile with a face
// colour of its own.
std::vector<std::string> PageOnScreenProblems(const sim::Board& board, HWND page, const std::string& title,
                                              std::optional<UINT> lookKind,
                                              const std::vector<HiddenOnPurpose>& hidden = {});

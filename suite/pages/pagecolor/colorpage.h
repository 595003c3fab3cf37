// The colour page's shared state and the operations its windows call: the live gamma record,
// the modes, and the uploads to the display driver.
#pragma once

#include "gamma.h"
#include "win32/user.h"

#define COLOR_MODE_RGB 1
#define COLOR_MODE_CMY 2
#define COLOR_MODE_CONTRAST 3

// Commands.
#define CMD_OK 1
#define CMD_CANCEL 2
#define CMD_SAVE 71
#define CMD_SAVE_AS 72
#define CMD_OPEN 73
#define CMD_SET_DEFAULT 74
#define CMD_MODE_RGB 76
#define CMD_MODE_CMY 77
#define CMD_MODE_CONTRAST 78
#define CMD_STYLE_CURVE 80
#define CMD_STYLE_LINEAR 81
#define CMD_STYLE_FREE_HAND 82
#define CMD_RESET 83
#define CMD_INVERT 84
#define CMD_CANCEL_OWN 87
#define CMD_OPTIONS 115
#define CMD_UPLOAD 204
#define CMD_REVERT 210

// Graph-control commands.
#define GRAPH_SET_SLIDER 201
#define GRAPH_APPLY_CURVE 203
#define GRAPH_POINTS 206
#define GRAPH_FREE_HAND 207
#define GRAPH_CURVE 208
#define GRAPH_LINEAR 209

#define ID_FILE_LABEL 112
#define ID_COLOR_DISPLAY 100
#define ID_DESCRIPTION 515
#define ID_SLIDER 108
#define ID_CAPTION 999
#define GRAPH_MAX_SIZE 128

namespace color {

struct PageState {
    HGLOBAL record = 0;  // the live GammaTable
    HGLOBAL message = 0; // message texts
    char startupFile[256] = "";
    char currentFile[GAMMA_PATH_BUFFER] = "";
    int colourMode = COLOR_MODE_RGB;
    int style = GAMMA_STYLE_CURVE;
    bool modified = false;
    HWND page = 0;
    HWND own = 0;
    int graphSize = GRAPH_MAX_SIZE;
    int lineStart[7] = {0, 0, 0, 0, 0, 0, 0};
    int lineEnd[7] = {255, 255, 255, 255, 255, 255, 255};
};

PageState& State();

// The record locked for the caller's scope; null when it cannot be had.
class Record {
public:
    Record();
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    GammaTable* operator->() const { return t_; }
    GammaTable* get() const { return t_; }
    explicit operator bool() const { return t_ != nullptr; }

private:
    GammaTable* t_;
};

BOOL GammaSupported();
BOOL UploadGamma();
void LoadStartupGamma(HWND window, const char* path);
// Runs a page command on the page window.
void PageCommand(int id, LPARAM lParam = 0);
// The visible graphs: repaint, with the curves recomputed when `recompute`.
void RefreshGammaGraphs(bool recompute);
// The line ends of a setting from its channels, and its end markers.
void RecomputeLineEnds(int setting);
// Whether the setting's graph belongs to the current colour mode.
bool SettingVisible(int setting);

// A text of the language library or of the page library.
void PageText(UINT id, char* buffer, int size);
// A message box with a text id; the caption is `caption` or string 16.
int PageMessage(HWND owner, UINT textId, const char* caption, UINT type);

// The window classes (graph.cpp, display.cpp).
void RegisterGraphClasses(HINSTANCE module);
void UnregisterGraphClasses(HINSTANCE module);
// The channel average of a setting at a ramp level.
int ChannelValue(const GammaTable& t, int setting, int level);

} // namespace color

// pagecolor: the feature page "Chromafit". The page shapes the display's gamma ramp with
// seven strength settings, stores ramps in gamma files and sends the ramp to the display
// driver; Initialize applies the ramp of the Startup File whenever a host loads the feature.
#include "colorpage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "langsupport.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "skinlook.h"
#include "suite_helpers.h"
#include "win32/comdlg.h"
#include "win32/gdi.h"

namespace color {

namespace {

// Shared by every function here: the page and own-window handles, the current and startup file
// paths, the ramp style, the colour mode, the modified flag and the two global memory handles that
// ColorEntry allocates on process attach.
PageState g_state;
// Registered once on process attach in ColorEntry.
UINT g_zoomMessage = 0;

// The one persisted value: ReadPageValues fills g_state.startupFile from it on attach, and
// WritePageValues stores it again on detach. The all-null entry ends the table.
const PageValue kValues[] = {
    {g_state.startupFile, REG_SZ, sizeof g_state.startupFile, "Startup File"},
    {nullptr, 0, 0, nullptr},
};
// Pairs of control id and help id, ended by {0, 0}. They reach the framework through
// g_pageDefinition.helpIds.
const HelpIdEntry kHelpIds[] = {
    {210, 1100}, {200, 1102}, {515, (DWORD)-1}, {100, (DWORD)-1}, {101, (DWORD)-1}, {102, (DWORD)-1},
    {103, (DWORD)-1}, {104, (DWORD)-1}, {105, (DWORD)-1}, {106, (DWORD)-1}, {107, (DWORD)-1}, {115, 1118},
    {70, 1120}, {75, 1122}, {79, 1124}, {83, 1126}, {71, 1128}, {72, 1130}, {73, 1132}, {74, 1134}, {76, 1136},
    {77, 1138}, {78, 1140}, {80, 1142}, {81, 1144}, {84, 1146}, {1, 1148}, {2, 811}, {0, 0}};

constexpr const char kPageClass[] = "QX Chromafit Class";
constexpr const char kGammaCaption[] = "Gamma Correction";
// Filter entries are NUL-separated. The NUL after "*.gma", followed by the literal's own
// terminator, gives the double NUL that ends the list.
constexpr const char kFilter[] = "Chromafit Files\0*.gma\0";
// Window texts for the seven graph controls, indexed the same way as GAMMA_RED + i in
// CreateControls.
constexpr const char* kCaptions[7] = {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "Contrast"};

// The options dialog's texts: (control, string).
constexpr struct {
    // OptionsProc loads each string with its ampersands stripped when the options dialog
    // initializes.
    int control;
    UINT text;
} kOptionTexts[] = {{70, 1855}, {85, 1855}, {71, 1844}, {72, 1830}, {73, 1831}, {74, 1829}, {75, 1853},
                    {76, 1832}, {77, 1833}, {78, 1834}, {79, 1854}, {80, 1835}, {81, 1837}, {82, 1836},
                    {83, 1839}, {84, 1838}, {1, 272},   {2, 273}};

// The page window is 0 before Create and after Destroy, which is why PageCommand checks it.
HWND Page() { return g_state.page; }

// Maps colour mode 1..3 to the three consecutive mode commands, so mode 1 gives CMD_MODE_RGB and
// mode 3 gives CMD_MODE_RGB + 2. RunCommand's id - CMD_MODE_RGB + 1 is the inverse.
int ModeCommand(int mode) { return CMD_MODE_RGB + mode - 1; }

// ---- texts ------------------------------------------------------------------------------

void SetItemText(HWND dialog, int id, UINT text, bool strip) {
    char buffer[256];
    PageText(text, buffer, sizeof buffer);
    // Only the options dialog's labels pass strip as true.
    if (strip) suite::StripAmpersand(buffer);
    SetDlgItemTextA(dialog, id, buffer);
}

void SetPageTexts(HWND page) {
    SetItemText(page, ID_DESCRIPTION, 1857, false);
    char options[256];
    // Three bytes are held back so the "..." that strcat appends always fits: at most 252
    // characters, plus "...", plus the NUL, fills the 256 bytes.
    PageText(1408, options, sizeof options - 3);
    suite::StripAmpersand(options);
    strcat(options, "...");
    SetDlgItemTextA(page, CMD_OPTIONS, options);
    // The seven graph controls take consecutive string ids, 1821 through 1827.
    for (int i = 0; i < 7; ++i) SetItemText(page, GAMMA_RED + i, 1821 + i, false);
}

// The file label: a long path loses its middle folders to "..." until it fits.
void ShowFileLabel(HWND page, const char* path) {
    HWND label = GetDlgItem(page, ID_FILE_LABEL);
    if (!label) return;
    const size_t n = strlen(path);
    // A path over 180 characters leaves the label unchanged. Under that limit, the copy into the
    // 200-byte buffer is never cut.
    if (n > 180) return;
    char shown[200];
    snprintf(shown, sizeof shown, "%s", path);
    RECT r;
    GetClientRect(label, &r);
    HDC dc = GetDC(label);
    SIZE size{};
    // Each pass first measures the current text and stops once it fits the label's client width.
    // Otherwise it rebuilds the text from a tail 10 characters shorter than before. For n = 100
    // and keep = 100, the tail starts at path + 3, and the text becomes the first three
    // characters, "...", and everything from the first '\' at or after that point.
    for (size_t keep = 180; n > 6 && keep > 6; keep -= 10) {
        GetTextExtentPoint32A(dc, shown, (int)strlen(shown), &size);
        if (size.cx <= r.right) break;
        // After "X:\", "..." and the path's last (keep - 3) characters from a '\'.
        const char* tail = path + n - std::min(n, keep - 3);
        const char* slash = strchr(tail, '\\');
        // When the tail holds no '\', the loop ends and the label keeps the last text built, even
        // if that text is still too wide.
        if (!slash) break;
        snprintf(shown, sizeof shown, "%.3s...%s", path, slash);
    }
    // The label receives the last text built, whether or not a pass measured it as fitting.
    ReleaseDC(label, dc);
    SetWindowTextA(label, shown);
}

// ---- files --------------------------------------------------------------------------------

bool AskFileName(HWND owner, bool save, UINT title, char* path, DWORD flags) {
    char titleText[128];
    PageText(title, titleText, sizeof titleText);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = path;
    // Callers pass GAMMA_PATH_BUFFER-byte buffers seeded with the current file, so the dialog
    // opens on that file and writes its choice back into the same buffer.
    ofn.nMaxFile = GAMMA_PATH_BUFFER;
    ofn.lpstrTitle = titleText;
    // The dialog adds no extension itself. Callers add ".GMA" afterwards through
    // AddGammaExtension.
    ofn.lpstrDefExt = nullptr;
    ofn.Flags = flags;
    return (save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn)) != 0;
}

void SaveFailed(HWND owner) {
    // A null caption makes PageMessage use the page title.
    MessageBeep(MB_ICONEXCLAMATION);
    PageMessage(owner, 1846, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// Clears the modified flag and relabels the page. The copy is skipped when path already is the
// currentFile buffer, because copying a buffer onto itself would overlap.
void Saved(const char* path) {
    g_state.modified = false;
    if (path != g_state.currentFile) lstrcpynA(g_state.currentFile, path, sizeof g_state.currentFile);
    ShowFileLabel(Page(), g_state.currentFile);
}

// Stamps the current ramp style into the record before writing, so that opening the file later
// lets RestoreGammaMode reselect that style. Returns false when the record memory cannot be
// locked.
bool WriteRecord(const char* path) {
    Record r;
    if (!r) return false;
    r->rampStyle = (uint16_t)g_state.style;
    return WriteGammaFile(path, r.get()) != 0;
}

// Cancelling the dialog ends quietly. A failure to add the extension or to write the file shows
// SaveFailed, and only success makes the chosen path current.
void SaveAs(HWND owner) {
    char path[GAMMA_PATH_BUFFER];
    lstrcpynA(path, g_state.currentFile, sizeof path);
    if (!AskFileName(owner, true, 1849, path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT)) return;
    if (AddGammaExtension(path, "GMA", sizeof path) && WriteRecord(path)) Saved(path);
    else SaveFailed(owner);
}

void SaveGamma(HWND owner) {
    // With no current file, saving always goes through the Save As dialog.
    if (!g_state.currentFile[0]) {
        SaveAs(owner);
        return;
    }
    char path[GAMMA_PATH_BUFFER];
    // Works on a local copy because AddGammaExtension may append to the path in place.
    lstrcpynA(path, g_state.currentFile, sizeof path);
    if (AddGammaExtension(path, "GMA", sizeof path) && WriteRecord(path)) Saved(path);
    else SaveFailed(owner);
}

// A valid file into a scratch record, so a rejected one leaves the live record alone.
bool ReadScratch(char* path, GammaTable* scratch) {
    // The scratch record is zeroed before reading. The extension is added in place, so path must
    // have GAMMA_PATH_BUFFER bytes.
    memset(scratch, 0, sizeof *scratch);
    return AddGammaExtension(path, "GMA", GAMMA_PATH_BUFFER) && ReadGammaFile(scratch, path);
}

// Declared early because OpenGammaFile calls it.
void RestoreGammaMode();

void OpenGammaFile(HWND owner) {
    // On Yes, saving runs through page commands. With a current file, the page saves and then
    // resets the live ramp to defaults, which sets modified again. Without one, it goes through
    // Save As. On No, the open simply goes ahead.
    if (g_state.modified && PageMessage(owner, 1847, kGammaCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (g_state.currentFile[0]) {
            PageCommand(CMD_SAVE);
            PageCommand(CMD_RESET);
        } else {
            PageCommand(CMD_SAVE_AS);
        }
    }
    char path[GAMMA_PATH_BUFFER];
    lstrcpynA(path, g_state.currentFile, sizeof path);
    // Cancelling here returns before the live record or the current file changes.
    if (!AskFileName(owner, false, 1850, path, OFN_HIDEREADONLY | OFN_CREATEPROMPT)) return;
    GammaTable scratch;
    // Only a file that reads successfully replaces the live record and becomes the current file. A
    // failed read leaves the live record as it was. In both cases the style of the live record is
    // reapplied and the ramp is uploaded.
    if (ReadScratch(path, &scratch)) {
        Record r;
        if (r) *r.get() = scratch;
        Saved(path);
    } else {
        PageMessage(owner, 1851, nullptr, MB_OK);
    }
    RestoreGammaMode();
    UploadGamma();
}

// Changes only startupFile; the live ramp and the current file stay as they are. The scratch read
// serves just to check that the chosen file is valid, and the new path is persisted on detach
// through kValues.
void SetDefaultFile(HWND owner) {
    char path[GAMMA_PATH_BUFFER];
    lstrcpynA(path, g_state.currentFile, sizeof path);
    if (!AskFileName(owner, false, 1852, path, OFN_HIDEREADONLY | OFN_CREATEPROMPT)) return;
    GammaTable scratch;
    if (ReadScratch(path, &scratch)) lstrcpynA(g_state.startupFile, path, sizeof g_state.startupFile);
    else PageMessage(owner, 1851, nullptr, MB_OK);
}

// ---- modes --------------------------------------------------------------------------------

void ForEachGraph(int command, LPARAM lParam = 0) {
    // Sends the command to all seven graphs, visible or hidden.
    for (int id = GAMMA_RED; id <= GAMMA_CONTRAST; ++id)
        if (HWND g = GetDlgItem(Page(), id)) SendMessageA(g, WM_COMMAND, command, lParam);
}

// Set in WM_INITDIALOG and cleared on close. This lets page commands issued from the dialog also
// move its radio buttons through CheckOption.
HWND g_options = 0; // the options dialog while it runs

void CheckOption(int first, int last, int id) {
    if (g_options) CheckRadioButton(g_options, first, last, id);
}

// Shows the graphs that SettingVisible allows for the new mode and hides the rest. It then updates
// the dialog's radios and redraws without recomputing curves.
void SetColourMode(int mode) {
    g_state.colourMode = mode;
    for (int id = GAMMA_RED; id <= GAMMA_CONTRAST; ++id)
        if (HWND g = GetDlgItem(Page(), id)) ShowWindow(g, SettingVisible(id) ? SW_SHOW : SW_HIDE);
    CheckOption(CMD_MODE_RGB, CMD_MODE_CONTRAST, ModeCommand(mode));
    RefreshGammaGraphs(false);
}

// In linear style, any lParam other than 1 rebuilds the red, green and blue ramps from the stored
// line endpoints. A button click passes its own window handle, so only the explicit 1 sent by
// RestoreGammaMode keeps a ramp that was loaded or reset.
void SetStyle(int command, LPARAM lParam) {
    switch (command) {
    case CMD_STYLE_CURVE:
        g_state.style = GAMMA_STYLE_CURVE;
        ForEachGraph(GRAPH_CURVE);
        break;
    case CMD_STYLE_LINEAR:
        g_state.style = GAMMA_STYLE_LINEAR;
        if (lParam != 1) {
            Record r;
            if (r)
                for (int s = GAMMA_RED; s <= GAMMA_BLUE; ++s)
                    MakeLinearRamp(r.get(), s, g_state.lineEnd[s - GAMMA_RED], g_state.lineStart[s - GAMMA_RED]);
        }
        UploadGamma();
        ForEachGraph(GRAPH_LINEAR);
        break;
    case CMD_STYLE_FREE_HAND:
        g_state.style = GAMMA_STYLE_FREE_HAND;
        ForEachGraph(GRAPH_FREE_HAND);
        break;
    }
    // Runs for every command, so an unknown id still updates the radios and uploads, while the
    // style stays unchanged.
    CheckOption(CMD_STYLE_CURVE, CMD_STYLE_FREE_HAND, command);
    UploadGamma();
}

// Reads rampStyle inside a short lock scope. The style commands issued afterwards take their own
// Record. A stored style that matches none of the three updates g_state.style but selects no
// command.
void RestoreGammaMode() {
    int style;
    {
        Record r;
        if (!r) return;
        style = r->rampStyle;
    }
    g_state.style = style;
    RefreshGammaGraphs(false);
    if (style == GAMMA_STYLE_CURVE) PageCommand(CMD_STYLE_CURVE, 1);
    else if (style == GAMMA_STYLE_FREE_HAND) PageCommand(CMD_STYLE_FREE_HAND, 1);
    else if (style == GAMMA_STYLE_LINEAR) {
        // For a loaded linear ramp, the line endpoints are first recomputed from the table, and
        // the style is then selected with lParam 1 so the table is not rebuilt.
        for (int s = GAMMA_RED; s <= GAMMA_CONTRAST; ++s) RecomputeLineEnds(s);
        PageCommand(CMD_STYLE_LINEAR, 1);
    }
}

void ResetGamma() {
    // Set before the lock check, so the page counts as modified even when the record cannot be
    // locked.
    g_state.modified = true;
    {
        Record r;
        if (!r) return;
        r->invert = 0;
        SetDefaultGamma(r.get());
    }
    // In curve style, recompute resets each visible graph's slider and reapplies its curve.
    RefreshGammaGraphs(true);
    if (g_state.style == GAMMA_STYLE_LINEAR)
        for (int s = GAMMA_RED; s <= GAMMA_CONTRAST; ++s) RecomputeLineEnds(s);
    UploadGamma();
}

void Invert() {
    g_state.modified = true;
    {
        Record r;
        if (!r) return;
        InvertGammaTable(r.get());
    }
    // The endpoints are recomputed before the refresh so that linear graphs draw from the inverted
    // table.
    if (g_state.style == GAMMA_STYLE_LINEAR)
        for (int s = GAMMA_RED; s <= GAMMA_CONTRAST; ++s) RecomputeLineEnds(s);
    RefreshGammaGraphs(false);
    UploadGamma();
}

// ---- the options dialog ---------------------------------------------------------------------

struct OptionsMemory {
    // The colour mode, ramp style and invert flag as they were when the dialog opened. Cancel
    // restores these.
    int mode, style, invert;
};

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Static, so only one options dialog's memory is held at a time. It is copied from RunOptions'
    // object at initialization.
    static OptionsMemory remembered;
    switch (msg) {
    case WM_INITDIALOG: {
        g_options = dialog;
        remembered = *reinterpret_cast<const OptionsMemory*>(lParam);
        char title[64];
        PageText(PAGE_STRING_TITLE, title, sizeof title);
        SetWindowTextA(dialog, title);
        for (const auto& t : kOptionTexts) SetItemText(dialog, t.control, t.text, true);
        // Adds the title-bar help button. Its WM_HELP goes to ShowPageHelp below.
        SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        CheckRadioButton(dialog, CMD_MODE_RGB, CMD_MODE_CONTRAST, ModeCommand(g_state.colourMode));
        CheckRadioButton(dialog, CMD_STYLE_CURVE, CMD_STYLE_FREE_HAND,
                         g_state.style == GAMMA_STYLE_LINEAR      ? CMD_STYLE_LINEAR
                         : g_state.style == GAMMA_STYLE_FREE_HAND ? CMD_STYLE_FREE_HAND
                                                                  : CMD_STYLE_CURVE);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            // The dialog's buttons act on the page immediately, so cancel replays the remembered
            // style and mode. The style command carries lParam 0, so a linear style rebuilds its
            // ramp from the endpoints. If the live invert flag now differs from the remembered
            // one, one more invert toggles it back.
            if (id == IDCANCEL) {
                // Undo what the buttons did at once.
                PageCommand(remembered.style == GAMMA_STYLE_LINEAR      ? CMD_STYLE_LINEAR
                            : remembered.style == GAMMA_STYLE_FREE_HAND ? CMD_STYLE_FREE_HAND
                                                                        : CMD_STYLE_CURVE);
                PageCommand(ModeCommand(remembered.mode));
                int invert = remembered.invert;
                {
                    Record r;
                    if (r) invert = r->invert;
                }
                if (invert != remembered.invert) PageCommand(CMD_INVERT);
            }
            g_options = 0;
            EndDialog(dialog, id);
            return TRUE;
        }
        // Every other control, including the mode and style radios and reset or invert, runs as a
        // page command with the control's lParam.
        PageCommand(id, lParam);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowPageHelp(dialog, msg, wParam, reinterpret_cast<const HELPINFO*>(lParam));
    }
    return FALSE;
}

void RunOptions(HWND owner) {
    // The invert flag stays 0 when the record cannot be locked.
    OptionsMemory m{g_state.colourMode, g_state.style, 0};
    {
        Record r;
        if (r) m.invert = r->invert;
    }
    // Template 101 is used on Far East Windows, 20 otherwise. The call is modal, so m outlives the
    // dialog.
    DialogBoxParamA(PageModule(), MAKEINTRESOURCEA(FarEastWindows() ? 101 : 20), owner, OptionsProc, (LPARAM)&m);
    g_options = 0;
}

// ---- the page ------------------------------------------------------------------------------

void CloseOwn(HWND window) {
    // Only a page in its own window closes itself; inside a property sheet the sheet decides.
    if (!PageInSheet()) PostMessageA(window, WM_CLOSE, 0, 0);
}

// The single dispatcher reached from Command, PageCommand, Create, Apply, Reset and Message.
void RunCommand(HWND window, int id, LPARAM lParam) {
    switch (id) {
    case CMD_OK:
        // Saves only when there are changes. Cancel instead discards changes by reloading the
        // Startup File.
        if (g_state.modified) SaveGamma(window);
        CloseOwn(window);
        break;
    case CMD_CANCEL:
    case CMD_CANCEL_OWN:
        LoadStartupGamma(window, g_state.startupFile);
        CloseOwn(window);
        break;
    case CMD_SAVE:
        if (g_state.modified) SaveGamma(window);
        break;
    case CMD_SAVE_AS: SaveAs(window); break;
    case CMD_OPEN: OpenGammaFile(window); break;
    case CMD_SET_DEFAULT: SetDefaultFile(window); break;
    case CMD_MODE_RGB:
    case CMD_MODE_CMY:
    case CMD_MODE_CONTRAST: SetColourMode(id - CMD_MODE_RGB + 1); break;
    case CMD_STYLE_CURVE:
    case CMD_STYLE_LINEAR:
    case CMD_STYLE_FREE_HAND: SetStyle(id, lParam); break;
    case CMD_RESET: ResetGamma(); break;
    case CMD_INVERT: Invert(); break;
    case 88:
    case 304:
    // 304 is the command that Help posts.
    case 288: ShowPageHelp(window, WM_COMMAND, id, nullptr); break;
    case CMD_OPTIONS: RunOptions(window); break;
    case CMD_UPLOAD: UploadGamma(); break;
    // Performs the same reload as cancel, but without closing.
    case CMD_REVERT: LoadStartupGamma(window, g_state.startupFile); break;
    }
}

void CreateControls(HWND page) {
    HINSTANCE m = PageModule();
    // Only the first three graphs (red, green, blue) start visible, which matches the RGB mode
    // that Create selects next. The 10x10 sizes are replaced by Layout.
    for (int i = 0; i < 7; ++i)
        CreateWindowExA(WS_EX_CLIENTEDGE, "Gamma Graph Control", kCaptions[i], WS_CHILD | (i < 3 ? WS_VISIBLE : 0), 0, 0,
                        10, 10, page, (HMENU)(INT_PTR)(GAMMA_RED + i), m, nullptr);
    CreateWindowExA(0, "STATIC", "GAMMA.GMA", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)ID_FILE_LABEL, m, nullptr);
    CreateWindowExA(0, "Scaled Color Display", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)ID_COLOR_DISPLAY, m,
                    nullptr);
    CreateWindowExA(0, "BUTTON", "Options...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, page,
                    (HMENU)CMD_OPTIONS, m, nullptr);
    HWND description = CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_SUNKEN, 18, 76, 10,
                                       32, page, (HMENU)ID_DESCRIPTION, m, nullptr);
    SendMessageA(description, WM_SETFONT, (WPARAM)PageFont(), FALSE);
}

// Zero width means Layout has not run yet, and SetActive skips the relayout in that case.
SIZE g_lastSize{0, 0};

// The graph size comes from width and height. For 640x480 with 8/16 text metrics and a 17-pixel
// scroll bar: workW = 608 and workH = 330. Then g = (608 - 3 * 33) / 3 = 169, the height limit is
// 330 - 48 - 106 = 176, so g stays 169, and each graph is 205 pixels high in a 202-pixel column.
void Layout(HWND page, int width, int height) {
    g_lastSize = SIZE{width, height};
    HDC dc = GetDC(page);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    char options[64] = "";
    GetDlgItemTextA(page, CMD_OPTIONS, options, sizeof options);
    SIZE text{};
    GetTextExtentPoint32A(dc, options, (int)strlen(options), &text);
    ReleaseDC(page, dc);
    // Falls back to 8 and 16 when the DC reports zero metrics.
    const int ch = tm.tmAveCharWidth ? tm.tmAveCharWidth : 8, th = tm.tmHeight ? tm.tmHeight : 16;
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    MoveWindow(GetDlgItem(page, ID_DESCRIPTION), 18, 76, width / 2, 32, TRUE);
    const int left = 16, top = 116, workW = width - 32, workH = height - 34 - top;
    const bool display = GetDlgItem(page, ID_COLOR_DISPLAY) != 0;
    int g = (workW - 3 * (ch / 2 + ch + scroll + 4)) / 3;
    // Without the colour display, the graphs may use 80 more pixels of height.
    g = std::min(g, (display ? workH : workH + 80) - 3 * th - 106);
    g = std::clamp(g, 8, GRAPH_MAX_SIZE);
    g_state.graphSize = g;
    const int column = workW / 3, graphH = g + 2 * th + 4;
    // Cyan, magenta and yellow reuse the red, green and blue columns, and contrast sits in the
    // middle. Only one set is visible at a time.
    const int columns[7] = {0, 1, 2, 0, 1, 2, 1};
    for (int i = 0; i < 7; ++i)
        MoveWindow(GetDlgItem(page, GAMMA_RED + i), left + columns[i] * column, top, column, graphH, TRUE);
    const int below = top + graphH;
    const int buttonW = text.cx + 22, buttonH = th + 10;
    // The options button is right-aligned, with its width taken from its text extent plus 22. The
    // file label fills the space to its left.
    MoveWindow(GetDlgItem(page, CMD_OPTIONS), left + workW - buttonW, below + 5, buttonW, buttonH, TRUE);
    MoveWindow(GetDlgItem(page, ID_FILE_LABEL), left, below + 16, workW - buttonW - 8, th, TRUE);
    const int displayTop = below + buttonH + 10;
    // The colour display takes the remaining height, never less than 7.
    MoveWindow(GetDlgItem(page, ID_COLOR_DISPLAY), left, displayTop, workW, std::max(7, top + workH - displayTop), TRUE);
}

void Create(HWND page, LPARAM) {
    g_state.page = page;
    // The page cannot run without the look library; it shows a message and destroys itself.
    if (!LoadLookLibrary()) {
        char caption[64];
        PageText(PAGE_STRING_TITLE, caption, sizeof caption);
        MessageBoxA(page, "Could not load Corvane Look.", caption, MB_OK);
        DestroyWindow(page);
        return;
    }
    {
        Record r;
        // Defaults go in first, so the record holds a usable ramp when the Startup File is
        // invalid. The REVERT below replaces them with the Startup File's ramp when that file
        // reads.
        if (r) SetDefaultGamma(r.get());
    }
    CreateControls(page);
    RunCommand(page, CMD_MODE_RGB, 0);
    RunCommand(page, CMD_REVERT, 0);
    SetPageTexts(page);
    RECT rc;
    GetClientRect(page, &rc);
    Layout(page, rc.right, rc.bottom);
}

void Command(HWND page, WPARAM wParam, LPARAM lParam) { RunCommand(page, LOWORD(wParam), lParam); }

void SetActive(HWND page) {
    SetPageTexts(page);
    // Re-texts the page, then relayouts with the last size once one is known.
    if (g_lastSize.cx) Layout(page, g_lastSize.cx, g_lastSize.cy);
}

void Apply(HWND page, BOOL) {
    // In a sheet, CMD_OK saves when modified and does not close. The sheet is then told the page
    // is unchanged.
    RunCommand(page, CMD_OK, 0);
    SendMessageA(GetParent(page), PSM_UNCHANGED, (WPARAM)page, 0);
}

// Discards changes by reloading the Startup File.
void Reset(HWND page) { RunCommand(page, CMD_CANCEL, 0); }

// Posts the same command id that RunCommand routes to ShowPageHelp.
void Help(HWND page) { PostMessageA(page, WM_COMMAND, 304, 0); }

void Close(HWND page) { CloseOwnWindow(page, &g_state.own, 0); }

void Destroy(HWND page) {
    HWND parent = GetParent(page);
    // Only a standalone window tells its parent, passing the module handle.
    if (parent && IsWindow(parent) && !PageInSheet()) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), 0);
    QuitPageHelp(page);
    // Balances the LoadLookLibrary in Create.
    FreeLookLibrary();
    // The handles are cleared only when they name this window.
    if (g_state.page == page) g_state.page = 0;
    if (g_state.own == page) g_state.own = 0;
}

LRESULT Message(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    switch (msg) {
    case WM_PAINT: PaintPageLook(window, PAGE_KIND_COLOR); return 0;
    case WM_SIZE: Layout(window, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_KEYDOWN:
        // Escape and Home both reset the ramp to defaults.
        if (wParam == VK_ESCAPE || wParam == VK_HOME) RunCommand(window, CMD_RESET, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command's wParam are masked off. Yes saves, and No reloads
        // the Startup File.
        if ((wParam & 0xFFF0) == SC_CLOSE && g_state.modified)
            RunCommand(window, PageMessage(window, 1848, kGammaCaption, MB_YESNO | MB_ICONQUESTION) == IDYES ? CMD_SAVE
                                                                                                            : CMD_REVERT,
                       0);
        break;
    }
    *handled = false;
    return 0;
}

BOOL WINAPI ColorEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Persisted values are read before the support check. Returning 0 on attach fails the DLL
        // load.
        ReadPageValues(module);
        if (!GammaSupported()) return 0;
        RegisterGraphClasses(module);
        g_zoomMessage = RegisterWindowMessageA("QX_CHANGE_ZOOM");
        // GHND memory is moveable and zeroed. A failed allocation leaves its handle 0: Record then
        // locks nothing, and PageMessage uses its local buffer.
        g_state.message = GlobalAlloc(GHND, 256);
        g_state.record = GlobalAlloc(GHND, GAMMA_FILE_BYTES);
        return 1;
    }
    if (reason == DLL_PROCESS_DETACH) {
        // Writes the Startup File back to the registry on detach.
        WritePageValues(module);
        UnregisterGraphClasses(module);
        if (g_state.record) GlobalFree(g_state.record);
        if (g_state.message) GlobalFree(g_state.message);
        g_state.record = g_state.message = 0;
    }
    return 1;
}

} // namespace

// Exposes g_state outside the anonymous namespace.
PageState& State() { return g_state; }

// The record stays locked for the object's lifetime. t_ is null when no memory was allocated or
// the lock fails, and callers test the object before use.
Record::Record() : t_(g_state.record ? static_cast<GammaTable*>(GlobalLock(g_state.record)) : nullptr) {}
Record::~Record() {
    // Unlocks only when the constructor's lock succeeded.
    if (t_) GlobalUnlock(g_state.record);
}

void PageText(UINT id, char* buffer, int size) {
    // The buffer is left empty when the string fails to load or has zero length.
    buffer[0] = 0;
    if (GetIntlTextString(PageModule(), id, buffer, size) <= 0) buffer[0] = 0;
}

// Texts load into the message block when there is one; else the page's own table serves.
int PageMessage(HWND owner, UINT textId, const char* caption, UINT type) {
    char title[64];
    if (!caption) {
        PageText(PAGE_STRING_TITLE, title, sizeof title);
        caption = title;
    }
    char local[256];
    char* text = g_state.message ? static_cast<char*>(GlobalLock(g_state.message)) : nullptr;
    char* into = text ? text : local;
    // 256 matches both the block size allocated in ColorEntry and the local buffer. The block
    // stays locked until the message box returns.
    PageText(textId, into, 256);
    const int answer = MessageBoxA(owner, into, caption, type);
    if (text) GlobalUnlock(g_state.message);
    return answer;
}

BOOL GammaSupported() {
    HDC dc = GetDC(0);
    // Requires the prepare escape to be supported and the query escape to return exactly 0.
    BOOL ok = suite::EscapeSupported(dc, ESC_PREPARE_GAMMA) && ExtEscape(dc, ESC_QUERY_GAMMA, 0, nullptr, 0, nullptr) == 0;
    ReleaseDC(0, dc);
    return ok;
}

// Locks the record, prepares the driver, then sends only the payload part of the record. Returns 0
// only when the record cannot be locked; the escape results are ignored.
BOOL UploadGamma() {
    Record r;
    if (!r) return 0;
    HDC dc = GetDC(0);
    ExtEscape(dc, ESC_PREPARE_GAMMA, 0, nullptr, 0, nullptr);
    ExtEscape(dc, ESC_SET_GAMMA_RAMP, GAMMA_PAYLOAD_BYTES,
              reinterpret_cast<LPCSTR>(r.get()) + GAMMA_PAYLOAD_OFFSET, 0, nullptr);
    ReleaseDC(0, dc);
    return 1;
}

// The Startup File's record replaces the live one only when it is a valid gamma file.
void LoadStartupGamma(HWND window, const char* path) {
    GammaTable scratch;
    memset(&scratch, 0, sizeof scratch);
    // The file is read into a zeroed scratch table before the lock, so a bad file never touches
    // the live record.
    const bool valid = ReadGammaFile(&scratch, path) != 0;
    {
        Record r;
        if (r) {
            if (valid) *r.get() = scratch;
            else SetDefaultGamma(r.get());
        }
    }
    // Uploads the ramp whether it came from the file or from defaults.
    UploadGamma();
    // Initialize passes 0 here, so only the record, the driver and currentFile change. The label
    // receives the raw path, not shortened by ShowFileLabel.
    if (window) {
        g_state.modified = false;
        RestoreGammaMode();
        SetDlgItemTextA(window, ID_FILE_LABEL, path);
    }
    // A path the current-file buffer cannot hold whole is not kept: a cut one names another file.
    if (strlen(path) < sizeof g_state.currentFile) strcpy(g_state.currentFile, path);
    else g_state.currentFile[0] = 0;
}

void PageCommand(int id, LPARAM lParam) {
    // Dropped when there is no page window, as during Initialize.
    if (Page()) RunCommand(Page(), id, lParam);
}

bool SettingVisible(int setting) {
    switch (g_state.colourMode) {
    case COLOR_MODE_RGB: return setting >= GAMMA_RED && setting <= GAMMA_BLUE;
    case COLOR_MODE_CMY: return setting >= GAMMA_CYAN && setting <= GAMMA_YELLOW;
    // The default case covers contrast mode and any other mode value.
    default: return setting == GAMMA_CONTRAST;
    }
}

// Only visible graphs are touched. Each gets GRAPH_POINTS, and in curve style with recompute, its
// slider is reset and its curve reapplied first.
void RefreshGammaGraphs(bool recompute) {
    for (int id = GAMMA_RED; id <= GAMMA_CONTRAST; ++id) {
        if (!SettingVisible(id)) continue;
        HWND g = GetDlgItem(Page(), id);
        if (!g) continue;
        if (g_state.style == GAMMA_STYLE_CURVE && recompute) {
            SendMessageA(g, WM_COMMAND, GRAPH_SET_SLIDER, 0);
            SendMessageA(g, WM_COMMAND, GRAPH_APPLY_CURVE, 0);
        }
        SendMessageA(g, WM_COMMAND, GRAPH_POINTS, 0);
    }
}

} // namespace color

using namespace color;

WINEXPORT DWORD WINAPI FeatureVersion(void) { return 1; }
// MAKELONG puts 1857 in the low word and 1856 in the high word. 1857 is also the page's
// description text.
WINEXPORT DWORD WINAPI GetStringIds(void) { return MAKELONG(1857, 1856); }
WINEXPORT void WINAPI ViewReset(void) {}

// Runs without a page window: when gamma is supported, it loads the Startup File's ramp and
// uploads it to the driver.
WINEXPORT DWORD WINAPI Initialize(DWORD) {
    if (!GammaSupported()) return 0;
    LoadStartupGamma(0, State().startupFile);
    return 1;
}

WINEXPORT DWORD WINAPI ChangeSettings(HWND owner) {
    PageState& s = State();
    // An existing own window is brought forward instead of opening a second one.
    if (s.own && IsWindow(s.own)) {
        SetActiveWindow(s.own);
        return 1;
    }
    const int w = GetLumetraWord(WORD_VIEW_WIDTH), h = GetLumetraWord(WORD_VIEW_HEIGHT);
    // Both sides must exceed 640x480 strictly. A 1024x768 view gets 640x480 at offset (192, 144).
    // A 640x480 view gets 372x440 at offset (134, 20), and negative offsets clamp to 0.
    const bool large = w > 640 && h > 480;
    const int width = large ? 640 : 372, height = large ? 480 : 440;
    const int x = GetLumetraWord(WORD_VIEW_X) + std::max(0, (w - width) / 2);
    const int y = GetLumetraWord(WORD_VIEW_Y) + std::max(0, (h - height) / 2);
    return OpenOwnWindow(&s.own, kPageClass, owner, x, y, width, height);
}

// Opens the same window with no owner.
WINEXPORT DWORD WINAPI Activate(void) { return ChangeSettings(0); }

// Links the page's callbacks, values, help ids and own-window class to the page framework.
const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(1), .location = "Display", .helpIds = color::kHelpIds, .values = color::kValues,
    .entry = color::ColorEntry,
    .ownWindow = {color::kPageClass, PageBrush::LightGrey},
    .create = color::Create, .command = color::Command, .apply = color::Apply, .reset = color::Reset,
    .help = color::Help, .setActive = color::SetActive, .close = color::Close, .destroy = color::Destroy,
    .message = color::Message,
    .commandHelp = CommandHelp::Listed, .commandIds = {88, 304}, .commandTopic = 130, .psnHelpTopic = 130,
    .valueWriterAccess = KEY_ALL_ACCESS,
};

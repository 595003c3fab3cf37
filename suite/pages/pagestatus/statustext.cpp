// The status page's information as text: the three board-information sections and the
// registry-described options, and its copy to the clipboard.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "status.h"
#include "suite_helpers.h"
#include "suite_text.h"
#include "win32/user.h"

// The order here is the order of the tree's headings and of the text's sections; the third family
// gets the OpenGL driver line in the tree.
const InfoFamily kInfoFamilies[3] = {
    {2821, BOARDINFO_ORD_GETHARDWARESTRINGTOTAL, BOARDINFO_ORD_GETHARDWARELABEL, BOARDINFO_ORD_GETHARDWARESTRING},
    {2822, BOARDINFO_ORD_GETBIOSSTRINGTOTAL, BOARDINFO_ORD_GETBIOSLABEL, BOARDINFO_ORD_GETBIOSSTRING},
    {2823, BOARDINFO_ORD_GETDRIVERSTRINGTOTAL, BOARDINFO_ORD_GETDRIVERLABEL, BOARDINFO_ORD_GETDRIVERSTRING},
};

namespace {

// Appends a line (and CR LF) when it fits with the terminator; false otherwise.
bool Append(std::string* text, const std::string& line, int size) {
    if ((int)(text->size() + line.size() + 2) >= size) return false;
    *text += line;
    *text += "\r\n";
    return true;
}

bool AppendHeading(std::string* text, const char* heading, int size) {
    // The underline is as many dashes as the heading has characters.
    return Append(text, heading, size) && Append(text, std::string(strlen(heading), '-'), size);
}

// Counts the lines written: 2 per heading, 1 per item, 1 for each blank line after a family.
// Without the library every section is heading and blank line only, giving 9 lines; -1 when a line
// does not fit.
int BoardSections(std::string* text, int size, HMODULE instance) {
    char error[300];
    HMODULE library = LoadBoardInfoLibrary(PageModule(), instance, error, sizeof error);
    int lines = 0;
    for (const InfoFamily& f : kInfoFamilies) {
        char heading[196];
        LoadStatusString(instance, f.heading, heading, sizeof heading);
        if (!AppendHeading(text, heading, size)) return -1;
        lines += 2;
        auto total = library ? Ordinal<InfoTotalProc>(library, f.total) : nullptr;
        auto label = library ? Ordinal<InfoLabelProc>(library, f.label) : nullptr;
        auto value = library ? Ordinal<InfoStringProc>(library, f.string) : nullptr;
        const int n = total && label && value ? total() : 0;
        for (int item = 0; item < n; ++item) {
            char name[198] = "", data[198] = "";
            // Unlike the tree, the label is not looked up in the library itself.
            LoadStatusString(instance, label(item), name, sizeof name);
            value(item, instance, data, sizeof data);
            data[sizeof data - 1] = 0;
            if (!Append(text, std::string(name) + ":  " + data, size)) return -1;
            ++lines;
        }
        if (!Append(text, "", size)) return -1;
        ++lines;
    }
    if (library) FreeLibrary(library);
    return lines;
}

int OptionSection(std::string* text, int size, HMODULE instance) {
    std::string section;
    char heading[100];
    LoadStatusString(instance, 1408, heading, sizeof heading);
    // The menu form "&Options" or "Optionen (&O)" without its accelerator mark.
    if (char* mark = strchr(heading, '&')) {
        // "Optionen (&O)" is cut at the space before the parenthesis, giving "Optionen";
        // "&Options" only loses its mark.
        if (mark > heading && mark[-1] == '(') *(mark - 1 > heading && mark[-2] == ' ' ? mark - 2 : mark - 1) = 0;
        else memmove(mark, mark + 1, strlen(mark));
    }
    // The blank line, the heading and its underline; the closing blank line is the +1 of the
    // result.
    int lines = 3, options = 0;
    section = "\r\n";
    section += heading;
    section += "\r\n" + std::string(strlen(heading), '-') + "\r\n";
    for (int slot = 0; slot < OPTION_SLOTS; ++slot) {
        OptionRecord r{};
        if (!ReadOptionBySlot(StatusRoot, slot, &r)) continue;
        std::string value;
        // Type 0 shows as TRUE or FALSE, 1 as a decimal number, 2 as at most 128 characters; any
        // other type leaves the value empty.
        if (r.dataType == 0) value = OptionNumber(r.currentSetting) ? "TRUE" : "FALSE";
        else if (r.dataType == 1) value = std::to_string(OptionNumber(r.currentSetting));
        else if (r.dataType == 2) value.assign(reinterpret_cast<const char*>(r.currentSetting),
                                               strnlen(reinterpret_cast<const char*>(r.currentSetting), 128));
        section += std::string(r.description, strnlen(r.description, sizeof r.description)) + ":  " + value + "\r\n";
        ++lines;
        ++options;
    }
    // Without any option record the whole section, heading included, is left out.
    if (options == 0) return 0;
    section += "\r\n";
    // The section is tested as a whole, so it is either added entirely or the result is -1.
    if ((int)(text->size() + section.size()) >= size) return -1;
    *text += section;
    return lines + 1;
}

} // namespace

int LoadStatusString(HMODULE instance, UINT id, char* buffer, int size) {
    return suite::LoadSuiteString(instance, PageModule(), id, buffer, size);
}

// The buffer is written only on success; it must hold `size` bytes.
int BuildStatusText(char* buffer, int size, HMODULE instance) {
    std::string text;
    const int board = BoardSections(&text, size, instance);
    if (board < 0) return -1;
    const int options = OptionSection(&text, size, instance);
    if (options < 0) return -1;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return board + options;
}

// The clipboard is emptied first, so a failing build leaves it empty.
int CopyStatusToClipboard(HMODULE instance) {
    if (OpenClipboard(0)) {
        EmptyClipboard();
        CloseClipboard();
    }
    // The build starts with 4096 bytes and doubles until the text fits; past 16 MiB the copy gives
    // up with -1.
    int size = 4096, lines = -1;
    std::vector<char> text;
    for (;;) {
        text.assign((size_t)size, 0);
        lines = BuildStatusText(text.data(), size, instance);
        if (lines >= 0) break;
        if (size > (1 << 24)) return -1;
        size *= 2;
    }
    char title[100];
    LoadStatusString(instance, 2820, title, sizeof title);
    // The header (title, dashes and a blank line) is not counted in the returned lines.
    const std::string header = std::string(title) + "\r\n" + std::string(strlen(title), '-') + "\r\n\r\n";
    const size_t length = header.size() + strlen(text.data()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length);
    if (!block) return -1;
    char* out = static_cast<char*>(GlobalLock(block));
    memcpy(out, header.c_str(), header.size());
    memcpy(out + header.size(), text.data(), strlen(text.data()) + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(0)) {
        GlobalFree(block);
        return -1;
    }
    EmptyClipboard();
    // After a successful SetClipboardData the system owns the block; only a failure frees it here.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    CloseClipboard();
    return lines;
}

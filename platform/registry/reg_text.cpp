#include "reg_text.h"

#include <cstdio>

namespace reg {

namespace {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegDword = 4;
constexpr size_t kHexLineWidth = 76;

void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// A REG_SZ that "..." gives back exactly: one terminating zero, none before it, no line break.
bool IsPlainString(const std::vector<uint8_t>& d) {
    if (d.empty() || d.back() != 0) return false;
    for (size_t i = 0; i + 1 < d.size(); ++i)
        if (d[i] == 0 || d[i] == '\r' || d[i] == '\n') return false;
    return true;
}

void AppendValue(std::string& out, const Value& v) {
    size_t lineStart = out.size();
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    char buf[32];
    if (v.type == kRegSz && IsPlainString(v.data)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else if (v.type == kRegDword && v.data.size() == 4) {
        uint32_t d = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                     uint32_t(v.data[3]) << 24;
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out += buf;
    } else {
        if (v.type == 3)
            out += "hex:";
        else {
            std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
            out += buf;
        }
        for (size_t i = 0; i < v.data.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
            out += buf;
            if (i + 1 < v.data.size()) {
                out += ',';
                if (out.size() - lineStart >= kHexLineWidth) {
                    out += "\\\n  ";
                    lineStart = out.size() - 2;
                }
            }
        }
    }
    out += '\n';
}

void AppendKey(std::string& out, const Key& key, const std::string& path, bool hiveRoot) {
    // A hive root needs a section only to hold values; every other key gets one, so that
    // keys without values survive.
    if (!hiveRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& v : key.values) AppendValue(out, v);
        out += '\n';
    }
    for (const auto& sub : key.subkeys) AppendKey(out, *sub, path + '\\' + sub->name, false);
}

// ---- reading -------------------------------------------------------------------------

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Reads a quoted string at the start of s (after its opening quote is checked); on success
// s is left after the closing quote.
bool ReadQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    size_t i = 1;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') break;
        // Only \\ and \" are escapes; a lone backslash of a hand edit stays as typed.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
        out += c;
    }
    if (i >= s.size()) return false;
    s.remove_prefix(i + 1);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadHexNumber(std::string_view s, uint32_t& out) {
    if (s.empty() || s.size() > 8) return false;
    out = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        out = out << 4 | uint32_t(d);
    }
    return true;
}

bool ReadHexBytes(std::string_view s, std::vector<uint8_t>& out) {
    out.clear();
    s = Trim(s);
    if (s.empty()) return true;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        std::string_view item = Trim(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
        uint32_t b;
        if (item.size() > 2 || !ReadHexNumber(item, b)) {
            // A trailing comma before the end of the list is harmless.
            if (item.empty() && comma == std::string_view::npos) return true;
            return false;
        }
        out.push_back(uint8_t(b));
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

bool ReadData(std::string_view s, uint32_t& type, std::vector<uint8_t>& data) {
    s = Trim(s);
    if (!s.empty() && s.front() == '"') {
        std::string str;
        if (!ReadQuoted(s, str) || !Trim(s).empty()) return false;
        type = kRegSz;
        data.assign(str.begin(), str.end());
        data.push_back(0);
        return true;
    }
    auto startsWith = [&](std::string_view p) {
        return s.size() >= p.size() && NameEquals(s.substr(0, p.size()), p);
    };
    if (startsWith("dword:")) {
        uint32_t d;
        if (!ReadHexNumber(Trim(s.substr(6)), d)) return false;
        type = kRegDword;
        data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
        return true;
    }
    if (startsWith("hex:")) {
        type = 3;
        return ReadHexBytes(s.substr(4), data);
    }
    if (startsWith("hex(")) {
        size_t close = s.find(')');
        if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':') return false;
        if (!ReadHexNumber(Trim(s.substr(4, close - 4)), type)) return false;
        return ReadHexBytes(s.substr(close + 2), data);
    }
    return false;
}

// The key a section names, created with its missing parents; nullptr for a bad name.
Key* SectionKey(Tree& tree, std::string_view path) {
    size_t slash = path.find('\\');
    int hive = HiveOfName(path.substr(0, slash));
    if (hive < 0) return nullptr;
    Key* key = &tree.hives[hive];
    if (slash == std::string_view::npos) return key;
    std::vector<std::string> parts;
    if (!SplitKeyPath(path.substr(slash + 1), parts)) return nullptr;
    for (const auto& p : parts) {
        Key* sub = key->FindSubkey(p);
        key = sub ? sub : key->AddSubkey(p);
    }
    return key;
}

constexpr size_t kMaxSkippedReported = 200;

// The file's text as 8-bit characters: a UTF-8 byte-order mark is dropped; UTF-16 text
// (known by its mark) keeps one byte per character, '?' for those above 0xFF.
std::string Decode(std::string_view text, ParseReport& report) {
    auto starts = [&](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF")) {
        report.damaged = true;
        report.skipped.push_back("a UTF-8 byte-order mark");
        return std::string(text.substr(3));
    }
    const bool little = starts("\xFF\xFE"), big = starts("\xFE\xFF");
    if (!little && !big) return std::string(text);
    report.damaged = true;
    report.skipped.push_back("UTF-16 text, read as 8-bit characters");
    std::string out;
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        const uint32_t lo = (uint8_t)text[i + (big ? 1 : 0)], hi = (uint8_t)text[i + (big ? 0 : 1)];
        out += hi ? '?' : (char)lo;
    }
    return out;
}

// A section header: '[' name ']', with at most a comment after the bracket that closes
// it (the last one so followed, as a key name may hold brackets).
bool SectionName(std::string_view line, std::string_view& name) {
    for (size_t close = line.size(); close-- > 1;) {
        if (line[close] != ']') continue;
        const std::string_view rest = Trim(line.substr(close + 1));
        if (rest.empty() || rest.front() == ';') {
            name = line.substr(1, close - 1);
            return true;
        }
    }
    return false;
}

// A line that goes on with a hex list: digits, commas, blanks, a final backslash.
bool IsHexContinuation(std::string_view line) {
    if (line.empty()) return false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (HexDigit(c) >= 0 || c == ',' || c == ' ' || c == '\t' || (c == '\\' && i + 1 == line.size())) continue;
        return false;
    }
    return true;
}

// Reads a file's lines in turn: what its sections and values say goes into the tree, what
// cannot be read into the report.
class RegFileReader {
public:
    RegFileReader(std::string_view raw, Tree& tree, ParseReport& report)
        : tree_(tree), report_(report), text_(Decode(raw, report)) {}

    void Run() {
        std::string_view line;
        while (NextLine(line)) {
            line = Trim(line);
            if (line.empty() || line.front() == ';' || !PastHeader(line)) continue;
            if (line.front() == '[')
                ReadSection(line);
            else
                ReadValue(line);
        }
        if (!header_) {
            report_.damaged = true;
            report_.skipped.push_back("no REGEDIT4 header: the file is empty");
        }
    }

private:
    // The next line: the one that ended a hex list when there is one, else the next of the text.
    bool NextLine(std::string_view& line) {
        if (pending_) {
            pending_ = false;
            line = pendingLine_;
            return true;
        }
        if (pos_ >= text_.size()) return false;
        size_t nl = text_.find('\n', pos_);
        if (nl == std::string::npos) nl = text_.size();
        line = std::string_view(text_).substr(pos_, nl - pos_);
        pos_ = nl + 1;
        ++lineNumber_;
        return true;
    }

    void Skip(const char* why, std::string_view line) {
        report_.damaged = true;
        if (report_.skipped.size() < kMaxSkippedReported)
            report_.skipped.push_back("line " + std::to_string(lineNumber_) + ": " + why + ": " +
                                      std::string(Trim(line)));
    }

    // The first line should be the REGEDIT4 header. False when `line` was a header; a first
    // line of anything else is reported and then read as itself.
    bool PastHeader(std::string_view line) {
        if (header_) return true;
        header_ = true;
        if (line == "REGEDIT4") return false;
        if (NameEquals(line, "REGEDIT4") || NameEquals(line, "Windows Registry Editor Version 5.00")) {
            Skip("a header of another form", line);
            return false;
        }
        Skip("no REGEDIT4 header before", line);
        return true;
    }

    void ReadSection(std::string_view line) {
        std::string_view name;
        const bool closed = SectionName(line, name);
        Key* key = SectionKey(tree_, closed ? name : Trim(line.substr(1)));
        if (closed) {
            section_ = key;
            if (!key) Skip("a section of no known key; its values are skipped", line);
        } else if (key) {
            section_ = key;
            Skip("a section without its closing bracket", line);
        } else {
            Skip("no section", line);
        }
    }

    // A value line: "name" or @, '=', its data.
    void ReadValue(std::string_view line) {
        std::string valueName;
        std::string_view rest = line;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (!ReadQuoted(rest, valueName)) {
            return Skip("no value", line);
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=') return Skip("no value", line);
        rest.remove_prefix(1);
        rest = Trim(rest);
        std::string joined;
        const bool finished = JoinHexList(rest, joined);
        uint32_t type;
        std::vector<uint8_t> data;
        if (!finished)
            Skip("a hex list that does not go on", line);
        else if (!section_)
            Skip("a value outside a readable section", line);
        else if (valueName.size() > kMaxValueNameLength || !ReadData(rest, type, data))
            Skip("a value that cannot be read", line);
        else
            section_->SetValue(valueName, type, std::move(data));
    }

    // Hex lists may go on over lines that end with a backslash: `data` becomes the whole list,
    // joined in `joined`. A line that is no part of a hex list ends the value unfinished
    // (false) and is read again as itself.
    bool JoinHexList(std::string_view& data, std::string& joined) {
        if (data.size() < 3 || !NameEquals(data.substr(0, 3), "hex") || data.back() != '\\') return true;
        joined.assign(data.substr(0, data.size() - 1));
        bool unfinished = true;
        std::string_view more;
        while (unfinished && NextLine(more)) {
            const std::string_view part = Trim(more);
            if (!IsHexContinuation(part)) {
                pendingLine_ = more;
                pending_ = true;
                break;
            }
            unfinished = !part.empty() && part.back() == '\\';
            joined += unfinished ? part.substr(0, part.size() - 1) : part;
        }
        data = joined;
        return !unfinished;
    }

    Tree& tree_;
    ParseReport& report_;
    const std::string text_;
    size_t pos_ = 0, lineNumber_ = 0;
    bool header_ = false;
    Key* section_ = nullptr; // nullptr: outside any readable section (its values are skipped)
    std::string_view pendingLine_;
    bool pending_ = false; // pendingLine_ is to be read again
};

} // namespace

std::string FormatRegFile(const Tree& tree) {
    std::string out = "REGEDIT4\n\n";
    for (int h = 0; h < kHiveCount; ++h) AppendKey(out, tree.hives[h], HiveName(h), true);
    return out;
}

void ParseRegFile(std::string_view raw, Tree& tree, ParseReport& report) {
    tree.Clear();
    report = ParseReport{};
    RegFileReader(raw, tree, report).Run();
}

} // namespace reg

// The registry file: REGEDIT4 text, one section per key, so a person can read and edit it.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Corvane]
//   "Board Name"="Cascade"
//   @="default value"
//   "Count"=dword:0000000a
//   "Table"=hex:01,02,03
//   "List"=hex(7):61,00,62,00,00
//
// Strings escape \ and " with a backslash; long hex lists continue on the next line after
// a trailing backslash. Data that a quoted string or dword: cannot give back byte for byte
// (no terminator, an embedded zero or line break, a dword of another size) is written as
// hex(N): with its type, so every value reads back exactly as it was stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reg_tree.h"

namespace reg {

std::string FormatRegFile(const Tree& tree);

// What a read left out of a file.
struct ParseReport {
    // Anything of the file is not as FormatRegFile writes it (a byte-order mark, another
    // header or none, a line that could not be read): the file is damaged, and whoever
    // replaces it keeps the original.
    bool damaged = false;
    std::vector<std::string> skipped; // "line N: why: the line"
};

// Reads every well-formed key and value of a registry file, also of a damaged one. Beside
// what FormatRegFile writes it takes what a hand edit may bring: comments (';', also after
// a section header), blank lines, CR LF line ends, spaces around '=' and in hex lists,
// repeated sections, continuation lines. It reads on past what it cannot read: a byte-order
// mark (UTF-16 text is read as 8-bit text), a lower-case or version-5 header or none, a
// line that is no value, a line starting with '[' that is no section header (the section
// goes on), a section of no key it knows (its values are skipped), a hex list whose
// continuation never comes (the value is skipped, the line after it read as itself).
void ParseRegFile(std::string_view text, Tree& tree, ParseReport& report);

} // namespace reg

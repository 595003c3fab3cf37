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

#include "reg_tree.h"

namespace reg {

std::string FormatRegFile(const Tree& tree);

// Reads a file as FormatRegFile writes it, tolerating what a hand edit may bring: comments
// (';'), blank lines, CR LF line ends, spaces around '=' and in hex lists, repeated sections,
// continuation lines. A line that cannot be read is skipped. Returns false when the text does
// not start with the REGEDIT4 header (the tree is then left empty).
bool ParseRegFile(std::string_view text, Tree& tree);

} // namespace reg

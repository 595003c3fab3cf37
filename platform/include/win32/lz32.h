// LZ32: reading files compressed in the SZDD format (a signature, the compression mode 'A',
// the last character that the compressed name lost, the expanded size, then LZSS data over a
// 4096-byte window of blanks). A file without the signature is read as it stands.
//
// A compressed source is read and checked whole when it is opened: damaged data (a broken
// signature, an unknown mode, data that ends early or expands to another size than the header
// says) is refused there, before the caller creates a destination, so nothing partial is
// ever written from it.
#pragma once

#include "win32/kernel.h"

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

// Opens a file with OpenFile's styles. A read open of a compressed file gives an LZ handle
// (at most 16 open at once); any other open gives the file's own handle. A negative result
// is an LZERROR_* code.
WINBASEAPI INT WINAPI LZOpenFileA(LPSTR fileName, LPOFSTRUCT reOpen, WORD style);
// Takes over an open file handle: an LZ handle for a compressed file (the file is then closed
// with LZClose), the same handle for a plain one, or an LZERROR_* code.
WINBASEAPI INT WINAPI LZInit(INT source);
// Writes the expanded contents of `source` (or a plain file's bytes) to the file handle
// `destination`; returns the bytes written, or an LZERROR_* code (a short write is
// LZERROR_WRITE).
WINBASEAPI LONG WINAPI LZCopy(INT source, INT destination);
WINBASEAPI void WINAPI LZClose(INT file);
// The name a compressed file expands to: the last character of its name replaced by the one
// its header keeps, in the case of the character before it; a header that keeps none means
// the name was padded, and the trailing '_' (and a '.' left at the end) go. Other files keep
// their name. `buffer` holds MAX_PATH bytes. Returns 1, or an LZERROR_* code.
WINBASEAPI INT WINAPI GetExpandedNameA(LPSTR source, LPSTR buffer);

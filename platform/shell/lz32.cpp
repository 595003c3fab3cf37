// LZ32: LZOpenFileA, LZInit, LZCopy, LZClose and GetExpandedNameA over SZDD files. A
// compressed file is read and expanded whole when its handle is made, so every damage is
// found before anything is written; the LZ handle then serves the expanded bytes. Memory that
// runs out is LZERROR_GLOBALLOC, never an exception out of a call.
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/guarded.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/module.h"
#include "szdd_read.h"
#include "win32/lz32.h"

namespace {

// At most this many compressed files are open at once, as with LZ32 of old.
constexpr size_t kMaxOpen = 16;

struct Expanded {
    HFILE file = 0;
    std::vector<uint8_t> bytes;
};

PlatLockClass g_expandedClass{kLockRankTable, "LZ32's open files", 0};
plat::CheckedMutex g_mutex{g_expandedClass};
plat::HandleTable<Expanded> g_open; // under g_mutex

bool IsLzHandle(INT h) { return plat::KindOf((HANDLE)h) == plat::HandleKind::LzFile; }

bool ReadWhole(HFILE file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (_llseek(file, 0, FILE_BEGIN) != 0) return false;
    uint8_t block[32768];
    for (;;) {
        UINT got = _lread(file, block, sizeof block);
        if (got == (UINT)HFILE_ERROR) return false;
        if (got == 0) return true;
        bytes.insert(bytes.end(), block, block + got);
    }
}

INT ErrorOf(lz::Kind kind) { return kind == lz::Kind::UnknownMode ? LZERROR_UNKNOWNALG : LZERROR_READ; }

LONG WriteAll(HFILE destination, const uint8_t* bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        UINT chunk = (UINT)std::min<size_t>(n - done, 0x8000);
        UINT wrote = _lwrite(destination, reinterpret_cast<LPCSTR>(bytes + done), chunk);
        if (wrote != chunk) return LZERROR_WRITE;
        done += chunk;
    }
    return (LONG)n;
}

// The expanded name of `name` for a header that keeps `lost` (0: the name was padded).
std::string ExpandedName(std::string name, char lost) {
    size_t cut = name.find_last_of("\\:");
    size_t base = cut == std::string::npos ? 0 : cut + 1;
    if (name.size() <= base || name.back() != '_') return name;
    if (lost) {
        char before = name.size() >= base + 2 ? name[name.size() - 2] : 'A';
        name.back() = islower((unsigned char)before) ? (char)tolower((unsigned char)lost) : lost;
        return name;
    }
    while (name.size() > base && name.back() == '_') name.pop_back();
    if (name.size() > base && name.back() == '.') name.pop_back();
    return name;
}

} // namespace

INT WINAPI LZInit(INT source) try {
    HFILE file = (HFILE)source;
    std::vector<uint8_t> bytes;
    if (source <= 0 || !ReadWhole(file, bytes)) return LZERROR_BADINHANDLE;
    lz::SzddHeader header;
    lz::Kind kind = lz::ReadHeader(bytes.data(), bytes.size(), header);
    if (kind == lz::Kind::Plain) {
        _llseek(file, 0, FILE_BEGIN);
        return source;
    }
    if (kind != lz::Kind::Compressed) return ErrorOf(kind);
    std::vector<uint8_t> expanded;
    if (!lz::Expand(bytes.data(), bytes.size(), header, expanded)) return LZERROR_READ;
    std::lock_guard lock(g_mutex);
    if (g_open.Size() >= kMaxOpen) return LZERROR_GLOBALLOC;
    HANDLE h = g_open.Add(plat::HandleKind::LzFile, Expanded{file, std::move(expanded)});
    return h ? (INT)h : LZERROR_GLOBALLOC;
} catch (...) {
    return plat::CallFailed(LZERROR_GLOBALLOC);
}

INT WINAPI LZOpenFileA(LPSTR fileName, LPOFSTRUCT reOpen, WORD style) {
    OFSTRUCT own;
    HFILE file = OpenFile(fileName, reOpen ? reOpen : &own, style);
    if (file == HFILE_ERROR) return LZERROR_BADINHANDLE;
    // Only a plain read open looks at the contents.
    if (style & (OF_WRITE | OF_READWRITE | OF_CREATE | OF_EXIST | OF_DELETE | OF_PARSE)) return (INT)file;
    INT h = LZInit((INT)file);
    if (h < 0) _lclose(file);
    return h;
}

LONG WINAPI LZCopy(INT source, INT destination) try {
    if (destination <= 0 || IsLzHandle(destination)) return LZERROR_BADOUTHANDLE;
    std::vector<uint8_t> bytes;
    if (IsLzHandle(source)) {
        std::lock_guard lock(g_mutex);
        Expanded* e = g_open.Find((HANDLE)source, plat::HandleKind::LzFile);
        if (!e) return LZERROR_BADINHANDLE;
        bytes = e->bytes;
    } else if (source <= 0 || !ReadWhole((HFILE)source, bytes)) {
        return LZERROR_READ;
    }
    return WriteAll((HFILE)destination, bytes.data(), bytes.size());
} catch (...) {
    return plat::CallFailed(LZERROR_GLOBALLOC);
}

void WINAPI LZClose(INT file) {
    HFILE close = (HFILE)file;
    if (IsLzHandle(file)) {
        std::lock_guard lock(g_mutex);
        std::optional<Expanded> e = g_open.Take((HANDLE)file, plat::HandleKind::LzFile);
        if (!e) return;
        close = e->file;
    }
    if (file > 0) _lclose(close);
}

INT WINAPI GetExpandedNameA(LPSTR source, LPSTR buffer) try {
    if (!source || !buffer) return LZERROR_BADVALUE;
    OFSTRUCT of;
    HFILE file = OpenFile(source, &of, OF_READ);
    if (file == HFILE_ERROR) return LZERROR_BADINHANDLE;
    uint8_t head[16];
    UINT got = _lread(file, head, sizeof head);
    _lclose(file);
    if (got == (UINT)HFILE_ERROR) return LZERROR_READ;
    lz::SzddHeader header;
    lz::Kind kind = lz::ReadHeader(head, got, header);
    if (kind == lz::Kind::Damaged || kind == lz::Kind::UnknownMode) return ErrorOf(kind);
    std::string name = kind == lz::Kind::Compressed ? ExpandedName(source, header.lostChar) : std::string(source);
    if (name.size() >= MAX_PATH) return LZERROR_BADVALUE;
    memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
} catch (...) {
    return plat::CallFailed(LZERROR_GLOBALLOC);
}

DECLARE_MODULE("LZ32.DLL", nullptr,
               MODULE_EXPORT_FN(0, LZOpenFileA),
               MODULE_EXPORT_FN(0, LZInit),
               MODULE_EXPORT_FN(0, LZCopy),
               MODULE_EXPORT_FN(0, LZClose),
               MODULE_EXPORT_FN(0, GetExpandedNameA))

// Text helpers: wsprintfA with Windows' format rules, upper and lower case in code page 1252,
// and the lstr* functions. lstrcmpA/lstrcmpiA order as Windows' word sort does in outline:
// symbols before digits before letters, letters alphabetically whatever their case; lstrcmpA
// then puts the lower-case spelling first.
#include <cstring>

#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

namespace {

unsigned char Upper1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return (unsigned char)(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (unsigned char)(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    }
    return c;
}

unsigned char Lower1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    }
    return c;
}

bool IsLetter(unsigned char c) { return Upper1252(c) != Lower1252(c) || c == 0xDF; }

// Primary sort weight: class in the high bits, then the folded character.
int Weight(unsigned char c) {
    unsigned char l = Lower1252(c);
    if (IsLetter(c)) return 0x300 | l;
    if (c >= '0' && c <= '9') return 0x200 | c;
    return 0x100 | c;
}

struct Out {
    char* buf;
    size_t n = 0;
    static constexpr size_t kMax = 1023;
    void put(char c) {
        if (n < kMax) buf[n++] = c;
    }
    void pad(size_t count, char c) {
        for (size_t i = 0; i < count; ++i) put(c);
    }
};

std::string Digits(uint64_t v, unsigned base, bool upper) {
    const char* d = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), d[v % base]);
        v /= base;
    } while (v);
    return s;
}

} // namespace

char ToUpper1252(char c) { return (char)Upper1252((unsigned char)c); }
char ToLower1252(char c) { return (char)Lower1252((unsigned char)c); }

int CompareStringsNoCase(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (; *p && *q; ++p, ++q) {
        int wa = Weight(*p), wb = Weight(*q);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (*p) return 1;
    if (*q) return -1;
    return 0;
}

std::string Utf16ToAnsi(const WCHAR* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out.push_back(s[i] < 0x100 ? (char)s[i] : '?');
    return out;
}

} // namespace user

using namespace user;

// ---- wvsprintfA -------------------------------------------------------------------------------------

namespace {

// One conversion of a format: flags, width, precision, size and the conversion character.
struct Conversion {
    bool left = false, zero = false, prefix = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    bool wide = false, narrow = false, i64 = false;
    char type = 0; // 0: the format ended inside the conversion
};

size_t ReadNumber(const char*& f) {
    size_t n = 0;
    while (*f >= '0' && *f <= '9') n = n * 10 + (size_t)(*f++ - '0');
    return n;
}

// Reads the conversion that follows a '%'; `f` is left on its conversion character.
Conversion ReadConversion(const char*& f) {
    Conversion s;
    for (;; ++f) {
        if (*f == '-') s.left = true;
        else if (*f == '0') s.zero = true;
        else if (*f == '#') s.prefix = true;
        else break;
    }
    s.width = ReadNumber(f);
    if (*f == '.') {
        s.hasPrecision = true;
        s.precision = ReadNumber(++f);
    }
    if (*f == 'l') {
        s.wide = true;
        ++f;
    } else if (*f == 'h') {
        s.narrow = true;
        ++f;
    } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
        s.i64 = true;
        f += 3;
    }
    s.type = *f;
    return s;
}

// What a conversion gives: sign and prefix go before the zeros of zero padding, the body
// after them.
struct Field {
    std::string sign, pre, body;
    bool numeric = false;
};

// %s takes a narrow string, %S a wide one (the l and h sizes swap them); the precision cuts it.
std::string TextArgument(const Conversion& s, va_list& args) {
    bool wide = (s.type == 'S' && !s.narrow) || (s.type == 's' && s.wide);
    auto length = [&](auto* text) {
        size_t n = 0;
        while (text[n] && (!s.hasPrecision || n < s.precision)) ++n;
        return n;
    };
    if (wide) {
        const WCHAR* text = va_arg(args, const WCHAR*);
        return text ? Utf16ToAnsi(text, length(text)) : "(null)";
    }
    const char* text = va_arg(args, const char*);
    if (!text) text = "(null)";
    return std::string(text, length(text));
}

// The field of a conversion; false for a character that is no conversion.
bool Convert(const Conversion& s, va_list& args, Field* field) {
    switch (s.type) {
    case 'c':
    case 'C': {
        int c = va_arg(args, int);
        field->body.assign(1, (char)(((s.type == 'C' && !s.narrow) || s.wide) && c > 0xFF ? '?' : c));
        return true;
    }
    case 's':
    case 'S': field->body = TextArgument(s, args); return true;
    case 'd':
    case 'i': {
        int64_t v = s.i64 ? va_arg(args, int64_t) : (int64_t)va_arg(args, int);
        if (v < 0) field->sign = "-";
        field->body = Digits(v < 0 ? (uint64_t)(-(v + 1)) + 1 : (uint64_t)v, 10, false);
        field->numeric = true;
        return true;
    }
    case 'u':
    case 'x':
    case 'X': {
        uint64_t v = s.i64 ? va_arg(args, uint64_t) : (uint64_t)va_arg(args, unsigned);
        field->body = Digits(v, s.type == 'u' ? 10 : 16, s.type == 'X');
        if (s.prefix && s.type != 'u') field->pre = s.type == 'X' ? "0X" : "0x";
        field->numeric = true;
        return true;
    }
    case 'p': {
        field->body = Digits((uintptr_t)va_arg(args, void*), 16, true);
        if (field->body.size() < sizeof(void*) * 2) field->body.insert(0, sizeof(void*) * 2 - field->body.size(), '0');
        return true;
    }
    }
    return false;
}

// A field padded to the width: on the right with '-', with zeros after the sign for a number
// with '0', else on the left.
void Emit(Out& out, const Conversion& s, Field field) {
    if (field.numeric && s.hasPrecision && field.body.size() < s.precision)
        field.body.insert(0, s.precision - field.body.size(), '0');
    size_t len = field.sign.size() + field.pre.size() + field.body.size();
    size_t fill = s.width > len ? s.width - len : 0;
    std::string head = field.sign + field.pre;
    if (!s.left && !(s.zero && field.numeric)) out.pad(fill, ' ');
    for (char c : head) out.put(c);
    if (!s.left && s.zero && field.numeric) out.pad(fill, '0');
    for (char c : field.body) out.put(c);
    if (s.left) out.pad(fill, ' ');
}

} // namespace

WINBASEAPI int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) try {
    if (!buffer) return 0;
    if (!format) {
        buffer[0] = 0;
        return 0;
    }
    va_list ap;
    va_copy(ap, args);
    Out out{buffer};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        Conversion conv = ReadConversion(++f);
        if (!conv.type) break;
        Field field;
        if (conv.type != '%' && Convert(conv, ap, &field)) Emit(out, conv, std::move(field));
        else out.put(conv.type); // "%%", or a character that is no conversion
    }
    va_end(ap);
    buffer[out.n] = 0;
    return (int)out.n;
} catch (...) {
    return plat::CallFailed(0);
}

extern "C" int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(buffer, format, args);
    va_end(args);
    return n;
}

WINBASEAPI LPSTR WINAPI CharUpperA(LPSTR text) {
    if ((uintptr_t)text >> 16 == 0)
        return (LPSTR)(uintptr_t)Upper1252((unsigned char)(uintptr_t)text);
    for (char* p = text; *p; ++p) *p = ToUpper1252(*p);
    return text;
}

WINBASEAPI LPSTR WINAPI CharLowerA(LPSTR text) {
    if ((uintptr_t)text >> 16 == 0) return (LPSTR)(uintptr_t)Lower1252((unsigned char)(uintptr_t)text);
    for (char* p = text; *p; ++p) *p = ToLower1252(*p);
    return text;
}

WINBASEAPI int WINAPI lstrlenA(LPCSTR text) { return text ? (int)strlen(text) : 0; }

WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    memmove(dst, src, strlen(src) + 1);
    return dst;
}

WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int size) {
    if (!dst || !src) return nullptr;
    if (size <= 0) return dst;
    int i = 0;
    for (; i < size - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    memmove(dst + strlen(dst), src, strlen(src) + 1);
    return dst;
}

WINBASEAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    return CompareStringsNoCase(a, b);
}

WINBASEAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    int r = CompareStringsNoCase(a, b);
    if (r) return r;
    // Equal but for case: at the first difference, lower case comes first.
    for (; *a && *b; ++a, ++b) {
        if (*a == *b) continue;
        bool la = Lower1252((unsigned char)*a) == (unsigned char)*a;
        return la ? -1 : 1;
    }
    return 0;
}

// Text helpers with Windows' rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/user.h"

namespace {

// Format fills the buffer with '#' first, so the strlen check below passes only if wvsprintfA
// wrote a terminator and returned the count of characters written without it.
std::string Format(const char* fmt, ...) {
    char buf[2048];
    memset(buf, '#', sizeof buf);
    va_list args;
    va_start(args, fmt);
    int n = wvsprintfA(buf, fmt, args);
    va_end(args);
    EXPECT_EQ((size_t)n, strlen(buf));
    return buf;
}

TEST(TextTest, WsprintfFollowsWindowsFormats) {
    const char16_t wide[] = u"Wide";
    struct Case {
        std::string got, expected;
    };
    // Each row pairs real output with the expected text. A negative number padded with zeros keeps
    // its sign before the zeros ("-0042"). A null %s prints "(null)", and %S takes a wide string.
    // An unknown specifier such as %y prints just its letter, and a lone trailing % prints
    // nothing.
    const Case cases[] = {
        {Format("%d|%i|%u", -12, 34, 4000000000u), "-12|34|4000000000"},
        {Format("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
        {Format("%x|%X|%#x|%08lX", 255, 255, 255, 0xABCDu), "ff|FF|0xff|0000ABCD"},
        {Format("%ld|%lu|%lx", (LONG)-1, (DWORD)7, (DWORD)0xBEEF), "-1|7|beef"},
        {Format("%.3d|%.2s|%5s|%-5s|", 7, "abcdef", "ab", "ab"), "007|ab|   ab|ab   |"},
        {Format("%c%c|%s|%S", 'o', 'k', (const char*)nullptr, wide), "ok|(null)|Wide"},
        {Format("100%%|%y|%"), "100%|y|"},
        {Format("%I64d|%I64u", (int64_t)-5000000000LL, (uint64_t)5000000000ULL), "-5000000000|5000000000"},
        {Format("%d", (int)0x80000000), "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.got);
    char buf[8];
    // The return value 5 is 2 characters from "ab" plus 3 digits from 123, not counting the
    // terminator; the 6 bytes fit in buf.
    EXPECT_EQ(5, wsprintfA(buf, "%s%d", "ab", 123));
    EXPECT_STREQ("ab123", buf);
}

TEST(TextTest, WsprintfStopsAt1024Bytes) {
    std::string big(2000, 'a');
    char buf[2048];
    memset(buf, '#', sizeof buf);
    // The 2000 'a's are cut to 1023 characters plus a terminator, 1024 bytes in all. buf[1024]
    // still holding '#' shows nothing past that limit is written.
    EXPECT_EQ(1023, wsprintfA(buf, "%s", big.c_str()));
    EXPECT_EQ(1023u, strlen(buf));
    EXPECT_EQ('#', buf[1024]);
}

TEST(TextTest, CaseFollowsCodePage1252) {
    char s[] = "Lumetra \xe9t\xe9 \xff";
    CharUpperA(s);
    EXPECT_STREQ("LUMETRA \xc9T\xc9 \x9f", s);
    CharLowerA(s);
    EXPECT_STREQ("lumetra \xe9t\xe9 \xff", s);
    // A pointer value with its high bits zero is taken as one character. It is converted and
    // returned in the low bits, never dereferenced.
    EXPECT_EQ((uintptr_t)'Q', (uintptr_t)CharUpperA((LPSTR)(uintptr_t)'q')); // one character, not a string
    EXPECT_EQ((uintptr_t)0xF7, (uintptr_t)CharLowerA((LPSTR)(uintptr_t)0xF7));
}

TEST(TextTest, ComparisonsSortAsTheSystemDoes) {
    struct Case {
        const char *a, *b;
        int ci, cs; // signs of lstrcmpiA and lstrcmpA
    };
    // "a_b" sorts before "ab", and "item10" before "item9". This shows characters are compared one
    // by one and digits are not read as numbers. Case-sensitively, "apple" sorts before "APPLE",
    // while "Apple" still sorts before "banana".
    const Case cases[] = {
        {"apple", "APPLE", 0, -1},  {"Apple", "banana", -1, -1}, {"Zoom", "apple", 1, 1},
        {"a_b", "ab", -1, -1},     {"item10", "item9", -1, -1}, {"9", "a", -1, -1},
        {"abc", "ab", 1, 1},        {"", "", 0, 0},
    };
    // Only the sign of a comparison result is defined, so any negative or positive value is
    // reduced to -1 or 1.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ci, sign(lstrcmpiA(c.a, c.b))) << c.a << " / " << c.b;
        EXPECT_EQ(c.cs, sign(lstrcmpA(c.a, c.b))) << c.a << " / " << c.b;
        // Swapping the arguments must flip the case-insensitive sign, which checks the order is
        // consistent both ways.
        EXPECT_EQ(-c.ci, sign(lstrcmpiA(c.b, c.a))) << c.a << " / " << c.b;
    }
}

TEST(TextTest, CopyFunctionsTruncateAndTerminate) {
    char buf[8];
    // The count 5 includes the terminator, so only "Lume" is copied and then terminated; the
    // destination pointer is returned.
    EXPECT_EQ(buf, lstrcpynA(buf, "Lumetra NT", 5));
    EXPECT_STREQ("Lume", buf);
    lstrcpyA(buf, "ab");
    lstrcatA(buf, "cd");
    EXPECT_STREQ("abcd", buf);
    EXPECT_EQ(4, lstrlenA(buf));
    // A null string gives length 0, and copying into null returns null rather than writing
    // anything.
    EXPECT_EQ(0, lstrlenA(nullptr));
    EXPECT_EQ(nullptr, lstrcpyA(nullptr, "x"));
}

} // namespace

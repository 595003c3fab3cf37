// The pages' two text routines.
#include "text_format.h"

#include <cstdint>
#include <cstring>

namespace suite {

namespace {

// Saturating truncation of the rounded value into 32 bits.
int32_t Truncate(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return (int32_t)value;
}

// Unsigned text of `value` in `radix` (2 to 36, lower-case digits) into text[].
void UnsignedText(uint32_t value, int radix, char* text) {
    char digits[40];
    int n = 0;
    do {
        const uint32_t d = value % (uint32_t)radix;
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        value /= (uint32_t)radix;
    } while (value);
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = 0;
}

} // namespace

void StripAmpersand(char* text) {
    char* amp = text ? strchr(text, '&') : nullptr;
    if (amp) memmove(amp, amp + 1, strlen(amp + 1) + 1);
}

void FormatDecimal(double value, char* buffer, int radix, int digits) {
    if (radix < 2 || radix > 36) radix = 10;
    int32_t scale = 1;
    for (int i = 0; i < digits && scale <= INT32_MAX / radix; ++i) scale *= radix;
    // The sign is written apart and the magnitude rounded, so -1.5 reads "-1.5" and not as the
    // unsigned text of a negative word.
    const bool negative = value < 0;
    const int32_t n = Truncate((negative ? -value : value) * scale + 0.5);
    if (negative && n != 0) *buffer++ = '-';
    UnsignedText((uint32_t)(n / scale), radix, buffer);
    char* fraction = buffer + strlen(buffer);
    *fraction++ = '.';
    char rest[40];
    UnsignedText((uint32_t)(n % scale), radix, rest);
    for (int pad = digits - (int)strlen(rest); pad > 0; --pad) *fraction++ = '0';
    strcpy(fraction, rest);
}

} // namespace suite

// The page framework's two text routines, for the pages' texts and numbers.
#pragma once

namespace suite {

// Removes the first '&' of the text in place ("&&" leaves "&").
void StripAmpersand(char* text);

// Writes the value with `digits` fraction digits into `buffer`: n = |value| x radix^digits + 0.5,
// truncated; "-" for a negative value that does not round to 0, the integer part of
// n / radix^digits as unsigned text in `radix` (2 to 36, lower-case digits), ".", and n's
// remainder padded with "0" to `digits` characters (60.05, 10, 2 gives "60.05"; -1.5, 10, 1
// gives "-1.5"; with 0 digits the fraction is "0"). The buffer holds the sign, up to 32 digits,
// the point, the fraction and a terminator.
void FormatDecimal(double value, char* buffer, int radix, int digits);

} // namespace suite

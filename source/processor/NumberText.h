#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// The ASCII digits only, as a decimal number's text has them.
inline bool isDecimalDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Whether a text typed for a numeric value holds one: optional spaces and one
// sign, decimal digits with an optional fraction and exponent, and then
// nothing, a space, or the value's unit. juce::String::getFloatValue reads
// whatever it cannot read as 0, so without this a typo ("abc", "--5", "0x10")
// would set the value to 0 rather than leave it alone.
inline bool readsAsNumber (const juce::String& text, const juce::String& unit)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    auto digits = 0;

    for (; isDecimalDigit (*p); ++p)
        ++digits;

    if (*p == '.')
        for (++p; isDecimalDigit (*p); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;

        if (*exponent == '+' || *exponent == '-')
            ++exponent;

        if (isDecimalDigit (*exponent))
            for (p = exponent; isDecimalDigit (*p); ++p) {}
    }

    const juce::String rest (p);
    return rest.isEmpty() || juce::CharacterFunctions::isWhitespace (rest[0])
        || (unit.isNotEmpty() && rest.equalsIgnoreCase (unit));
}

// JUCE's reader of decimal text (juce::String::getDoubleValue, and juce::var
// when it turns text into a number) gathers an exponent's digits in an int,
// which overflows on a text such as "1e3000000000": undefined behaviour, on
// text that comes from a host or a project file. It also gives an infinity
// for a zero with an exponent beyond a double's range ("0e400"), where zero
// times anything is zero. So an exponent of more than nine significant digits
// is written as 999999999, which JUCE reads as the same infinity or zero, and
// the exponent of a mantissa without a nonzero digit is written as 0; every
// other text stays as it is. One pass over the text, whatever its length.
inline juce::String withBoundedExponents (const juce::String& text)
{
    const auto* const begin = text.toRawUTF8();
    const auto* const end = begin + text.getNumBytesAsUTF8();

    std::string result;
    const auto* copiedUpTo = begin;

    // The run of digits and one point just before the character at p.
    auto mantissaHasDigits = false;
    auto mantissaIsZero = true;
    auto pointSeen = false;

    for (const auto* p = begin; p < end;)
    {
        const auto c = *p;

        if (isDecimalDigit (c))
        {
            mantissaHasDigits = true;
            mantissaIsZero = mantissaIsZero && c == '0';
            ++p;
            continue;
        }

        if (c == '.' && ! pointSeen)
        {
            pointSeen = true;
            ++p;
            continue;
        }

        const auto zeroMantissa = mantissaHasDigits && mantissaIsZero;
        mantissaHasDigits = false;
        mantissaIsZero = true;
        pointSeen = false;
        ++p;

        if (c != 'e' && c != 'E')
            continue;

        if (p < end && (*p == '+' || *p == '-'))
            ++p;

        const auto* const digits = p;
        auto significant = 0;

        for (; p < end && isDecimalDigit (*p); ++p)
            if (significant > 0 || *p != '0')
                ++significant;

        const char* replacement = nullptr;

        if (p > digits && zeroMantissa)
            replacement = "0";
        else if (significant > 9)
            replacement = "999999999";

        if (replacement != nullptr && std::string_view (digits, (size_t) (p - digits)) != replacement)
        {
            result.append (copiedUpTo, digits);
            result.append (replacement);
            copiedUpTo = p;
        }
    }

    if (copiedUpTo == begin)
        return text;

    result.append (copiedUpTo, end);
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

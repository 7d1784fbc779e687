#pragma once

#include <juce_core/juce_core.h>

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
// text that comes from a host or a project file. An exponent of more than
// nine significant digits is out of a double's range whatever the mantissa,
// so it is written as 999999999, which JUCE reads as the same infinity or
// zero; every other text stays as it is.
inline juce::String withBoundedExponents (const juce::String& text)
{
    if (! text.containsAnyOf ("eE"))
        return text;

    juce::String result;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        result += c;

        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            result += p.getAndAdvance();

        auto digits = p;
        auto significant = 0;

        for (; isDecimalDigit (*p); ++p)
            if (significant > 0 || *p != '0')
                ++significant;

        result += significant > 9 ? juce::String ("999999999") : juce::String (digits, p);
    }

    return result;
}

#pragma once

#include <cstddef>

// Whether bytes are well-formed UTF-8 as Unicode defines it: every sequence
// complete, with continuation bytes where they belong, in its shortest form,
// neither a surrogate nor beyond U+10FFFF. JUCE's own check looks at lead
// bytes only, so "\xC3d" passes it; a text from a host must pass this one.
inline bool isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* const end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        // The range of the second byte depends on the lead: it is what rules
        // out overlong forms, surrogates and code points past U+10FFFF.
        int following = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       following = 1;
        else if (lead == 0xe0)                  { following = 2; low = 0xa0; }
        else if (lead == 0xed)                  { following = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  following = 2;
        else if (lead == 0xf0)                  { following = 3; low = 0x90; }
        else if (lead == 0xf4)                  { following = 3; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  following = 3;
        else                                    return false;

        if (end - p < following || *p < low || *p > high)
            return false;

        for (++p; --following > 0; ++p)
            if (*p < 0x80 || *p > 0xbf)
                return false;
    }

    return true;
}

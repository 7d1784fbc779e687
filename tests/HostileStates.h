#pragma once

// Saved-state texts that once hung, exhausted or crashed the host, read past
// the block or corrupted the project. Each has the plug-in's own root element,
// so nothing but the text itself stands between it and the parameter.

#include <optional>
#include <string>
#include <vector>

struct HostileState
{
    const char* what;
    std::string text;
};

inline std::vector<HostileState> hostileStateTexts()
{
    std::string deep = "<Parameters>";
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";

    return {
        { "processing instruction inside an element", "<Parameters><?b?>c" },
        { "entity expansion",
          "<!DOCTYPE Parameters [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
          "<Parameters>&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;</Parameters>" },
        { "a DTD around a good document",
          "<!DOCTYPE Parameters><Parameters><PARAM id=\"level\" value=\"-30.0\"/></Parameters>" },
        { "deep nesting", deep },
        { "malformed UTF-8", "<Parameters>\xff" },
        { "malformed UTF-8 in an attribute", "<Parameters><PARAM id=\"level\" value=\"-30.0\" x=\"\xe2\x82\"/></Parameters>" },
        { "unterminated character reference", "<Parameters>&#x" },
        { "duplicate attribute", "<Parameters><PARAM id=\"level\" value=\"-30.0\" id=\"x\"/></Parameters>" },
        // Well-formed XML, but the next save would hold names JUCE's parser refuses.
        { "a non-ASCII element name", "<Parameters><PAR\xc3\x84M id=\"level\" value=\"-30.0\"/></Parameters>" },
        { "a non-ASCII attribute name", "<Parameters><PARAM id=\"level\" value=\"-30.0\" \xc3\xa9=\"1\"/></Parameters>" },
    };
}

// Texts of about a megabyte, as large as a saved state may be, each of a
// shape that makes a reader whose every step grows with what it has already
// read take minutes: such a reader once took four minutes over the many
// children. Each sets "level" to the level it names, or is refused whole.
struct LargeState
{
    const char* what;
    std::string text;
    std::optional<float> levelDb; // none: refused
};

// A megabyte, just within what a state may hold, in an optimised build. A
// debug or sanitizer build runs some fifty times slower, so it reads an
// eighth of that: a growing step still takes it minutes, a steady one seconds.
#ifdef NDEBUG
constexpr size_t largeStateBytes = (1u << 20) - 64;
#else
constexpr size_t largeStateBytes = (1u << 17) - 64;
#endif

inline std::vector<LargeState> largeStateTexts (size_t bytes = largeStateBytes)
{
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters>)";
    const std::string level = R"(<PARAM id="level" value="-6"/>)";
    const std::string tail = "</Parameters>";

    const auto repeated = [&] (const std::string& before, auto&& item, const std::string& after)
    {
        auto text = head + before;
        for (size_t i = 0; text.size() + after.size() + tail.size() < bytes; ++i)
            text += item (i);
        return text + after + tail;
    };
    const auto same = [] (std::string s) { return [s] (size_t) { return s; }; };
    const auto numbered = [] (const char* before, const char* after)
    {
        return [=] (size_t i) { return before + std::to_string (i) + after; };
    };

    // As deep as a state may be: 32 levels, the root's among them.
    std::string deep;
    for (int i = 0; i < 30; ++i)
        deep += "<d>";
    std::string deepEnd;
    for (int i = 0; i < 30; ++i)
        deepEnd += "</d>";

    return {
        { "many children", repeated (level, same ("<a/>"), ""), -6.0f },
        { "many text runs between children", repeated (level, same ("<a/>x"), ""), -6.0f },
        { "many children deep down", repeated (level + deep, same ("<a/>"), deepEnd), -6.0f },
        { "many children naming the level", repeated ("", same (R"(<PARAM id="level" value="-1"/>)"), level), -6.0f },
        { "a level of many 'e's", head + R"(<PARAM id="level" value=")" + std::string (bytes - 200, 'e') + R"("/>)" + tail, 0.0f },
        { "many attributes", repeated ("<PARAM id=\"level\" value=\"-6\"", numbered (" a", "=\"\""), "/>"), std::nullopt },
        { "many names", repeated (level, numbered ("<n", "/>"), ""), std::nullopt },
    };
}

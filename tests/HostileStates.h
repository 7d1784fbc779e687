#pragma once

// Saved-state texts that once hung, exhausted or crashed the host, read past
// the block or corrupted the project. Each has the plug-in's own root element,
// so nothing but the text itself stands between it and the parameter.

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

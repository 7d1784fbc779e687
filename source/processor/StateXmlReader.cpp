#include "StateXmlReader.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

// JUCE's own parser reads a name as a run of ASCII letters, digits and
// "_-.:" (beyond ASCII it asks the C library, whose answer depends on the
// locale). A tree that keeps any other name is written back into a state
// that JUCE-based readers, this plug-in's older versions among them, refuse.
bool isNameJuceReads (const XML_Char* name)
{
    if (name == nullptr || *name == 0)
        return false;

    for (auto* c = name; *c != 0; ++c)
    {
        const auto ch = (unsigned char) *c;
        const auto isAsciiLetterOrDigit = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');

        if (! isAsciiLetterOrDigit && ch != '_' && ch != '-' && ch != '.' && ch != ':')
            return false;
    }

    return true;
}

// Builds the tree as JUCE's parser does: attributes in document order, one
// text element per run of character data (comments do not split a run)
// unless the run is only whitespace, one text element per CDATA section.
// Every step costs the same however large the tree already is: an
// XmlElement appends a child by walking its list of children, so each
// element's children wait in a list of their own until it closes and are
// then put in front, last first.
class TreeBuilder
{
public:
    // The names the plug-in adds to a state it has read count from the
    // start, so that what it saves is always within the limit too.
    TreeBuilder() : parser (XML_ParserCreate ("UTF-8")), names ({ "PARAM", "id", "value" })
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        // The plug-in never writes a DTD; refusing them leaves no entity to expand.
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDecl);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    std::unique_ptr<juce::XmlElement> run (const char* document, size_t numBytes)
    {
        if (parser == nullptr)
            return {};

        const auto status = XML_Parse (parser, document, (int) numBytes, XML_TRUE);
        const auto stoppedAfterRoot = status == XML_STATUS_ERROR && XML_GetErrorCode (parser) == XML_ERROR_ABORTED && rootClosed;

        if (failed || ! rootClosed || (status != XML_STATUS_OK && ! stoppedAfterRoot))
            return {};

        return std::move (root);
    }

private:
    static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void fail()
    {
        failed = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // An element being read, and the children it has so far.
    struct OpenElement
    {
        juce::XmlElement* element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        open.back().children.push_back (std::move (child));
    }

    // JUCE keeps each name once for the whole process, in a sorted array that
    // a new name is inserted into: thousands of distinct names cost time in
    // proportion to their square, and the memory stays.
    bool isNameWithinLimit (const XML_Char* name)
    {
        if (names.size() < StateXmlReader::maxDistinctNames)
        {
            names.insert (name);
            return true;
        }

        return names.count (name) > 0;
    }

    void flushText()
    {
        if (text.getDataSize() > 0 && ! open.empty())
        {
            auto content = juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) text.getDataSize());

            if (content.containsNonWhitespaceChars())
                addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
        }

        text.reset();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = from (userData);

        if (self.failed)
            return;

        self.flushText();

        if ((int) self.open.size() >= StateXmlReader::maxDepth || ! isNameJuceReads (name) || ! self.isNameWithinLimit (name))
        {
            self.fail();
            return;
        }

        int numAttributes = 0;

        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            if (++numAttributes > StateXmlReader::maxAttributes || ! isNameJuceReads (a[0]) || ! self.isNameWithinLimit (a[0]))
            {
                self.fail();
                return;
            }
        }

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        // Expat has already refused duplicate names. Setting one searches the
        // element's list, which the limit above keeps short.
        for (auto** a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));

        auto* const raw = element.get();

        if (self.open.empty())
            self.root = std::move (element);
        else
            self.addChild (std::move (element));

        self.open.push_back ({ raw, {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = from (userData);

        if (self.failed || self.open.empty())
            return;

        self.flushText();

        auto& closing = self.open.back();

        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        self.open.pop_back();

        // JUCE reads the first element and ignores what follows it.
        if (self.open.empty())
        {
            self.rootClosed = true;
            XML_StopParser (self.parser, XML_FALSE);
        }
    }

    static void XMLCALL characterData (void* userData, const XML_Char* s, int length)
    {
        auto& self = from (userData);

        if (! self.failed && length > 0)
            self.text.write (s, (size_t) length);
    }

    static void XMLCALL startCdata (void* userData)
    {
        auto& self = from (userData);

        if (! self.failed)
            self.flushText();
    }

    static void XMLCALL endCdata (void* userData)
    {
        auto& self = from (userData);

        if (self.failed || self.open.empty())
            return;

        // A CDATA section is kept as it stands, even when empty or blank.
        self.addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
            juce::String::fromUTF8 (static_cast<const char*> (self.text.getData()), (int) self.text.getDataSize()))));
        self.text.reset();
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        from (userData).fail();
    }

    static void XMLCALL entityDecl (void* userData, const XML_Char*, int, const XML_Char*, int,
                                    const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        from (userData).fail();
    }

    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    std::unordered_set<std::string> names;
    juce::MemoryOutputStream text;
    bool failed = false;
    bool rootClosed = false;

    JUCE_DECLARE_NON_COPYABLE (TreeBuilder)
};
} // namespace

std::unique_ptr<juce::XmlElement> StateXmlReader::parse (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};

    // The text ends where a C string would, as it always has for this state.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    if (numBytes == 0 || numBytes > maxTextBytes)
        return {};

    TreeBuilder builder;
    return builder.run (text, numBytes);
}

std::unique_ptr<juce::XmlElement> StateXmlReader::fromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    return parse (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, textLength));
}

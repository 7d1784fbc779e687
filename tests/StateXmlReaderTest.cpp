#include "processor/StateXmlReader.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> read (const std::string& text)
{
    return StateXmlReader::parse (text.data(), text.size());
}

juce::String written (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

// For the documents JUCE's writer produces, and well-formed XML generally,
// the tree is the one JUCE's own parser builds.
TEST (StateXmlReader, BuildsTheTreeJucesParserBuilds)
{
    juce::XmlElement made ("Parameters");
    auto* child = made.createNewChildElement ("PARAM");
    child->setAttribute ("id", "level");
    child->setAttribute ("value", -12.30000019073486);
    made.createNewChildElement ("Extra")->setAttribute ("text", juce::String::fromUTF8 ("a < b & \"c\" > d\ttab\nline\r\xc3\xa9"));
    made.createNewChildElement ("Body")->addTextElement ("some text & more");

    const std::string documents[] = {
        made.toString (juce::XmlElement::TextFormat().singleLine()).toStdString(),
        made.toString().toStdString(), // indented, with line breaks
        R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value="0.0"/></Parameters>)",
        "<r a='1' b=\"&#x41;&#66;&amp;&lt;&gt;&quot;&apos;\">  text <!-- c --> more <![CDATA[<raw> ]]> tail <x/>\r\n</r>",
        "<r><![CDATA[   ]]><![CDATA[]]></r>",
        "<r>\xe2\x82\xac \xf0\x9f\x8e\xb5</r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xc3\xa9</r>", // always read as UTF-8, as before
        "<!-- before --><?pi here?><r/> <!-- after -->",
        "<a:b xmlns:a='urn:x' a:c='d'/>",
        "<r><a i='1'><b/>t<c/>u</a><a i='2'/>v<![CDATA[w]]><a i='3'/>y</r>",
    };

    for (const auto& doc : documents)
    {
        const auto ours = read (doc);
        const auto juces = juce::parseXML (juce::String::fromUTF8 (doc.data(), (int) doc.size()));
        ASSERT_NE (juces, nullptr) << doc;
        ASSERT_NE (ours, nullptr) << doc;
        EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << doc << "\n" << written (*ours) << "\n" << written (*juces);
        EXPECT_EQ (written (*ours), written (*juces)) << doc;
    }

    // What follows the root element is ignored, as it always was; so is the
    // block's own zero byte when the length covers it.
    const std::string trailing ("<r a='1'/>junk<", 14);
    EXPECT_NE (read (trailing), nullptr);
    const std::string withZero ("<r a='1'/>\0<b/>", 15);
    ASSERT_NE (read (withZero), nullptr);
    EXPECT_EQ (written (*read (withZero)), "<r a=\"1\"/>");
}

// Hostile documents, each of which once hung, exhausted or crashed the host
// or corrupted the project, yield no tree.
TEST (StateXmlReader, RefusesWhatIsNotAWellFormedDocumentOfItsOwn)
{
    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";

    std::string tooDeep, deepEnough;
    for (int i = 0; i < StateXmlReader::maxDepth + 1; ++i)
        tooDeep += "<a>";
    for (int i = 0; i < StateXmlReader::maxDepth + 1; ++i)
        tooDeep += "</a>";
    for (int i = 0; i < StateXmlReader::maxDepth; ++i)
        deepEnough += "<a>";
    for (int i = 0; i < StateXmlReader::maxDepth; ++i)
        deepEnough += "</a>";

    const struct { const char* what; std::string text; } cases[] = {
        { "processing instruction inside an element", "<a><?b?>c" },
        { "processing instruction inside the state's root", "<Parameters><?b?>c" },
        { "entity expansion", "<!DOCTYPE a [<!ENTITY b \"bbbbbbbbbbbbbbbb\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><a>&d;&d;&d;&d;&d;&d;&d;&d;</a>" },
        { "any DTD", "<!DOCTYPE a><a/>" },
        { "deep nesting", deep },
        { "nesting beyond the limit", tooDeep },
        { "malformed UTF-8", "<a>\xff" },
        { "malformed UTF-8 in a closed element", "<a>\xff</a>" },
        { "overlong UTF-8", "<a>\xc0\xaf</a>" },
        { "missing continuation byte", "<a b='\xe2\x82'/>" },
        { "unterminated character reference", "<a>&#x" },
        { "character reference to a forbidden character", "<a>&#0;</a>" },
        { "unknown entity", "<a>&nope;</a>" },
        { "duplicate attribute", R"(<PARAM id="level" value="-30.0" id="x"/>)" },
        { "non-ASCII root name", "<\xc3\xa9/>" },
        { "non-ASCII child name", "<a><b\xc3\xa9/></a>" },
        { "non-ASCII attribute name", "<a \xc3\xa9='1'/>" },
        { "unclosed root", "<a><b/>" },
        { "mismatched tags", "<a></b>" },
        { "no element", "   " },
        { "empty", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (read (c.text), nullptr) << c.what;

    EXPECT_NE (read (deepEnough), nullptr);

    std::string large = "<a>" + std::string (StateXmlReader::maxTextBytes, ' ') + "</a>";
    EXPECT_EQ (read (large), nullptr);
}

// Limits that keep the cost of any document in proportion to its length: at
// each a document is read, one past it refused. A name counts once, however
// often it is used, element and attribute names share one count, and the
// three names the plug-in adds to a state count from the start.
TEST (StateXmlReader, RefusesMoreAttributesOrNamesThanItsLimits)
{
    const auto withAttributes = [] (int count)
    {
        std::string text = "<r";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=''";
        return text + "/>";
    };

    EXPECT_NE (read (withAttributes (StateXmlReader::maxAttributes)), nullptr);
    EXPECT_EQ (read (withAttributes (StateXmlReader::maxAttributes + 1)), nullptr);

    const auto withNames = [] (size_t count, const std::string& root) // root, "x" and count - 1 more
    {
        std::string text = "<" + root + ">";
        for (size_t i = 1; i < count; ++i)
            text += (i % 2 == 0 ? "<e" : "<x a") + std::to_string (i) + (i % 2 == 0 ? "/>" : "=''/>");
        return text + "</" + root + ">";
    };

    // Odd-numbered names are attributes of elements named "x".
    EXPECT_NE (read (withNames (StateXmlReader::maxDistinctNames - 4, "r")), nullptr);
    EXPECT_EQ (read (withNames (StateXmlReader::maxDistinctNames - 3, "r")), nullptr);
    EXPECT_NE (read (withNames (StateXmlReader::maxDistinctNames - 3, "PARAM")), nullptr);

    std::string reused = "<r>";
    for (size_t i = 0; i < 4 * StateXmlReader::maxDistinctNames; ++i)
        reused += "<a b=''/>";
    EXPECT_NE (read (reused + "</r>"), nullptr);
}

TEST (StateXmlReader, ReadsJucesBinaryBlockByItsRules)
{
    const auto block = [] (const std::string& text, juce::int64 length, juce::uint32 magic = 0x21324356u)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const auto fromBinary = [] (const juce::MemoryBlock& b, int size = -1)
    {
        return StateXmlReader::fromBinary (b.getData(), size < 0 ? (int) b.getSize() : size);
    };

    const std::string doc = "<r a='1'/>";
    EXPECT_NE (fromBinary (block (doc, (juce::int64) doc.size())), nullptr);
    EXPECT_NE (fromBinary (block (doc, 100000)), nullptr);      // length beyond the data
    EXPECT_EQ (fromBinary (block (doc, 5)), nullptr);           // length cuts the document
    EXPECT_EQ (fromBinary (block (doc, 0)), nullptr);
    EXPECT_EQ (fromBinary (block (doc, 0x80000010ll)), nullptr); // negative
    EXPECT_EQ (fromBinary (block (doc, (juce::int64) doc.size(), 0x21324357u)), nullptr);
    EXPECT_EQ (fromBinary (block (doc, (juce::int64) doc.size()), 8), nullptr);
    EXPECT_EQ (StateXmlReader::fromBinary (nullptr, 100), nullptr);
}

#include "DataFile.h"
#include "FileSystem.h"
#include "MemoryFileSystem.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlNode.h"
#include "XmlParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<XmlDocument> parse(const std::string& text)
{
    DataFile file("test.xml", text.data(), static_cast<int>(text.size()));
    return std::unique_ptr<XmlDocument>(parseXml(&file));
}

}

TEST(XmlParser, DeclarationTexts)
{
    const struct {
        const char* text;
        const char* version;
        const char* encoding;
        const char* standalone;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a/>", "1.0", "ISO-8859-1", ""},
        {"<a/>", "1.0", "", ""},
        {"<?xml encoding=\"UTF-8\" standalone=\"yes\"?><a/>", "", "UTF-8", "yes"},
        {"<!-- first --><?xml version=\"1.1\"?><a/>", "1.0", "", ""},   // not the first node
    };
    for (const auto& c : cases) {
        std::unique_ptr<XmlDocument> document = parse(c.text);
        ASSERT_NE(document, nullptr) << c.text;
        EXPECT_EQ(document->version(), c.version) << c.text;
        EXPECT_EQ(document->encoding(), c.encoding) << c.text;
        EXPECT_EQ(document->standalone(), c.standalone) << c.text;
        ASSERT_NE(document->root(), nullptr) << c.text;
        EXPECT_EQ(document->root()->name(), "a");
    }
}

TEST(XmlParser, ConvertsElementsTextsCommentsAndLinks)
{
    std::unique_ptr<XmlDocument> document = parse(
        "<!-- before -->\n"
        "<content>\n"
        "  <tickTime>42</tickTime>\n"
        "  <!-- ships follow -->\n"
        "  <ship name=\"Blue\" speed=\"1.5\" count=\"3\"><mesh>blue.cmsh</mesh></ship>\n"
        "</content>\n"
        "<second/>\n");
    ASSERT_NE(document, nullptr);
    XmlNode* root = document->root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type(), XmlNode::elementNode);
    EXPECT_EQ(root->name(), "content");
    EXPECT_EQ(root->parent(), nullptr);
    ASSERT_EQ(root->childCount(), 3);   // the comment before the root is dropped

    XmlNode* tick = root->child(0);
    EXPECT_EQ(tick->text(), "");
    ASSERT_EQ(tick->childCount(), 1);
    XmlNode* value = tick->child(0);
    EXPECT_EQ(value->type(), XmlNode::textNode);
    EXPECT_EQ(value->name(), "xml.text");
    EXPECT_EQ(value->text(), "42");
    EXPECT_EQ(value->textAsInt(), 42);
    EXPECT_EQ(value->parent(), tick);

    XmlNode* comment = root->child(1);
    EXPECT_EQ(comment->type(), XmlNode::commentNode);
    EXPECT_EQ(comment->name(), "xml.comment");
    EXPECT_EQ(comment->text(), " ships follow ");

    XmlNode* ship = root->child(2);
    EXPECT_EQ(tick->nextSibling(), comment);
    EXPECT_EQ(comment->nextSibling(), ship);
    EXPECT_EQ(ship->nextSibling(), nullptr);
    ASSERT_EQ(ship->attributeCount(), 3);
    EXPECT_EQ(ship->attribute(0)->name(), "name");
    EXPECT_EQ(ship->attribute(1)->name(), "speed");
    EXPECT_EQ(ship->attribute(2)->name(), "count");
    EXPECT_EQ(root->findElement("mesh")->child(0)->text(), "blue.cmsh");
    EXPECT_EQ(root->findElement("xml.comment"), comment);
    EXPECT_EQ(root->findElement("second"), nullptr);   // only the first top-level element
}

TEST(XmlParser, TextWithoutElementsGivesAnEmptyDocument)
{
    for (const char* text : {"", "   \n", "<!-- only a comment -->", "<?xml version=\"1.0\"?>"}) {
        std::unique_ptr<XmlDocument> document = parse(text);
        ASSERT_NE(document, nullptr) << '"' << text << '"';
        EXPECT_EQ(document->root(), nullptr) << '"' << text << '"';
    }
}

TEST(XmlParser, MalformedTextGivesNull)
{
    const char* cases[] = {
        "<content><ship></content>",        // mismatched end tag
        "<content>",                        // never closed
        "<content attr=\"open></content>",  // unterminated attribute
        "<a><b></b>",                       // truncated
        // UTF-8 text whose last byte leads a four-byte character: TinyXML
        // steps past the end of the text (found by fuzzing; the engine
        // pads the text with zeros so the step lands on one).
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>b\xF4",
        "\xEF\xBB\xBF<a>b\xF4",
    };
    for (const char* text : cases)
        EXPECT_EQ(parse(text), nullptr) << text;
}

TEST(XmlParser, NestingIsBounded)
{
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<n a=\"/>\"><!-- <x> --><![CDATA[<y>]]><leaf/>";
        for (int i = 0; i < depth; ++i)
            text += "</n>";
        return text;
    };
    std::unique_ptr<XmlDocument> fine = parse(nested(200));
    ASSERT_NE(fine, nullptr);
    EXPECT_NE(fine->root()->findElement("leaf"), nullptr);
    // Deep enough to exhaust the stack of a recursive parser.
    EXPECT_EQ(parse(nested(200000)), nullptr);
    // Constructs that hide elements from a careless count: end tags before
    // the first element close nothing, and the parser ends a "<?" tag at its
    // first '>' (a declaration at its first '>' outside a quoted version,
    // encoding or standalone value).
    const struct {
        const char* before;   // written before each nested element
        const char* element;
    } hiding[] = {
        {"</x>", "<n>"},
        {"", "<?p ><n>?>"},
        {"", "<?xml a=\"><n>"},
        {"", "<?XML version=\"a\" b=\"><n>"},
    };
    for (const auto& h : hiding) {
        std::string text;
        for (int i = 0; i < 300; ++i)
            text += h.before;
        text += "<r>";
        for (int i = 0; i < 300; ++i)
            text += h.element;
        for (int i = 0; i < 300; ++i)
            text += "</n>";
        text += "</r>";
        EXPECT_EQ(parse(text), nullptr) << h.element;
    }
    // A quoted declaration value may hold what looks like tags.
    std::unique_ptr<XmlDocument> quoted =
        parse("<r><?xml version=\"></r><r>\"?><leaf/></r>");
    ASSERT_NE(quoted, nullptr);
    EXPECT_NE(quoted->root()->findElement("leaf"), nullptr);
}

TEST(XmlParser, LeavesTheFileToItsOwnerAndReadsPaths)
{
    // No terminating zero in the file's bytes: the parser must not read past them.
    const char text[] = {'<', 'a', '>', '1', '<', '/', 'a', '>'};
    DataFile file("exact.xml", text, sizeof text);
    std::unique_ptr<XmlDocument> document(parseXml(&file));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->root()->child(0)->text(), "1");
    EXPECT_EQ(file.size(), 8);
    EXPECT_EQ(std::memcmp(file.data(), text, sizeof text), 0);
    EXPECT_EQ(parseXml(nullptr), nullptr);

    MemoryFileSystem files;
    files.add("content.xml", "<content><speed>2.5</speed></content>");
    FileSystem::setInstance(&files);
    std::unique_ptr<XmlDocument> fromPath(parseXmlFile("content.xml"));
    std::unique_ptr<XmlDocument> missing(parseXmlFile("missing.xml"));
    FileSystem::setInstance(nullptr);
    ASSERT_NE(fromPath, nullptr);
    EXPECT_DOUBLE_EQ(fromPath->root()->findElement("speed")->child(0)->textAsFloat(), 2.5);
    EXPECT_EQ(missing, nullptr);
}

// Whatever the encoding the author's editor wrote, the tree holds the
// ISO 8859-1 bytes the fonts are made of: "é" is the one byte 0xE9.
TEST(XmlParser, EveryCommonEncodingGivesIso88591Texts)
{
    const std::string latin1Declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const std::string utf8Declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"ISO 8859-1, declared", latin1Declared + "<t a=\"\xE9\">Pr\xE9parez \xE0</t>"},
        {"ISO 8859-1, undeclared and not UTF-8", "<t a=\"\xE9\">Pr\xE9parez \xE0</t>"},
        {"windows-1252, declared", "<?xml version='1.0' encoding='windows-1252'?><t a=\"\xE9\">Pr\xE9parez \xE0</t>"},
        {"UTF-8, declared", utf8Declared + "<t a=\"\xC3\xA9\">Pr\xC3\xA9parez \xC3\xA0</t>"},
        {"UTF-8, byte-order mark", "\xEF\xBB\xBF<t a=\"\xC3\xA9\">Pr\xC3\xA9parez \xC3\xA0</t>"},
        {"UTF-8, mark and declaration", "\xEF\xBB\xBF" + utf8Declared + "<t a=\"\xC3\xA9\">Pr\xC3\xA9parez \xC3\xA0</t>"},
        {"UTF-8, undeclared", "<t a=\"\xC3\xA9\">Pr\xC3\xA9parez \xC3\xA0</t>"},
        {"references in UTF-8", utf8Declared + "<t a=\"&#233;\">Pr&#233;parez &#xE0;</t>"},
        {"references in ISO 8859-1", latin1Declared + "<t a=\"&#xe9;\">Pr&#xE9;parez &#224;</t>"},
        {"CRLF line ends", "<?xml version=\"1.0\"?>\r\n<t a=\"\xC3\xA9\">\r\nPr\xC3\xA9parez \xC3\xA0</t>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<XmlDocument> document = parse(c.text);
        ASSERT_NE(document, nullptr);
        XmlNode* root = document->root();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->childCount(), 1);
        std::string text = root->child(0)->text();
        if (text[0] == '\n')
            text.erase(0, 1);
        EXPECT_EQ(text, "Pr\xE9parez \xE0");
        ASSERT_EQ(root->attributeCount(), 1);
        EXPECT_EQ(root->attribute(0)->value(), "\xE9");
    }
}

// Text that is not well-formed XML, a character the game's texts cannot
// hold and an encoding that is not read are refused, saying where and why.
TEST(XmlParser, RefusalsSayTheLineColumnAndReason)
{
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"undefined entity", "<a>\n  <b>Pr&eacute;parez</b>\n</a>", "line 2, column 8: undefined entity \"&eacute;\""},
        {"bare ampersand", "<a>\n<b>X & V</b></a>", "line 2, column 6: an '&' that starts no reference"},
        {"ampersand in a value", "<a v=\"1&2\"/>", "line 1, column 8: an '&' that starts no reference"},
        {"reference to no character", "<a>&#0;</a>", "line 1, column 4: a character reference to U+0000"},
        {"character outside ISO 8859-1", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <price>5 \xE2\x82\xAC</price></a>",
         "line 3, column 12: element \"price\" holds the character \"\xE2\x82\xAC\" (U+20AC)"},
        {"reference outside ISO 8859-1", "<a>\n<price>5 &#8364;</price></a>",
         "line 2, column 10: element \"price\" holds the character \"\xE2\x82\xAC\" (U+20AC)"},
        {"windows-1252 euro", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><price>5 \x80</price>",
         "line 1, column 55: element \"price\" holds the character \"\xE2\x82\xAC\" (U+20AC)"},
        {"value outside ISO 8859-1", "<a\n name=\"\xCE\xA9\"/>", "line 2, column 8: attribute \"name\" of element \"a\" holds the character \"\xCE\xA9\" (U+03A9)"},
        {"not UTF-8 as declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xE9</a>",
         "line 2, column 4: the byte 0xE9 is not UTF-8"},
        {"a control character", "<a>\x01</a>", "line 1, column 4: the character U+0001, which XML does not allow"},
        {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "line 1, column 1: the text is UTF-16, which is not read"},
        {"UTF-16 without a mark", std::string("\0<\0a\0/\0>", 8), "line 1, column 1: the text is UTF-16"},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", "line 1, column 1: encoding \"Shift_JIS\" is not read"},
        {"internal subset", "<!DOCTYPE a [\n<!ENTITY e \"x\">]>\n<a>&e;</a>", "line 1, column 13: a document type declaration with an internal subset"},
        {"mismatched end tag", "<a>\n  <b>x</c>\n</a>", "line 2, column 7: the end tag </c> comes before the end of element <b>, opened on line 2,"},
        {"not closed", "<a>\n  <b>x</b>", "line 2, column 11: the text ends before element <a>, opened on line 1, is closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFile file("test.xml", c.text.data(), static_cast<int>(c.text.size()));
        std::string problem = "not set";
        testing::internal::CaptureStderr();
        std::unique_ptr<XmlDocument> document(parseXml(&file, &problem));
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(document == nullptr) << "the text was taken";
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        EXPECT_EQ(printed, "") << "the caller tells the player";
    }
}

// A text is all of its pieces: text and CDATA sections come through as
// text nodes, with their white space, beside comments and instructions.
TEST(XmlParser, TextPiecesKeepTheirWhiteSpace)
{
    std::unique_ptr<XmlDocument> document =
        parse("<t>Pr\xE9parez-<![CDATA[vous <&>]]> \xE0 <!-- no --> d\xE9<?pi x?>coller </t>");
    ASSERT_NE(document, nullptr);
    XmlNode* t = document->root();
    std::vector<std::string> pieces;
    for (int i = 0; i < t->childCount(); ++i)
        pieces.push_back(std::to_string(t->child(i)->type()) + ":" + t->child(i)->text());
    EXPECT_EQ(pieces, (std::vector<std::string>{"4:Pr\xE9parez-", "4:vous <&>", "4: \xE0 ", "3: no ", "4: d\xE9", "0:",
                                                "4:coller "}));
}

// An instruction ends at "?>", a CDATA section at "]]>", a quoted value at
// its quote: what looks like markup inside them is not read as such.
TEST(XmlParser, MarkupInsideInstructionsSectionsAndValuesStaysThere)
{
    std::unique_ptr<XmlDocument> document =
        parse("<a v=\"x>y/>\"><?x > &bad; ?><b><![CDATA[?>]]></b><?xml-x version=\"?><c/>\"?></a>");
    ASSERT_NE(document, nullptr);
    XmlNode* a = document->root();
    // Python's XML reader: a.text None, children b (text "?>") and c (tail
    // "\"?>"), the instruction "xml-x" ending inside what looks quoted.
    ASSERT_EQ(a->childCount(), 5);
    EXPECT_EQ(a->child(0)->type(), XmlNode::otherNode) << "no text beside the instruction";
    EXPECT_EQ(a->child(1)->child(0)->text(), "?>");
    EXPECT_EQ(a->child(2)->type(), XmlNode::otherNode);
    EXPECT_EQ(a->child(3)->name(), "c");
    EXPECT_EQ(a->child(4)->text(), "\"?>");
    EXPECT_EQ(a->attribute(0)->value(), "x>y/>");
}

#include "XmlParser.h"

#include "DataFile.h"
#include "FileSystem.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlInput.h"
#include "XmlNode.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Deeper nesting than this is refused before TinyXML, which parses (and the
// engine converts, searches and deletes) recursively, could exhaust the stack.
const int maxNesting = 256;
// Zeros after the text (see TinyXmlParser::parse).
const size_t textPadding = 8;

size_t skipPast(std::string_view text, size_t at, std::string_view end)
{
    size_t found = text.find(end, at);
    return found == std::string_view::npos ? text.size() : found + end.size();
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char c = text[at + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != word[k])
            return false;
    }
    return true;
}

// Where TinyXML ends a construct that starts with "<?": an XML declaration
// ("<?xml", any case) at its first '>' outside the quoted values of its
// version, encoding and standalone attributes; anything else at its first
// '>'. Where TinyXML would give up, scanning simply goes on, which can only
// count more.
size_t skipQuestionMarkTag(std::string_view text, size_t at)
{
    const size_t n = text.size();
    if (!startsWithNoCase(text, at, "<?xml"))
        return skipPast(text, at + 2, ">");
    size_t i = at + 5;
    while (i < n) {
        if (text[i] == '>')
            return i + 1;
        while (i < n && isSpace(text[i]))
            ++i;
        if (startsWithNoCase(text, i, "version") || startsWithNoCase(text, i, "encoding") ||
            startsWithNoCase(text, i, "standalone")) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                             static_cast<unsigned char>(text[i]) >= 127 || text[i] == '_' ||
                             text[i] == '-' || text[i] == '.' || text[i] == ':'))
                ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            if (i >= n || text[i] != '=')
                return i;
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                i = skipPast(text, i + 1, text.substr(i, 1));
            } else {
                while (i < n && !isSpace(text[i]) && text[i] != '/' && text[i] != '>') {
                    if (text[i] == '"' || text[i] == '\'')
                        return i;
                    ++i;
                }
            }
        } else {
            while (i < n && text[i] != '>' && !isSpace(text[i]))
                ++i;
        }
    }
    return n;
}

// The deepest element nesting of the text, from its tags alone.
int nestingDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    size_t i = 0;
    size_t n = text.size();
    auto startsWith = [&](size_t at, std::string_view prefix) {
        return text.compare(at, prefix.size(), prefix) == 0;
    };
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        char next = i + 1 < n ? text[i + 1] : '\0';
        if (startsWith(i, "<!--")) {
            i = skipPast(text, i + 4, "-->");
        } else if (startsWith(i, "<![CDATA[")) {
            i = skipPast(text, i + 9, "]]>");
        } else if (next == '?') {
            i = skipQuestionMarkTag(text, i);
        } else if (next == '!') {
            i = skipPast(text, i + 2, ">");
        } else if (next == '/') {
            // An end tag outside every element closes nothing (the parser
            // keeps it as an unknown node).
            if (depth > 0)
                --depth;
            i = skipPast(text, i + 2, ">");
        } else {
            // A start tag: find its end outside quoted attribute values.
            char quote = 0;
            char previous = 0;
            ++i;
            while (i < n && (quote || text[i] != '>')) {
                if (quote && text[i] == quote)
                    quote = 0;
                else if (!quote && (text[i] == '"' || text[i] == '\''))
                    quote = text[i];
                previous = text[i];
                ++i;
            }
            if (previous != '/' && ++depth > deepest)
                deepest = depth;
            if (i < n)
                ++i;
        }
    }
    return deepest;
}

// TinyXML's reason for refusing a text, as the player reads it.
std::string parserReason(const TiXmlDocument& parsed)
{
    switch (parsed.ErrorId()) {
    case TiXmlBase::TIXML_ERROR_PARSING_ELEMENT:
    case TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME:
        return "a tag that does not parse";
    case TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE:
        return "an element that is not closed";
    case TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES:
        return "an attribute that does not parse";
    case TiXmlBase::TIXML_ERROR_READING_END_TAG:
        return "an end tag that does not close its element";
    case TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN:
        return "a '<!' or '<?' construct that does not end";
    case TiXmlBase::TIXML_ERROR_PARSING_COMMENT:
        return "a comment that does not end";
    case TiXmlBase::TIXML_ERROR_PARSING_DECLARATION:
        return "an XML declaration that does not parse";
    case TiXmlBase::TIXML_ERROR_EMBEDDED_NULL:
        return "the text ends inside its markup";
    case TiXmlBase::TIXML_ERROR_PARSING_CDATA:
        return "a CDATA section that does not end";
    default:
        return std::string("not XML (") + parsed.ErrorDesc() + ")";
    }
}

}

XmlParser::~XmlParser()
{
}

TinyXmlParser::~TinyXmlParser()
{
}

XmlDocument* TinyXmlParser::parse(const DataFile* file)
{
    problem_.clear();
    if (!file)
        return nullptr;

    XmlInput input;
    if (!input.prepare(file->data(), static_cast<size_t>(file->size())))
        return refuse(file, input.problem());
    const std::string& prepared = input.text();
    if (nestingDepth(prepared) > maxNesting)
        return refuse(file, "elements nested deeper than " + std::to_string(maxNesting) + " levels");

    // TinyXML reads a zero-terminated text. It steps over a UTF-8 character
    // as a whole, so a lead byte at the end of the text would take it up to
    // three bytes past the terminating zero: more zeros stop it there.
    std::vector<char> text(prepared.size() + textPadding, '\0');
    std::copy(prepared.begin(), prepared.end(), text.begin());
    TiXmlDocument parsed(file->path().c_str());
    // Columns count characters, a tab as one, as the checks above count them.
    parsed.SetTabSize(1);
    // Every piece of text keeps its white space, so that the pieces of one
    // text (around a comment or a CDATA section) join as they stand.
    TiXmlBase::SetCondenseWhiteSpace(false);
    parsed.Parse(text.data(), nullptr, TIXML_ENCODING_UTF8);

    if (parsed.Error() && parsed.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        if (parsed.ErrorRow() > 0)
            return refuse(file, xmlLocation(parsed.ErrorRow(), parsed.ErrorCol(), parserReason(parsed)));
        // TinyXML places no error found at the end of the text.
        const std::string_view all(prepared);
        const size_t lineStart = all.rfind('\n') == std::string_view::npos ? 0 : all.rfind('\n') + 1;
        const int line = 1 + static_cast<int>(std::count(all.begin(), all.end(), '\n'));
        int column = 1;
        for (size_t i = lineStart; i < all.size(); ++i)
            column += (static_cast<unsigned char>(all[i]) & 0xC0) != 0x80;
        const bool open = parsed.ErrorId() == TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE ||
                          parsed.ErrorId() == TiXmlBase::TIXML_ERROR_READING_END_TAG;
        return refuse(file, xmlLocation(line, column, open ? "the text ends before its elements are closed"
                                                           : parserReason(parsed)));
    }

    std::unique_ptr<XmlDocument> document(new XmlDocument);
    const TiXmlNode* first = parsed.FirstChild();
    if (first) {
        if (const TiXmlDeclaration* declaration = first->ToDeclaration()) {
            document->setVersion(declaration->Version());
            document->setEncoding(declaration->Encoding());
            document->setStandalone(declaration->Standalone());
        }
    }
    document->setRoot(convertNode(parsed.RootElement()));
    if (!problem_.empty())
        return refuse(file, problem_);
    return document.release();
}

XmlDocument* TinyXmlParser::refuse(const DataFile* file, const std::string& problem)
{
    problem_ = problem;
    std::fprintf(stderr, "%s, %s\n", file->path().c_str(), problem_.c_str());
    return nullptr;
}

std::string TinyXmlParser::latin1(const TiXmlNode* where, const std::string& text, const std::string& what)
{
    std::string result;
    result.reserve(text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        unsigned long c;
        size_t length = decodeUtf8(bytes, text.size(), at, c);
        if (length == 0) {
            c = 0xFFFD;
            length = 1;
        }
        at += length;
        if (c > 0xFF) {
            if (what.empty()) {
                result += '?';
                continue;
            }
            if (problem_.empty())
                problem_ = xmlLocation(where->Row(), where->Column(),
                                       what + " holds the character " + characterName(c) +
                                           ", which ISO 8859-1, the game's character set, does not have");
            return std::string();
        }
        result += static_cast<char>(c);
    }
    return result;
}

XmlNode* TinyXmlParser::convertNode(const TiXmlNode* node)
{
    if (!node)
        return nullptr;

    XmlNode* result = new XmlNode;
    switch (node->Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
        const std::string name = latin1(node, node->ValueStr(), "an element name");
        result->setName(name);
        result->setType(XmlNode::elementNode);
        for (const TiXmlAttribute* attribute = node->ToElement()->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            const std::string attributeName = latin1(node, attribute->NameTStr(), "an attribute name");
            result->addAttribute(new XmlAttribute(
                attributeName,
                latin1(node, attribute->ValueStr(), "attribute \"" + attributeName + "\" of element \"" + name + "\"")));
        }
        break;
    }
    case TiXmlNode::TINYXML_COMMENT:
        result->setType(XmlNode::commentNode);
        result->setName("xml.comment");
        // Nothing reads a comment: what ISO 8859-1 lacks becomes '?'.
        result->setText(latin1(node, node->ValueStr(), std::string()));
        break;
    case TiXmlNode::TINYXML_TEXT: {
        const TiXmlNode* parent = node->Parent();
        const std::string element = parent && parent->ToElement() ? latin1(parent, parent->ValueStr(), std::string()) : "";
        result->setType(XmlNode::textNode);
        result->setName("xml.text");
        result->setText(latin1(node, node->ValueStr(), "element \"" + element + "\""));
        break;
    }
    default:
        break;
    }

    XmlNode* previous = nullptr;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        XmlNode* converted = convertNode(child);
        converted->setParent(result);
        if (previous)
            previous->setNextSibling(converted);
        result->addChild(converted);
        previous = converted;
    }
    return result;
}

XmlParser* createTinyXmlParser()
{
    return new TinyXmlParser;
}

XmlDocument* parseXml(const DataFile* file, std::string* problem)
{
    if (problem)
        problem->clear();
    if (!file)
        return nullptr;
    TinyXmlParser parser;
    XmlDocument* document = parser.parse(file);
    if (problem)
        *problem = parser.problem();
    return document;
}

XmlDocument* parseXmlFile(const std::string& path, std::string* problem)
{
    if (problem)
        problem->clear();
    std::unique_ptr<DataFile> file(openFile(path));
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read (missing, or refused as said above)\n", path.c_str());
        return nullptr;
    }
    return parseXml(file.get(), problem);
}

#include "XmlParser.h"

#include "DataFile.h"
#include "FileSystem.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlInput.h"
#include "XmlNode.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Zeros after the text (see TinyXmlParser::parse).
const size_t textPadding = 8;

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
        return refuse(input.problem());
    std::string prepared = input.text();
    XmlScanner scanner;
    const char* const hint = input.looksLikeUtf8()
                                 ? " (the file looks like UTF-8 saved under an ISO-8859-1 declaration:"
                                   " declare encoding=\"UTF-8\")"
                                 : "";
    if (!scanner.scan(prepared, hint))
        return refuse(scanner.problem());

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

    // The scanner has read the text as XML; should TinyXML refuse it all
    // the same, its own reason is given (at no place when it names none).
    if (parsed.Error() && parsed.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
        return refuse(xmlLocation(parsed.ErrorRow(), parsed.ErrorCol(), parserReason(parsed)));

    std::unique_ptr<XmlDocument> document(new XmlDocument);
    const TiXmlNode* first = parsed.FirstChild();
    if (first) {
        if (const TiXmlDeclaration* declaration = first->ToDeclaration()) {
            document->setVersion(declaration->Version());
            document->setEncoding(declaration->Encoding());
            document->setStandalone(declaration->Standalone());
        }
    }
    texts_ = &scanner.texts();
    nextText_ = 0;
    document->setRoot(convertNode(parsed.RootElement()));
    texts_ = nullptr;
    return document.release();
}

XmlDocument* TinyXmlParser::refuse(const std::string& problem)
{
    problem_ = problem;
    return nullptr;
}

namespace {

// The scanner has refused every character past ISO 8859-1 that the tree
// keeps; one in a comment becomes '?'.
std::string latin1(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        unsigned long c;
        size_t length = decodeUtf8(bytes, text.size(), at, c);
        if (length == 0) {
            c = '?';
            length = 1;
        }
        at += length;
        result += c > 0xFF ? '?' : static_cast<char>(c);
    }
    return result;
}

} // namespace

XmlNode* TinyXmlParser::convertNode(const TiXmlNode* node)
{
    if (!node)
        return nullptr;

    XmlNode* result = new XmlNode;
    switch (node->Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
        result->setName(latin1(node->ValueStr()));
        result->setType(XmlNode::elementNode);
        for (const TiXmlAttribute* attribute = node->ToElement()->FirstAttribute(); attribute;
             attribute = attribute->Next())
            result->addAttribute(new XmlAttribute(latin1(attribute->NameTStr()), latin1(attribute->ValueStr())));
        break;
    }
    case TiXmlNode::TINYXML_COMMENT:
        result->setType(XmlNode::commentNode);
        result->setName("xml.comment");
        result->setText(latin1(node->ValueStr()));
        break;
    case TiXmlNode::TINYXML_TEXT:
        result->setType(XmlNode::textNode);
        result->setName("xml.text");
        result->setText(latin1(node->ValueStr()));
        if (texts_ && nextText_ < texts_->size()) {
            const XmlScanner::ScannedText& scanned = (*texts_)[nextText_++];
            // White space alone, marked so that TinyXML kept it.
            if (scanned.blank)
                result->setText(scanned.text);
            // A text of another length would be a text the scanner read
            // otherwise: its places would be wrong, so it has none.
            const std::vector<XmlTextPlace>& places = scanned.places;
            if (!places.empty() && places.back().offset == result->text().size())
                result->setPlaces(places);
        }
        break;
    default:
        break;
    }

    // White space alone between markup is part of a text only where the
    // element holds texts, not where it holds elements (a list's layout).
    const bool holdsElements = node->FirstChildElement() != nullptr;
    XmlNode* previous = nullptr;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const bool blank = child->ToText() && !child->ToText()->CDATA() && texts_ && nextText_ < texts_->size() &&
                           (*texts_)[nextText_].blank;
        XmlNode* converted = convertNode(child);
        if (blank && holdsElements) {
            delete converted;
            continue;
        }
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
    if (!file)
        return nullptr;
    return parseXml(file.get(), problem);
}

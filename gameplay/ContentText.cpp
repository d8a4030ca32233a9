/*
 * Reads values from content XML elements. Each missing or empty piece is reported through
 * ContentError, and the caller gets an empty string or zero, so loading goes on and the game
 * decides afterwards. contentText chains contentElement and elementText, and contentFloat and
 * contentInt parse its result. checkDrawn checks that every character has a glyph in a font. It
 * reports the first character that has none, with its place and, when its bytes form a UTF-8
 * character, a hint that the file's encoding was misdeclared.
 */
#include "ContentText.h"

#include "ContentError.h"
#include "XmlAttribute.h"
#include "XmlNode.h"
#include "XmlText.h"

#include "Font.h"

#include <cstdlib>

XmlNode* contentElement(XmlNode* from, const char* name, const std::string& where)
{
    // A null parent gives null without a second report, so a chain of lookups under one missing
    // element reports only the first miss.
    if (!from)
        return nullptr;
    XmlNode* element = from->findElement(name);
    if (!element)
        ContentError::report("missing element \"" + std::string(name) + "\" in " + where);
    return element;
}

std::string elementText(const XmlNode* element)
{
    std::string value;
    if (!element)
        return value;
    // Runs of white space collapse to one space, and leading and trailing runs are dropped: "\n
    // Fast   ship\n" gives "Fast ship". At the first 'F' the value is still empty, so no space is
    // added, and the trailing run sets space but nothing follows.
    bool space = false;
    for (int i = 0; i < element->childCount(); ++i) {
        const XmlNode* piece = element->child(static_cast<unsigned>(i));
        // Only text children count, and they are joined with nothing between them: "a<b/>b" gives
        // "ab".
        if (piece->type() != XmlNode::textNode)
            continue;
        for (char c : piece->text()) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                space = !value.empty();
                continue;
            }
            if (space)
                value += ' ';
            space = false;
            value += c;
        }
    }
    return value;
}

std::vector<XmlNode*> contentEntries(const XmlNode* list)
{
    std::vector<XmlNode*> entries;
    for (int i = 0; list && i < list->childCount(); ++i) {
        XmlNode* child = list->child(static_cast<unsigned>(i));
        if (child->type() == XmlNode::elementNode)
            entries.push_back(child);
    }
    return entries;
}

std::string contentText(XmlNode* from, const char* name, const std::string& where)
{
    XmlNode* element = contentElement(from, name, where);
    if (!element)
        return std::string();
    std::string value = elementText(element);
    // Text made only of white space also lands here, since collapsing leaves it empty.
    if (value.empty())
        ContentError::report("element \"" + std::string(name) + "\" in " + where + " has no text");
    return value;
}

float contentFloat(XmlNode* from, const char* name, const std::string& where)
{
    std::string text = contentText(from, name, where);
    // atof gives 0 for the empty string returned after a report, and stops at the first character
    // that cannot belong to a number: "12px" gives 12.
    return static_cast<float>(std::atof(text.c_str()));
}

int contentInt(XmlNode* from, const char* name, const std::string& where)
{
    std::string text = contentText(from, name, where);
    return std::atoi(text.c_str());
}

int contentAttributeInt(XmlNode* element, const char* attribute, const std::string& where)
{
    // Like contentElement, a null element stays silent so that only the first miss is reported.
    if (!element)
        return 0;
    XmlAttribute* found = element->findAttribute(attribute);
    if (!found) {
        ContentError::report("missing attribute \"" + std::string(attribute) + "\" of " + where);
        return 0;
    }
    return found->valueAsInt();
}

namespace {

// The default glyph set of the game's fonts, as a player reads it.
const char* const drawnCharacters =
    "the fonts draw the letters A-Z and a-z, the digits, the space, "
    "& ~ \" # ' { ( [ - | _ \\ @ ) ] = + } ^ $ * % ! : ; . , ? / and \xC3\xA9 \xC3\xA8 \xC3\xA7 \xC3\xA0 \xC3\xB9";

std::string noGlyph(unsigned char c, const std::string& fontName)
{
    // The byte is taken as an ISO 8859-1 code point: 0xE9 is shown as "é" (U+00E9).
    return "the character " + characterShown(c) + " has no glyph in the font " + fontName + " (" +
           drawnCharacters + ")";
}

// "Ã©" for "é": bytes that are a UTF-8 character when read one by one.
std::string misreadUtf8(const std::string& text, size_t at)
{
    unsigned long c;
    const size_t length =
        decodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), at, c);
    // A length of 1 is ASCII, which cannot be misread, and 0 means the bytes are not UTF-8; in
    // both cases no hint is added. For bytes C3 A9, the result is shown as "Ã©" and meant as "é".
    if (length < 2)
        return std::string();
    std::string shown;
    for (size_t k = 0; k < length; ++k)
        appendUtf8(shown, static_cast<unsigned char>(text[at + k]));
    std::string meant;
    appendUtf8(meant, c);
    return "; \"" + shown + "\" is \"" + meant +
           "\" written in UTF-8 and read as ISO 8859-1: the file is UTF-8, so declare encoding=\"UTF-8\"";
}

} // namespace

bool checkDrawn(const XmlNode* element, const std::string& where, const Font& font, const std::string& fontName)
{
    for (int i = 0; element && i < element->childCount(); ++i) {
        const XmlNode* piece = element->child(static_cast<unsigned>(i));
        if (piece->type() != XmlNode::textNode)
            continue;
        const std::string& text = piece->text();
        for (size_t at = 0; at < text.size(); ++at) {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            // Tab, line feed and carriage return never reach the screen as such, because
            // elementText turns them into spaces, so they are not checked against the font.
            if (isXmlSpace(static_cast<char>(c)) || font.draws(c))
                continue;
            int line, column;
            piece->placeOf(at, line, column);
            ContentError::report("content.xml, " +
                                 xmlLocation(line, column, "element \"" + element->name() + "\" in " + where + ": " +
                                                               noGlyph(c, fontName) + misreadUtf8(text, at)));
            // Only the first undrawable character of an element is reported, so one bad text
            // brings one report.
            return false;
        }
    }
    return true;
}

bool checkDrawn(const std::string& text, const std::string& what, const Font& font, const std::string& fontName)
{
    // Unlike the element version, every byte is checked, white space included, and the report has
    // no place or encoding hint.
    for (char c : text) {
        if (!font.draws(static_cast<unsigned char>(c))) {
            ContentError::report(what + ": " + noGlyph(static_cast<unsigned char>(c), fontName));
            return false;
        }
    }
    return true;
}

/*
 * Provides the small text helpers that reading XML needs: XML white space and character classes,
 * ASCII lower-casing, UTF-8 decoding, encoding and checking, ISO 8859-1 to UTF-8 conversion, and
 * the wording of characters and places in messages. decodeUtf8 is the only UTF-8 validator; isUtf8
 * walks a whole text with it. characterShown builds on appendUtf8 and characterName, and
 * xmlLocation builds on placeName.
 */
#include "XmlText.h"

#include <cstdio>

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlCharacter(unsigned long c)
{
    // Surrogates D800-DFFF, FFFE and FFFF, and controls below 0x20 other than tab, line feed and
    // carriage return are all refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return result;
}

size_t decodeUtf8(const unsigned char* data, size_t size, size_t at, unsigned long& codePoint)
{
    const unsigned char lead = data[at];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    unsigned long least;
    // Lead bytes C0 and C1 can only start overlong forms, 80-BF are continuation bytes, and F5 and
    // above exceed U+10FFFF, so all of them fall to the final else and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // The caller must keep at below size; this checks that the continuation bytes are there before
    // any of them is read.
    if (size - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((data[at + k] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (data[at + k] & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, which is below 0x800 and so overlong; ED A0 80 decodes
    // to D800, a surrogate. Both give 0.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isUtf8(std::string_view text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        unsigned long c;
        const size_t length = decodeUtf8(bytes, text.size(), at, c);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string latin1AsUtf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (char c : text)
        appendUtf8(utf8, static_cast<unsigned char>(c));
    return utf8;
}

std::string characterName(unsigned long codePoint)
{
    char name[16];
    // %04lX pads to at least four digits: 0xE9 gives "U+00E9", and 0x1F600 gives "U+1F600".
    std::snprintf(name, sizeof name, "U+%04lX", codePoint);
    return name;
}

std::string characterShown(unsigned long codePoint)
{
    // C0 and C1 controls and DEL would not show in a message, so they are named by number alone.
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0))
        return characterName(codePoint);
    std::string shown = "\"";
    appendUtf8(shown, codePoint);
    return shown + "\" (" + characterName(codePoint) + ")";
}

std::string placeName(int line, int column)
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string xmlLocation(int line, int column, const std::string& why)
{
    if (line <= 0)
        return why;
    return placeName(line, column) + ": " + why;
}

#include "XmlInput.h"

#include <cstdio>
#include <cstring>

namespace {

enum class Encoding { utf8, latin1, windows1252 };

// windows-1252's characters for the bytes 0x80 to 0x9F; its five unused
// bytes keep the ISO 8859-1 code point.
const unsigned short windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const char* const latin1Names[] = {
    "iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987", "latin1", "latin-1", "l1",
    "iso-ir-100", "cp819", "ibm819", "csisolatin1", "us-ascii", "ascii", "iso646-us",
};
const char* const windows1252Names[] = {"windows-1252", "cp1252", "x-cp1252"};
const char* const utf8Names[] = {"utf-8", "utf8"};

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string lowered(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return result;
}

template <size_t N>
bool isOneOf(const std::string& name, const char* const (&names)[N])
{
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}

bool isXmlCharacter(unsigned long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

size_t decodeUtf8(const unsigned char* data, size_t size, size_t at, unsigned long& codePoint)
{
    const unsigned char lead = data[at];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    unsigned long least;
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
    if (size - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((data[at + k] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (data[at + k] & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

namespace {

bool isValidUtf8(const unsigned char* data, size_t size)
{
    unsigned long codePoint;
    for (size_t at = 0; at < size;) {
        size_t length = decodeUtf8(data, size, at, codePoint);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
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

bool startsWith(const unsigned char* data, size_t size, const char* prefix, size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// The encoding named by an XML declaration at the start of the text, or
// empty. The declaration is ASCII in every encoding read here.
std::string declaredEncoding(const unsigned char* data, size_t size)
{
    if (!startsWith(data, size, "<?xml", 5) || size < 6 || !isXmlSpace(static_cast<char>(data[5])))
        return std::string();
    const std::string head(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
    const size_t end = head.find("?>");
    const size_t name = head.find("encoding");
    if (name == std::string::npos || (end != std::string::npos && name > end))
        return std::string();
    size_t i = name + 8;
    while (i < head.size() && isXmlSpace(head[i]))
        ++i;
    if (i >= head.size() || head[i] != '=')
        return std::string();
    ++i;
    while (i < head.size() && isXmlSpace(head[i]))
        ++i;
    if (i >= head.size() || (head[i] != '"' && head[i] != '\''))
        return std::string();
    const size_t close = head.find(head[i], i + 1);
    if (close == std::string::npos)
        return std::string();
    return head.substr(i + 1, close - i - 1);
}

bool isNameByte(unsigned char c, bool first)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80)
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

} // namespace

std::string xmlLocation(int line, int column, const std::string& why)
{
    if (line <= 0)
        return why;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
}

std::string characterName(unsigned long codePoint)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04lX", codePoint);
    return name;
}

bool XmlInput::refuse(int line, int column, const std::string& why)
{
    problem_ = xmlLocation(line, column, why);
    text_.clear();
    return false;
}

bool XmlInput::prepare(const unsigned char* data, size_t size)
{
    text_.clear();
    problem_.clear();
    return decode(data, size) && checkMarkup();
}

bool XmlInput::decode(const unsigned char* data, size_t size)
{
    const char* const rewrite = " (save it as UTF-8 or ISO 8859-1)";
    if (startsWith(data, size, "\x00\x00\xFE\xFF", 4) || startsWith(data, size, "\xFF\xFE\x00\x00", 4) ||
        startsWith(data, size, "\x00\x00\x00<", 4) || startsWith(data, size, "<\x00\x00\x00", 4))
        return refuse(1, 1, std::string("the text is UTF-32, which is not read") + rewrite);
    if (startsWith(data, size, "\xFE\xFF", 2) || startsWith(data, size, "\xFF\xFE", 2) ||
        startsWith(data, size, "\x00<", 2) || startsWith(data, size, "<\x00", 2))
        return refuse(1, 1, std::string("the text is UTF-16, which is not read") + rewrite);

    bool byteOrderMark = startsWith(data, size, "\xEF\xBB\xBF", 3);
    if (byteOrderMark) {
        data += 3;
        size -= 3;
    }
    const std::string declared = declaredEncoding(data, size);
    const std::string name = lowered(declared);
    Encoding encoding;
    if (declared.empty())
        encoding = byteOrderMark || isValidUtf8(data, size) ? Encoding::utf8 : Encoding::latin1;
    else if (isOneOf(name, utf8Names))
        encoding = Encoding::utf8;
    else if (byteOrderMark)
        return refuse(1, 1, "a UTF-8 byte-order mark, but the declaration says encoding \"" + declared + "\"");
    else if (isOneOf(name, latin1Names))
        encoding = Encoding::latin1;
    else if (isOneOf(name, windows1252Names))
        encoding = Encoding::windows1252;
    else
        return refuse(1, 1, "encoding \"" + declared + "\" is not read (UTF-8, ISO-8859-1 and windows-1252 are)");

    text_.reserve(size + size / 8);
    int line = 1;
    int column = 1;
    for (size_t at = 0; at < size;) {
        unsigned long c = data[at];
        size_t length = 1;
        if (encoding == Encoding::utf8) {
            length = decodeUtf8(data, size, at, c);
            if (length == 0) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", data[at]);
                return refuse(line, column, std::string("the byte ") + byte + " is not UTF-8" +
                                                (declared.empty() && !byteOrderMark
                                                     ? " (the text declares no encoding, so UTF-8 is taken)"
                                                     : ""));
            }
        } else if (encoding == Encoding::windows1252 && c >= 0x80 && c < 0xA0) {
            c = windows1252High[c - 0x80];
        }
        if (!isXmlCharacter(c))
            return refuse(line, column, "the character " + characterName(c) + ", which XML does not allow");
        at += length;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && at < size && data[at] == '\n')
                ++at;
            text_ += '\n';
            ++line;
            column = 1;
            continue;
        }
        appendUtf8(text_, c);
        ++column;
    }
    return true;
}

bool XmlInput::checkMarkup()
{
    const std::string& t = text_;
    const size_t n = t.size();
    auto refuseAt = [&](size_t at, const std::string& why) {
        int line = 1;
        int column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (t[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return refuse(line, column, why);
    };
    auto skipPast = [&](size_t at, const char* end) {
        size_t found = t.find(end, at);
        return found == std::string::npos ? n : found + std::strlen(end);
    };
    // A reference at t[at] == '&'; the index after it, or npos when refused.
    auto reference = [&](size_t at) -> size_t {
        size_t i = at + 1;
        if (i < n && t[i] == '#') {
            const bool hex = i + 1 < n && t[i + 1] == 'x';
            i += hex ? 2 : 1;
            unsigned long value = 0;
            size_t digits = 0;
            for (; i < n; ++i, ++digits) {
                char c = t[i];
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    break;
                if (value <= 0x10FFFF)
                    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            }
            if (digits == 0 || i >= n || t[i] != ';') {
                refuseAt(at, "a character reference without its digits or ';'");
                return std::string::npos;
            }
            if (!isXmlCharacter(value)) {
                refuseAt(at, "a character reference to " +
                                 (value > 0x10FFFF ? std::string("no character") : characterName(value)) +
                                 ", which XML does not allow");
                return std::string::npos;
            }
            return i + 1;
        }
        if (i < n && isNameByte(static_cast<unsigned char>(t[i]), true)) {
            while (i < n && isNameByte(static_cast<unsigned char>(t[i]), false))
                ++i;
            const std::string name = t.substr(at + 1, i - at - 1);
            if (i < n && t[i] == ';') {
                if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
                    return i + 1;
                refuseAt(at, "undefined entity \"&" + name + ";\"");
                return std::string::npos;
            }
        }
        refuseAt(at, "an '&' that starts no reference (an ampersand is written &amp;)");
        return std::string::npos;
    };

    size_t i = 0;
    while (i < n) {
        if (t[i] == '&') {
            i = reference(i);
            if (i == std::string::npos)
                return false;
            continue;
        }
        if (t[i] != '<') {
            ++i;
            continue;
        }
        if (t.compare(i, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (t.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (t.compare(i, 2, "<?") == 0) {
            i = skipPast(i + 2, "?>");
        } else if (t.compare(i, 9, "<!DOCTYPE") == 0) {
            char quote = 0;
            for (i += 9; i < n && (quote || t[i] != '>'); ++i) {
                if (quote) {
                    if (t[i] == quote)
                        quote = 0;
                } else if (t[i] == '"' || t[i] == '\'') {
                    quote = t[i];
                } else if (t[i] == '[') {
                    return refuseAt(i, "a document type declaration with an internal subset, which is not read");
                }
            }
        } else if (t.compare(i, 2, "<!") == 0 || t.compare(i, 2, "</") == 0) {
            i = skipPast(i + 2, ">");
        } else {
            // A start tag: references may stand in its quoted values.
            char quote = 0;
            for (++i; i < n && (quote || t[i] != '>');) {
                if (quote && t[i] == '&') {
                    i = reference(i);
                    if (i == std::string::npos)
                        return false;
                    continue;
                }
                if (quote && t[i] == quote)
                    quote = 0;
                else if (!quote && (t[i] == '"' || t[i] == '\''))
                    quote = t[i];
                ++i;
            }
        }
    }
    return true;
}

/*
 * Turns an XML file's bytes into UTF-8 text. decode first refuses UTF-16 and UTF-32 by their
 * leading bytes and strips a UTF-8 byte-order mark. It then chooses UTF-8, ISO 8859-1 or US-ASCII
 * from the declaration or from the bytes themselves. Finally it walks every character, checking it
 * against that encoding and XML's character set, folding line ends to '\n' and counting lines and
 * columns. Any refusal clears the text and leaves problem_ holding a place and a reason; prepare
 * resets both before each decode.
 */
#include "XmlInput.h"

#include "XmlText.h"

#include <cstdio>
#include <cstring>

namespace {

// ISO 8859-1 is read with windows-1252's characters for the bytes 0x80 to
// 0x9F: an editor that writes those bytes under an ISO 8859-1 label (or
// none) means them so. US-ASCII is held to its 128 characters.
enum class Encoding { utf8, latin1, ascii };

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
    "iso-ir-100", "cp819", "ibm819", "csisolatin1", "windows-1252", "cp1252", "x-cp1252",
};
const char* const asciiNames[] = {"us-ascii", "ascii", "iso646-us"};
const char* const utf8Names[] = {"utf-8", "utf8"};

// An exact, case-sensitive comparison; callers pass the lowered name.
template <size_t N>
bool isOneOf(const std::string& name, const char* const (&names)[N])
{
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}

// Stops at the first sequence decodeUtf8 rejects (length 0); empty data counts as valid.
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

// The place of the first character of two or more UTF-8 bytes, or line 0.
void firstMultibyte(const unsigned char* data, size_t size, int& line, int& column)
{
    line = 1;
    column = 1;
    unsigned long codePoint;
    for (size_t at = 0; at < size; ++at) {
        // A result over one byte means a well-formed multibyte character starts here. line and
        // column are then those of its first byte.
        if (data[at] >= 0x80 && decodeUtf8(data, size, at, codePoint) > 1)
            return;
        // A '\n', or a '\r' not followed by '\n', ends a line. In "\r\n" the '\r' adds no column
        // and the '\n' counts the line once, matching decode's count.
        if (data[at] == '\n' || (data[at] == '\r' && (at + 1 >= size || data[at + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (data[at] != '\r') {
            ++column;
        }
    }
    line = 0;
}

std::string byteName(unsigned char byte)
{
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", byte);
    return name;
}

bool startsWith(const unsigned char* data, size_t size, const char* prefix, size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// The encoding named by an XML declaration at the start of the text, or
// empty. The declaration is ASCII in every encoding read here.
std::string declaredEncoding(const unsigned char* data, size_t size)
{
    // "<?xml" must be followed by white space, so a leading "<?xml-stylesheet" is not taken as a
    // declaration.
    if (!startsWith(data, size, "<?xml", 5) || size < 6 || !isXmlSpace(static_cast<char>(data[5])))
        return std::string();
    // Only the first 512 bytes are searched for the declaration's end and its encoding.
    const std::string head(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
    const size_t end = head.find("?>");
    const size_t name = head.find("encoding");
    // An "encoding" after "?>" belongs to the document, not to the declaration. With no "?>" in
    // the first 512 bytes, the first "encoding" found is taken.
    if (name == std::string::npos || (end != std::string::npos && name > end))
        return std::string();
    // Skips the eight letters of "encoding".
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
    // The value ends at the same kind of quote that opened it, so encoding='UTF-8' gives UTF-8.
    const size_t close = head.find(head[i], i + 1);
    if (close == std::string::npos)
        return std::string();
    return head.substr(i + 1, close - i - 1);
}

} // namespace

bool XmlInput::refuse(int line, int column, const std::string& why)
{
    // Clearing text_ keeps a refused input from offering half-decoded text.
    problem_ = xmlLocation(line, column, why);
    text_.clear();
    return false;
}

bool XmlInput::prepare(const unsigned char* data, size_t size)
{
    text_.clear();
    problem_.clear();
    return decode(data, size);
}

bool XmlInput::decode(const unsigned char* data, size_t size)
{
    const char* const rewrite = " (save it as UTF-8 or ISO 8859-1)";
    // Checked before the two-byte patterns because the four-byte patterns begin with them:
    // "\xFF\xFE\x00\x00" starts with "\xFF\xFE", and "<\x00\x00\x00" with "<\x00".
    if (startsWith(data, size, "\x00\x00\xFE\xFF", 4) || startsWith(data, size, "\xFF\xFE\x00\x00", 4) ||
        startsWith(data, size, "\x00\x00\x00<", 4) || startsWith(data, size, "<\x00\x00\x00", 4))
        return refuse(1, 1, std::string("the text is UTF-32, which is not read") + rewrite);
    if (startsWith(data, size, "\xFE\xFF", 2) || startsWith(data, size, "\xFF\xFE", 2) ||
        startsWith(data, size, "\x00<", 2) || startsWith(data, size, "<\x00", 2))
        return refuse(1, 1, std::string("the text is UTF-16, which is not read") + rewrite);

    // The mark is dropped before the declaration search, which expects "<?xml" at the first byte.
    bool byteOrderMark = startsWith(data, size, "\xEF\xBB\xBF", 3);
    if (byteOrderMark) {
        data += 3;
        size -= 3;
    }
    // declared keeps the file's own spelling for messages; name is its lowered form, used for
    // matching.
    const std::string declared = declaredEncoding(data, size);
    const std::string name = lowered(declared);
    looksLikeUtf8_ = false;
    Encoding encoding;
    int mixedLine = 0;
    int mixedColumn = 0;
    if (declared.empty()) {
        // A byte-order mark decides UTF-8 even if the bytes then fail to decode; the loop below
        // reports such a byte.
        encoding = byteOrderMark || isValidUtf8(data, size) ? Encoding::utf8 : Encoding::latin1;
        // Undeclared bytes that are not UTF-8 are ISO 8859-1, unless the
        // text holds UTF-8 too: then it mixes two encodings.
        if (encoding == Encoding::latin1) {
            firstMultibyte(data, size, mixedLine, mixedColumn);
            if (mixedLine > 0)
                encoding = Encoding::utf8;
        }
    } else if (isOneOf(name, utf8Names)) {
        encoding = Encoding::utf8;
    } else if (byteOrderMark) {
        // A UTF-8 mark under any other declared name contradicts itself, and is refused before
        // that name is checked.
        return refuse(1, 1, "a UTF-8 byte-order mark, but the declaration says encoding \"" + declared + "\"");
    } else if (isOneOf(name, latin1Names)) {
        encoding = Encoding::latin1;
        int line, column;
        firstMultibyte(data, size, line, column);
        // Still read as ISO 8859-1; the flag only lets callers warn that the accented letters will
        // come out doubled.
        looksLikeUtf8_ = line > 0 && isValidUtf8(data, size);
    } else if (isOneOf(name, asciiNames)) {
        encoding = Encoding::ascii;
    } else {
        return refuse(1, 1, "encoding \"" + declared + "\" is not read (UTF-8, ISO-8859-1, windows-1252 and US-ASCII are)");
    }

    // An eighth extra leaves room for bytes over 0x7F that grow to two or three UTF-8 bytes.
    text_.reserve(size + size / 8);
    int line = 1;
    int column = 1;
    for (size_t at = 0; at < size;) {
        unsigned long c = data[at];
        size_t length = 1;
        if (encoding == Encoding::utf8) {
            // decodeUtf8 sets c and returns the sequence's byte count, or 0 for an invalid
            // sequence.
            length = decodeUtf8(data, size, at, c);
            if (length == 0) {
                std::string why = "the byte " + byteName(data[at]) + " is not UTF-8";
                if (mixedLine > 0)
                    why += ", but the text holds UTF-8 at " + placeName(mixedLine, mixedColumn) +
                           ": it mixes two encodings (save it as UTF-8)";
                return refuse(line, column, why);
            }
        } else if (encoding == Encoding::ascii && c >= 0x80) {
            return refuse(line, column, "the byte " + byteName(data[at]) + " is not US-ASCII, the declared encoding" +
                                            std::string(isValidUtf8(data, size) ? " (the text is UTF-8: declare encoding=\"UTF-8\")" : ""));
        } else if (encoding == Encoding::latin1 && c >= 0x80 && c < 0xA0) {
            // Only 0x80 to 0x9F are remapped; 0xA0 to 0xFF are already their own code points.
            c = windows1252High[c - 0x80];
        }
        // Runs after the mapping, so it is the mapped character that XML must allow.
        if (!isXmlCharacter(c))
            return refuse(line, column, "the character " + characterName(c) + ", which XML does not allow");
        at += length;
        if (c == '\r' || c == '\n') {
            // "\r\n" consumes both bytes and yields a single '\n', so a CRLF file counts lines the
            // same way as an LF file.
            if (c == '\r' && at < size && data[at] == '\n')
                ++at;
            text_ += '\n';
            ++line;
            column = 1;
            continue;
        }
        appendUtf8(text_, c);
        // Each character is one column whatever its byte length: a two-byte UTF-8 'é' advances the
        // column by one.
        ++column;
    }
    return true;
}

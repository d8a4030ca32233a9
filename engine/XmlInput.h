#ifndef QUORIN_XMLINPUT_H
#define QUORIN_XMLINPUT_H

#include <cstddef>
#include <string>

// The bytes of an XML file as UTF-8 text for XmlScanner and TinyXML, which
// only know UTF-8 and "legacy" single bytes. The text is decoded by its
// byte-order mark, its declared encoding or, undeclared, as UTF-8 when it is
// valid UTF-8 and as ISO 8859-1 when it holds no UTF-8 at all; it comes out
// as UTF-8 with its line ends made '\n' (lines and columns stay those of the
// file: a column counts characters, a tab as one). ISO 8859-1 (and
// windows-1252, the same but for them) takes the bytes 0x80 to 0x9F as
// windows-1252's characters ("€", "’"), which is what every editor that
// writes them under that label means. Refused, with the line and column and
// why: UTF-16 and UTF-32, encodings other than UTF-8, ISO 8859-1,
// windows-1252 and US-ASCII, bytes that are not of the encoding (a US-ASCII
// byte over 0x7F; an undeclared text that holds UTF-8 and bytes that are
// not UTF-8) and characters XML does not allow.
class XmlInput {
public:
    // False when refused; problem() then says where and why.
    bool prepare(const unsigned char* data, size_t size);

    const std::string& text() const { return text_; }
    // "line 41, column 15: the byte 0xE9 is not UTF-8", or empty.
    const std::string& problem() const { return problem_; }
    // The text is declared ISO 8859-1 but is UTF-8 with characters past
    // ASCII: its accented letters come out as two or three characters each.
    bool looksLikeUtf8() const { return looksLikeUtf8_; }

private:
    bool refuse(int line, int column, const std::string& why);
    bool decode(const unsigned char* data, size_t size);

    std::string text_;
    std::string problem_;
    bool looksLikeUtf8_ = false;
};

#endif

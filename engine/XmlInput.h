#ifndef QUORIN_XMLINPUT_H
#define QUORIN_XMLINPUT_H

#include <cstddef>
#include <string>

// The bytes of an XML file made ready for TinyXML, which only knows UTF-8
// and "legacy" single bytes, and which takes undefined entities and bare
// ampersands as text. The text is decoded by its byte-order mark, its
// declared encoding or, undeclared, as UTF-8 when it is valid UTF-8 and as
// ISO 8859-1 otherwise; it comes out as UTF-8 with its line ends made '\n'
// (lines and columns stay those of the file: a column counts characters,
// a tab as one). Refused, with the line and column and why: UTF-16 and
// UTF-32, encodings other than UTF-8, ISO 8859-1 (and its ASCII subset) and
// windows-1252, bytes that are not of the encoding, characters XML does not
// allow, references to undefined entities, an '&' that starts no reference,
// and a document type declaration with an internal subset (its entities
// would go unread).
class XmlInput {
public:
    // False when refused; problem() then says where and why.
    bool prepare(const unsigned char* data, size_t size);

    const std::string& text() const { return text_; }
    // "line 41, column 15: undefined entity \"eacute\"", or empty.
    const std::string& problem() const { return problem_; }

private:
    bool refuse(int line, int column, const std::string& why);
    bool decode(const unsigned char* data, size_t size);
    bool checkMarkup();

    std::string text_;
    std::string problem_;
};

// "line 41, column 15: " + why; the location is left out when line is 0.
std::string xmlLocation(int line, int column, const std::string& why);

// One UTF-8 character at data[at]: its code point and length, or a length
// of 0 for bytes that are not UTF-8 (overlong forms and surrogates too).
size_t decodeUtf8(const unsigned char* data, size_t size, size_t at, unsigned long& codePoint);

// "U+20AC", the way a character is named in messages.
std::string characterName(unsigned long codePoint);

#endif

#ifndef QUORIN_XMLTEXT_H
#define QUORIN_XMLTEXT_H

#include <cstddef>
#include <string>
#include <string_view>

// The small pieces of text handling that reading XML needs, in one place.

// XML's white space: space, tab, line feed, carriage return.
bool isXmlSpace(char c);
// A character XML allows in a document.
bool isXmlCharacter(unsigned long c);
// ASCII letters made lower case; every other byte kept.
std::string lowered(std::string_view text);

// One UTF-8 character at data[at]: its code point and length, or a length
// of 0 for bytes that are not UTF-8 (overlong forms and surrogates too).
size_t decodeUtf8(const unsigned char* data, size_t size, size_t at, unsigned long& codePoint);
void appendUtf8(std::string& out, unsigned long codePoint);
// Whether the whole text is UTF-8.
bool isUtf8(std::string_view text);
// ISO 8859-1 text (the game's own, one byte a character) as UTF-8.
std::string latin1AsUtf8(std::string_view text);

// "U+20AC", the way a character is named in messages.
std::string characterName(unsigned long codePoint);
// "€ (U+20AC)": the character as written (UTF-8, as every message is) and
// by its number; a control character by its number alone.
std::string characterShown(unsigned long codePoint);

// "line 41, column 15".
std::string placeName(int line, int column);
// "line 41, column 15: " + why; the location is left out when line is 0.
std::string xmlLocation(int line, int column, const std::string& why);

#endif

#ifndef QUORIN_XMLSCANNER_H
#define QUORIN_XMLSCANNER_H

#include "XmlNode.h"

#include <string>
#include <utility>
#include <vector>

// The one reading of an XML text's markup: comments, CDATA sections,
// processing instructions, the document type declaration, tags with their
// attributes, references and character data, each as XML 1.0 defines it.
// It refuses what is not well-formed, with the line and column of the
// fault, and what the game cannot hold: a character past ISO 8859-1 in a
// name, an attribute value or a text, and elements nested too deep for a
// recursive parser. TinyXML, which builds the tree afterwards, ends a
// processing instruction or a quoted document type value at the first '>'
// and keeps white space in attribute values as written; the scanner
// rewrites those characters in place (to spaces, the text keeping its
// length and its lines), so that TinyXML reads what XML means.
class XmlScanner {
public:
    // The text is UTF-8 with '\n' line ends (XmlInput). `hint` is added to
    // the refusal of a character past ISO 8859-1. False when refused;
    // problem() says where and why.
    bool scan(std::string& text, const std::string& hint = std::string());
    // "line 41, column 15: undefined entity \"&eacute;\"", or empty.
    const std::string& problem() const { return problem_; }
    // Each piece of character data inside an element and each CDATA
    // section, in document order: the places of its characters, the last
    // place of the list being the one just past the text (its offset the
    // text's length). White space alone between two pieces of markup is
    // `blank`, with its characters in `text`; its first space or tab (else
    // its first character) has become blankMark in the scanned text.
    struct ScannedText {
        std::vector<XmlTextPlace> places;
        bool blank;
        std::string text;
    };
    static constexpr char blankMark = '\x01';
    const std::vector<ScannedText>& texts() const { return texts_; }

private:
    struct Open {
        std::string name;
        int line;
    };

    void step();
    void stepOver(int count);
    unsigned long character(size_t at, size_t& length) const;
    bool refuse(const std::string& why) { return refuseAt(line_, column_, why); }
    bool refuseAt(int line, int column, const std::string& why);
    // At the end of the text, where a construct that does not end is found.
    bool refuseAtEnd(const std::string& why);
    bool refuseCharacter(int line, int column, const std::string& what, unsigned long c);
    bool skipSpace();
    bool name(std::string& read, const char* what);
    // Steps over the `opener` characters of a construct that starts at
    // (line, column), then reads the name after them; refused with
    // `noName` when there is none.
    bool nameAfter(int opener, std::string& read, const char* what, int line, int column, const char* noName);
    bool reference(unsigned long& c);
    bool markup();
    bool characterData();
    bool comment();
    bool cdata();
    bool instruction();
    bool declaration(int line, int column);
    bool doctype();
    bool startTag();
    bool endTag();
    std::string openElement() const;
    static void addPlace(std::vector<XmlTextPlace>& places, unsigned offset, int line, int column);
    void markBlank(size_t start);

    std::string* text_ = nullptr;
    size_t at_ = 0;
    int line_ = 1;
    int column_ = 1;
    bool elementSeen_ = false;
    std::vector<Open> open_;
    std::string hint_;
    std::string problem_;
    std::vector<ScannedText> texts_;
};

#endif

/*
 * Checks a prepared XML text in one forward pass before TinyXML parses it, refusing with a line
 * and column whatever is not well-formed or holds a character above 0xFF. scan resets the state,
 * then sends each '<' to markup() and each run of text inside an element to characterData().
 * step() advances one byte and keeps line_ and column_ in characters. The scanner also edits the
 * text in place so that TinyXML reads it as the scanner did. For each text and CDATA section, in
 * document order, it records a ScannedText with character places, which the parser pairs with
 * TinyXML's text nodes.
 */
#include "XmlScanner.h"

#include "XmlText.h"

#include <algorithm>

namespace {

// Deeper nesting than this is refused: TinyXML parses (and the engine
// converts, searches and deletes) recursively and could exhaust the stack.
const size_t maxNesting = 256;

bool isNameStart(unsigned char c)
{
    // Any byte from 0x80 up may start or continue a name, so a UTF-8 letter passes here whole;
    // name() then decodes it and refuses a code point above 0xFF.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isNameCharacter(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

const char* const latin1Lack = ", which ISO 8859-1, the game's character set, does not have";

} // namespace

bool XmlScanner::scan(std::string& text, const std::string& hint)
{
    // The text is read and edited through this pointer, so it must stay alive during the call;
    // every field is reset, so one scanner can scan again.
    text_ = &text;
    at_ = 0;
    line_ = 1;
    column_ = 1;
    elementSeen_ = false;
    open_.clear();
    hint_ = hint;
    problem_.clear();
    texts_.clear();

    const std::string& t = text;
    // Outside every element only white space may stand; each '<' goes to markup(), and text inside
    // an element goes to characterData().
    while (at_ < t.size()) {
        if (t[at_] == '<') {
            if (!markup())
                return false;
        } else if (!open_.empty()) {
            if (!characterData())
                return false;
        } else if (isXmlSpace(t[at_])) {
            step();
        } else {
            return refuse("text outside the root element");
        }
    }
    // A text with no element at all passes; only an element that is still open is refused.
    if (!open_.empty())
        return refuse("the text ends before " + openElement() + " is closed");
    return true;
}

void XmlScanner::step()
{
    // Columns count characters: a byte from 0x80 to 0xBF continues a UTF-8 character and adds
    // nothing, so C3 A9 moves one column. A tab or '\r' moves one column, and '\n' starts the next
    // line at column 1.
    const char c = (*text_)[at_++];
    if (c == '\n') {
        ++line_;
        column_ = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;
    }
}

unsigned long XmlScanner::character(size_t at, size_t& length) const
{
    const std::string& t = *text_;
    unsigned long c;
    length = decodeUtf8(reinterpret_cast<const unsigned char*>(t.data()), t.size(), at, c);
    // An undecodable byte counts as one character, U+FFFD, which lies above 0xFF, so each caller
    // that checks c > 0xFF refuses it.
    if (length == 0) {
        length = 1;
        c = 0xFFFD;
    }
    return c;
}

void XmlScanner::stepOver(int count)
{
    for (int k = 0; k < count; ++k)
        step();
}

bool XmlScanner::refuseAt(int line, int column, const std::string& why)
{
    problem_ = xmlLocation(line, column, why);
    return false;
}

bool XmlScanner::refuseAtEnd(const std::string& why)
{
    // Moves line_ and column_ to the end of the text before refuse, since the unclosed construct
    // runs to there.
    while (at_ < text_->size())
        step();
    return refuse(why);
}

bool XmlScanner::refuseCharacter(int line, int column, const std::string& what, unsigned long c)
{
    return refuseAt(line, column, what + " holds the character " + characterShown(c) + latin1Lack + hint_);
}

std::string XmlScanner::openElement() const
{
    const Open& open = open_.back();
    return "element <" + open.name + ">, opened on line " + std::to_string(open.line) + ",";
}

bool XmlScanner::skipSpace()
{
    const size_t from = at_;
    while (at_ < text_->size() && isXmlSpace((*text_)[at_]))
        step();
    // True only when at least one character was skipped; callers use this to require separating
    // white space.
    return at_ > from;
}

bool XmlScanner::name(std::string& read, const char* what)
{
    const std::string& t = *text_;
    read.clear();
    // If no name starts here, the result is false with problem_ left empty, whereas a character
    // above 0xFF gives false with problem_ set; callers tell the two apart by problem_.
    if (at_ >= t.size() || !isNameStart(static_cast<unsigned char>(t[at_])))
        return false;
    while (at_ < t.size() && isNameCharacter(static_cast<unsigned char>(t[at_]))) {
        size_t length;
        const unsigned long c = character(at_, length);
        if (c > 0xFF)
            return refuseCharacter(line_, column_, what, c);
        read.append(t, at_, length);
        for (size_t k = 0; k < length; ++k)
            step();
    }
    return true;
}

bool XmlScanner::nameAfter(int opener, std::string& read, const char* what, int line, int column,
                           const char* noName)
{
    stepOver(opener);
    if (name(read, what))
        return true;
    // A problem already set by name() is kept rather than replaced by noName.
    if (problem_.empty())
        refuseAt(line, column, noName);
    return false;
}

void XmlScanner::addPlace(std::vector<XmlTextPlace>& places, unsigned offset, int line, int column)
{
    if (!places.empty()) {
        const XmlTextPlace& last = places.back();
        if (last.line == line && last.column + static_cast<int>(offset - last.offset) == column)
            return;
    }
    places.push_back(XmlTextPlace{offset, line, column});
}

// A reference at '&': its character in c, the text stepped past it.
bool XmlScanner::reference(unsigned long& c)
{
    const std::string& t = *text_;
    const size_t n = t.size();
    size_t i = at_ + 1;
    if (i < n && t[i] == '#') {
        const bool hex = i + 1 < n && t[i + 1] == 'x';
        i += hex ? 2 : 1;
        unsigned long value = 0;
        size_t digits = 0;
        for (; i < n; ++i, ++digits) {
            const char d = t[i];
            int digit;
            if (d >= '0' && d <= '9')
                digit = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                digit = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                digit = d - 'A' + 10;
            else
                break;
            // Growth stops once the value passes 0x10FFFF, so long digit strings cannot wrap. The
            // digits are still read, and &#99999999; ends above 0x10FFFF and is refused as a
            // reference to no character.
            if (value <= 0x10FFFF)
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        }
        // Covers "&#;" and "&#x;", and also a reference cut short by another character or by the
        // end of the text.
        if (digits == 0 || i >= n || t[i] != ';')
            return refuse("a character reference without its digits or ';'");
        if (!isXmlCharacter(value))
            return refuse("a character reference to " +
                          (value > 0x10FFFF ? std::string("no character") : characterName(value)) +
                          ", which XML does not allow");
        c = value;
    } else {
        while (i < n && isNameCharacter(static_cast<unsigned char>(t[i])))
            ++i;
        const std::string entity = t.substr(at_ + 1, i - at_ - 1);
        if (entity.empty() || !isNameStart(static_cast<unsigned char>(entity[0])) || i >= n || t[i] != ';')
            return refuse("an '&' that starts no reference (an ampersand is written &amp;)");
        // Only XML's five predefined entities are known; any other name is refused.
        const char* const names[] = {"amp", "lt", "gt", "quot", "apos"};
        const char values[] = {'&', '<', '>', '"', '\''};
        const auto found = std::find(std::begin(names), std::end(names), entity);
        if (found == std::end(names))
            return refuse("undefined entity \"&" + entity + ";\"");
        c = static_cast<unsigned char>(values[found - std::begin(names)]);
    }
    while (at_ <= i)
        step();
    return true;
}

bool XmlScanner::characterData()
{
    const std::string& t = *text_;
    std::vector<XmlTextPlace> places;
    // count is the text's length as the tree holds it: one byte per character, a reference
    // counting once. The parser accepts the places only when the closing offset equals its node's
    // text length.
    unsigned count = 0;
    bool blank = true;
    std::string read;
    const size_t start = at_;
    while (at_ < t.size() && t[at_] != '<') {
        const int line = line_;
        const int column = column_;
        unsigned long c;
        if (t[at_] == '&') {
            if (!reference(c))
                return false;
        } else if (t.compare(at_, 3, "]]>") == 0) {
            return refuse("\"]]>\" in a text (it is written ]]&gt;)");
        } else {
            size_t length;
            c = character(at_, length);
            for (size_t k = 0; k < length; ++k)
                step();
        }
        if (c > 0xFF)
            return refuseCharacter(line, column, "element \"" + open_.back().name + "\"", c);
        // read collects the decoded white space while the run is still blank. For a blank run it
        // is therefore the whole text, a reference such as &#32; included, and the parser puts it
        // back into the node.
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            blank = false;
        else if (blank)
            read += static_cast<char>(c);
        addPlace(places, count++, line, column);
    }
    if (blank)
        markBlank(start);
    // The closing place, at offset count, holds the text's length and the line and column just
    // past it.
    places.push_back(XmlTextPlace{count, line_, column_});
    texts_.push_back(ScannedText{std::move(places), blank, blank ? std::move(read) : std::string()});
    return true;
}

// TinyXML keeps no text node for white space alone between two pieces of
// markup, yet between two CDATA sections, or around a comment inside a
// text, that white space is part of the text. One of its characters
// becomes the mark blankMark, which TinyXML keeps as text; the parser
// gives such a node its white space back. A space or a tab is marked
// rather than a line end, so that TinyXML's lines stay the file's.
void XmlScanner::markBlank(size_t start)
{
    std::string& t = *text_;
    size_t mark = start;
    // The search stops at the first '&'; with no space or tab before it, the run's first byte is
    // marked. For "\n  " the space at index 1 is marked.
    for (size_t i = start; i < at_; ++i) {
        if (t[i] == ' ' || t[i] == '\t') {
            mark = i;
            break;
        }
        if (t[i] == '&')
            break;
    }
    t[mark] = blankMark;
}

bool XmlScanner::markup()
{
    const std::string& t = *text_;
    // The CDATA and DOCTYPE openers are tried before the general "<!" case, which would refuse
    // them.
    if (t.compare(at_, 4, "<!--") == 0)
        return comment();
    if (t.compare(at_, 9, "<![CDATA[") == 0)
        return cdata();
    if (t.compare(at_, 2, "<?") == 0)
        return instruction();
    if (t.compare(at_, 9, "<!DOCTYPE") == 0)
        return doctype();
    if (t.compare(at_, 2, "<!") == 0)
        return refuse("a '<!' that starts no comment, CDATA section or document type declaration");
    if (t.compare(at_, 2, "</") == 0)
        return endTag();
    return startTag();
}

bool XmlScanner::comment()
{
    const std::string& t = *text_;
    const int line = line_;
    const int column = column_;
    // XML forbids "--" inside a comment, so the first "--" after the opener must begin "-->". For
    // example, "<!-- a -- b -->" is refused at its inner dashes.
    const size_t dashes = t.find("--", at_ + 4);
    if (dashes == std::string::npos)
        return refuseAtEnd("the comment opened at " + placeName(line, column) + " does not end (\"-->\")");
    while (at_ < dashes)
        step();
    if (t.compare(at_, 3, "-->") != 0)
        return refuse("\"--\" inside a comment, where XML allows it only in the closing \"-->\"");
    stepOver(3);
    return true;
}

bool XmlScanner::cdata()
{
    const std::string& t = *text_;
    const int line = line_;
    const int column = column_;
    if (open_.empty())
        return refuse("a CDATA section outside the root element");
    const size_t end = t.find("]]>", at_ + 9);
    if (end == std::string::npos)
        return refuseAtEnd("the CDATA section opened at " + placeName(line, column) + " does not end (\"]]>\")");
    stepOver(9);
    std::vector<XmlTextPlace> places;
    unsigned count = 0;
    // Places here count raw characters, since nothing is decoded inside CDATA, and the record is
    // never blank, so a CDATA section of white space alone keeps its node.
    while (at_ < end) {
        size_t length;
        const unsigned long c = character(at_, length);
        if (c > 0xFF)
            return refuseCharacter(line_, column_, "element \"" + open_.back().name + "\"", c);
        addPlace(places, count++, line_, column_);
        for (size_t k = 0; k < length; ++k)
            step();
    }
    places.push_back(XmlTextPlace{count, line_, column_});
    stepOver(3);
    texts_.push_back(ScannedText{std::move(places), false, std::string()});
    return true;
}

bool XmlScanner::instruction()
{
    std::string& t = *text_;
    const int line = line_;
    const int column = column_;
    std::string target;
    if (!nameAfter(2, target, "a processing instruction's name", line, column,
                   "a '<?' without the name of a processing instruction"))
        return false;
    // Any casing of "xml" is read as a declaration.
    if (lowered(target) == "xml")
        return declaration(line, column);
    // The name must end at white space or directly at "?>".
    if (t.compare(at_, 2, "?>") != 0 && !skipSpace())
        return refuseAt(line, column, "a processing instruction whose name \"" + target + "\" runs into its text");
    const size_t end = t.find("?>", at_);
    if (end == std::string::npos)
        return refuseAtEnd("the processing instruction opened at " + placeName(line, column) + " does not end (\"?>\")");
    // TinyXML ends an instruction at its first '>' and reads one whose name
    // starts with "xml" as a declaration, quoted values and all: it is
    // given the instruction's text as spaces (the tree keeps none of it).
    while (at_ < end) {
        const size_t here = at_;
        step();
        // Line ends stay, so that TinyXML's line numbers still match the file's.
        if (t[here] != '\n')
            t[here] = ' ';
    }
    stepOver(2);
    return true;
}

// An XML declaration after "<?xml": version, encoding and standalone, each
// with a quoted value, then "?>". (TinyXML reads it anywhere, and so the
// engine does.)
bool XmlScanner::declaration(int line, int column)
{
    const std::string& t = *text_;
    const char* const refused = "an XML declaration that does not parse";
    for (;;) {
        const bool spaced = skipSpace();
        if (t.compare(at_, 2, "?>") == 0) {
            stepOver(2);
            return true;
        }
        std::string word;
        // Each pair must follow white space, and its name must be version, encoding or standalone,
        // in any order; anything else is refused at the declaration's start.
        if (!spaced || !name(word, "an XML declaration") ||
            (word != "version" && word != "encoding" && word != "standalone"))
            return refuseAt(line, column, refused);
        skipSpace();
        if (at_ >= t.size() || t[at_] != '=')
            return refuseAt(line, column, refused);
        step();
        skipSpace();
        if (at_ >= t.size() || (t[at_] != '"' && t[at_] != '\''))
            return refuseAt(line, column, refused);
        // The value runs to the next matching quote; its content is not checked.
        const size_t close = t.find(t[at_], at_ + 1);
        if (close == std::string::npos)
            return refuseAt(line, column, refused);
        while (at_ <= close)
            step();
    }
}

bool XmlScanner::doctype()
{
    std::string& t = *text_;
    const int line = line_;
    const int column = column_;
    // elementSeen_ is set by startTag(), so a document type declaration may only come before the
    // first element.
    if (elementSeen_)
        return refuse("a document type declaration after the first element");
    char quote = 0;
    for (; at_ < t.size() && (quote || t[at_] != '>'); step()) {
        if (quote) {
            if (t[at_] == quote)
                quote = 0;
            else if (t[at_] == '>')
                t[at_] = ' ';   // TinyXML would end the declaration here
        } else if (t[at_] == '"' || t[at_] == '\'') {
            quote = t[at_];
        } else if (t[at_] == '[') {
            return refuse("a document type declaration with an internal subset, which is not read");
        }
    }
    if (at_ >= t.size())
        return refuseAtEnd("the document type declaration opened at " + placeName(line, column) + " does not end");
    step();
    return true;
}

bool XmlScanner::startTag()
{
    std::string& t = *text_;
    const int line = line_;
    const int column = column_;
    std::string element;
    if (!nameAfter(1, element, "an element name", line, column,
                   "a '<' that starts no tag (a '<' in a text is written &lt;)"))
        return false;
    const std::string what = "element \"" + element + "\"";
    std::vector<std::string> attributes;
    for (;;) {
        // White space must come before each attribute, so "<a b='1'c='2'>" is refused at c.
        const bool spaced = skipSpace();
        if (at_ >= t.size())
            return refuseAt(line, column, "a start tag that does not end");
        if (t[at_] == '>' || t.compare(at_, 2, "/>") == 0)
            break;
        const int attributeLine = line_;
        const int attributeColumn = column_;
        std::string attribute;
        if (!spaced || !name(attribute, "an attribute name")) {
            if (problem_.empty())
                refuse("a start tag of " + what + " that does not parse");
            return false;
        }
        // A repeated name is refused at the place of its second occurrence.
        if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end())
            return refuseAt(attributeLine, attributeColumn, "attribute \"" + attribute + "\" of " + what + " is given twice");
        attributes.push_back(attribute);
        skipSpace();
        if (at_ >= t.size() || t[at_] != '=')
            return refuse("attribute \"" + attribute + "\" of " + what + " without '=' and a quoted value");
        step();
        skipSpace();
        if (at_ >= t.size() || (t[at_] != '"' && t[at_] != '\''))
            return refuse("the value of attribute \"" + attribute + "\" of " + what + " is not quoted");
        const char quote = t[at_];
        step();
        const std::string holder = "attribute \"" + attribute + "\" of " + what;
        while (at_ < t.size() && t[at_] != quote) {
            const int charLine = line_;
            const int charColumn = column_;
            unsigned long c;
            if (t[at_] == '&') {
                if (!reference(c))
                    return false;
            } else if (t[at_] == '<') {
                return refuse(holder + " holds a '<' (it is written &lt;)");
            } else {
                size_t length;
                c = character(at_, length);
                // XML reads white space in a value as a space; TinyXML
                // keeps it as written.
                const size_t here = at_;
                for (size_t k = 0; k < length; ++k)
                    step();
                // Only the character's first byte is tested and replaced, since each XML
                // white-space character is one byte.
                if (isXmlSpace(t[here]))
                    t[here] = ' ';
            }
            if (c > 0xFF)
                return refuseCharacter(charLine, charColumn, holder, c);
        }
        if (at_ >= t.size())
            return refuseAt(attributeLine, attributeColumn, "the value of " + holder + " does not end");
        step();
    }
    // This is set for an empty-element tag too, so a document type declaration after "<a/>" is
    // refused.
    elementSeen_ = true;
    if (t[at_] == '/') {
        stepOver(2);
        return true;
    }
    step();
    open_.push_back(Open{element, line});
    // The limit is checked after the push, so the 257th level is refused.
    if (open_.size() > maxNesting)
        return refuseAt(line, column, "elements nested deeper than " + std::to_string(maxNesting) + " levels");
    return true;
}

bool XmlScanner::endTag()
{
    const std::string& t = *text_;
    const int line = line_;
    const int column = column_;
    std::string element;
    if (!nameAfter(2, element, "an element name", line, column, "an end tag that does not parse"))
        return false;
    skipSpace();
    if (at_ >= t.size() || t[at_] != '>')
        return refuseAt(line, column, "an end tag </" + element + "> that does not parse");
    step();
    if (open_.empty())
        return refuseAt(line, column, "the end tag </" + element + "> closes no element");
    // An end tag must close the innermost open element: "<a><b></a>" is refused at "</a>", and the
    // message names b.
    if (open_.back().name != element)
        return refuseAt(line, column, "the end tag </" + element + "> comes before the end of " + openElement() +
                                          " which is not closed");
    open_.pop_back();
    return true;
}

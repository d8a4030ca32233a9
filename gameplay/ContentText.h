#ifndef QUORIN_CONTENT_TEXT_H
#define QUORIN_CONTENT_TEXT_H

#include <string>
#include <vector>

class Font;
class XmlNode;

// Lookups of content entries that report what is missing instead of
// handing back a null node. "where" names the node searched from, as a path
// for the message ("common/ships", "level 3").
//
// The element named `name` found below `from` (XmlNode::findElement), or
// null after a report. A null `from` (an earlier lookup failed) gives null
// without a second report.
XmlNode* contentElement(XmlNode* from, const char* name, const std::string& where);
// The text of an element as the game reads it: its text and CDATA pieces
// joined in order (comments and processing instructions between them are
// skipped), every run of white space made one space, none at either end.
// Empty for a null element.
std::string elementText(const XmlNode* element);
// The entries of a list (ships, levels, menu items, instruction lines): the
// element children of `list` in order; comments and stray text are no
// entries. Empty for a null list.
std::vector<XmlNode*> contentEntries(const XmlNode* list);
// The text (elementText) of the element. A missing element or an element
// without text is reported; the result is then empty. An element holding a
// file name must have a text, so this is also the file lookup.
std::string contentText(XmlNode* from, const char* name, const std::string& where);
// The text as the number it starts with (like atof / atoi).
float contentFloat(XmlNode* from, const char* name, const std::string& where);
int contentInt(XmlNode* from, const char* name, const std::string& where);
// An attribute of `element` read like atoi; 0 after a report.
int contentAttributeInt(XmlNode* element, const char* attribute, const std::string& where);

// Whether `font` draws every character of the element's text (elementText).
// The first character it does not draw is reported: the element (`where`
// is the path of the node it was found below), the character as written
// and as U+XXXX, its own line and column in content.xml, and `fontName`.
bool checkDrawn(const XmlNode* element, const std::string& where, const Font& font, const std::string& fontName);
// The same for a text of the game's own, `what` naming it.
bool checkDrawn(const std::string& text, const std::string& what, const Font& font, const std::string& fontName);

#endif

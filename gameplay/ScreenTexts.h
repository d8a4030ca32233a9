#ifndef QUORIN_SCREEN_TEXTS_H
#define QUORIN_SCREEN_TEXTS_H

class Font;
class XmlNode;

// Checks, when content is loaded, what the screens will draw: every text of
// the language (menus, instructions, ship selection, loading screen), every
// ship name and the race view's own texts, each against the font that draws
// it, and the main menu's list against its four lines. What does not fit is
// a content error (ContentError). Elements found missing are left to the
// lookups that report them.
void checkScreenTexts(XmlNode* root, XmlNode* language, const Font& little, const Font& big);

#endif

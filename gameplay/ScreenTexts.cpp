/*
 * Checks, against the font that will draw it, every text that the menus, ship selection, loading
 * screen and race can show. It walks the table of language elements, checks single texts directly
 * and each child line of list elements under a path that names the list. It then counts the main
 * menu's items, checks the names of the ship types the game loads and finally checks the race
 * view's fixed strings. A missing language, element or ship list is passed over without a report.
 */
#include "ScreenTexts.h"

#include "ContentError.h"
#include "ContentText.h"
#include "RaceView.h"

#include "XmlAttribute.h"
#include "XmlNode.h"

#include <string>
#include <vector>

namespace {

// Paths and font names used only in the messages of content errors.
const char* const languagePath = "languages/french";
const char* const littleName = "common/fonts/little";
const char* const bigName = "common/fonts/big";

// The texts of the language element and the font each is drawn with.
const struct {
    const char* name;
    // Chooses the big font when true, the little one otherwise.
    bool big;
    bool list;   // its child elements are the lines
} languageTexts[] = {
    {"gameName", true, false},
    {"menuItems", false, true},
    {"instructionsTitle", true, false},
    {"instructions", false, true},
    {"selectShipAloneTitle", true, false},
    {"selectShipPlayer1Title", true, false},
    {"selectShipPlayer2Title", true, false},
    {"name", false, false},
    {"grip", false, false},
    {"maxSpeed", false, false},
    {"lenghtJump", false, false},
    {"instructionsPlayer1", false, false},
    {"instructionsPlayer2", false, false},
    {"loading", false, false},
};

// The main menu's lines, which its rows act on in this order.
const int menuLines = 4;
// Appended to the menuItems error so it names what each line does.
const char* const menuLinesSaid =
    "one player, two players, instructions, quit (as shipped: \"Un joueur\", \"Deux joueurs\", "
    "\"Instructions\", \"Quitter\")";

} // namespace

void checkScreenTexts(XmlNode* root, XmlNode* language, const Font& little, const Font& big)
{
    for (const auto& text : languageTexts) {
        // A null language node or a missing element skips this entry.
        XmlNode* element = language ? language->findElement(text.name) : nullptr;
        if (!element)
            continue;
        const Font& font = text.big ? big : little;
        const char* const fontName = text.big ? bigName : littleName;
        if (!text.list) {
            // A single text is reported under the language path; list lines use the path with the
            // element's name added.
            checkDrawn(element, languagePath, font, fontName);
            continue;
        }
        const std::string where = std::string(languagePath) + "/" + text.name;
        for (XmlNode* line : contentEntries(element))
            checkDrawn(line, where, font, fontName);
    }

    XmlNode* menuItems = language ? language->findElement("menuItems") : nullptr;
    const size_t items = contentEntries(menuItems).size();
    // Reported only when menuItems exists: 3 entries give "holds 3 items", 1 gives "holds 1 item".
    if (menuItems && items != menuLines)
        ContentError::report(std::string(languagePath) + "/menuItems holds " + std::to_string(items) +
                             (items == 1 ? " item" : " items") + ", but the main menu has four lines, in this order: " +
                             menuLinesSaid);

    // The ship types the game loaded: the first "count" entries.
    XmlNode* ships = root ? root->findElement("ships") : nullptr;
    const XmlAttribute* count = ships ? ships->findAttribute("count") : nullptr;
    const std::vector<XmlNode*> shipEntries = contentEntries(ships);
    // Stops at the smaller of count and the number of entries; with no count attribute, or a count
    // of zero or less, no ship is checked.
    for (int i = 0; count && i < count->valueAsInt() && i < static_cast<int>(shipEntries.size()); ++i) {
        // An entry without a name element is skipped; the message names the ship by its index.
        if (XmlNode* name = shipEntries[static_cast<size_t>(i)]->findElement("name"))
            checkDrawn(name, "common/ships ship " + std::to_string(i), little, littleName);
    }

    // The race's texts are plain strings, so they are checked by value with their text as the
    // location.
    for (const std::string& text : RaceView::bigFontTexts())
        checkDrawn(text, "the race's text \"" + text + "\"", big, bigName);
    for (const std::string& text : RaceView::littleFontTexts())
        checkDrawn(text, "the race's text \"" + text + "\"", little, littleName);
}

// content.xml as its authors write it: saved by any editor in any common
// encoding, with comments and CDATA wherever XML allows them, the menus read
// as from the ISO 8859-1 original; and what is not XML, or holds what the
// fonts cannot show, stops the game with the place and the reason.
#include "GameFixture.h"

#include "ContentError.h"
#include "Level.h"
#include "ShipType.h"

#include "Font.h"
#include "RecordingDevice.h"
#include "XmlText.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const std::string latin1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// The small content with accented texts, as an ISO 8859-1 file.
ContentFiles accentedContent()
{
    // Accented letters are single ISO 8859-1 bytes (0xE9 é, 0xE0 à, 0xE7 ç, 0xE8 è); the
    // declaration is swapped first so the file says what its bytes are.
    ContentFiles files = withReplaced(smallContent(), "<?xml version=\"1.0\"?>", latin1Declaration);
    // The literal is split after \xE9 because 'c' is a hex digit: "\xE9coller" would be read as
    // one escape, \xE9c, and not as é followed by "coller".
    files = withReplaced(files, "<gameName>QUORIN</gameName>", "<gameName>Pr\xE9parez-vous \xE0 d\xE9" "coller</gameName>");
    files = withReplaced(files, "<item>UN JOUEUR</item>", "<item>Un joueur, \xE7\xE0 et l\xE0</item>");
    // Split for the same reason as above: "\xE8ches" would swallow the 'c' into the escape.
    files = withReplaced(files, "<line>Fleches pour tourner</line>", "<line>Fl\xE8" "ches pour tourner</line>");
    files = withReplaced(files, "<name>Arrow</name>", "<name>Fl\xE8" "che</name>");
    return files;
}

// Replaces every occurrence of `from`.
std::string replacedAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is never
    // matched again. For example, "<name>Arrow" becoming "<name>Arrow 90\xB0" would loop forever
    // if the search restarted at `at`.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A comment (and a line end) after every tag but the declaration: between
// every two entries of every list, and before every text.
std::string commentedEverywhere(const std::string& xml, const std::string& lineEnd)
{
    // For example, "<a>x</a>" with "\r\n" gives "<a><!-- note -->\r\nx</a><!-- note -->\r\n". Text
    // after a tag therefore also starts with the comment and a line end.
    std::string out;
    for (size_t i = 0; i < xml.size(); ++i) {
        out += xml[i];
        // A '>' preceded by '?' ends the declaration or an instruction, which gets no comment.
        if (xml[i] == '>' && xml[i - 1] != '?')
            out += "<!-- note -->" + lineEnd;
    }
    return out;
}

ContentFiles rewritten(const ContentFiles& original, const std::string& xml)
{
    // Every other file (meshes, fonts, levels) stays as it was; only content.xml changes.
    ContentFiles files = original;
    files["content.xml"] = xml;
    return files;
}

// Every glyph of either font drawn since the calls were cleared, with its
// place: what the player reads.
std::string shownGlyphs(const RecordingDevice& device, const Game& game)
{
    // Maps each glyph texture to the byte code it draws, over both fonts. Byte 0 is skipped, and
    // codes with no glyph are left out.
    std::map<const void*, char> characters;
    for (const Font* font : {game.littleFont, game.bigFont})
        for (int c = 1; c < 256; ++c)
            if (const void* glyph = font->glyph(static_cast<unsigned char>(c)))
                characters[glyph] = static_cast<char>(c);
    std::string shown;
    const void* texture = nullptr;
    // The device calls are replayed in order: a setTexture names the texture, and the next
    // drawTriangle under a glyph texture counts as one shown character.
    for (const DeviceCall& call : device.calls()) {
        if (call.is("setTexture")) {
            texture = call.object;
        } else if (call.is("drawTriangle") && characters.count(texture)) {
            // The first vertex, to four decimals, makes the output reflect where a character is
            // drawn as well as which one, so layout differences also fail the comparison.
            char place[48];
            std::snprintf(place, sizeof place, "@%.4f,%.4f ", call.vertices[0].x, call.vertices[0].y);
            shown += characters[texture] + std::string(place);
            // Cleared so that further triangles under the same texture are not listed again until
            // another setTexture.
            texture = nullptr;
        }
    }
    return shown;
}

// "line L, column C" of the first `marker` in an ASCII text.
// A column counts characters: in UTF-8 text, the bytes that start one.
std::string place(const std::string& text, const std::string& marker, bool utf8 = false)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return "(no \"" + marker + "\" in the text)";
    // The line starts after the last '\n' before the marker, or at 0 on the first line.
    const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // The line number is 1 plus the count of '\n' before the marker.
    const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    long column = 1;
    for (size_t i = lineStart; i < at; ++i)
        column += !utf8 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Each test runs the whole game through the fixture: start, frame and key presses, then shutdown
// and destroyGame before any restart.
class AuthoredContentTest : public GameFixture {
protected:
    // The glyphs of one frame of the main menu, the instructions and the
    // ship selection, in that order.
    std::string menuScreens()
    {
        std::string shown;
        // The game object is passed both as the recording device and as the game. Clearing the
        // calls first keeps only the glyphs of the single frame that follows.
        auto screen = [&] {
            game->clearCalls();
            frame();
            shown += shownGlyphs(*game, *game) + "\n";
        };
        screen();
        // From the first menu line, two downs land on the third line, instructions.
        press(Key::down);
        press(Key::down);
        press(Key::enter);
        screen();
        // Enter leaves the instructions; two ups and enter then open the ship selection, the third
        // screen.
        press(Key::enter);
        press(Key::up);
        press(Key::up);
        press(Key::enter);
        screen();
        return shown;
    }
};

} // namespace

TEST_F(AuthoredContentTest, EveryCommonWayOfWritingReadsAsTheIso88591Original)
{
    const ContentFiles original = accentedContent();
    // This first start, from the ISO 8859-1 original, records the screens that every other
    // encoding must reproduce exactly.
    ASSERT_TRUE(start(original)) << ContentError::first();
    const std::string expected = menuScreens();
    // The check guards against an empty or accent-free reference, which would make the comparisons
    // below pass vacuously.
    for (const char* letters : {"\xE9", "\xE0", "\xE7", "\xE8"})
        EXPECT_NE(expected.find(letters), std::string::npos) << "the fonts draw the accented letters";
    // All three steps are needed before start can be called again; each case below repeats them.
    shutdown();
    destroyGame();
    game = nullptr;

    const std::string xml = original.at("content.xml");
    // The body is used unchanged for windows-1252, whose bytes for these four letters are the same
    // as in ISO 8859-1. For UTF-8, latin1AsUtf8 converts it.
    const std::string body = xml.substr(latin1Declaration.size());
    const std::string utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"UTF-8, declared", utf8Declaration + latin1AsUtf8(body)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + latin1AsUtf8(body)},
        {"UTF-8 without mark or declaration", latin1AsUtf8(body.substr(1))},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body},
        {"character references in UTF-8",
         utf8Declaration + latin1AsUtf8(replacedAll(replacedAll(body, "\xE9", "&#233;"), "\xE0", "&#xE0;"))},
        {"comments everywhere, CRLF line ends, UTF-8 with a mark",
         "\xEF\xBB\xBF" + utf8Declaration + "\r\n" + latin1AsUtf8(commentedEverywhere(body, "\r\n"))},
        {"texts in pieces",
         xml.substr(0, latin1Declaration.size()) +
             replacedAll(replacedAll(replacedAll(body, "Pr\xE9parez-vous", "Pr\xE9<!-- accent -->parez-<![CDATA[vous]]>"),
                                     "joueur, ", "joueur,<?hint keep?> "),
                         "<name>Fl\xE8" "che", "<name><!-- fastest -->\n  Fl\xE8<![CDATA[che]]>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The game must accept each rewriting as it stands; the first content error is printed if
        // it does not.
        ASSERT_TRUE(start(rewritten(original, c.xml))) << ContentError::first();
        EXPECT_EQ(game->shipTypes.size(), 4u);
        EXPECT_EQ(game->levelCount(), 2);
        EXPECT_EQ(menuScreens(), expected);
        // Level i has jumpCount 3 - i. This catches comments or text pieces between list entries
        // being taken as entries or shifting the order.
        for (int index : {0, 1}) {
            Level* level = createLevel(index);
            ASSERT_NE(level, nullptr) << "level " << index;
            EXPECT_EQ(level->jumpCount, 3 - index) << "level " << index << " is element " << index << " of the list";
            delete level;
        }
        // Even when start succeeds, no content error may have been raised along the way.
        EXPECT_FALSE(ContentError::raised()) << ContentError::first();
        shutdown();
        destroyGame();
        game = nullptr;
    }
}

// What the player is shown (the message box holds ContentError::text()):
// the file, the line and column, and why.
TEST_F(AuthoredContentTest, WhatIsNotXmlOrNotIso88591StopsTheGameSayingWhere)
{
    const ContentFiles original = smallContent();
    const std::string xml = original.at("content.xml");
    ContentFiles brokenMesh = original;
    // The mesh is XML too. Its entity error must be reported with the ship's name ahead of the
    // mesh path.
    brokenMesh["ships/arrow.msh"] = replacedAll(brokenMesh["ships/arrow.msh"], "<materials", "\n  &nbsp;<materials");
    const std::string undefinedEntity = replacedAll(xml, "QUORIN", "QUO&eacute;RIN");
    const std::string bareAmpersand = replacedAll(xml, "X et V", "X & V");
    const std::string euroSign = replacedAll(latin1AsUtf8(xml), "<name>Bolt", "<name>Bolt \xE2\x82\xAC");
    // Characters the fonts do not draw, under an ISO 8859-1 declaration,
    // each after a line end, a reference, a CDATA section or an accented
    // letter on its line.
    const std::string latin1 = replacedAll(xml, "<?xml version=\"1.0\"?>", latin1Declaration);
    // The file is ISO 8859-1, yet messages quote the character in UTF-8: Ê (0xCA) appears as
    // "\xC3\x8A" with U+00CA. Per the expected message, the big font has no glyph for it.
    const std::string capitalWithAccent = replacedAll(latin1, "<gameName>QUORIN", "<gameName>Pr\xE9t \xE0 FOR\xCAT");
    const std::string quotationMark = replacedAll(
        latin1, "<line>Fleches pour tourner", "<line>Fl&#232;ches<![CDATA[ pour ]]>\n   tourner \xAB");
    // Byte 0x81 has no windows-1252 character, so the message gives only its code point, U+0081,
    // without quoting it.
    const std::string unusedC1 = replacedAll(latin1, "<item>DEUX JOUEURS", "<item>DEUX \xE9\x81JOUEURS");
    const std::string quote1252 = replacedAll(latin1, "<item>DEUX JOUEURS", "<item>L\xE0\x92" "DEUX");
    const std::string degree = replacedAll(latin1, "<name>Arrow", "<name>Arrow 90\xB0");
    // The UTF-8 bytes for é, read as ISO 8859-1, start with Ã (0xC3), which has no glyph. The
    // message also advises declaring UTF-8.
    const std::string misdeclared = replacedAll(latin1, "<gameName>QUORIN", "<gameName>Pr\xC3\xA9parez");
    const std::string quoteMisdeclared = replacedAll(latin1, "<item>DEUX JOUEURS", "<item>L\xE2\x80\x99" "DEUX");
    const std::string ascii = replacedAll(replacedAll(xml, "<?xml version=\"1.0\"?>",
                                                      "<?xml version=\"1.0\" encoding=\"us-ascii\"?>"),
                                          "<gameName>QUORIN", "<gameName>QU\xC3\xA9RIN");
    const std::string mixed = replacedAll(replacedAll(xml, "<name>Bolt", "<name>B\xC3\xA9lt"), "<name>Arrow", "<name>Arr\xE9w");
    const std::string unclosed = replacedAll(xml, "<line>Espace pour sauter</line>", "<line>Espace pour sauter");
    // Commenting out one item leaves three menu lines; this error has no file place, only the
    // count and the required order.
    const std::string threeItems = replacedAll(xml, "<item>INSTRUCTIONS</item>", "<!-- <item>INSTRUCTIONS</item> -->");
    // The messages in the table below end this phrase with "big" or "little", naming the font that
    // lacks the glyph.
    const std::string noGlyph = " has no glyph in the font common/fonts/";
    const struct {
        const char* what;
        ContentFiles files;
        std::string message;
    } cases[] = {
        {"a capital with an accent", rewritten(original, capitalWithAccent),
         "content.xml, " + place(capitalWithAccent, "\xCA") +
             ": element \"gameName\" in languages/french: the character \"\xC3\x8A\" (U+00CA)" + noGlyph + "big"},
        {"a quotation mark", rewritten(original, quotationMark),
         "content.xml, " + place(quotationMark, "\xAB") +
             ": element \"line\" in languages/french/instructions: the character \"\xC2\xAB\" (U+00AB)" + noGlyph +
             "little"},
        {"a byte windows-1252 leaves unused", rewritten(original, unusedC1),
         "content.xml, " + place(unusedC1, "\x81") +
             ": element \"item\" in languages/french/menuItems: the character U+0081" + noGlyph + "little"},
        {"a windows-1252 quote", rewritten(original, quote1252),
         "content.xml, " + place(quote1252, "\x92") +
             ": element \"item\" holds the character \"\xE2\x80\x99\" (U+2019), which ISO 8859-1"},
        {"a ship name", rewritten(original, degree),
         "content.xml, " + place(degree, "\xB0") +
             ": element \"name\" in common/ships ship 0: the character \"\xC2\xB0\" (U+00B0)" + noGlyph + "little"},
        {"UTF-8 under an ISO 8859-1 declaration", rewritten(original, misdeclared),
         "content.xml, " + place(misdeclared, "\xC3") + ": element \"gameName\" in languages/french: the character \"\xC3\x83\" (U+00C3)" +
             noGlyph + "big (the fonts draw the letters A-Z and a-z, the digits, the space, & ~ \" # ' { ( [ - | _ \\ @ ) ] "
             "= + } ^ $ * % ! : ; . , ? / and \xC3\xA9 \xC3\xA8 \xC3\xA7 \xC3\xA0 \xC3\xB9); \"\xC3\x83\xC2\xA9\" is \"\xC3\xA9\" written in UTF-8 "
             "and read as ISO 8859-1: the file is UTF-8, so declare encoding=\"UTF-8\""},
        {"a UTF-8 quote under an ISO 8859-1 declaration", rewritten(original, quoteMisdeclared),
         "content.xml, " + place(quoteMisdeclared, "\x80") +
             ": element \"item\" holds the character \"\xE2\x82\xAC\" (U+20AC), which ISO 8859-1, the game's character set, "
             "does not have (the file looks like UTF-8 saved under an ISO-8859-1 declaration: declare encoding=\"UTF-8\")"},
        {"a byte past US-ASCII", rewritten(original, ascii),
         "content.xml, " + place(ascii, "\xC3") + ": the byte 0xC3 is not US-ASCII, the declared encoding"},
        {"undeclared, UTF-8 and bytes that are not", rewritten(original, mixed),
         "content.xml, " + place(mixed, "\xE9") + ": the byte 0xE9 is not UTF-8, but the text holds UTF-8 at " +
             place(mixed, "\xC3")},
        {"an unclosed line", rewritten(original, unclosed),
         "content.xml, " + place(unclosed, "</instructions>") +
             ": the end tag </instructions> comes before the end of element <line>, opened on line " +
             place(unclosed, "<line>Espace").substr(5, place(unclosed, "<line>Espace").find(',') - 5)},
        {"a menu of three lines", rewritten(original, threeItems),
         "languages/french/menuItems holds 3 items, but the main menu has four lines, in this order: one player, "
         "two players, instructions, quit"},
        {"undefined entity", rewritten(original, undefinedEntity),
         "content.xml, " + place(undefinedEntity, "&eacute;") + ": undefined entity \"&eacute;\""},
        {"bare ampersand", rewritten(original, bareAmpersand),
         "content.xml, " + place(bareAmpersand, "& V") + ": an '&' that starts no reference"},
        {"euro sign in UTF-8", rewritten(original, euroSign),
         "content.xml, " + place(euroSign, "\xE2\x82\xAC", true) + ": element \"name\" holds the character \"\xE2\x82\xAC\" (U+20AC)"},
        {"UTF-16", rewritten(original, std::string("\xFF\xFE<\0c\0/\0>\0", 10)),
         "content.xml, line 1, column 1: the text is UTF-16"},
        {"XML mesh with an undefined entity", brokenMesh,
         "ship \"Arrow\": ships/arrow.msh, " + place(brokenMesh["ships/arrow.msh"], "&nbsp;") +
             ": undefined entity \"&nbsp;\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        // Every case must make start fail and mark the content as failed.
        EXPECT_FALSE(start(c.files));
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(game->contentFailed());
        // rfind(message, 0) == 0 checks that the first error starts with the expected text; the
        // full message may say more after it.
        EXPECT_EQ(ContentError::first().rfind(c.message, 0), 0u) << ContentError::first();
        // Standard error must hold exactly one line: the program prefix and the first error.
        EXPECT_EQ(printed, "quorin: content error: " + ContentError::first() + "\n")
            << "one report, printed once, by the content error";
        // The text shown to the player in the message box must contain the same message.
        EXPECT_NE(ContentError::text().find(c.message), std::string::npos) << ContentError::text();
        shutdown();
        destroyGame();
        game = nullptr;
    }
}

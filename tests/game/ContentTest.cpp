// Content loading: what a good archive gives the game, and what each kind
// of missing or malformed content does (a message naming it, a clean stop).
#include "GameFixture.h"

#include "ContentError.h"
#include "ContentText.h"
#include "Level.h"
#include "Scene.h"
#include "Ship.h"
#include "ShipType.h"

#include "Font.h"
#include "MemoryFileSystem.h"
#include "RecordingSoundManager.h"
#include "Texture.h"

#include <sstream>

class ContentTest : public GameFixture {};

TEST_F(ContentTest, LoadsEveryGlobalEntry)
{
    // Any failure message is the first content error reported, so a broken default archive names
    // what it lacks.
    ASSERT_TRUE(start()) << ContentError::first();
    ASSERT_EQ(game->shipTypes.size(), 4u);
    // Figures are found by name whatever their order inside a ship.
    const char* names[] = {"Arrow", "Bolt", "Comet", "Dart"};
    // Each row holds scale, grip, maxSpeed and lenghtJump for the ship at the same index in names,
    // so shipTypes must come in the order Arrow, Bolt, Comet, Dart.
    const float figures[4][4] = {
        {0.1f, 0.5f, 0.7f, 0.3f}, {0.1f, 0.8f, 0.4f, 0.6f}, {0.12f, 0.2f, 1.0f, 0.9f}, {0.1f, 0.1f, 0.1f, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        ShipType* type = game->shipTypes[i];
        EXPECT_EQ(type->name, names[i]);
        EXPECT_FLOAT_EQ(type->scale, figures[i][0]);
        EXPECT_FLOAT_EQ(type->grip, figures[i][1]);
        EXPECT_FLOAT_EQ(type->maxSpeed, figures[i][2]);
        EXPECT_FLOAT_EQ(type->lenghtJump, figures[i][3]);
        EXPECT_NE(type->mesh, nullptr);
    }
    ASSERT_NE(game->littleFont, nullptr);
    ASSERT_NE(game->bigFont, nullptr);
    // Requiring a strictly taller line height for the big font shows that the two fonts were not
    // both built at one size.
    EXPECT_GT(game->bigFont->lineHeight(), game->littleFont->lineHeight());
    EXPECT_NE(game->hudTexture, nullptr);
    EXPECT_NE(game->detailTexture, nullptr);
    EXPECT_FLOAT_EQ(game->tickTime, 0.5f);
    EXPECT_FLOAT_EQ(game->tileSpeed(4), 2.0f) << "\"2.0x\" reads as its leading number";
    ASSERT_NE(game->plainTexture, nullptr);
    EXPECT_EQ(game->plainTexture->width(), 1);
    // The cast relies on the fixture's textures being RecordingTexture; the top 8 bits of the
    // single texel of this one-pixel texture must equal 176.
    EXPECT_EQ(static_cast<RecordingTexture*>(game->plainTexture)->texel(0, 0) >> 24, 176u);

    const char* sounds[] = {"sounds/select.wav", "sounds/validate.wav", "sounds/go.wav", "sounds/death.wav",
                            "sounds/jump.wav"};
    for (const char* path : sounds)
        EXPECT_EQ(sound->loads(path), 1) << path;
    EXPECT_EQ(sound->pathOf(game->clickSelectSound), "sounds/select.wav");
    EXPECT_EQ(sound->pathOf(game->deathSound), "sounds/death.wav");
    EXPECT_EQ(sound->pathOf(game->goSound), "sounds/go.wav");

    // Content loads once: a menu frame opens no file.
    MemoryFileSystem* archive = static_cast<MemoryFileSystem*>(game->archive);
    // Zeroing the open counter here leaves only the five menu frames below in opens().
    archive->resetCounts();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(archive->opens(), 0);
}

TEST_F(ContentTest, ACountBelowTheShipsPresentLoadsOnlyThatMany)
{
    // With four ships listed but count 3, only the first three are read, in order, so the last one
    // loaded is the third, Comet.
    ASSERT_TRUE(start(withReplaced(smallContent(), "<ships count=\"4\">", "<ships count=\"3\">")));
    ASSERT_EQ(game->shipTypes.size(), 3u);
    EXPECT_EQ(game->shipTypes[2]->name, "Comet");
}

TEST_F(ContentTest, MissingOrMalformedContentStopsTheGameWithAMessage)
{
    // what names the case in the trace, files is the archive it starts from, and message is a
    // piece of text that ContentError::first() must contain.
    struct Case {
        const char* what;
        ContentFiles files;
        const char* message;
    };
    // Each variant is its own copy of smallContent() with one file removed or replaced, so the
    // cases do not affect each other.
    ContentFiles noArchiveXml = smallContent();
    noArchiveXml.erase("content.xml");
    ContentFiles badXml = smallContent();
    // The common element is never closed, so the parse itself fails before any element is looked
    // up.
    badXml["content.xml"] = "<content><common></content>";
    ContentFiles noMesh = smallContent();
    noMesh.erase("ships/arrow.msh");
    ContentFiles noSound = smallContent();
    noSound.erase("sounds/go.wav");
    ContentFiles noPicture = smallContent();
    noPicture.erase("pictures/hud.png");
    ContentFiles noFont = smallContent();
    noFont.erase("fonts/sans.ttf");
    ContentFiles noMenuMusic = smallContent();
    noMenuMusic.erase("music/menu.mod");
    ContentFiles noCursor = smallContent();
    noCursor.erase("pictures/cursor.png");
    ContentFiles noMenuBackground = smallContent();
    noMenuBackground.erase("pictures/menu.png");

    // Missing elements are expected to be named in quotes and missing files by their path. Count 5
    // over four ships must report "count 5", and count 2 must report "needs 3", so fewer than
    // three ship types is refused.
    const Case cases[] = {
        {"no content.xml", noArchiveXml, "content.xml"},
        {"content.xml that does not parse", badXml, "content.xml"},
        {"no common", withoutElement(smallContent(), "common"), "\"common\""},
        {"no ships", withoutElement(smallContent(), "ships"), "\"ships\""},
        {"no count", withReplaced(smallContent(), "<ships count=\"4\">", "<ships>"), "\"count\""},
        {"count above the ships", withReplaced(smallContent(), "count=\"4\"", "count=\"5\""), "count 5"},
        {"two ship types", withReplaced(smallContent(), "count=\"4\"", "count=\"2\""), "needs 3"},
        {"ship without a name", withoutElement(smallContent(), "name"), "\"name\""},
        {"ship without a mesh element", withReplaced(smallContent(), "<mesh>ships/arrow.msh</mesh>", ""),
         "\"mesh\""},
        {"mesh file missing", noMesh, "ships/arrow.msh"},
        {"no little font", withoutElement(smallContent(), "little"), "\"little\""},
        {"font without size", withReplaced(smallContent(), "<big size=\"20\">", "<big>"), "\"size\""},
        {"font file missing", noFont, "fonts/sans.ttf"},
        {"font without glyphs", withReplaced(smallContent(), ">fonts/sans.ttf</big>", ">pictures/hud.png</big>"),
         "without glyphs"},
        {"empty hud element", withReplaced(smallContent(), "<hud>pictures/hud.png</hud>", "<hud></hud>"),
         "\"hud\""},
        {"hud picture missing", noPicture, "pictures/hud.png"},
        {"no tickTime", withoutElement(smallContent(), "tickTime"), "\"tickTime\""},
        {"go sound missing", noSound, "sounds/go.wav"},
        {"no jump sound", withoutElement(smallContent(), "jump"), "\"jump\""},
        {"no tile speeds", withoutElement(smallContent(), "speed"), "\"speed\""},
        {"no fast speed", withoutElement(smallContent(), "fast"), "\"fast\""},
        {"no menu", withoutElement(smallContent(), "menu"), "\"menu\""},
        {"no menu cursor", withoutElement(smallContent(), "cursor"), "\"cursor\""},
        {"cursor picture missing", noCursor, "pictures/cursor.png"},
        {"menu background missing", noMenuBackground, "pictures/menu.png"},
        {"menu music missing", noMenuMusic, "music/menu.mod"},
        {"no languages", withoutElement(smallContent(), "languages"), "languages"},
        {"no loading text", withoutElement(smallContent(), "loading"), "\"loading\""},
        {"no menu items", withoutElement(smallContent(), "menuItems"), "\"menuItems\""},
        {"no player 2 title", withoutElement(smallContent(), "selectShipPlayer2Title"),
         "\"selectShipPlayer2Title\""},
        {"no levels", withoutElement(smallContent(), "levels"), "\"levels\""},
        {"no level at all",
         withReplaced(withoutElement(smallContent(), "levels"), "<languages>", "<levels></levels><languages>"),
         "no level"},
    };
    // Each case builds a fresh game and ends with destroyGame and game set to nullptr, so the next
    // start begins from nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capture covers only start, so printed holds just the reports made while loading.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(start(c.files));
        std::string printed = testing::internal::GetCapturedStderr();
        // A failed load must leave no scene and ask to quit, rather than running on with part of
        // the content.
        EXPECT_TRUE(game->contentFailed());
        EXPECT_EQ(game->scene, nullptr);
        EXPECT_TRUE(game->quitRequested());
        EXPECT_NE(ContentError::first().find(c.message), std::string::npos) << ContentError::first();
        EXPECT_NE(printed.find("quorin: content error: "), std::string::npos) << printed;
        // The device may still run a frame and deliver keys before it stops.
        game->onKey(Key::enter);
        frame();
        shutdown();
        // After shutdown, no texture entry in the registry may still be live, including textures
        // loaded before the failure.
        EXPECT_EQ(liveEntries(game->registry().textures()), 0);
        destroyGame();
        game = nullptr;
    }
}

// What a player without a console is shown: the lines printed on stderr,
// without the "quorin: content error: " the message's title says, every
// one of them while they are few, a count of the rest past ten.
TEST_F(ContentTest, ThePlayersMessageHoldsTheReportsAsPrinted)
{
    testing::internal::CaptureStderr();
    // Removing two required elements gives exactly two reports, which the count below checks.
    EXPECT_FALSE(start(withoutElement(withoutElement(smallContent(), "loading"), "selectShipPlayer2Title")));
    std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ContentError::count(), 2) << printed;
    // Prefixing each line of text() must rebuild stderr byte for byte. So text() holds the same
    // reports in the same order, one per line, without the prefix and with nothing added.
    std::istringstream shown(ContentError::text());
    std::string asPrinted;
    for (std::string line; std::getline(shown, line);)
        asPrinted += "quorin: content error: " + line + "\n";
    EXPECT_EQ(asPrinted, printed);

    // Clearing first makes the 13 reports below the only ones counted.
    ContentError::clear();
    testing::internal::CaptureStderr();
    // With 13 reports, text() lists report 0 to report 9 and then "(and 3 more)", since 13 - 10 =
    // 3; report 10 and later are left out.
    for (int i = 0; i < 13; ++i)
        ContentError::report("report " + std::to_string(i));
    // The printed copy of these reports is discarded; only text() is checked.
    testing::internal::GetCapturedStderr();
    std::string text = ContentError::text();
    EXPECT_EQ(text.substr(0, text.find('\n')), "report 0");
    EXPECT_NE(text.find("\nreport 9\n(and 3 more)"), std::string::npos) << text;
    EXPECT_EQ(text.find("report 10"), std::string::npos) << text;
    ContentError::clear();
    // clear() must empty the text as well as the count.
    EXPECT_EQ(ContentError::text(), "");
}

TEST_F(ContentTest, ABrokenLevelStopsTheGameWhenTheRaceStarts)
{
    ContentFiles files = smallContent();
    files.erase("levels/0/track.txt");
    // Start succeeds without level 0's track, because level files are read only when a race
    // begins.
    ASSERT_TRUE(start(files));
    game->setRecording(false);
    testing::internal::CaptureStderr();
    startOnePlayerRace();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game->contentFailed());
    EXPECT_EQ(game->scene, nullptr);
    EXPECT_TRUE(game->quitRequested());
    // The failed level is not kept: level stays null along with scene.
    EXPECT_EQ(game->level, nullptr);
    EXPECT_NE(printed.find("levels/0/track.txt"), std::string::npos) << printed;
}

TEST_F(ContentTest, AnEmptyNextLevelStopsTheGameAfterTheWin)
{
    ContentFiles files = smallContent();
    // An empty track is present but unreadable. Start and the first race still succeed; the
    // failure comes only on moving to level 1.
    files["levels/1/track.txt"] = "";
    ASSERT_TRUE(start(files));
    game->setRecording(false);
    startOnePlayerRace();
    ASSERT_NE(game->ship1, nullptr);
    // With ship 1 marked finished, the two frames below must carry the game from the win into
    // loading level 1, where the empty track stops it.
    game->ship1->finished = true;
    testing::internal::CaptureStderr();
    frame();
    frame();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game->contentFailed());
    EXPECT_EQ(game->scene, nullptr);
    EXPECT_TRUE(game->quitRequested());
    EXPECT_NE(printed.find("quorin: content error: "), std::string::npos);
}

TEST_F(ContentTest, TheLanguageNodeHoldsTheScreenTexts)
{
    ASSERT_TRUE(start());
    XmlNode* language = game->languageNode();
    ASSERT_NE(language, nullptr);
    // A lookup that finds its text reports nothing, as the unchanged count of 0 shows.
    EXPECT_EQ(contentText(language, "loading", "french"), "CHARGEMENT");
    EXPECT_EQ(ContentError::count(), 0);
    // A missing element yields an empty string and adds exactly one report.
    EXPECT_EQ(contentText(language, "nothing", "french"), "");
    EXPECT_EQ(ContentError::count(), 1);
    // With a null parent, contentElement returns null without a report of its own, so a failure
    // already reported further up is not counted twice.
    EXPECT_EQ(contentElement(nullptr, "loading", "nowhere"), nullptr);
    EXPECT_EQ(ContentError::count(), 1) << "a failed lookup is reported once, not again below it";
}

TEST_F(ContentTest, APictureMissingWhenAMenuScreenOpensStopsTheGame)
{
    ContentFiles files = smallContent();
    files.erase("pictures/envmap.png");
    // Start succeeds without the environment map because that picture is read only when ship
    // selection opens.
    ASSERT_TRUE(start(files)) << "the environment map is read when ship selection opens";
    testing::internal::CaptureStderr();
    // Enter on the main menu opens ship selection, which must fail on the missing picture and
    // report its path.
    press(Key::enter);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game->contentFailed());
    EXPECT_EQ(game->scene, nullptr);
    EXPECT_TRUE(game->quitRequested());
    EXPECT_NE(printed.find("pictures/envmap.png"), std::string::npos) << printed;
    // One more frame after the failure must run with no scene.
    frame();
}

/*
 * A single Game loads every piece of content from content.xml inside quorin.zip when it starts,
 * and checks it all before play begins. It keeps the fonts, pictures, sounds, ship types and tile
 * speeds as shared state, which the scenes read through Game::instance(). onFrame runs a state
 * machine: the menu host hands over to a race, and a race hands over to the next race or back to
 * the menu host. Any content error goes through ContentError; stopForContentError then removes the
 * scene and requests a quit. onShutdown frees everything and unregisters the archive and the sound
 * manager.
 */
#include "Game.h"

#include "Backdrop.h"
#include "ContentError.h"
#include "ContentText.h"
#include "Level.h"
#include "LoadingScreen.h"
#include "MenuHostScene.h"
#include "Scene.h"
#include "ScreenTexts.h"
#include "Ship.h"
#include "ShipType.h"

#include "FileSystem.h"
#include "FmodSoundManager.h"
#include "Font.h"
#include "LoadProblem.h"
#include "SoundHandle.h"
#include "SoundManager.h"
#include "Texture.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlNode.h"
#include "XmlParser.h"
#include "ZipFileSystem.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The one Game, created on the first instance() call; destroyGame deletes it and sets this back to
// null.
Game* theGame = nullptr;

// The folder the game was started in, for a player told that quorin.zip is
// not there.
std::string workingFolder()
{
    // The error_code overload lets a failing current_path fall through to the fallback text
    // instead of throwing.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (!error) {
        try {
            return folder.u8string();
        } catch (const std::exception&) {
            // a name the system's code page cannot spell
        }
    }
    return "the working directory";
}

// Nulling the pointer after the delete lets onShutdown and stopForContentError both reach the same
// member without deleting it twice.
template <class T>
void deleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

} // namespace

Game* Game::instance()
{
    if (!theGame)
        theGame = new Game();
    return theGame;
}

void destroyGame()
{
    if (theGame) {
        // Checked before the delete, so the device registration is cleared only when it pointed at
        // this game.
        bool current = Device::instance() == theGame;
        delete theGame;
        if (current)
            Device::setInstance(nullptr);
    }
    theGame = nullptr;
}

Game::Game()
{
    // The archive is returned even when it is missing or damaged, so that onShutdown can delete
    // it; the report it makes stops loadContent right after FileSystem::setInstance.
    openArchive = []() -> FileSystem* {
        ZipFileSystem* zip = createZipFileSystem("quorin.zip");
        if (zip->isMissing())
            ContentError::report("there is no data archive \"quorin.zip\" in the folder the game was started in (" +
                                 workingFolder() + ")");
        else if (!zip->isOpen())
            ContentError::report("the data archive \"quorin.zip\" is damaged or not a zip archive: " + zip->problem());
        return zip;
    };
    openSoundManager = [] { return createFmodSoundManager(44100, true); };
}

Game::~Game()
{
}

float Game::tileSpeed(int tileType) const
{
    // Types 1 to 4 index tileSpeeds[0..3], in the order slow, normal, fast, veryFast read by
    // loadContent; type 3 gives tileSpeeds[2], the fast speed. Any other value, such as 0 or 5,
    // gives 0.
    if (tileType >= 1 && tileType <= 4)
        return tileSpeeds[tileType - 1];
    return 0.0f;
}

XmlNode* Game::languageNode() const
{
    // Null when content.xml was never parsed. A scene built then gets null, and its
    // contentElement/contentText lookups return empty results without a second report.
    if (!content || !content->root())
        return nullptr;
    XmlNode* languages = content->root()->findElement("languages");
    return languages ? languages->findElement("french") : nullptr;
}

int Game::levelCount() const
{
    if (!content || !content->root())
        return 0;
    // Counted again on each call; a missing levels element counts as 0 levels, because
    // contentEntries of null is empty.
    return static_cast<int>(contentEntries(content->root()->findElement("levels")).size());
}

namespace {

// Used as the "where" of every screen-text report.
const char* const languagePath = "languages/french";

// Every screen text; the scenes look them up again when they are built.
const char* const screenTexts[] = {
    "gameName", "menuItems", "instructionsTitle", "instructions",
    "selectShipAloneTitle", "selectShipPlayer1Title", "selectShipPlayer2Title",
    "name", "grip", "maxSpeed", "lenghtJump",
    "instructionsPlayer1", "instructionsPlayer2", "loading",
};

// The ship selection shows the first three ship types.
const int shipTypesNeeded = 3;

// Reads the size attribute and the file name of common/fonts/<name>; on any failure it returns
// null after one report. The size must lie between 1 and 1024; an attribute such as "abc" reads as
// 0 and is rejected.
Font* loadGameFont(XmlNode* fonts, const char* name)
{
    const std::string where = std::string("common/fonts/") + name;
    XmlNode* element = contentElement(fonts, name, "common/fonts");
    if (!element)
        return nullptr;
    int size = contentAttributeInt(element, "size", where);
    std::string file = contentText(fonts, name, "common/fonts");
    // Both lookups run before this check, so a bad size and a missing file name are both reported.
    if (ContentError::raised())
        return nullptr;
    if (size <= 0 || size > 1024) {
        ContentError::report("size " + std::to_string(size) + " of " + where + " is not a usable font size");
        return nullptr;
    }
    Font* font = loadFont(file, "", 0, size);
    if (!font) {
        ContentError::report("cannot load the font \"" + file + "\" of " + where +
                             ": missing, or a font without glyphs (a TrueType file is needed)");
        return nullptr;
    }
    // A font that loads but has no line height is rejected here, and the font is deleted.
    if (font->lineHeight() <= 0) {
        ContentError::report("the font \"" + file + "\" of " + where + " is a font without glyphs (a TrueType file is needed)");
        delete font;
        return nullptr;
    }
    return font;
}

Texture* loadGamePicture(XmlNode* from, const char* name, const std::string& where)
{
    std::string file = contentText(from, name, where);
    // An empty name means contentText has already made the report.
    if (file.empty())
        return nullptr;
    Texture* texture = loadTexture(false, file, true);
    if (!texture)
        ContentError::report("cannot load the picture \"" + file + "\" of " + where + "/" + name);
    return texture;
}

SoundHandle* loadGameSound(XmlNode* sounds, const char* name)
{
    std::string file = contentText(sounds, name, "common/sounds");
    if (file.empty())
        return nullptr;
    SoundHandle* sound = loadSoundFile(file);
    if (!sound)
        ContentError::report("cannot load the sound \"" + file + "\" of common/sounds/" + name);
    return sound;
}

} // namespace

void Game::onInit()
{
    if (loadContent())
        return;
    stopForContentError();
}

bool Game::loadContent()
{
    // A reader's reason for refusing a file goes into the content error
    // that names the file, not on a line of its own.
    LoadProblem::keep(true);
    ContentError::clear();
    failed = false;

    archive = openArchive();
    FileSystem::setInstance(archive);
    if (ContentError::raised())
        return false;
    soundManager = openSoundManager();
    SoundManager::setInstance(soundManager);

    std::string problem;
    content = parseXmlFile("content.xml", &problem);
    if (!content) {
        ContentError::report(problem.empty() ? "cannot read \"content.xml\" from the archive"
                                             : "content.xml, " + problem);
        return false;
    }
    XmlNode* root = content->root();
    if (!root) {
        ContentError::report("\"content.xml\" holds no element");
        return false;
    }

    XmlNode* common = contentElement(root, "common", "content.xml");
    XmlNode* ships = contentElement(common, "ships", "common");
    int count = contentAttributeInt(ships, "count", "common/ships");
    if (ContentError::raised())
        return false;
    const std::vector<XmlNode*> shipEntries = contentEntries(ships);
    // Ship entries beyond count are ignored: count 4 with 5 entries loads the first four ship
    // types.
    if (count > static_cast<int>(shipEntries.size())) {
        ContentError::report("common/ships has count " + std::to_string(count) + " but holds only " +
                             std::to_string(shipEntries.size()) + " ships");
        return false;
    }
    if (count < shipTypesNeeded) {
        ContentError::report("common/ships has " + std::to_string(count) + " ship types; the game needs " +
                             std::to_string(shipTypesNeeded));
        return false;
    }
    // All six fields of a ship are read before the check, so every missing field of one ship gets
    // reported together.
    for (int i = 0; i < count; ++i) {
        XmlNode* ship = shipEntries[static_cast<size_t>(i)];
        const std::string where = "common/ships ship " + std::to_string(i);
        std::string name = contentText(ship, "name", where);
        float scale = contentFloat(ship, "scale", where);
        float lenghtJump = contentFloat(ship, "lenghtJump", where);
        float grip = contentFloat(ship, "grip", where);
        float maxSpeed = contentFloat(ship, "maxSpeed", where);
        std::string mesh = contentText(ship, "mesh", where);
        if (ContentError::raised())
            return false;
        ShipType* type = createShipType(name, mesh, scale, grip, maxSpeed, lenghtJump);
        if (!type) {
            // createShipType may already have made its own report; the mesh message is added only
            // when it has not.
            if (!ContentError::raised())
                ContentError::report("cannot load the mesh \"" + mesh + "\" of " + where);
            return false;
        }
        shipTypes.push_back(type);
    }

    XmlNode* fonts = contentElement(common, "fonts", "common");
    littleFont = loadGameFont(fonts, "little");
    // The big font is tried only after the little font loads, so a broken fonts element stops with
    // the first font's report.
    if (littleFont)
        bigFont = loadGameFont(fonts, "big");
    if (ContentError::raised())
        return false;

    hudTexture = loadGamePicture(common, "hud", "common");
    detailTexture = loadGamePicture(common, "detail", "common");
    tickTime = contentFloat(common, "tickTime", "common");
    if (ContentError::raised())
        return false;

    XmlNode* sounds = contentElement(common, "sounds", "common");
    clickSelectSound = loadGameSound(sounds, "clickSelect");
    clickValidateSound = loadGameSound(sounds, "clickValidate");
    goSound = loadGameSound(sounds, "go");
    deathSound = loadGameSound(sounds, "death");
    jumpSound = loadGameSound(sounds, "jump");
    if (ContentError::raised())
        return false;

    XmlNode* game = contentElement(root, "game", "content.xml");
    XmlNode* tile = contentElement(game, "tile", "game");
    XmlNode* speed = contentElement(tile, "speed", "game/tile");
    // This order fixes the indices that tileSpeed reads.
    const char* const speedNames[4] = {"slow", "normal", "fast", "veryFast"};
    for (int i = 0; i < 4; ++i)
        tileSpeeds[i] = contentFloat(speed, speedNames[i], "game/tile/speed");
    if (ContentError::raised())
        return false;

    // A 1×1 picture at alpha 176; MainMenuScene stretches it over the selected row as the
    // highlight bar.
    plainTexture = createBlankTexture(false, 1, 1);
    plainTexture->setAlpha(176, false);

    // What the menus and the levels read later is checked now, so that bad
    // content stops the game before it starts rather than in the middle.
    XmlNode* menu = contentElement(root, "menu", "content.xml");
    const char* const menuEntries[] = {"background", "clouds", "music", "cursor", "shipEnvmap"};
    // The results are thrown away; the calls exist only to report missing entries now.
    for (const char* entry : menuEntries)
        contentText(menu, entry, "menu");
    XmlNode* language = languageNode();
    if (!language)
        ContentError::report("missing element \"languages\"/\"french\" in content.xml");
    for (const char* text : screenTexts) {
        // These two are lists of entries, so only their presence is checked, not any text.
        if (std::string(text) == "menuItems" || std::string(text) == "instructions")
            contentElement(language, text, languagePath);
        else
            contentText(language, text, languagePath);
    }
    // Both fonts are non-null here: any font failure has already returned above.
    if (language)
        checkScreenTexts(root, language, *littleFont, *bigFont);
    XmlNode* levels = contentElement(root, "levels", "content.xml");
    // A missing levels element was already reported by contentElement; this adds the case where it
    // is present but empty.
    if (levels && contentEntries(levels).empty())
        ContentError::report("\"levels\" holds no level");
    if (ContentError::raised())
        return false;

    // Built only once all of the content has passed; play starts in the menu host.
    backdrop = createBackdrop();
    loadingScreen = new LoadingScreen();
    scene = createScene(sceneMenuHost);
    return !ContentError::raised();
}

void Game::onFrame(float elapsedSeconds)
{
    // MenuHostScene's key spacing and the pulsing menu cursor read this running clock.
    clock += elapsedSeconds;
    lastElapsed = elapsedSeconds;
    // No scene: the game has asked to quit (or could not load its content);
    // the device ends the loop after this frame.
    if (!scene)
        return;

    // While the scene runs, an error it raises during its frame ends the game at once.
    if (!scene->isDone()) {
        scene->frame();
        if (ContentError::raised())
            stopForContentError();
        return;
    }

    Scene* next = nullptr;
    bool broken = false;
    switch (scene->getId()) {
    case sceneMenuHost: {
        MenuHostScene* host = static_cast<MenuHostScene*>(scene);
        // No ship type chosen means the menu's quit choice. next stays null, and the game quits
        // below.
        if (!host->player1ShipType)
            break;
        // The level comes first: a new ship takes its jumps and start from it.
        level = createLevel(levelIndex);
        if (!level) {
            broken = true;
            break;
        }
        ship1 = createShip(host->player1ShipType);
        ship2 = createShip(host->player2ShipType);
        next = createScene(sceneRace);
        break;
    }
    case sceneRace: {
        // The finished race's level is freed first. If either ship is out, both ships are deleted
        // and the game goes back to the menu.
        deleteAndClear(level);
        bool lost = (ship1 && ship1->isOut()) || (ship2 && ship2->isOut());
        if (lost) {
            deleteAndClear(ship1);
            deleteAndClear(ship2);
            next = createScene(sceneMenuHost);
            break;
        }
        // After the last level the game goes on from the first one, with
        // the same ships: lives and score carry over as between any two
        // levels.
        levelIndex += 1;
        // With 3 levels, index 2 becomes 3, which is at least 3, so play wraps back to 0.
        if (levelIndex >= levelCount())
            levelIndex = 0;
        level = createLevel(levelIndex);
        if (!level) {
            broken = true;
            break;
        }
        if (ship1)
            ship1->reset();
        if (ship2)
            ship2->reset();
        next = createScene(sceneRace);
        break;
    }
    default:
        break;
    }

    // The finished scene is deleted in every case before the next one is installed.
    delete scene;
    scene = nullptr;
    if (broken || ContentError::raised()) {
        // The next level or menu could not be built from the content.
        delete next;
        stopForContentError();
        return;
    }
    if (next) {
        scene = next;
        return;
    }
    // Clear the scene before asking to quit: a device that closes at once
    // runs onShutdown inside requestQuit.
    requestQuit();
}

void Game::onKey(int key)
{
    if (scene)
        scene->onKey(key);
}

void Game::stopForContentError()
{
    // Makes sure at least one report exists. The scene is then cleared, so later onFrame calls
    // return early.
    if (!ContentError::raised())
        ContentError::report("the game cannot go on with this content");
    failed = true;
    deleteAndClear(scene);
    requestQuit();
}

void Game::onShutdown()
{
    // Everything loaded from the archive or played by the sound manager is freed before those two
    // themselves are.
    deleteAndClear(content);
    deleteAndClear(littleFont);
    deleteAndClear(bigFont);
    deleteAndClear(hudTexture);
    deleteAndClear(detailTexture);
    deleteAndClear(clickSelectSound);
    deleteAndClear(clickValidateSound);
    deleteAndClear(deathSound);
    deleteAndClear(goSound);
    deleteAndClear(jumpSound);
    deleteAndClear(plainTexture);
    deleteAndClear(ship1);
    deleteAndClear(ship2);
    for (ShipType* type : shipTypes)
        delete type;
    shipTypes.clear();
    deleteAndClear(level);
    deleteAndClear(backdrop);
    deleteAndClear(loadingScreen);
    deleteAndClear(scene);
    // A global registration is reset only while it still points at this archive; the same holds
    // for the sound manager below.
    if (archive && FileSystem::instance() == archive)
        FileSystem::setInstance(nullptr);
    deleteAndClear(archive);
    if (soundManager && SoundManager::instance() == soundManager)
        SoundManager::setInstance(nullptr);
    deleteAndClear(soundManager);
    LoadProblem::keep(false);
}

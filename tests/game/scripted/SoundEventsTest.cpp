// The game's sounds heard at their moments: the whole game over the
// back-end's real device (racer_gl's OpenGL under Xvfb, racer_d3d's
// Direct3D 9 under Wine) with the real quorin.zip, played from inside the
// program with fixed 20 ms frames: the main menu and its music, one player,
// a ship, the countdown's three beeps, "GO!" with the level's music, a jump
// once the race is on, then the ship steered off the track until it
// crashes. The sound layer runs without a sound card, and the script takes
// the layer's mix itself, one game frame of it a frame, so that the mix
// and the game go in step whatever the machine's pace.
//
// What the game should be heard playing follows from what the player sees,
// not from the game's sound calls: the menu music from the start until the
// ship is chosen, the validation click of each Enter taken, a beep when
// the countdown shows "3", "2" and "1", the "GO!" chord and the level's
// music when it shows "GO!", the jump sound when a jump is taken from the
// ship's jumps, the crash when the ship crashes. HeardSounds renders each
// of those sounds alone from quorin.zip and holds their sum, placed at
// those frames, against the mix: each must be heard from its very frame on
// both sides, and nothing else anywhere.
#include "HeardSounds.h"
#include "ScriptedRace.h"
#include "ScriptedSteps.h"

#include "ContentError.h"
#include "DataFile.h"
#include "FileSystem.h"
#include "Game.h"
#include "MenuHostScene.h"
#include "Scene.h"
#include "Ship.h"
#include "SoundLayer.h"
#include "XmlDocument.h"
#include "XmlNode.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#else
#include <SDL.h>
#endif

#include <cstdio>
#include <memory>
#include <string>

namespace {

const uint32_t frameMilliseconds = 20;
const float frameSeconds = static_cast<float>(frameMilliseconds) * 0.001f;
const int framesPerStep = HeardSounds::kRate * static_cast<int>(frameMilliseconds) / 1000;
// How long the mix is taken on after the crash: the crash's own length.
const int stepsAfterCrash = 60;

ScriptedRun run(3000, 600.0);
ScriptedSteps& steps = run.steps;
HeardSounds heard(framesPerStep);
LosingSteer losing;
std::string soundsMissing;
bool deviceFound = false;

const char* const menuMusic = "the menu music";
const char* const levelMusic = "the level music";
const char* const validate = "the validation click";
const char* const go = "the \"GO!\" chord";
const char* const jump = "the jump";
const char* const crash = "the crash";

// What the script last saw of the game, to tell what changed since.
struct Seen {
    Scene* scene = nullptr;
    bool raceRan = false;
    int countdown = -1;
    int jumpsLeft = -1;
    bool crashed = false;
    int crashes = 0;
    int jumps = 0;
    int beeps = 0;
    int gos = 0;
} seen;

std::string fileBytes(const std::string& path)
{
    std::unique_ptr<DataFile> file(openFile(path));
    if (!file)
        return std::string();
    return std::string(reinterpret_cast<const char*>(file->data()), static_cast<size_t>(file->size()));
}

void addSound(const char* name, const std::string& path)
{
    const std::string bytes = fileBytes(path);
    if (bytes.empty() || !heard.addSound(name, bytes))
        soundsMissing += std::string(name) + " (\"" + path + "\") cannot be read or played; ";
}

// The sounds as content.xml names them, read from the archive the game
// reads.
void loadSounds()
{
    Game* game = Game::instance();
    XmlNode* root = game->content->root();
    XmlNode* common = contentElement(root, "common", "content.xml");
    XmlNode* sounds = contentElement(common, "sounds", "common");
    addSound(validate, contentText(sounds, "clickValidate", "common/sounds"));
    addSound(go, contentText(sounds, "go", "common/sounds"));
    addSound(jump, contentText(sounds, "jump", "common/sounds"));
    addSound(crash, contentText(sounds, "death", "common/sounds"));
    addSound(menuMusic, contentText(contentElement(root, "menu", "content.xml"), "music", "menu"));
    XmlNode* levels = contentElement(root, "levels", "content.xml");
    XmlNode* first = levels && levels->childCount() > 0 ? levels->child(0) : nullptr;
    addSound(levelMusic, contentText(first, "music", "levels/level"));
}

// The countdown's text on the screen at this race clock: "3", "2", "1",
// "GO!" (0 to 3), or none.
int countdownShown(float raceClock)
{
    const float tick = Game::instance()->tickTime;
    for (int step = 0; step < 4; ++step)
        if (raceClock >= (step - 3) * tick && raceClock < (step - 2) * tick)
            return step;
    return -1;
}

std::string moment()
{
    Game* game = Game::instance();
    char text[96];
    if (const Ship* ship = raceShip(1)) {
        std::snprintf(text, sizeof text, "race clock %.2f s", ship->raceClock);
        return text;
    }
    if (atMainMenu())
        return "the main menu";
    return game->scene && game->scene->getId() == sceneMenuHost ? "ship selection" : "between scenes";
}

// What the frame just played changed, with the sounds due from where the
// mix stands (the game played them after the last step was taken).
void watch()
{
    Game* game = Game::instance();
    const long at = heard.framesHeard();
    Ship* ship = raceShip(1);
    if (!ship) {
        seen = Seen{nullptr, false, -1, -1, false, seen.crashes, seen.jumps, seen.beeps, seen.gos};
        return;
    }
    // A race scene made in the frame just played has not run a frame yet.
    seen.raceRan = game->scene == seen.scene;
    seen.scene = game->scene;
    if (!seen.raceRan)
        return;
    const std::string now = moment();
    const int shown = countdownShown(ship->raceClock);
    if (shown != seen.countdown && shown >= 0) {
        if (shown < 3) {
            heard.start(validate, at, "the countdown's \"" + std::to_string(3 - shown) + "\" (" + now + ")");
            ++seen.beeps;
        } else {
            heard.start(go, at, "\"GO!\" (" + now + ")");
            heard.start(levelMusic, at, "\"GO!\" (" + now + ")");
            ++seen.gos;
        }
    }
    seen.countdown = shown;
    if (seen.jumpsLeft >= 0 && ship->jumpsLeft == seen.jumpsLeft - 1) {
        heard.start(jump, at, "the jump taken (" + now + ")");
        ++seen.jumps;
    }
    seen.jumpsLeft = ship->jumpsLeft;
    if (ship->crashed && !seen.crashed) {
        heard.start(crash, at, "the crash (" + now + ")");
        ++seen.crashes;
    }
    seen.crashed = ship->crashed;
}

bool soundDeviceOpen()
{
#ifdef _WIN32
    return waveOutGetNumDevs() != 0;
#else
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
#endif
}

void addSteps(ScriptedDevice& device)
{
    steps.add("the main menu", [](int n) { return atMainMenu() && n >= 30; });
    steps.add("one player", [&device](int) {
        device.onKey(Key::enter);
        heard.start(validate, heard.framesHeard(), "Enter on the main menu");
        return true;
    });
    steps.add("ship selection shown", [](int n) { return n >= 20 && !atMainMenu(); });
    steps.add("the ship", [&device](int) {
        device.onKey(Key::enter);
        heard.start(validate, heard.framesHeard(), "Enter on ship selection");
        heard.stop(menuMusic, heard.framesHeard());
        return true;
    });
    steps.add("the race on the screen", [](int) { return raceShip(1) != nullptr; });
    steps.add("half a second after GO!", [](int) {
        const Ship* ship = raceShip(1);
        return ship && ship->raceClock >= 0.5f;
    });
    steps.add("a jump", [&device](int) {
        device.onKey(Key::space);
        return true;
    });
    steps.add("the jump over", [](int) {
        const Ship* ship = raceShip(1);
        return ship && !ship->jumping();
    });
    steps.add("a crash", [&device](int) {
        const Ship* ship = raceShip(1);
        if (!ship)
            return false;
        losing.drive(device, *ship, 1, frameSeconds);
        return seen.crashes > 0;
    });
    steps.add("the crash heard out", [](int n) { return n >= stepsAfterCrash; });
}

void play(ScriptedDevice& device, float)
{
    if (run.quitByScript())
        return;
    if (device.frames() == 1) {
        deviceFound = soundDeviceOpen();
        loadSounds();
        heard.start(menuMusic, 0, "the game's start");
        addSteps(device);
    }
    watch();
    soundLayerMix(heard.nextStep(moment()), framesPerStep);
    run.frame(device);
}

} // namespace

TEST(SoundEvents, EachEventIsHeardFromItsFrameAndNothingElse)
{
#ifdef _WIN32
    // No sound card for this program's Wine: the mix is the script's alone.
    HKEY drivers = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &drivers, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(drivers, "Audio", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(drivers);
#else
    SDL_putenv(const_cast<char*>("SDL_AUDIODRIVER=none"));
#endif
    ASSERT_EQ(run.play(play, frameMilliseconds), 0);
    ASSERT_FALSE(run.contentFailed()) << "quorin.zip is read from the working directory";
    ASSERT_TRUE(run.quitByScript()) << "the program ended before the script did, at " << steps.current();
    ASSERT_FALSE(deviceFound) << "a sound device took the mix as well: the script must take all of it";
    ASSERT_EQ(soundsMissing, "");
    ASSERT_EQ(run.gaveUpAt(), "") << "the game did not get there";

    EXPECT_EQ(seen.beeps, 3) << "the countdown's 3, 2, 1 shown";
    EXPECT_EQ(seen.gos, 1) << "\"GO!\" shown";
    EXPECT_EQ(seen.jumps, 1) << "a jump taken";
    EXPECT_EQ(seen.crashes, 1) << "a crash";
    const std::string faults = heard.judge();
    EXPECT_TRUE(faults.empty()) << faults;
}

/*
 * Helpers for scripted runs of the game: finding the race ships, steps that press keys, a walk
 * through the menus, checks that a race frame shows its textured track and white figures, and a
 * steering aid that picks whichever key crashes a ship soonest. ScriptedRun plays the game under a
 * script, advances its steps once a frame and asks the device to quit when they finish or a frame
 * or time limit passes. Game state is read through Game::instance(), and quickestCrashKey changes
 * the game's clock and sound instance for its search and puts them back.
 */
#include "ScriptedRace.h"

#include "Game.h"
#include "MenuHostScene.h"
#include "Scene.h"
#include "Ship.h"
#include "SoundManager.h"

#include <cstdio>

// Null outside the race scene; any player number other than 1 gives ship2.
Ship* raceShip(int player)
{
    Game* game = Game::instance();
    if (!game->scene || game->scene->getId() != sceneRace)
        return nullptr;
    return player == 1 ? game->ship1 : game->ship2;
}

// The device is captured by reference, so it must outlive the step.
ScriptedSteps::Step pressAfter(ScriptedDevice& device, int key, int frames)
{
    return [&device, key, frames](int n) {
        if (n < frames)
            return false;
        device.onKey(key);
        return true;
    };
}

// Screens are read at the main menu, at rows 2 to 4, at the instructions and at the ship
// selection, with the key presses between them added in that order.
void addMenuWalk(ScriptedSteps& steps, ScriptedDevice& device, const ScreenReader& read)
{
    // Keys 20 frames apart or more, past the menus' fifth of a second.
    read("main-menu-1", [](int n) { return atMainMenu() && n >= 30; });
    for (int row = 2; row <= 4; ++row) {
        steps.add("down to row " + std::to_string(row), pressAfter(device, Key::down, 0));
        read("main-menu-" + std::to_string(row), [](int n) { return n >= 20; });
    }
    steps.add("up to the instructions", pressAfter(device, Key::up, 0));
    steps.add("the instructions chosen", pressAfter(device, Key::enter, 20));
    read("instructions", [](int n) { return atMenu(sceneInstructions) && n >= 30; });
    steps.add("back to the main menu", pressAfter(device, Key::enter, 0));
    // Unlike pressAfter, this step also waits until the main menu is back before pressing enter.
    steps.add("one player", [&device](int n) {
        if (!atMainMenu() || n < 20)
            return false;
        device.onKey(Key::enter);
        return true;
    });
    read("ship-selection", [](int n) { return atMenu(sceneShipSelect) && n >= 30; });
    steps.add("the ship", pressAfter(device, Key::enter, 0));
}

bool atMainMenu()
{
    return atMenu(sceneMainMenu);
}

// Menus are sub-scenes of the menu host scene; the static_cast relies on the scene id checked just
// before it.
bool atMenu(int sceneId)
{
    Game* game = Game::instance();
    if (!game->scene || game->scene->getId() != sceneMenuHost)
        return false;
    Scene* sub = static_cast<MenuHostScene*>(game->scene)->subScene;
    return sub && sub->getId() == sceneId;
}

// Runs a copy of the ship with no steering, left and then right for up to 120 seconds of frames,
// for example 7200 at 1/60 s. The frame loop stops at the best crash so far, so a later choice
// wins only by crashing strictly sooner and ties keep the earlier one. Returns the key in the
// player's own controls, or 0 when no copy crashes.
int quickestCrashKey(const Ship& ship, int player, float frameSeconds)
{
    Game* game = Game::instance();
    const float savedClock = game->clock;
    const float savedElapsed = game->lastElapsed;
    // The copies crash unheard: the game plays nothing of the search.
    SoundManager* sound = SoundManager::instance();
    SoundManager::setInstance(nullptr);
    const int steers[3] = {0, Key::left, Key::right};
    const int asTaken[2][3] = {{0, Key::left, Key::right}, {0, Key::letterX, Key::letterV}};
    int best = 0;
    int bestFrames = 1 << 30;
    const int longest = static_cast<int>(120.0f / frameSeconds);
    for (int s = 0; s < 3; ++s) {
        Ship copy = ship;
        // Each choice starts from the same game time.
        game->clock = savedClock;
        for (int frame = 0; frame < longest && frame < bestFrames; ++frame) {
            if (steers[s] && copy.raceClock >= 0.0f)
                copy.onKey(steers[s]);
            game->clock += frameSeconds;
            game->lastElapsed = frameSeconds;
            copy.update();
            if (copy.crashed) {
                best = asTaken[player == 2][s];
                bestFrames = frame;
                break;
            }
            if (copy.finished)
                break;
        }
    }
    game->clock = savedClock;
    game->lastElapsed = savedElapsed;
    SoundManager::setInstance(sound);
    return best;
}

// Rectangles in the full 640 x 480 window, not reduced; with two players each view is half as tall
// and player 2's sits 240 lower.
RaceViewRegions raceViewRegions(int players, int player)
{
    // The 640 x 480 window, as the views lay it out.
    if (players == 1)
        return {{"the track ahead of the ship", 120, 300, 520, 356},
                {"the track beside the ship", 0, 360, 220, 436},
                {"the figures", 0, 440, 640, 480},
                {"the view below the top bar", 0, 40, 640, 480}};
    const int top = player == 2 ? 240 : 0;
    return {{"the track under the ship", 120, top + 190, 520, top + 210},
            {"the track beside the ship", 0, top + 175, 200, top + 210},
            {"the figures", 0, top + 212, 640, top + 240},
            {"the view below the top bar", 0, top + 20, 640, top + 240}};
}

// Empty when every check passes; otherwise each failure is an item ending in "; ", for example
// "player 1: the track ahead of the ship, textured (brightness deviation 8.3, want >= 12); ".
std::string raceMissingFrom(const RgbPicture& picture, int players)
{
    if (picture.width != 640 || picture.height != 480)
        return "a 640 x 480 frame (read " + std::to_string(picture.width) + " x " +
               std::to_string(picture.height) + ")";
    std::string missing;
    char measure[160];
    for (int player = 1; player <= players; ++player) {
        const RaceViewRegions regions = raceViewRegions(players, player);
        const double white = picture.whiteShare(regions.figures);
        for (const RgbPicture::Region* track : {&regions.trackByTheShip, &regions.trackBeside}) {
            const double deviation = picture.brightnessDeviation(*track);
            if (deviation < 12.0) {
                std::snprintf(measure, sizeof measure,
                              "player %d: %s, textured (brightness deviation %.1f, want >= 12); ", player,
                              track->name, deviation);
                missing += measure;
            }
        }
        if (white < 0.01) {
            std::snprintf(measure, sizeof measure, "player %d: white figures (%.4f of the panel, want >= 0.01); ",
                          player, white);
            missing += measure;
        }
    }
    return missing;
}

// The crash key is worked out again only when the ship's lives change, and then held every frame
// while the ship is not crashed and its race clock is not negative.
void LosingSteer::drive(ScriptedDevice& device, const Ship& ship, int player, float frameSeconds)
{
    if (ship.lives != livesSeen_) {
        livesSeen_ = ship.lives;
        key_ = quickestCrashKey(ship, player, frameSeconds);
    }
    if (key_ && !ship.crashed && ship.raceClock >= 0.0f)
        device.onKey(key_);
}

std::string hostPath(const std::string& path)
{
#ifdef _WIN32
    // Wine's drive Z: is the root of the file system the build lies in.
    if (!path.empty() && path[0] == '/')
        return "Z:" + path;
#endif
    return path;
}

// Joins the shots folder given by QUORIN_SHOTS_DIR with the name.
std::string shotPath(const std::string& name)
{
    return hostPath(std::string(QUORIN_SHOTS_DIR) + "/" + name);
}

// The script and fixed frame time are set before the game runs; contentFailed_ is read before
// destroyGame, and startedAt_ is the start that frame measures its seconds from.
int ScriptedRun::play(ScriptedDevice::Script script, uint32_t frameMilliseconds)
{
    startedAt_ = std::chrono::steady_clock::now();
    ScriptedDevice::setScript(script);
    ScriptedDevice::setFixedFrameTime(frameMilliseconds);
    Game* game = Game::instance();
    const int result = game->run(640, 480, false, "Quorin", false, true);
    contentFailed_ = game->contentFailed();
    destroyGame();
    return result;
}

// Does nothing once the script has asked to quit; the steps are added on the device's first frame,
// and everyFrame is optional.
void ScriptedRun::scriptFrame(ScriptedDevice& device, void (*addSteps)(ScriptedDevice&),
                              void (*everyFrame)(ScriptedDevice&))
{
    if (quitByScript_)
        return;
    if (device.frames() == 1)
        addSteps(device);
    if (everyFrame)
        everyFrame(device);
    frame(device);
}

// Two steps: the first asks the device to read back the frame once when holds, and the second,
// which follows it, hands the read-back picture and its frame number to take. The device is
// captured by reference, when and take by value.
void ScriptedRun::addReadBack(ScriptedDevice& device, const std::string& what, ScriptedSteps::Step when, Taken take)
{
    steps.add(what, [&device, when](int n) {
        if (!when(n))
            return false;
        device.readBackThisFrame();
        return true;
    });
    steps.add(what + ", read back", [&device, take](int) {
        take(device.frameReadBack(), device.frameOfReadBack());
        return true;
    });
}

// On giving up, gaveUpAt_ names the current step, the frame and the whole seconds, so 93.7 s shows
// as "93 s"; either way quitting is requested only once, since scriptFrame returns early
// afterwards.
void ScriptedRun::frame(ScriptedDevice& device)
{
    steps.frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
    if (!steps.finished() && (device.frames() > giveUpAfterFrames_ || seconds > giveUpAfterSeconds_))
        gaveUpAt_ = steps.current() + " (frame " + std::to_string(device.frames()) + ", " +
                    std::to_string(static_cast<int>(seconds)) + " s)";
    if (steps.finished() || !gaveUpAt_.empty()) {
        quitByScript_ = true;
        device.requestQuit();
    }
}

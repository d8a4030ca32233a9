// The same scripted game on each back-end: the whole game over the
// back-end's real device (racer_gl's OpenGL in an SDL window under Xvfb,
// racer_d3d's Direct3D 9 under Wine) with the real quorin.zip, played from
// inside the program with fixed 20 ms frames and the same keys at the same
// frames, so that each frame is the same moment of the same game on both.
// The script reads back every screen state a player meets in a one- and a
// two-player game: the main menu on each row, the instructions, the
// one-player ship selection; the first level's race at each step of its
// countdown, at "GO!" and one second after it, won with keys a search over
// the real physics finds (tests/race/TrackSearch.h), and the loading
// screen drawn as it ends; the second level's race falling after its
// first crash ("PERDU!") and as its last life is lost ("MISSION KO!");
// the two-player ship selection for each player, the two-player race one
// second after "GO!" and with one ship counting down after a crash. The
// screens are those tests/game/reference/screens.txt lists; the race
// frames must show a race (a textured track, the figures); every screen is
// saved in the build's shots folder (<build>/shots/<program>-race, reduced
// as its reference in reduced/) with the moment it shows in its header,
// and held against its reference picture (ReferencePictures.h).
//
// racer_d3d's program then compares its race frames with racer_gl's of the
// same moment, read from the native build's shots folder (given when
// configured, or by QUORIN_GL_RACE_FRAMES).
#include "ReferencePictures.h"
#include "RgbPicture.h"
#include "ScriptedRace.h"
#include "ScriptedSteps.h"
#include "WinningKeys.h"

#include "Game.h"
#include "Level.h"
#include "Scene.h"
#include "Ship.h"
#include "SkipMissing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const uint32_t frameMilliseconds = 20;
const float frameSeconds = static_cast<float>(frameMilliseconds) * 0.001f;

// A listed screen and what the script read of it.
struct Screen {
    ReferenceScreen listed;
    RgbPicture picture;
    std::string moment;
};

// The game as played once for every test of the program.
struct PlayedGame {
    ReferenceScreens list;
    std::vector<Screen> screens;
    int status = -1;
    bool contentFailed = false;
    bool quitByScript = false;
    std::string stoppedAt;
    std::string gaveUpAt;
    // What went wrong in the script itself: a screen read that the list
    // lacks, a level the search found no way through.
    std::string scriptFailure;
};
PlayedGame played;

// A game that never gets where the script goes is given up after so many
// frames or seconds instead of hanging.
ScriptedRun run(40000, 1100.0);
ScriptedSteps& steps = run.steps;

// How the ships are driven, every frame: player 1's by the keys found to
// the end of the level, and one player's ship (or none) steered to its
// quickest crash, life after life.
bool toTheEnd = false;
int losingPlayer = 0;
WinningKeys winning(1);
LosingSteer losing;

void drive(ScriptedDevice& device)
{
    if (toTheEnd)
        winning.give(device);
    if (losingPlayer) {
        if (const Ship* ship = raceShip(losingPlayer))
            losing.drive(device, *ship, losingPlayer, frameSeconds);
    }
}

void failScript(const std::string& what)
{
    if (played.scriptFailure.empty())
        played.scriptFailure = what;
}

// The frame and the state of the race it shows.
std::string momentText(int frame)
{
    std::string text = "frame " + std::to_string(frame);
    char part[120];
    for (int player = 1; player <= 2; ++player) {
        if (const Ship* ship = raceShip(player)) {
            std::snprintf(part, sizeof part, ", ship %d: race clock %.4f, %.4f across, %.4f along", player,
                          ship->raceClock, ship->x, ship->distance);
            text += part;
        }
    }
    return text;
}

void take(const std::string& name, const RgbPicture& picture, int frame)
{
    for (Screen& screen : played.screens) {
        if (screen.listed.name == name) {
            screen.picture = picture;
            screen.moment = momentText(frame);
            return;
        }
    }
    failScript("the script reads a screen \"" + name + "\" that screens.txt does not list");
}

void read(ScriptedDevice& device, const std::string& name, ScriptedSteps::Step when)
{
    run.addReadBack(device, name, when, [name](const RgbPicture& picture, int frame) { take(name, picture, frame); });
}

ScriptedSteps::Step atRaceClock(float seconds)
{
    return [seconds](int) {
        const Ship* ship = raceShip(1);
        return ship && ship->raceClock >= seconds;
    };
}

// Player 1's ship has fallen for FRAMES frames after a crash, on its last
// life or not.
ScriptedSteps::Step fallingFor(int frames, bool lastLife)
{
    return [frames, lastLife, falling = 0](int) mutable {
        const Ship* ship = raceShip(1);
        falling = ship && ship->fallSpeed < 0.0f && (ship->lives == 0) == lastLife ? falling + 1 : 0;
        return falling >= frames;
    };
}

// One ship shows the "2" of its countdown after a crash while the other
// races on.
bool oneShipCountingDown(int)
{
    const Ship* ships[2] = {raceShip(1), raceShip(2)};
    if (!ships[0] || !ships[1])
        return false;
    auto racing = [](const Ship* ship) { return ship->raceClock >= 1.0f && ship->fallSpeed >= 0.0f && !ship->crashed; };
    auto atTwo = [](const Ship* ship) { return ship->raceClock >= -1.5f && ship->raceClock < -1.0f; };
    return (racing(ships[0]) && atTwo(ships[1])) || (racing(ships[1]) && atTwo(ships[0]));
}

// Once a race is on the screen: player 1's ship driven from now on by keys
// found to the end of the level, their first given now.
bool driveToTheEnd(ScriptedDevice& device)
{
    const Ship* ship = raceShip(1);
    if (!ship)
        return false;
    const std::string failure = winning.search(*ship, frameSeconds);
    if (!failure.empty())
        failScript(failure);
    toTheEnd = true;
    winning.give(device);
    return true;
}

void addSteps(ScriptedDevice& device)
{
    addMenuWalk(steps, device,
                [&device](const std::string& name, ScriptedSteps::Step when) { read(device, name, when); });

    // The first level, won.
    steps.add("the first level's race, keys found to its end", [&device](int) { return driveToTheEnd(device); });
    read(device, "countdown-3", atRaceClock(-2.5f));
    read(device, "countdown-2", atRaceClock(-1.5f));
    read(device, "countdown-1", atRaceClock(-0.5f));
    read(device, "go", atRaceClock(0.5f));
    read(device, "one-player", atRaceClock(1.0f));
    // The race ends in the frame whose update brings the ship's nose past
    // the last row, which draws the loading screen: every frame near the
    // end is read back, and the one before the race is seen done is it.
    steps.add("the loading screen as the first level is won", [&device](int) {
        Game* game = Game::instance();
        if (game->scene && game->scene->getId() == sceneRace && game->scene->isDone()) {
            if (device.frameOfReadBack() != device.frames() - 1)
                failScript("the first level's race ended before its end was near");
            take("loading", device.frameReadBack(), device.frameOfReadBack());
            toTheEnd = false;
            return true;
        }
        const Ship* ship = raceShip(1);
        if (ship && game->level && ship->distance >= (game->level->rowCount() - 6) * 0.1f)
            device.readBackThisFrame();
        return false;
    });

    // The second level, lost.
    steps.add("the second level's race", [](int) {
        if (!raceShip(1) || Game::instance()->levelIndex != 1)
            return false;
        losingPlayer = 1;
        return true;
    });
    read(device, "perdu", fallingFor(10, false));
    read(device, "mission-ko", fallingFor(10, true));
    steps.add("the ship's lives lost to the track", [](int) {
        if (!atMainMenu())
            return false;
        losingPlayer = 0;
        return true;
    });

    // Two players.
    steps.add("down to two players", pressAfter(device, Key::down, 30));
    steps.add("two players", pressAfter(device, Key::enter, 20));
    read(device, "ship-selection-player-1", [](int n) { return atMenu(sceneShipSelect) && n >= 30; });
    steps.add("player 1's ship", pressAfter(device, Key::enter, 0));
    steps.add("player 2's ship moved to the next", pressAfter(device, Key::right, 20));
    read(device, "ship-selection-player-2", [](int n) { return n >= 30; });
    steps.add("player 2's ship", pressAfter(device, Key::enter, 0));
    // Player 1 races on while player 2 loses a life.
    steps.add("the two-player race, player 1's keys found to its end",
              [&device](int) { return driveToTheEnd(device); });
    read(device, "two-player", atRaceClock(1.0f));
    steps.add("player 2 steered to a crash", [](int) {
        losing = LosingSteer();
        losingPlayer = 2;
        return true;
    });
    read(device, "two-player-countdown", oneShipCountingDown);
}

void play(ScriptedDevice& device, float)
{
    run.scriptFrame(device, addSteps, drive);
}

// The screen's picture saved as <shots>/<program>-race/<screen>.ppm and,
// reduced as its reference, in reduced/ there (from which
// tools/reference_pictures.py makes the references again).
void save(const Screen& screen, int reduction)
{
    const std::string folder = shotPath(std::string(QUORIN_PROGRAM) + "-race/");
    const std::string file = folder + screen.listed.name + ".ppm";
    if (!screen.picture.savePpm(file, screen.moment) ||
        !screen.picture.reduced(reduction).savePpm(folder + "reduced/" + screen.listed.name + ".ppm", screen.moment))
        failScript("cannot write " + file + " or its reduced picture");
    std::printf("%s: %s\n", file.c_str(), screen.moment.c_str());
}

} // namespace

// Every test holds the same game, played once for them all, whichever runs.
class RaceFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        played.list = loadReferenceScreens(hostPath(QUORIN_REFERENCE_PICTURES) + "/screens.txt");
        if (!played.list.error.empty())
            return;
        for (const ReferenceScreen& listed : played.list.screens)
            played.screens.push_back({listed, {}, {}});
        played.status = run.play(play, frameMilliseconds);
        played.contentFailed = run.contentFailed();
        played.quitByScript = run.quitByScript();
        played.stoppedAt = steps.current();
        played.gaveUpAt = run.gaveUpAt();
        for (const Screen& screen : played.screens) {
            if (!screen.picture.empty())
                save(screen, played.list.reduction);
        }
    }

    void SetUp() override
    {
        ASSERT_EQ(played.list.error, "");
        ASSERT_EQ(played.status, 0);
        ASSERT_FALSE(played.contentFailed) << "quorin.zip is read from the working directory";
        ASSERT_TRUE(played.quitByScript) << "the program ended before the script did, at " << played.stoppedAt;
        ASSERT_EQ(played.gaveUpAt, "") << "the game did not get there";
    }
};

TEST_F(RaceFrames, TheSameScriptedGameIsPlayedAndDrawn)
{
    EXPECT_EQ(played.scriptFailure, "");
    for (const Screen& screen : played.screens) {
        SCOPED_TRACE(screen.listed.what);
        ASSERT_FALSE(screen.picture.empty()) << "the script did not get to " << screen.listed.name;
        if (screen.listed.players() > 0) {
            EXPECT_EQ(raceMissingFrom(screen.picture, screen.listed.players()), "");
        }
    }
}

// Every screen against its reference picture, region by region, as the
// mean difference of their 4 x 4 blocks' colours (the reduced pictures'
// pixels). llvmpipe draws the same frames to the bit from run to run,
// with one thread or many, with 128- or 256-bit vectors, and Mesa's other
// software rasteriser (softpipe) within 0.5 of them; a picture of the top
// bar missing, a figure 16 pixels aside, the progress strip or a message
// elsewhere, a gauge a cell short change their region by 1.5 to 80.
TEST_F(RaceFrames, EachScreenLooksAsItsReference)
{
    const double limit = 1.0;
    const int reduction = played.list.reduction;
    const std::string folder = hostPath(QUORIN_REFERENCE_PICTURES) + "/" + QUORIN_PROGRAM;
    for (const Screen& screen : played.screens) {
        const std::string& what = screen.listed.what;
        SCOPED_TRACE(what);
        ASSERT_FALSE(screen.picture.empty()) << "the script did not get there";
        const std::string file = folder + "/" + screen.listed.name + ".png";
        RgbPicture reference;
        ASSERT_TRUE(loadReferencePicture(file, reference))
            << "no reference picture " << file << " (tools/renew-reference-pictures.sh makes them)";
        const RgbPicture reduced = screen.picture.reduced(reduction);
        ASSERT_TRUE(reduced.width == reference.width && reduced.height == reference.height)
            << file << " is " << reference.width << " x " << reference.height << ", the screen reduced "
            << reduced.width << " x " << reduced.height;
        for (const ScreenRegion& region : screenRegions(screen.listed.layout, reduction)) {
            const double difference = reduced.meanBlockDifference(reference, region.area, 1);
            std::printf("%s, %s, %s: %.2f from its reference (limit %.1f)\n", QUORIN_PROGRAM, what.c_str(),
                        region.name.c_str(), difference, limit);
            char measure[120];
            std::snprintf(measure, sizeof measure, "%.2f (limit %.1f; the mean over its %d x %d blocks, 0-255)",
                          difference, limit, reduction, reduction);
            EXPECT_LE(difference, limit) << QUORIN_PROGRAM << ", " << what << ", " << region.name
                                         << ": differs from the reference picture " << file << " by " << measure;
        }
    }
}

#ifdef QUORIN_GL_RACE_FRAMES
// racer_d3d against racer_gl, each frame of the same moment, region by
// region as the mean colours of 8 x 8 blocks. Where the back-ends draw
// otherwise by design (tests/scene/SceneChecks.cpp) the regions and the
// limit allow for it:
// - racer_gl's frames come from its two-texture-unit path (a driver with
//   swap control, as on a player's machine): on Xvfb, without swap control,
//   racer_gl keeps to one unit and draws the tiles without their detail
//   texture, which Direct3D always blends in.
// - The top bar is left out: racer_d3d blends it multiplicatively as
//   destination x (1 - source), racer_gl adds the source to that.
// - Direct3D 9 puts pixel and texel centres half a pixel from OpenGL's:
//   the rows near the horizon, a few pixels high, and the far tiles, whose
//   textures are drawn small without mipmaps, differ pixel by pixel (by 30
//   and more where a row's edge moves), so the track is compared near the
//   ship, as blocks. The ship's sphere map reads the other half of its
//   picture on Direct3D: the regions of the track keep clear of the ship.
// The back-ends' frames differ there by under 4; a tile, text or panel
// drawn in another colour or blend, or without its texture, by tens.
TEST_F(RaceFrames, Direct3dDrawsTheRaceAsOpenGl)
{
    const char* given = std::getenv("QUORIN_GL_RACE_FRAMES");
    const std::string folder = hostPath(given && *given ? given : QUORIN_GL_RACE_FRAMES);
    const int block = 8;
    const double limit = 6.0;
    for (const Screen& frame : played.screens) {
        if (!frame.listed.againstOpenGl)
            continue;
        const std::string& name = frame.listed.name;
        const int players = frame.listed.players();
        SCOPED_TRACE(name);
        ASSERT_FALSE(frame.picture.empty()) << "the race was not played";
        const std::string file = folder + "/" + name + ".ppm";
        RgbPicture gl;
        std::string glMoment;
        if (!gl.loadPpm(file, &glMoment))
            QUORIN_SKIP_MISSING("no racer_gl race frame at " << file
                                                             << " (the native build's racer_gl_race_frames makes it)");
        const std::string& moment = frame.moment;
        ASSERT_EQ(moment.substr(0, moment.find(',')), glMoment.substr(0, glMoment.find(',')))
            << "racer_gl's frame is of another frame of the race";
        EXPECT_EQ(moment, glMoment) << "the race is not at the same moment on both";
        for (int player = 1; player <= players; ++player) {
            const RaceViewRegions regions = raceViewRegions(players, player);
            for (const RgbPicture::Region* region :
                 {&regions.trackByTheShip, &regions.trackBeside, &regions.figures, &regions.belowTopBar}) {
                const double difference = frame.picture.meanBlockDifference(gl, *region, block);
                std::printf("%s, player %d, %s: %.2f from racer_gl's (limit %.1f)\n", name.c_str(), player,
                            region->name, difference, limit);
                EXPECT_LE(difference, limit)
                    << "player " << player << ", " << region->name << ": racer_d3d draws otherwise than racer_gl";
            }
        }
    }
}
#endif

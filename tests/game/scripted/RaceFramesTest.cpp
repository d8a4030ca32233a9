// The same scripted game on each back-end: the whole game over the
// back-end's real device (racer_gl's OpenGL in an SDL window under Xvfb,
// racer_d3d's Direct3D 9 under Wine) with the real quorin.zip, played from
// inside the program with fixed 20 ms frames and the same keys at the same
// frames, so that each frame is the same moment of the same game on both.
// The script reads back the main menu, the instructions and the ship
// selection, then a one-player race at "GO!" and one second after it,
// falling after its first crash ("PERDU!"), its ship's lives lost to the
// track, then a two-player race one second after "GO!". The race frames
// must show a race (a textured track, the figures); every screen is saved
// in the build's shots folder (<build>/shots/<program>-race) with the
// moment it shows in its header, and held against its reference picture
// (ReferencePictures.h).
//
// racer_d3d's program then compares its race frames with racer_gl's of the
// same moment, read from the native build's shots folder (given when
// configured, or by QUORIN_GL_RACE_FRAMES).
#include "ReferencePictures.h"
#include "RgbPicture.h"
#include "ScriptedRace.h"
#include "ScriptedSteps.h"

#include "Game.h"
#include "Scene.h"
#include "Ship.h"
#include "SkipMissing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const uint32_t frameMilliseconds = 20;
const float frameSeconds = static_cast<float>(frameMilliseconds) * 0.001f;

// The screens read back, in the order the script reaches them; the two
// race frames are also held against racer_gl's.
struct Screen {
    const char* name;   // its file's name
    const char* what;
    int players;        // race views on it; 0: a menu screen
    bool heldAgainstOpenGl;
    RgbPicture picture;
    std::string moment;
};
Screen screens[] = {
    {"main-menu", "the main menu", 0, false, {}, {}},
    {"instructions", "the instructions", 0, false, {}, {}},
    {"ship-selection", "the one-player ship selection", 0, false, {}, {}},
    {"go", "the one-player race at GO!", 1, false, {}, {}},
    {"one-player", "the one-player race one second after GO!", 1, true, {}, {}},
    {"perdu", "the one-player race falling after a crash (PERDU!)", 1, false, {}, {}},
    {"two-player", "the two-player race one second after GO!", 2, true, {}, {}},
};
Screen& screenNamed(const std::string& name)
{
    for (Screen& screen : screens) {
        if (name == screen.name)
            return screen;
    }
    std::abort();
}

// A game that never gets where the script goes is given up after so many
// frames or seconds instead of hanging.
ScriptedRun run(20000, 1100.0);
ScriptedSteps& steps = run.steps;
LosingSteer losing;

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

void addSteps(ScriptedDevice& device)
{
    auto pressAfter = [&device](int key, int frames) {
        return [&device, key, frames](int n) {
            if (n < frames)
                return false;
            device.onKey(key);
            return true;
        };
    };
    // The screen's picture: the frame in which WHEN first holds, read back.
    auto read = [&device](const char* name, ScriptedSteps::Step when) {
        Screen& screen = screenNamed(name);
        steps.add(screen.what, [&device, when](int n) {
            if (!when(n))
                return false;
            device.readBackThisFrame();
            return true;
        });
        steps.add(std::string(screen.what) + ", read back", [&device, &screen](int) {
            screen.picture = device.frameReadBack();
            screen.moment = momentText(device.frameOfReadBack());
            return true;
        });
    };
    auto atRaceClock = [](float seconds) {
        return [seconds](int) {
            const Ship* ship = raceShip(1);
            return ship && ship->raceClock >= seconds;
        };
    };
    read("main-menu", [](int n) { return atMainMenu() && n >= 30; });
    steps.add("down to the instructions", pressAfter(Key::down, 0));
    steps.add("down to the instructions, second row", pressAfter(Key::down, 20));
    steps.add("the instructions chosen", pressAfter(Key::enter, 20));
    read("instructions", [](int n) { return atMenu(sceneInstructions) && n >= 30; });
    steps.add("back to the main menu", pressAfter(Key::enter, 0));
    steps.add("one player", [&device](int n) {
        if (!atMainMenu() || n < 20)
            return false;
        device.onKey(Key::enter);
        return true;
    });
    read("ship-selection", [](int n) { return atMenu(sceneShipSelect) && n >= 30; });
    steps.add("the ship", pressAfter(Key::enter, 0));
    read("go", atRaceClock(0.5f));
    read("one-player", atRaceClock(1.0f));
    // The first crash: the ship falling for a fifth of a second.
    auto lose = [&device]() {
        if (const Ship* ship = raceShip(1))
            losing.drive(device, *ship, 1, frameSeconds);
    };
    read("perdu", [lose](int) {
        lose();
        static int falling = 0;
        const Ship* ship = raceShip(1);
        falling = ship && ship->fallSpeed < 0.0f ? falling + 1 : 0;
        return falling >= 10;
    });
    steps.add("the ship's lives lost to the track", [lose](int) {
        lose();
        return atMainMenu();
    });
    steps.add("down to two players", pressAfter(Key::down, 30));
    steps.add("two players", pressAfter(Key::enter, 20));
    steps.add("player 1's ship", pressAfter(Key::enter, 20));
    steps.add("player 2's ship moved to the next", pressAfter(Key::right, 20));
    steps.add("player 2's ship", pressAfter(Key::enter, 20));
    read("two-player", atRaceClock(1.0f));
}

void play(ScriptedDevice& device, float)
{
    if (run.quitByScript())
        return;
    if (device.frames() == 1)
        addSteps(device);
    run.frame(device);
}

} // namespace

TEST(RaceFrames, TheSameScriptedRaceIsPlayedAndDrawn)
{
    ASSERT_EQ(run.play(play, frameMilliseconds), 0);
    ASSERT_FALSE(run.contentFailed()) << "quorin.zip is read from the working directory";
    ASSERT_TRUE(run.quitByScript()) << "the program ended before the script did, at " << steps.current();
    ASSERT_EQ(run.gaveUpAt(), "") << "the game did not get there";

    for (const Screen& screen : screens) {
        const std::string file = shotPath(std::string(QUORIN_PROGRAM) + "-race/" + screen.name + ".ppm");
        EXPECT_TRUE(screen.picture.savePpm(file, screen.moment)) << file;
        std::printf("%s: %s\n", file.c_str(), screen.moment.c_str());
        if (screen.players > 0) {
            EXPECT_EQ(raceMissingFrom(screen.picture, screen.players), "") << screen.what;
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
TEST(RaceFrames, EachScreenLooksAsItsReference)
{
    const double limit = 1.0;
    const std::string folder = hostPath(QUORIN_REFERENCE_PICTURES) + "/" + QUORIN_PROGRAM;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.what);
        ASSERT_FALSE(screen.picture.empty()) << "the script did not get there";
        const std::string file = folder + "/" + screen.name + ".png";
        RgbPicture reference;
        ASSERT_TRUE(loadReferencePicture(file, reference))
            << "no reference picture " << file << " (tools/renew-reference-pictures.sh makes them)";
        const RgbPicture reduced = screen.picture.reduced(referenceReduction);
        ASSERT_TRUE(reduced.width == reference.width && reduced.height == reference.height)
            << file << " is " << reference.width << " x " << reference.height << ", the screen reduced "
            << reduced.width << " x " << reduced.height;
        for (const ScreenRegion& region : screenRegions(screen.name, screen.players)) {
            const double difference = reduced.meanBlockDifference(reference, region.area, 1);
            std::printf("%s, %s, %s: %.2f from its reference (limit %.1f)\n", QUORIN_PROGRAM, screen.what,
                        region.name.c_str(), difference, limit);
            char measure[120];
            std::snprintf(measure, sizeof measure, "%.2f (limit %.1f; the mean over its 4 x 4 blocks, 0-255)",
                          difference, limit);
            EXPECT_LE(difference, limit) << QUORIN_PROGRAM << ", " << screen.what << ", " << region.name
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
TEST(RaceFrames, Direct3dDrawsTheRaceAsOpenGl)
{
    const char* given = std::getenv("QUORIN_GL_RACE_FRAMES");
    const std::string folder = hostPath(given && *given ? given : QUORIN_GL_RACE_FRAMES);
    const int block = 8;
    const double limit = 6.0;
    for (const Screen& frame : screens) {
        if (!frame.heldAgainstOpenGl)
            continue;
        SCOPED_TRACE(frame.name);
        ASSERT_FALSE(frame.picture.empty()) << "the race was not played";
        const std::string file = folder + "/" + frame.name + ".ppm";
        RgbPicture gl;
        std::string glMoment;
        if (!gl.loadPpm(file, &glMoment))
            QUORIN_SKIP_MISSING("no racer_gl race frame at " << file
                                                             << " (the native build's racer_gl_race_frames makes it)");
        const std::string& moment = frame.moment;
        ASSERT_EQ(moment.substr(0, moment.find(',')), glMoment.substr(0, glMoment.find(',')))
            << "racer_gl's frame is of another frame of the race";
        EXPECT_EQ(moment, glMoment) << "the race is not at the same moment on both";
        for (int player = 1; player <= frame.players; ++player) {
            const RaceViewRegions regions = raceViewRegions(frame.players, player);
            for (const RgbPicture::Region* region :
                 {&regions.trackByTheShip, &regions.trackBeside, &regions.figures, &regions.belowTopBar}) {
                const double difference = frame.picture.meanBlockDifference(gl, *region, block);
                std::printf("%s, player %d, %s: %.2f from racer_gl's (limit %.1f)\n", frame.name, player,
                            region->name, difference, limit);
                EXPECT_LE(difference, limit)
                    << "player " << player << ", " << region->name << ": racer_d3d draws otherwise than racer_gl";
            }
        }
    }
}
#endif

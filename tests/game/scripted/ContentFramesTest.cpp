// The screens of the content in the working directory's quorin.zip, as the
// program draws them over its back-end's real device (racer_gl's OpenGL in
// an SDL window under Xvfb, racer_d3d's Direct3D 9 under Wine): the main
// menu on each row, the instructions, the ship selection (the menu walk of
// ScriptedRace.h) and a race one second after "GO!", played from inside
// the program with fixed 20 ms frames and the same keys at the same
// frames, so that two runs over archives that read alike give the same
// frames pixel for pixel.
//
// The frames are saved in the folder QUORIN_CONTENT_FRAMES names. When
// QUORIN_CONTENT_FRAMES_LIKE names the folder of an earlier run, every frame
// must be that run's exactly (tests/game/content_frames.sh: the shipped
// archive, then its content.xml as tools/rewrite_content.py rewrites it in
// each of its variants).
#include "RgbPicture.h"
#include "ScriptedRace.h"
#include "ScriptedSteps.h"

#include "Game.h"
#include "Ship.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const uint32_t frameMilliseconds = 20;

struct Screen {
    std::string name;
    RgbPicture picture;
    int frame;
};
// In the order the script reads them.
std::vector<Screen> screens;

ScriptedRun run(5000, 600.0);
ScriptedSteps& steps = run.steps;

void addSteps(ScriptedDevice& device)
{
    auto read = [&device](const std::string& name, ScriptedSteps::Step when) {
        run.addReadBack(device, name, when, [name](const RgbPicture& picture, int frame) {
            screens.push_back({name, picture, frame});
        });
    };
    addMenuWalk(steps, device, read);
    read("race", [](int) {
        const Ship* ship = raceShip(1);
        return ship && ship->raceClock >= 1.0f;
    });
}

void play(ScriptedDevice& device, float)
{
    run.scriptFrame(device, addSteps);
}

std::string folderFrom(const char* variable)
{
    const char* given = std::getenv(variable);
    return given && *given ? hostPath(given) : std::string();
}

} // namespace

TEST(ContentFrames, TheScreensReadAsTheOtherRun)
{
    const std::string folder = folderFrom("QUORIN_CONTENT_FRAMES");
    ASSERT_NE(folder, "") << "QUORIN_CONTENT_FRAMES names no folder for the frames";
    ASSERT_EQ(run.play(play, frameMilliseconds), 0);
    ASSERT_FALSE(run.contentFailed()) << "quorin.zip is read from the working directory";
    ASSERT_TRUE(run.quitByScript()) << "the program ended before the script did, at " << steps.current();
    ASSERT_EQ(run.gaveUpAt(), "") << "the game did not get there";
    ASSERT_EQ(screens.size(), 7u) << "the main menu on each row, the instructions, the ship selection, the race";

    const std::string like = folderFrom("QUORIN_CONTENT_FRAMES_LIKE");
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::string moment = "frame " + std::to_string(screen.frame);
        const std::string file = folder + "/" + screen.name + ".ppm";
        EXPECT_TRUE(screen.picture.savePpm(file, moment)) << file;
        const RgbPicture::Region whole = {"the whole frame", 0, 0, screen.picture.width, screen.picture.height};
        EXPECT_GT(screen.picture.brightnessDeviation(whole), 5.0) << "a flat frame shows nothing";
        std::printf("%s: %s\n", file.c_str(), moment.c_str());
        if (like.empty())
            continue;
        RgbPicture other;
        std::string otherMoment;
        ASSERT_TRUE(other.loadPpm(like + "/" + screen.name + ".ppm", &otherMoment))
            << "no frame of the other run in " << like;
        EXPECT_EQ(moment, otherMoment) << "the screens came at other frames";
        ASSERT_EQ(screen.picture.width, other.width);
        ASSERT_EQ(screen.picture.height, other.height);
        int differing = 0;
        for (size_t i = 0; i < other.rgb.size(); i += 3)
            differing += screen.picture.rgb[i] != other.rgb[i] || screen.picture.rgb[i + 1] != other.rgb[i + 1] ||
                         screen.picture.rgb[i + 2] != other.rgb[i + 2];
        EXPECT_EQ(differing, 0) << "pixels of the " << screen.name << " screen differ from " << like;
    }
}

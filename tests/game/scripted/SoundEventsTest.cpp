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
//
// racer_d3d's program plays the same game a second time through its own
// sound output, waveOut, into a file (the last test below).
#include "HeardSounds.h"
#include "ScriptedRace.h"
#include "ScriptedSteps.h"
#include "SoundFixtures.h"

#include "ContentText.h"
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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint32_t frameMilliseconds = 20;
const float frameSeconds = static_cast<float>(frameMilliseconds) * 0.001f;
const int framesPerStep = HeardSounds::kRate * static_cast<int>(frameMilliseconds) / 1000;
// A sound card takes the mix a piece at a time while the game goes on: of
// two sounds started in one frame, one after the other, the second may be
// heard a piece or two later; a sound stopped in the frame in which another
// starts some pieces later (the menu music stops as the frame is played,
// after the click of its Enter, whose key the script gives), more on a busy
// machine.
const long soundsApartInAFrame = 2048;
const long stopAfterInAFrame = HeardSounds::kRate / 4;


const char* const menuMusic = "the menu music";
const char* const levelMusic = "the level music";
const char* const validate = "the validation click";
const char* const go = "the \"GO!\" chord";
const char* const jump = "the jump";
const char* const crash = "the crash";

// A moment the game must be heard at: sounds that start there (from their
// beginning) and one that stops, at a frame of the mix taken in step, or
// at the game's seconds.
struct Moment {
    std::vector<std::string> starts;
    const char* stops;
    long frame;
    float seconds;
    std::string what;
};

// What the script last saw of the game, to tell what changed since.
struct Seen {
    Scene* scene = nullptr;
    int countdown = -1;
    int jumpsLeft = -1;
    bool crashed = false;
    int crashes = 0;
    int jumps = 0;
    int beeps = 0;
    int gos = 0;
};

// One game played and listened to: each test makes its own.
struct Script {
    ScriptedRun run{3000, 600.0};
    ScriptedSteps& steps = run.steps;
    HeardSounds heard{framesPerStep};
    LosingSteer losing;
    std::string soundsMissing;
    bool deviceFound = false;
    // The script takes the mix itself (in step), or a sound card takes it
    // at its own pace, the game kept at that pace.
    bool mixTaken = true;
    // The game's seconds of this frame and of the frame before.
    float now = 0.0f;
    float before = 0.0f;
    std::vector<Moment> moments;
    Seen seen;
#ifdef _WIN32
    // The sound card's output file, when the card takes the mix.
    std::string cardFile;
    long cardFramesWanted = 0;
    std::string cardStalled;
    // The moments the card has taken enough of (waitForTheMomentsMixed).
    size_t momentsMixed = 0;
#endif
};
// The game of the test running (the device calls the script by a plain
// function): each test starts a new one.
std::unique_ptr<Script> script;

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
    if (bytes.empty() || !script->heard.addSound(name, bytes))
        script->soundsMissing += std::string(name) + " (\"" + path + "\") cannot be read or played; ";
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
    const std::vector<XmlNode*> levels = contentEntries(contentElement(root, "levels", "content.xml"));
    addSound(levelMusic, contentText(levels.empty() ? nullptr : levels[0], "music", "levels/level"));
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

std::string gameMoment()
{
    char text[96];
    if (const Ship* ship = raceShip(1)) {
        std::snprintf(text, sizeof text, "race clock %.2f s", ship->raceClock);
        return text;
    }
    if (atMainMenu())
        return "the main menu";
    Game* game = Game::instance();
    return game->scene && game->scene->getId() == sceneMenuHost ? "ship selection" : "between scenes";
}

// Sounds due from what the script does now (after the mix of the frame
// before is taken), or from what the frame before did.
void dueNow(std::vector<std::string> starts, const char* stops, const std::string& what)
{
    script->moments.push_back({std::move(starts), stops, script->heard.framesHeard(), script->now, what});
}
void dueFromFrameBefore(std::vector<std::string> starts, const std::string& what)
{
    script->moments.push_back({std::move(starts), nullptr, script->heard.framesHeard(), script->before, what + " (" + gameMoment() + ")"});
}

// What the frame before changed in the race.
void watch()
{
    Game* game = Game::instance();
    Ship* ship = raceShip(1);
    if (!ship) {
        script->seen.scene = nullptr;
        script->seen.countdown = -1;
        script->seen.jumpsLeft = -1;
        script->seen.crashed = false;
        return;
    }
    // A race scene made in the frame before has not run a frame yet.
    const bool ran = game->scene == script->seen.scene;
    script->seen.scene = game->scene;
    if (!ran)
        return;
    const int shown = countdownShown(ship->raceClock);
    if (shown != script->seen.countdown && shown >= 0) {
        if (shown < 3) {
            dueFromFrameBefore({validate}, "the countdown's \"" + std::to_string(3 - shown) + "\"");
            ++script->seen.beeps;
        } else {
            dueFromFrameBefore({go, levelMusic}, "\"GO!\"");
            ++script->seen.gos;
        }
    }
    script->seen.countdown = shown;
    if (script->seen.jumpsLeft >= 0 && ship->jumpsLeft == script->seen.jumpsLeft - 1) {
        dueFromFrameBefore({jump}, "the jump taken");
        ++script->seen.jumps;
    }
    script->seen.jumpsLeft = ship->jumpsLeft;
    if (ship->crashed && !script->seen.crashed) {
        dueFromFrameBefore({crash}, "the crash");
        ++script->seen.crashes;
    }
    script->seen.crashed = ship->crashed;
}

bool soundDeviceOpen()
{
#ifdef _WIN32
    return waveOutGetNumDevs() != 0;
#else
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
#endif
}

// A step that lasts at least this many seconds of the game.
ScriptedSteps::Step after(float seconds, std::function<bool()> then)
{
    auto since = std::make_shared<float>(0.0f);
    return [seconds, then, since](int n) {
        if (n == 0)
            *since = script->now;
        return script->now - *since >= seconds && then();
    };
}

void addSteps(ScriptedDevice& device)
{
    script->steps.add("the main menu", after(0.6f, [] { return atMainMenu(); }));
    script->steps.add("one player", [&device](int) {
        device.onKey(Key::enter);
        dueNow({validate}, nullptr, "Enter on the main menu");
        return true;
    });
    script->steps.add("ship selection shown", after(0.4f, [] { return !atMainMenu(); }));
    script->steps.add("the ship", [&device](int) {
        device.onKey(Key::enter);
        dueNow({validate}, menuMusic, "Enter on ship selection");
        return true;
    });
    script->steps.add("the race on the screen", [](int) { return raceShip(1) != nullptr; });
    script->steps.add("half a second after GO!", [](int) {
        const Ship* ship = raceShip(1);
        return ship && ship->raceClock >= 0.5f;
    });
    script->steps.add("a jump", [&device](int) {
        device.onKey(Key::space);
        return true;
    });
    script->steps.add("the jump over", [](int) {
        const Ship* ship = raceShip(1);
        return ship && !ship->jumping();
    });
    script->steps.add("a crash", [&device](int) {
        const Ship* ship = raceShip(1);
        if (!ship)
            return false;
        script->losing.drive(device, *ship, 1, frameSeconds);
        return script->seen.crashes > 0;
    });
    // The crash's own length.
    script->steps.add("the crash heard out", after(1.2f, [] { return true; }));
}

#ifdef _WIN32
long cardFramesTaken()
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(script->cardFile.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<long>(((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 4);
}

// The game goes no faster than the card takes sound, a frame's length of
// it a frame, so that it does not run far ahead of what is heard (the card
// is also given silence of Wine's own, so this keeps no sounds apart:
// waitForTheMomentsMixed does).
void keepPaceWithTheCard()
{
    if (script->cardFile.empty() || !script->cardStalled.empty())
        return;
    script->cardFramesWanted += framesPerStep;
    const DWORD began = GetTickCount();
    while (cardFramesTaken() < script->cardFramesWanted) {
        if (GetTickCount() - began > 20000) {
            script->cardStalled = "the sound card took nothing for 20 s, at " + script->steps.current();
            return;
        }
        Sleep(1);
    }
}

// Once sounds have started, the game waits for the card to take enough of
// them to be told apart from what starts next (HeardSounds::locate looks
// at a tenth of a second): five mixes of them, each changing the spectrum
// of the last sound mixed, or all of them if shorter (silence after).
void waitForTheMomentsMixed()
{
    if (script->cardFile.empty() || !script->cardStalled.empty() || script->moments.size() == script->momentsMixed)
        return;
    script->momentsMixed = script->moments.size();
    const float* bands = FSOUND_DSP_GetSpectrum();
    if (!bands) {
        script->cardStalled = "the sound layer's spectrum is off";
        return;
    }
    std::vector<float> was(bands, bands + 512);
    const DWORD began = GetTickCount();
    for (int mixes = 0; mixes < 5;) {
        if (GetTickCount() - began > 20000) {
            script->cardStalled = "nothing was mixed in 20 s after " + script->moments.back().what +
                          ": its sound does not play, or the sound card took nothing";
            return;
        }
        Sleep(1);
        bands = FSOUND_DSP_GetSpectrum();
        if (std::equal(was.begin(), was.end(), bands))
            continue;
        if (std::all_of(bands, bands + 512, [](float band) { return band == 0.0f; }))
            break;
        was.assign(bands, bands + 512);
        ++mixes;
    }
}
#else
void keepPaceWithTheCard() {}
void waitForTheMomentsMixed() {}
#endif

void play(ScriptedDevice& device, float seconds)
{
    if (script->run.quitByScript())
        return;
    if (!script->mixTaken)
        keepPaceWithTheCard();
    script->before = script->now;
    script->now = seconds;
    if (device.frames() == 1) {
        script->deviceFound = soundDeviceOpen();
        loadSounds();
        script->moments.push_back({{menuMusic}, nullptr, 0, 0.0f, "the game's start"});
        addSteps(device);
    }
    watch();
    if (script->mixTaken)
        soundLayerMix(script->heard.nextStep(gameMoment()), framesPerStep);
    else
        waitForTheMomentsMixed();
    script->run.frame(device);
}

void expectTheRaceSeen()
{
    EXPECT_EQ(script->seen.beeps, 3) << "the countdown's 3, 2, 1 shown";
    EXPECT_EQ(script->seen.gos, 1) << "\"GO!\" shown";
    EXPECT_EQ(script->seen.jumps, 1) << "a jump taken";
    EXPECT_EQ(script->seen.crashes, 1) << "a crash";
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
    script.reset(new Script());
    ASSERT_EQ(script->run.play(play, frameMilliseconds), 0);
    ASSERT_FALSE(script->run.contentFailed()) << "quorin.zip is read from the working directory";
    ASSERT_TRUE(script->run.quitByScript()) << "the program ended before the script did, at " << script->steps.current();
    ASSERT_FALSE(script->deviceFound) << "a sound device took the mix as well: the script must take all of it";
    ASSERT_EQ(script->soundsMissing, "");
    ASSERT_EQ(script->run.gaveUpAt(), "") << "the game did not get there";
    expectTheRaceSeen();

    for (const Moment& m : script->moments) {
        for (const std::string& name : m.starts)
            script->heard.start(name, m.frame, m.what);
        if (m.stops)
            script->heard.stop(m.stops, m.frame);
    }
    const std::string faults = script->heard.judge();
    EXPECT_TRUE(faults.empty()) << faults;
}

#ifdef _WIN32
// The same game through racer_d3d's own sound output, waveOut, whose device
// is ALSA's file plugin under Wine (CTest points HOME at its
// configuration): what the file holds is what a player would hear, at the
// pace Wine takes it, which is not the game's (the plugin's device has no
// clock of its own). So the sounds due are looked for in their order: each
// from where the one before is heard, with the sounds due before it taken
// away. Then, as above, each must be heard from there and nothing else
// anywhere: a sound missing, or one that starts with another it should
// not, leaves what is heard different from what is due.
TEST(SoundEvents, EachEventIsHeardInItsOrderThroughTheSoundCard)
{
    const std::string file = hostPath(QUORIN_CARD_OUTPUT_FILE);
    std::remove(file.c_str());
    script.reset(new Script());
    script->mixTaken = false;
    script->cardFile = file;
    ASSERT_EQ(script->run.play(play, frameMilliseconds), 0);
    ASSERT_FALSE(script->run.contentFailed()) << "quorin.zip is read from the working directory";
    ASSERT_TRUE(script->run.quitByScript()) << "the program ended before the script did, at " << script->steps.current();
    ASSERT_TRUE(script->deviceFound) << "no waveOut device: Wine needs its ALSA driver (winealsa) and HOME must hold the file "
                                "plugin's .asoundrc";
    ASSERT_EQ(script->soundsMissing, "");
    ASSERT_EQ(script->cardStalled, "");
    ASSERT_EQ(script->run.gaveUpAt(), "") << "the game did not get there";
    expectTheRaceSeen();

    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "the sound card wrote nothing to " << file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> frames(bytes.size() / 4 * 2);
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(short));
    const size_t tookFrames = frames.size() / 2;
    frames = withoutSilences(frames);
    ASSERT_FALSE(frames.empty()) << "the sound card took nothing but silence (" << tookFrames << " frames)";
    script->heard.setHeardWithoutSilences(frames);
    long from = 0;
    std::string where;
    for (Moment& m : script->moments) {
        const HeardSounds::Found found =
            script->heard.locate(m.starts, m.stops, from, script->heard.framesHeard(), soundsApartInAFrame, stopAfterInAFrame);
        m.frame = found.starts[0];
        from = m.frame + 1;
        for (size_t n = 0; n < m.starts.size(); ++n)
            script->heard.start(m.starts[n], found.starts[n], m.what);
        if (m.stops)
            script->heard.stop(m.stops, found.stop);
        char line[200];
        std::snprintf(line, sizeof line, "%s, %.3f s into the game: heard from %.3f s of the card's output\n",
                      m.what.c_str(), m.seconds, double(m.frame) / HeardSounds::kRate);
        where += line;
    }
    std::printf("%s", where.c_str());
    const std::string faults = script->heard.judge();
    EXPECT_TRUE(faults.empty()) << faults;
}
#endif

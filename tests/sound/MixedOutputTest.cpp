// What comes out of the mixer, judged as a listener would: which side each
// tone is heard on, at which pitch, from when and for how long. The files
// come from make_tone_fixtures.py (sox, oggenc, Python, the module writer);
// the tones below are the ones it writes.

#include "SoundFixtures.h"
#include "SoundMixer.h"
#include "ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kRate = 44100;
const int kFrame = kRate / 60;  // one frame of the game at 60 Hz

std::string fixture(const std::string& name)
{
    const std::string path = std::string(QUORIN_TONE_FIXTURES) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Plays the file from the start of the mix for frames frames.
ToneAnalysis play(const std::string& bytes, bool module, int frames)
{
    SoundMixer mixer(kRate);
    SoundTrack* track = module ? mixer.loadModule(bytes.data(), static_cast<long>(bytes.size()), false)
                               : mixer.openStream(bytes.data(), static_cast<long>(bytes.size()));
    EXPECT_NE(track, nullptr) << "the mixer refuses the file";
    if (track)
        mixer.play(track);
    std::vector<short> out(static_cast<size_t>(frames) * 2);
    mixer.mix(out.data(), frames);
    return ToneAnalysis(std::move(out), kRate);
}

enum class Heard { Left, Right, Both, Anywhere };

// The tone is heard where expected over the frames given, at least at level
// on its side(s), and on a side it does not belong to at most a tenth of it.
void expectHeard(const ToneAnalysis& sound, double frequency, Heard where, double level,
                 int first = 0, int count = 0)
{
    const double left = sound.toneLevel(ToneAnalysis::Left, frequency, first, count);
    const double right = sound.toneLevel(ToneAnalysis::Right, frequency, first, count);
    const std::string heard = sound.describe(frequency, first, count);
    switch (where) {
    case Heard::Left:
        EXPECT_GE(left, level) << heard << ": too quiet on the left";
        EXPECT_LE(right, left / 10) << heard << ": belongs on the left only";
        break;
    case Heard::Right:
        EXPECT_GE(right, level) << heard << ": too quiet on the right";
        EXPECT_LE(left, right / 10) << heard << ": belongs on the right only";
        break;
    case Heard::Both:
        EXPECT_GE(std::min(left, right), level) << heard << ": too quiet on a side";
        EXPECT_NEAR(left, right, 0.05 * std::max(left, right)) << heard << ": belongs in the middle";
        break;
    case Heard::Anywhere:
        break;
    }
}

TEST(MixedOutput, StereoKeepsItsSidesAndMonoIsOnBoth)
{
    const ToneAnalysis stereo = play(fixture("stereo.wav"), false, kRate / 2);
    expectHeard(stereo, 440, Heard::Left, 0.45);
    expectHeard(stereo, 660, Heard::Right, 0.45);

    const ToneAnalysis mono = play(fixture("mono.wav"), false, kRate / 2);
    expectHeard(mono, 550, Heard::Both, 0.45);
}

TEST(MixedOutput, StreamsOfEachRatePlayAtTheirPitchForTheirLength)
{
    // 0.25 s of 700 Hz each: 11025 frames at the mixer's rate.
    for (int rate : {11025, 22050, 44100, 48000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz stream");
        const ToneAnalysis sound = play(fixture("rate-" + std::to_string(rate) + ".wav"), false, kRate / 2);
        EXPECT_NEAR(sound.pitch(ToneAnalysis::Left, 0, kRate / 4), 700.0, 7.0) << "pitch by zero crossings";
        expectHeard(sound, 700, Heard::Both, 0.45, 0, kRate / 4);
        const ToneAnalysis::Span span = sound.span(ToneAnalysis::Left, 700);
        EXPECT_NEAR(span.onset, 0, kFrame) << "starts late";
        EXPECT_NEAR(span.length, kRate / 4, kFrame) << "lasts the wrong time (frames at 44100 Hz)";
    }
}

TEST(MixedOutput, ModuleChannelsComeOutOnTheirSides)
{
    // C-2 on channel 1 (left) and G-2 on channel 2 (right): the Amiga's
    // clock over the period, over the 32 samples of a cycle. libxmp mixes a
    // little of each side into the other.
    const double c2 = 3546894.6 / 428 / 32, g2 = 3546894.6 / 285 / 32;
    const ToneAnalysis sound = play(fixture("panned.mod"), true, kRate / 2);
    const double left = sound.toneLevel(ToneAnalysis::Left, c2), right = sound.toneLevel(ToneAnalysis::Right, g2);
    EXPECT_GT(left, 0.05) << sound.describe(c2);
    EXPECT_GT(right, 0.05) << sound.describe(g2);
    EXPECT_LT(sound.toneLevel(ToneAnalysis::Right, c2), left / 3) << sound.describe(c2) << ": panned left";
    EXPECT_LT(sound.toneLevel(ToneAnalysis::Left, g2), right / 3) << sound.describe(g2) << ": panned right";
}

TEST(MixedOutput, SurroundFilesAreHeardChannelBySide)
{
    struct Channel {
        double frequency;
        Heard where;
    };
    // A tone per channel, listed in WAV's order: L, R, C, LFE, back L, back R.
    // oggenc wrote the Ogg's channels in Vorbis's order (L, C, R, SL, SR, LFE).
    const std::vector<Channel> surround = {{300, Heard::Left},      {500, Heard::Right},
                                           {700, Heard::Both},      {900, Heard::Anywhere},
                                           {1100, Heard::Left},     {1300, Heard::Right}};
    // L, R, back L, back R, as the file's channel mask says.
    const std::vector<Channel> quad = {
        {300, Heard::Left}, {500, Heard::Right}, {1100, Heard::Left}, {1300, Heard::Right}};
    const struct {
        const char* file;
        const std::vector<Channel>& channels;
    } cases[] = {{"six-plain.wav", surround},
                 {"six-extensible.wav", surround},
                 {"six.ogg", surround},
                 {"quad-extensible.wav", quad}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ToneAnalysis sound = play(fixture(c.file), false, kRate * 3 / 10);
        for (const Channel& channel : c.channels)
            expectHeard(sound, channel.frequency, channel.where, 0.1, kRate / 20, kRate / 5);
    }
}

TEST(MixedOutput, EachSoundFormatPlaysOrIsRefusedAsTheGameTakesIt)
{
    // As the game's sound manager takes a file: a module if libxmp reads
    // it, else a stream. racer_gl runs this over Debian's libraries,
    // racer_d3d's build (under Wine) over the Windows ones: each row has the
    // same outcome in both. The sampled files hold a second of 440 Hz, mono
    // at half scale; panned.mod two notes, one on each side.
    const struct {
        const char* file;
        bool plays;
        double tone;  // Hz, 0 for the module
    } formats[] = {{"formats/tone.wav", true, 440},  {"formats/tone.ogg", true, 440},
                   {"formats/tone.flac", true, 440}, {"formats/tone.opus", true, 440},
                   {"formats/tone.mp3", true, 440},  {"panned.mod", true, 0},
                   {"formats/tone.mid", false, 0}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.file);
        const std::string bytes = fixture(format.file);
        ASSERT_FALSE(bytes.empty());
        SoundMixer mixer(kRate);
        const long size = static_cast<long>(bytes.size());
        SoundTrack* module = mixer.loadModule(bytes.data(), size, false);
        SoundTrack* track = module ? module : mixer.openStream(bytes.data(), size);
        EXPECT_EQ(track != nullptr, format.plays) << (format.plays ? "refused" : "taken");
        if (!track)
            continue;
        EXPECT_EQ(module != nullptr, format.tone == 0) << "taken as a module or a stream";
        mixer.play(track);
        std::vector<short> out(static_cast<size_t>(kRate) * 2);
        mixer.mix(out.data(), kRate);
        const ToneAnalysis sound(std::move(out), kRate);
        // The middle of the second: lossy codecs delay the tone's start.
        const int first = kRate / 4, count = kRate / 2;
        for (ToneAnalysis::Side side : {ToneAnalysis::Left, ToneAnalysis::Right}) {
            if (format.tone == 0) {
                EXPECT_GT(sound.level(side, first, count), 0.05) << "side " << side << ": silent";
                continue;
            }
            EXPECT_NEAR(sound.toneLevel(side, format.tone, first, count), 0.5, 0.05)
                << sound.describe(format.tone, first, count);
            EXPECT_NEAR(sound.pitch(side, first, count), format.tone, format.tone / 100) << "side " << side;
        }
    }
}

// Where a listener of a stereo pair hears a speaker of a surround layout
// (channel-layouts.txt names them): a left or right one on its side, a
// centre one (and a mono file's channel, and a channel without a speaker)
// on both alike, the low-frequency effects channel nowhere.
enum class Place { Left, Right, Middle, Nowhere, Unknown };

Place placeOf(const std::string& speaker)
{
    static const struct {
        const char* speaker;
        Place place;
    } places[] = {{"M", Place::Middle},   {"FL", Place::Left},    {"FR", Place::Right},   {"FC", Place::Middle},
                  {"LFE", Place::Nowhere}, {"BL", Place::Left},   {"BR", Place::Right},   {"FLC", Place::Left},
                  {"FRC", Place::Right},  {"BC", Place::Middle},  {"SL", Place::Left},    {"SR", Place::Right},
                  {"TC", Place::Middle},  {"TFL", Place::Left},   {"TFC", Place::Middle}, {"TFR", Place::Right},
                  {"TBL", Place::Left},   {"TBC", Place::Middle}, {"TBR", Place::Right},  {"-", Place::Middle}};
    for (const auto& p : places)
        if (speaker == p.speaker)
            return p.place;
    return Place::Unknown;
}

struct Layout {
    std::string file;
    std::vector<std::string> speakers;
};

std::vector<Layout> channelLayouts()
{
    std::ifstream in(QUORIN_CHANNEL_LAYOUTS);
    EXPECT_TRUE(in) << "cannot read " << QUORIN_CHANNEL_LAYOUTS;
    std::vector<Layout> layouts;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        Layout layout;
        std::string how, speaker;
        if (!(fields >> layout.file >> how))
            continue;
        while (fields >> speaker)
            layout.speakers.push_back(speaker);
        layouts.push_back(layout);
    }
    return layouts;
}

TEST(MixedOutput, EveryChannelLayoutIsHeardSpeakerBySpeaker)
{
    // Each file holds a sine at half scale per channel, channel c at
    // 300 + 200 c Hz. A stereo mixdown may lower a centre or surround
    // speaker against the front ones (by 3 dB on each side it is heard on,
    // by 6 dB for one split over both): every speaker heard is within 7 dB
    // of the loudest. The whole may be lowered so that its channels at full
    // scale do not clip, but no more than by their number.
    const std::vector<Layout> layouts = channelLayouts();
    ASSERT_GE(layouts.size(), 50u) << "the layouts of " << QUORIN_CHANNEL_LAYOUTS;
    const int first = kRate / 20, count = kRate / 5;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.file);
        const ToneAnalysis sound = play(fixture("layouts/" + layout.file), false, kRate * 3 / 10);
        const int channels = static_cast<int>(layout.speakers.size());
        std::vector<double> left(channels), right(channels);
        double loudest = 0.0;
        for (int c = 0; c < channels; ++c) {
            left[c] = sound.toneLevel(ToneAnalysis::Left, 300 + 200 * c, first, count);
            right[c] = sound.toneLevel(ToneAnalysis::Right, 300 + 200 * c, first, count);
            loudest = std::max({loudest, left[c], right[c]});
        }
        EXPECT_GE(loudest, 0.95 * 0.5 / channels) << "the whole layout too quiet";
        EXPECT_LE(loudest, 0.5 * 1.05) << "louder than the file";
        for (int c = 0; c < channels; ++c) {
            const std::string& speaker = layout.speakers[c];
            const std::string heard = "channel " + std::to_string(c + 1) + " (" + speaker + ") " +
                                      sound.describe(300 + 200 * c, first, count);
            const double least = loudest * 0.45;
            switch (placeOf(speaker)) {
            case Place::Left:
                EXPECT_GE(left[c], least) << heard << ": too quiet on the left";
                EXPECT_LE(right[c], left[c] / 10) << heard << ": belongs on the left only";
                break;
            case Place::Right:
                EXPECT_GE(right[c], least) << heard << ": too quiet on the right";
                EXPECT_LE(left[c], right[c] / 10) << heard << ": belongs on the right only";
                break;
            case Place::Middle:
                EXPECT_GE(std::min(left[c], right[c]), least) << heard << ": too quiet on a side";
                EXPECT_NEAR(left[c], right[c], 0.05 * std::max(left[c], right[c])) << heard
                                                                                  << ": belongs in the middle";
                break;
            case Place::Nowhere:
                EXPECT_LE(std::max(left[c], right[c]), 0.005) << heard << ": the LFE channel is not heard";
                break;
            case Place::Unknown:
                ADD_FAILURE() << "no such speaker: " << speaker;
                break;
            }
        }
    }
}

TEST(MixedOutput, MixdownOfEveryChannelAtFullScaleDoesNotClip)
{
    // The same full-scale sine on all six channels: summed without care the
    // front sides would reach more than twice full scale and flatten.
    const ToneAnalysis sound = play(sineWav(kRate, 6, kRate / 5, 441.0, 1.0), false, kRate / 5);
    for (ToneAnalysis::Side side : {ToneAnalysis::Left, ToneAnalysis::Right}) {
        const double tone = sound.toneLevel(side, 441.0), all = sound.level(side);
        EXPECT_GT(tone, 0.3) << "side " << side << ": too quiet";
        EXPECT_GT(tone / all, 0.98) << "side " << side << ": tone " << tone << " of " << all
                                    << " heard, the rest is distortion";
    }
}

TEST(MixedOutput, ChainedOggPlaysEveryStreamInTurn)
{
    // 0.3 s of mono 440 Hz at 44100 Hz, then 0.3 s of 660 Hz left and
    // 880 Hz right at 22050 Hz.
    const int part = kRate * 3 / 10;
    const ToneAnalysis sound = play(fixture("chained.ogg"), false, kRate);
    expectHeard(sound, 440, Heard::Both, 0.45, 0, part);
    expectHeard(sound, 660, Heard::Left, 0.45, part, part);
    expectHeard(sound, 880, Heard::Right, 0.45, part, part);
    const struct {
        ToneAnalysis::Side side;
        double frequency;
        int onset;
    } spans[] = {{ToneAnalysis::Left, 440, 0}, {ToneAnalysis::Left, 660, part}, {ToneAnalysis::Right, 880, part}};
    for (const auto& s : spans) {
        const ToneAnalysis::Span span = sound.span(s.side, s.frequency);
        EXPECT_NEAR(span.onset, s.onset, kFrame) << s.frequency << " Hz starts at the wrong time";
        EXPECT_NEAR(span.length, part, kFrame) << s.frequency << " Hz lasts the wrong time";
    }
    EXPECT_LT(sound.level(ToneAnalysis::Left, 2 * part + kFrame), 0.001) << "sound after the end";
}

}  // namespace

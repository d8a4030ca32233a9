/*
 * Builds sound files in memory for the tests and judges what a sound device recorded. tinyModule
 * writes a ProTracker module byte by byte, and sineWav writes a PCM WAV with a hand-made RIFF
 * header. sineOgg hands the same kind of sine to libsndfile, whose virtual I/O callbacks read and
 * write a MemoryFile that grows as it is written. On the checking side, soundIn decodes raw
 * little-endian stereo and withoutSilences drops its long silences. holdsStereoTones then checks
 * that there is enough sound followed by silence, and stereoTonesFault checks level, pitch and
 * length on each side. waitForFile polls a file until a predicate accepts it.
 */
#include "SoundFixtures.h"

#include "ToneAnalysis.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Writes only the low 16 bits, high byte first, as module headers need: 0x01AC becomes 0x01, 0xAC.
void put16be(std::string& out, int v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void put16le(std::string& out, int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32le(std::string& out, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Each frame's value is copied to every channel. Amplitude is a fraction of 32767, so 0.5 gives
// peaks near 16383.
std::vector<short> sine(int rate, int channels, int frames, double frequency, double amplitude)
{
    std::vector<short> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2.0 * 3.14159265358979 * frequency * i / rate);
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] = static_cast<short>(v * 32767.0);
    }
    return samples;
}

struct MemoryFile {
    std::string bytes;
    // A seek may move this past the end of bytes. memRead then returns 0, and memWrite grows the
    // buffer up to it.
    sf_count_t position = 0;
};

sf_count_t memLength(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

sf_count_t memSeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    // Any whence other than SEEK_CUR or SEEK_END counts from 0, as SEEK_SET does.
    sf_count_t base = whence == SEEK_CUR ? f->position
                    : whence == SEEK_END ? static_cast<sf_count_t>(f->bytes.size()) : 0;
    f->position = base + offset;
    return f->position;
}

sf_count_t memRead(void* out, sf_count_t count, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    // left goes negative when position lies past the end, and the check below then returns 0
    // bytes.
    sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->position;
    if (count > left)
        count = left;
    if (count <= 0)
        return 0;
    std::memcpy(out, f->bytes.data() + f->position, static_cast<size_t>(count));
    f->position += count;
    return count;
}

sf_count_t memWrite(const void* in, sf_count_t count, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    // A write past the end resizes first. After a far seek, resize fills the gap with zero bytes.
    if (f->position + count > static_cast<sf_count_t>(f->bytes.size()))
        f->bytes.resize(static_cast<size_t>(f->position + count));
    std::memcpy(&f->bytes[static_cast<size_t>(f->position)], in, static_cast<size_t>(count));
    f->position += count;
    return count;
}

sf_count_t memTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

std::string tinyModule()
{
    // The title field is 20 bytes: 16 characters plus 4 NULs. The explicit length is needed so the
    // embedded zeros are kept.
    std::string out("tiny test module\0\0\0\0", 20);
    // Sample 1: 128 bytes of square wave, looped whole, full volume.
    std::string name("square");
    name.resize(22, '\0');
    out += name;
    // 64 words are 128 bytes, the length of the square wave appended at the end.
    put16be(out, 64);    // length in words
    out += '\0';         // finetune
    out += '\x40';       // volume 64
    put16be(out, 0);     // loop start
    put16be(out, 64);    // loop length in words
    // Each of the other 30 sample headers is 30 bytes (22 of name, 8 of fields), all zero except
    // the low byte of the loop length.
    for (int i = 1; i < 31; ++i) {
        out += std::string(22 + 8, '\0');
        out[out.size() - 1] = 1;  // empty sample: loop length 1
    }
    out += '\x01';  // one position
    out += '\x7f';
    // All 128 order entries are 0, so the single position plays pattern 0.
    out += std::string(128, '\0');  // order: pattern 0
    out += "M.K.";
    const int periods[4] = {428, 339, 285, 214};  // C-2, E-2, G-2, C-3
    // One pattern is 64 rows × 4 channels × 4 bytes = 1024 bytes. Channel 0 gets a note on rows 0,
    // 16, 32 and 48, taking periods[row / 16].
    for (int row = 0; row < 64; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            int period = 0, sample = 0;
            if (channel == 0 && row % 16 == 0) {
                period = periods[row / 16];
                sample = 1;
            }
            // A cell packs the sample's high nibble with the period's top 4 bits, then the
            // period's low byte, then the sample's low nibble, then a zero effect byte. Period 428
            // (0x1AC) with sample 1 gives 0x01, 0xAC, 0x10, 0x00.
            out += static_cast<char>((sample & 0xF0) | (period >> 8));
            out += static_cast<char>(period & 0xFF);
            out += static_cast<char>((sample & 0x0F) << 4);
            out += '\0';
        }
    }
    // 128 signed bytes: 16 at +100, then 16 at -100, repeating, a square wave with a 32-byte
    // period.
    for (int i = 0; i < 128; ++i)
        out += static_cast<char>(i % 32 < 16 ? 100 : -100);
    return out;
}

std::string sineWav(int rate, int channels, int frames, double frequency, double amplitude)
{
    std::vector<short> samples = sine(rate, channels, frames, frequency, amplitude);
    // Two bytes per sample: 4410 mono frames give 8820 data bytes.
    const unsigned dataBytes = static_cast<unsigned>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size excludes its first 8 bytes: "WAVE" (4) + fmt chunk (24) + data header (8) +
    // data = 36 + dataBytes.
    put32le(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32le(out, 16);
    put16le(out, 1);  // PCM
    put16le(out, channels);
    put32le(out, rate);
    // Byte rate. For example, 22050 Hz stereo gives 22050 × 2 × 2 = 88200.
    put32le(out, rate * channels * 2);
    put16le(out, channels * 2);
    put16le(out, 16);
    out += "data";
    put32le(out, dataBytes);
    for (short s : samples)
        put16le(out, s);
    return out;
}

std::string sineOgg(int rate, int frames, double frequency)
{
    std::vector<short> samples = sine(rate, 1, frames, frequency, 0.5);
    MemoryFile file;
    SF_VIRTUAL_IO io = {memLength, memSeek, memRead, memWrite, memTell};
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // Callers treat an empty string as "no Ogg fixture" and check for it.
    if (!sf)
        return std::string();
    sf_writef_short(sf, samples.data(), frames);
    // sf_close finishes the encoding, so the last pages reach file.bytes before they are returned.
    sf_close(sf);
    return file.bytes;
}

std::string stereoTones()
{
    // If the file cannot be opened, the stream reads nothing and the result is empty.
    std::ifstream in(std::string(QUORIN_TONE_FIXTURES) + "/stereo.wav", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

const int kToneRate = 44100;
// 22050 frames, the 0.5 s length of each tone.
const int kToneFrames = kToneRate / 2;

// The frames of a device's raw 16-bit stereo that carry sound.
std::vector<short> soundIn(const std::string& raw, size_t* trailingSilence = nullptr)
{
    // raw.size() / 4 frames of two shorts each, decoded little-endian. Leftover bytes are ignored:
    // 10 bytes give 2 frames.
    std::vector<short> frames(raw.size() / 4 * 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<short>(static_cast<unsigned char>(raw[i * 2]) |
                                       (static_cast<unsigned char>(raw[i * 2 + 1]) << 8));
    return withoutSilences(frames, trailingSilence);
}

}  // namespace

std::vector<short> withoutSilences(const std::vector<short>& stereo, size_t* trailingSilence)
{
    const size_t silence = 32;
    std::vector<short> kept;
    kept.reserve(stereo.size());
    size_t zeros = 0;
    // Steps one stereo frame at a time. The i + 1 bound drops an odd last sample.
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        if (stereo[i] == 0 && stereo[i + 1] == 0) {
            ++zeros;
            continue;
        }
        // A zero run is only put back when sound follows it, no sound came before it, and it is
        // shorter than 32 frames. A gap of 5 frames comes back as 10 zero samples, and a gap of 40
        // is dropped. A run at the very end is never inserted, only reported through
        // trailingSilence.
        if (zeros > 0 && zeros < silence && !kept.empty())
            kept.insert(kept.end(), zeros * 2, 0);
        zeros = 0;
        kept.push_back(stereo[i]);
        kept.push_back(stereo[i + 1]);
    }
    if (trailingSilence)
        *trailingSilence = zeros;
    return kept;
}

bool holdsStereoTones(const std::string& raw)
{
    size_t trailingSilence = 0;
    const std::vector<short> sound = soundIn(raw, &trailingSilence);
    // Needs at least 22050 sound frames and a final zero run of at least 4410 frames (0.1 s).
    return static_cast<int>(sound.size() / 2) >= kToneFrames && trailingSilence >= size_t(kToneRate / 10);
}

std::string stereoTonesFault(const std::string& raw)
{
    std::vector<short> samples = soundIn(raw);
    // An empty recording gives this single message, since ToneAnalysis has nothing to measure.
    if (samples.empty())
        return "nothing heard";
    const ToneAnalysis sound(std::move(samples), kToneRate);
    std::ostringstream fault;
    const struct {
        ToneAnalysis::Side side, other;
        double frequency;
        const char* name;
    } tones[] = {{ToneAnalysis::Left, ToneAnalysis::Right, 440, "left"},
                 {ToneAnalysis::Right, ToneAnalysis::Left, 660, "right"}};
    for (const auto& t : tones) {
        const double own = sound.toneLevel(t.side, t.frequency, 0, kToneFrames);
        const double pitch = sound.pitch(t.side, 0, kToneFrames);
        const ToneAnalysis::Span span = sound.span(t.side, t.frequency);
        // Each tone must reach a level of 0.4 and must be under a tenth of that on the other side.
        // Pitch may be off by 1% (4.4 Hz at 440), and length by 735 frames (44100 / 60).
        if (own < 0.4 || sound.toneLevel(t.other, t.frequency, 0, kToneFrames) > own / 10)
            fault << sound.describe(t.frequency, 0, kToneFrames) << ", wanted on the " << t.name << " only; ";
        if (std::fabs(pitch - t.frequency) > t.frequency / 100)
            fault << "the " << t.name << " side sounds at " << pitch << " Hz, not " << t.frequency << "; ";
        if (std::abs(span.length - kToneFrames) > kToneRate / 60)
            fault << t.frequency << " Hz lasts " << span.length << " frames, not " << kToneFrames << "; ";
    }
    return fault.str();
}

int loudestSample(const std::string& bytes)
{
    int loudest = 0;
    // Reads little-endian pairs and ignores an odd last byte. The widening to int lets -32768
    // count as 32768.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const short s = static_cast<short>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
    return loudest;
}

std::string waitForFile(const std::string& path, const std::function<bool(const std::string&)>& enough,
                        double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The check comes after each read, so even past the deadline the last read is returned. A
        // missing file reads as empty. Reads are 20 ms apart.
        if (enough(bytes) || std::chrono::steady_clock::now() >= deadline)
            return bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

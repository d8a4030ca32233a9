#ifndef QUORIN_SOUNDFIXTURES_H
#define QUORIN_SOUNDFIXTURES_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Small sound files made in memory, byte for byte the same on every run.

// A four-channel ProTracker module: one looped square-wave sample and four
// notes on channel 0, one pattern of 64 rows at speed 6 (about 7.7 s).
std::string tinyModule();

// A 16-bit PCM WAV file holding a sine of the given frequency.
std::string sineWav(int rate, int channels, int frames, double frequency, double amplitude);

// The same sine as Ogg Vorbis, encoded by libsndfile into memory.
std::string sineOgg(int rate, int frames, double frequency);

// stereo.wav of the tone files: 0.5 s of 440 Hz on the left and 660 Hz on
// the right, at 44100 Hz.
std::string stereoTones();
// What is wrong with the stereo tones as a sound device took them (raw
// 16-bit little-endian stereo at 44100 Hz, with silence before and after
// and wherever the feeder fell behind): each tone on its side at its pitch
// for its length. Empty when nothing is.
std::string stereoTonesFault(const std::string& raw);
// True once raw holds as much sound as the stereo tones and a tenth of a
// second of silence after it.
bool holdsStereoTones(const std::string& raw);

// Interleaved 16-bit stereo without its silences, as a sound card's output
// is listened to: runs of 32 or more frames of 0 on both sides (a device's
// silence before and after the sound and wherever its feeder fell behind)
// are left out, shorter ones inside the sound kept. trailingSilence, when
// given, gets the length of the run at the end.
std::vector<short> withoutSilences(const std::vector<short>& stereo, size_t* trailingSilence = nullptr);

// The loudest of the 16-bit little-endian samples in bytes.
int loudestSample(const std::string& bytes);

// Reads the file at path again and again until `enough` takes its bytes, or
// until `seconds` have passed, and returns what it read last: a sound device
// writing to a file takes what it plays at its own pace, slower on a busy
// machine, and may start with silence before the sound begins.
std::string waitForFile(const std::string& path, const std::function<bool(const std::string&)>& enough,
                        double seconds);

#endif

/*
 * Measures interleaved 16-bit stereo frames one side at a time: the amplitude of one frequency
 * through a Hann-windowed Goertzel filter, the amplitude of everything heard, the pitch from zero
 * crossings, and where in time a tone sounds. The public measures first pass their frame range
 * through clip, so a count of 0, or one that runs past the end, means up to the last frame. span
 * instead calls goertzel directly with 20 ms windows that hang over both ends, and goertzel treats
 * frames outside the sound as silence. Samples are read through sample(), which divides by 32768,
 * so a full-scale sine reads 1.0.
 */
#include "ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

ToneAnalysis::ToneAnalysis(std::vector<short> stereo, int rate) : stereo_(std::move(stereo)), rate_(rate) {}

// Keeps first within [0, frames()] and stretches count to the end when it is not positive or
// overruns: with 1000 frames, first 900 and count 200 give count 100, and first -5 becomes 0.
void ToneAnalysis::clip(int& first, int& count) const
{
    first = std::max(0, std::min(first, frames()));
    if (count <= 0 || first + count > frames())
        count = frames() - first;
}

double ToneAnalysis::toneLevel(Side side, double frequency, int first, int count) const
{
    clip(first, count);
    return goertzel(side, frequency, first, count);
}

double ToneAnalysis::goertzel(Side side, double frequency, int first, int count) const
{
    // With fewer than two frames the Hann window's divisor, count - 1, would be zero.
    if (count < 2)
        return 0.0;
    const double w = 2.0 * kPi * frequency / rate_;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (count - 1));
        windowSum += window;
        const int frame = first + i;
        const double v = frame >= 0 && frame < frames() ? sample(side, frame) : 0.0;
        const double s0 = window * v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Turns the last two filter states into the real and imaginary parts at w; 2 / windowSum
    // undoes the window's gain, so a sine of amplitude 0.5 at frequency reads about 0.5.
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

double ToneAnalysis::level(Side side, int first, int count) const
{
    clip(first, count);
    if (count < 1)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += sample(side, first + i) * sample(side, first + i);
    // A sine of amplitude A has a mean square of A * A / 2, so doubling the mean square before the
    // root gives back A.
    return std::sqrt(2.0 * sum / count);
}

double ToneAnalysis::pitch(Side side, int first, int count) const
{
    clip(first, count);
    int crossings = 0, firstCrossing = -1, lastCrossing = -1;
    for (int i = 1; i < count; ++i) {
        // A crossing is any change between a negative and a non-negative sample.
        if ((sample(side, first + i - 1) < 0.0) != (sample(side, first + i) < 0.0)) {
            if (firstCrossing < 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    // Fewer than three crossings span less than one whole cycle from first to last. Example: 441
    // Hz at 44100 Hz crosses every 50 frames; 19 crossings from frame 50 to 950 give 9 cycles in
    // 900 frames, so 9 * 44100 / 900 = 441 Hz.
    if (crossings < 3)
        return 0.0;
    // Two crossings a cycle, counted between the first and the last.
    return (crossings - 1) / 2.0 * rate_ / (lastCrossing - firstCrossing);
}

ToneAnalysis::Span ToneAnalysis::span(Side side, double frequency) const
{
    // 20 ms windows, narrow enough in frequency to tell tones a few hundred
    // hertz apart, centred every 5 ms; a window centred on the tone's start
    // or end hears it at half its level.
    const int window = rate_ / 50;
    // At 44100 Hz this makes windows of 882 frames, with centres 220 frames apart.
    const int hop = rate_ / 200;
    std::vector<double> levels;
    for (int centre = 0; centre < frames(); centre += hop)
        levels.push_back(goertzel(side, frequency, centre - window / 2, window));
    const double loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    // Quieter than this it is another tone's leak into the window, not this one.
    if (loudest < 0.05)
        return {0, 0};
    int on = -1, off = -1;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
        // onset is the first window at or above half the loudest and the length runs to just past
        // the last such window, both turned from window index into frames by hop; quieter windows
        // between them still count as heard.
        if (levels[i] >= loudest / 2) {
            if (on < 0)
                on = i;
            off = i + 1;
        }
    }
    return {on * hop, (off - on) * hop};
}

std::string ToneAnalysis::describe(double frequency, int first, int count) const
{
    // snprintf cuts the text at 96 bytes instead of writing past the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%g Hz heard left %.3f, right %.3f", frequency,
                  toneLevel(Left, frequency, first, count), toneLevel(Right, frequency, first, count));
    return text;
}

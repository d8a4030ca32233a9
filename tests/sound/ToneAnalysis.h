#ifndef QUORIN_TONEANALYSIS_H
#define QUORIN_TONEANALYSIS_H

#include <string>
#include <vector>

// Listening to the mixer's output: interleaved 16-bit stereo frames, as the
// sound card gets them. Levels are amplitudes in full scale (a full-scale
// sine is 1.0).
class ToneAnalysis {
public:
    enum Side { Left = 0, Right = 1 };

    ToneAnalysis(std::vector<short> stereo, int rate);

    int frames() const { return static_cast<int>(stereo_.size() / 2); }

    // Amplitude of the tone at frequency Hz on side over frames [first,
    // first + count) (all frames when count is 0): a Hann-windowed Goertzel.
    double toneLevel(Side side, double frequency, int first = 0, int count = 0) const;
    // Amplitude of whatever sounds there, as if it were one sine (RMS * sqrt 2).
    double level(Side side, int first = 0, int count = 0) const;
    // The pitch of a lone tone, from the zero crossings over the frames.
    double pitch(Side side, int first = 0, int count = 0) const;

    // Where a tone is heard on side, to 5 ms: where it reaches half its
    // loudest level. length 0 when it never reaches 0.05.
    struct Span {
        int onset;
        int length;
    };
    Span span(Side side, double frequency) const;

    // "left 0.49, right 0.00" for the tone, for failure messages.
    std::string describe(double frequency, int first = 0, int count = 0) const;

private:
    void clip(int& first, int& count) const;
    // toneLevel over any frames, those outside the sound counted silent.
    double goertzel(Side side, double frequency, int first, int count) const;
    double sample(Side side, int frame) const { return stereo_[frame * 2 + side] / 32768.0; }

    std::vector<short> stereo_;
    int rate_;
};

#endif

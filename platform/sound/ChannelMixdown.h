#ifndef QUORIN_CHANNELMIXDOWN_H
#define QUORIN_CHANNELMIXDOWN_H

// How the channels of a sound file are folded into the mixer's stereo: each
// channel goes to its side, the centre to both, the surrounds to theirs, the
// LFE channel nowhere. The weights of a side add up to at most 1, so a file
// whose samples stay within full scale mixes down without clipping.
class ChannelMixdown {
public:
    static const int kMaxChannels = 16;

    enum Speaker { Left, Right, Centre, Lfe, SurroundLeft, SurroundRight, BackCentre, Unplaced };

    // Plain stereo.
    ChannelMixdown();

    // Channels in the order of WAVE's speaker bits, as a WAV file without a
    // channel mask holds them: L, R, C, LFE, back L, back R, ...
    static ChannelMixdown waveOrder(int channels);
    // Channels in Vorbis's order for their count (Opus's too): L, C, R, SL,
    // SR, LFE for six, and so on; beyond eight the order is the
    // application's own.
    static ChannelMixdown vorbisOrder(int channels);
    // Channels in FLAC's order for their count: L, R, C, LFE, back L, back R
    // for six, L, R, back L, back R for four, and so on, up to FLAC's eight.
    static ChannelMixdown flacOrder(int channels);
    // Channels at the speakers given, one per channel.
    static ChannelMixdown ofSpeakers(const Speaker* speakers, int channels);

    int channels() const { return channels_; }

    // One frame of channels() samples into its stereo pair.
    void mix(const float* frame, float& left, float& right) const {
        float l = 0.0f, r = 0.0f;
        for (int c = 0; c < channels_; ++c) {
            const float v = frame[c];
            l += left_[c] * v;
            r += right_[c] * v;
        }
        left = l;
        right = r;
    }

private:
    static ChannelMixdown ofOrder(const Speaker (&orders)[8][8], int channels);

    int channels_ = 0;
    float left_[kMaxChannels] = {};
    float right_[kMaxChannels] = {};
};

#endif

#include "ChannelMixdown.h"

namespace {

const float kHalfPower = 0.70710678f;  // -3 dB: a centre heard on two sides

}  // namespace

ChannelMixdown::ChannelMixdown() : channels_(2) {
    left_[0] = 1.0f;
    right_[1] = 1.0f;
}

ChannelMixdown ChannelMixdown::ofSpeakers(const Speaker* speakers, int channels) {
    ChannelMixdown m;
    m.channels_ = channels < 0 ? 0 : channels > kMaxChannels ? kMaxChannels : channels;
    if (m.channels_ == 1) {  // mono: the whole sound on both sides
        m.left_[0] = m.right_[0] = 1.0f;
        return m;
    }
    float leftSum = 0.0f, rightSum = 0.0f;
    for (int c = 0; c < m.channels_; ++c) {
        float l = 0.0f, r = 0.0f;
        switch (speakers[c]) {
        case Left: l = 1.0f; break;
        case Right: r = 1.0f; break;
        case SurroundLeft: l = kHalfPower; break;
        case SurroundRight: r = kHalfPower; break;
        case BackCentre: l = r = 0.5f; break;
        case Lfe: break;
        case Centre:
        case Unplaced: l = r = kHalfPower; break;
        }
        m.left_[c] = l;
        m.right_[c] = r;
        leftSum += l;
        rightSum += r;
    }
    const float loudest = leftSum > rightSum ? leftSum : rightSum;
    if (loudest > 1.0f) {
        for (int c = 0; c < m.channels_; ++c) {
            m.left_[c] /= loudest;
            m.right_[c] /= loudest;
        }
    }
    return m;
}

ChannelMixdown ChannelMixdown::waveOrder(int channels) {
    // WAVE's speaker bits in order: front L, R, C, LFE, back L, R, front
    // left and right of centre, back centre, side L, R, then the heights.
    static const Speaker bits[] = {
        Left, Right, Centre, Lfe, SurroundLeft, SurroundRight, Left, Right, BackCentre,
        SurroundLeft, SurroundRight, Centre, Left, Centre, Right, SurroundLeft, BackCentre,
        SurroundRight};
    Speaker speakers[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c) speakers[c] = bits[c];
    return ofSpeakers(speakers, channels);
}

// The speakers of a format that orders its channels by their count, from a
// table of its orders for one to eight channels.
ChannelMixdown ChannelMixdown::ofOrder(const Speaker (&orders)[8][8], int channels) {
    Speaker speakers[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c)
        speakers[c] = channels >= 1 && channels <= 8 && c < channels ? orders[channels - 1][c]
                                                                       : Unplaced;
    return ofSpeakers(speakers, channels);
}

ChannelMixdown ChannelMixdown::vorbisOrder(int channels) {
    static const Speaker orders[8][8] = {
        {Centre},
        {Left, Right},
        {Left, Centre, Right},
        {Left, Right, SurroundLeft, SurroundRight},
        {Left, Centre, Right, SurroundLeft, SurroundRight},
        {Left, Centre, Right, SurroundLeft, SurroundRight, Lfe},
        {Left, Centre, Right, SurroundLeft, SurroundRight, BackCentre, Lfe},
        {Left, Centre, Right, SurroundLeft, SurroundRight, SurroundLeft, SurroundRight, Lfe},
    };
    return ofOrder(orders, channels);
}

ChannelMixdown ChannelMixdown::flacOrder(int channels) {
    static const Speaker orders[8][8] = {
        {Centre},
        {Left, Right},
        {Left, Right, Centre},
        {Left, Right, SurroundLeft, SurroundRight},
        {Left, Right, Centre, SurroundLeft, SurroundRight},
        {Left, Right, Centre, Lfe, SurroundLeft, SurroundRight},
        {Left, Right, Centre, Lfe, BackCentre, SurroundLeft, SurroundRight},
        {Left, Right, Centre, Lfe, SurroundLeft, SurroundRight, SurroundLeft, SurroundRight},
    };
    return ofOrder(orders, channels);
}

#include "StreamTrack.h"

#include "SndfileDecoder.h"
#include "VorbisDecoder.h"

StreamTrack::StreamTrack(std::unique_ptr<StreamDecoder> decoder, int rate)
    : decoder_(std::move(decoder)), rate_(rate) {}

std::unique_ptr<StreamTrack> StreamTrack::open(const void* data, long size, int rate) {
    if (!data || size <= 0 || rate <= 0) return nullptr;
    // libsndfile reads only the first stream of a chained Ogg (and leaks
    // when a Vorbis header is broken): Ogg Vorbis goes to libvorbisfile
    // alone, which plays them all; other Ogg codecs to libsndfile.
    std::unique_ptr<StreamDecoder> decoder;
    if (VorbisDecoder::recognises(data, size))
        decoder = VorbisDecoder::open(data, size);
    else
        decoder = SndfileDecoder::open(data, size);
    if (!decoder) return nullptr;
    return std::unique_ptr<StreamTrack>(new StreamTrack(std::move(decoder), rate));
}

void StreamTrack::start() {
    playing_ = false;
    // A stream played for the first time is already at its start: no seek,
    // which for Ogg Vorbis would set its decoder up afresh.
    if (!fresh_ && !decoder_->rewind()) return;
    decodedFrames_ = 0;
    decodedPosition_ = 0;
    sourceEnded_ = false;
    phase_ = 0.0;
    previous_[0] = previous_[1] = 0.0f;
    current_[0] = current_[1] = 0.0f;
    // Prime the interpolation with the first frame.
    if (!nextFrame(current_[0], current_[1])) return;
    previous_[0] = current_[0];
    previous_[1] = current_[1];
    if (!nextFrame(current_[0], current_[1])) sourceEnded_ = true;
    playing_ = true;
}

void StreamTrack::stop() { playing_ = false; }

bool StreamTrack::nextFrame(float& left, float& right) {
    if (decodedPosition_ >= decodedFrames_) {
        int rate = rate_;
        fresh_ = false;
        decodedFrames_ = decoder_->read(decoded_, kChunk, rate);
        decodedPosition_ = 0;
        if (decodedFrames_ <= 0) {
            decodedFrames_ = 0;
            return false;
        }
        // Each piece at its own rate: a chained Ogg may change it.
        step_ = static_cast<double>(rate) / rate_;
    }
    left = decoded_[decodedPosition_ * 2];
    right = decoded_[decodedPosition_ * 2 + 1];
    ++decodedPosition_;
    return true;
}

void StreamTrack::mixInto(int* mix, int frames) {
    if (!playing_) return;
    if (frames > kChunk) frames = kChunk;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(phase_);
        for (int c = 0; c < 2; ++c) {
            float v = previous_[c] + (current_[c] - previous_[c]) * t;
            int s = static_cast<int>(v * 32767.0f);
            mix[i * 2 + c] += s > 32767 ? 32767 : s < -32768 ? -32768 : s;
        }
        phase_ += step_;
        while (phase_ >= 1.0) {
            phase_ -= 1.0;
            if (sourceEnded_) {
                playing_ = false;
                return;
            }
            previous_[0] = current_[0];
            previous_[1] = current_[1];
            if (!nextFrame(current_[0], current_[1])) sourceEnded_ = true;
        }
    }
}

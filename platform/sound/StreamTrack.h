#ifndef QUORIN_STREAMTRACK_H
#define QUORIN_STREAMTRACK_H

#include "SoundTrack.h"
#include "StreamDecoder.h"

#include <memory>

// A sampled sound (WAV, Ogg Vorbis, FLAC, ...) decoded while it plays,
// straight from memory, mixed down to stereo and resampled to the mixing
// rate: Ogg Vorbis through libvorbisfile, everything else through
// libsndfile.
class StreamTrack : public SoundTrack {
public:
    // Null when neither decoder can read the bytes. The bytes are read while
    // the stream plays: they must stay valid until the track is destroyed.
    static std::unique_ptr<StreamTrack> open(const void* data, long size, int rate);

    void start() override;
    void stop() override;
    void mixInto(int* mix, int frames) override;

private:
    StreamTrack(std::unique_ptr<StreamDecoder> decoder, int rate);
    bool nextFrame(float& left, float& right);

    std::unique_ptr<StreamDecoder> decoder_;
    const int rate_;         // the mixer's
    bool fresh_ = true;      // nothing decoded since opening
    double step_ = 1.0;      // source frames per output frame
    double phase_ = 0.0;
    float previous_[2] = {0.0f, 0.0f};
    float current_[2] = {0.0f, 0.0f};
    bool sourceEnded_ = false;
    float decoded_[kChunk * 2];  // stereo frames at the source's rate
    int decodedFrames_ = 0;
    int decodedPosition_ = 0;
};

#endif

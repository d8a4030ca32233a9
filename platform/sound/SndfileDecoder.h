#ifndef QUORIN_SNDFILEDECODER_H
#define QUORIN_SNDFILEDECODER_H

#include "ChannelMixdown.h"
#include "MemorySource.h"
#include "StreamDecoder.h"

#include <memory>
#include <vector>

// WAV, AIFF, FLAC and the other formats libsndfile reads, from memory. The
// channels are placed by the file's channel mask where it has one, else by
// its format's usual order.
class SndfileDecoder : public StreamDecoder {
public:
    // Null when libsndfile cannot read the bytes or their channel count or
    // rate is out of range. The bytes must outlive the decoder.
    static std::unique_ptr<SndfileDecoder> open(const void* data, long size);
    ~SndfileDecoder() override;

    int read(float* stereo, int frames, int& rate) override;
    bool rewind() override;

    // Where the decoder reads (public for libsndfile's callbacks).
    MemorySource& source() { return source_; }

private:
    static const int kPiece = 512;

    SndfileDecoder(const void* data, long size);

    MemorySource source_;
    void* file_ = nullptr;  // SNDFILE
    int rate_ = 0;
    ChannelMixdown mixdown_;
    std::vector<float> frames_;  // kPiece frames of the file's channels
};

#endif

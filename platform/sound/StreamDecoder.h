#ifndef QUORIN_STREAMDECODER_H
#define QUORIN_STREAMDECODER_H

// Decodes a sampled sound into stereo, a piece at a time, at the sound's
// own rate. A file may change its rate on the way (a chained Ogg's next
// stream): each piece is at one rate. read() allocates nothing, but where
// a chained Ogg goes on to its next stream: libvorbisfile sets that
// stream's decoder up there (some hundreds of allocations, once a stream,
// on the thread that mixes).
class StreamDecoder {
public:
    // Sample rates a stream may have.
    static const int kLowestRate = 1000;
    static const int kHighestRate = 384000;

    virtual ~StreamDecoder() {}

    // Decodes at most frames stereo frames (interleaved, full scale 1.0)
    // into stereo and sets rate to theirs. 0 at the end or when the data
    // goes bad.
    virtual int read(float* stereo, int frames, int& rate) = 0;
    // Back to the first frame; false when that fails.
    virtual bool rewind() = 0;
};

#endif

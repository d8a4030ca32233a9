#ifndef QUORIN_VORBISDECODER_H
#define QUORIN_VORBISDECODER_H

#include "ChannelMixdown.h"
#include "MemorySource.h"
#include "StreamDecoder.h"

#include <memory>

struct OggVorbis_File;

// Ogg Vorbis through libvorbisfile, from memory. A chained file (logical
// streams one after the other, as stream recorders write) plays each of
// its streams in turn, each at its own rate and with its own channels in
// Vorbis's order.
class VorbisDecoder : public StreamDecoder {
public:
    // True for an Ogg file that holds a Vorbis header, broken or not; an Ogg
    // file of another codec (Opus, FLAC) is left to libsndfile.
    static bool recognises(const void* data, long size);

    // Null when the bytes are no Ogg Vorbis, or its first stream has a
    // channel count or rate out of range (a later one such ends the sound
    // there). The bytes must outlive the decoder.
    static std::unique_ptr<VorbisDecoder> open(const void* data, long size);
    ~VorbisDecoder() override;

    int read(float* stereo, int frames, int& rate) override;
    bool rewind() override;

    // Where the decoder reads (public for libvorbisfile's callbacks).
    MemorySource& source() { return source_; }

private:
    VorbisDecoder(const void* data, long size);
    // Opens the file from its first byte; false when it is no Ogg Vorbis or
    // its first stream cannot be played.
    bool begin();
    // Takes up the rate and channels of the stream now read, numbered link;
    // false (and a word on stderr) when they are out of range.
    bool enterStream(int link);

    MemorySource source_;
    std::unique_ptr<OggVorbis_File> file_;
    bool open_ = false;
    int link_ = -1;  // the logical stream being read, counted from 0
    int rate_ = 0;
    ChannelMixdown mixdown_;
};

#endif

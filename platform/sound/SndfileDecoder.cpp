/*
 * Decodes a sound held in memory through libsndfile's virtual I/O. The callbacks get the decoder
 * itself as their user pointer and forward to its MemorySource. open checks the channel count and
 * rate, then picks a ChannelMixdown from the file's channel map or its format's usual order. read
 * decodes up to kPiece frames into frames_ and folds each frame to stereo through that mixdown.
 */
#include "SndfileDecoder.h"

#include "SoundRefusal.h"

#include <sndfile.h>

#include <cstring>
#include <string>

namespace {

// The user pointer is the SndfileDecoder that open passes to sf_open_virtual.
MemorySource& sourceOf(void* user) { return static_cast<SndfileDecoder*>(user)->source(); }

sf_count_t sourceLength(void* user) { return sourceOf(user).size(); }

// Gives the new position, or -1 when whence is none of SEEK_SET, SEEK_CUR and SEEK_END.
sf_count_t sourceSeek(sf_count_t offset, int whence, void* user) {
    MemorySource& source = sourceOf(user);
    return source.seek(offset, whence) ? source.tell() : -1;
}

sf_count_t sourceRead(void* out, sf_count_t count, void* user) {
    return sourceOf(user).read(out, count);
}

// The file is only opened with SFM_READ, so nothing is ever written.
sf_count_t sourceWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t sourceTell(void* user) { return sourceOf(user).tell(); }

// The fields are in SF_VIRTUAL_IO's order: length, seek, read, write, tell.
SF_VIRTUAL_IO memoryIo = {sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};

// Left-of-centre and top positions fall to the nearest speaker the mixdown knows; any other
// position is Unplaced.
ChannelMixdown::Speaker speakerOf(int position) {
    switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
        return ChannelMixdown::Left;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
        return ChannelMixdown::Right;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
        return ChannelMixdown::Centre;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return ChannelMixdown::SurroundLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return ChannelMixdown::SurroundRight;
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
        return ChannelMixdown::BackCentre;
    case SF_CHANNEL_MAP_LFE:
        return ChannelMixdown::Lfe;
    default:
        return ChannelMixdown::Unplaced;
    }
}

// The file's own speaker placement (a WAVE_FORMAT_EXTENSIBLE mask, a CAF
// layout) where it gives one, else its format's own channel order: FLAC's,
// Vorbis's for Ogg (Opus keeps it), else WAVE's.
ChannelMixdown mixdownOf(SNDFILE* file, const SF_INFO& info) {
    // Sized for the most channels; open has already refused a file with more than kMaxChannels, so
    // the map fits.
    int map[ChannelMixdown::kMaxChannels] = {};
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map,
                   static_cast<int>(sizeof(int)) * info.channels) == SF_TRUE) {
        ChannelMixdown::Speaker speakers[ChannelMixdown::kMaxChannels];
        bool placed = false;
        for (int c = 0; c < info.channels; ++c) {
            speakers[c] = speakerOf(map[c]);
            // One channel with a real position is enough; a map in which every channel is
            // SF_CHANNEL_MAP_INVALID falls through to the format's order.
            placed = placed || map[c] != SF_CHANNEL_MAP_INVALID;
        }
        if (placed) return ChannelMixdown::ofSpeakers(speakers, info.channels);
    }
    // The major format bits alone, so every FLAC or Ogg subtype is matched.
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (type == SF_FORMAT_FLAC) return ChannelMixdown::flacOrder(info.channels);
    if (type == SF_FORMAT_OGG) return ChannelMixdown::vorbisOrder(info.channels);
    return ChannelMixdown::waveOrder(info.channels);
}

}  // namespace

SndfileDecoder::SndfileDecoder(const void* data, long size) : source_(data, size) {}

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const void* data, long size) {
    if (!data || size <= 0) return nullptr;
    // The decoder is built before the file is opened because its address is the callbacks' user
    // pointer and its MemorySource must already exist.
    std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder(data, size));
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_virtual(&memoryIo, SFM_READ, &info, decoder.get());
    if (!file) {
        // With a null handle, sf_strerror gives the error of the last failed open.
        SoundRefusal::say(std::string("libsndfile: ") + sf_strerror(nullptr));
        return nullptr;
    }
    // Stored before the range check, so the destructor closes the file when open then gives null.
    decoder->file_ = file;
    if (info.channels < 1 || info.channels > ChannelMixdown::kMaxChannels ||
        info.samplerate < kLowestRate || info.samplerate > kHighestRate) {
        SoundRefusal::say("a stream with " + std::to_string(info.channels) + " channels at " +
                          std::to_string(info.samplerate) + " Hz, which the game does not play");
        return nullptr;
    }
    decoder->rate_ = info.samplerate;
    decoder->mixdown_ = mixdownOf(file, info);
    // kPiece frames of every channel, for example 512 × 6 = 3072 floats for a six-channel file.
    decoder->frames_.resize(static_cast<size_t>(kPiece) * info.channels);
    return decoder;
}

SndfileDecoder::~SndfileDecoder() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

int SndfileDecoder::read(float* stereo, int frames, int& rate) {
    // frames_ holds only kPiece frames, so a larger request is cut down and the caller reads
    // again.
    if (frames > kPiece) frames = kPiece;
    if (frames <= 0) return 0;
    const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(file_), frames_.data(), frames);
    // A negative or zero count from libsndfile becomes 0, which callers take as the end.
    const int n = got > 0 ? static_cast<int>(got) : 0;
    const int channels = mixdown_.channels();
    // frames_ is interleaved by channel, so frame i starts at i × channels.
    for (int i = 0; i < n; ++i)
        mixdown_.mix(frames_.data() + static_cast<size_t>(i) * channels, stereo[i * 2],
                     stereo[i * 2 + 1]);
    rate = rate_;
    return n;
}

bool SndfileDecoder::rewind() {
    // sf_seek gives the new frame offset, which is 0 only when it reached the start.
    return sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_SET) == 0;
}

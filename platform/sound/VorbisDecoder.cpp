#include "VorbisDecoder.h"

#include "SoundRefusal.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Holes (lost pages) in a row before the file counts as broken.
const int kMostHoles = 64;

MemorySource& sourceOf(void* user) { return static_cast<VorbisDecoder*>(user)->source(); }

size_t sourceRead(void* out, size_t size, size_t count, void* user) {
    if (size == 0) return 0;
    return static_cast<size_t>(sourceOf(user).read(out, static_cast<long long>(size * count))) / size;
}

bool usable(const vorbis_info* info) {
    return info && info->channels >= 1 && info->channels <= ChannelMixdown::kMaxChannels &&
           info->rate >= StreamDecoder::kLowestRate && info->rate <= StreamDecoder::kHighestRate;
}

}  // namespace

bool VorbisDecoder::recognises(const void* data, long size) {
    const char* bytes = static_cast<const char*>(data);
    if (!bytes || size < 4 || std::memcmp(bytes, "OggS", 4) != 0) return false;
    // Vorbis's identification header anywhere, also where a damaged page
    // before it leaves it out of place.
    static const char kIdentification[] = "\x01vorbis";
    return std::search(bytes, bytes + size, kIdentification, kIdentification + 7) != bytes + size;
}

VorbisDecoder::VorbisDecoder(const void* data, long size)
    : source_(data, size), file_(new OggVorbis_File()) {}

std::unique_ptr<VorbisDecoder> VorbisDecoder::open(const void* data, long size) {
    if (!data || size <= 0) return nullptr;
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(data, size));
    if (!decoder->begin()) {
        SoundRefusal::say("an Ogg Vorbis stream that libvorbisfile cannot read, or of channels or a rate the game "
                          "does not play");
        return nullptr;
    }
    return decoder;
}

VorbisDecoder::~VorbisDecoder() {
    if (open_) ov_clear(file_.get());
}

bool VorbisDecoder::begin() {
    if (open_) ov_clear(file_.get());
    open_ = false;
    source_.seek(0, SEEK_SET);
    // Read straight through, as a stream: libvorbisfile then takes each
    // logical stream of a chain as it comes. (Given a seek, it would map the
    // chain first, and that mapping leaks on a damaged file.)
    const ov_callbacks callbacks = {sourceRead, nullptr, nullptr, nullptr};
    // On failure libvorbisfile clears the file itself.
    if (ov_open_callbacks(this, file_.get(), nullptr, 0, callbacks) != 0) return false;
    open_ = true;
    link_ = -1;
    return enterStream(0);
}

bool VorbisDecoder::enterStream(int link) {
    const vorbis_info* info = ov_info(file_.get(), -1);  // the stream being read
    if (!usable(info)) {
        std::fprintf(stderr, "sound: Ogg Vorbis stream %d with %d channels at %ld Hz refused\n",
                     link + 1, info ? info->channels : 0, info ? info->rate : 0L);
        return false;
    }
    link_ = link;
    rate_ = static_cast<int>(info->rate);
    mixdown_ = ChannelMixdown::vorbisOrder(info->channels);
    return true;
}

int VorbisDecoder::read(float* stereo, int frames, int& rate) {
    if (frames <= 0 || !open_) return 0;
    for (int holes = 0; holes <= kMostHoles; ++holes) {
        float** pcm = nullptr;
        int link = link_;
        const long got = ov_read_float(file_.get(), &pcm, frames, &link);
        if (got == OV_HOLE) continue;
        if (got <= 0) return 0;
        // The next stream of a chain: its own rate and channels.
        if (link != link_ && !enterStream(link)) return 0;
        const vorbis_info* info = ov_info(file_.get(), -1);
        if (!info || info->channels != mixdown_.channels()) return 0;
        // ov_read_float gives one array per channel: gather each frame.
        const int n = static_cast<int>(got);
        float frame[ChannelMixdown::kMaxChannels];
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < mixdown_.channels(); ++c) frame[c] = pcm[c][i];
            mixdown_.mix(frame, stereo[i * 2], stereo[i * 2 + 1]);
        }
        rate = rate_;
        return n;
    }
    std::fprintf(stderr, "sound: Ogg Vorbis stream broken off\n");
    return 0;
}

bool VorbisDecoder::rewind() { return begin(); }

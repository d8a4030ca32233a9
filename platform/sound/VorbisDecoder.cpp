#include "VorbisDecoder.h"

#include <vorbis/vorbisfile.h>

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

int sourceSeek(void* user, ogg_int64_t offset, int whence) {
    return sourceOf(user).seek(offset, whence) ? 0 : -1;
}

long sourceTell(void* user) { return static_cast<long>(sourceOf(user).tell()); }

}  // namespace

bool VorbisDecoder::recognises(const void* data, long size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < 4 || std::memcmp(bytes, "OggS", 4) != 0) return false;
    // The first page's first packet: after the 27-byte page header and its
    // table of segment lengths.
    static const char kIdentification[] = "\x01vorbis";
    if (size < 27) return true;
    const long packet = 27 + bytes[26];
    if (size < packet + 7) return true;
    return std::memcmp(bytes + packet, kIdentification, 7) == 0;
}

VorbisDecoder::VorbisDecoder(const void* data, long size)
    : source_(data, size), file_(new OggVorbis_File()) {}

std::unique_ptr<VorbisDecoder> VorbisDecoder::open(const void* data, long size) {
    if (!data || size <= 0) return nullptr;
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(data, size));
    const ov_callbacks callbacks = {sourceRead, sourceSeek, nullptr, sourceTell};
    // On failure libvorbisfile clears the file itself.
    if (ov_open_callbacks(decoder.get(), decoder->file_.get(), nullptr, 0, callbacks) != 0)
        return nullptr;
    decoder->open_ = true;
    const long streams = ov_streams(decoder->file_.get());
    for (long i = 0; i < streams; ++i) {
        const vorbis_info* info = ov_info(decoder->file_.get(), static_cast<int>(i));
        if (!info || info->channels < 1 || info->channels > ChannelMixdown::kMaxChannels ||
            info->rate < kLowestRate || info->rate > kHighestRate) {
            std::fprintf(stderr, "sound: Ogg Vorbis stream %ld with %d channels at %ld Hz refused\n",
                         i + 1, info ? info->channels : 0, info ? info->rate : 0L);
            return nullptr;
        }
    }
    // Opening a chained file leaves libvorbisfile reading its last stream:
    // back to the first.
    if (!decoder->rewind()) return nullptr;
    return decoder;
}

VorbisDecoder::~VorbisDecoder() {
    if (open_) ov_clear(file_.get());
}

void VorbisDecoder::enterStream(int link) {
    const vorbis_info* info = ov_info(file_.get(), link);
    if (!info) return;  // every stream was checked at open
    link_ = link;
    rate_ = static_cast<int>(info->rate);
    mixdown_ = ChannelMixdown::vorbisOrder(info->channels);
}

int VorbisDecoder::read(float* stereo, int frames, int& rate) {
    if (frames <= 0) return 0;
    for (int holes = 0; holes <= kMostHoles; ++holes) {
        float** pcm = nullptr;
        int link = link_;
        const long got = ov_read_float(file_.get(), &pcm, frames, &link);
        if (got == OV_HOLE) continue;
        if (got <= 0) return 0;
        if (link != link_) enterStream(link);
        const vorbis_info* info = ov_info(file_.get(), link);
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

bool VorbisDecoder::rewind() {
    if (ov_raw_seek(file_.get(), 0) != 0) return false;
    enterStream(0);
    return true;
}

/*
 * Serves a block of bytes as a file that can be read and sought: reads copy forward from a
 * position that seek always keeps within 0..size, so a read near the end comes back short and a
 * read at the end gives 0.
 */
#include "MemorySource.h"

#include <cstdio>
#include <cstring>

// Null data or a size of 0 or less gives a size of 0, so every read returns 0 and every seek lands
// on 0.
MemorySource::MemorySource(const void* data, long long size)
    : data_(static_cast<const unsigned char*>(data)), size_(data && size > 0 ? size : 0) {}

long long MemorySource::read(void* out, long long count) {
    // Can be 0 but never negative, because seek clamps the position to 0..size_.
    const long long left = size_ - position_;
    if (count > left) count = left;
    if (count <= 0) return 0;
    std::memcpy(out, data_ + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

bool MemorySource::seek(long long offset, int whence) {
    long long base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position_; break;
    case SEEK_END: base = size_; break;
    default: return false;
    }
    // Offsets far beyond the file would overflow the sum: clamp them first.
    if (offset > size_) offset = size_;
    if (offset < -size_) offset = -size_;
    long long target = base + offset;
    position_ = target < 0 ? 0 : target > size_ ? size_ : target;
    return true;
}

#ifndef QUORIN_MEMORYSOURCE_H
#define QUORIN_MEMORYSOURCE_H

// A sound file's bytes in memory, read by a decoder through its callbacks
// like a file: reads stop at the end, seeks stay inside.
class MemorySource {
public:
    MemorySource(const void* data, long long size);

    long long size() const { return size_; }
    long long tell() const { return position_; }

    // Copies at most count bytes from the current position; gives the count
    // copied, 0 at the end.
    long long read(void* out, long long count);
    // whence as for fseek; the position is kept within 0..size. False when
    // whence is none of SEEK_SET, SEEK_CUR and SEEK_END.
    bool seek(long long offset, int whence);

private:
    const unsigned char* data_;
    long long size_;
    long long position_ = 0;
};

#endif

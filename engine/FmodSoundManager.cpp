/*
 * Keeps each loaded sound as a record that pairs a handle with either a music module or a stream
 * read from memory, and reaches the sound library only through calls_. load adds records; play,
 * stop and forget find one by handle with a linear search. release frees a record's library
 * objects but leaves the record in records_. The constructor calls init and the destructor calls
 * close, so every other call falls between the two.
 */
#include "FmodSoundManager.h"

#include "DataFile.h"
#include "LoadProblem.h"
#include "SoundHandle.h"
#include "SoundRefusal.h"

#include <cstring>

namespace {
const int kMaxChannels = 32;
const int kSpectrumBands = 512;
}

SoundManager* createFmodSoundManager(int mixRate, bool spectrumOn)
{
    return new FmodSoundManager(mixRate, spectrumOn);
}

FmodSoundManager::FmodSoundManager(int mixRate, bool spectrumOn, const FmodCalls& calls)
    : calls_(calls)
{
    // The library opens with 32 channels at the caller's mix rate, and the spectrum unit is
    // switched on or off at once from spectrumOn.
    calls_.init(mixRate, kMaxChannels, 0);
    calls_.setActive(calls_.fftUnit(), spectrumOn ? 1 : 0);
}

FmodSoundManager::~FmodSoundManager()
{
    for (SoundRecord& record : records_) {
        release(record);
        untie(record.handle);
    }
    records_.clear();
    calls_.close();
}

void FmodSoundManager::enableSpectrum(bool enabled)
{
    calls_.setActive(calls_.fftUnit(), enabled ? 1 : 0);
}

void FmodSoundManager::spectrum(float* values, int count)
{
    // A null buffer, a count of zero or less, or a library that gives no bands leaves values
    // untouched.
    if (!values || count <= 0)
        return;
    const float* bands = calls_.getSpectrum();
    if (!bands)
        return;
    // The 512 bands are sampled evenly. Count 128 gives step 4, so values[127] takes band 508.
    // Count 1024 gives step 0.5, so each band fills two slots.
    const float step = static_cast<float>(kSpectrumBands) / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        int k = static_cast<int>(static_cast<float>(i) * step);
        // Keeps float rounding from pushing the index to 512.
        if (k >= kSpectrumBands)
            k = kSpectrumBands - 1;
        // Bands above 1 are capped at 1; smaller values pass unchanged.
        values[i] = bands[k] > 1.0f ? 1.0f : bands[k];
    }
}

SoundHandle* FmodSoundManager::load(const DataFile* file)
{
    if (!file)
        return nullptr;
    const char* bytes = reinterpret_cast<const char*>(file->data());
    const int size = file->size();

    SoundRecord record{nullptr, nullptr, nullptr, nullptr};
    // The bytes are tried as a music module first. A stream is opened only when that fails and
    // there is at least one byte.
    record.module = calls_.loadSong(bytes, 0, size, FSOUND_LOADMEMORY | FSOUND_LOOP_OFF,
                                    nullptr, 0);
    if (!record.module && size > 0) {
        // A stream reads while it plays, so it gets bytes of its own that
        // outlive the DataFile.
        record.streamData.reset(new unsigned char[size]);
        std::memcpy(record.streamData.get(), file->data(), size);
        record.stream = calls_.openStream(reinterpret_cast<const char*>(record.streamData.get()),
                                          FSOUND_LOADMEMORY, 0, size);
    }
    if (!record.module && !record.stream) {
        // The stream's decoder says why when it recognised the bytes.
        const std::string why = SoundRefusal::take();
        LoadProblem::say("sound \"" + file->path() + "\"",
                         why.empty() ? "neither a music module nor a sound stream" : why);
        return nullptr;
    }
    record.handle = newHandle();
    records_.push_back(std::move(record));
    return records_.back().handle;
}

FmodSoundManager::SoundRecord* FmodSoundManager::find(SoundHandle* handle)
{
    if (!handle)
        return nullptr;
    for (SoundRecord& record : records_)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

void FmodSoundManager::play(SoundHandle* handle)
{
    SoundRecord* record = find(handle);
    if (!record)
        return;
    if (record->module)
        calls_.playSong(record->module);
    else if (record->stream)
        calls_.playStream(FSOUND_FREE, record->stream);
}

void FmodSoundManager::stop(SoundHandle* handle)
{
    SoundRecord* record = find(handle);
    if (!record)
        return;
    if (record->module) {
        // A module is only stopped and stays loaded, so its handle can play again.
        calls_.stopSong(record->module);
    } else if (record->stream) {
        // A stopped stream is closed for good; the record stays and later
        // plays and stops of its handle do nothing.
        calls_.closeStream(record->stream);
        record->stream = nullptr;
        record->streamData.reset();
    }
}

void FmodSoundManager::release(SoundRecord& record)
{
    if (record.module) {
        calls_.freeSong(record.module);
        record.module = nullptr;
    }
    if (record.stream) {
        calls_.closeStream(record.stream);
        record.stream = nullptr;
    }
    record.streamData.reset();
}

void FmodSoundManager::forget(SoundHandle* handle)
{
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->handle == handle) {
            // The library objects are freed before the record and its handle leave records_; a
            // handle that matches no record does nothing.
            release(*it);
            records_.erase(it);
            return;
        }
    }
}

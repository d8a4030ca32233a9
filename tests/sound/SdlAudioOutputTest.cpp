// The sound card side: SDL's disk driver stands in for a card and writes
// what the layer delivers to a file.

#include "SoundFixtures.h"
#include "SoundLayer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

TEST(SdlAudioOutput, DeliversThePlayingSoundToTheDevice)
{
    const char* path = QUORIN_DISK_AUDIO_FILE;
    // Output from an earlier run is removed first, so waitForFile can only accept bytes written by
    // this run.
    std::remove(path);
    // The driver variables go in before FSOUND_Init starts SDL's audio, so SDL picks the disk
    // driver and writes to the chosen file instead of a card.
    SDL_putenv(const_cast<char*>("SDL_AUDIODRIVER=disk"));
    SDL_putenv(const_cast<char*>("SDL_DISKAUDIODELAY=1"));
    static std::string file = std::string("SDL_DISKAUDIOFILE=") + path;
    SDL_putenv(&file[0]);

    const std::string wav = stereoTones();
    ASSERT_FALSE(wav.empty());
    FSOUND_Init(44100, 32, 0);
    ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // audio alone is started
    FSOUND_STREAM* stream =
        FSOUND_Stream_Open(wav.data(), FSOUND_LOADMEMORY, 0, static_cast<int>(wav.size()));
    FSOUND_Stream_Play(FSOUND_FREE, stream);
    // The 20 s limit allows for a slow machine. The file is read again after close, so the checks
    // below work on what the device wrote last.
    waitForFile(path, holdsStereoTones, 20.0);
    FSOUND_Close();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(holdsStereoTones(bytes)) << bytes.size() << " bytes written";
    EXPECT_EQ(stereoTonesFault(bytes), "");
    // A peak inside 15000..17500 shows the tones arrived with little change in volume: well above
    // silence and well below the 32767 limit.
    const int loudest = loudestSample(bytes);
    EXPECT_GT(loudest, 15000);
    EXPECT_LT(loudest, 17500);
}

#ifndef QUORIN_WINNINGKEYS_H
#define QUORIN_WINNINGKEYS_H

// A player's ship driven to the end of the level by keys that a search over
// the real physics finds for it (tests/race/TrackSearch.h).
#include "ScriptedRace.h"
#include "TrackSearch.h"

#include <string>

class WinningKeys {
public:
    explicit WinningKeys(int player) : player_(player) {}

    // Searches from the ship as it is now, with frames of FRAMESECONDS;
    // the keys found are given from this frame on. Empty when a path to
    // the end was found, else why not.
    std::string search(const Ship& ship, float frameSeconds);
    // This frame's keys, as the search gave them: the steering key every
    // frame of its interval, the jump on the interval's first frame; as the
    // game takes them for the player (Key::leftControl, Key::letterX and
    // Key::letterV for the second). Called once a frame from the search on.
    void give(ScriptedDevice& device);

private:
    int player_;
    TrackSearchOptions options_;
    std::string inputs_;
    int frame_ = 0;
};

#endif

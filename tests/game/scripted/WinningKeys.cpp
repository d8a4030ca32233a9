/*
 * Searches the track for inputs that win the level for one player's ship, then replays them:
 * search() stores them and restarts the frame count, and give(), called once a frame, presses each
 * round's keys for player 1 or 2.
 */
#include "WinningKeys.h"

#include "Game.h"

std::string WinningKeys::search(const Ship& ship, float frameSeconds)
{
    options_.frameTime = frameSeconds;
    frame_ = 0;
    const TrackSearchResult found = searchTrack(ship, options_);
    inputs_ = found.inputs;
    if (found.won)
        return "";
    return "no keys win level " + std::to_string(Game::instance()->levelIndex + 1) + " for player " +
           std::to_string(player_) + " (the search got to row " + std::to_string(found.furthestRow) + ")";
}

void WinningKeys::give(ScriptedDevice& device)
{
    // With an interval of 4, frames 0 to 3 play input 0 and frame 4 starts input 1; the jump key
    // goes only on a round's first frame, steering on all of them.
    const size_t round = static_cast<size_t>(frame_ / options_.interval);
    const bool first = frame_ % options_.interval == 0;
    ++frame_;
    // Once the inputs run out, nothing more is pressed.
    if (round >= inputs_.size())
        return;
    const char input = inputs_[round];
    const bool two = player_ == 2;
    if (first && (input == 'J' || input == 'L' || input == 'R'))
        device.onKey(two ? Key::leftControl : Key::space);
    if (input == 'l' || input == 'L')
        device.onKey(two ? Key::letterX : Key::left);
    if (input == 'r' || input == 'R')
        device.onKey(two ? Key::letterV : Key::right);
}

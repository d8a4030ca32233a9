#ifndef QUORIN_REFERENCEPICTURES_H
#define QUORIN_REFERENCEPICTURES_H

// The scripted game's screens held against pictures of them kept in the
// repository (tests/game/reference/<program>/<screen>.png), made from the
// game as it should look: a change to what is drawn shows as a difference
// in the region where it is drawn. The references are the 640 x 480 frames
// reduced 4 times on each side (RgbPicture::reduced), which keeps them small
// and every region's colours and shapes, down to 4 x 4 pixels;
// tools/renew-reference-pictures.sh makes them again on purpose.
#include "RgbPicture.h"

#include <string>
#include <vector>

const int referenceReduction = 4;

// A part of a screen with its own name ("the sky", "player 2's view, the ship"),
// in the reduced picture's pixels.
struct ScreenRegion {
    std::string name;
    RgbPicture::Region area;
};

// The regions of a 640 x 480 screen: for a race (PLAYERS 1 or 2) those of
// each view (the top bar picture by picture, the sky, the messages, the
// track by the ship, the ship, the figures); for a menu screen (PLAYERS
// 0), those of the screen named (main-menu, instructions, ship-selection).
// Together they cover the whole screen.
std::vector<ScreenRegion> screenRegions(const std::string& screen, int players);

// Reads a reference picture (PNG, through the engine's picture reader);
// false, with the picture empty, when it is missing or unreadable.
bool loadReferencePicture(const std::string& file, RgbPicture& picture);

#endif

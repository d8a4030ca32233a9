#ifndef QUORIN_REFERENCEPICTURES_H
#define QUORIN_REFERENCEPICTURES_H

// The scripted game's screens held against pictures of them kept in the
// repository (tests/game/reference/<program>/<screen>.png), made from the
// game as it should look: a change to what is drawn shows as a difference
// in the region where it is drawn. The screens and how much their
// references are reduced are listed in tests/game/reference/screens.txt;
// the references are the 640 x 480 frames reduced on each side
// (RgbPicture::reduced; 4 times keeps them small and every region's
// colours and shapes, down to 4 x 4 pixels). The test saves each screen
// reduced beside its frame, and tools/renew-reference-pictures.sh makes
// the references from those again on purpose.
#include "RgbPicture.h"

#include <string>
#include <vector>

// A screen of the list: its pictures' name, the layout whose regions
// judge it (main-menu, instructions, ship-selection, loading, race,
// two-player-race), whether racer_d3d's race frame is also held against
// racer_gl's, and what it shows, for a failure's message.
struct ReferenceScreen {
    std::string name;
    std::string layout;
    bool againstOpenGl = false;
    std::string what;

    // The race views on the screen: 1 or 2 for a race, 0 otherwise.
    int players() const { return layout == "race" ? 1 : layout == "two-player-race" ? 2 : 0; }
};

struct ReferenceScreens {
    int reduction = 0;
    std::vector<ReferenceScreen> screens;
    // Empty when the list was read whole, else why not.
    std::string error;
};

// Reads the list (screens.txt in the folder of the reference pictures).
ReferenceScreens loadReferenceScreens(const std::string& file);

// A part of a screen with its own name ("the sky", "player 2's view, the ship"),
// in the reduced picture's pixels.
struct ScreenRegion {
    std::string name;
    RgbPicture::Region area;
};

// The regions of a 640 x 480 screen of the layout, in a picture REDUCTION
// times smaller: for a race those of each view (the top bar picture by
// picture, the sky, the messages, the track by the ship, the ship, the
// figures); for the menus and the loading screen, their own. Together
// they cover the whole screen; none for a layout not named above.
std::vector<ScreenRegion> screenRegions(const std::string& layout, int reduction);

// Reads a reference picture (PNG, through the engine's picture reader);
// false, with the picture empty, when it is missing or unreadable.
bool loadReferencePicture(const std::string& file, RgbPicture& picture);

#endif

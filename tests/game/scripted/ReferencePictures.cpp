/*
 * Turns named screen layouts into named regions of a 640 x 480 screen shrunk by a reduction, reads
 * the list of reference screens from a text file, and reads a reference picture into an
 * RgbPicture. screenRegions builds a Layout that appends straight into the vector it returns: race
 * layouts are ten top bar tiles plus the raceView bands, and the two-player layout halves every
 * height and moves the second view down by 240. loadReferenceScreens calls screenRegions with a
 * reduction of 1 to check each screen's layout, since an unknown layout gives no regions.
 * loadReferencePicture reads the whole file into memory, hands it to loadImage and unpacks each
 * 32-bit pixel into three bytes.
 */
#include "ReferencePictures.h"

#include "DataFile.h"
#include "Image.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// A rectangle of the full-size screen, x1 and y1 one past its last column and row, as
// RgbPicture::Region has them.
struct Band {
    const char* name;
    int x0, y0, x1, y1;   // in a 640 x 480 screen
};

// A race view over the whole window, as the head-up display lays it out:
// the top bar is a row of the 64 x 32 hud picture, judged picture by
// picture (the progress strip, 8 pixels wide, is a small part of the
// whole bar), the countdown and the fall message are centred (the middle
// of their band judged alone, where a countdown's figure is a large part
// of it), the figures' panel is two 20-point lines at the foot; the ship
// is drawn in the middle, a little below the horizon.
const int topBarHeight = 32;
// 640 / 64 gives ten tiles, from x 0 to x 576, each as wide as two bar heights.
const int topBarTile = 64;
// These bands start at y 32, under the top bar, and with its ten tiles they cover the 640 x 480
// screen without overlap.
const Band raceView[] = {
    {"the sky", 0, 32, 640, 200},
    {"the messages left of the middle", 0, 200, 224, 272},
    {"the messages' middle", 224, 200, 416, 272},
    {"the messages right of the middle", 416, 200, 640, 272},
    {"the track ahead of the ship", 0, 272, 640, 328},
    {"the track left of the ship", 0, 328, 192, 440},
    {"the ship", 192, 328, 448, 440},
    {"the track right of the ship", 448, 328, 640, 440},
    {"the figures", 0, 440, 640, 480},
};
// Four full-width bands stacked from y 0 to y 480; the layouts below also cover the whole screen.
const Band mainMenu[] = {
    {"the backdrop above the title", 0, 0, 640, 96},
    {"the title", 0, 96, 640, 184},
    {"the entries and the cursor", 0, 184, 640, 328},
    {"the backdrop below the entries", 0, 328, 640, 480},
};
const Band instructions[] = {
    {"the title", 0, 0, 640, 96},
    {"the instructions' text", 0, 96, 640, 368},
    {"the backdrop below the text", 0, 368, 640, 480},
};
const Band shipSelection[] = {
    {"the backdrop above the title", 0, 0, 640, 72},
    {"the title", 0, 72, 640, 112},
    {"the ship's name", 0, 112, 640, 168},
    {"the backdrop left of the gauges", 0, 168, 96, 344},
    {"the grip gauge", 96, 168, 544, 228},
    {"the top speed gauge", 96, 228, 544, 288},
    {"the jump length gauge", 96, 288, 544, 344},
    {"the backdrop right of the gauges", 544, 168, 640, 344},
    {"the ship", 0, 344, 640, 416},
    {"the keys' line", 0, 416, 640, 448},
    {"the backdrop below", 0, 448, 640, 480},
};

// The loading screen: black, its text in the little font, centred.
const Band loading[] = {
    {"the black above the text", 0, 0, 640, 216},
    {"the text", 0, 216, 640, 264},
    {"the black below the text", 0, 264, 640, 480},
};

// Holds a reference to the caller's vector, so it must not outlive it; reduction is at least 1
// because screenRegions checks it first.
struct Layout {
    std::vector<ScreenRegion>& regions;
    int reduction;

    // Heights are divided by squeeze before top is added, and then everything by the reduction,
    // with truncation. For player 2 with reduction 4, the sky's y0 of 32 becomes (240 + 32 / 2) /
    // 4 = 64, and the messages' middle x0 of 224 becomes 56.
    void add(const Band& band, const std::string& prefix, int top, int squeeze)
    {
        const int r = reduction;
        regions.push_back({prefix + band.name, {"", band.x0 / r, (top + band.y0 / squeeze) / r, band.x1 / r,
                                                (top + band.y1 / squeeze) / r}});
    }

    // Takes the array by reference so its length N is deduced; the defaults give an unprefixed,
    // unsqueezed full-screen layout.
    template <size_t N>
    void add(const Band (&bands)[N], const std::string& prefix = "", int top = 0, int squeeze = 1)
    {
        for (const Band& band : bands)
            add(band, prefix, top, squeeze);
    }

    // The temporary band's name points into a local string; that is enough because add copies it
    // into the region's own name before returning.
    void addRaceView(const std::string& prefix, int top, int squeeze)
    {
        for (int x = 0; x < 640; x += topBarTile) {
            const std::string name =
                "the top bar from x " + std::to_string(x) + " to " + std::to_string(x + topBarTile);
            add({name.c_str(), x, 0, x + topBarTile, topBarHeight}, prefix, top, squeeze);
        }
        add(raceView, prefix, top, squeeze);
    }
};

} // namespace

// An empty result means either a reduction below 1 or a layout name that none of the branches
// knows.
std::vector<ScreenRegion> screenRegions(const std::string& layout, int reduction)
{
    std::vector<ScreenRegion> regions;
    if (reduction < 1)
        return regions;
    Layout screen{regions, reduction};
    if (layout == "race")
        screen.addRaceView("", 0, 1);
    else if (layout == "two-player-race") {
        // Each view is squeezed into its half of the window.
        screen.addRaceView("player 1's view, ", 0, 2);
        // Player 2's view starts halfway down, so its top bar, once halved, spans y 240 to 256.
        screen.addRaceView("player 2's view, ", 240, 2);
    } else if (layout == "main-menu")
        screen.add(mainMenu);
    else if (layout == "instructions")
        screen.add(instructions);
    else if (layout == "ship-selection")
        screen.add(shipSelection);
    else if (layout == "loading")
        screen.add(loading);
    return regions;
}

// Each line is either "reduction N" or "SCREEN LAYOUT gl|- WHAT", and blank lines and lines
// starting with '#' are skipped. Reading continues after a bad line and each error replaces the
// previous one, so only the last is reported. A later reduction line overrides an earlier one.
ReferenceScreens loadReferenceScreens(const std::string& file)
{
    ReferenceScreens list;
    std::ifstream in(file);
    if (!in) {
        list.error = "cannot read " + file;
        return list;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Strips the carriage return left at the end of each line when the file has CRLF line
        // endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream fields(line);
        std::string first;
        // first is never empty once the extraction succeeds, so first[0] exists.
        if (!(fields >> first) || first[0] == '#')
            continue;
        const std::string where = file + ", line " + std::to_string(number) + ": ";
        if (first == "reduction") {
            if (!(fields >> list.reduction) || list.reduction < 1)
                list.error = where + "the reduction is not a whole number from 1 up";
            continue;
        }
        ReferenceScreen screen;
        std::string gl;
        screen.name = first;
        if (!(fields >> screen.layout >> gl) || (gl != "gl" && gl != "-")) {
            list.error = where + "not SCREEN LAYOUT GL WHAT";
            continue;
        }
        screen.againstOpenGl = gl == "gl";
        // The rest of the line, after leading spaces, is the description; it may be empty.
        std::getline(fields >> std::ws, screen.what);
        // The screen is kept even when its layout is unknown; the error alone marks the list as
        // bad.
        if (screenRegions(screen.layout, 1).empty())
            list.error = where + "no layout \"" + screen.layout + "\"";
        list.screens.push_back(screen);
    }
    // Only reached without an earlier error, so the message about the list as a whole never hides
    // a line's own error.
    if (list.error.empty() && (list.reduction < 1 || list.screens.empty()))
        list.error = file + " names no reduction or no screen";
    return list;
}

// The picture is reset first, so every false return leaves it empty.
bool loadReferencePicture(const std::string& file, RgbPicture& picture)
{
    picture = RgbPicture();
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    std::vector<char> bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(in);
    const DataFile data(file, bytes.data(), static_cast<int>(bytes.size()));
    // The unique_ptr owns the image and frees it on every return path.
    std::unique_ptr<Image> image(loadImage(data, true));
    if (!image || image->width() <= 0 || image->height() <= 0)
        return false;
    picture.width = image->width();
    picture.height = image->height();
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    const uint32_t* pixels = image->pixels();
    for (size_t i = 0; i < static_cast<size_t>(picture.width) * picture.height; ++i) {
        // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and the top byte
        // is dropped: 0xFF336699 gives 0x33, 0x66, 0x99.
        picture.rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        picture.rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        picture.rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return true;
}

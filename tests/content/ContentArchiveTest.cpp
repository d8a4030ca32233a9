// The shipped archive, read the way the game reads it: the engine's zip file
// system, its XML parser and the loader each member will meet in the game.

#include "DataFile.h"
#include "FileSystem.h"
#include "FmodCalls.h"
#include "FmodSoundManager.h"
#include "Font.h"
#include "Image.h"
#include "Level.h"
#include "Mesh.h"
#include "MeshLoader.h"
#include "RecordingDevice.h"
#include "SoundHandle.h"
#include "SoundManager.h"
#include "SoundMixer.h"
#include "TestEnvironment.h"
#include "VertexBuffer.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlNode.h"
#include "XmlParser.h"
#include "ZipFileSystem.h"

#include <gtest/gtest.h>
#include <unzip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts the music modules the sound layer accepts, so a test can tell a
// module from a stream.
FmodCalls realCalls;
// Raised by countingLoadSong each time the layer returns a module, not a null.
int modulesLoaded = 0;

FMUSIC_MODULE* countingLoadSong(const char* data, int offset, int length, unsigned int mode,
                                const int* sampleList, int sampleListCount)
{
    // realCalls must be set (as the sound test does) before the manager calls this.
    FMUSIC_MODULE* module = realCalls.loadSong(data, offset, length, mode, sampleList, sampleListCount);
    if (module)
        ++modulesLoaded;
    return module;
}

// Walks path one child element at a time from from and gives the text of the last element's first
// child; "" when any element on the way is missing or the last has no children.
std::string textAt(XmlNode* from, const std::vector<std::string>& path)
{
    XmlNode* node = from;
    for (const std::string& name : path) {
        node = node ? node->findElement(name) : nullptr;
        if (!node)
            return "";
    }
    XmlNode* text = node->childCount() > 0 ? node->child(0) : nullptr;
    return text ? text->text() : "";
}

// Like textAt, but reads an attribute as an int; -1 when the path or the attribute is missing.
int attributeAt(XmlNode* from, const std::vector<std::string>& path, const std::string& attribute)
{
    XmlNode* node = from;
    for (const std::string& name : path)
        node = node ? node->findElement(name) : nullptr;
    XmlAttribute* a = node ? node->findAttribute(attribute) : nullptr;
    return a ? a->valueAsInt() : -1;
}

// Eight picture keys per level, which the picture test's count of 6 + 8 per level relies on.
const char* const levelPictures[] = {"background", "clouds", "shipEnvmap", "tileSlow",
                                     "tileNormal", "tileFast", "tileVeryFast", "cube"};

class ContentArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installing the archive as the file system makes openFile, parseXmlFile and the loaders
        // read from it.
        archive.reset(createZipFileSystem(QUORIN_ARCHIVE_PATH));
        ASSERT_TRUE(archive->isOpen()) << QUORIN_ARCHIVE_PATH;
        FileSystem::setInstance(archive.get());
        content.reset(parseXmlFile("content.xml"));
        ASSERT_TRUE(content && content->root());
        root = content->root();
    }

    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the global never points at a freed
        // archive.
        FileSystem::setInstance(nullptr);
    }

    // Only element children; text and other nodes are skipped.
    std::vector<XmlNode*> elementChildren(XmlNode* node) const
    {
        std::vector<XmlNode*> out;
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->type() == XmlNode::elementNode)
                out.push_back(node->child(i));
        return out;
    }

    std::vector<XmlNode*> levels() const { return elementChildren(root->findElement("levels")); }

    RecordingDevice device;
    std::unique_ptr<ZipFileSystem> archive;
    std::unique_ptr<XmlDocument> content;
    XmlNode* root = nullptr;
};

TEST_F(ContentArchive, IsSmallAndEveryMemberNameFollowsTheEngineRules)
{
    std::FILE* file = std::fopen(QUORIN_ARCHIVE_PATH, "rb");
    ASSERT_TRUE(file);
    // Seeking to the end makes ftell give the file's size in bytes.
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    // The archive must stay under 4 MiB.
    EXPECT_LT(size, 4L * 1024 * 1024);

    // Every member opens by its own name and gets one of the extensions the
    // loaders know: a second '.' in a name would give "B.MSH" and the like.
    const std::set<std::string> known = {"XML", "PNG", "WAV", "MOD", "TTF", "CMSH", "MSH", "TXT"};
    unzFile zip = unzOpen(QUORIN_ARCHIVE_PATH);
    ASSERT_TRUE(zip);
    int members = 0;
    // Visits every member in turn until unzGoToNextFile reports the end of the list.
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        ASSERT_EQ(UNZ_OK, unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0));
        std::unique_ptr<DataFile> data(openFile(name));
        ASSERT_TRUE(data) << name;
        // The engine's DataFile must hold exactly the member's uncompressed bytes.
        EXPECT_EQ(info.uncompressed_size, static_cast<unsigned long>(data->size())) << name;
        EXPECT_TRUE(known.count(data->extension())) << name << " -> " << data->extension();
        // Names use '/' only; a backslash would not match the engine's paths.
        EXPECT_EQ(std::string::npos, std::string(name).find('\\')) << name;
        // rfind with position 0 tests the prefix, so this fails only for a name starting with
        // "./".
        EXPECT_NE(0u, std::string(name).rfind("./", 0)) << name;
        ++members;
    }
    unzClose(zip);
    // More than 50 members, so an archive that opens but is mostly empty fails.
    EXPECT_GT(members, 50);
}

TEST_F(ContentArchive, EveryPictureDecodesAtAPowerOfTwoSize)
{
    std::vector<std::string> paths = {
        textAt(root, {"common", "hud"}), textAt(root, {"common", "detail"}),
        textAt(root, {"menu", "background"}), textAt(root, {"menu", "clouds"}),
        textAt(root, {"menu", "cursor"}), textAt(root, {"menu", "shipEnvmap"})};
    for (XmlNode* level : levels())
        for (const char* key : levelPictures)
            paths.push_back(textAt(level, {key}));
    // Six menu and common pictures plus eight per level, for example 6 + 8 × 8 = 70 paths for
    // eight levels.
    EXPECT_EQ(6u + 8u * levels().size(), paths.size());
    std::set<std::string> distinct;
    for (const std::string& path : paths) {
        ASSERT_FALSE(path.empty());
        distinct.insert(path);
        std::unique_ptr<Image> image(loadImageFile(path, true));
        ASSERT_TRUE(image) << path;
        // A width of 0 would pass the power-of-two test below (0 & -1 is 0), so it is checked
        // first.
        EXPECT_GT(image->width(), 0) << path;
        // Textures are stored at powers of two; other sizes get resampled.
        EXPECT_EQ(0, image->width() & (image->width() - 1)) << path;
        EXPECT_EQ(0, image->height() & (image->height() - 1)) << path;
    }
    // Each level has pictures of its own.
    EXPECT_EQ(paths.size(), distinct.size());

    // The cursor's background is pure black, which the menu keys out.
    std::unique_ptr<Image> cursor(loadImageFile(textAt(root, {"menu", "cursor"}), true));
    // The first pixel stands for the cursor's background.
    EXPECT_EQ(0xFF000000u, cursor->pixels()[0]);
}

TEST_F(ContentArchive, ShipTypesHaveRealMeshesInBothFormatsThatFitTheTrack)
{
    XmlNode* ships = root->findElement("ships");
    ASSERT_TRUE(ships);
    // The number of ship types the game offers, from common/ships; -1 when the attribute is
    // missing, which fails the next check.
    int count = attributeAt(root, {"common", "ships"}, "count");
    std::vector<XmlNode*> types = elementChildren(ships);
    EXPECT_GE(count, 3);
    // An assertion, so types[i] below is always inside the vector.
    ASSERT_LE(count, static_cast<int>(types.size()));
    // The game takes ship types by child position, so nothing else may sit
    // among them (a comment would be taken for a ship).
    EXPECT_EQ(ships->childCount(), static_cast<int>(types.size()));

    std::set<std::string> formats, names;
    for (int i = 0; i < count; ++i) {
        std::string name = textAt(types[i], {"name"});
        std::string path = textAt(types[i], {"mesh"});
        // atof of an empty text gives 0, so a missing scale makes the size checks below pass
        // trivially.
        float scale = static_cast<float>(std::atof(textAt(types[i], {"scale"}).c_str()));
        names.insert(name);
        for (const char* gauge : {"grip", "maxSpeed", "lenghtJump"}) {
            // Each gauge must lie in (0, 1]; a missing one reads as 0 and fails.
            double value = std::atof(textAt(types[i], {gauge}).c_str());
            EXPECT_GT(value, 0.0) << name << " " << gauge;
            EXPECT_LE(value, 1.0) << name << " " << gauge;
        }
        std::unique_ptr<DataFile> file(openFile(path));
        ASSERT_TRUE(file) << path;
        formats.insert(file->extension());
        // Loaded from the opened file, so the loader for its extension (CMSH or MSH) is the one
        // exercised.
        std::unique_ptr<Mesh> mesh(loadMeshData(file.get()));
        ASSERT_TRUE(mesh) << path;
        EXPECT_GT(mesh->subMeshCount(), 0) << path;
        ASSERT_TRUE(mesh->vertexBuffer());
        EXPECT_GT(mesh->vertexBuffer()->count(), 0);
        float ex = 0, ey = 0, ez = 0;
        mesh->getExtents(ex, ey, ez);
        EXPECT_GT(ex, 0.0f) << path;
        EXPECT_GT(ey, 0.0f) << path;
        EXPECT_GT(ez, 0.0f) << path;
        // The physics' measures: well inside one cell (0.1) of the track.
        EXPECT_LT(ex * scale * 0.5f, 0.03f) << path;
        EXPECT_LT(ez * scale * 0.65f, 0.05f) << path;
    }
    // Distinct names, so two ship types may not share one.
    EXPECT_EQ(static_cast<size_t>(count), names.size());
    // Both mesh formats must occur among the ships used.
    EXPECT_TRUE(formats.count("CMSH"));
    EXPECT_TRUE(formats.count("MSH"));
}

TEST_F(ContentArchive, BothFontsBuildTheirGlyphsAndCanDrawEveryScreenText)
{
    XmlNode* french = root->findElement("languages")->findElement("french");
    ASSERT_TRUE(french);
    for (const char* which : {"little", "big"}) {
        // The pixel size each font is built at, read from the fonts element's size attribute.
        int size = attributeAt(root, {"common", "fonts", which}, "size");
        ASSERT_GT(size, 2) << which;
        std::unique_ptr<Font> font(loadFont(textAt(root, {"common", "fonts", which}), "", 0, size));
        ASSERT_TRUE(font) << which;
        int glyphs = 0;
        // Counts the byte values 0..255 that have a glyph.
        for (int c = 0; c < 256; ++c)
            glyphs += font->glyph(static_cast<unsigned char>(c)) != nullptr;
        EXPECT_EQ(97, glyphs) << which;
        // A line is exactly the requested size high.
        EXPECT_EQ(size, font->lineHeight()) << which;

        // Every byte of every screen text has a glyph (a lower-case letter may
        // use its capital); a byte without one would be drawn as a blank.
        std::vector<XmlNode*> pending = {french};
        int texts = 0;
        // A depth-first walk over the french subtree with an explicit stack; children are pushed
        // before the text check so element nodes are walked too.
        while (!pending.empty()) {
            XmlNode* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->childCount(); ++i)
                pending.push_back(node->child(i));
            if (node->type() != XmlNode::textNode)
                continue;
            ++texts;
            for (unsigned char c : node->text()) {
                // A lower-case byte falls back to its capital, 32 below: 'e' (101) uses 'E' (69).
                bool drawable = font->glyph(c) || (c >= 'a' && c <= 'z' && font->glyph(c - 32));
                EXPECT_TRUE(drawable) << which << ": byte " << int(c) << " in \"" << node->text() << "\"";
            }
            // The little font draws every line; it must fit the 640-pixel window.
            if (std::string(which) == "little") {
                EXPECT_LT(font->textWidth(node->text()), 640) << "\"" << node->text() << "\"";
            }
        }
        // More than 20 text nodes, so a language element that is empty or mostly missing fails.
        EXPECT_GT(texts, 20);
        if (std::string(which) == "big") {
            // Titles are drawn in the big font and must fit the same 640-pixel width.
            for (const char* title : {"gameName", "instructionsTitle", "selectShipAloneTitle",
                                      "selectShipPlayer1Title", "selectShipPlayer2Title"})
                EXPECT_LT(font->textWidth(textAt(french, {title})), 640) << title;
        }
    }
    // The screens the menu reads by position.
    EXPECT_EQ(4, french->findElement("menuItems")->childCount());
    // Every text the game looks up by name must be present and not empty.
    for (const char* key : {"gameName", "instructionsTitle", "selectShipAloneTitle", "selectShipPlayer1Title",
                            "selectShipPlayer2Title", "name", "grip", "maxSpeed", "lenghtJump",
                            "instructionsPlayer1", "instructionsPlayer2", "loading"})
        EXPECT_FALSE(textAt(french, {key}).empty()) << key;
}

TEST_F(ContentArchive, MusicLoadsAsModulesAndSoundsAsStreams)
{
    // A dummy SDL audio driver lets the manager start without a sound card.
    setEnvironmentDefault("SDL_AUDIODRIVER", "dummy");
    // The copy must be taken before the manager is built, since countingLoadSong forwards to it.
    realCalls = FmodCalls::layer();
    FmodCalls calls = realCalls;
    calls.loadSong = countingLoadSong;
    FmodSoundManager manager(44100, true, calls);
    // loadSoundFile goes through the installed manager; it is uninstalled at the end, before the
    // manager goes out of scope.
    SoundManager::setInstance(&manager);

    std::vector<std::string> music = {textAt(root, {"menu", "music"})};
    for (XmlNode* level : levels())
        music.push_back(textAt(level, {"music"}));
    for (const std::string& path : music) {
        int before = modulesLoaded;
        std::unique_ptr<SoundHandle> handle(loadSoundFile(path));
        EXPECT_TRUE(handle) << path;
        // Loading a tune must raise the count by exactly one, so it was taken as a module.
        EXPECT_EQ(before + 1, modulesLoaded) << path << " is not a module";
    }
    for (const char* sound : {"clickSelect", "clickValidate", "go", "death", "jump"}) {
        std::string path = textAt(root, {"common", "sounds", sound});
        int before = modulesLoaded;
        std::unique_ptr<SoundHandle> handle(loadSoundFile(path));
        EXPECT_TRUE(handle) << sound << ": " << path;
        // Effects must leave the count unchanged, so they were opened as streams.
        EXPECT_EQ(before, modulesLoaded) << path;
    }
    SoundManager::setInstance(nullptr);
}

// How a sound of the archive comes out of the sound layer when played
// alone, a tune for its first two minutes (once through, or more), left and
// right.
struct Heard {
    double peak[2] = {0.0, 0.0};
    // Of the tenths of a second in which it sounds, the most of its energy
    // that lies between the sides (left minus right against left plus right):
    // 0 for a sound alike in both ears, 1 for one in one ear alone.
    double mostOnOneSide = 0.0;
};

Heard hear(const std::string& path)
{
    Heard heard;
    std::unique_ptr<DataFile> file(openFile(path));
    EXPECT_TRUE(file) << path;
    if (!file)
        return heard;
    // A window is a tenth of a second: 44100 / 10 = 4410 frames.
    const int rate = 44100, window = rate / 10;
    SoundMixer mixer(rate);
    const long size = static_cast<long>(file->size());
    // Loaded without looping so a tune ends and the loop below stops; bytes that are no module are
    // tried as a stream.
    SoundTrack* track = mixer.loadModule(file->data(), size, false);
    if (!track)
        track = mixer.openStream(file->data(), size);
    EXPECT_TRUE(track && mixer.play(track)) << path;
    std::vector<short> out(static_cast<size_t>(window) * 2);
    // At most 1200 windows of a tenth of a second, two minutes, or until the track stops.
    for (int windows = 0; windows < 1200 && track && track->playing(); ++windows) {
        mixer.mix(out.data(), window);
        double mid = 0.0, side = 0.0;
        for (int i = 0; i < window; ++i) {
            const double left = out[i * 2] / 32768.0, right = out[i * 2 + 1] / 32768.0;
            heard.peak[0] = std::max(heard.peak[0], std::fabs(left));
            heard.peak[1] = std::max(heard.peak[1], std::fabs(right));
            // mid and side are the energies of left plus right and left minus right: a sound in
            // the left alone (L = a, R = 0) gives a² for each, a share of 0.5; one alike in both
            // ears gives 0.
            mid += (left + right) * (left + right);
            side += (left - right) * (left - right);
        }
        // Windows below 1e-6 of energy per frame are skipped, so silence, where mid + side is near
        // 0, never counts.
        if (mid + side > 1e-6 * window)
            heard.mostOnOneSide = std::max(heard.mostOnOneSide, side / (mid + side));
    }
    return heard;
}

TEST_F(ContentArchive, TunesAreHeardInBothEarsAndWithAnySoundWithinFullScale)
{
    std::vector<std::string> tunes = {textAt(root, {"menu", "music"})};
    for (XmlNode* level : levels())
        tunes.push_back(textAt(level, {"music"}));
    double loudestSound = 0.0;
    std::string loudestName;
    for (const char* sound : {"clickSelect", "clickValidate", "go", "death", "jump"}) {
        const Heard heard = hear(textAt(root, {"common", "sounds", sound}));
        // The effect with the highest peak on either side is kept to check the tunes against.
        if (std::max(heard.peak[0], heard.peak[1]) > loudestSound) {
            loudestSound = std::max(heard.peak[0], heard.peak[1]);
            loudestName = sound;
        }
    }
    for (const std::string& tune : tunes) {
        SCOPED_TRACE(tune);
        const Heard heard = hear(tune);
        // No part of the tune alone (or mostly) on one side: a bass on one
        // side only would leave a tenth of a second with a third or more of
        // its energy between the sides.
        EXPECT_LT(heard.mostOnOneSide, 0.01) << "a part is heard more on one side";
        for (int side = 0; side < 2; ++side)
            EXPECT_LE(heard.peak[side] + loudestSound, 1.0)
                << (side == 0 ? "left" : "right") << ": the tune peaks at " << heard.peak[side]
                << " of full scale, with " << loudestName << " (" << loudestSound << ") it clips";
    }
}

TEST_F(ContentArchive, EightOrMoreLevelsWithTracksThatStartFreeAndUseEveryFloor)
{
    // At least eight levels, and no non-element nodes among them.
    ASSERT_GE(levels().size(), 8u);
    EXPECT_EQ(root->findElement("levels")->childCount(), static_cast<int>(levels().size()));
    size_t previousRows = 0;
    for (XmlNode* level : levels()) {
        std::string path = textAt(level, {"track"});
        std::unique_ptr<DataFile> file(openFile(path));
        ASSERT_TRUE(file) << path;
        std::vector<int> grid;
        // Fills grid with the track's cells, row after row.
        Level::readTrack(reinterpret_cast<const char*>(file->data()), static_cast<size_t>(file->size()), grid);
        // A row is nine cells wide, so the size must also divide by 9.
        size_t rows = grid.size() / 9;
        EXPECT_GE(rows, 200u) << path;
        EXPECT_EQ(0u, grid.size() % 9) << path;
        // Each level's track has at least as many rows as the level before it.
        EXPECT_GE(rows, previousRows) << path << ": later levels are not shorter";
        previousRows = rows;
        // The first ten rows, 9 × 10 = 90 cells, must all be floor tiles 1 to 4, so the start is
        // free.
        for (size_t cell = 0; cell < 9 * 10 && cell < grid.size(); ++cell)
            EXPECT_TRUE(grid[cell] >= 1 && grid[cell] <= 4) << path << ": start row cell " << cell;
        std::set<int> tiles(grid.begin(), grid.end());
        // Every floor kind from 1 to 4 appears somewhere on each track.
        for (int floor = 1; floor <= 4; ++floor)
            EXPECT_TRUE(tiles.count(floor)) << path << " has no floor " << floor;
        EXPECT_GT(std::atof(textAt(level, {"speed"}).c_str()), 0.0) << path;
        EXPECT_GE(std::atoi(textAt(level, {"jumpCount"}).c_str()), 1) << path;
    }
    for (const char* speed : {"slow", "normal", "fast", "veryFast"})
        EXPECT_GT(std::atof(textAt(root, {"game", "tile", "speed", speed}).c_str()), 0.0) << speed;
    EXPECT_GT(std::atof(textAt(root, {"common", "tickTime"}).c_str()), 0.0);
}

} // namespace

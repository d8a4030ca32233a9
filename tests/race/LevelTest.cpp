/*
 * Tests how a track's characters become rows of cells, how tiles are looked up, what mesh each
 * tile type builds, how a ship type takes its environment map, and how a level is built from its
 * content entry or refused with a ContentError. The RaceFixture tests load a track from a string
 * through useTrack and draw on the game's recording device, so buffers and render states can be
 * read back. The LevelContentTest tests start a game on a set of content files, build levels with
 * createLevel and check the level's music through the recording sound manager.
 */
#include "GameFixture.h"
#include "RaceFixture.h"

#include "ContentError.h"
#include "Backdrop.h"
#include "DataFile.h"
#include "Level.h"
#include "Mesh.h"
#include "RecordingDevice.h"
#include "RecordingSoundManager.h"
#include "RenderState.h"
#include "ShipType.h"
#include "SubMesh.h"
#include "TileType.h"

TEST(TrackFile, CharactersBecomeCellsRowByRow)
{
    // Each case gives the track's bytes, the rows they make (cells / 9, remainder dropped) and the
    // cells expected in order.
    struct Case {
        std::string bytes;
        int rows;
        std::vector<int> cells;
    } cases[] = {
        {"SSSSSSSSS\nXXXXXXXXX", 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"0sSXFfC", 0, {0, 0, 1, 2, 3, 4, 5}},
        {"SxS cC\r\n\t", 0, {1, 1, 5}},
        {"", 0, {}},
        {"hello world", 0, {}},
        {"XXXXXXXXXXXXXXXXXXXF", 2, std::vector<int>(19, 2)},
    };
    // The last case's 20 characters give 19 X cells of 2 and then F as 3, but the 19-element
    // vector cannot hold that last 3 in its initializer, so it is appended here; 20 cells make 2
    // full rows.
    cases[5].cells.push_back(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<int> grid;
        // Only the characters 0, s, S, X, F, f and C become cells (0, 0, 1, 2, 3, 4 and 5 in the
        // second case); any other byte, including x, c, spaces and line ends, is skipped, so "SxS
        // cC" gives {1, 1, 5} and "hello world" gives nothing.
        Level::readTrack(c.bytes.data(), c.bytes.size(), grid);
        EXPECT_EQ(grid, c.cells);
        EXPECT_EQ(static_cast<int>(grid.size()) / 9, c.rows);
    }
}

TEST_F(RaceFixture, TileAtIsZeroOutsideTheCompleteRows)
{
    // Three rows are written but the last holds only two cells, so rowCount is 2 and (0, 2) and
    // (1, 2) read 0 though F cells were read there.
    useTrack("SSSSSSSSS\nXXXXCXXXX\nFF");
    Level* level = game->level;
    EXPECT_EQ(level->rowCount(), 2);
    EXPECT_EQ(Level::columnCount(), 9);
    struct Case {
        int column, row, tile;
    } cases[] = {{0, 0, 1}, {8, 0, 1}, {4, 1, 5}, {3, 1, 2}, {-1, 0, 0},
                 {9, 0, 0}, {0, -1, 0}, {0, 2, 0}, {1, 2, 0}, {4, 1000000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(level->tileAt(c.column, c.row), c.tile) << c.column << "," << c.row;

    // An empty track has no rows, and every lookup, even (0, 0), falls outside and gives 0.
    useTrack("");
    EXPECT_EQ(game->level->rowCount(), 0);
    EXPECT_EQ(game->level->tileAt(0, 0), 0);
}

TEST_F(RaceFixture, TileTypesBuildTheirShapes)
{
    // Any track loads the same six tile types with ids 0 to 5; id 6 has no type.
    useTrack(rows(1));
    Level* level = game->level;
    EXPECT_EQ(level->findTileType(6), nullptr);
    ASSERT_EQ(level->tileTypes.size(), 6u);
    for (int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        TileType* type = level->findTileType(id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->id(), id);
        EXPECT_FLOAT_EQ(type->size(), 0.1f);
        // Type 0 has no mesh, so drawing it must make no device call at all.
        if (id == 0) {
            EXPECT_EQ(type->mesh(), nullptr);
            game->clearCalls();
            type->draw();
            EXPECT_TRUE(game->calls().empty());
            continue;
        }
        Mesh* mesh = type->mesh();
        ASSERT_NE(mesh, nullptr);
        // Types 1 to 4 are one flat quad of 4 vertices and 6 indices with no height; type 5 is a
        // cube of 6 faces of 4 vertices and 6 indices each (24 and 36) with a height of 0.035.
        const bool cube = id == 5;
        EXPECT_EQ(mesh->vertexBuffer()->count(), cube ? 24 : 4);
        EXPECT_EQ(mesh->indexBuffer()->count(), cube ? 36 : 6);
        EXPECT_EQ(mesh->subMeshCount(), cube ? 6 : 1);
        float x, y, z;
        mesh->getExtents(x, y, z);
        EXPECT_FLOAT_EQ(x, 0.1f);
        EXPECT_FLOAT_EQ(y, 0.1f);
        EXPECT_FLOAT_EQ(z, cube ? 0.035f : 0.0f);
        SubMesh* part = mesh->subMesh(0);
        EXPECT_EQ(part->stageState(0, RenderStateType::textureMode), RenderStateValue::textureClamp);
        EXPECT_EQ(part->stageState(1, RenderStateType::blendMode), RenderStateValue::blendModulate);
        EXPECT_EQ(part->stageState(1, RenderStateType::textureMode), RenderStateValue::textureWrap);
        // Render states are reset before each draw so that the cull mode read back is the one this
        // type's draw set: clockwise for the cube, counter-clockwise for the quads.
        game->resetRenderStates();
        type->draw();
        EXPECT_EQ(game->getRenderState(RenderStateType::cullMode),
                  cube ? RenderStateValue::cullClockwise : RenderStateValue::cullCounterClockwise);
    }
    // The quad's indices and texture coordinates, and one cube face's.
    auto* quadIndices = static_cast<RecordingIndexBuffer*>(level->findTileType(2)->mesh()->indexBuffer());
    // Two triangles sharing the edge from vertex 1 to vertex 2.
    EXPECT_EQ(quadIndices->indices(), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    auto* quad = static_cast<RecordingVertexBuffer*>(level->findTileType(2)->mesh()->vertexBuffer());
    EXPECT_FLOAT_EQ(quad->vertices()[0].x, -0.05f);
    EXPECT_FLOAT_EQ(quad->vertices()[0].v1, 1.0f);
    EXPECT_FLOAT_EQ(quad->vertices()[3].v2, 0.0f);
    Mesh* cube = level->findTileType(5)->mesh();
    auto* cubeIndices = static_cast<RecordingIndexBuffer*>(cube->indexBuffer());
    // The sixth face's indices are the last 6 of 36 (from 30) and use only vertices 20 to 23,
    // which subMesh(5)->range reports as start 30, count 6, first vertex 20, 4 vertices.
    EXPECT_EQ(std::vector<uint32_t>(cubeIndices->indices().begin() + 30, cubeIndices->indices().end()),
              (std::vector<uint32_t>{20, 21, 22, 22, 21, 23}));
    int start, count, minVertex, vertexCount;
    cube->subMesh(5)->range(start, count, minVertex, vertexCount);
    EXPECT_EQ(std::vector<int>({start, count, minVertex, vertexCount}), (std::vector<int>{30, 6, 20, 4}));
    auto* cubeVertices = static_cast<RecordingVertexBuffer*>(cube->vertexBuffer());
    EXPECT_FLOAT_EQ(cubeVertices->vertices()[9].z, 0.035f);  // top face, corner 1
    EXPECT_FLOAT_EQ(cubeVertices->vertices()[9].x, -0.05f);
    EXPECT_FLOAT_EQ(cubeVertices->vertices()[10].v1, 1.0f);
}

TEST_F(RaceFixture, ShipTypePutsTheEnvironmentMapOnEveryPart)
{
    Mesh* mesh = shipType->mesh;
    for (int i = 0; i < 3; ++i)
        mesh->addSubMesh()->setTexture(0, nullptr, "paint.png");
    Texture* envmap = createBlankTexture(false, 1, 1);
    // setEnvMap replaces each part's stage-0 texture, here three parts holding a file texture,
    // with the map, switches the stage to sphere mapping and clears the texture's file name.
    shipType->setEnvMap(envmap);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh->subMesh(i)->texture(0), envmap);
        EXPECT_EQ(mesh->subMesh(i)->stageState(0, RenderStateType::textureMode), RenderStateValue::textureSphereMap);
        EXPECT_EQ(mesh->subMesh(i)->textureFile(0), "");
    }
    game->resetRenderStates();
    shipType->draw();
    EXPECT_EQ(game->getRenderState(RenderStateType::cullMode), RenderStateValue::cullClockwise);

    // The error flag is cleared before the missing mesh so that raised() can only come from
    // createShipType, and cleared again after so later tests start without it.
    ContentError::clear();
    EXPECT_EQ(createShipType("Ghost", "ships/none.msh", 1.0f, 0, 0, 0), nullptr);
    EXPECT_TRUE(ContentError::raised());
    EXPECT_NE(ContentError::first().find("ships/none.msh"), std::string::npos);
    ContentError::clear();
}

class LevelContentTest : public GameFixture {};

TEST_F(LevelContentTest, LevelComesFromItsContentEntry)
{
    ASSERT_TRUE(start());
    // Level indices 0 and 1 of the default content differ only in speed and jump count; both
    // tracks have 30 rows with cell (4, 29) an X tile.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        Level* level = createLevel(index);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->rowCount(), 30);
        EXPECT_EQ(level->tileAt(4, 29), 2);
        EXPECT_FLOAT_EQ(level->speed, index == 0 ? 1.0f : 1.2f);
        EXPECT_EQ(level->jumpCount, index == 0 ? 3 : 2);
        EXPECT_NE(level->shipEnvmap, nullptr);
        EXPECT_NE(level->music, nullptr);
        EXPECT_EQ(sound->pathOf(level->music), "music/level.mod");
        for (int id = 1; id < 6; ++id)
            EXPECT_NE(level->findTileType(id)->texture(), nullptr);
        EXPECT_NE(game->backdrop->background, nullptr);
        // The stop count is taken just before the delete so that exactly one stop is put down to
        // it.
        const int stops = sound->stops("music/level.mod");
        delete level;
        EXPECT_EQ(sound->stops("music/level.mod"), stops + 1) << "the music ends with the level";
    }
    EXPECT_FALSE(ContentError::raised());
}

// A level that cannot be built is refused with a message naming what is
// missing, instead of a race on a broken track.
TEST_F(LevelContentTest, BrokenLevelIsAContentError)
{
    // For each case, the content files to start on, the level index to build and a piece of text
    // the first content error must contain.
    struct Case {
        const char* name;
        ContentFiles files;
        int index;
        const char* named;
    } cases[] = {
        {"no track element", withoutElement(smallContent(), "track"), 0, "track"},
        {"no jump count", withoutElement(smallContent(), "jumpCount"), 0, "jumpCount"},
        {"no cube picture", withoutElement(smallContent(), "cube"), 0, "cube"},
        {"missing track file", withReplaced(smallContent(), "levels/0/track.txt", "levels/0/gone.txt"), 0,
         "levels/0/gone.txt"},
        {"missing music file", withReplaced(smallContent(), "music/level.mod", "music/gone.mod"), 0,
         "music/gone.mod"},
        {"missing envmap picture",
         withReplaced(smallContent(), "<shipEnvmap>pictures/envmap.png</shipEnvmap><tileSlow>",
                      "<shipEnvmap>pictures/gone.png</shipEnvmap><tileSlow>"),
         0, "pictures/gone.png"},
        {"level past the last", smallContent(), 2, "\"levels\" holds no level 3"},
        {"negative level", smallContent(), -1, "\"levels\" holds no level 0"},
    };
    ContentFiles empty = smallContent();
    // Eight cells, fewer than the nine of a row, so the track has no row.
    empty["levels/0/track.txt"] = "XXXX\nXXXX\n";
    ContentFiles unreadable = smallContent();
    unreadable["levels/0/track.txt"] = "\x01\x02\xff";

    // The two cases built from edited file sets are appended to the table here, after those sets
    // were made.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"track shorter than a row", empty, 0, "levels/0/track.txt"});
    all.push_back({"track without a cell", unreadable, 0, "levels/0/track.txt"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        // Each case starts its own game on its files, since starting needs no level.
        ASSERT_TRUE(start(c.files)) << "the menu needs no level";
        ContentError::clear();
        EXPECT_EQ(createLevel(c.index), nullptr);
        EXPECT_TRUE(ContentError::raised());
        EXPECT_NE(ContentError::first().find(c.named), std::string::npos) << ContentError::first();
        // The game is shut down and destroyed after each case, and the pointer cleared, so the
        // next case starts on its own file set.
        shutdown();
        destroyGame();
        game = nullptr;
    }
}

// The level's music is content like its pictures: a file the sound layer
// cannot load stops the game with its name, as the menu music does.
TEST_F(LevelContentTest, LevelMusicThatCannotBeLoadedIsAContentError)
{
    ASSERT_TRUE(start());
    // The sound layer refuses only the level's music file, so that file alone makes createLevel
    // fail.
    sound->accept = [](const DataFile& file) { return file.path() != "music/level.mod"; };
    ContentError::clear();
    // Stderr is captured and dropped around the failing build; only the first content error is
    // checked, and it names the level from 1 and the file.
    testing::internal::CaptureStderr();
    EXPECT_EQ(createLevel(0), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ContentError::first(), "level 1: music file \"music/level.mod\" cannot be loaded");
}

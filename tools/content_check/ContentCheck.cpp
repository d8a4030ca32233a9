// content_check: loads the content of the quorin.zip in the working
// directory as the game does, over a device without a screen, and says
// whether the game would play it. The archive builder (tools/build_content.py)
// runs it before it writes the archive, so that it refuses exactly what the
// game refuses, in the game's words.
//
// The load is the game's own: Game::onInit (archive, sound, content.xml,
// ships, fonts, pictures, sounds, the menu host with its main menu), then
// every other screen and every level built once, as a game reaches them.
// A refusal is printed by the game on stderr ("quorin: content error: ...")
// and the status is 1. Content the game plays gives status 0 and, on
// stdout, what the builder's level checks read (tab-separated):
//
//     tickTime  <seconds>
//     tileSpeeds  <slow> <normal> <fast> <veryFast>
//     ship  <scale> <mesh member> <name>       (each ship type, in order)
//     level  <jumpCount> <speed> <track member>  (each level, in order)
//     content  good                              (the last line)
#include "ContentError.h"
#include "ContentText.h"
#include "Game.h"
#include "Level.h"
#include "Scene.h"
#include "ShipType.h"

#include "XmlDocument.h"
#include "XmlNode.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds what the game builds only once it gets there: the instructions,
// the ship selection and every level. False after a content error.
bool buildTheRest(Game* game)
{
    for (int id : {sceneInstructions, sceneShipSelect}) {
        delete createScene(id);
        if (ContentError::raised())
            return false;
    }
    for (int i = 0; i < game->levelCount(); ++i) {
        Level* level = createLevel(i);
        if (!level || ContentError::raised()) {
            delete level;
            return false;
        }
        delete level;
    }
    return true;
}

void printFacts(Game* game)
{
    std::printf("tickTime\t%.9g\n", game->tickTime);
    std::printf("tileSpeeds\t%.9g\t%.9g\t%.9g\t%.9g\n", game->tileSpeeds[0], game->tileSpeeds[1],
                game->tileSpeeds[2], game->tileSpeeds[3]);
    XmlNode* root = game->content->root();
    const std::vector<XmlNode*> ships = contentEntries(root->findElement("common")->findElement("ships"));
    for (size_t i = 0; i < game->shipTypes.size(); ++i) {
        const std::string mesh = contentText(ships[i], "mesh", "common/ships");
        std::printf("ship\t%.9g\t%s\t%s\n", game->shipTypes[i]->scale, mesh.c_str(),
                    game->shipTypes[i]->name.c_str());
    }
    const std::vector<XmlNode*> levels = contentEntries(root->findElement("levels"));
    for (XmlNode* level : levels) {
        const std::string track = contentText(level, "track", "levels");
        std::printf("level\t%d\t%.9g\t%s\n", contentInt(level, "jumpCount", "levels"),
                    contentFloat(level, "speed", "levels"), track.c_str());
    }
    std::printf("content\tgood\n");
}

} // namespace

int main()
{
#ifndef _WIN32
    // Sounds are loaded, never heard.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
#endif
    Game* game = Game::instance();
    game->onInit();
    const bool good = !game->contentFailed() && buildTheRest(game);
    if (good)
        printFacts(game);
    game->onShutdown();
    game->releaseAllResources();
    destroyGame();
    std::fflush(stdout);
    return good ? 0 : 1;
}

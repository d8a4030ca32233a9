/*
 * Runs the ship-selection screen. onKey moves an index over the first ship types, at most three,
 * and confirms; frame draws the chosen type spinning, with a title, its name, three gauges that
 * ease toward its figures, and an instruction line. When players is 1 a single confirmation sets
 * done; otherwise the first moves on to player 2 and the second sets done. The constructor reads
 * the labels and the environment map from content; the destructor deletes cellTexture and envMap.
 */
#include "ShipSelectScene.h"

#include "ContentError.h"
#include "ContentText.h"
#include "Game.h"
#include "GameProjection.h"
#include "ShipType.h"

#include "Font.h"
#include "RenderState.h"
#include "SoundManager.h"
#include "Texture.h"
#include "XmlDocument.h"
#include "XmlNode.h"

#include <cmath>

namespace {

// Only the first three ship types can be chosen.
const int choosableTypes = 3;
// The smallest number of cells a gauge draws.
const int gaugeCells = 21;

// Null for an index outside the loaded types, so an empty list leaves player 1's type null and
// frame draws nothing.
ShipType* typeAt(int index)
{
    const std::vector<ShipType*>& types = Game::instance()->shipTypes;
    if (index < 0 || index >= static_cast<int>(types.size()))
        return nullptr;
    return types[index];
}

} // namespace

ShipSelectScene::ShipSelectScene()
{
    Game* game = Game::instance();
    players = 0;
    index = 0;
    player1ShipType = typeAt(0);
    player2ShipType = nullptr;
    shownGrip = shownMaxSpeed = shownLenghtJump = 0.0f;
    choosingPlayer2 = 0;
    // A 1x1 texture whose single texel is set to a fixed colour; it is drawn stretched for the
    // filled gauge cells.
    cellTexture = createBlankTexture(false, 1, 1);
    if (cellTexture) {
        if (uint32_t* texels = cellTexture->lock())
            texels[0] = 0x80808080u;
        cellTexture->unlock();
    }
    XmlNode* root = game->content ? game->content->root() : nullptr;
    XmlNode* menu = contentElement(root, "menu", "content.xml");
    std::string envMapPath = contentText(menu, "shipEnvmap", "menu");
    // With no path given no environment map is loaded; a path that fails to load is a content
    // error.
    if (!envMapPath.empty()) {
        envMap = loadTexture(false, envMapPath, true);
        if (!envMap)
            ContentError::report("cannot load the ship environment map \"" + envMapPath + "\"");
    }
    done = false;

    XmlNode* language = game->languageNode();
    const std::string where = "languages/french";
    aloneTitle = contentText(language, "selectShipAloneTitle", where);
    player1Title = contentText(language, "selectShipPlayer1Title", where);
    player2Title = contentText(language, "selectShipPlayer2Title", where);
    nameLabel = contentText(language, "name", where);
    gripLabel = contentText(language, "grip", where);
    maxSpeedLabel = contentText(language, "maxSpeed", where);
    lenghtJumpLabel = contentText(language, "lenghtJump", where);
    player1Line = contentText(language, "instructionsPlayer1", where);
    player2Line = contentText(language, "instructionsPlayer2", where);
}

ShipSelectScene::~ShipSelectScene()
{
    delete cellTexture;
    delete envMap;
}

int ShipSelectScene::lastIndex() const
{
    int count = static_cast<int>(Game::instance()->shipTypes.size());
    // With 5 types it gives 2, with 2 types 1, and with none 0 rather than -1.
    int last = (count < choosableTypes ? count : choosableTypes) - 1;
    return last < 0 ? 0 : last;
}

void ShipSelectScene::onKey(int key)
{
    Game* game = Game::instance();
    switch (key) {
    case Key::left:
        // At either end the index is held and no click plays.
        if (index - 1 < 0)
            index = 0;
        else {
            --index;
            playSound(game->clickSelectSound);
        }
        break;
    case Key::right:
        if (index + 1 > lastIndex())
            index = lastIndex();
        else {
            ++index;
            playSound(game->clickSelectSound);
        }
        break;
    case Key::enter:
    case Key::space:
    case Key::leftControl:
        playSound(game->clickValidateSound);
        // When players is not 1, the first confirmation switches to player 2, and the assignment
        // below starts player 2 on player 1's pick. With players == 1 the return skips that
        // assignment.
        if (choosingPlayer2)
            done = true;
        else if (players == 1) {
            done = true;
            return;
        } else
            choosingPlayer2 = 1;
        break;
    default:
        break;
    }
    // The chooser's type is always the one on screen.
    if (choosingPlayer2)
        player2ShipType = typeAt(index);
    else
        player1ShipType = typeAt(index);
}

void ShipSelectScene::drawGauge(int x, int y, float value, int cell)
{
    Game* game = Game::instance();
    // Truncated toward zero; a value far out of range (or not a number) is
    // held to a row that still fits an int and a sane number of cells.
    float tenths = value * 10.0f;
    int n;
    if (std::isnan(tenths) || tenths <= -1.0f)
        n = -1;
    else if (tenths >= 100.0f)
        n = 100;
    else
        n = static_cast<int>(tenths);
    int filled = n >= 0 ? 2 * n + 1 : 0;
    int total = filled > gaugeCells ? filled : gaugeCells;
    for (int i = 0; i < total; ++i) {
        Texture* texture = i < filled ? cellTexture : game->plainTexture;
        if (!texture)
            continue;
        int left = x + i * cell;
        // Cells are 2 pixels smaller than their spacing, leaving a gap between them.
        texture->draw(left, y, left + cell - 2, y + cell - 2, 0, 0, 1, 1);
    }
}

void ShipSelectScene::frame()
{
    Game* game = Game::instance();
    float t = game->clock;
    float dt = game->lastElapsed;
    int w = game->width();
    int h = game->height();
    ShipType* shown = choosingPlayer2 ? player2ShipType : player1ShipType;
    Font* big = game->bigFont;
    Font* little = game->littleFont;
    if (!shown || !big || !little)
        return;

    shown->setEnvMap(envMap);
    // Each frame closes dt * 4 of the remaining gap: at dt = 0.05 a gauge moves 20% of the way
    // toward the new type's figure.
    shownGrip += (shown->grip - shownGrip) * dt * 4.0f;
    shownMaxSpeed += (shown->maxSpeed - shownMaxSpeed) * dt * 4.0f;
    shownLenghtJump += (shown->lenghtJump - shownLenghtJump) * dt * 4.0f;

    game->clear(ClearFlags::depth);
    loadGameProjection();
    // Sways the model and turns it 30 degrees per second about the vertical axis.
    game->translate(0.009f * std::sin(0.7f * t), 0.009f * std::cos(t), -0.05f);
    game->rotate(20.0f * std::sin(t), 1, 0, 0);
    game->rotate(30.0f * t - 90.0f, 0, 1, 0);
    game->rotate(20.0f * std::cos(0.8f * t), 0, 0, 1);
    game->scale(shown->scale, shown->scale, shown->scale);
    game->setRenderState(RenderStateType::depthTest, RenderStateValue::depthLess);
    shown->draw();

    // A single player sees the alone title; otherwise the title follows whoever is choosing.
    const std::string& title = players == 1 ? aloneTitle : choosingPlayer2 ? player2Title : player1Title;
    big->drawText((w - big->textWidth(title)) / 2, h / 6, title);

    int x = w / 6;
    int y = h / 4;
    // Layout in little-font lines: each gauge sits one line below its label, and the sections are
    // three lines apart.
    int line = little->lineHeight();
    little->drawText(x, y, nameLabel);
    little->drawText(x, y + line, shown->name);
    little->drawText(x, y + 3 * line, gripLabel);
    drawGauge(x, y + 4 * line, shownGrip, line);
    little->drawText(x, y + 6 * line, maxSpeedLabel);
    drawGauge(x, y + 7 * line, shownMaxSpeed, line);
    little->drawText(x, y + 9 * line, lenghtJumpLabel);
    drawGauge(x, y + 10 * line, shownLenghtJump, line);

    const std::string& bottom = choosingPlayer2 ? player2Line : player1Line;
    little->drawText((w - little->textWidth(bottom)) / 2, h - h / 8, bottom);
}

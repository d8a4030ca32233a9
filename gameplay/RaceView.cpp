/*
 * Draws one ship's view of the race: the viewport chosen by the view type, the backdrop, then,
 * when there is a ship and a level, the 3D track rows ahead with the ship over them and finally
 * the head-up display on top. drawScene rebuilds the transform from the game projection on each
 * call, and drawHud lays 2D textures and texts over the scene and drives the countdown sounds. The
 * countdown flags and play times live in the view object across calls, so the two ships of a
 * split-screen race share them. The static text lists let the font check at loading see every
 * glyph the race can draw.
 */
#include "RaceView.h"

#include "Backdrop.h"
#include "Device.h"
#include "Font.h"
#include "Game.h"
#include "GameProjection.h"
#include "Level.h"
#include "RenderState.h"
#include "Ship.h"
#include "ShipType.h"
#include "SoundManager.h"
#include "Texture.h"
#include "TileType.h"

#include <cmath>
#include <cstdio>

// Rows of track drawn ahead of the ship.
static const int visibleRows = 40;

// Indexed by countdown step 0 to 3 in drawHud; the last is shown during the first second after the
// start.
static const std::string countdownTexts[4] = {"3", "2", "1", "GO!"};
static const std::string crashedText = "PERDU!";
static const std::string lastLifeText = "MISSION KO!";
// Each format takes one int; littleFontTexts cuts each at its '%' to get the label the little font
// must draw.
static const char* const figureFormats[4] = {"SCORE : %d", "SAUTS : %d", "VIES : %d", "TEMPS : %d"};

std::vector<std::string> RaceView::bigFontTexts()
{
    // The countdown steps and both crash messages, in no order the check depends on.
    return {countdownTexts[0], countdownTexts[1], countdownTexts[2], countdownTexts[3], crashedText, lastLifeText};
}

std::vector<std::string> RaceView::littleFontTexts()
{
    std::vector<std::string> texts;
    // The label is everything before '%', e.g. "SCORE : %d" gives "SCORE : "; a format without '%'
    // would be kept whole, since find returns npos.
    for (const char* format : figureFormats)
        texts.push_back(std::string(format).substr(0, std::string(format).find('%')));
    // The digits and the minus sign cover any int that %d can print, negative ones included.
    texts.push_back("-0123456789");
    return texts;
}

RaceView::RaceView()
{
    // No ship bit is set on any step, and -1 marks a step whose sound has not played yet.
    for (int i = 0; i < 4; ++i) {
        countdownFlags[i] = 0;
        countdownPlayedAt[i] = -1.0f;
    }
}

RaceView* createRaceView()
{
    return new RaceView();
}

void RaceView::draw(int viewType, Ship* ship)
{
    Game* game = Game::instance();
    const int w = game->width();
    const int h = game->height();
    // Top and bottom split the window in halves: with h = 600 the top view is rows 0 to 300 and
    // the bottom one starts at 300. Any other value keeps the current viewport.
    switch (viewType) {
    case viewWhole:
        game->setViewport(0, 0, w, h);
        break;
    case viewTop:
        game->setViewport(0, 0, w, h / 2);
        break;
    case viewBottom:
        game->setViewport(0, h / 2, w, h / 2);
        break;
    default:
        break;
    }
    if (game->backdrop)
        game->backdrop->draw();
    // Without a ship or a level only the backdrop is drawn.
    if (ship && game->level) {
        drawScene(ship);
        drawHud(ship);
    }
    // Restores the whole window so later drawing is not clipped to this half.
    game->setViewport(0, 0, w, h);
}

void RaceView::drawScene(Ship* ship)
{
    Game* game = Game::instance();
    Level* level = game->level;
    const float cell = TileType::size();

    // Only depth is cleared, so the backdrop's colours stay under the track.
    game->clear(ClearFlags::depth);

    loadGameProjection();
    game->pushMatrix();
    game->setRenderState(RenderStateType::cullMode, RenderStateValue::cullCounterClockwise);
    game->setRenderState(RenderStateType::depthTest, RenderStateValue::depthLess);

    // The row the ship is on and how far into it the ship is, in (0, cell]
    // for any distance past the start line.
    const int firstRow = static_cast<int>(ship->distance / cell);
    float offset = ship->distance;
    // With cell = 2, a distance of 5 gives fmod 1, so offset 1; a distance of 4 gives fmod 0,
    // which becomes 2. A distance up to one cell is kept as it is.
    if (offset > cell) {
        offset = std::fmod(offset, cell);
        if (offset <= 0.0f)
            offset += cell;
    }

    // The eye: on the ship's centre line, a little above the track.
    game->popMatrix();
    // Popping and pushing again returns to the transform saved after the projection was loaded and
    // saves it once more, so the ship can start from it later.
    game->pushMatrix();
    game->translate(-(ship->x + 0.05f), -0.05f, offset);

    const int columns = Level::columnCount();
    // At most 40 rows, stopping at the level's last row. The translation by -cell is outside the
    // push, so each row sits one cell further away than the one before.
    for (int i = 0; i < visibleRows && firstRow + i < level->rowCount(); ++i) {
        game->translate(0.0f, 0.0f, -cell);
        game->pushMatrix();
        // Lays the tiles flat on the track. Each tile is drawn after a step of one cell to the
        // right, so column c sits at (c + 1) * cell.
        game->rotate(-90.0f, 1.0f, 0.0f, 0.0f);
        for (int c = 0; c < columns; ++c) {
            game->translate(cell, 0.0f, 0.0f);
            // A tile whose type is not found is skipped and leaves a gap, but the column step
            // still happens.
            if (TileType* type = level->findTileType(level->tileAt(c, firstRow + i)))
                type->draw();
        }
        game->popMatrix();
    }

    // The ship, bobbing gently.
    const float t = game->clock;
    // The same sine drives the sideways bob and the turn about the vertical axis, so the two move
    // together.
    const float a = std::sin(2.8f * t);
    const float bobX = 0.003f * a;
    // cos + 1 keeps this bob between 0 and 0.006, so it never takes the ship below its height.
    const float bobY = 0.003f * (std::cos(1.7f * t) + 1.0f);
    ShipType* type = ship->type;
    const float scale = type ? type->scale : 1.0f;
    // The ship's position across the track, measured from the track's centre and multiplied by the
    // type's scale: with 8 columns of cell 1 the centre is 4, so x = 5 gives 1 * scale.
    const float side = (ship->x - Level::columnCount() * 0.5f * cell) * scale;
    // Returns to the eye's transform, so the ship is placed relative to the camera and not to the
    // last tile row.
    game->popMatrix();
    game->translate(side + bobX, ship->height + bobY - 0.028f, -0.11f);
    game->rotate(2.0f * std::sin(1.9f * t), 1.0f, 0.0f, 0.0f);
    game->rotate(2.0f * a, 0.0f, 1.0f, 0.0f);
    game->rotate(2.5f * std::sin(1.7f * t), 0.0f, 0.0f, 1.0f);
    game->scale(scale, scale, scale);
    if (type) {
        // Set on each frame because the ship-selection screen gives the same ship types its own
        // environment map.
        type->setEnvMap(level->shipEnvmap);
        type->draw();
    }
}

void RaceView::drawCentred(const std::string& text)
{
    Game* game = Game::instance();
    Font* big = game->bigFont;
    if (!big)
        return;
    // Integer division centres the text both ways; the result can be negative for text wider than
    // the window.
    big->drawText((game->width() - big->textWidth(text)) / 2, (game->height() - big->lineHeight()) / 2, text);
}

static void formatFigure(std::string& out, const char* format, int value)
{
    // snprintf cuts anything longer than 47 characters. assign copies into the existing string, so
    // its buffer is reused.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    out.assign(buffer);
}

void RaceView::drawHud(Ship* ship)
{
    Game* game = Game::instance();
    Level* level = game->level;
    Font* little = game->littleFont;
    const int w = game->width();
    const int h = game->height();
    const int lh = little ? little->lineHeight() : 0;
    const float cell = TileType::size();

    // Top bar.
    game->setRenderState(RenderStateType::blendMode, RenderStateValue::blendMultiplicative);
    Texture* hud = game->hudTexture;
    // A texture of width zero would never advance x, so tiling is skipped for it.
    const int hudWidth = hud ? hud->width() : 0;
    if (hudWidth > 0) {
        for (int x = 0; x < w; x += hudWidth)
            hud->drawAt(x, 0);
    }

    // Progress strip and bottom panel.
    Texture* plain = game->plainTexture;
    const int rows = level->rowCount();
    // The fraction of rows covered: with distance 50, cell 1 and 200 rows it is 0.25, so with w =
    // 808 the strip starts at x = 200.
    const float progress = rows > 0 ? (ship->distance / cell) / static_cast<float>(rows) : 0.0f;
    const int stripX = static_cast<int>(static_cast<float>(w - 8) * progress);
    game->setRenderState(RenderStateType::blendMode, RenderStateValue::blendAlpha);
    if (plain) {
        // The strip is 8 pixels wide and as tall as the top bar. The bottom panel is two
        // little-font lines high and sits behind the figures.
        plain->draw(stripX, 0, stripX + 8, hud ? hud->height() : 0, 0.0f, 0.0f, 1.0f, 1.0f);
        plain->draw(0, h - 2 * lh, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    game->setRenderState(RenderStateType::blendMode, RenderStateValue::blendOff);

    // Countdown: each step plays its sound once per ship and re-arms the
    // step before for that ship.
    const float c = ship->raceClock;
    // Whole seconds of race time pick the step: -1.5 gives step 1, shown as "2". Step 4 (1 to 2
    // seconds after the start) only re-arms "GO!", and any other time gives no step.
    int step = -1;
    if (c >= -3.0f && c < -2.0f)
        step = 0;
    else if (c >= -2.0f && c < -1.0f)
        step = 1;
    else if (c >= -1.0f && c < 0.0f)
        step = 2;
    else if (c >= 0.0f && c < 1.0f)
        step = 3;
    else if (c >= 1.0f && c < 2.0f)
        step = 4;
    // ship2 uses bit 2 and any other ship uses bit 1.
    const unsigned char shipBit = ship == game->ship2 ? 2 : 1;
    // Clearing this ship's bit on the step before lets that step play again for this ship in a
    // later countdown.
    if (step >= 1)
        countdownFlags[step - 1] &= static_cast<unsigned char>(~shipBit);
    if (step >= 0 && step <= 3) {
        if (!(countdownFlags[step] & shipBit)) {
            countdownFlags[step] |= shipBit;
            // When both ships reach a step in the same frame the clock matches, so the sound is
            // not played twice.
            if (countdownPlayedAt[step] != game->clock) {
                countdownPlayedAt[step] = game->clock;
                if (step < 3) {
                    playSound(game->clickValidateSound);
                } else {
                    playSound(game->goSound);
                    // The level's music starts together with the "GO!" sound.
                    playSound(level->music);
                }
            }
        }
        // The step's text is drawn on every frame of the step, not only when its sound plays.
        drawCentred(countdownTexts[step]);
    }

    // Figures.
    if (little) {
        formatFigure(scoreText, figureFormats[0], ship->score);
        formatFigure(jumpsText, figureFormats[1], ship->jumpsLeft);
        // Shows one more than the stored count, so a ship with 0 lives left shows 1.
        formatFigure(livesText, figureFormats[2], ship->lives + 1);
        // Negative race time during the countdown shows 0; otherwise whole seconds, truncated.
        formatFigure(timeText, figureFormats[3], ship->raceClock > 0.0f ? static_cast<int>(ship->raceClock) : 0);
        little->drawText(0, h - 2 * lh, scoreText);
        little->drawText(w / 2, h - 2 * lh, jumpsText);
        little->drawText(0, h - lh, livesText);
        little->drawText(w / 2, h - lh, timeText);
    }

    // Falling after a crash.
    if (ship->fallSpeed < 0.0f)
        drawCentred(ship->lives == 0 ? lastLifeText : crashedText);
}

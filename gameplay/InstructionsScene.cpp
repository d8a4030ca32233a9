/*
 * Shows the instructions title and the lines under languages/french, each centred. The scene ends
 * when enter or space is pressed.
 */
#include "InstructionsScene.h"

#include "ContentText.h"
#include "Game.h"

#include "Font.h"
#include "SoundManager.h"
#include "XmlNode.h"

InstructionsScene::InstructionsScene()
{
    XmlNode* language = Game::instance()->languageNode();
    title = contentText(language, "instructionsTitle", "languages/french");
    XmlNode* list = contentElement(language, "instructions", "languages/french");
    // Each list entry becomes one line, and an empty entry stays as an empty line.
    for (XmlNode* line : contentEntries(list))
        lines.push_back(elementText(line));
}

void InstructionsScene::onKey(int key)
{
    if (key == Key::enter || key == Key::space) {
        done = true;
        playSound(Game::instance()->clickValidateSound);
    }
}

void InstructionsScene::frame()
{
    Game* game = Game::instance();
    int w = game->width();
    int h = game->height();
    Font* big = game->bigFont;
    Font* little = game->littleFont;
    if (!big || !little)
        return;
    big->drawText((w - big->textWidth(title)) / 2, h / 16, title);
    int y = h / 4;
    for (const std::string& line : lines) {
        if (!line.empty())
            little->drawText((w - little->textWidth(line)) / 2, y, line);
        // Empty lines still move y down, so blank entries act as spacing.
        y += little->lineHeight();
    }
}

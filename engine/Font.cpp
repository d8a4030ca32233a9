/*
 * Measures and draws single-byte text through glyphFor, which gives each byte its glyph and pen
 * step, so textWidth and drawText move the pen alike. loadFont opens an archive file and hands it
 * to the TrueType or bitmap builder by its extension. buildBitmapFont starts from a picture
 * already in memory.
 */
#include "Font.h"

#include "BitmapFontBuilder.h"
#include "DataFile.h"
#include "Device.h"
#include "FileSystem.h"
#include "Image.h"
#include "RenderState.h"
#include "Texture.h"
#include "TrueTypeFontBuilder.h"

#include <cstdio>
#include <memory>

Font::Font(const std::string& name)
    : name_(name),
      glyphs_{}
{
}

Font::~Font()
{
    for (Texture*& glyph : glyphs_) {
        delete glyph;
        glyph = nullptr;
    }
}

void Font::setGlyph(Texture* picture, unsigned char character)
{
    // Storing the same picture again keeps it alive: calling setGlyph(t, 'A') twice leaves t in
    // place instead of deleting it.
    if (glyphs_[character] != picture)
        delete glyphs_[character];
    glyphs_[character] = picture;
}

int Font::lineHeight() const
{
    Texture* metric = glyphs_['I'];
    return metric ? metric->height() : 0;
}

Texture* Font::glyphFor(unsigned char c, int& advance) const
{
    Texture* glyph = glyphs_[c];
    if (!glyph && c >= 'a' && c <= 'z') {
        // Subtracting 32 moves a lower-case letter to its capital, for example 'a' (97) to 'A'
        // (65).
        c = static_cast<unsigned char>(c - 32);
        glyph = glyphs_[c];
    }
    // A space takes the width of 'I' even when it has a glyph of its own, and it draws nothing.
    if (glyph && c != ' ') {
        advance = glyph->width();
        return glyph;
    }
    Texture* metric = glyphs_['I'];
    advance = metric ? metric->width() : 0;
    return nullptr;
}

bool Font::draws(unsigned char character) const
{
    int advance;
    return character == ' ' || character == '\n' || glyphFor(character, advance) != nullptr;
}

int Font::textWidth(const std::string& text) const
{
    int running = 0;
    int widest = 0;
    for (char byte : text) {
        unsigned char c = static_cast<unsigned char>(byte);
        // A line break restarts the running width, and the widest value is checked after every
        // byte. With widths a=5, b=6 and c=7, "ab\nc" measures 11.
        if (c == '\n') {
            running = 0;
        } else {
            int advance;
            glyphFor(c, advance);
            running += advance;
        }
        if (running > widest)
            widest = running;
    }
    return widest;
}

void Font::drawText(int x, int y, const std::string& text) const
{
    Device* device = Device::instance();
    if (!device)
        return;
    // Render states are pushed so the alpha blending set here is undone by the pop at the end.
    device->pushRenderStates();
    device->setTextureStage(0);
    device->setRenderState(RenderStateType::blendMode, RenderStateValue::blendAlpha);
    const int line = lineHeight();
    int penX = x;
    int penY = y;
    for (char byte : text) {
        unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            penX = x;
            penY += line;
            continue;
        }
        int advance;
        if (Texture* glyph = glyphFor(c, advance))
            glyph->drawAt(penX, penY);
        // The pen moves even for bytes without a glyph, which keeps drawing in step with
        // textWidth.
        penX += advance;
    }
    device->popRenderStates();
}

Font* loadFont(const std::string& path, const std::string& glyphOrder, int cellWidth,
               int cellHeight)
{
    std::unique_ptr<DataFile> file(openFile(path));
    if (!file) {
        std::fprintf(stderr, "%s: font file not found\n", path.c_str());
        return nullptr;
    }
    // Only an extension equal to "TTF" takes the TrueType path; every other file is decoded as a
    // picture.
    if (file->extension() == "TTF") {
        TrueTypeFontBuilder builder;
        return builder.build(file.get(), glyphOrder, cellWidth, cellHeight);
    }
    std::unique_ptr<Image> image(loadImage(*file, true));
    if (!image) {
        std::fprintf(stderr, "%s: bitmap font picture cannot be read\n", path.c_str());
        return nullptr;
    }
    // An empty glyph order is only reported, and the build still goes ahead.
    if (glyphOrder.empty())
        std::fprintf(stderr, "%s: bitmap font without a glyph order has no glyphs\n", path.c_str());
    BitmapFontBuilder builder;
    return builder.build(image.get(), glyphOrder, cellWidth, cellHeight);
}

Font* buildBitmapFont(Image* image, const std::string& glyphOrder, int cellWidth, int cellHeight)
{
    BitmapFontBuilder builder;
    return builder.build(image, glyphOrder, cellWidth, cellHeight);
}

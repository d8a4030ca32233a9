/*
 * Implements RgbPicture's measures over regions, its shrinking by block means, and writing and
 * reading of binary P6 PPM files. Every region measure goes through eachPixel, which clips the
 * region to the picture so a region reaching past an edge is cut rather than read out of bounds.
 * savePpm creates the file's folders before opening it, and loadPpm writes the picture only when
 * the whole file has been read.
 */
#include "RgbPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace {

// Creates each prefix that ends just before a '/' or '\\', for example "a" and then "a/b" for
// "a/b/c.ppm"; the last part, the file itself, is never created. Starting at 1 skips a leading
// root slash, and the results are ignored, so folders that already exist do no harm.
void makeFolders(const std::string& file)
{
    for (size_t i = 1; i < file.size(); ++i) {
        if (file[i] != '/' && file[i] != '\\')
            continue;
        const std::string folder = file.substr(0, i);
#ifdef _WIN32
        _mkdir(folder.c_str());
#else
        mkdir(folder.c_str(), 0777);
#endif
    }
}

// Clips the region to 0 <= x < width and 0 <= y < height; a region wholly off the picture visits
// nothing.
template <typename Visit>
void eachPixel(const RgbPicture& picture, const RgbPicture::Region& region, Visit visit)
{
    for (int y = std::max(0, region.y0); y < std::min(picture.height, region.y1); ++y)
        for (int x = std::max(0, region.x0); x < std::min(picture.width, region.x1); ++x)
            visit(x, y, picture.at(x, y));
}

} // namespace

// Blocks at the region's right and bottom edges are cut short by the region and still count as
// much as whole blocks. With block 2 over a 4 x 2 region there are two cells; if one differs by 10
// in mean red only, the sum is 10 over 6 channel values, giving about 1.67.
double RgbPicture::meanBlockDifference(const RgbPicture& other, const Region& region, int block) const
{
    if (width != other.width || height != other.height || empty() || block < 1)
        return 255.0;
    double sum = 0.0;
    long count = 0;
    for (int by = std::max(0, region.y0); by < std::min(height, region.y1); by += block) {
        for (int bx = std::max(0, region.x0); bx < std::min(width, region.x1); bx += block) {
            const Region cell = {"", bx, by, std::min(bx + block, region.x1), std::min(by + block, region.y1)};
            long mine[3] = {0, 0, 0}, theirs[3] = {0, 0, 0};
            long pixels = 0;
            eachPixel(*this, cell, [&](int x, int y, const uint8_t* p) {
                const uint8_t* q = other.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    mine[c] += p[c];
                    theirs[c] += q[c];
                }
                ++pixels;
            });
            for (int c = 0; c < 3; ++c)
                sum += std::abs(mine[c] - theirs[c]) / static_cast<double>(pixels);
            count += 3;
        }
    }
    // count stays 0 only when the region lies off the picture, which gives the same 255 as a size
    // mismatch.
    return count ? sum / count : 255.0;
}

// Widths and heights are divided with truncation, so a 642-wide picture reduced by 4 is 160 wide
// and its last two columns are not read.
RgbPicture RgbPicture::reduced(int factor) const
{
    RgbPicture small;
    if (factor < 1 || empty())
        return small;
    small.width = width / factor;
    small.height = height / factor;
    small.rgb.resize(static_cast<size_t>(small.width) * small.height * 3);
    const int pixels = factor * factor;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += at(x * factor + dx, y * factor + dy)[c];
            uint8_t* out = &small.rgb[(static_cast<size_t>(y) * small.width + x) * 3];
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((sum[c] + pixels / 2) / pixels);
        }
    }
    return small;
}

// Brightness is the plain mean of the three channels; the deviation is the population one, from
// the mean of squares minus the squared mean.
double RgbPicture::brightnessDeviation(const Region& region) const
{
    double sum = 0.0, squares = 0.0;
    long count = 0;
    eachPixel(*this, region, [&](int, int, const uint8_t* p) {
        const double v = (p[0] + p[1] + p[2]) / 3.0;
        sum += v;
        squares += v * v;
        ++count;
    });
    if (!count)
        return 0.0;
    const double mean = sum / count;
    // The clamp keeps rounding from turning a flat region's tiny negative variance into a NaN from
    // sqrt.
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

double RgbPicture::whiteShare(const Region& region) const
{
    long white = 0, count = 0;
    eachPixel(*this, region, [&](int, int, const uint8_t* p) {
        // Each channel must be strictly above 200, so a pixel with any channel at exactly 200 does
        // not count.
        white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        ++count;
    });
    return count ? double(white) / count : 0.0;
}

bool RgbPicture::savePpm(const std::string& file, const std::string& comment) const
{
    makeFolders(file);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    std::fprintf(out, "P6\n# %s\n%d %d\n255\n", comment.c_str(), width, height);
    // written is true only when every byte went out; a failed close also makes the call return
    // false.
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    return std::fclose(out) == 0 && written;
}

bool RgbPicture::loadPpm(const std::string& file, std::string* comment)
{
    *this = RgbPicture();
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    // The third zero byte ends the two bytes read, so strcmp compares exactly "P6".
    char magic[3] = {};
    bool ok = std::fread(magic, 1, 2, in) == 2 && std::strcmp(magic, "P6") == 0;
    // Header fields, each after white space and comment lines.
    int fields[3] = {0, 0, 0};
    // Reads width, height and the maximum value in that order. Only the first comment line is
    // kept, with leading spaces removed, which takes off the space savePpm writes after '#'.
    for (int i = 0; ok && i < 3; ++i) {
        int c = std::fgetc(in);
        while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
            if (c == '#') {
                std::string line;
                while ((c = std::fgetc(in)) != EOF && c != '\n')
                    line.push_back(static_cast<char>(c));
                if (comment && comment->empty())
                    *comment = line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
            }
            c = std::fgetc(in);
        }
        // Puts back the first character of the number so fscanf reads it.
        std::ungetc(c, in);
        ok = std::fscanf(in, "%d", &fields[i]) == 1;
    }
    // The fgetc takes the single white space byte that ends the header, where the binary pixels
    // begin. Each side is limited to 16384, which bounds the allocation, and only a maximum value
    // of 255 is accepted.
    ok = ok && std::fgetc(in) != EOF && fields[0] > 0 && fields[1] > 0 && fields[0] <= 16384 &&
         fields[1] <= 16384 && fields[2] == 255;
    if (ok) {
        rgb.resize(static_cast<size_t>(fields[0]) * fields[1] * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), in) == rgb.size();
    }
    std::fclose(in);
    // width and height are still 0 from the reset, so a failed read leaves a wholly empty picture.
    if (!ok) {
        rgb.clear();
        return false;
    }
    width = fields[0];
    height = fields[1];
    return true;
}

// One check per library of the Windows dependency prefix: each is linked as
// the project links it and does the work the project needs from it. The same
// expectations hold for the Linux build against Debian's packages.
#include <IL/il.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sndfile.h>
#include <tinyxml.h>
#include <unzip.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

// --- zlib ---------------------------------------------------------------------

TEST(Zlib, CompressesAndRestores)
{
    std::string text;
    // Two hundred lines drawn from only seven distinct strings make the text repetitive enough to
    // expect it to shrink below a quarter of its size.
    for (int i = 0; i < 200; ++i) text += "track tile " + std::to_string(i % 7) + "\n";
    // compressBound gives the worst-case packed size; compress then lowers packedSize to the bytes
    // it actually wrote.
    uLongf packedSize = compressBound(text.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytes::value_type*>(text.data()),
                       text.size()), Z_OK);
    EXPECT_LT(packedSize, text.size() / 4);
    // The target is sized to the original length, and uncompress sets backSize to the bytes it
    // restored.
    std::string back(text.size(), '\0');
    uLongf backSize = back.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytes::value_type*>(&back[0]), &backSize, packed.data(), packedSize), Z_OK);
    EXPECT_EQ(back, text);
    // Half the packed stream must not decode; backSize still holds the full length from the first
    // call, so the failure comes from the data, not from room.
    EXPECT_NE(uncompress(reinterpret_cast<Bytes::value_type*>(&back[0]), &backSize, packed.data(), packedSize / 2),
              Z_OK);
}

// --- pictures: made in memory with libpng and libjpeg, read through DevIL -------

// 3 x 2 RGBA, pixel (x, y) = (80x, 100y, 7, 255 - x), top row first.
Bytes makePng()
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // The write callback appends each chunk to out through the io pointer; no flush callback is
    // needed for memory.
    png_set_write_fn(png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + size);
        },
        nullptr);
    // Three pixels wide, two high, eight bits per channel, RGBA, not interlaced.
    png_set_IHDR(png, info, 3, 2, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < 2; ++y) {
        // One row is 3 pixels of 4 bytes each.
        png_byte row[12];
        for (int x = 0; x < 3; ++x) {
            // For x = 2 this writes red 160 and alpha 253, the values the DevIL test expects.
            row[x * 4 + 0] = static_cast<png_byte>(80 * x);
            row[x * 4 + 1] = static_cast<png_byte>(100 * y);
            row[x * 4 + 2] = 7;
            row[x * 4 + 3] = static_cast<png_byte>(255 - x);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 16 x 8 RGB: left half red, right half blue.
Bytes makeJpeg()
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output itself and reports it through buffer and size; it is
    // freed with std::free once copied out.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 8;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before it.
    jpeg_set_defaults(&cinfo);
    // High quality keeps the two halves near pure red and pure blue, within the loader test's 220
    // and 40 thresholds.
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[16 * 3];
    for (int x = 0; x < 16; ++x) {
        row[x * 3 + 0] = x < 8 ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = x < 8 ? 0 : 255;
    }
    // The same row is written until next_scanline reaches the image's 8 rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// 2 x 2, 24 bits: top row red, green; bottom row blue, white.
Bytes makeTga()
{
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
    // Pixels are stored blue, green, red, so 0, 0, 255 is the red one.
    const unsigned char bgr[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    out.insert(out.end(), std::begin(bgr), std::end(bgr));
    return out;
}

// The same picture as a bottom-up BMP (rows padded to 4 bytes).
Bytes makeBmp()
{
    // Both helpers write little-endian, lowest byte first.
    auto le32 = [](Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff); };
    auto le16 = [](Bytes& b, uint16_t v) { b.push_back(v & 0xff); b.push_back(v >> 8); };
    Bytes out = {'B', 'M'};
    // The file size counts a 14-byte file header, a 40-byte info header and 16 bytes of pixels,
    // which start right after the two headers.
    le32(out, 14 + 40 + 16); le32(out, 0); le32(out, 14 + 40);
    // Info header size 40, width 2, height 2, one plane, 24 bits per pixel.
    le32(out, 40); le32(out, 2); le32(out, 2); le16(out, 1); le16(out, 24);
    le32(out, 0); le32(out, 16); le32(out, 2835); le32(out, 2835); le32(out, 0); le32(out, 0);
    // Each row is two pixels of 3 bytes, 6 bytes, padded with two zeros to 8.
    const unsigned char rows[] = {255, 0, 0, 255, 255, 255, 0, 0,   // bottom: blue, white
                                  0, 0, 255, 0, 255, 0, 0, 0};      // top: red, green
    out.insert(out.end(), std::begin(rows), std::end(rows));
    return out;
}

// DevIL is initialised once for the whole run, and each test gets a fresh image bound for it and
// deleted afterwards.
class Devil : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool initialised = false;
        if (!initialised) { ilInit(); initialised = true; }
        ilGenImages(1, &name_);
        ilBindImage(name_);
    }
    void TearDown() override
    {
        ilBindImage(0);
        ilDeleteImages(1, &name_);
    }
    // Loads from memory and gives the pixels as RGBA in top-down order.
    bool load(ILenum type, const Bytes& data, std::vector<ILubyte>& rgba)
    {
        // With IL_TYPE_UNKNOWN, ilLoadL works the format out from the data.
        if (!ilLoadL(type, data.data(), static_cast<ILuint>(data.size()))) return false;
        if (!ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) return false;
        if (ilGetInteger(IL_IMAGE_ORIGIN) != IL_ORIGIN_UPPER_LEFT) flipRows();
        const ILubyte* p = ilGetData();
        // After the conversion each pixel is 4 bytes, so width * height * 4 bytes are copied.
        rgba.assign(p, p + ilGetInteger(IL_IMAGE_WIDTH) * ilGetInteger(IL_IMAGE_HEIGHT) * 4);
        return true;
    }
    // DevIL keeps each picture in its file's row order; flip bottom-up ones
    // here without ILU (not built), so the checks read top-down.
    static void flipRows()
    {
        const int w = ilGetInteger(IL_IMAGE_WIDTH), h = ilGetInteger(IL_IMAGE_HEIGHT);
        ILubyte* p = ilGetData();
        // Swaps row y with row h - 1 - y for the top half; in an odd height the middle row stays.
        // With h = 2, rows 0 and 1 trade places.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(p + y * w * 4, p + (y + 1) * w * 4, p + (h - 1 - y) * w * 4);
    }
    ILuint name_ = 0;
};

TEST_F(Devil, LoadsPngFromMemoryTypedAndDetected)
{
    const Bytes png = makePng();
    // The same PNG must load both when its type is named and when DevIL has to detect it.
    for (ILenum type : {ILenum(IL_PNG), ILenum(IL_TYPE_UNKNOWN)}) {
        std::vector<ILubyte> px;
        ASSERT_TRUE(load(type, png, px)) << "type " << type << ", error " << ilGetError();
        EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 3);
        EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 2);
        // Alpha falls 255, 254, 253 along each row from 255 - x, and green is 100 on the second
        // row.
        const std::vector<ILubyte> expected = {0, 0, 7, 255, 80, 0, 7, 254, 160, 0, 7, 253,
                                               0, 100, 7, 255, 80, 100, 7, 254, 160, 100, 7, 253};
        EXPECT_EQ(px, expected);
    }
}

TEST_F(Devil, LoadsJpegFromMemory)
{
    std::vector<ILubyte> px;
    ASSERT_TRUE(load(IL_JPG, makeJpeg(), px)) << "error " << ilGetError();
    ASSERT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 16);
    ASSERT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 8);
    auto at = [&](int x, int y, int c) { return int(px[(y * 16 + x) * 4 + c]); };
    // JPEG is lossy, so each half is checked against loose bounds rather than exact values.
    EXPECT_GT(at(2, 2, 0), 220); EXPECT_LT(at(2, 2, 2), 40);
    EXPECT_LT(at(13, 5, 0), 40); EXPECT_GT(at(13, 5, 2), 220);
}

TEST_F(Devil, LoadsTgaAndBmpBuiltIn)
{
    // Top-down red, green, blue, white; the 24-bit sources gain alpha 255 in the RGBA conversion.
    const std::vector<ILubyte> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const struct { ILenum type; Bytes data; } cases[] = {{IL_TGA, makeTga()}, {IL_BMP, makeBmp()}};
    for (const auto& c : cases) {
        std::vector<ILubyte> px;
        ASSERT_TRUE(load(c.type, c.data, px)) << "type " << c.type << ", error " << ilGetError();
        EXPECT_EQ(px, expected) << "type " << c.type;
    }
}

TEST_F(Devil, RefusesDamagedData)
{
    const Bytes garbage(256, 0x5a);
    Bytes png = makePng();
    // Cut to half and to a third, the files start correctly but end early.
    png.resize(png.size() / 2);
    Bytes jpeg = makeJpeg();
    jpeg.resize(jpeg.size() / 3);
    const struct { ILenum type; Bytes data; } cases[] = {
        {IL_PNG, garbage}, {IL_JPG, garbage}, {IL_BMP, garbage}, {IL_TGA, garbage},
        {IL_PNG, png}, {IL_JPG, jpeg}, {IL_TYPE_UNKNOWN, garbage},
    };
    // ilLoadL is called directly so a refusal is seen before any conversion.
    for (const auto& c : cases)
        EXPECT_FALSE(ilLoadL(c.type, c.data.data(), static_cast<ILuint>(c.data.size()))) << "type " << c.type;
}

// --- FreeType -------------------------------------------------------------------

TEST(FreeType, RendersAGlyphFromAFontInMemory)
{
    std::ifstream in(CHECK_FONT, std::ios::binary);
    ASSERT_TRUE(in) << CHECK_FONT;
    const Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face), 0);
    // A 32-pixel em; the width, rows and advance checked below belong to the font at CHECK_FONT at
    // that size.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 32), 0);
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Advances are in 26.6 fixed point, so shifting by 6 gives whole pixels.
    EXPECT_EQ(face->glyph->advance.x >> 6, 22);
    EXPECT_EQ(bitmap.width, 22u);
    EXPECT_EQ(bitmap.rows, 23u);
    int full = 0;
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x) full += bitmap.buffer[y * bitmap.pitch + x] == 255;
    EXPECT_GT(full, 50);
    const Bytes junk(1000, 0x33);
    FT_Face bad;
    // Junk must be refused as a face.
    EXPECT_NE(FT_New_Memory_Face(library, junk.data(), static_cast<FT_Long>(junk.size()), 0, &bad), 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// --- minizip --------------------------------------------------------------------

TEST(Minizip, WritesAndReadsAnArchive)
{
    const char* path = "deps_check.zip";
    // A 5000-byte run of one letter deflates to under 200 bytes, which the compressed size check
    // relies on.
    const std::string member = "levels/one.xml", text(5000, 'q');
    zipFile zf = zipOpen(path, APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    ASSERT_EQ(zipOpenNewFileInZip(zf, member.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, text.data(), static_cast<unsigned>(text.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

    unzFile uf = unzOpen(path);
    ASSERT_NE(uf, nullptr);
    ASSERT_EQ(unzLocateFile(uf, member.c_str(), 0), UNZ_OK);
    unz_file_info info;
    ASSERT_EQ(unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    EXPECT_EQ(info.uncompressed_size, text.size());
    EXPECT_LT(info.compressed_size, 200u);
    ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
    // Ten spare bytes let the read show it stops at the member's end, returning exactly
    // text.size().
    std::string back(text.size() + 10, '\0');
    EXPECT_EQ(unzReadCurrentFile(uf, &back[0], static_cast<unsigned>(back.size())), int(text.size()));
    back.resize(text.size());
    EXPECT_EQ(back, text);
    EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK);
    // A member that was never written must be reported as not found.
    EXPECT_EQ(unzLocateFile(uf, "levels/two.xml", 0), UNZ_END_OF_LIST_OF_FILE);
    unzClose(uf);
    std::remove(path);
    // Opening an archive that does not exist must give null.
    EXPECT_EQ(unzOpen("no such archive.zip"), nullptr);
}

// --- TinyXML --------------------------------------------------------------------

// Debian builds TinyXML with TIXML_USE_STL (and its header says so): strings
// are std::string on both platforms.
static_assert(std::is_same<decltype(std::declval<TiXmlNode>().ValueStr()), const std::string&>::value,
              "TinyXML without TIXML_USE_STL");

TEST(TinyXml, ParsesWithStlStringsAndReportsErrors)
{
    TiXmlDocument doc;
    // The entities must decode, so the tile text reads "a & b A".
    doc.Parse("<level name='one'><tile kind=\"fast\">a &amp; b &#x41;</tile><tile/></level>");
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* level = doc.RootElement();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->ValueStr(), "level");
    const std::string* name = level->Attribute(std::string("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "one");
    const TiXmlElement* tile = level->FirstChildElement("tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_STREQ(tile->GetText(), "a & b A");
    EXPECT_NE(tile->NextSiblingElement("tile"), nullptr);

    TiXmlDocument bad;
    // The tile is never closed, so the level's end tag is the error.
    bad.Parse("<level><tile></level>");
    EXPECT_TRUE(bad.Error());
    EXPECT_EQ(bad.ErrorId(), TiXmlBase::TIXML_ERROR_READING_END_TAG);
}

// --- libsndfile over libogg / libvorbis -------------------------------------------

struct MemoryFile {
    // Shared state for the virtual I/O callbacks: they read and write data at position and move it
    // along.
    Bytes data;
    sf_count_t position = 0;
};

SF_VIRTUAL_IO memoryIo()
{
    SF_VIRTUAL_IO io;
    // The lambdas capture nothing, so they convert to the plain function pointers the struct
    // holds; the file arrives through the user pointer.
    io.get_filelen = [](void* u) -> sf_count_t { return static_cast<MemoryFile*>(u)->data.size(); };
    io.seek = [](sf_count_t offset, int whence, void* u) -> sf_count_t {
        auto* m = static_cast<MemoryFile*>(u);
        // The base follows SEEK_SET, SEEK_CUR or the end of data; the new position is returned.
        sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : sf_count_t(m->data.size());
        m->position = base + offset;
        return m->position;
    };
    io.read = [](void* ptr, sf_count_t count, void* u) -> sf_count_t {
        auto* m = static_cast<MemoryFile*>(u);
        // Reads at most what lies between position and the end, never below 0: with 100 bytes at
        // position 90, a request for 20 gives 10.
        sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, m->data.size() - m->position));
        std::memcpy(ptr, m->data.data() + m->position, n);
        m->position += n;
        return n;
    };
    io.write = [](const void* ptr, sf_count_t count, void* u) -> sf_count_t {
        auto* m = static_cast<MemoryFile*>(u);
        // Writes past the end grow data to fit.
        if (m->data.size() < size_t(m->position + count)) m->data.resize(m->position + count);
        std::memcpy(m->data.data() + m->position, ptr, count);
        m->position += count;
        return count;
    };
    io.tell = [](void* u) -> sf_count_t { return static_cast<MemoryFile*>(u)->position; };
    return io;
}

// kFrames is half a second at kRate.
const int kRate = 44100, kFrames = 22050;

// kFrames of a 440 Hz sine at half scale, mono, in the given format.
MemoryFile writeSine(int format, int rate = kRate)
{
    MemoryFile file;
    SF_VIRTUAL_IO io = memoryIo();
    // For writing, the rate, channels and format have to be filled in; everything else stays zero.
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
    // A failed open returns an empty file, which the callers' empty-data checks then catch.
    if (!out) return file;
    std::vector<float> sine(kFrames);
    for (int i = 0; i < kFrames; ++i) sine[i] = 0.5f * std::sin(2 * 3.14159265f * 440 * i / rate);
    EXPECT_EQ(sf_writef_float(out, sine.data(), kFrames), kFrames);
    sf_close(out);
    // Rewound so the same MemoryFile can be read from the start.
    file.position = 0;
    return file;
}

// Every codec the game's streams may use: WAV, Ogg Vorbis, FLAC, Ogg Opus
// and MP3 (written through LAME, read through libmpg123), each written and
// read back in memory. Lossy codecs delay and smear the sine a little: its
// level is what is checked. Opus is written at 48000 Hz, one of its rates.
TEST(SndFile, EveryCodecRoundTrips)
{
    const struct {
        int format;
        int rate;
    } codecs[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate},
                  {SF_FORMAT_OGG | SF_FORMAT_VORBIS, kRate},
                  {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kRate},
                  {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
                  {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kRate}};
    for (const auto& codec : codecs) {
        // Labels every failure in the loop with the format in hex.
        SCOPED_TRACE(testing::Message() << "format " << std::hex << codec.format);
        MemoryFile file = writeSine(codec.format, codec.rate);
        ASSERT_FALSE(file.data.empty());
        SF_VIRTUAL_IO io = memoryIo();
        // For reading, the zeroed format leaves libsndfile to detect it from the data.
        SF_INFO info = {};
        SNDFILE* in = sf_open_virtual(&io, SFM_READ, &info, &file);
        ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, codec.format);
        EXPECT_EQ(info.samplerate, codec.rate);
        // Room for twice the frames, since lossy decoders can return more than were written.
        std::vector<float> back(kFrames * 2);
        const sf_count_t got = sf_readf_float(in, back.data(), back.size());
        EXPECT_GE(got, kFrames);
        double sum = 0;
        // Only the middle half, from got / 4 to 3 * got / 4 (2 * middle frames), is measured,
        // skipping the codecs' edges.
        const int middle = static_cast<int>(got) / 4;
        for (int i = middle; i < 3 * middle; ++i) sum += back[i] * back[i];
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt 2, about 0.3536.
        EXPECT_NEAR(std::sqrt(sum / (2 * middle)), 0.3536, 0.02);
        sf_close(in);
    }
}

TEST(SndFile, RefusesDataThatIsNoSound)
{
    MemoryFile file;
    // Bytes with no recognisable header must not open as any format.
    file.data.assign(4096, 0x11);
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info = {};
    EXPECT_EQ(sf_open_virtual(&io, SFM_READ, &info, &file), nullptr);
}

TEST(VorbisFile, DecodesTheOggStream)
{
    MemoryFile file = writeSine(SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // Only a read callback; with no seek callback vorbisfile handles the stream as unseekable.
    ov_callbacks callbacks = {
        [](void* ptr, size_t size, size_t count, void* u) -> size_t {
            auto* m = static_cast<MemoryFile*>(u);
            size_t n = std::min(size * count, size_t(m->data.size() - m->position));
            std::memcpy(ptr, m->data.data() + m->position, n);
            m->position += n;
            // ov_callbacks count in elements, so bytes are divided back by size.
            return n / size;
        },
        nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    ASSERT_EQ(ov_open_callbacks(&file, &vf, nullptr, 0, callbacks), 0);
    EXPECT_EQ(ov_info(&vf, -1)->rate, kRate);
    long total = 0, got;
    char buffer[4096];
    int section;
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) total += got;
    // 0 marks the end of the stream; a negative value would be an error.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(total, kFrames * 2);
    ov_clear(&vf);
}

// --- libxmp ---------------------------------------------------------------------

// A four-channel module: one looping square-wave sample, one note.
Bytes makeModule()
{
    Bytes mod(20, 0);
    const int sampleWords = 16;
    // Thirty-one sample headers of 30 bytes each; only the first describes real data.
    for (int s = 0; s < 31; ++s) {
        Bytes header(30, 0);
        if (s == 0) {
            header[22] = 0; header[23] = sampleWords;   // length in words, big-endian
            header[25] = 64;                            // volume
            header[28] = 0; header[29] = sampleWords;   // loop over the whole sample
        } else {
            header[29] = 1;
        }
        mod.insert(mod.end(), header.begin(), header.end());
    }
    mod.push_back(1);     // song length
    mod.push_back(127);
    mod.insert(mod.end(), 128, 0);
    for (char c : std::string("M.K.")) mod.push_back(c);
    // One pattern; only the first note's bytes are set, and every other entry stays zero.
    Bytes pattern(64 * 4 * 4, 0);
    const int period = 428;
    pattern[0] = period >> 8;
    pattern[1] = period & 0xff;
    pattern[2] = 1 << 4;  // sample 1
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    // Sixteen bytes of 100, then sixteen of 156, which is -100 as a signed byte: one square-wave
    // cycle.
    for (int i = 0; i < sampleWords * 2; ++i) mod.push_back(i < sampleWords ? 100 : 256 - 100);
    return mod;
}

TEST(Xmp, PlaysAModuleFromMemory)
{
    xmp_context context = xmp_create_context();
    Bytes mod = makeModule();
    ASSERT_EQ(xmp_load_module_from_memory(context, mod.data(), static_cast<long>(mod.size())), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    // Four channels, as the "M.K." signature gives.
    EXPECT_EQ(info.mod->chn, 4);
    ASSERT_EQ(xmp_start_player(context, kRate, 0), 0);
    std::vector<int16_t> buffer(4096 * 2);
    // The length is in bytes: 8192 16-bit values make 16384 bytes.
    ASSERT_EQ(xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * 2), 0), 0);
    int loud = 0;
    // Counts samples louder than 1000 either way.
    for (int16_t s : buffer) loud += std::abs(s) > 1000;
    EXPECT_GT(loud, 1000);
    xmp_end_player(context);
    xmp_release_module(context);

    const Bytes junk(2000, 0x42);
    // The context, freed of its module, is reused to show that junk is refused.
    EXPECT_NE(xmp_load_module_from_memory(context, junk.data(), static_cast<long>(junk.size())), 0);
    xmp_free_context(context);
}

// --- GoogleTest's mocking, linked from the same prefix ---------------------------------

struct Counter {
    // A one-method interface only so there is something to mock.
    virtual ~Counter() = default;
    virtual int next() = 0;
};
struct MockCounter : Counter {
    MOCK_METHOD(int, next, (), (override));
};

TEST(GoogleMock, Works)
{
    MockCounter counter;
    // Two WillOnce actions make exactly two calls expected, returning 3 then 4; their sum is 7
    // whichever call runs first.
    EXPECT_CALL(counter, next()).WillOnce(::testing::Return(3)).WillOnce(::testing::Return(4));
    EXPECT_EQ(counter.next() + counter.next(), 7);
}

}  // namespace

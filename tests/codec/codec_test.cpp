// The picture decoders, and the committed pictures they read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "ui/codec.h"
#include "ui/exception.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The program's own pictures (assets/), else the default brochure's.
Bytes read_asset(const std::string& name) {
    std::ifstream in(std::string(INFOFILE_ASSETS_DIR) + "/" + name, std::ios::binary);
    // A file in the assets folder wins over one of the same name among the brochure pictures,
    // because this second open happens after the first has failed. A successful open() also clears
    // the stream's failure state, so the check that follows reports on this attempt alone.
    if (!in) in.open(std::string(INFOFILE_BROCHURE_PICTURES_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing asset " + name);
    // The empty braces are a default istreambuf_iterator, which stands for the end of the stream,
    // so the whole file is taken byte by byte.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

enum class Kind { Jpeg, Png };

// `what` is just the label the decoder puts into its error messages. It need not match the kind of
// data, and BadInput relies on that.
ui::Pixels decode(Kind kind, const Bytes& b, const std::string& what) {
    return kind == Kind::Jpeg ? ui::decode_jpeg(b.data(), b.size(), what) : ui::decode_png(b.data(), b.size(), what);
}

// A pixel is one 0xAARRGGBB word: 0x80123456 has alpha 0x80, red 0x12, green 0x34 and blue 0x56.
int red(std::uint32_t p) { return (p >> 16) & 0xFF; }
int green(std::uint32_t p) { return (p >> 8) & 0xFF; }
int blue(std::uint32_t p) { return p & 0xFF; }
// No mask is needed here: the word is unsigned, so the shift brings in zeros and leaves 0 to 255.
int alpha(std::uint32_t p) { return p >> 24; }

// Largest per-channel distance, alpha included.
int distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    // Both bytes become int before the subtraction, so a negative difference does not wrap around.
    // 0xFFFEB453 against 0xFFFFB053 gives blue 0, green 4, red 1 and alpha 0, so the distance is
    // 4.
    for (int shift = 0; shift < 32; shift += 8) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// Whatever a test does, a bad picture must come back as ui::Exception naming it.
template <typename F>
std::string error_of(F&& f) {
    // Other exception types are left to fly on to GoogleTest, which fails the test. That is how a
    // wrong type of error is noticed.
    try {
        f();
    } catch (const ui::Exception& e) {
        return e.what();
    }
    // This text holds neither a picture name nor a reason, so callers that search the message for
    // one fail when nothing was thrown.
    return "(no exception)";
}

// --- The committed pictures ---------------------------------------------------

struct AssetCase {
    const char* file;
    Kind kind;
    int width, height;
    bool see_through;  // has fully transparent pixels
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.file; }

class Asset : public testing::TestWithParam<AssetCase> {};

TEST_P(Asset, DecodesToItsStatedSize) {
    const AssetCase& c = GetParam();
    ui::Pixels p = decode(c.kind, read_asset(c.file), c.file);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // An assertion that stops the test, since the alpha checks below mean nothing on a buffer of
    // the wrong length. The cast makes the product a size_t.
    ASSERT_EQ(p.argb.size(), std::size_t(c.width) * c.height);
    // The two flags are not opposites. A picture with half-transparent pixels but no fully clear
    // one gives false for both, and then fails whichever way see_through is set.
    const bool clear = std::any_of(p.argb.begin(), p.argb.end(), [](std::uint32_t v) { return alpha(v) == 0; });
    const bool opaque = std::all_of(p.argb.begin(), p.argb.end(), [](std::uint32_t v) { return alpha(v) == 0xFF; });
    EXPECT_EQ(clear, c.see_through);
    EXPECT_EQ(opaque, !c.see_through);
}

INSTANTIATE_TEST_SUITE_P(Committed, Asset,
                         testing::Values(AssetCase{"fondo.jpg", Kind::Jpeg, 800, 600, false},
                                         AssetCase{"botones.png", Kind::Png, 600, 96, false},
                                         AssetCase{"quit.png", Kind::Png, 17, 17, false},
                                         AssetCase{"credits.png", Kind::Png, 32, 32, true},
                                         AssetCase{"infofile.png", Kind::Png, 32, 32, true},
                                         AssetCase{"infofile-256.png", Kind::Png, 256, 256, true}),
                         [](const testing::TestParamInfo<AssetCase>& i) {
                             std::string n = i.param.file;
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // and they must differ from each other: "infofile-256.png" becomes
                             // "infofile_256_png". The cast matters because isalnum is undefined
                             // for negative char values.
                             std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return n;
                         });

// Walks the markers up to the first scan: JFIF first, one baseline frame
// header, three components, 8 bits, 800 x 600.
TEST(Background, IsBaselineJfifWithThreeComponents) {
    const Bytes b = read_asset("fondo.jpg");
    ASSERT_GE(b.size(), 4u);
    ASSERT_EQ(b[0], 0xFF);
    ASSERT_EQ(b[1], 0xD8);
    std::vector<int> markers;
    // The start-of-image marker has no length field, so the first real segment begins right after
    // its two bytes.
    std::size_t at = 2;
    bool jfif = false;
    int frames = 0;
    while (at + 4 <= b.size()) {
        ASSERT_EQ(b[at], 0xFF) << "marker expected at " << at;
        const int marker = b[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker's two. With 00
        // 10 it is 16, and the next marker lies 2 + 16 = 18 bytes further on.
        const std::size_t length = (std::size_t(b[at + 2]) << 8) | b[at + 3];
        ASSERT_LE(at + 2 + length, b.size());
        const unsigned char* seg = &b[at + 4];
        markers.push_back(marker);
        // Seven is the two length bytes plus the five of the identifier. The explicit 5 keeps the
        // closing zero byte, which a plain C string would lose.
        if (markers.size() == 1) jfif = marker == 0xE0 && length >= 7 && std::string(seg, seg + 5) == std::string("JFIF\0", 5);
        // C0 to CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            ++frames;
            EXPECT_EQ(marker, 0xC0) << "only a baseline frame header is expected";
            EXPECT_EQ(seg[0], 8);                       // bits per sample
            // Sizes are big-endian too: 600 is stored as 02 58 and 800 as 03 20.
            EXPECT_EQ((seg[1] << 8) | seg[2], 600);     // height
            EXPECT_EQ((seg[3] << 8) | seg[4], 800);     // width
            EXPECT_EQ(seg[5], 3);                       // components
        }
        // Compressed data follows the scan header and has no segment lengths, so the walk cannot
        // go on. The marker was stored before this break, which lets the check on markers.back()
        // tell a scan reached from a file that ran out.
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    EXPECT_TRUE(jfif) << "the first segment must be the JFIF APP0";
    EXPECT_EQ(frames, 1);
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.back(), 0xDA);
    // The file must close with the end-of-image marker, with no bytes after it.
    EXPECT_EQ(b[b.size() - 2], 0xFF);
    EXPECT_EQ(b[b.size() - 1], 0xD9);
}

// Where the window puts things on the picture: the section buttons sit on
// the band, the page text is drawn in black over the middle, the link's hot
// spot lies over the logo.
TEST(Background, LeavesRoomForWhatIsDrawnOverIt) {
    const ui::Pixels p = decode(Kind::Jpeg, read_asset("fondo.jpg"), "fondo.jpg");
    const std::uint32_t band = 0xFFFEB453;
    // The tolerance of 8 leaves room for JPEG's small colour errors. ASSERT stops at the first
    // stray pixel, where EXPECT could report thousands.
    for (int y = 102; y <= 454; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_LE(distance(p.at(x, y), band), 8) << "band at " << x << "," << y;
    // Taking the smallest of the three channels demands that red, green and blue are each at least
    // 0xE0, so a bright but saturated colour fails as well.
    for (int y = 97; y <= 520; ++y)
        for (int x = 201; x <= 745; ++x)
            ASSERT_GE(std::min({red(p.at(x, y)), green(p.at(x, y)), blue(p.at(x, y))}), 0xE0) << "content area at " << x << "," << y;
    // The logo: something clearly not band-coloured in its corner.
    int logo = 0;
    // Each comparison adds 0 or 1, so this counts pixels: more than 60 of the 56 x 24 = 1344 in
    // the corner must differ clearly from the band.
    for (int y = 576; y < 600; ++y)
        for (int x = 744; x < 800; ++x) logo += distance(p.at(x, y), band) > 48;
    EXPECT_GT(logo, 60);
}

TEST(ButtonStrip, KeysOnlyTheBottomLeftPixelOfEachImage) {
    const ui::Pixels p = decode(Kind::Png, read_asset("botones.png"), "botones.png");
    ASSERT_EQ(p.width, 600);
    ASSERT_EQ(p.height, 96);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The strip holds eight images of 150 x 48, four to a row, so the keys sit at x = 0,
            // 150, 300, 450 and y = 47, 95. The pixel at 300,95 belongs to image 1 * 4 + 2 = 6.
            const bool key = x % 150 == 0 && y % 48 == 47;
            if (key) {
                EXPECT_EQ(p.at(x, y), 0xFF000000u) << "image " << (y / 48) * 4 + x / 150;
            } else {
                ASSERT_NE(p.at(x, y), 0xFF000000u) << "stray key colour at " << x << "," << y;
            }
        }
}

// Each highlight image is its sharp image softened: close in colour, but
// with much less contrast between neighbouring pixels.
TEST(ButtonStrip, HighlightImagesAreSoftenedCopies) {
    const ui::Pixels p = decode(Kind::Png, read_asset("botones.png"), "botones.png");
    // Images are numbered row by row: image 5 is column 1 of row 1, so it starts at 150,48.
    auto origin = [](int i) { return std::pair{(i % 4) * 150, (i / 4) * 48}; };
    // Sums the distance from each pixel to its right and lower neighbours. The loops stop one
    // short of the image's last row and column, so that x + 1 and y + 1 never reach into the next
    // image.
    auto roughness = [&](int i) {
        auto [ox, oy] = origin(i);
        long sum = 0;
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 149; ++x) {
                sum += distance(p.at(ox + x, oy + y), p.at(ox + x + 1, oy + y));
                sum += distance(p.at(ox + x, oy + y), p.at(ox + x, oy + y + 1));
            }
        return sum;
    };
    // Even numbers are the sharp images and the odd number after each is its softened partner: 0
    // and 1, 2 and 3, and so on.
    for (int sharp = 0; sharp < 8; sharp += 2) {
        SCOPED_TRACE("images " + std::to_string(sharp) + " and " + std::to_string(sharp + 1));
        auto [sx, sy] = origin(sharp);
        auto [bx, by] = origin(sharp + 1);
        long changed = 0, total = 0;
        // Row 47 is left out because it holds the key pixel.
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 150; ++x) {
                const int d = distance(p.at(sx + x, sy + y), p.at(bx + x, by + y));
                changed += d > 24;
                total += d;
            }
        EXPECT_GT(changed, 300) << "the highlight must look different under the pointer";
        // An average over the 7050 compared pixels, in whole numbers: the total must stay below 24
        // * 7050 = 169200.
        EXPECT_LT(total / (47 * 150), 24) << "but still be the same tab";
        // Asks for less than 60% of the sharp image's roughness without using fractions: for
        // 100000 the softened one must stay under 60000.
        EXPECT_LT(roughness(sharp + 1) * 10, roughness(sharp) * 6);
    }
}

// Pixel for pixel: '#' black, '.' the grey that the button keys out.
TEST(QuitGlyph, IsATwoPixelCrossOnTheKeyGrey) {
    const char* const expected[17] = {
        ".................",  //
        ".................",  //
        ".................",  //
        ".................",  //
        ".....##....##....",  // row 4
        "......##..##.....",  //
        ".......####......",  //
        "........##.......",  //
        ".......####......",  //
        "......##..##.....",  //
        ".....##....##....",  // row 10
        ".................",  //
        ".................",  //
        ".................",  //
        ".................",  //
        ".................",  //
        ".................",  //
    };
    const ui::Pixels p = decode(Kind::Png, read_asset("quit.png"), "quit.png");
    ASSERT_EQ(p.width, 17);
    ASSERT_EQ(p.height, 17);
    // PNG loses nothing, so the match is exact, alpha included. An in-between shade, such as
    // smoothed edges would bring, fails.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ(p.at(x, y), expected[y][x] == '#' ? 0xFF000000u : 0xFFD4D0C8u) << "at " << x << "," << y;
}

// --- Decoding, on pictures made here -------------------------------------------

Bytes encode_png(int w, int h, int format, const std::vector<unsigned char>& pixels) {
    png_image img{};
    // libpng's simplified interface wants the structure zeroed and the version set before any
    // call.
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = format;
    png_alloc_size_t size = 0;
    // With no buffer given, this call just works out the size needed; the next one writes. The row
    // stride of 0 means the rows are packed without gaps.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), 0, nullptr)) throw std::runtime_error(img.message);
    Bytes out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), 0, nullptr)) throw std::runtime_error(img.message);
    // The second call puts the number of bytes actually written into size, so the buffer is
    // trimmed to that.
    out.resize(size);
    return out;
}

Bytes encode_jpeg(int w, int h, int components, const std::vector<unsigned char>& pixels, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, because creation can
    // already report an error through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null buffer makes jpeg_mem_dest allocate its own with malloc and replace it as the output
    // grows. Pointer and size are final after jpeg_finish_compress, and the buffer is then ours to
    // free.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    // The input colour space must be set before jpeg_set_defaults, which derives the file's colour
    // space from it. Quality and progression come afterwards, or the defaults would overwrite
    // them.
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline itself. For a 16-pixel RGB picture, row 2 starts
    // at byte 2 * 16 * 3 = 96.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[std::size_t(c.next_scanline) * w * components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buf, buf + size);
    std::free(buf);
    return out;
}

// Channel order and alpha: straight alpha comes through untouched.
TEST(DecodePng, KeepsColourAndAlphaExactly) {
    const std::vector<unsigned char> rgba{0xFF, 0x00, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x80,  //
                                          0x00, 0x00, 0xFF, 0x00, 0xFD, 0xE1, 0xAF, 0xFF};
    const Bytes png = encode_png(2, 2, PNG_FORMAT_RGBA, rgba);
    const ui::Pixels p = ui::decode_png(png.data(), png.size(), "made.png");
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(p.at(1, 0), 0x80123456u);
    // The colour under a fully transparent pixel cannot be seen, so just its alpha is checked.
    EXPECT_EQ(alpha(p.at(0, 1)), 0);
    EXPECT_EQ(p.at(1, 1), 0xFFFDE1AFu);
}

TEST(DecodePng, GivesPicturesWithoutAlphaFullOpacity) {
    const std::vector<unsigned char> rgb{0xD4, 0xD0, 0xC8, 0x01, 0x02, 0x03};
    const Bytes png = encode_png(2, 1, PNG_FORMAT_RGB, rgb);
    const ui::Pixels p = ui::decode_png(png.data(), png.size(), "rgb.png");
    EXPECT_EQ(p.at(0, 0), 0xFFD4D0C8u);
    EXPECT_EQ(p.at(1, 0), 0xFF010203u);
    // One grey byte must be spread over all three colour channels: 0x7F becomes 0xFF7F7F7F.
    const std::vector<unsigned char> grey{0x00, 0x7F, 0xFF};
    const Bytes gpng = encode_png(3, 1, PNG_FORMAT_GRAY, grey);
    const ui::Pixels g = ui::decode_png(gpng.data(), gpng.size(), "grey.png");
    EXPECT_EQ(g.at(0, 0), 0xFF000000u);
    EXPECT_EQ(g.at(1, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(g.at(2, 0), 0xFFFFFFFFu);
}

struct JpegCase {
    const char* name;
    int components;
    bool progressive;
    // Must hold exactly `components` bytes, since encode_jpeg steps through the repeated pixels by
    // that number.
    std::vector<unsigned char> colour;  // one pixel, repeated over 16 x 16
    std::uint32_t expected;
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

class DecodeJpeg : public testing::TestWithParam<JpegCase> {};

// Flat pictures survive JPEG nearly unchanged, so the colour shows whether
// red and blue land in the right bytes and alpha is filled in.
TEST_P(DecodeJpeg, FillsOpaqueArgb) {
    const JpegCase& c = GetParam();
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), c.colour.begin(), c.colour.end());
    const Bytes jpeg = encode_jpeg(16, 16, c.components, pixels, c.progressive);
    const ui::Pixels p = ui::decode_jpeg(jpeg.data(), jpeg.size(), c.name);
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 16);
    for (std::uint32_t v : p.argb) {
        ASSERT_EQ(alpha(v), 0xFF);
        ASSERT_LE(distance(v, c.expected), 3) << std::hex << v;
    }
}

// Red and blue would turn into each other if the byte order were reversed. Orange covers the
// progressive form, and grey a file with a single component that must still fill three channels.
INSTANTIATE_TEST_SUITE_P(Kinds, DecodeJpeg,
                         testing::Values(JpegCase{"red", 3, false, {0xFF, 0x00, 0x00}, 0xFFFF0000},
                                         JpegCase{"blue", 3, false, {0x00, 0x00, 0xFF}, 0xFF0000FF},
                                         JpegCase{"orange", 3, true, {0xFE, 0xB4, 0x53}, 0xFFFEB453},
                                         JpegCase{"grey", 1, false, {0x80}, 0xFF808080}),
                         [](const testing::TestParamInfo<JpegCase>& i) { return std::string(i.param.name); });

// --- Bad input --------------------------------------------------------------------

// The PNG chunk checksum, so a doctored header still passes its check.
std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The low bit decides whether the polynomial is mixed in: 0 - 1 gives a mask of all ones,
        // 0 - 0 a mask of zeros, so no branch is needed.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// Takes its argument by value, so the caller's bytes stay whole. `keep` must not exceed the size,
// or resize would append zeros instead of cutting.
Bytes cut(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}

struct BadCase {
    const char* name;
    Kind kind;
    // A function rather than the bytes themselves, so the assets are read when the test runs, not
    // while the cases are being registered.
    Bytes (*bytes)();
    const char* reason;  // part of the expected message; never empty, which any message contains
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, ThrowsNamingThePicture) {
    const BadCase& c = GetParam();
    ASSERT_NE(std::string(c.reason), "");
    // Made outside error_of, so trouble in preparing the input is not taken for the decoder's
    // answer.
    const Bytes b = c.bytes();
    const std::string message = error_of([&] { decode(c.kind, b, "fondo.jpg"); });
    EXPECT_NE(message.find("picture 'fondo.jpg': "), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        BadCase{"EmptyJpeg", Kind::Jpeg, [] { return Bytes{}; }, "no data"},
        BadCase{"EmptyPng", Kind::Png, [] { return Bytes{}; }, "no data"},
        BadCase{"GarbageJpeg", Kind::Jpeg, [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; },
                "starts with 0x68 0x65"},
        BadCase{"GarbagePng", Kind::Png, [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }, "PNG"},
        BadCase{"PngGivenToJpeg", Kind::Jpeg, [] { return read_asset("quit.png"); }, "starts with 0x89 0x50"},
        BadCase{"JpegGivenToPng", Kind::Png, [] { return read_asset("fondo.jpg"); }, "PNG"},
        BadCase{"JpegHeaderOnly", Kind::Jpeg, [] { return cut(read_asset("fondo.jpg"), 300); }, "premature end"},
        BadCase{"JpegCutInHalf", Kind::Jpeg, [] { Bytes b = read_asset("fondo.jpg"); return cut(b, b.size() / 2); },
                "premature end"},
        BadCase{"JpegWithoutEnd", Kind::Jpeg, [] { Bytes b = read_asset("fondo.jpg"); return cut(b, b.size() - 2); }, "premature end"},
        BadCase{"PngSignatureOnly", Kind::Png, [] { return cut(read_asset("botones.png"), 8); }, "read beyond end of data"},
        BadCase{"PngCutInHalf", Kind::Png, [] { Bytes b = read_asset("botones.png"); return cut(b, b.size() / 2); }, "read beyond end of data"},
        BadCase{"PngHugeHeader", Kind::Png,
                [] {
                    // A valid 1 x 1 picture whose header then claims 60000 x 60000.
                    Bytes b = encode_png(1, 1, PNG_FORMAT_GRAY, {0});
                    // After the 8-byte signature come the header chunk's length and type, 4 bytes
                    // each, so width is at 16 and height at 20. 60000 is 0xEA60, stored high byte
                    // first.
                    for (int i : {16, 20}) b[i] = 0, b[i + 1] = 0, b[i + 2] = 0xEA, b[i + 3] = 0x60;
                    // The checksum covers the chunk's type and its 13 data bytes but not the
                    // length: 17 bytes from offset 12. It is stored right behind them, at 12 + 17
                    // = 29.
                    const std::uint32_t crc = crc32(&b[12], 17);
                    for (int i = 0; i < 4; ++i) b[29 + i] = (crc >> (24 - 8 * i)) & 0xFF;
                    return b;
                },
                "unreasonable size"}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Cut anywhere, every committed picture is refused cleanly.
TEST(BadInput, EveryCutOfEveryPictureIsRefused) {
    for (auto [file, kind] : {std::pair{"fondo.jpg", Kind::Jpeg}, {"botones.png", Kind::Png}, {"credits.png", Kind::Png}}) {
        const Bytes whole = read_asset(file);
        for (int k = 1; k < 32; ++k) {
            // k stops at 31, so at least one byte is missing from each cut.
            const std::size_t keep = whole.size() * k / 32;
            const std::string message = error_of([&] { decode(kind, cut(whole, keep), file); });
            // Just the name is looked for, as the reason may vary with where the cut falls.
            EXPECT_NE(message.find(std::string("picture '") + file + "'"), std::string::npos)
                << file << " cut to " << keep << " bytes: " << message;
        }
    }
}

// Damage inside the data either decodes to a picture of the right size or
// is refused; it never escapes as anything else.
TEST(BadInput, DamagedDataNeverEscapesAsAnythingElse) {
    for (auto [file, kind] : {std::pair{"fondo.jpg", Kind::Jpeg}, {"botones.png", Kind::Png}}) {
        const Bytes whole = read_asset(file);
        for (int k = 1; k < 64; ++k) {
            Bytes b = whole;
            const std::size_t at = b.size() * k / 64;
            // XOR with a value other than zero is sure to change the byte. In a file of 6400
            // bytes, k = 32 damages bytes 3200 and 1601.
            b[at] ^= 0x5A;
            b[at / 2 + 1] ^= 0xFF;
            // Both a decoded picture and a ui::Exception count as success. Another exception type
            // passes this handler and fails the test.
            try {
                const ui::Pixels p = decode(kind, b, file);
                EXPECT_EQ(p.argb.size(), std::size_t(p.width) * p.height);
            } catch (const ui::Exception&) {
            }
        }
    }
}

}  // namespace

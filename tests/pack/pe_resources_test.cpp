// The PE resource writer on a small program made here (one code section, no
// resources): what it refuses to rewrite, and that what it writes reads
// back through its own reader when written over again. The real Windows
// players, read back by an independent reader, are export_windows.sh's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/brochure/pe_resources.h"
#include "ui/exception.h"

namespace {

using brochure::pe::VersionInfo;

std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
}

constexpr std::size_t kPe = 0x80, kOptional = kPe + 24, kTable = kOptional + 240;

// A PE32+ program: headers in 0x200 bytes, one section of 0x200 bytes.
std::string tiny_program() {
    std::string b(0x400, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, kPe);
    b.replace(kPe, 4, std::string("PE\0\0", 4));
    put32(b, kPe + 4, 0x8664 | 1u << 16);  // machine, one section
    put32(b, kPe + 20, 240 | 0x22u << 16);  // optional header size, characteristics
    put32(b, kOptional, 0x20B);
    put32(b, kOptional + 32, 0x1000);  // section alignment
    put32(b, kOptional + 36, 0x200);   // file alignment
    put32(b, kOptional + 56, 0x2000);  // image size
    put32(b, kOptional + 60, 0x200);   // header size
    put32(b, kOptional + 108, 16);     // data directories
    b.replace(kTable, 5, ".text");
    put32(b, kTable + 8, 0x200);
    put32(b, kTable + 12, 0x1000);
    put32(b, kTable + 16, 0x200);
    put32(b, kTable + 20, 0x200);
    return b;
}

// A square PNG's first bytes: enough for the icon's entry.
std::string png_header(unsigned size) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int twice = 0; twice < 2; ++twice)
        for (int k = 3; k >= 0; --k) b += static_cast<char>(size >> (8 * k) & 0xFF);
    return b + std::string(20, 'x');
}

VersionInfo names() {
    VersionInfo v;
    v.product_name = "Faro Pixel 2027";
    v.version = "2.7.1";
    return v;
}

TEST(PeResources, WritesANewLastSectionThatReadsBackWhenWrittenAgain) {
    const std::string once = brochure::pe::with_resources(tiny_program(), {png_header(32)}, names());
    EXPECT_EQ(get32(once, kPe + 4) >> 16, 2u) << "one section more";
    const std::size_t added = kTable + 40;
    EXPECT_EQ(once.substr(added, 5), ".rsrc");
    EXPECT_EQ(get32(once, added + 12), 0x2000u) << "after the code section in memory";
    EXPECT_EQ(get32(once, added + 20), 0x400u) << "after it in the file";
    EXPECT_EQ(get32(once, kOptional + 112 + 16), 0x2000u) << "the resource directory points at it";
    EXPECT_EQ(get32(once, kOptional + 56), 0x3000u) << "the image size covers it";
    EXPECT_EQ(once.size() % 0x200, 0u);

    // Written again over its own output: its reader takes its writer's tree.
    const std::string twice = brochure::pe::with_resources(once, {png_header(32), png_header(256)}, names());
    EXPECT_EQ(get32(twice, kPe + 4) >> 16, 3u);
    EXPECT_EQ(twice.substr(kTable + 80, 5), ".rsrc");
    EXPECT_EQ(twice.substr(kTable + 40, 6), ".rsrc~") << "the old one renamed, unpointed";
}

TEST(PeResources, RefusesWhatItCannotRewriteSafely) {
    struct Case {
        const char* what;
        void (*damage)(std::string&);
        const char* message;
    };
    const Case cases[] = {
        {"not a program", [](std::string& b) { b[0] = 'X'; }, "not a Windows program"},
        {"bytes after its sections", [](std::string& b) { b += "PACK"; }, "bytes after its last section"},
        {"signed", [](std::string& b) { put32(b, kOptional + 112 + 4 * 8 + 4, 16); }, "signed"},
        {"no room for a section header", [](std::string& b) { put32(b, kOptional + 60, kTable + 40); }, "no room"},
        {"a section past its end", [](std::string& b) { put32(b, kTable + 16, 0x400); }, "past its end"},
        {"the PE header past its end", [](std::string& b) { put32(b, 0x3C, 0xFFFFFFF0u); }, "past its end"},
    };
    for (const Case& c : cases) {
        std::string program = tiny_program();
        c.damage(program);
        try {
            brochure::pe::with_resources(program, {png_header(32)}, names());
            ADD_FAILURE() << c.what << ": rewritten";
        } catch (const ui::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(PeResources, IcoFileEntriesPointAtEachPicture) {
    const std::string a = png_header(32), b = png_header(256);
    const std::string ico = brochure::pe::make_ico({a, b});
    EXPECT_EQ(get32(ico, 0), 0x10000u);  // reserved, icon
    EXPECT_EQ(static_cast<unsigned char>(ico[6]), 32);
    EXPECT_EQ(static_cast<unsigned char>(ico[6 + 16]), 0) << "256 is written 0";
    EXPECT_EQ(get32(ico, 6 + 12), 6u + 32);
    EXPECT_EQ(get32(ico, 6 + 16 + 12), 6u + 32 + a.size());
    EXPECT_EQ(ico.substr(6 + 32 + a.size()), b);
}

}  // namespace

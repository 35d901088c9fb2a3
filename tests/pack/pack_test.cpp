// The brochure pack: what the tool writes the player reads back, and a pack
// damaged in any of the ways a cut download, a careless edit or a hostile
// author would damage it is refused with its reason, before anything is
// read from outside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "brochure/pack.h"
#include "brochure/pack_file.h"

namespace {

using namespace brochure::pack;

// The start of a PNG: what the reader looks at of a picture.
std::string png_header(std::uint32_t w, std::uint32_t h) {
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. These 16 bytes come first, so the width takes bytes 16 to 19 and the height 20 to 23.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the highest byte first, so the shifts run from 24 down to 0: a width
    // of 600 (0x258) becomes 00 00 02 58.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
    // Five bytes finish the header's fields, making 29 in all. No checksum and no picture data
    // follow, so this serves a reader of dimensions, not a decoder.
    return s + std::string("\x08\x06\0\0\0", 5);
}

// A JPEG up to its frame header.
std::string jpeg_header(std::uint16_t w, std::uint16_t h) {
    // Again an explicit length, since zero bytes lie inside. The 13 bytes end just before the
    // height, which puts the height at 13 and 14 and the width at 15 and 16; the wrong-size case
    // below relies on that.
    std::string s("\xFF\xD8\xFF\xE0\x00\x04..\xFF\xC0\x00\x0B\x08", 13);
    // A JPEG frame header gives the height before the width, the reverse of PNG, hence {h, w}.
    for (std::uint16_t v : {h, w}) {
        s.push_back(static_cast<char>(v >> 8));
        s.push_back(static_cast<char>(v & 0xFF));
    }
    return s + std::string("\x01\x01\x11\x00", 4);
}

// One input of each kind the tests use. The order matters: tests below reach the resource as index
// 0, the background as index 1 and drop the link with pop_back().
std::vector<Input> good_inputs() {
    return {
        {"InfofileForm.json", Kind::Resource, R"({"settings": {}, "children": [{"a": [1, 2]}]})"},
        {"fondo.jpg", Kind::Background, jpeg_header(800, 600)},
        {"botones.png", Kind::Buttons, png_header(600, 96)},
        {"credits.png", Kind::Credits, png_header(32, 32)},
        {"infofile.png", Kind::Icon, png_header(32, 32)},
        {"enlace.png", Kind::Link, png_header(56, 24)},
    };
}
// The damage cases search the written pack for pieces of these values, such as "music=invkp3.it"
// and "Kelvora Party", so a change here must be carried over there.
const Names kNames{"kelvora-party-3", "Kelvora Party 3", "1.0.0", "invkp3.it"};

// Only a view: the string must outlive the span and stay unchanged while it is used, so a
// temporary may be passed only within a single call.
std::span<const unsigned char> span_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Pack numbers have their lowest byte first, so this starts at the eighth byte and shifts each
// earlier one in below it. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the rest.
std::uint64_t get64(const std::string& s, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}
// Overwrites four bytes in place, lowest first: 600 is stored as 58 02 00 00. The pack's length
// never changes, so a case damages just the field it aims at.
void set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The low half goes first, matching get64(): the cast drops the upper 32 bits, and the shift
// brings them down for the second half.
void set64(std::string& s, std::size_t at, std::uint64_t v) {
    set32(s, at, static_cast<std::uint32_t>(v));
    set32(s, at + 4, static_cast<std::uint32_t>(v >> 32));
}
// Table rows follow the header directly and have a fixed size, so row(3) + 7 in the cases below is
// a cut seven bytes into the fourth row.
std::size_t row(int i) { return kHeaderBytes + static_cast<std::size_t>(i) * kEntryBytes; }
// The row of the entry named `name` in a pack written by write().
int row_of(const std::string& pack, const std::string& name) {
    // Comparing one byte more than the name takes in its closing zero, so a longer name that
    // merely starts the same does not match.
    for (int i = 0; i < 16; ++i)
        if (pack.compare(row(i), name.size() + 1, name.c_str(), name.size() + 1) == 0) return i;
    // Fails the test without stopping it; the caller then goes on with row 0.
    ADD_FAILURE() << name << " is not in the pack";
    return 0;
}
// Replaces the whole 40-byte name field, padded with zeros, so nothing of the old name remains and
// no later byte moves. Afterwards row_of() finds the entry only under its new name.
void rename_entry(std::string& pack, const std::string& from, const std::string& to) {
    const std::size_t at = row(row_of(pack, from));
    std::string field = to;
    field.resize(40, '\0');
    pack.replace(at, 40, field);
}

// A round trip in memory. Contents are compared byte by byte, so a wrong offset or size in the
// table would show even where the names and kinds agree.
TEST(Pack, WhatIsWrittenIsReadBack) {
    const std::string bytes = write(good_inputs(), kNames);
    std::string why;
    const auto pack = read(span_of(bytes), why);
    // Must be an ASSERT: everything after it dereferences the result, which is empty when the pack
    // is refused.
    ASSERT_TRUE(pack) << why;
    // The writer adds one entry of its own to those it is given.
    EXPECT_EQ(pack->entries.size(), good_inputs().size() + 1);
    for (const Input& in : good_inputs()) {
        const Entry* e = pack->find(in.name);
        ASSERT_NE(e, nullptr) << in.name;
        EXPECT_EQ(e->kind, in.kind);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->bytes.data()), e->bytes.size()), in.bytes);
    }
    EXPECT_EQ(pack->of(Kind::Icon).name, "infofile.png");
    EXPECT_EQ(pack->names.id, kNames.id);
    EXPECT_EQ(pack->names.name, kNames.name);
    EXPECT_EQ(pack->names.version, kNames.version);
    EXPECT_EQ(pack->names.music, kNames.music);
    EXPECT_EQ(pack->find("quit.png"), nullptr);
}

// Each case takes the good pack's bytes and damages them; the reader must
// refuse it with a reason that has `says` in it.
struct Damage {
    // Names the case in a failure's trace.
    const char* what;
    // Changes a private copy of the good pack in place, and may shorten it.
    std::function<void(std::string&)> apply;
    const char* says;
};

const std::vector<Damage>& damages() {
    // Offsets used below: the header has the version at 8, the entry count at 12 and the pack's
    // size at 16, and the pack's last 8 bytes repeat that size. Within a row the name is at 0, the
    // kind at 40, the entry's size at 44 and its offset at 48. Most cases change one field and
    // keep the length, so that the intended check is the one that answers.
    static const std::vector<Damage> all = {
        {"cut to its header", [](std::string& p) { p.resize(kHeaderBytes); }, "cut short"},
        {"cut inside its table", [](std::string& p) { p.resize(row(3) + 7); }, "cut or joined"},
        {"cut inside the pictures", [](std::string& p) { p.resize(p.size() - 40); }, "cut or joined"},
        {"cut before its trailer's last byte", [](std::string& p) { p.pop_back(); }, "cut or joined"},
        {"another file's bytes", [](std::string& p) { p.replace(0, 8, "\x7f" "ELF\2\1\1\0"); }, "not a brochure pack"},
        {"a later version", [](std::string& p) { set32(p, 8, kVersion + 1); }, "version 2"},
        {"no entries", [](std::string& p) { set32(p, 12, 0); }, "0 entries"},
        {"four billion entries", [](std::string& p) { set32(p, 12, 0xFFFFFFFFu); }, "4294967295 entries"},
        {"a table past the end", [](std::string& p) { set32(p, 12, kMaxEntries); }, "table runs past"},
        {"the header's size past the end",
         [](std::string& p) { set64(p, 16, p.size() + 1); }, "cut or joined"},
        {"the trailer's size not the header's",
         [](std::string& p) { set64(p, p.size() - 8, p.size() - 1); }, "end is damaged"},
        {"an entry's size past the end",
         [](std::string& p) { set32(p, row(row_of(p, "fondo.jpg")) + 44, 0x7FFFFF); }, "lies outside the pack"},
        {"an entry's size above its kind's limit",
         [](std::string& p) { set32(p, row(row_of(p, "fondo.jpg")) + 44, 0xFFFFFFFFu); }, "more than the"},
        {"an entry's offset in the table",
         [](std::string& p) { set64(p, row(row_of(p, "botones.png")) + 48, 0); }, "lies outside the pack"},
        {"an entry's offset past the end",
         [](std::string& p) { set64(p, row(row_of(p, "botones.png")) + 48, 0xFFFFFFFFFFFFFFF0ull); },
         "lies outside the pack"},
        {"two entries over the same bytes",
         [](std::string& p) {
             // Both icons are 32 x 32 and have identical bytes, so the redirected entry still
             // passes as a picture of the right size; only the overlap gives it away.
             set64(p, row(row_of(p, "infofile.png")) + 48, get64(p, row(row_of(p, "credits.png")) + 48));
         },
         "overlap"},
        {"a name leaving the pack", [](std::string& p) { rename_entry(p, "fondo.jpg", "../fondo.jpg"); }, "plain file name"},
        {"a name with a folder", [](std::string& p) { rename_entry(p, "fondo.jpg", "pictures/fondo.jpg"); }, "plain file name"},
        {"a name from the root", [](std::string& p) { rename_entry(p, "fondo.jpg", "/etc/passwd"); }, "plain file name"},
        {"a name without its end",
         [](std::string& p) { p.replace(row(row_of(p, "fondo.jpg")), 40, std::string(40, 'a')); }, "plain file name"},
        {"bytes hidden after a name's end",
         [](std::string& p) { p[row(row_of(p, "fondo.jpg")) + 30] = 'x'; }, "plain file name"},
        {"two entries of one name", [](std::string& p) { rename_entry(p, "credits.png", "infofile.png"); }, "two entries named"},
        {"an unknown kind", [](std::string& p) { set32(p, row(row_of(p, "fondo.jpg")) + 40, 99); }, "unknown kind"},
        {"two backgrounds and no buttons",
         [](std::string& p) { set32(p, row(row_of(p, "botones.png")) + 40, 2); }, "two background"},
        {"a background of the wrong size",
         [](std::string& p) {
             // The stored offset counts from the start of the pack, so it indexes the string
             // directly.
             const std::size_t at = get64(p, row(row_of(p, "fondo.jpg")) + 48);
             p[at + 14] = 0x59;  // height 600 (0x0258) -> 601
         },
         "is 800 x 601, not 800 x 600"},
        {"an icon of the wrong size",
         [](std::string& p) {
             // Bytes 16 to 19 of the picture are its width, highest first, so byte 19 alone turns
             // 32 into 64.
             const std::size_t at = get64(p, row(row_of(p, "infofile.png")) + 48);
             p[at + 19] = 64;  // width 32 -> 64
         },
         "64 x 32, not 32 x 32"},
        {"a picture that is no picture",
         [](std::string& p) { p[get64(p, row(row_of(p, "botones.png")) + 48) + 1] = 'Q'; }, "not a PNG picture"},
        {"a picture of another kind", [](std::string& p) { rename_entry(p, "botones.png", "botones.gif"); }, "neither .png nor .jpg"},
        {"music named outside the folder",
         [](std::string& p) {
             // Both texts are 15 characters long, so no size or offset in the pack changes and the
             // name itself is what gets refused.
             const std::size_t at = p.find("music=invkp3.it");
             p.replace(at, 15, "music=../../x.i");
         },
         "music's name"},
        {"a name that is not known",
         [](std::string& p) { p.replace(p.find("version="), 8, "vurzion="); }, "no known name"},
        {"a control character in a name",
         [](std::string& p) { p[p.find("Kelvora Party")] = '\x1b'; }, "not plain text"},
    };
    return all;
}

// Checks the reason as well as the refusal: a pack turned down by some other check than the
// intended one fails here too. The EXPECTs let the remaining cases run after a failure.
TEST(Pack, ADamagedPackIsRefusedWithItsReason) {
    const std::string good = write(good_inputs(), kNames);
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.what);
        std::string bytes = good;
        d.apply(bytes);
        // On the heap, exactly as long as the pack: AddressSanitizer sees any read past it.
        std::vector<unsigned char> exact(bytes.begin(), bytes.end());
        std::string why;
        const auto pack = read(std::span<const unsigned char>(exact.data(), exact.size()), why);
        EXPECT_FALSE(pack);
        EXPECT_NE(why.find(d.says), std::string::npos) << why;
    }
}

TEST(Pack, AResourceNestedTooDeepIsRefused) {
    std::vector<Input> inputs = good_inputs();
    const int deep = kMaxResourceDepth + 1;
    // The brackets balance, so the depth, one above the limit, is the only thing wrong with the
    // text.
    inputs[0].bytes = std::string(deep, '[') + std::string(deep, ']');
    EXPECT_THROW(write(inputs, kNames), std::runtime_error);
    // Brackets inside strings are text, not nesting.
    inputs[0].bytes = "{\"a\": \"" + std::string(1000, '[') + "\"}";
    EXPECT_NO_THROW(write(inputs, kNames));
}

// The writer reports by throwing, where read() returns nothing and fills in a reason. Each attempt
// starts from fresh inputs or names, so one fault cannot hide behind the one before.
TEST(Pack, TheWriterRefusesWhatTheReaderWould) {
    std::vector<Input> inputs = good_inputs();
    inputs[1].name = "../fondo.jpg";
    EXPECT_THROW(write(inputs, kNames), std::runtime_error);
    inputs = good_inputs();
    inputs.pop_back();  // no link
    EXPECT_THROW(write(inputs, kNames), std::runtime_error);
    Names names = kNames;
    names.music = "music/x.it";
    EXPECT_THROW(write(good_inputs(), names), std::runtime_error);
    names.music = "";  // no music at all is a brochure too
    EXPECT_NO_THROW(write(good_inputs(), names));
}

// A file on disk: the pack found from its end, after whatever comes first.
class PackOnDisk : public testing::Test {
protected:
    // The process number keeps test processes running at the same time off each other's file.
    // Tests within one process share the path, which is why TearDown() removes it.
    std::string path = testing::TempDir() + "pack_test_" + std::to_string(::getpid()) + ".bin";
    void TearDown() override { ::unlink(path.c_str()); }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next line opens it.
    void put(const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
};

TEST_F(PackOnDisk, IsFoundAtTheEndOfAProgramMappedOrCopied) {
    // With 4096-byte pages, 100003 is 24 pages and 1699 bytes, so the pack starts in the middle of
    // a page. A mapping can begin only on a page boundary, so the reader has to allow for the
    // difference.
    const std::string program(100003, '\x90');  // not a multiple of a page
    put(program + write(good_inputs(), kNames));
    for (PackFile::How how : {PackFile::How::Map, PackFile::How::Copy}) {
        PackFile file;
        std::string why;
        ASSERT_EQ(file.open(path, how, why), PackFile::Result::Ok) << why;
        EXPECT_EQ(file.pack().names.music, "invkp3.it");
        EXPECT_EQ(file.pack().find("credits.png")->bytes.size(), png_header(32, 32).size());
    }
}

// What is left of a pack appended and cut: bytes past the program's own end.
TEST_F(PackOnDisk, TellsAProgramThatGoesOnPastItsEnd) {
    // The running test is itself a real program file, so its true end can be worked out from its
    // own headers.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string program((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    ASSERT_GT(program.size(), 4096u);
    put(program);
    EXPECT_FALSE(has_bytes_past_program(path));
    // The first 100 bytes of a pack lack its trailer, so only their place after the program's end
    // can betray them.
    put(program + write(good_inputs(), kNames).substr(0, 100));
    EXPECT_TRUE(has_bytes_past_program(path));
    put(program.substr(0, program.size() - 1));  // cut inside the program itself
    EXPECT_FALSE(has_bytes_past_program(path));
    put(std::string(5000, 'x'));  // no program at all
    EXPECT_FALSE(has_bytes_past_program(path));
}

TEST_F(PackOnDisk, TellsNoFileNoPackAndADamagedOneApart) {
    const std::string pack = write(good_inputs(), kNames);
    PackFile file;
    std::string why;
    // Nothing has been put at the path yet in this test.
    EXPECT_EQ(file.open(path, PackFile::How::Copy, why), PackFile::Result::Missing);
    put("");
    // Asked for as a mapping on purpose: mmap refuses a length of zero, and an empty file must
    // still count as having no pack.
    EXPECT_EQ(file.open(path, PackFile::How::Map, why), PackFile::Result::NoPack);
    put(std::string(5000, 'x'));
    EXPECT_EQ(file.open(path, PackFile::How::Map, why), PackFile::Result::NoPack);
    // Cut at its start: the trailer is there, its size is not.
    put(pack.substr(10));
    // The trailer now promises 10 bytes more than the file holds, which makes this a damaged pack
    // and not a missing one.
    EXPECT_EQ(file.open(path, PackFile::How::Map, why), PackFile::Result::Damaged);
    EXPECT_NE(why.find("the file has"), std::string::npos) << why;
    // A trailer promising more than a pack may have, in a file that long.
    std::string huge = pack;
    set64(huge, huge.size() - 8, kMaxPackBytes + 1);
    put(huge);
    // Grows the file with zeros, normally without using disk space for them. At kMaxPackBytes + 2
    // it is longer than the kMaxPackBytes + 1 promised, so the limit is what refuses it, not a
    // file too short.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxPackBytes + 2)), 0);
    {
        // Opening for both reading and writing keeps the contents; writing alone would empty the
        // file. The block closes the stream, so the trailer is written out before the pack is
        // opened.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // The pack is looked for from the file's end, so the trailer has to be repeated at the new
        // end.
        f.seekp(static_cast<std::streamoff>(kMaxPackBytes + 2 - kTrailerBytes));
        f.write(huge.data() + huge.size() - kTrailerBytes, kTrailerBytes);
    }
    EXPECT_EQ(file.open(path, PackFile::How::Copy, why), PackFile::Result::Damaged);
    EXPECT_NE(why.find("more than the"), std::string::npos) << why;
    // A pipe in the pack's place is refused at once, not waited on.
    ::unlink(path.c_str());
    // The old file had to go first, since mkfifo fails on an existing path. An ordinary open for
    // reading would wait here for a writer that never comes, and the test would hang.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(file.open(path, PackFile::How::Copy, why), PackFile::Result::Damaged);
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

}  // namespace

// The brochure pack: everything the player shows of one brochure in one
// file, made by `infofile-brochure pack` from a checked folder and read by
// the player at start. This header is where its format is written down;
// the writer and the reader below are its only implementation.
//
// A pack is read from files anyone can hand the player, so nothing in it is
// believed: every size is checked against the bytes really there and
// against its limit before anything is allocated, every name is plain (it
// never names a place outside the pack), and a picture must have the size
// its place in the window has.
//
// Layout (every integer little-endian, offsets from the pack's first byte):
//
//   header, 24 bytes
//     0   magic        8 bytes  "IFPK\r\n\x1a\n" (a line-ending conversion
//                               or a text editor's cut shows at once)
//     8   version      u32      kVersion
//     12  count        u32      entries in the table, 1 to kMaxEntries
//     16  pack size    u64      header to trailer inclusive
//   table, count x 56 bytes, right after the header
//     0   name         40 bytes a plain name (kMaxNameBytes), NUL-padded
//     40  kind         u32      Kind
//     44  size         u32      the entry's bytes, at most its kind's limit
//     48  offset       u64      where they start, after the table
//   the entries' bytes, each inside the pack, none overlapping another
//   trailer, 16 bytes, the pack's last
//     0   magic        8 bytes  "IFPKEND\n"
//     8   pack size    u64      the same as the header's
//
// The trailer makes a pack findable from the end of whatever file it ends:
// the player appended with a pack (`cat player pack > program`) finds it at
// its own end, and a pack on its own is the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brochure::pack {

inline constexpr char kMagic[8] = {'I', 'F', 'P', 'K', '\r', '\n', '\x1a', '\n'};
inline constexpr char kTrailerMagic[8] = {'I', 'F', 'P', 'K', 'E', 'N', 'D', '\n'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 24;
inline constexpr std::size_t kEntryBytes = 56;
inline constexpr std::size_t kTrailerBytes = 16;
inline constexpr std::size_t kMaxNameBytes = 39;  // and the NUL
inline constexpr std::uint32_t kMaxEntries = 16;
// Far above any brochure the check takes, far below what would hurt to map.
inline constexpr std::uint64_t kMaxPackBytes = 64ull * 1024 * 1024;
// The resource's JSON nests this deep at most: the window's is 6 deep, and
// the loaders that walk it recurse once a level.
inline constexpr int kMaxResourceDepth = 64;

// What an entry is for. Each kind is in a pack exactly once.
enum class Kind : std::uint32_t {
    Resource = 1,    // the window's resource, JSON (what `infofile-brochure build` writes)
    Background = 2,  // the pictures, PNG or JPEG by their name's ending,
    Buttons = 3,     //   each of its place's size (picture_size_of)
    Credits = 4,
    Icon = 5,        // the window's icon
    Names = 6,       // the manifest's names, "key=value" lines (Names below)
    Link = 7,        // the face of the web link, bottom right
};
inline constexpr Kind kKinds[] = {Kind::Resource, Kind::Background, Kind::Buttons,
                                  Kind::Credits,  Kind::Icon,       Kind::Names,
                                  Kind::Link};

// The most bytes an entry of `kind` may have.
std::uint32_t limit_of(Kind kind);
// A picture kind's width and height; false for the others.
bool picture_size_of(Kind kind, int& width, int& height);
const char* kind_name(Kind kind);

// The manifest's names the player needs. In the pack as "key=value" lines,
// in this order, each value printable text of at most kMaxValueBytes.
inline constexpr std::size_t kMaxValueBytes = 200;
struct Names {
    std::string id;
    std::string name;
    std::string version;
    // The music's file name, which the sound library loads from beside the
    // program; a plain name without folders, or empty for no music.
    std::string music;
};

struct Entry {
    std::string_view name;
    Kind kind;
    std::span<const unsigned char> bytes;
};

// A pack read and checked: views into the bytes it was read from, which
// must outlive it.
struct Pack {
    std::vector<Entry> entries;
    Names names;

    const Entry* find(std::string_view name) const;
    const Entry& of(Kind kind) const;  // read() made sure each kind is there
    std::string_view text(Kind kind) const;
};

// Reads the pack that is exactly `bytes`, header to trailer. On any fault,
// nothing and `why` in a few words.
std::optional<Pack> read(std::span<const unsigned char> bytes, std::string& why);

// Where a pack ends the `file_size` bytes whose last kTrailerBytes are
// `tail`: its size, from the trailer. None when the bytes end in no trailer
// (no pack there); a trailer whose size cannot be true sets `why`.
std::optional<std::uint64_t> size_from_trailer(std::span<const unsigned char> tail, std::uint64_t file_size,
                                               std::string& why);

// What the tool puts in a pack.
struct Input {
    std::string name;
    Kind kind;
    std::string bytes;
};

// The pack of `inputs` and `names`, read back before it is returned, so the
// tool never writes one the player would refuse; throws std::runtime_error
// with the reason otherwise.
std::string write(const std::vector<Input>& inputs, const Names& names);

// Whether `name` may name an entry: letters, digits, '-', '_' and '.', not
// first, at most kMaxNameBytes.
bool plain_name(std::string_view name);

// A PNG's or a JPEG's size from its header; false if the bytes are neither.
bool picture_header_size(std::span<const unsigned char> bytes, bool png, int& width, int& height);

}  // namespace brochure::pack

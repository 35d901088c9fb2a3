/*
 * Gives a Windows program new icons and version information by adding one more section that holds
 * a rebuilt resource tree. The program is first cut back to the end of its sections and its
 * headers are checked, then its resources are copied into a sorted map, where the icon, icon group
 * and version types are replaced. The new section's address has to be settled before the tree is
 * written, because the tree holds absolute image addresses. The headers are then pointed at the
 * new section, and the checksum comes last since it covers every other change. The same icon entry
 * code also serves standalone .ico files.
 */
#include "tools/brochure/pe_resources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "ui/exception.h"

namespace brochure::pe {

namespace {

constexpr std::uint32_t kIcon = 3, kGroupIcon = 14, kVersion = 16;
// Used both as the language key of the new resources and as the first half of the version's
// translation pair, which has to agree with the table's name.
constexpr std::uint16_t kLanguage = 0x0409;  // the version strings' table is 040904B0: US English, UTF-16

[[noreturn]] void refuse(const std::string& why) { throw ui::Exception("the Windows player: " + why); }

std::uint32_t get16(std::string_view b, std::size_t at) {
    // The first test keeps the subtraction from wrapping below zero. Damaged offsets end in this
    // refusal, so most readers here pass them in without a test of their own.
    if (at > b.size() || b.size() - at < 2) refuse("its headers point past its end");
    return std::uint32_t(static_cast<unsigned char>(b[at])) | std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t get32(std::string_view b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }
// Overwrites bytes that must already exist: there is no bounds check here, so callers size the
// string first or read the same field beforehand.
void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void add16(std::string& b, std::uint32_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void add32(std::string& b, std::uint32_t v) {
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}
void pad_to(std::string& b, std::size_t alignment) {
    while (b.size() % alignment) b.push_back('\0');
}
std::uint32_t align_up(std::uint32_t v, std::uint32_t alignment) {
    // Worked out in 64 bits so that rounding up near 4 GiB is noticed instead of wrapping. For
    // example 0x1234 at an alignment of 0x200 becomes 0x1400, and a value already aligned stays as
    // it is.
    const std::uint64_t r = (std::uint64_t(v) + alignment - 1) / alignment * alignment;
    if (r > 0xFFFFFFFFu) refuse("it would grow past 4 GiB");
    return static_cast<std::uint32_t>(r);
}

// UTF-8 (already checked by the manifest's reader) to UTF-16; anything
// malformed becomes U+FFFD rather than a fault.
std::u16string utf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        // The lead byte's top bits give the sequence's length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte gives 0 and, like a sequence cut off by the end, uses up one
        // byte and yields U+FFFD.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            n = 1;
        } else {
            // The mask drops the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
            // So C3 A9 gives 3, then 3 << 6 | 0x29, which is U+00E9.
            cp = n == 1 ? c : c & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            // Beyond 16 bits a character becomes a surrogate pair: U+1F600 leaves 0xF600, which
            // splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}
void add_utf16z(std::string& b, const std::u16string& s) {
    for (char16_t c : s) add16(b, c);
    add16(b, 0);
}

// A resource's type, name or language: a number, or a name.
struct Key {
    bool named = false;
    // Only one of name and id counts, as `named` says; the comparison ignores the other.
    std::u16string name;
    std::uint32_t id = 0;
    // Named entries come first, in order of their names, then numbered ones.
    bool operator<(const Key& o) const {
        // Windows expects directory entries in this order, and write_tree relies on the map to
        // supply it, both for the entries and for the separate counts of named and numbered ones.
        if (named != o.named) return named;
        return named ? name < o.name : id < o.id;
    }
};
Key number(std::uint32_t id) { return Key{false, {}, id}; }

struct Leaf {
    // A copy of the data, so the tree does not depend on the program's buffer.
    std::string bytes;
    std::uint32_t codepage = 0;
};
using Tree = std::map<Key, std::map<Key, std::map<Key, Leaf>>>;

// The headers a rewrite needs, checked once.
struct Image {
    // File offsets of the PE signature, the optional header and the section table.
    std::size_t pe = 0, optional = 0, table = 0;
    std::uint32_t sections = 0;
    bool wide = false;
    std::size_t directories = 0;  // the data directories' offset
    std::uint32_t section_alignment = 0, file_alignment = 0, size_of_headers = 0;
    // The largest raw end over all sections, which need not belong to the last one in the table.
    std::uint32_t end = 0;  // the last section's raw end

    // Each section header takes 40 bytes. With i equal to `sections` this is the end of the table,
    // which is where the added header goes.
    std::size_t section(std::uint32_t i) const { return table + std::size_t(i) * 40; }
};

Image read_image(std::string_view b) {
    Image im;
    // 64 bytes is the whole DOS header, so the PE offset at 0x3C can be read.
    if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') refuse("it is not a Windows program");
    im.pe = get32(b, 0x3C);
    // 24 bytes are the four of the signature and the 20 of the COFF header that follows it.
    if (im.pe > b.size() || b.size() - im.pe < 24 || std::memcmp(b.data() + im.pe, "PE\0\0", 4) != 0)
        refuse("it is not a Windows program");
    im.sections = get16(b, im.pe + 6);
    const std::uint32_t optional_size = get16(b, im.pe + 20);
    im.optional = im.pe + 24;
    const std::uint32_t magic = get16(b, im.optional);
    if (magic != 0x10B && magic != 0x20B) refuse("its optional header is neither PE32 nor PE32+");
    im.wide = magic == 0x20B;
    // PE32+ has wider address and size fields, so its directories start 16 bytes later than those
    // of PE32.
    im.directories = im.optional + (im.wide ? 112 : 96);
    const std::uint32_t count = get32(b, im.optional + (im.wide ? 108 : 92));
    // Resources are directory number 2, so at least three 8-byte entries must exist and lie inside
    // the optional header's declared size.
    if (count < 3 || im.directories + 3 * 8 > im.optional + optional_size) refuse("it has no resource directory entry");
    im.table = im.optional + optional_size;
    im.section_alignment = get32(b, im.optional + 32);
    im.file_alignment = get32(b, im.optional + 36);
    im.size_of_headers = get32(b, im.optional + 60);
    // A power of two has a single bit set, so v & (v - 1) is 0: 0x200 & 0x1FF is 0, while 0x300 &
    // 0x2FF is 0x200.
    if (im.file_alignment == 0 || im.section_alignment == 0 || (im.file_alignment & (im.file_alignment - 1)) ||
        (im.section_alignment & (im.section_alignment - 1)))
        refuse("its alignments are not powers of two");
    if (im.sections == 0 || im.section(im.sections) > b.size()) refuse("its section table points past its end");
    std::uint32_t first_raw = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < im.sections; ++i) {
        const std::uint32_t raw = get32(b, im.section(i) + 20), raw_size = get32(b, im.section(i) + 16);
        if (std::uint64_t(raw) + raw_size > b.size()) refuse("a section's bytes go past its end");
        im.end = std::max(im.end, raw + raw_size);
        // Sections without bytes in the file are left out: their raw offset may be 0 and would
        // make it seem that there is no room after the headers.
        if (raw_size) first_raw = std::min(first_raw, raw);
    }
    // Symbols or a signature after the sections would be lost or broken.
    if (get32(b, im.pe + 12) != 0 || im.end != b.size())
        refuse("it carries bytes after its last section (an unstripped or signed program)");
    // Directory number 4 is the certificate table, and a size other than 0 means there is a
    // signature, which any change to the file would break.
    if (count >= 5 && get32(b, im.directories + 4 * 8 + 4) != 0) refuse("it is signed");
    // One more section header must fit, in zeros, before the first section's bytes.
    const std::size_t room_end = std::min<std::size_t>(im.size_of_headers, first_raw);
    if (im.section(im.sections + 1) > room_end) refuse("it has no room for one more section header");
    // with_resources fills in only some fields of the new header and relies on the rest being zero
    // already.
    for (std::size_t i = im.section(im.sections); i < im.section(im.sections + 1); ++i)
        if (b[i] != '\0') refuse("the place for one more section header is in use");
    return im;
}

// Where the bytes at `rva` of length `size` are in the file.
std::size_t file_offset(std::string_view b, const Image& im, std::uint32_t rva, std::uint32_t size) {
    for (std::uint32_t i = 0; i < im.sections; ++i) {
        const std::size_t s = im.section(i);
        const std::uint32_t va = get32(b, s + 12), raw_size = get32(b, s + 16), raw = get32(b, s + 20);
        // Measured against the raw size, so memory that has no bytes in the file is not matched.
        // With a section at address 0x3000 and raw offset 0x1C00, rva 0x3010 is found at 0x1C10.
        if (rva >= va && std::uint64_t(rva) + size <= std::uint64_t(va) + raw_size) return raw + (rva - va);
    }
    refuse("a resource lies outside its sections");
}

// The program's resources, three levels deep as Windows keeps them.
Tree read_tree(std::string_view b, const Image& im) {
    Tree tree;
    const std::uint32_t rva = get32(b, im.directories + 2 * 8), size = get32(b, im.directories + 2 * 8 + 4);
    // A program without resources is accepted: its tree starts empty and receives just the new
    // entries.
    if (rva == 0 || size == 0) return tree;
    const std::size_t base = file_offset(b, im, rva, size);
    // Directory and name offsets count from the start of the resources, so reads go through this
    // view and are checked against its end.
    const std::string_view rsrc = b.substr(base, size);
    auto key = [&](std::uint32_t name) {
        // The high bit marks a name: the other 31 bits are then the offset of a 16-bit length
        // followed by that many UTF-16 units.
        if (!(name & 0x80000000u)) return number(name);
        Key k{true, {}, 0};
        const std::uint32_t at = name & 0x7FFFFFFFu, length = get16(rsrc, at);
        for (std::uint32_t i = 0; i < length; ++i) k.name.push_back(static_cast<char16_t>(get16(rsrc, at + 2 + 2 * i)));
        return k;
    };
    // Calls `each` with every entry of the directory at `at`: its key and target.
    auto entries = [&](std::uint32_t at, bool want_directory, auto&& each) {
        // The two counts are of named and numbered entries; they follow each other without a gap,
        // so one loop reads both.
        const std::uint32_t n = get16(rsrc, at + 12) + get16(rsrc, at + 14);
        // An entry takes 8 bytes, so a larger count cannot fit and is refused before looping over
        // it.
        if (n > size / 8) refuse("its resource directory is damaged");
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t e = at + 16 + 8 * i;
            const std::uint32_t target = get32(rsrc, e + 4);
            // The high bit of a target marks a subdirectory. Requiring it at the first two levels
            // and refusing it at the third fixes the depth, so a directory that points back at
            // itself cannot cause endless descent.
            if (bool(target & 0x80000000u) != want_directory) refuse("its resource directory is damaged");
            each(key(get32(rsrc, e)), target & 0x7FFFFFFFu);
        }
    };
    entries(0, true, [&](const Key& type, std::uint32_t types) {
        entries(types, true, [&](const Key& name, std::uint32_t names) {
            entries(names, false, [&](const Key& language, std::uint32_t data) {
                const std::uint32_t data_rva = get32(rsrc, data), data_size = get32(rsrc, data + 4);
                // Unlike the offsets above, a data entry holds an image address, so the bytes are
                // looked up across all sections and may lie outside the resource directory's own
                // range.
                const std::size_t at = file_offset(b, im, data_rva, data_size);
                tree[type][name][language] = Leaf{std::string(b.substr(at, data_size)), get32(rsrc, data + 8)};
            });
        });
    });
    return tree;
}

// The resource section's bytes for `tree`, placed at `rva`: directories,
// then the data entries, the names, and the data, in that order.
std::string write_tree(const Tree& tree, std::uint32_t rva) {
    auto directory_size = [](std::size_t n) { return 16 + 8 * n; };
    // A first pass adds up the sizes, because directories refer forward to data entries, names and
    // data whose places must be known before anything is written. One icon, its group and a
    // version make 40 bytes of root, three type and three name directories of 24 each, 184 in all;
    // with three data entries of 16 the strings start at 232.
    std::size_t directories = directory_size(tree.size()), leaves = 0;
    for (const auto& [type, names] : tree) {
        directories += directory_size(names.size());
        for (const auto& [name, languages] : names) {
            directories += directory_size(languages.size());
            leaves += languages.size();
        }
    }
    // Each name once, after the data entries.
    std::map<std::u16string, std::uint32_t> name_at;
    std::uint32_t strings = static_cast<std::uint32_t>(directories + 16 * leaves), strings_end = strings;
    auto note = [&](const Key& k) {
        if (k.named && !name_at.count(k.name)) {
            name_at[k.name] = strings_end;
            // Two bytes for the length and two for each unit, with no terminator. A name used by
            // several entries is stored once and shared.
            strings_end += static_cast<std::uint32_t>(2 + 2 * k.name.size());
        }
    };
    for (const auto& [type, names] : tree) {
        note(type);
        for (const auto& [name, languages] : names) {
            note(name);
            for (const auto& entry : languages) note(entry.first);
        }
    }
    std::uint32_t data_at = align_up(strings_end, 8);

    // Zeros everywhere up to the data, so fields not set below, such as a directory's time stamp
    // and version, stay 0.
    std::string out(data_at, '\0');
    std::uint32_t next_directory = 0, next_leaf = static_cast<std::uint32_t>(directories);
    auto key_field = [&](const Key& k) { return k.named ? 0x80000000u | name_at.at(k.name) : k.id; };
    // Lays out one directory of `n` entries (named ones first, as sorted) and returns its place.
    auto directory = [&](std::uint32_t named, std::uint32_t numbered) {
        // Hands out space in call order. The directories made below are the same ones the first
        // pass counted, so the last one ends where the data entries begin.
        const std::uint32_t at = next_directory;
        next_directory += static_cast<std::uint32_t>(directory_size(named + numbered));
        put16(out, at + 12, named);
        put16(out, at + 14, numbered);
        return at;
    };
    auto counts = [](const auto& m) {
        std::uint32_t named = 0;
        for (const auto& entry : m) named += entry.first.named;
        return std::pair<std::uint32_t, std::uint32_t>(named, static_cast<std::uint32_t>(m.size()) - named);
    };
    // Breadth first: the root, then every type's directory, then every name's.
    auto [root_named, root_numbered] = counts(tree);
    const std::uint32_t root = directory(root_named, root_numbered);
    std::vector<std::uint32_t> type_dirs;
    std::uint32_t i = 0;
    for (const auto& [type, names] : tree) {
        auto [named, numbered] = counts(names);
        type_dirs.push_back(directory(named, numbered));
        put32(out, root + 16 + 8 * i, key_field(type));
        // The high bit tells a subdirectory from a data entry, the same mark read_tree tests.
        put32(out, root + 16 + 8 * i + 4, 0x80000000u | type_dirs.back());
        ++i;
    }
    std::string data;
    i = 0;
    for (const auto& [type, names] : tree) {
        std::uint32_t j = 0;
        for (const auto& [name, languages] : names) {
            auto [named, numbered] = counts(languages);
            // Made only after every type's directory has its place, which is what gives the
            // breadth-first layout.
            const std::uint32_t name_dir = directory(named, numbered);
            put32(out, type_dirs[i] + 16 + 8 * j, key_field(name));
            put32(out, type_dirs[i] + 16 + 8 * j + 4, 0x80000000u | name_dir);
            std::uint32_t k = 0;
            for (const auto& [language, leaf] : languages) {
                put32(out, name_dir + 16 + 8 * k, key_field(language));
                put32(out, name_dir + 16 + 8 * k + 4, next_leaf);
                // Padded before the address is taken, so that the address is that of the leaf's
                // first byte and not of the padding.
                pad_to(data, 8);
                // An image address rather than an offset in the section, which is why the tree
                // fits only the `rva` it was written for.
                put32(out, next_leaf, rva + data_at + static_cast<std::uint32_t>(data.size()));
                put32(out, next_leaf + 4, static_cast<std::uint32_t>(leaf.bytes.size()));
                put32(out, next_leaf + 8, leaf.codepage);
                next_leaf += 16;
                data += leaf.bytes;
                ++k;
            }
            ++j;
        }
        ++i;
    }
    for (const auto& [name, at] : name_at) {
        put16(out, at, static_cast<std::uint32_t>(name.size()));
        for (std::size_t c = 0; c < name.size(); ++c) put16(out, at + 2 + 2 * c, name[c]);
    }
    return out + data;
}

// A PNG's width and height, from its IHDR chunk.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        throw ui::Exception("an icon picture is not a PNG");
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // PNG stores its numbers with the high byte first, the reverse of get32.
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[at + k]);
        return v;
    };
    const std::uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 256 || h > 256) throw ui::Exception("an icon picture is larger than 256 x 256");
    return {w, h};
}

// One icon entry's first 12 bytes, shared by .ico files and icon groups.
void add_icon_entry(std::string& b, const std::string& png) {
    // The caller adds the field that differs: a 4-byte file offset in an .ico, making 16 bytes, or
    // a 2-byte icon number in a group, making 14. A picture that is not a PNG or is too large
    // throws here, before the entry is begun.
    const auto [w, h] = png_size(png);
    b.push_back(static_cast<char>(w & 0xFF));  // 256 is written 0
    b.push_back(static_cast<char>(h & 0xFF));
    b.push_back('\0');  // no palette
    b.push_back('\0');
    add16(b, 1);   // planes
    add16(b, 32);  // bits per pixel
    add32(b, static_cast<std::uint32_t>(png.size()));
}

// A version resource's node: header, key, value, children, each on 4 bytes.
std::string node(const std::u16string& key, const std::string& value, std::uint32_t value_length, bool text,
                 const std::vector<std::string>& children) {
    // Room for three 16-bit fields: total length, value length and type. They are filled in at the
    // end, once the length is known.
    std::string b(6, '\0');
    add_utf16z(b, key);
    pad_to(b, 4);
    b += value;
    for (const std::string& child : children) {
        // Each child was built as if it started at 0, so it must land on a multiple of 4 for its
        // own padding to stay right. This padding counts in the parent's length but not in the
        // child's.
        pad_to(b, 4);
        b += child;
    }
    put16(b, 0, static_cast<std::uint32_t>(b.size()));
    // Text values are counted in UTF-16 units including the terminator, binary ones in bytes; the
    // caller passes the right one.
    put16(b, 2, value_length);
    put16(b, 4, text ? 1 : 0);
    return b;
}

std::string version_resource(const VersionInfo& info) {
    // Up to four dotted numbers; what follows the first non-digit is left out.
    std::uint32_t parts[4] = {};
    std::size_t at = 0;
    // Missing parts stay 0 and a part above 65535 is held at 65535, since each has 16 bits.
    // "1.4.2-beta" gives 1, 4, 2, 0, because the '-' ends the loop.
    for (int p = 0; p < 4 && at < info.version.size(); ++p) {
        std::uint32_t v = 0;
        while (at < info.version.size() && info.version[at] >= '0' && info.version[at] <= '9')
            v = std::min<std::uint32_t>(v * 10 + std::uint32_t(info.version[at++] - '0'), 0xFFFF);
        parts[p] = v;
        if (at >= info.version.size() || info.version[at] != '.') break;
        ++at;
    }
    std::string fixed;
    add32(fixed, 0xFEEF04BD);  // signature
    add32(fixed, 0x00010000);  // structure version
    for (int twice = 0; twice < 2; ++twice) {  // file version, product version
        // Two parts share a word, the earlier one in the high half: 1 and 4 give 0x00010004.
        add32(fixed, parts[0] << 16 | parts[1]);
        add32(fixed, parts[2] << 16 | parts[3]);
    }
    add32(fixed, 0x3F);     // flags mask
    add32(fixed, 0);        // flags
    add32(fixed, 0x40004);  // VOS_NT_WINDOWS32
    add32(fixed, 1);        // VFT_APP
    add32(fixed, 0);
    add32(fixed, 0);  // date
    add32(fixed, 0);

    const std::pair<const char*, const std::string*> strings[] = {
        {"CompanyName", &info.company_name},     {"FileDescription", &info.file_description},
        {"FileVersion", &info.version},          {"InternalName", &info.internal_name},
        {"LegalCopyright", &info.legal_copyright}, {"OriginalFilename", &info.original_filename},
        {"ProductName", &info.product_name},     {"ProductVersion", &info.version},
    };
    std::vector<std::string> table;
    for (const auto& [key, value] : strings) {
        // An empty string is left out altogether instead of being written as a blank entry.
        if (value->empty()) continue;
        std::string v;
        const std::u16string text = utf16(*value);
        add_utf16z(v, text);
        table.push_back(node(utf16(key), v, static_cast<std::uint32_t>(text.size() + 1), true, {}));
    }
    std::string translation;
    add16(translation, kLanguage);
    // 1200 is 0x04B0, so the pair spells the same 040904B0 as the string table's key below;
    // readers use it to find that table.
    add16(translation, 1200);  // UTF-16
    return node(u"VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), false,
                {node(u"StringFileInfo", {}, 0, true, {node(u"040904B0", {}, 0, true, table)}),
                 node(u"VarFileInfo", {}, 0, true, {node(u"Translation", translation, 4, false, {})})});
}

std::string make_ico_bytes(const std::vector<std::string>& pngs) {
    std::string b;
    add16(b, 0);
    add16(b, 1);  // an icon
    add16(b, static_cast<std::uint32_t>(pngs.size()));
    // Pictures follow the 6-byte header and all the 16-byte entries. Two of 1000 and 5000 bytes
    // therefore start at 38 and 1038.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pngs.size());
    for (const std::string& png : pngs) {
        add_icon_entry(b, png);
        add32(b, offset);
        offset += static_cast<std::uint32_t>(png.size());
    }
    for (const std::string& png : pngs) b += png;
    return b;
}

}  // namespace

std::string make_ico(const std::vector<std::string>& pngs) { return make_ico_bytes(pngs); }

namespace {

// `program` without the COFF symbols a partly stripped program keeps after
// its sections: they only help a debugger, and the new section goes where
// they were.
std::string without_symbols(std::string_view program) {
    std::string out(program);
    if (out.size() < 64 || out[0] != 'M' || out[1] != 'Z') refuse("it is not a Windows program");
    const std::size_t pe = get32(out, 0x3C);
    const std::uint32_t symbols = get32(out, pe + 12), count = get32(out, pe + 16);
    if (symbols == 0) return out;
    // A symbol record takes 18 bytes, and the string table comes straight after the last one. The
    // sum is kept in 64 bits so that a huge count cannot wrap past the test.
    const std::uint64_t names = symbols + std::uint64_t(count) * 18;
    if (names > out.size()) refuse("its symbol table points past its end");
    // The string table begins with its own size, which includes those four bytes, so it must end
    // exactly where the file does; otherwise cutting at the symbols would drop something else too.
    if (names + get32(out, names) != out.size()) refuse("it carries bytes after its symbols");
    out.resize(symbols);
    // read_image refuses a program whose symbol offset is not 0, so it has to be cleared along
    // with the cut.
    put32(out, pe + 12, 0);
    put32(out, pe + 16, 0);
    return out;
}

}  // namespace

std::string with_resources(std::string_view whole_program, const std::vector<std::string>& pngs, const VersionInfo& info) {
    if (pngs.empty()) refuse("no icon picture was given");
    // Has to outlive `program`, which only views it.
    const std::string stripped = without_symbols(whole_program);
    const std::string_view program = stripped;
    const Image im = read_image(program);
    Tree tree = read_tree(program, im);

    // The new icons take numbers no other icon of the program keeps.
    tree.erase(number(kIcon));
    // The old groups go with the old icons, since a group refers to its icons by number and those
    // numbers are reused below.
    tree.erase(number(kGroupIcon));
    tree.erase(number(kVersion));
    std::string group;
    add16(group, 0);
    add16(group, 1);
    add16(group, static_cast<std::uint32_t>(pngs.size()));
    for (std::size_t k = 0; k < pngs.size(); ++k) {
        add_icon_entry(group, pngs[k]);
        // The same number is the icon's key in the tree on the next line; this is how Windows gets
        // from a group to its pictures. Numbers start at 1.
        add16(group, static_cast<std::uint32_t>(k + 1));
        tree[number(kIcon)][number(static_cast<std::uint32_t>(k + 1))][number(kLanguage)] = Leaf{pngs[k], 0};
    }
    tree[number(kGroupIcon)][number(1)][number(kLanguage)] = Leaf{group, 0};
    tree[number(kVersion)][number(1)][number(kLanguage)] = Leaf{version_resource(info), 0};

    // The new section: after every other in memory and in the file.
    std::uint32_t memory_end = 0;
    for (std::uint32_t i = 0; i < im.sections; ++i) {
        const std::size_t s = im.section(i);
        // The larger of the memory and raw sizes is taken, as either may exceed the other. A
        // section at 0x5000 with sizes 0x1234 and 0x1400 ends at 0x6400, so with an alignment of
        // 0x1000 the new one starts at 0x7000.
        memory_end = std::max(memory_end, get32(program, s + 12) + std::max(get32(program, s + 8), get32(program, s + 16)));
    }
    const std::uint32_t rva = align_up(memory_end, im.section_alignment);
    const std::string rsrc = write_tree(tree, rva);
    const std::uint32_t raw = align_up(im.end, im.file_alignment);
    const std::uint32_t raw_size = align_up(static_cast<std::uint32_t>(rsrc.size()), im.file_alignment);

    std::string out(program);
    // The file is padded up to the section's raw start, and after the tree is added, to the end of
    // its raw size, so the header written below matches the bytes.
    out.resize(raw, '\0');
    out += rsrc;
    out.resize(std::size_t(raw) + raw_size, '\0');

    // The old section keeps its bytes under another name, so no reader
    // takes it for the resources by its name.
    for (std::uint32_t i = 0; i < im.sections; ++i)
        if (out.compare(im.section(i), 8, std::string(".rsrc\0\0\0", 8)) == 0) out.replace(im.section(i), 8, ".rsrc~\0\0", 8);
    const std::size_t s = im.section(im.sections);
    out.replace(s, 8, std::string(".rsrc\0\0\0", 8));
    // The memory size is the tree's exact length, while the raw size further down is rounded up to
    // the file alignment.
    put32(out, s + 8, static_cast<std::uint32_t>(rsrc.size()));
    put32(out, s + 12, rva);
    put32(out, s + 16, raw_size);
    put32(out, s + 20, raw);
    put32(out, s + 36, 0x40000040u);  // initialized data, readable
    put16(out, im.pe + 6, im.sections + 1);
    put32(out, im.optional + 8, get32(out, im.optional + 8) + raw_size);  // SizeOfInitializedData
    // SizeOfImage: the new section is the last in memory, so its end, rounded up, is the end of
    // the whole image.
    put32(out, im.optional + 56, align_up(rva + static_cast<std::uint32_t>(rsrc.size()), im.section_alignment));
    // From here on the resource directory leads to the new tree; the old section's bytes remain
    // but are no longer reached through it.
    put32(out, im.directories + 2 * 8, rva);
    put32(out, im.directories + 2 * 8 + 4, static_cast<std::uint32_t>(rsrc.size()));
    set_checksum(out);
    return out;
}

void set_checksum(std::string& file) {
    const Image im = [&] {
        // Only the headers are needed here; the file may go on past its sections.
        if (file.size() < 64) refuse("it is not a Windows program");
        Image i;
        i.pe = get32(file, 0x3C);
        i.optional = i.pe + 24;
        // The result is dropped on purpose: the call refuses a file too short to hold the checksum
        // field, which put32 would not notice.
        get32(file, i.optional + 64);
        return i;
    }();
    const std::size_t field = im.optional + 64;
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < file.size(); at += 2) {
        // The checksum's own two words are skipped, which amounts to counting the field as zero.
        if (at == field || at == field + 2) continue;
        std::uint32_t word = static_cast<unsigned char>(file[at]);
        // In a file of odd length the last byte stands alone as the low half of its word.
        if (at + 1 < file.size()) word |= std::uint32_t(static_cast<unsigned char>(file[at + 1])) << 8;
        sum += word;
        // The carry is added back in at the bottom: 0xFFFF plus 2 is 0x10001, which folds to 2.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The file's length is added after the folding, so the result can be wider than 16 bits.
    put32(file, field, static_cast<std::uint32_t>(sum + file.size()));
}

}  // namespace brochure::pe

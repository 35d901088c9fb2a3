/*
 * Builds a pack from named byte strings and turns a pack's bytes back into checked views, both
 * ways from the same constants and helpers. read() goes from the outside in: sizes and magics, the
 * table's rows, how the entries lie together, then their contents, so each step rests on values
 * already tested. write() lays out header, table, entries and trailer, then hands the result to
 * read(). size_from_trailer() is for a caller that holds just the last bytes of a longer file; the
 * span it measures still has to go through read(). No state is kept between calls.
 */
#include "brochure/pack.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace brochure::pack {

namespace {

// Puts the value together byte by byte, so neither the machine's byte order nor the alignment of p
// matters: 18 00 00 00 gives 24. The caller must know that four bytes are there.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

// The range has to follow Kind's values: read() casts a number that passed here to Kind and uses
// it as an index into kinds_seen.
bool valid_kind(std::uint32_t k) { return k >= 1 && k <= 7; }

bool printable(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        // A plain char may be signed, and the bytes of UTF-8 letters beyond ASCII would then count
        // as below 0x20. They pass here; control characters, tab and line break among them, do
        // not.
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7F;
    });
}

// The deepest nesting of objects and arrays in a JSON text, outside strings;
// stops counting past `most`.
int nesting(std::string_view text, int most) {
    // Brackets are counted without pairing their kinds, and a closing one at depth 0 is ignored,
    // so broken JSON still gives a number. {"a":[1]} gives 2, a bracket within a string adds
    // nothing.
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // Whatever follows a backslash is passed over, so an escaped quote does not end the
            // string, and an escaped backslash does not escape the quote after it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > most) return deepest;
        } else if ((c == '}' || c == ']') && depth > 0) --depth;
    }
    return deepest;
}

// Takes one line at a time and fills `names` as it goes, so after a false some fields may already
// be set. The lines may come in any order, and all but the id's may be absent.
bool read_names(std::string_view text, Names& names, std::string& why) {
    bool seen[4] = {};
    // `fields`, `keys` and `seen` share one index, so a further name needs the same place in all
    // three.
    std::string* const fields[4] = {&names.id, &names.name, &names.version, &names.music};
    static constexpr std::string_view keys[4] = {"id", "name", "version", "music"};
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            why = "the names do not end with a line break";
            return false;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t equals = line.find('=');
        // Without a '=' the key is the whole line; the test below refuses that line before equals
        // + 1 is used. Only the first '=' splits, so "name=a=b" has the value "a=b".
        const std::string_view key = line.substr(0, equals);
        const auto known = std::find(std::begin(keys), std::end(keys), key);
        if (equals == std::string_view::npos || known == std::end(keys)) {
            why = "the names hold a line that is no known name";
            return false;
        }
        const std::size_t i = static_cast<std::size_t>(known - std::begin(keys));
        const std::string_view value = line.substr(equals + 1);
        if (seen[i]) {
            why = "the names give '" + std::string(key) + "' twice";
            return false;
        }
        if (value.size() > kMaxValueBytes || !printable(value)) {
            why = "the name '" + std::string(key) + "' is too long or not plain text";
            return false;
        }
        seen[i] = true;
        fields[i]->assign(value);
    }
    if (!seen[0]) {
        why = "the names have no id";
        return false;
    }
    // No music is an empty value, which plain_name() would refuse, so emptiness is asked first.
    if (!names.music.empty() && !plain_name(names.music)) {
        why = "the music's name is not a plain file name";
        return false;
    }
    return true;
}

// 'name', as messages show a name.
std::string quoted(std::string_view name) {
    std::string out(1, '\'');
    out.append(name);
    out.push_back('\'');
    return out;
}

bool ends_with(std::string_view s, std::string_view end) { return s.size() >= end.size() && s.substr(s.size() - end.size()) == end; }

}  // namespace

// The five picture kinds share the default. read() and write() both take their limits from here,
// and each limit fits the table's 32-bit size field.
std::uint32_t limit_of(Kind kind) {
    switch (kind) {
    case Kind::Resource: return 16u * 1024 * 1024;
    case Kind::Names: return 4u * 1024;
    default: return 8u * 1024 * 1024;  // the check's limit for a picture
    }
}

// The false also tells read() which entries to leave out of its picture checks, so a new picture
// kind needs its case here to be checked at all.
bool picture_size_of(Kind kind, int& width, int& height) {
    switch (kind) {
    case Kind::Background: width = 800, height = 600; return true;
    case Kind::Buttons: width = 600, height = 96; return true;
    case Kind::Credits:
    case Kind::Icon: width = 32, height = 32; return true;
    case Kind::Link: width = 56, height = 24; return true;
    default: return false;
    }
}

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::Resource: return "resource";
    case Kind::Background: return "background";
    case Kind::Buttons: return "buttons";
    case Kind::Credits: return "credits";
    case Kind::Icon: return "icon";
    case Kind::Link: return "link";
    case Kind::Names: return "names";
    }
    return "?";
}

// With no slash, backslash or colon and no leading dot, a name can be neither a path nor "..". The
// emptiness test has to stand before name[0]. The ranges are spelled out, so the locale has no
// say.
bool plain_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

// Reads no further than the size, so a true says nothing about the picture data behind it. be16
// and be32 are big-endian, as both formats are, and test no bounds: a size check must come before
// each use. After a false, width and height may have been overwritten.
bool picture_header_size(std::span<const unsigned char> bytes, bool png, int& width, int& height) {
    auto be16 = [&](std::size_t i) { return std::uint32_t(bytes[i]) << 8 | bytes[i + 1]; };
    auto be32 = [&](std::size_t i) { return be16(i) << 16 | be16(i + 2); };
    if (png) {
        // The signature, then IHDR first: length, name, width, height.
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // 24 bytes reach exactly to the end of the height: signature 0 to 7, chunk length 8 to 11,
        // "IHDR" 12 to 15, width 16 to 19, height 20 to 23.
        if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0 ||
            std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
            return false;
        const std::uint32_t w = be32(16), h = be32(20);
        // The upper bound keeps the casts to int below from turning negative.
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    // JPEG: markers up to the first start of frame, which holds the size.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    // At the top of each round `i` should stand on the 0xFF that opens a marker; the first one
    // follows the two bytes of the start marker.
    std::size_t i = 2;
    while (i + 1 < bytes.size()) {
        if (bytes[i] != 0xFF) return false;
        const std::uint32_t marker = bytes[i + 1];
        if (marker == 0xFF) {  // fill byte
            // One step only, so that the second 0xFF becomes the opening one: FF FF C0 is read as
            // the marker C0 in the next round.
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA || i + 2 > bytes.size()) return false;  // no frame before the data
        const std::uint32_t length = be16(i);
        // The length counts its own two bytes. A smaller one would leave `i` inside the length
        // field, where no marker begins.
        if (length < 2) return false;
        // C4, C8 and CC lie in the range of the frame markers but start no frame, so no size is to
        // be found in them.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length (2), precision (1), height (2) and width (2) make the seven bytes. The height
            // comes first here, unlike in a PNG.
            if (length < 7 || i + 7 > bytes.size()) return false;
            height = static_cast<int>(be16(i + 3));
            width = static_cast<int>(be16(i + 5));
            return width > 0 && height > 0;
        }
        // A length that points past the end simply ends the loop, and the answer is false.
        i += length;
    }
    return false;
}

// read() also asks this of the half-filled pack, to notice a second entry of the same name.
const Entry* Pack::find(std::string_view name) const {
    for (const Entry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

const Entry& Pack::of(Kind kind) const {
    for (const Entry& e : entries)
        if (e.kind == kind) return e;
    throw std::logic_error("a pack without its " + std::string(kind_name(kind)));
}

// The view has no NUL at its end and lasts as long as the bytes the pack was read from.
std::string_view Pack::text(Kind kind) const {
    const Entry& e = of(kind);
    return {reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size()};
}

std::optional<std::uint64_t> size_from_trailer(std::span<const unsigned char> tail, std::uint64_t file_size,
                                               std::string& why) {
    // Cleared first because PackFile::open() tells "no pack here" from "damaged pack" by whether
    // `why` is empty.
    why.clear();
    if (tail.size() != kTrailerBytes || std::memcmp(tail.data(), kTrailerMagic, 8) != 0) return std::nullopt;
    const std::uint64_t size = le64(tail.data() + 8);
    // The least is 24 + 16 = 40 bytes. The upper bound lets the caller take the size from
    // file_size without wrapping: 300 in a file of 1000 puts the pack's start at 700.
    if (size < kHeaderBytes + kTrailerBytes || size > file_size) {
        why = "its end says the pack has " + std::to_string(size) + " bytes, and the file has " +
              std::to_string(file_size);
        return std::nullopt;
    }
    if (size > kMaxPackBytes) {
        why = "the pack says it has " + std::to_string(size) + " bytes, more than the " +
              std::to_string(kMaxPackBytes) + " a pack may have";
        return std::nullopt;
    }
    return size;
}

std::optional<Pack> read(std::span<const unsigned char> bytes, std::string& why) {
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        return std::nullopt;
    };
    const std::uint64_t size = bytes.size();
    // Has to come before everything else, since the header's fixed offsets and the trailer's place
    // at size - 16 are read without further tests.
    if (size < kHeaderBytes + kTrailerBytes) return fail("the pack is cut short");
    if (size > kMaxPackBytes) return fail("the pack is larger than a pack may be");
    const unsigned char* const p = bytes.data();
    if (std::memcmp(p, kMagic, 8) != 0) return fail("it is not a brochure pack");
    if (le32(p + 8) != kVersion)
        return fail("the pack is of version " + std::to_string(le32(p + 8)) + ", this program reads version " +
                    std::to_string(kVersion));
    // The bytes must be the pack and nothing more; a caller with a longer file has to cut the pack
    // out first.
    if (le64(p + 16) != size) return fail("the pack's size does not match its end: it was cut or joined");
    const unsigned char* const trailer = p + size - kTrailerBytes;
    if (std::memcmp(trailer, kTrailerMagic, 8) != 0 || le64(trailer + 8) != size) return fail("the pack's end is damaged");
    const std::uint32_t count = le32(p + 12);
    if (count == 0 || count > kMaxEntries) return fail("the pack's table has " + std::to_string(count) + " entries");
    // Seven entries give 24 + 7 * 56 = 416. The limit on `count` and the test below must both hold
    // before a row is read.
    const std::uint64_t data_start = kHeaderBytes + std::uint64_t(count) * kEntryBytes;
    const std::uint64_t data_end = size - kTrailerBytes;
    if (data_start > data_end) return fail("the pack's table runs past its end");

    Pack pack;
    pack.entries.reserve(count);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    bool kinds_seen[8] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* const row = p + kHeaderBytes + std::uint64_t(i) * kEntryBytes;
        const char* const name_field = reinterpret_cast<const char*>(row);
        // Looks at the 40 bytes of the field and no more. A result of 40 means there is no NUL,
        // and the first test below then refuses the entry before row + name_length is used.
        const std::size_t name_length = strnlen(name_field, kMaxNameBytes + 1);
        const std::string_view name(name_field, std::min(name_length, kMaxNameBytes + 1));
        const std::string entry = "entry " + std::to_string(i + 1);
        if (name_length > kMaxNameBytes || !plain_name(name) ||
            std::any_of(row + name_length, row + 40, [](unsigned char c) { return c != 0; }))
            return fail(entry + " has a name that is not a plain file name");
        const std::uint32_t kind_value = le32(row + 40);
        if (!valid_kind(kind_value)) return fail(quoted(name) + " is of an unknown kind");
        const Kind kind = static_cast<Kind>(kind_value);
        if (kinds_seen[kind_value]) return fail("the pack has two " + std::string(kind_name(kind)) + " entries");
        kinds_seen[kind_value] = true;
        const std::uint32_t length = le32(row + 44);
        const std::uint64_t offset = le64(row + 48);
        if (length > limit_of(kind))
            return fail(quoted(name) + " has " + std::to_string(length) + " bytes, more than the " +
                        std::to_string(limit_of(kind)) + " its kind may have");
        // Subtracts instead of adding, as offset + length could wrap for a huge offset. With
        // data_end 1000, offset 900 and length 100 pass, length 101 does not.
        if (offset < data_start || offset > data_end || length > data_end - offset)
            return fail(quoted(name) + " lies outside the pack");
        if (pack.find(name)) return fail("the pack has two entries named " + quoted(name));
        spans.emplace_back(offset, length);
        // Name and bytes are views, not copies. subspan() tests no bounds itself, so the range
        // check above has to come first.
        pack.entries.push_back({name, kind, bytes.subspan(offset, length)});
    }
    // In order of offset, comparing neighbours is enough. Entries may touch, such as 416 + 100
    // followed by 516, and gaps between them are allowed.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i - 1].first + spans[i - 1].second > spans[i].first) return fail("the pack's entries overlap");
    // Together with the refusal of a second entry of a kind, this makes each kind present exactly
    // once, which Pack::of() relies on.
    for (Kind kind : kKinds)
        if (!kinds_seen[static_cast<std::uint32_t>(kind)]) return fail(std::string("the pack has no ") + kind_name(kind));

    for (const Entry& e : pack.entries) {
        int want_w = 0, want_h = 0;
        if (!picture_size_of(e.kind, want_w, want_h)) continue;
        // The ending decides which header is expected, so a JPEG named .png is refused, and so is
        // an ending in capitals.
        const bool png = ends_with(e.name, ".png");
        if (!png && !ends_with(e.name, ".jpg") && !ends_with(e.name, ".jpeg"))
            return fail("the " + std::string(kind_name(e.kind)) + " picture " + quoted(e.name) +
                        " is neither .png nor .jpg");
        int w = 0, h = 0;
        if (!picture_header_size(e.bytes, png, w, h))
            return fail("the " + std::string(kind_name(e.kind)) + " picture " + quoted(e.name) +
                        " is not a " + (png ? "PNG" : "JPEG") + " picture");
        if (w != want_w || h != want_h)
            return fail("the " + std::string(kind_name(e.kind)) + " picture " + quoted(e.name) + " is " +
                        std::to_string(w) + " x " + std::to_string(h) + ", not " + std::to_string(want_w) + " x " +
                        std::to_string(want_h));
    }
    const std::string_view resource = pack.text(Kind::Resource);
    if (resource.empty()) return fail("the pack's resource is empty");
    // nesting() stops at the first level too many, so 65 is the most it returns here. The JSON is
    // not otherwise checked.
    if (nesting(resource, kMaxResourceDepth) > kMaxResourceDepth)
        return fail("the pack's resource nests deeper than " + std::to_string(kMaxResourceDepth) + " levels");
    if (!read_names(pack.text(Kind::Names), pack.names, why)) return std::nullopt;
    why.clear();
    return pack;
}

// `inputs` must not hold the names, which are added here as an entry of their own. Each other kind
// has to be there once, which the read at the end finds out.
std::string write(const std::vector<Input>& inputs, const Names& names) {
    std::vector<Input> all = inputs;
    std::string text;
    const std::pair<const char*, const std::string*> fields[] = {
        {"id", &names.id}, {"name", &names.name}, {"version", &names.version}, {"music", &names.music}};
    // Values go in unchecked. As all four keys are written, a line break inside a value makes an
    // extra line that read_names() refuses as unknown or given twice.
    for (const auto& [key, value] : fields) text += std::string(key) + "=" + *value + "\n";
    all.push_back({"names", Kind::Names, text});
    if (all.size() > kMaxEntries) throw std::runtime_error("too many entries for a pack");

    const std::uint64_t data_start = kHeaderBytes + all.size() * kEntryBytes;
    // The header and the table state sizes and offsets ahead of the bytes, so all of them are
    // worked out before anything is written.
    std::uint64_t size = data_start + kTrailerBytes;
    for (const Input& in : all) size += in.bytes.size();
    std::string out(kMagic, 8);
    put32(out, kVersion);
    put32(out, static_cast<std::uint32_t>(all.size()));
    put64(out, size);
    std::uint64_t offset = data_start;
    for (const Input& in : all) {
        if (!plain_name(in.name)) throw std::runtime_error("'" + in.name + "' cannot name an entry of a pack");
        if (in.bytes.size() > limit_of(in.kind))
            throw std::runtime_error("'" + in.name + "' is larger than a pack's " + kind_name(in.kind) + " may be");
        std::string name = in.name;
        // plain_name() has held the name to 39 bytes, so this only pads and leaves at least one
        // NUL.
        name.resize(40, '\0');
        out += name;
        put32(out, static_cast<std::uint32_t>(in.kind));
        put32(out, static_cast<std::uint32_t>(in.bytes.size()));
        put64(out, offset);
        // The first entry starts at data_start: with 416 and 100 bytes, the next offset is 516.
        // This holds only while the loop below appends the bytes in the same order.
        offset += in.bytes.size();
    }
    for (const Input& in : all) out += in.bytes;
    out.append(kTrailerMagic, 8);
    put64(out, size);

    std::string why;
    // Catches what is not tested above, such as a missing kind, a picture of the wrong size or a
    // pack over kMaxPackBytes.
    if (!read({reinterpret_cast<const unsigned char*>(out.data()), out.size()}, why))
        throw std::runtime_error("the pack would not be read back: " + why);
    return out;
}

}  // namespace brochure::pack

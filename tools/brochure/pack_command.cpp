/*
 * Turns a brochure folder into the bytes of one pack and puts them on disk. The folder is built
 * and checked first, and a problem found there ends the work before a picture is read or a file
 * written. Otherwise the built resource and the pictures are gathered in memory and packed
 * together. Findings about the folder come back as an empty optional or false, while a picture
 * that cannot be read, or a pack that cannot be made or written, is thrown.
 */
#include "tools/brochure/pack_command.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

#include "brochure/pack.h"
#include "brochure/brochure.h"
#include "ui/exception.h"

namespace brochure {

namespace {

// The pictures the player needs, each under the name the resource gives it:
// the manifest's file name, or the art tool's for a picture drawn.
struct Packed {
    // Both the key into the manifest's pictures and, when the manifest names none, the stem of the
    // file looked for: "icon" gives icon.png.
    const char* kind;
    pack::Kind pack_kind;
};
constexpr Packed kPictures[] = {
    {"background", pack::Kind::Background},
    {"buttons", pack::Kind::Buttons},
    {"credits", pack::Kind::Credits},
    {"icon", pack::Kind::Icon},
    {"link", pack::Kind::Link},
};

}  // namespace

std::optional<std::string> make_pack(const std::filesystem::path& dir, std::string_view skeleton,
                                     const std::filesystem::path& drawn, Manifest* manifest) {
    const Built b = build(dir, skeleton, drawn);
    for (const Problem& p : b.problems) std::cerr << format(p) << "\n";
    if (!b.problems.empty()) return std::nullopt;

    std::vector<pack::Input> inputs;
    inputs.push_back({"InfofileForm.json", pack::Kind::Resource, b.resource.dump(1) + "\n"});
    for (const Packed& picture : kPictures) {
        const auto named = b.manifest.pictures.find(picture.kind);
        // Only the last part of the manifest's path counts: art/front.png is looked up as
        // front.png among the pictures the build lists.
        const std::string name = named != b.manifest.pictures.end()
                                     ? std::filesystem::path(named->second).filename().string()
                                     : std::string(picture.kind) + ".png";
        const auto file = b.pictures.find(name);
        if (file == b.pictures.end()) throw ui::Exception(std::string("the build left out the ") + picture.kind + " picture");
        std::string bytes, error;
        if (!read_limited(file->second, kMaxPictureBytes, bytes, error))
            throw ui::Exception(file->second.string() + ": " + error);
        inputs.push_back({name, picture.pack_kind, std::move(bytes)});
    }
    pack::Names names{b.manifest.id, b.manifest.name, b.manifest.version, b.manifest.music};
    // Filled before packing, so the caller's manifest is already set if pack::write throws.
    if (manifest) *manifest = b.manifest;
    try {
        return pack::write(inputs, names);
    } catch (const std::runtime_error& e) {
        throw ui::Exception(e.what());
    }
}

void write_whole(const std::filesystem::path& file, std::string_view bytes) {
    // Written whole under another name first, so a file stopped halfway is
    // never mistaken for a finished one.
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk may show only here; left to the
        // destructor, that failure would go unseen by the test below.
        f.close();
        if (!f) throw ui::Exception("cannot write " + part.string());
    }
    // Reached only after a good close, so a failed write leaves an existing `file` as it was.
    std::filesystem::rename(part, file);
}

bool write_pack(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn,
                const std::filesystem::path& out) {
    const std::optional<std::string> bytes = make_pack(dir, skeleton, drawn);
    if (!bytes) return false;
    write_whole(out, *bytes);
    return true;
}

}  // namespace brochure

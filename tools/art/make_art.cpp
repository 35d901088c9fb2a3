// make_art: draws every picture the program shows.
//
//   make_art <assets-dir> <pictures-dir> [font-dir]
//       the program's own quit glyph into <assets-dir>, and the default
//       brochure's pictures into <pictures-dir>
//   make_art --brochure <brochure-dir> <out-dir> [font-dir]
//       the pictures a brochure's manifest does not name, from its section
//       titles, colours and name, as <out-dir>/<kind>.png
//
// The output is byte-for-byte the same on every run: no time stamps, no
// random numbers, integer DCT in the JPEG encoder.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/art/art.h"
#include "brochure/brochure.h"

int main(int argc, char** argv) {
    const bool for_brochure = argc >= 2 && std::string(argv[1]) == "--brochure";
    const int first = for_brochure ? 2 : 1;
    if (argc - first < 2 || argc - first > 3) {
        std::fprintf(stderr,
                     "usage: make_art <assets-dir> <pictures-dir> [font-dir]\n"
                     "       make_art --brochure <brochure-dir> <out-dir> [font-dir]\n");
        return 2;
    }
    try {
        const std::filesystem::path font_dir = argc - first > 2 ? argv[first + 2] : art::kFontDir;
        if (for_brochure) {
            const std::filesystem::path manifest = std::filesystem::path(argv[first]) / "brochure.json";
            std::ifstream in(manifest, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + manifest.string());
            // The check refuses a manifest this size anyway.
            std::string text(64 * 1024 + 1, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            // Every kind is written, drawn or not, so the build always finds
            // the files it was told about; the manifest's own take precedence.
            // Buttons are drawn on the brochure's own background, where it has one.
            std::vector<brochure::Problem> ignored;
            const brochure::Manifest m = brochure::read_manifest(text, manifest.string(), ignored);
            ui::Pixels own;
            art::Image beneath;
            if (brochure::read_own_background(argv[first], m, own)) beneath = art::rgb_picture(own.argb.data(), own.width, own.height);
            art::draw_brochure(text, argv[first + 1], art::brochure_kinds(), beneath.w ? &beneath : nullptr, font_dir);
            return 0;
        }
        art::draw_default(argv[first], argv[first + 1], font_dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_art: %s\n", e.what());
        return 1;
    }
    return 0;
}

// For bench/whole_process.sh only: the player as it would be with its
// brochure compiled in, to tell what reading the pack from the program's own
// file costs at start-up. The same pack, the same reader and the same window;
// only where the bytes come from differs: an array inside the program
// (bench/CMakeLists.txt embeds the build's pack) rather than the file's end,
// found through /proc/self/exe and mapped.
#include <optional>
#include <span>
#include <string>

#include "app/brochure_pack.h"
#include "ui/exception.h"

bool compiled_pack_lookup(std::string_view name, const unsigned char** data, std::size_t* size);

namespace app {

const brochure::pack::Pack& open_program_pack(brochure::pack::PackFile&) {
    static std::optional<brochure::pack::Pack> pack;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!compiled_pack_lookup(INFOFILE_COMPILED_PACK_NAME, &data, &size)) throw ui::Exception("no brochure compiled in");
    std::string why;
    pack = brochure::pack::read(std::span(data, size), why);
    if (!pack) throw ui::Exception("the brochure compiled in is damaged: " + why);
    return *pack;
}

}  // namespace app

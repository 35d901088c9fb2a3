#include "window/packed.h"

#include "ui/exception.h"
#include "window/UnitInfoFile.h"

bool infofile_own_lookup(std::string_view name, const unsigned char** data, std::size_t* size);

namespace infofile {

namespace {
const brochure::pack::Pack* used = nullptr;
}

void use_pack(const brochure::pack::Pack& pack) { used = &pack; }

bool packed_lookup(std::string_view name, const unsigned char** data, std::size_t* size) {
    if (infofile_own_lookup(name, data, size)) return true;
    const brochure::pack::Entry* entry = used ? used->find(name) : nullptr;
    if (!entry) return false;
    *data = entry->bytes.data();
    *size = entry->bytes.size();
    return true;
}

}  // namespace infofile

// The player's window: the brochure comes from the pack, the behaviour from
// UnitInfoFile.cpp as in every other build of it.
TInfofileForm::TInfofileForm(ui::TComponent* /*Owner*/) {
    if (!infofile::used) throw ui::Exception("the window is built before its brochure was read");
    load(infofile::used->text(brochure::pack::Kind::Resource), infofile::packed_lookup);
}

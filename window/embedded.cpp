#include "window/embedded.h"

#include <string>

#include "ui/exception.h"
#include "window/UnitInfoFile.h"

namespace infofile {

std::string_view resource_text(std::string_view name) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!infofile_resource_lookup(name, &data, &size))
        throw ui::Exception("resource '" + std::string(name) + "' is not in the program");
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace infofile

// The brochure built into the program; the window's behaviour lives in
// UnitInfoFile.cpp, which the brochure tool uses without this one.
TInfofileForm::TInfofileForm(ui::TComponent* /*Owner*/) {
    // The resource carries every text line: each has its text before the window first shows.
    load(infofile::resource_text("InfofileForm.json"), infofile::resource_lookup);
}

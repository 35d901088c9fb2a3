// The export's web target (export_web.cpp): OUT/<id>-web/, a static page
// showing the brochure's window, for any web host or a double-click.
#pragma once

#include <filesystem>

#include "brochure/brochure.h"
#include "tools/brochure/export.h"

namespace brochure {

struct WebExportInput {
    Built built;                  // the checked brochure, built as the preview builds it
    std::filesystem::path dir;    // its folder
    std::filesystem::path out;    // the folder the targets' folders go into
    const ExportTools* tools = nullptr;
};

void write_web(const WebExportInput& in, const std::filesystem::path& folder);

}  // namespace brochure

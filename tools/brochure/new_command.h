// `infofile-brochure new DIR [--id ID] [--name NAME]`: what an organizer
// runs first. A whole brochure folder at DIR, copied from the kit's
// example, with its manifest's id made of DIR's name (or ID), its name
// NAME, and its package's and menu entry's names its own, so that the check
// passes on it as it is and its package installs beside any other's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brochure {

// The manifest's text with its top-level "id" and, unless `name` is
// empty, "name" given those values, and "package" and "desktop_id" made
// of the id (infofile-<id>, example.<id>.InfoFile, in lower case);
// everything else, spacing and order included, as it was. Throws
// ui::Exception if the text has any of them missing or not a string.
std::string with_names(std::string_view manifest, const std::string& id, const std::string& name);

// argv[first] is the first argument after "new"; `kit` holds the example
// (kit_folder()). Returns the exit code: 2 for a folder or names it
// refuses, with nothing written.
int new_command(int argc, char** argv, int first, const std::filesystem::path& kit);

}  // namespace brochure

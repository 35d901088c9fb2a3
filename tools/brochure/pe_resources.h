// A Windows program's icon and version information, written into a
// ready-built .exe without a compiler or resource tool: the program's
// resources are read, its icons and version information replaced, and the
// whole resource tree written again as a new last section that the
// resource directory points at. Everything else the program carries (its
// manifest among its resources, its code, its imports) stays byte for
// byte; the old resource section stays too, no longer pointed at.
//
// The program must be unsigned and end where its last section ends, or
// where the COFF symbols a partly stripped program keeps after it end (they
// are dropped: only a debugger reads them). A pack appended after the new
// section is then found by its trailer as before (brochure/pack_file.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brochure::pe {

// The version resource's strings, UTF-8; an empty one is left out.
// `version` is also read as up to four dotted numbers for the numeric
// file and product versions ("1.2.3" -> 1,2,3,0).
struct VersionInfo {
    std::string product_name, file_description, company_name, legal_copyright;
    std::string internal_name, original_filename;
    std::string version;
};

// An .ico file holding each PNG picture as it is (PNG entries, read by
// Windows Vista and later); each must be a PNG of at most 256 x 256.
std::string make_ico(const std::vector<std::string>& pngs);

// `program` with its icon group 1 made of `pngs` and its version
// information replaced. Throws ui::Exception on a program it cannot
// rewrite safely (not a PE, signed, bytes after its last section or its
// symbols, no room for one more section header).
std::string with_resources(std::string_view program, const std::vector<std::string>& pngs, const VersionInfo& info);

// Writes the PE checksum of the whole file (program and what follows it)
// into its optional header.
void set_checksum(std::string& file);

}  // namespace brochure::pe

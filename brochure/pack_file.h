// A pack at the end of a file (a program with its pack appended, or a pack
// on its own), held in memory for as long as this object lives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "brochure/pack.h"

namespace brochure::pack {

class PackFile {
public:
    enum class How {
        Map,   // mapped: for a file nobody can change while it is mapped (the
               // running program's own file, or any file on Windows)
        Copy,  // read into memory: a file someone could cut short meanwhile
               // would turn a mapped read into a crash
    };

    PackFile() = default;
    // The pack's entries point into its bytes: it stays where it was made.
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;
    ~PackFile();

    enum class Result {
        Ok,
        Missing,  // no such file
        NoPack,   // a file that does not end in a pack's trailer
        Damaged,  // `why` says how
    };
    // Opens `path` (UTF-8) and reads the pack its last bytes point to. A
    // file that is not a regular one, or one that cannot be read, is
    // Damaged; `why` names neither the path nor the file's owner.
    Result open(const std::string& path, How how, std::string& why);

    // Valid after open() returned Ok.
    const Pack& pack() const { return *pack_; }
    std::span<const unsigned char> bytes() const { return bytes_; }

private:
    void release() noexcept;

    std::optional<Pack> pack_;
    std::span<const unsigned char> bytes_;
    std::string copy_;
    void* view_ = nullptr;  // what was mapped, from a page's start
    std::size_t view_size_ = 0;
#if defined(_WIN32)
    void* mapping_ = nullptr;
#endif
};

// Whether the program file at `path` (ELF or PE, as the player is built)
// goes on past the end its own headers give it: what is left of a pack
// appended to it and then cut short. False when it cannot tell.
bool has_bytes_past_program(const std::string& path);

}  // namespace brochure::pack

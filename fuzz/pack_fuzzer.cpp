// libFuzzer entry for the brochure pack's reader (brochure/pack.h): the
// player reads a pack from whatever file it is given, so every input must
// be read or refused without a read outside it, a crash or a hang.
//
// Beyond not crashing, what the reader promises is checked: a pack it takes
// has its entries inside the input, plain names, each kind once and the
// pictures of their places' sizes; and written again, it reads back the same.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "brochure/pack.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// Reads `bytes` as a pack and checks what a pack taken promises.
void check(std::span<const unsigned char> bytes) {
    using namespace brochure::pack;
    std::string why;
    const auto pack = read(bytes, why);
    if (!pack) {
        require(!why.empty());
        return;
    }
    std::vector<Input> inputs;
    for (const Entry& e : pack->entries) {
        require(e.bytes.data() >= bytes.data() && e.bytes.data() + e.bytes.size() <= bytes.data() + bytes.size());
        require(plain_name(e.name) && e.bytes.size() <= limit_of(e.kind));
        int w = 0, h = 0, want_w = 0, want_h = 0;
        if (picture_size_of(e.kind, want_w, want_h)) {
            require(picture_header_size(e.bytes, std::string_view(e.name).ends_with(".png"), w, h));
            require(w == want_w && h == want_h);
        }
        if (e.kind != Kind::Names)
            inputs.push_back({std::string(e.name), e.kind, std::string(e.bytes.begin(), e.bytes.end())});
    }
    for (Kind kind : kKinds) (void)pack->of(kind);
    const std::string again = write(inputs, pack->names);
    const auto reread = read({reinterpret_cast<const unsigned char*>(again.data()), again.size()}, why);
    require(reread && reread->entries.size() == pack->entries.size() && reread->names.music == pack->names.music &&
            reread->names.id == pack->names.id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brochure::pack;
    const std::span<const unsigned char> bytes(data, size);
    check(bytes);
    // As the player finds a pack: from the trailer at the file's end.
    if (size >= kTrailerBytes) {
        std::string why;
        const auto found = size_from_trailer(bytes.subspan(size - kTrailerBytes), size, why);
        if (found) {
            require(*found <= size && *found <= kMaxPackBytes);
            if (*found != size) check(bytes.subspan(size - *found));
        }
    }
    return 0;
}

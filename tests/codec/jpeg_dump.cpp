// Decodes each JPEG named on the command line with the window's decoder and
// prints its size and a digest of its pixels, or the decoder's complaint:
// two runs with different decoder libraries then compare line for line.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "ui/codec.h"
#include "ui/exception.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        try {
            const ui::Pixels p = ui::decode_jpeg(bytes.data(), bytes.size(), argv[i]);
            std::uint64_t digest = 14695981039346656037u;  // FNV-1a over the words
            for (std::uint32_t word : p.argb)
                for (int b = 0; b < 32; b += 8) digest = (digest ^ ((word >> b) & 0xFF)) * 1099511628211u;
            std::cout << argv[i] << ": " << p.width << " x " << p.height << " " << std::hex << digest << std::dec
                      << " first " << std::hex << p.argb.front() << std::dec << "\n";
        } catch (const ui::Exception& e) {
            std::cout << argv[i] << ": refused: " << e.what() << "\n";
        }
    }
}

// What reading the brochure from its pack adds to building the window:
// finding the pack at the program's end, mapping it and checking it, then
// the same construction as window_construction (scroll_bench.cpp), which
// builds from the brochure compiled into the benchmark.
#include <benchmark/benchmark.h>

#include "brochure/pack_file.h"
#include "window/UnitInfoFile.h"
#include "window/embedded.h"

namespace {

// Opening and checking alone: what the player does before building.
void pack_open(benchmark::State& state) {
    for (auto _ : state) {
        brochure::pack::PackFile file;
        std::string why;
        if (file.open(INFOFILE_PACKED_PROGRAM, brochure::pack::PackFile::How::Map, why) !=
            brochure::pack::PackFile::Result::Ok) {
            state.SkipWithError(("no pack at the end of " INFOFILE_PACKED_PROGRAM ": " + why).c_str());
            return;
        }
        benchmark::DoNotOptimize(file.pack().entries.data());
    }
}
BENCHMARK(pack_open)->Unit(benchmark::kMicrosecond);

// The window built from the program's own pack, as the player builds it.
void window_construction_from_pack(benchmark::State& state) {
    for (auto _ : state) {
        brochure::pack::PackFile file;
        std::string why;
        if (file.open(INFOFILE_PACKED_PROGRAM, brochure::pack::PackFile::How::Map, why) !=
            brochure::pack::PackFile::Result::Ok) {
            state.SkipWithError("no pack");
            return;
        }
        const brochure::pack::Pack& pack = file.pack();
        const ui::AssetLookup lookup = [&pack](std::string_view name, const unsigned char** data, std::size_t* size) {
            if (const brochure::pack::Entry* e = pack.find(name)) {
                *data = e->bytes.data();
                *size = e->bytes.size();
                return true;
            }
            // The program's own quit glyph, which the benchmark carries built in.
            return infofile_resource_lookup(name, data, size);
        };
        TInfofileForm form(nullptr, pack.text(brochure::pack::Kind::Resource), lookup);
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(window_construction_from_pack)->Unit(benchmark::kMillisecond);

}  // namespace

// libFuzzer entry for the sound library's loading: every input is handed to
// FMUSIC_LoadSong as a file, played and freed, exactly as the program does
// with its music. The library's source is compiled into this executable
// with the fuzzer's instrumentation; libopenmpt is the system's and is not
// instrumented, so it gives the fuzzer no coverage of its own. To still
// steer towards inputs that get further into the decoder, what the decoder
// made of each module the library loaded (format, how many orders,
// patterns, instruments, samples and channels) is turned into branches here
// that the fuzzer does see. Not the song's length: rewarding longer songs
// steers the fuzzer towards inputs that take the decoder a second to load,
// and a hundred times fewer runs.
//
// Each run loads its input once: the counts come from the library's own
// module, and only an input the library refused is shown to the decoder
// again, to check it refuses it too.
//
// How to build and run it: docs/RELIABILITY.md.
#include <libopenmpt/libopenmpt.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sound_api.h"

// In the library's source, built into this executable.
openmpt_module* FuzzModuleOf(FMUSIC_MODULE* song);

namespace {

int memory_file = -1;
std::string memory_file_name;

// Gives libFuzzer one distinct edge per bucket of `value` (0, 1, 2-3, 4-7, ...).
// The switch is what it sees; the result is only there so it is not folded away.
int bucket(std::uint64_t value) {
    int b = 0;
    while (value != 0 && b < 24) {
        value >>= 1;
        ++b;
    }
    switch (b) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        case 5: return 5;
        case 6: return 6;
        case 7: return 7;
        case 8: return 8;
        case 9: return 9;
        case 10: return 10;
        case 11: return 11;
        case 12: return 12;
        default: return 13;
    }
}

// What the decoder made of a module the library loaded, seen through the
// library's own module.
int describe(openmpt_module* module) {
    int seen = bucket(static_cast<std::uint64_t>(openmpt_module_get_num_orders(module)));
    seen += bucket(static_cast<std::uint64_t>(openmpt_module_get_num_patterns(module)));
    seen += bucket(static_cast<std::uint64_t>(openmpt_module_get_num_instruments(module)));
    seen += bucket(static_cast<std::uint64_t>(openmpt_module_get_num_samples(module)));
    seen += bucket(static_cast<std::uint64_t>(openmpt_module_get_num_channels(module)));
    const char* type = openmpt_module_get_metadata(module, "type");
    if (type != nullptr) {
        // A handful of formats by name; all the rest share one edge.
        if (std::strcmp(type, "it") == 0) seen += 100;
        else if (std::strcmp(type, "mod") == 0) seen += 200;
        else if (std::strcmp(type, "s3m") == 0) seen += 300;
        else if (std::strcmp(type, "xm") == 0) seen += 400;
        else if (std::strcmp(type, "mptm") == 0) seen += 500;
        else seen += 600;
        openmpt_free_string(type);
    }
    return seen;
}

// Whether the decoder accepts the bytes on its own, loaded the way the
// library loads them. Asked only about inputs the library refused, which the
// decoder mostly turns away at the header.
bool decoder_accepts(const std::uint8_t* data, std::size_t size) {
    static const openmpt_module_initial_ctl kLoadOptions[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                                openmpt_error_func_ignore, nullptr, nullptr,
                                                                nullptr, kLoadOptions);
    if (module == nullptr) return false;
    openmpt_module_destroy(module);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The decoder's corners are reached within a few kilobytes (headers,
    // order lists, pointers, the start of a pattern or a sample); longer
    // inputs only cost more to load and to mutate. A -max_len given on the
    // command line wins.
    static std::vector<char*> arguments;
    bool length_given = false;
    for (int i = 1; i < *argc; ++i) length_given = length_given || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
    if (!length_given) {
        static char default_length[] = "-max_len=4096";
        arguments.assign(*argv, *argv + *argc);
        arguments.insert(arguments.begin() + 1, default_length);
        arguments.push_back(nullptr);
        *argc += 1;
        *argv = arguments.data();
    }

    // No sound card here, and none is needed: the dummy driver opens and
    // runs the mixing thread without a device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (FSOUND_Init(44100, 32, 2) != 1) {
        std::fprintf(stderr, "module_fuzzer: the sound output does not open\n");
        std::exit(1);
    }
    // The library loads by name; a file in memory has one under /proc.
    memory_file = memfd_create("module", MFD_CLOEXEC);
    if (memory_file < 0) {
        std::perror("module_fuzzer: memfd_create");
        std::exit(1);
    }
    memory_file_name = "/proc/self/fd/" + std::to_string(memory_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(memory_file, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = pwrite(memory_file, data + done, size - done, static_cast<off_t>(done));
        if (wrote <= 0) std::abort();
        done += static_cast<std::size_t>(wrote);
    }

    FMUSIC_MODULE* song = FMUSIC_LoadSong(memory_file_name.c_str());
    if (song == nullptr) {
        // The library must refuse exactly what the decoder refuses.
        if (size != 0 && decoder_accepts(data, size)) {
            std::fprintf(stderr, "module_fuzzer: the library refused a module the decoder accepts\n");
            std::abort();
        }
        return 0;
    }
    if (describe(FuzzModuleOf(song)) < 0) std::abort();  // never: only there to keep the branches
    if (FMUSIC_PlaySong(song) != 1) std::abort();
    if (FMUSIC_FreeSong(song) != 1) std::abort();
    if (FMUSIC_FreeSong(song) != 0) std::abort();  // a second free is refused, not a crash
    return 0;
}

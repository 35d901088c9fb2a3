#include "ui/codec.h"

#include <bit>
#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE first
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#if !defined(_WIN32)
#  include <dlfcn.h>
#endif

#include "ui/exception.h"
#if !defined(_WIN32)
#  include "ui/library_file.h"
#endif

namespace ui {
namespace {

// No picture of ours comes near this; it keeps a lying header from asking
// for gigabytes.
constexpr std::size_t kMaxPixels = std::size_t(1) << 26;

[[noreturn]] void fail(const std::string& what, std::string reason) {
    // Library messages start with a capital, ours continue a sentence.
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1])))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    throw Exception("picture '" + what + "': " + reason);
}

void check_size(const std::string& what, std::size_t width, std::size_t height) {
    if (width == 0 || height == 0 || width * height > kMaxPixels)
        fail(what, "unreasonable size " + std::to_string(width) + " x " + std::to_string(height));
}

// --- JPEG --------------------------------------------------------------------
//
// The window has one JPEG, decoded once while it is built. On Linux the
// decoder is loaded for each picture and let go after, rather than mapped
// for the program's whole life (about half a megabyte of pages touched
// once); where it is linked in (Windows) the same calls go straight to it.
//
// Only what the version 6b interface has is used (no memory source, no
// extended colour spaces): the same program then decodes with
// libjpeg-turbo's libjpeg.so.62 or with the original 6b library that
// Ubuntu's libjpeg62 package still is.

struct JpegCalls {
    decltype(&jpeg_std_error) std_error;
    decltype(&jpeg_CreateDecompress) create_decompress;
    decltype(&jpeg_resync_to_restart) resync_to_restart;
    decltype(&jpeg_read_header) read_header;
    decltype(&jpeg_calc_output_dimensions) calc_output_dimensions;
    decltype(&jpeg_start_decompress) start_decompress;
    decltype(&jpeg_read_scanlines) read_scanlines;
    decltype(&jpeg_finish_decompress) finish_decompress;
    decltype(&jpeg_destroy_decompress) destroy_decompress;
};

#if defined(_WIN32)
class JpegLibrary {
public:
    explicit JpegLibrary(const std::string&) {}
    const JpegCalls& calls() const { return calls_; }

private:
    const JpegCalls calls_{jpeg_std_error,         jpeg_CreateDecompress,  jpeg_resync_to_restart,
                           jpeg_read_header,       jpeg_calc_output_dimensions, jpeg_start_decompress,
                           jpeg_read_scanlines,    jpeg_finish_decompress, jpeg_destroy_decompress};
};
#else
// The library the build found (libjpeg.so.62 from libjpeg62-turbo), by
// the name the loader knows it under, and the system's folder it is in.
constexpr char kJpegLibrary[] = INFOFILE_JPEG_LIBRARY;
constexpr char kJpegFolder[] = INFOFILE_JPEG_FOLDER;

// The decoder the loader would pick, checked as the sound library is: a file
// shorter than its headers say (a cut-off copy first on LD_LIBRARY_PATH)
// would end the process with SIGBUS inside the loader. The file checked is
// the file loaded: it stays open from the check until it is let go.
void* open_jpeg_library(LibraryFile& file, const std::string& what) {
    file = find_library_file(kJpegLibrary, kJpegFolder);
    if (!file.found()) fail(what, std::string("cannot load the JPEG decoder: no ") + kJpegLibrary + " found");
    if (!file.unfit().empty()) fail(what, "cannot load the JPEG decoder " + file.path() + ": " + file.unfit());
    std::string why;
    void* handle = file.load(RTLD_NOW | RTLD_LOCAL, why);
    if (!handle) fail(what, "cannot load the JPEG decoder " + file.path() + ": " + why);
    return handle;
}

class JpegLibrary {
public:
    explicit JpegLibrary(const std::string& what) : handle_(open_jpeg_library(file_, what)) {
        bind(calls_.std_error, "jpeg_std_error", what);
        bind(calls_.create_decompress, "jpeg_CreateDecompress", what);
        bind(calls_.resync_to_restart, "jpeg_resync_to_restart", what);
        bind(calls_.read_header, "jpeg_read_header", what);
        bind(calls_.calc_output_dimensions, "jpeg_calc_output_dimensions", what);
        bind(calls_.start_decompress, "jpeg_start_decompress", what);
        bind(calls_.read_scanlines, "jpeg_read_scanlines", what);
        bind(calls_.finish_decompress, "jpeg_finish_decompress", what);
        bind(calls_.destroy_decompress, "jpeg_destroy_decompress", what);
    }
    ~JpegLibrary() {
        if (handle_) dlclose(handle_);
    }
    JpegLibrary(const JpegLibrary&) = delete;
    JpegLibrary& operator=(const JpegLibrary&) = delete;
    const JpegCalls& calls() const { return calls_; }

private:
    template <typename Fn>
    void bind(Fn& call, const char* name, const std::string& what) {
        void* found = dlsym(handle_, name);
        if (!found) {
            dlclose(handle_);
            handle_ = nullptr;
            fail(what, std::string("the JPEG decoder ") + kJpegLibrary + " has no " + name);
        }
        call = reinterpret_cast<Fn>(found);
    }

    LibraryFile file_{std::string()};  // open while the library is loaded
    void* handle_;
    JpegCalls calls_{};
};
#endif
//
// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours longjmps back into whichever step below was running. Those steps are
// plain functions holding no objects with destructors, so the jump skips
// nothing; the session itself lives in the caller, which cleans it up with
// ordinary C++ once the step has returned false.

struct JpegSession {
    const JpegCalls* calls;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_source_mgr source;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fatal(j_common_ptr cinfo) {
    auto* s = static_cast<JpegSession*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, s->message);
    std::longjmp(s->jump, 1);
}

[[noreturn]] void jpeg_cut_short(j_decompress_ptr cinfo) {
    auto* s = static_cast<JpegSession*>(cinfo->client_data);
    std::strcpy(s->message, "premature end of JPEG file");
    std::longjmp(s->jump, 1);
}

// The whole picture is in memory from the start, so the decoder asking for
// more, or to skip past the end, means the file was cut short.
void source_start(j_decompress_ptr) {}
boolean source_more(j_decompress_ptr cinfo) { jpeg_cut_short(cinfo); }
void source_skip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *cinfo->src;
    if (static_cast<unsigned long>(count) > source.bytes_in_buffer) jpeg_cut_short(cinfo);
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
}
void source_end(j_decompress_ptr) {}

// libjpeg only warns about damaged data (a cut-off file comes out with grey
// at the bottom); a damaged picture of ours is refused like a missing one.
void jpeg_message(j_common_ptr cinfo, int level) {
    if (level < 0) jpeg_fatal(cinfo);
}

bool jpeg_begin(JpegSession& s, const unsigned char* data, unsigned long size) {
    if (setjmp(s.jump) != 0) return false;
    s.calls->create_decompress(&s.cinfo, JPEG_LIB_VERSION, sizeof s.cinfo);
    s.source.next_input_byte = data;
    s.source.bytes_in_buffer = size;
    s.source.init_source = source_start;
    s.source.fill_input_buffer = source_more;
    s.source.skip_input_data = source_skip;
    s.source.resync_to_restart = s.calls->resync_to_restart;
    s.source.term_source = source_end;
    s.cinfo.src = &s.source;
    s.calls->read_header(&s.cinfo, TRUE);
    // Grey stays grey (6b converts it to nothing else) and is spread over
    // the three channels below; everything else comes as RGB, or is
    // refused by the decoder as a conversion it cannot make (CMYK).
    s.cinfo.out_color_space = s.cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    s.calls->calc_output_dimensions(&s.cinfo);
    return true;
}

// A decoded row of one or three bytes a pixel as 0xAARRGGBB words; one
// loop for each, so that each is a plain pass the compiler can widen.
void widen_row(const unsigned char* from, std::uint32_t* to, std::size_t width, int channels) {
    if (channels == 3) {
        for (std::size_t i = 0; i < width; ++i, from += 3)
            to[i] = 0xFF000000u | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
    } else {
        for (std::size_t i = 0; i < width; ++i) to[i] = 0xFF000000u | std::uint32_t(from[i]) * 0x010101u;
    }
}

// `row` holds one decoded row of three bytes a pixel.
bool jpeg_rows(JpegSession& s, std::uint32_t* out, unsigned char* row) {
    if (setjmp(s.jump) != 0) return false;
    s.calls->start_decompress(&s.cinfo);
    const int channels = s.cinfo.output_components;
    if (channels != 1 && channels != 3) {
        std::strcpy(s.message, "unexpected number of colour channels");
        return false;
    }
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        std::uint32_t* words = out + std::size_t(s.cinfo.output_scanline) * s.cinfo.output_width;
        JSAMPROW rows[1] = {row};
        if (s.calls->read_scanlines(&s.cinfo, rows, 1) != 1) {
            std::strcpy(s.message, "decoder stopped before the last row");
            return false;
        }
        widen_row(row, words, s.cinfo.output_width, channels);
    }
    s.calls->finish_decompress(&s.cinfo);
    return true;
}

// --- PNG ---------------------------------------------------------------------

struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

Pixels decode_jpeg(const unsigned char* data, std::size_t size, const std::string& what) {
    if (data == nullptr || size == 0) fail(what, "no data");
    if (size > ULONG_MAX) fail(what, "too large");

    const JpegLibrary library(what);  // outlives the session below
    JpegSession s;
    std::memset(&s, 0, sizeof s);
    s.calls = &library.calls();
    s.cinfo.err = s.calls->std_error(&s.err);
    s.err.error_exit = jpeg_fatal;
    s.err.emit_message = jpeg_message;
    s.cinfo.client_data = &s;
    // Safe even if creation never happened: the session starts zeroed.
    struct Release {
        JpegSession& s;
        ~Release() { s.calls->destroy_decompress(&s.cinfo); }
    } release{s};

    if (!jpeg_begin(s, data, static_cast<unsigned long>(size))) fail(what, s.message);
    check_size(what, s.cinfo.output_width, s.cinfo.output_height);

    Pixels pixels;
    pixels.width = static_cast<int>(s.cinfo.output_width);
    pixels.height = static_cast<int>(s.cinfo.output_height);
    pixels.argb.resize(std::size_t(pixels.width) * pixels.height);
    std::vector<unsigned char> row(std::size_t(pixels.width) * 3);
    if (!jpeg_rows(s, pixels.argb.data(), row.data())) fail(what, s.message);
    return pixels;
}

Pixels decode_png(const unsigned char* data, std::size_t size, const std::string& what) {
    if (data == nullptr || size == 0) fail(what, "no data");

    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, data, size) == 0) fail(what, png.image.message);
    check_size(what, png.image.width, png.image.height);

    // Straight (not premultiplied) alpha, each pixel one 0xAARRGGBB word.
    png.image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    Pixels pixels;
    pixels.width = static_cast<int>(png.image.width);
    pixels.height = static_cast<int>(png.image.height);
    pixels.argb.resize(std::size_t(pixels.width) * pixels.height);
    if (png_image_finish_read(&png.image, nullptr, pixels.argb.data(), 0, nullptr) == 0)
        fail(what, png.image.message);
    return pixels;
}

Pixels load_picture(std::string_view name, const AssetLookup& assets) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    const std::string n(name);
    if (!assets || !assets(name, &data, &size)) throw Exception("picture '" + n + "' is not in the program");
    if (n.ends_with(".jpg") || n.ends_with(".jpeg")) return decode_jpeg(data, size, n);
    if (n.ends_with(".png")) return decode_png(data, size, n);
    throw Exception("picture '" + n + "': unknown kind of picture");
}

}  // namespace ui

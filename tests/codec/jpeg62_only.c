/* A stand-in libjpeg.so.62 that offers only what the version 6b library
 * offers for decoding, and refuses what 6b would refuse, passing every
 * call it has on to the real library. The window's decoder, loaded with
 * this in its place, shows whether it would work with the original 6b
 * library (Ubuntu's libjpeg62) as well as with libjpeg-turbo. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

static void* real(const char* name) {
    static void* library;
    if (!library) library = dlopen(INFOFILE_JPEG_FOLDER "/" INFOFILE_JPEG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* found = library ? dlsym(library, name) : NULL;
    if (!found) {
        fprintf(stderr, "jpeg62-only: the real library has no %s\n", name);
        abort();
    }
    return found;
}

/* Each call is noted where the test can see that this library, not the
 * real one, was the one loaded. */
static void note(const char* name) {
    const char* log = getenv("JPEG62_ONLY_LOG");
    FILE* f = log ? fopen(log, "a") : NULL;
    if (f) {
        fprintf(f, "%s\n", name);
        fclose(f);
    }
}

#define PASS_ON(result, name, parameters, arguments)            \
    result name parameters {                                   \
        note(#name);                                           \
        return ((result(*) parameters)real(#name))arguments;   \
    }

PASS_ON(struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * err), (err))
PASS_ON(int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image), (cinfo, require_image))
PASS_ON(void, jpeg_calc_output_dimensions, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr cinfo, JSAMPARRAY rows, JDIMENSION max), (cinfo, rows, max))
PASS_ON(boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(void, jpeg_abort_decompress, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(boolean, jpeg_resync_to_restart, (j_decompress_ptr cinfo, int desired), (cinfo, desired))
PASS_ON(void, jpeg_stdio_src, (j_decompress_ptr cinfo, FILE* file), (cinfo, file))
PASS_ON(int, jpeg_consume_input, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(boolean, jpeg_input_complete, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(boolean, jpeg_has_multiple_scans, (j_decompress_ptr cinfo), (cinfo))
PASS_ON(void, jpeg_save_markers, (j_decompress_ptr cinfo, int code, unsigned int limit), (cinfo, code, limit))

void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t size) {
    note("jpeg_CreateDecompress");
    if (version != 62) {
        fprintf(stderr, "jpeg62-only: asked for interface version %d\n", version);
        abort();
    }
    ((void (*)(j_decompress_ptr, int, size_t))real("jpeg_CreateDecompress"))(cinfo, version, size);
}

/* 6b knows the colour spaces up to YCCK, and makes RGB only from YCbCr
 * or RGB: grey comes out grey. */
boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    note("jpeg_start_decompress");
    const J_COLOR_SPACE out = cinfo->out_color_space;
    const J_COLOR_SPACE in = cinfo->jpeg_color_space;
    if (out > JCS_YCCK || (out == JCS_RGB && in != JCS_YCbCr && in != JCS_RGB)) {
        cinfo->err->msg_code = JERR_CONVERSION_NOTIMPL;
        (*cinfo->err->error_exit)((j_common_ptr)cinfo);
    }
    return ((boolean(*)(j_decompress_ptr))real("jpeg_start_decompress"))(cinfo);
}

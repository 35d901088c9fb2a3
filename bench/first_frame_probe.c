/* Preloaded into an SDL program by whole_process.sh: reports, once, when
 * the first frame has reached the window (SDL's X11 update ends with an
 * XSync, so the server has the pixels by then). */
#define _GNU_SOURCE
#include <dlfcn.h>

#include "bench_clock.h"

typedef int (*update_rects_fn)(void* window, const void* rects, int count);
typedef int (*update_fn)(void* window);

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static update_rects_fn real;
    if (!real) real = (update_rects_fn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    bench_report_first_frame();
    return result;
}

int SDL_UpdateWindowSurface(void* window) {
    static update_fn real;
    if (!real) real = (update_fn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    const int result = real(window);
    bench_report_first_frame();
    return result;
}

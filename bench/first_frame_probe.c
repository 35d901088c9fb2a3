/* Preloaded into InfoFile by whole_process.sh: reports, once, how long after
 * the script started the program the first frame reached the window. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*update_fn)(void* window, const void* rects, int count);

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static update_fn real;
    static int reported;
    if (!real) real = (update_fn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    int result = real(window, rects, count);
    if (!reported) {
        reported = 1;
        const char* t0 = getenv("INFOFILE_BENCH_T0_NS");
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        if (t0) {
            double ms = ((double)now.tv_sec * 1e9 + now.tv_nsec - strtod(t0, NULL)) / 1e6;
            fprintf(stderr, "first-frame-ms %.1f\n", ms);
        }
    }
    return result;
}

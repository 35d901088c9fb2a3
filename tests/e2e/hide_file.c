/* Preloaded into the program to make one of its files look missing: every
 * attempt to open a path ending in $HIDE_FILE fails with ENOENT. The end-to-end
 * tests hide a font this way to reach the error box without touching the
 * machine's own files. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int hidden(const char* path) {
    const char* name = getenv("HIDE_FILE");
    if (path == NULL || name == NULL || *name == '\0') return 0;
    const size_t length = strlen(path), suffix = strlen(name);
    return length >= suffix && strcmp(path + length - suffix, name) == 0;
}

#define PASS_MODE                          \
    mode_t mode = 0;                       \
    if (flags & (O_CREAT | O_TMPFILE)) {   \
        va_list list;                      \
        va_start(list, flags);             \
        mode = va_arg(list, mode_t);       \
        va_end(list);                      \
    }

int open(const char* path, int flags, ...) {
    PASS_MODE
    if (hidden(path)) return errno = ENOENT, -1;
    int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    PASS_MODE
    if (hidden(path)) return errno = ENOENT, -1;
    int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
    return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    PASS_MODE
    if (hidden(path)) return errno = ENOENT, -1;
    int (*next)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    return next(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* how) {
    if (hidden(path)) return errno = ENOENT, (FILE*)NULL;
    FILE* (*next)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    return next(path, how);
}

FILE* fopen64(const char* path, const char* how) {
    if (hidden(path)) return errno = ENOENT, (FILE*)NULL;
    FILE* (*next)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
    return next(path, how);
}

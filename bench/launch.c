/* Starts a program with the moment of starting in its environment
 * (INFOFILE_BENCH_T0_NS, CLOCK_MONOTONIC), so that whatever reports its
 * first frame measures from the same instant for every program compared:
 * just before exec, with nothing of the shell in between.
 *
 *   bench_launch PROGRAM [ARGS...] */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char t0[32];
    snprintf(t0, sizeof t0, "%lld", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    setenv("INFOFILE_BENCH_T0_NS", t0, 1);
    execv(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}

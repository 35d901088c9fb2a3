/* Milliseconds since bench_launch started the program, or -1 when it was
 * started some other way. */
#ifndef INFOFILE_BENCH_CLOCK_H
#define INFOFILE_BENCH_CLOCK_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static double bench_ms_since_launch(void) {
    const char* t0 = getenv("INFOFILE_BENCH_T0_NS");
    if (!t0) return -1.0;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - strtod(t0, NULL)) / 1e6;
}

/* CPU time the whole process has used so far, all threads, in ms. On a
 * loaded machine this moves far less than the wall time does. */
static double bench_cpu_ms(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/* One line on stderr, once, for whole_process.sh to pick up; then the
 * process ends there if INFOFILE_BENCH_EXIT_AT_FIRST_FRAME is set. */
static void bench_report_first_frame(void) {
    static int reported;
    if (reported) return;
    reported = 1;
    const double ms = bench_ms_since_launch();
    if (ms >= 0) fprintf(stderr, "first-frame-ms %.2f cpu-ms %.2f\n", ms, bench_cpu_ms());
    /* For counting what it took to get here, and nothing after. */
    if (getenv("INFOFILE_BENCH_EXIT_AT_FIRST_FRAME")) _exit(0);
}

#endif

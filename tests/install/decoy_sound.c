/* Lies in the working folder under the sound library's file name. Loading it
 * ends the process at once with a code of its own, so a program that searches
 * the current folder for its library cannot go on as if nothing happened. */
#include <unistd.h>

__attribute__((constructor)) static void refuse_to_be_loaded(void) {
    static const char message[] = "decoy libfmod.so from the working folder was loaded\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(97);
}

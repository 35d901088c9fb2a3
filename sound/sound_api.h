/* The sound library: six C calls that play one tracker module in the
 * background while the program does something else.
 *
 * The program binds these by name at run time, so the names and the calling
 * convention are the interface. On 32-bit Windows they are __stdcall, which
 * gives the decorated export names _FSOUND_GetVersion@0, _FSOUND_Init@12,
 * _FMUSIC_LoadSong@4, _FMUSIC_PlaySong@4, _FMUSIC_FreeSong@4 and
 * _FSOUND_Close@0 (MSVC; MinGW needs a .def file for the leading underscore).
 * ELF cannot carry '@' in a symbol name, so elsewhere the plain names are
 * exported.
 *
 * Every call is safe to make from any one thread at a time against the mixing
 * thread, never lets an exception or a crash out for bad input, and reports
 * failure only through its return value. Null handles are harmless
 * everywhere. */
#ifndef INFOFILE_SOUND_API_H
#define INFOFILE_SOUND_API_H

#if defined(_WIN32)
#  define FSOUND_CALL __stdcall
#  if defined(INFOFILE_SOUND_EXPORTS_BY_DEF)
#    define FSOUND_API
#  elif defined(INFOFILE_BUILDING_SOUND)
#    define FSOUND_API __declspec(dllexport)
#  else
#    define FSOUND_API __declspec(dllimport)
#  endif
#else
#  define FSOUND_CALL
#  define FSOUND_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded module. Opaque; valid from FMUSIC_LoadSong until FMUSIC_FreeSong
 * or FSOUND_Close, whichever comes first. */
typedef struct FMUSIC_MODULE FMUSIC_MODULE;

/* The library's version, 3.70. Callers compare it with the oldest version
 * they accept. Never fails. */
FSOUND_API float FSOUND_CALL FSOUND_GetVersion(void);

/* Opens the sound output: 16-bit-or-better stereo at `mixrate` Hz
 * (4000 to 192000). `maxsoftwarechannels` and `flags` are accepted for
 * compatibility and ignored: the module player mixes its own channels.
 * Returns 1 when the output device is really open and running, 0 otherwise
 * (no audio driver, no device, an out-of-range rate). With no sound server
 * the audio driver may start but the device still fails to open; that is a
 * 0. Calling it while the output is already open changes nothing and
 * returns 1. While no song plays the output pauses (the mixing thread
 * sleeps and the device gets nothing); playing a song resumes it. */
FSOUND_API signed char FSOUND_CALL FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags);

/* Loads a module file (Impulse Tracker, or any format the decoder knows)
 * and sets it to loop forever once played. A relative name is looked up in
 * the current directory first and, only when no file of that name is there,
 * in the folder holding this library, so a program finds the music installed
 * beside it wherever it is started from. Returns null when the output is not
 * open, or for a null or empty name, a missing file, anything that is not a
 * regular file (a directory, a pipe: never blocks), an unreadable or empty
 * file, or data the decoder does not accept. */
FSOUND_API FMUSIC_MODULE* FSOUND_CALL FMUSIC_LoadSong(const char* name);

/* Starts `mod` from its beginning; it then plays on the mixing thread with
 * no further calls, mixed with any other song playing. Returns 1, or 0 for
 * a null or unknown handle. */
FSOUND_API signed char FSOUND_CALL FMUSIC_PlaySong(FMUSIC_MODULE* mod);

/* Stops `mod` and releases it; the handle is invalid afterwards. Returns 1,
 * or 0 for a null or unknown handle (so freeing twice is harmless). */
FSOUND_API signed char FSOUND_CALL FMUSIC_FreeSong(FMUSIC_MODULE* mod);

/* Closes the sound output and releases every song still loaded. Harmless
 * when the output is not open. */
FSOUND_API void FSOUND_CALL FSOUND_Close(void);

/* The same calls as pointer types, for binding the library at run time. */
typedef float(FSOUND_CALL* FSOUND_GetVersion_fn)(void);
typedef signed char(FSOUND_CALL* FSOUND_Init_fn)(int, int, unsigned int);
typedef FMUSIC_MODULE*(FSOUND_CALL* FMUSIC_LoadSong_fn)(const char*);
typedef signed char(FSOUND_CALL* FMUSIC_PlaySong_fn)(FMUSIC_MODULE*);
typedef signed char(FSOUND_CALL* FMUSIC_FreeSong_fn)(FMUSIC_MODULE*);
typedef void(FSOUND_CALL* FSOUND_Close_fn)(void);

#ifdef __cplusplus
}
#endif

#endif

/* The web module's setjmp: wasm32-wasi has none. FreeType jumps only out
   of a rasteriser band too small for a glyph (the window's glyphs, at most
   21 pixels, fit its first band) or out of a broken font's table check (the
   export packs only the faces the program itself opened): either would be
   a fault here, so a jump ends the module with a message instead. */
#ifndef INFOFILE_WEB_SETJMP_H
#define INFOFILE_WEB_SETJMP_H
typedef int jmp_buf[1];
#define setjmp(b) ((void)(b), 0)
#ifdef __cplusplus
extern "C"
#endif
_Noreturn void infofile_web_longjmp(void);
#define longjmp(b, v) ((void)(b), (void)(v), infofile_web_longjmp())
#endif

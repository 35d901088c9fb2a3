/* FreeType's files and memory for the web module: the faces are in the
   pack the page loaded, looked up by the name the font table gives them
   (web_font_files.cpp), and read straight from memory. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_ERRORS_H
#include <freetype/internal/ftstream.h>

#include <stdlib.h>
#include <string.h>

/* Defined in web_main.cpp: the pack's entry of that name, or NULL. */
const unsigned char* infofile_web_file(const char* name, unsigned long* size);

static void* web_alloc(FT_Memory memory, long size) {
    (void)memory;
    return malloc((size_t)size);
}

static void web_free(FT_Memory memory, void* block) {
    (void)memory;
    free(block);
}

static void* web_realloc(FT_Memory memory, long cur_size, long new_size, void* block) {
    (void)memory;
    (void)cur_size;
    return realloc(block, (size_t)new_size);
}

FT_BASE_DEF(FT_Memory) FT_New_Memory(void) {
    FT_Memory memory = (FT_Memory)malloc(sizeof(*memory));
    if (memory) {
        memory->user = NULL;
        memory->alloc = web_alloc;
        memory->realloc = web_realloc;
        memory->free = web_free;
    }
    return memory;
}

FT_BASE_DEF(void) FT_Done_Memory(FT_Memory memory) { free(memory); }

FT_BASE_DEF(FT_Error) FT_Stream_Open(FT_Stream stream, const char* filepathname) {
    unsigned long size = 0;
    const unsigned char* data;
    if (!stream) return FT_Err_Invalid_Stream_Handle;
    data = infofile_web_file(filepathname, &size);
    if (!data) return FT_Err_Cannot_Open_Resource;
    FT_Stream_OpenMemory(stream, data, size);
    return FT_Err_Ok;
}

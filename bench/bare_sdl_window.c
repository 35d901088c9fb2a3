/* The floor: what any SDL2 program pays to show a borderless 802 x 633
 * window filled with one colour, with SDL's defaults. Only software
 * presentation is asked for, as InfoFile does on X11, since the default
 * goes through software OpenGL and would make the floor meaninglessly
 * high. Stays up, waiting for events, until it is closed or killed. */
#include <SDL.h>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("SDL_Init: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare SDL window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 802,
                                          633, SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (!surface) {
        SDL_Log("window: %s", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0xF0, 0x90, 0x30));
    SDL_UpdateWindowSurface(window);
    SDL_Event e;
    while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

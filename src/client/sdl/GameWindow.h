#pragma once

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

namespace brix::client {

// Opens a resizable window with the renderer that shows the game's frames.
// The frames are drawn on the CPU already, so where the system's OpenGL is
// itself a CPU rasterizer (as on a virtual display), drawing the frame again
// through it only doubles the work: SDL's own software renderer copies the
// image straight into the window instead. A renderer asked for with SDL's
// SDL_RENDER_DRIVER is kept as it is. Returns false (having left nothing
// open) when no window or renderer can be had; SDL_GetError says why.
bool openGameWindow(const char* title, int width, int height, SDL_Window** window,
                    SDL_Renderer** renderer);

// Whether the renderer draws through an OpenGL that runs on the CPU.
bool drawsThroughSoftwareGl(SDL_Renderer* renderer);

}  // namespace brix::client

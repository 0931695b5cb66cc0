#include "client/sdl/GameWindow.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_opengl.h>

#include <array>
#include <string_view>

namespace brix::client {

bool drawsThroughSoftwareGl(SDL_Renderer* renderer) {
    const char* name = SDL_GetRendererName(renderer);
    if (name == nullptr) return false;
    const std::string_view driver(name);
    if (driver != "opengl" && driver != "opengles2") return false;
    // The renderer made its context current when it was created.
    if (SDL_GL_GetCurrentContext() == nullptr) return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const GLubyte* text = getString(GL_RENDERER);
    if (text == nullptr) return false;
    const std::string_view glRenderer(reinterpret_cast<const char*>(text));
    // Mesa's CPU drivers, and the name Mesa and Windows give a GL without a
    // graphics driver.
    constexpr std::array<std::string_view, 5> kCpuRenderers = {
        "llvmpipe", "softpipe", "Software Rasterizer", "GDI Generic", "SWR"};
    for (const std::string_view cpu : kCpuRenderers) {
        if (glRenderer.find(cpu) != std::string_view::npos) return true;
    }
    return false;
}

bool openGameWindow(const char* title, int width, int height, SDL_Window** window,
                    SDL_Renderer** renderer) {
    if (!SDL_CreateWindowAndRenderer(title, width, height, SDL_WINDOW_RESIZABLE, window,
                                     renderer)) {
        return false;
    }
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((asked != nullptr && *asked != '\0') || !drawsThroughSoftwareGl(*renderer)) return true;

    SDL_DestroyRenderer(*renderer);
    // The window's surface must not be shown through the same CPU GL either.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    *renderer = SDL_CreateRenderer(*window, SDL_SOFTWARE_RENDERER);
    if (*renderer == nullptr) *renderer = SDL_CreateRenderer(*window, nullptr);
    if (*renderer == nullptr) {
        SDL_DestroyWindow(*window);
        *window = nullptr;
        return false;
    }
    return true;
}

}  // namespace brix::client

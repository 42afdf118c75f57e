// The presenter's window: an SDL2 window that shows the picture scaled with its aspect kept; closing it
// presses the power button. Opened and used by the main thread only.
#include <SDL.h>

#include "host/HostSystem.h"
#include "pad/PadSdl.h"
#include "vi/VIPresenter.h"

namespace
{
constexpr int WINDOW_HEIGHT = 480;
constexpr int WINDOW_WIDTH_4X3 = 640;
constexpr int WINDOW_WIDTH_16X9 = 854;

struct WINDOW
{
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    bool m_closed = false;
};

WINDOW& Window()
{
    static WINDOW window;
    return window;
}

void HandleEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        HostPadHandleSdlEvent(event);
        if (event.type == SDL_QUIT && !Window().m_closed)
        {
            Window().m_closed = true;
            HostPressPower(0);
        }
    }
}
} // namespace

bool HostOpenWindow(bool widescreen, std::string* why)
{
    WINDOW& window = Window();
    if (window.m_window)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (why)
            *why = SDL_GetError();
        return false;
    }
    int width = widescreen ? WINDOW_WIDTH_16X9 : WINDOW_WIDTH_4X3;
    window.m_window =
        SDL_CreateWindow("Moonvale", 0, 0, width, WINDOW_HEIGHT, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window.m_window)
        window.m_renderer = SDL_CreateRenderer(window.m_window, -1, 0);
    if (!window.m_renderer)
    {
        if (why)
            *why = SDL_GetError();
        HostCloseWindow();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(window.m_renderer, width, WINDOW_HEIGHT);
    // Mouse positions come in the logical size: remote 1 points across it.
    HostPadSdlAttach(width, WINDOW_HEIGHT);
    SDL_SetRenderDrawColor(window.m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(window.m_renderer);
    SDL_RenderPresent(window.m_renderer);
    return true;
}

bool HostWindowIsOpen()
{
    return Window().m_renderer != nullptr;
}

void HostCloseWindow()
{
    WINDOW& window = Window();
    if (window.m_texture)
        SDL_DestroyTexture(window.m_texture);
    if (window.m_renderer)
        SDL_DestroyRenderer(window.m_renderer);
    if (window.m_window)
        SDL_DestroyWindow(window.m_window);
    window = WINDOW();
    HostPadSdlDetach();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void HostShowInWindow(const uint8_t* rgb, uint16_t width, uint16_t height)
{
    WINDOW& window = Window();
    if (!window.m_renderer)
        return;
    if (!window.m_texture || window.m_textureWidth != width || window.m_textureHeight != height)
    {
        if (window.m_texture)
            SDL_DestroyTexture(window.m_texture);
        window.m_texture = SDL_CreateTexture(window.m_renderer, SDL_PIXELFORMAT_RGB24,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
        window.m_textureWidth = width;
        window.m_textureHeight = height;
    }
    if (window.m_texture)
    {
        SDL_UpdateTexture(window.m_texture, nullptr, rgb, width * 3);
        SDL_RenderClear(window.m_renderer);
        SDL_RenderCopy(window.m_renderer, window.m_texture, nullptr, nullptr);
        SDL_RenderPresent(window.m_renderer);
    }
    HandleEvents();
}

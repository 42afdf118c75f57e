// The presenter's window: an SDL2 window that shows the picture scaled with its aspect kept; closing it
// presses the power button.
//
// The window has a thread of its own, which makes it, pumps its events and presents its pictures: the engine's
// main thread draws frames as it will, and the window neither waits for it nor makes it wait. Each retrace
// hands the frame shown to the window (HostShowFrame, from the retrace's thread), which presents it at once;
// between retraces the thread waits for the window's events and hands them to the remotes as they come, and a
// resize or an exposure presents the last picture again at the new size at once.
//
// A window kept for a game in a child process (host/HostWindowKeeper.h) hands the remotes' events to the
// game's socket instead, and the game's pictures come back over it (vi/VIWindowLink.h); in the game's process
// the window's calls then go to that socket.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/HostSystem.h"
#include "pad/PadSdl.h"
#include "vi/VIPresenter.h"
#include "vi/VIWindowLink.h"

namespace
{
constexpr int WINDOW_HEIGHT = 480;
constexpr int WINDOW_WIDTH_4X3 = 640;
constexpr int WINDOW_WIDTH_16X9 = 854;
// The longest the thread waits for an event before it looks for a stop.
constexpr int EVENT_WAIT_MS = 100;

enum WINDOWSTATE
{
    WINDOW_CLOSED,
    WINDOW_OPENING,
    WINDOW_OPEN,
    WINDOW_FAILED
};

struct WINDOW
{
    // Shared with the retraces and the opener, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_changed;
    WINDOWSTATE m_state = WINDOW_CLOSED;
    std::string m_why;
    std::vector<uint8_t> m_picture;
    uint16_t m_pictureWidth = 0;
    uint16_t m_pictureHeight = 0;
    bool m_fresh = false;
    std::atomic<bool> m_stop{false};
    uint32_t m_frameEvent = 0;
    std::thread m_thread;
    // Kept for a game in a child process: its events go to m_forwardTo (-1: no game at the moment; changed
    // and used under m_forwardLock, so no event goes to a socket the keeper has closed), and m_closedByUser
    // tells the keeper that the window was closed.
    bool m_keptForChild = false;
    std::mutex m_forwardLock;
    int m_forwardTo = -1;
    std::atomic<bool> m_closedByUser{false};

    // The window thread's own.
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    bool m_closed = false;
};

WINDOW& Window()
{
    static WINDOW* window = new WINDOW; // never destroyed: the thread may outlive the statics at exit
    return *window;
}

void Report(WINDOW& window, WINDOWSTATE state, const std::string& why)
{
    std::lock_guard<std::mutex> hold(window.m_lock);
    window.m_state = state;
    window.m_why = why;
    window.m_changed.notify_all();
}

// Makes the window on the window thread; false with the reason when no display shows it.
bool Create(WINDOW& window, bool widescreen, std::string* why)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        *why = SDL_GetError();
        return false;
    }
    // SDL falls back to drivers that show nothing (off-screen, dummy) where no display is: no window then.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 ||
        strcmp(driver, "evdev") == 0)
    {
        *why = std::string("the video driver '") + (driver ? driver : "none") + "' shows no window";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    int width = widescreen ? WINDOW_WIDTH_16X9 : WINDOW_WIDTH_4X3;
    window.m_window =
        SDL_CreateWindow("Moonvale", 0, 0, width, WINDOW_HEIGHT, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window.m_window)
        window.m_renderer = SDL_CreateRenderer(window.m_window, -1, 0);
    if (!window.m_renderer)
    {
        *why = SDL_GetError();
        if (window.m_window)
            SDL_DestroyWindow(window.m_window);
        window.m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window.m_frameEvent = SDL_RegisterEvents(1);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(window.m_renderer, width, WINDOW_HEIGHT);
    // Mouse positions come in the logical size: remote 1 points across it (in the game's process when the
    // window is kept for it).
    if (!window.m_keptForChild)
        HostPadSdlAttach(width, WINDOW_HEIGHT);
    SDL_SetRenderDrawColor(window.m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(window.m_renderer);
    SDL_RenderPresent(window.m_renderer);
    return true;
}

void Destroy(WINDOW& window)
{
    if (window.m_texture)
        SDL_DestroyTexture(window.m_texture);
    if (window.m_renderer)
        SDL_DestroyRenderer(window.m_renderer);
    if (window.m_window)
        SDL_DestroyWindow(window.m_window);
    window.m_texture = nullptr;
    window.m_renderer = nullptr;
    window.m_window = nullptr;
    if (!window.m_keptForChild)
        HostPadSdlDetach();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Takes the picture the last retrace handed over into the texture, when there is a new one.
void TakePicture(WINDOW& window)
{
    std::lock_guard<std::mutex> hold(window.m_lock);
    if (!window.m_fresh)
        return;
    window.m_fresh = false;
    const int width = window.m_pictureWidth;
    const int height = window.m_pictureHeight;
    if (!window.m_texture || window.m_textureWidth != width || window.m_textureHeight != height)
    {
        if (window.m_texture)
            SDL_DestroyTexture(window.m_texture);
        window.m_texture =
            SDL_CreateTexture(window.m_renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
        window.m_textureWidth = width;
        window.m_textureHeight = height;
    }
    if (window.m_texture)
        SDL_UpdateTexture(window.m_texture, nullptr, window.m_picture.data(), width * 3);
}

void Present(WINDOW& window)
{
    SDL_RenderClear(window.m_renderer);
    if (window.m_texture)
        SDL_RenderCopy(window.m_renderer, window.m_texture, nullptr, nullptr);
    SDL_RenderPresent(window.m_renderer);
}

// One event: the remotes get it; a new picture, a resize or an exposure present again; closing presses power.
// True when the picture is to be presented.
bool Handle(WINDOW& window, const SDL_Event& event)
{
    if (event.type == window.m_frameEvent)
        return true;
    if (window.m_keptForChild)
    {
        if (HostWindowLinkForwards(event))
        {
            std::lock_guard<std::mutex> hold(window.m_forwardLock);
            HostWindowLinkSendEvent(window.m_forwardTo, event);
        }
        if (event.type == SDL_QUIT)
            window.m_closedByUser = true;
    }
    else
    {
        HostPadHandleSdlEvent(event);
        if (event.type == SDL_QUIT && !window.m_closed)
        {
            window.m_closed = true;
            HostPressPower(0);
        }
    }
    if (event.type == SDL_WINDOWEVENT)
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            break;
        }
    return false;
}

void WindowThread(bool widescreen)
{
    WINDOW& window = Window();
    std::string why;
    if (!Create(window, widescreen, &why))
    {
        Report(window, WINDOW_FAILED, why);
        return;
    }
    Report(window, WINDOW_OPEN, "");
    while (!window.m_stop)
    {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, EVENT_WAIT_MS))
            continue;
        // Every event waiting is handled before the picture is presented once for all of them.
        bool present = Handle(window, event);
        while (SDL_PollEvent(&event))
            present = Handle(window, event) || present;
        if (present)
        {
            TakePicture(window);
            Present(window);
        }
    }
    Destroy(window);
}
} // namespace

namespace
{
bool OpenWindow(bool widescreen, bool keptForChild, std::string* why)
{
    WINDOW& window = Window();
    std::unique_lock<std::mutex> hold(window.m_lock);
    if (window.m_state == WINDOW_OPEN)
        return true;
    if (window.m_thread.joinable())
    {
        hold.unlock();
        window.m_thread.join();
        hold.lock();
    }
    window.m_state = WINDOW_OPENING;
    window.m_stop = false;
    window.m_keptForChild = keptForChild;
    window.m_thread = std::thread(WindowThread, widescreen);
    window.m_changed.wait(hold, [&] { return window.m_state != WINDOW_OPENING; });
    if (window.m_state == WINDOW_OPEN)
        return true;
    if (why)
        *why = window.m_why;
    window.m_state = WINDOW_CLOSED;
    hold.unlock();
    window.m_thread.join();
    return false;
}
} // namespace

bool HostOpenWindow(bool widescreen, std::string* why)
{
    const int link = HostWindowLinkFromEnvironment();
    if (link >= 0)
    {
        HostWindowLinkOpen(link, widescreen ? WINDOW_WIDTH_16X9 : WINDOW_WIDTH_4X3, WINDOW_HEIGHT);
        return true;
    }
    return OpenWindow(widescreen, false, why);
}

bool HostOpenKeptWindow(bool widescreen, std::string* why)
{
    return OpenWindow(widescreen, true, why);
}

void HostKeptWindowForwardTo(int link)
{
    WINDOW& window = Window();
    std::lock_guard<std::mutex> hold(window.m_forwardLock);
    window.m_forwardTo = link;
}

bool HostKeptWindowClosedByUser()
{
    return Window().m_closedByUser;
}

bool HostWindowIsOpen()
{
    if (HostWindowLinkIsOpen())
        return true;
    WINDOW& window = Window();
    std::lock_guard<std::mutex> hold(window.m_lock);
    return window.m_state == WINDOW_OPEN;
}

void HostCloseWindow()
{
    HostWindowLinkClose();
    WINDOW& window = Window();
    {
        std::lock_guard<std::mutex> hold(window.m_lock);
        if (window.m_state != WINDOW_OPEN)
            return;
        window.m_state = WINDOW_CLOSED;
    }
    window.m_stop = true;
    if (window.m_thread.joinable() && window.m_thread.get_id() != std::this_thread::get_id())
        window.m_thread.join();
}

void HostShowInWindow(const uint8_t* rgb, uint16_t width, uint16_t height)
{
    if (HostWindowLinkIsOpen())
    {
        HostWindowLinkShow(rgb, width, height);
        return;
    }
    WINDOW& window = Window();
    bool waiting = false;
    {
        std::lock_guard<std::mutex> hold(window.m_lock);
        if (window.m_state != WINDOW_OPEN)
            return;
        window.m_picture.assign(rgb, rgb + static_cast<size_t>(width) * height * 3);
        window.m_pictureWidth = width;
        window.m_pictureHeight = height;
        waiting = window.m_fresh;
        window.m_fresh = true;
    }
    // Wakes the window thread, which presents it at once (one wake-up for pictures it has not taken yet).
    if (waiting)
        return;
    SDL_Event event = {};
    event.type = window.m_frameEvent;
    SDL_PushEvent(&event);
}

// The socket between the window keeper and the game's process: events one way, pictures the other.
#include "vi/VIWindowLink.h"

#include <SDL.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "host/HostSystem.h"
#include "pad/PadSdl.h"
#include "vi/VIPresenter.h"

namespace
{
// How long the game's link thread waits on the socket before it looks at the game controllers' events.
constexpr int POLL_MS = 4;

struct LINK
{
    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_stop{false};
    std::mutex m_sending;
    std::thread m_thread;
};

LINK& Link()
{
    static LINK* link = new LINK; // never destroyed: the thread may outlive the statics at exit
    return *link;
}

// Writes all of `bytes`; false when the other end is gone.
bool WriteAll(int socket, const void* data, size_t bytes)
{
    const char* at = static_cast<const char*>(data);
    while (bytes > 0)
    {
        ssize_t written = send(socket, at, bytes, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

// Reads all of `bytes`; false at the end of the stream or an error.
bool ReadAll(int socket, void* data, size_t bytes)
{
    char* at = static_cast<char*>(data);
    while (bytes > 0)
    {
        ssize_t read = recv(socket, at, bytes, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        at += read;
        bytes -= static_cast<size_t>(read);
    }
    return true;
}

// The game's link thread: the keeper's events to the remotes (closing the window, or the keeper gone, presses
// power), and between them the game controllers' own events of this process.
void LinkThread(int socket)
{
    LINK& link = Link();
    while (!link.m_stop)
    {
        pollfd wait = {socket, POLLIN, 0};
        int ready = poll(&wait, 1, POLL_MS);
        if (ready > 0)
        {
            SDL_Event event;
            if (!ReadAll(socket, &event, sizeof event))
            {
                HostPressPower(0);
                return;
            }
            if (event.type == SDL_QUIT)
                HostPressPower(0);
            else
                HostPadHandleSdlEvent(event);
        }
        SDL_Event controller;
        while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_PollEvent(&controller))
            if (controller.type == SDL_QUIT)
                HostPressPower(0);
            else
                HostPadHandleSdlEvent(controller);
    }
}
} // namespace

int HostWindowLinkFromEnvironment()
{
    const char* text = getenv(HOSTWINDOWLINK_VARIABLE);
    if (!text || *text < '0' || *text > '9')
        return -1;
    char* end = nullptr;
    long socket = strtol(text, &end, 10);
    if (*end != '\0' || socket < 0 || socket > 1 << 20)
        return -1;
    return static_cast<int>(socket);
}

void HostWindowLinkOpen(int socket, int width, int height)
{
    LINK& link = Link();
    if (link.m_socket >= 0)
        return;
    link.m_socket = socket;
    link.m_stop = false;
    HostPadSdlAttach(width, height);
    link.m_thread = std::thread(LinkThread, socket);
}

bool HostWindowLinkIsOpen()
{
    return Link().m_socket >= 0;
}

void HostWindowLinkShow(const uint8_t* rgb, uint16_t width, uint16_t height)
{
    LINK& link = Link();
    std::lock_guard<std::mutex> hold(link.m_sending);
    const int socket = link.m_socket;
    if (socket < 0)
        return;
    const uint16_t size[2] = {width, height};
    if (WriteAll(socket, size, sizeof size))
        WriteAll(socket, rgb, static_cast<size_t>(width) * height * 3);
}

void HostWindowLinkClose()
{
    LINK& link = Link();
    const int socket = link.m_socket.exchange(-1);
    if (socket < 0)
        return;
    link.m_stop = true;
    if (link.m_thread.joinable() && link.m_thread.get_id() != std::this_thread::get_id())
        link.m_thread.join();
    std::lock_guard<std::mutex> hold(link.m_sending);
    HostPadSdlDetach();
    close(socket);
}

bool HostWindowLinkForwards(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        return event.window.event == SDL_WINDOWEVENT_LEAVE;
    default:
        return false;
    }
}

bool HostWindowLinkSendEvent(int socket, const SDL_Event& event)
{
    return socket >= 0 && WriteAll(socket, &event, sizeof event);
}

void HostWindowLinkShowPictures(int socket)
{
    std::vector<uint8_t> picture;
    for (;;)
    {
        uint16_t size[2] = {};
        if (!ReadAll(socket, size, sizeof size))
            return;
        picture.resize(static_cast<size_t>(size[0]) * size[1] * 3);
        if (!ReadAll(socket, picture.data(), picture.size()))
            return;
        HostShowInWindow(picture.data(), size[0], size[1]);
    }
}

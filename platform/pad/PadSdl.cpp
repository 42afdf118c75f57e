// The window's mouse and keys as remotes.
#include "pad/PadSdl.h"

#include <SDL.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "pad/PadHost.h"
#include "pad/WPAD.h"

namespace
{
constexpr uint32_t SHAKE_WINDOW_MS = 250;
constexpr int SHAKE_TURNS = 3;
constexpr float SHAKE_WIDTHS = 1.5f;
constexpr uint32_t SHAKE_BUTTON = 0x80000000u; // a key that shakes instead of pressing

struct KEYBINDING
{
    SDL_Keycode m_key;
    int m_chan;
    uint32_t m_button;
};

constexpr KEYBINDING KEYS[] = {
    {SDLK_UP, 0, WPAD_BUTTON_UP},       {SDLK_DOWN, 0, WPAD_BUTTON_DOWN}, {SDLK_LEFT, 0, WPAD_BUTTON_LEFT},
    {SDLK_RIGHT, 0, WPAD_BUTTON_RIGHT}, {SDLK_RETURN, 0, WPAD_BUTTON_A},  {SDLK_BACKSPACE, 0, WPAD_BUTTON_B},
    {SDLK_1, 0, WPAD_BUTTON_1},         {SDLK_2, 0, WPAD_BUTTON_2},       {SDLK_EQUALS, 0, WPAD_BUTTON_PLUS},
    {SDLK_MINUS, 0, WPAD_BUTTON_MINUS}, {SDLK_HOME, 0, WPAD_BUTTON_HOME}, {SDLK_SPACE, 0, SHAKE_BUTTON},
    {SDLK_w, 1, WPAD_BUTTON_UP},        {SDLK_s, 1, WPAD_BUTTON_DOWN},    {SDLK_a, 1, WPAD_BUTTON_LEFT},
    {SDLK_d, 1, WPAD_BUTTON_RIGHT},     {SDLK_q, 1, WPAD_BUTTON_A},       {SDLK_e, 1, WPAD_BUTTON_B},
    {SDLK_z, 1, WPAD_BUTTON_1},         {SDLK_x, 1, WPAD_BUTTON_2},       {SDLK_3, 1, WPAD_BUTTON_HOME},
    {SDLK_c, 1, SHAKE_BUTTON},          {SDLK_i, 2, WPAD_BUTTON_UP},      {SDLK_k, 2, WPAD_BUTTON_DOWN},
    {SDLK_j, 2, WPAD_BUTTON_LEFT},      {SDLK_l, 2, WPAD_BUTTON_RIGHT},   {SDLK_u, 2, WPAD_BUTTON_A},
    {SDLK_o, 2, WPAD_BUTTON_B},         {SDLK_m, 2, WPAD_BUTTON_1},       {SDLK_COMMA, 2, WPAD_BUTTON_2},
    {SDLK_8, 2, WPAD_BUTTON_HOME},      {SDLK_n, 2, SHAKE_BUTTON},        {SDLK_KP_8, 3, WPAD_BUTTON_UP},
    {SDLK_KP_2, 3, WPAD_BUTTON_DOWN},   {SDLK_KP_4, 3, WPAD_BUTTON_LEFT}, {SDLK_KP_6, 3, WPAD_BUTTON_RIGHT},
    {SDLK_KP_7, 3, WPAD_BUTTON_A},      {SDLK_KP_9, 3, WPAD_BUTTON_B},    {SDLK_KP_1, 3, WPAD_BUTTON_1},
    {SDLK_KP_3, 3, WPAD_BUTTON_2},      {SDLK_KP_5, 3, WPAD_BUTTON_HOME}, {SDLK_KP_0, 3, SHAKE_BUTTON}};

struct MOTION
{
    uint32_t m_time;
    int m_dx;
};

struct SDLSOURCE
{
    std::mutex m_lock;
    int m_width = 640;
    int m_height = 480;
    bool m_hasLast = false;
    int m_lastX = 0;
    std::deque<MOTION> m_motions;
};

SDLSOURCE& Source()
{
    static SDLSOURCE source;
    return source;
}

// True when the recent horizontal motion makes a quick shake; the motion history is then forgotten.
bool IsMouseShake(SDLSOURCE& source, uint32_t time, int x)
{
    if (!source.m_hasLast)
    {
        source.m_hasLast = true;
        source.m_lastX = x;
        return false;
    }
    int dx = x - source.m_lastX;
    source.m_lastX = x;
    if (dx == 0)
        return false;
    source.m_motions.push_back({time, dx});
    while (!source.m_motions.empty() && time - source.m_motions.front().m_time > SHAKE_WINDOW_MS)
        source.m_motions.pop_front();
    int turns = 0;
    long distance = 0;
    for (size_t i = 0; i < source.m_motions.size(); ++i)
    {
        distance += std::abs(source.m_motions[i].m_dx);
        if (i > 0 && (source.m_motions[i].m_dx > 0) != (source.m_motions[i - 1].m_dx > 0))
            ++turns;
    }
    if (turns < SHAKE_TURNS || distance < static_cast<long>(SHAKE_WIDTHS * source.m_width))
        return false;
    source.m_motions.clear();
    return true;
}

void HandleKey(const SDL_KeyboardEvent& key, bool down)
{
    if (key.repeat)
        return;
    for (const KEYBINDING& binding : KEYS)
    {
        if (binding.m_key != key.keysym.sym)
            continue;
        if (down && !HostPadIsConnected(binding.m_chan))
            HostPadConnect(binding.m_chan, HOSTPAD_EXT_NONE);
        if (binding.m_button == SHAKE_BUTTON)
        {
            if (down)
                HostPadShake(binding.m_chan, HOSTPAD_SHAKE_FRAMES);
        }
        else if (down)
            HostPadPress(binding.m_chan, binding.m_button);
        else
            HostPadRelease(binding.m_chan, binding.m_button);
        return;
    }
}
} // namespace

void HostPadSdlAttach(int width, int height)
{
    {
        SDLSOURCE& source = Source();
        std::lock_guard<std::mutex> guard(source.m_lock);
        source.m_width = width > 0 ? width : 640;
        source.m_height = height > 0 ? height : 480;
    }
    HostPadConnect(0, HOSTPAD_EXT_NONE);
}

void HostPadHandleSdlEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    {
        SDLSOURCE& source = Source();
        bool shake = false;
        float x = 0.0f;
        float y = 0.0f;
        {
            std::lock_guard<std::mutex> guard(source.m_lock);
            x = static_cast<float>(event.motion.x) / static_cast<float>(source.m_width);
            y = static_cast<float>(event.motion.y) / static_cast<float>(source.m_height);
            shake = IsMouseShake(source, event.motion.timestamp, event.motion.x);
        }
        HostPadPoint(0, x, y);
        if (shake)
            HostPadShake(0, HOSTPAD_SHAKE_FRAMES);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            HostPadPointAway(0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event.key, event.type == SDL_KEYDOWN);
        break;
    default:
        break;
    }
}

// STARTUPQV, the game's boot-screen sequence: the engine's strap screen, then the publisher's logo
// "startup/lumeno.jpg" faded in and out on a fixed timeline while the resource managers load. Installed as
// STARTUPCreator by the game's plug-in initialisation.
#pragma once

#include "app/Startup.h"

class STARTUPQV : public STARTUP
{
public:
    // The logo's image under "data/art/".
    static constexpr const char* LOGO_IMAGE = "startup/lumeno.jpg";
    // The timeline: the fade-in ends, the managers load, background loading pauses, the fade-out starts and
    // ends (seconds since the logo showed).
    static constexpr float FADE_IN_END = 1.0f;
    static constexpr float LOADING_END = 2.5f;
    static constexpr float PAUSE_END = 3.0f;
    static constexpr float FADE_OUT_END = 4.0f;

    // The logo's opacity at a time of the timeline.
    static float LogoOpacity(float t);

    // The base's set-up, then the logo's image (left out, with a message, when it is not on the disc).
    void Init() override;
    // Once the logo has loaded: shows it over the screen's height and starts the timeline.
    void ShowLoadingScreen(float dt) override;
    // One step of the timeline.
    void LoadManagers(float dt) override;
    void HideLoadingScreen(float dt) override;

    DECALFROMCODE m_logo;
    float m_logoTimer = 0.0f;

private:
    // Writes the opacity to the logo's decal when it changes.
    void SetLogoOpacity(float opacity);
};

STARTUP* STARTUPQVCreate();

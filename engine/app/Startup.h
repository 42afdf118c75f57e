// STARTUP, the boot-screen sequence between the kernel's initialisation and its FinishInit: the console's
// strap screen (an image per console language) faded in, held and faded out, then a loading screen with a
// progress bar, while the resource managers load their default templates one manager per frame. Made through
// STARTUPCreator; the game's subclass keeps the state machine and replaces Init and the loading screen.
//
// The screens are decals made in code (DECALFROMCODE): a texture master, a shader master and a decal master
// of one generated name, without any template file.
#pragma once

#include "foundation/vector.h"

class TEXTUREMASTER;
class SHADERMASTER;
class DECALMASTER;
class ATTACHABLERESOURCE;
class DECALRESOURCE;

class STARTUP
{
public:
    // One screen made in code; the three masters share the generated name.
    struct DECALFROMCODE
    {
        DECALFROMCODE() = default;
        DECALFROMCODE(const DECALFROMCODE&) = delete;
        DECALFROMCODE& operator=(const DECALFROMCODE&) = delete;
        // Releases the copy and removes the masters it made.
        ~DECALFROMCODE();

        // The image file under "data/art/" as a texture; masters named "_temp/_loading_f%d".
        void CreateFromFile(const char* file);
        // A texture of one colour; masters named "_temp/_loading_c%d".
        void CreateFromColor(int width, int height, RGBCOLOR colour);
        void CreateShaderAndDecalMasters(const char* name);
        // The decal master is ready (or has nothing to load); never for a record without one.
        bool IsReady() const;
        // The copy of the decal master, taken on first use; null (logged) when none can be made.
        DECALRESOURCE* GetDecal();
        // Positions and sizes in the decal's screen units ((0.5, 0.5) is the centre of the screen).
        void Show(const VECTOR2& position, const VECTOR2& size, float alpha, int zSort);
        void Hide();

        TEXTUREMASTER* m_texture = nullptr;
        SHADERMASTER* m_shader = nullptr;
        DECALMASTER* m_decalMaster = nullptr;
        DECALRESOURCE* m_decal = nullptr;
    };

    enum BOOTSTATE : int32_t
    {
        BOOT_WAIT_STRAP = 0,
        BOOT_STRAP_FADE_IN = 1,
        BOOT_STRAP_HOLD = 2,
        BOOT_STRAP_FADE_OUT = 3,
        BOOT_LOADING_SCREEN = 4,
        BOOT_LOADING = 5,
        BOOT_HIDE_LOADING_SCREEN = 6,
        BOOT_DONE = 7
    };

    static constexpr float FADE_SECONDS = 0.5f;
    // The strap screen can be skipped from this hold time on, ends by itself at the longest, and loads
    // managers until the last.
    static constexpr float STRAP_SKIP_SECONDS = 1.0f;
    static constexpr float STRAP_LONGEST_SECONDS = 20.0f;
    static constexpr float STRAP_LOADING_SECONDS = 19.0f;

    // Sets up the strap screen of the console's language (skipped when its image is not on the disc).
    STARTUP();
    virtual ~STARTUP() = default;
    STARTUP(const STARTUP&) = delete;
    STARTUP& operator=(const STARTUP&) = delete;

    // Makes the progress bar's two flat-colour records.
    virtual void Init();
    virtual void ShowLoadingScreen(float dt);
    virtual void LoadManagers(float dt);
    virtual void HideLoadingScreen(float dt);

    // One frame: steps input, the GUI and the resources, renders, then one step of the state machine with
    // the frame time dt; true once the sequence has finished.
    bool IsStartupReady(float dt, float now);

    // The strap image's path under "data/art/" for a console language (0 to 6; others take 1's).
    static void StrapImagePath(unsigned language, char* path, unsigned capacity);

    // Destroyed in the reverse order: the strap, the bar, the bar's background.
    DECALFROMCODE m_barBack;
    DECALFROMCODE m_bar;
    int32_t m_bootState = BOOT_WAIT_STRAP;
    DECALFROMCODE m_strap;
    ATTACHABLERESOURCE* m_fadeDecal = nullptr;
    float m_fadeTime = 0.0f;
    float m_strapTime = 0.0f;

private:
    void CreateWiiMasters();
    void StrapFlowWii(float dt);
    // A strap fade's step: the opacity for the time so far, or the end of the fade at FADE_SECONDS.
    void StepFade(float dt, bool fadeIn);
    bool StrapSkipPressed() const;
};

STARTUP* STARTUPCreate();
extern STARTUP* (*STARTUPCreator)();

// The film back-end: VIDEOCRIMASTER plays a film clip on the movie kit (platform/moviekit) and
// VIDEOCRIMANAGER owns the kit's heap. The plug-in entry KORVANCRIInit swaps the film manager's creator
// before the resource managers are made, so every film template is one of these, and appends the
// registration of the script type VIDEOCRIMASTER (father VIDEOMASTER, no commands or attributes of its own)
// to the command types registered after the engine's.
#pragma once

#include <cstdint>

#include "media/Video.h"
#include "moviekit/MovieKit.h"

class CriSmpMvDecodingThread;
class CriSmpMvSoundWii;
class CriSmpMvTextureOutputYUVWii;
class KorvanCriFileLoader;
class KorvanCriTimer;

void KORVANCRIInit(void*);
// Registers the script type VIDEOCRIMASTER at the next free type id; a CmdLoadRunners hook.
void LoadRunnersInformationCRI();
void KORVANCRIDestroy();

class VIDEOCRIMASTER : public VIDEOMASTER
{
    KORVAN_CMD_MEMBERS(VIDEOCRIMASTER, , override)

public:
    VIDEOCRIMASTER(RESOURCEMANAGER* manager, const char* name);
    ~VIDEOCRIMASTER() override;

    bool InitPlayer(bool) override { return InitFromFile(); }
    bool UpdatePlayer() override;
    bool RenderPlayer() override { return RenderFromFile(); }
    bool ReleasePlayer() override;

    virtual int GetMediaLength() { return m_length; }
    virtual float GetMediaFrameRate();
    virtual int GetMediaWidth();
    virtual int GetMediaHeight();

    void GoToLastFrame() override;
    void GoToFrame(unsigned int frame) override;
    void SetSpeedFactor(float speed) override;
    void SetVideoVolume(float volume) override;
    void GetSubtitle(const wchar_t* buffer) override;

    bool InitFromFile();
    bool RenderFromFile();
    // The clip's sound fades in over its first 0.1 s and out over its last 0.2 s.
    void FadeHackMoonvale();

    bool IsOpen() const { return m_player != nullptr; }
    int GetVerticalCrop() const { return m_verticalCrop; }
    float GetElapsed() const { return m_elapsed; }
    float GetSpeed() const { return m_speed; }
    float GetAppliedVolume() const { return m_appliedVolume; }
    // The kit's number of the frame drawn last; -1 when none is shown.
    int GetLastFrameId() const { return m_lastFrameId; }
    CriSmpMvSoundWii* GetSoundOutput() const { return m_sound; }
    const CriMvMovieInfo& GetMovieInfo() const { return m_info; }
    KorvanCriTimer* GetTimer() const { return m_timer; }

private:
    // Pumps the player until its status is one of the ending ones, or the wait's bound passes.
    void WaitForEnd();
    void ClearFilmTexture();

    CriMvEasyPlayer* m_player = nullptr;
    CriSmpMvTextureOutputYUVWii* m_textureOutput = nullptr;
    CriSmpMvDecodingThread* m_thread = nullptr;
    CriSmpMvSoundWii* m_sound = nullptr;
    KorvanCriFileLoader* m_reader = nullptr;
    KorvanCriTimer* m_timer = nullptr;
    CriMvMovieInfo m_info;
    CriMvFrameInfo m_lockedFrame;
    bool m_frameLocked = false;
    // Rows cut at the top and at the bottom of a clip taller than its film texture; negative for a lower
    // clip, which is drawn centred between its edge rows.
    int m_verticalCrop = 0;
    float m_speed = 1.0f;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    float m_appliedVolume = 0.0f;
    int m_lastFrameId = -1;
};

extern int CMDTYPE_VIDEOCRIMASTERId;

class VIDEOCRIMANAGER : public VIDEOMANAGER
{
public:
    static constexpr size_t HEAP_SIZE = 4718592;
    // Bound of the waits for a clip's header, its buffering and its stop.
    static constexpr int WAIT_MS = 5000;

    VIDEOCRIMANAGER();
    ~VIDEOCRIMANAGER() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    CriHeap GetHeap() const { return m_heap; }

private:
    CriHeap m_heap = nullptr;
};

VIDEOMANAGER* VIDEOCRIMANAGERCreate();

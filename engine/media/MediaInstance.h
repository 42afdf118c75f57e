// MEDIAINSTANCE: the common part of everything that plays into a texture (film clips, flash movies): the
// stream's size, frame rate, instance name, file path, play state and target texture, and the default shader,
// render-target texture and GUI picture through which a GUI screen can show the stream.
#pragma once

#include "foundation/ConstString.h"
#include "foundation/SafeId.h"

class CMDBASE;
class TEXTUREMASTER;

enum MEDIA_PLAYSTATE
{
    MEDIA_STOPPED = 0,
    MEDIA_PLAYING = 1,
    MEDIA_PAUSED = 2
};

enum MEDIA_TYPE
{
    MEDIA_TYPE_VIDEO = 0,
    MEDIA_TYPE_FLASH = 1
};

class MEDIAINSTANCE
{
public:
    MEDIAINSTANCE();
    // Logs a reference count left over and drops the default resources' handles.
    virtual ~MEDIAINSTANCE();

    virtual bool InitPlayer(bool) { return false; }
    virtual bool UpdatePlayer() { return false; }
    virtual bool RenderPlayer() { return false; }
    virtual bool ReleasePlayer() { return false; }
    virtual void SetFileName(const CONSTANTSTRING<char>&) {}
    virtual void SetFullScreen(bool fullScreen);
    // Also sets the default shader's blend mode: "blend" when true, "replace" when false.
    virtual void SetBlend(bool blend);
    virtual CMDBASE* GetCommandBasePointer() const = 0;
    virtual int GetMediaType() const = 0;
    virtual SAFEID GetMasterId() const = 0;

    // Stores the flags and hands them to the default shader.
    void SetMediaRenderPasses(int flags);
    // The shader "video/NAME" (or "flash/NAME" for a name containing "swf"), its render-target texture and a
    // GUI picture of it, each made only when absent; the handles of the shader and the picture are kept.
    void CreateDefaultMediaResource();
    void ReleaseDefaultMediaResource();

    int m_width = 0;
    int m_height = 0;
    int m_length = 0;
    float m_frameRate = 0.0f;
    CONSTANTSTRING<char> m_instanceName;
    CONSTANTSTRING<char> m_path;
    bool m_fullScreen = false;
    bool m_blend = true;
    int m_playState = MEDIA_STOPPED;
    int m_renderPasses = 1;
    int m_refCount = 0;
    SAFEID m_shaderId;
    SAFEID m_pictureId;
    TEXTUREMASTER* m_targetTexture = nullptr;
};

// Flash movies: the flash templates FLASHMASTER (type code "SWFM"), attachable templates and media instances
// with a script and resource interface and no player (nothing decodes, draws or sounds: the player operations
// stay the media instance's own), their copies FLASHRESOURCE (attachable copies that listen to input while
// active and own a private render target), and their manager FLASHMANAGER. What works is the bookkeeping:
// attributes, the play state, the default media resources "flash/NAME", the binding to a render-target
// texture of kind RenderToTextureFlash (through the texture side's flash provider), the private render target
// of each active copy and the input switches.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "app/Input.h"
#include "foundation/ShortString.h"
#include "foundation/vector.h"
#include "gui/GuiControl.h"
#include "media/MediaInstance.h"
#include "media/Video.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

class FLASHRESOURCE;
class RENDERTOTEXTUREMASTER;
class TEXTUREMASTER;

class FLASHMASTER : public ATTACHABLEMASTER, public MEDIAINSTANCE, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(FLASHMASTER, ATTACHABLEMASTER)

public:
    static constexpr unsigned int FLAG_HANDLEINPUT = 1;
    static constexpr unsigned int FLAG_NORATIOCHANGE = 2;
    static constexpr unsigned int FLAG_FULLSCREEN = 4;
    static constexpr unsigned int FLAG_BLEND = 8;

    FLASHMASTER(RESOURCEMANAGER* manager, const char* name);
    // Leaves the media player; a pending background load is taken back first.
    ~FLASHMASTER() override;

    int GetTimeSpace() const { return m_timeSpace; }
    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }
    float GetSpeedScale() const { return m_speedScale; }
    bool GetHandleInput() const { return (m_flags & FLAG_HANDLEINPUT) != 0; }
    bool GetNoRatioChange() const { return (m_flags & FLAG_NORATIOCHANGE) != 0; }
    int GetEndingState() const { return m_endingState; }
    bool GetFullScreen() const { return (m_flags & FLAG_FULLSCREEN) != 0; }
    bool GetBlend() const { return (m_flags & FLAG_BLEND) != 0; }
    int GetRenderPassesFlags() const { return m_renderPassesFlags; }

    virtual void SetTimeSpace(int timeSpace) { m_timeSpace = timeSpace; }
    // Names the template and the instance after the file ('.' becomes '_') and joins the media player.
    void SetFileName(const CONSTANTSTRING<char>& name) override;
    virtual void SetSpeedScale(float scale) { m_speedScale = scale; }
    virtual void SetHandleInput(bool handleInput) { SetFlag(FLAG_HANDLEINPUT, handleInput); }
    virtual void SetNoRatioChange(bool noRatioChange) { SetFlag(FLAG_NORATIOCHANGE, noRatioChange); }
    virtual void SetEndingState(int state) { m_endingState = state; }
    void SetFullScreen(bool fullScreen) override;
    void SetBlend(bool blend) override;
    virtual void SetRenderPassesFlags(int flags);

    // BGLOADERMASTER, on a loader thread: the movie's resources are taken, then the template is ready.
    void LoadInBackground() override;
    // The template's full name.
    const char* GetBgLoadingName() override;
    virtual void OnDump() {}
    CMDBASE* GetCommandBasePointer() const override { return const_cast<FLASHMASTER*>(this); }
    int GetMediaType() const override { return MEDIA_TYPE_FLASH; }
    SAFEID GetMasterId() const override { return GetSafeId(); }
    // Nothing to make or free: no movie player exists.
    virtual void CreateFlashResources() {}
    virtual void DestroyFlashResources() {}
    // "data/art/" and FileName, with every '/' made '\'.
    virtual void FillInFileName(FIXEDSTRING<512, char>* buffer);
    // No movie runs: every call answers 0.
    virtual int InvokeActionsScript(const char*, int, const SRESULT**) { return 0; }

    virtual SRESULT IsFinished(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Play(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Pause(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Resume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Stop(const CALLBACKARGUMENT& arguments);
    // The function named by argument 1 with the arguments from 2 on, called on the private copy; false without
    // one, and whenever the copy answers 0 (always, here). InvokeEval first evaluates each further argument's
    // text in the call's context and language.
    virtual SRESULT Invoke(const CALLBACKARGUMENT& arguments);
    virtual SRESULT InvokeEval(const CALLBACKARGUMENT& arguments);
    virtual void ReleaseFile() {}

    // The texture side: a render-target texture of kind RenderToTextureFlash named after this instance
    // binds itself as the target and gets the private copy (an idle copy, taken on first use).
    FLASHRESOURCE* AcquireMasterFlash(TEXTUREMASTER* texture);
    // Gives the private copy back and forgets it and the target texture.
    void ReleaseMasterFlash();
    // From a copy's destructor: the private copy going away is forgotten with the target texture.
    void CheckDestroyMasterFlash(FLASHRESOURCE* copy);
    // Counted: the first acquire creates the movie's resources, the last release destroys them.
    void AcquireFlashResources();
    void ReleaseFlashResources();

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    // The first copy asks for the background load; the last one gone gives the resources back.
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    RESOURCE* NewCopy() override;
    void Step() override {}
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    void OnAllLoaded() override;

    FLASHRESOURCE* GetPrivateCopy() const { return m_privateCopy; }
    int GetResourceCount() const { return m_resourceCount; }

private:
    void SetFlag(unsigned int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    SRESULT CallActionsScript(const CALLBACKARGUMENT& arguments, bool evaluate);

    int m_timeSpace = TIMESPACE_REAL;
    CONSTANTSTRING<char> m_fileName;
    float m_speedScale = 1.0f;
    int m_endingState = MEDIA_ENDING_NORMAL;
    int m_renderPassesFlags = 1;
    unsigned int m_flags = FLAG_NORATIOCHANGE | FLAG_BLEND;
    FLASHRESOURCE* m_privateCopy = nullptr;
    int m_resourceCount = 0;
};

class FLASHRESOURCE : public ATTACHABLERESOURCE,
                      public INPUTKEYNOTIFY,
                      public INPUTMOUSENOTIFY,
                      public INPUTJOYSTICKNOTIFY
{
    KORVAN_CMD_DECLARE(FLASHRESOURCE, ATTACHABLERESOURCE)

public:
    // Takes the template's time space; listens to no input until activated.
    explicit FLASHRESOURCE(FLASHMASTER* master);
    // Tells the template (its private copy may be going), drops a private target still held.
    ~FLASHRESOURCE() override;

    // Makes the private render target when there is none, then listens to input (HandleInput).
    void OnActivate() override;
    void OnDeactivate() override;
    // The attachable step; the position change is consumed.
    void Step() override;
    void Dump() override;
    using ATTACHABLERESOURCE::SetPos;
    // The attachable rule; the screen position is no longer known.
    void SetPos(const VECTOR3& position) override;

    // The render target "Internal/INSTANCE/NNN" (NNN the copy's handle serial) sized after the template's
    // media size (8 for a side below 1), and its texture; nothing for a shared copy.
    virtual void CreatePrivateResources(bool shared);
    // Each given back; one that nobody else holds is taken out of its manager.
    virtual void DestroyPrivateResources();
    // No movie runs: 0.
    virtual int InvokeActionsScript(const char*, int, const SRESULT**) { return 0; }

    // Input notification while active, when the template's HandleInput is set.
    void EnableInput();
    void DisableInput();

    FLASHMASTER* GetFlashMaster() const { return static_cast<FLASHMASTER*>(GetMaster()); }
    RENDERTOTEXTUREMASTER* GetPrivateTarget() const { return m_privateTarget; }
    TEXTUREMASTER* GetPrivateTexture() const { return m_privateTexture; }
    bool IsScreenPosKnown() const { return m_screenPosKnown; }
    const VECTOR2& GetScreenPos() const { return m_screenPos; }

private:
    bool m_screenPosKnown = false;
    VECTOR2 m_screenPos{0.0f, 0.0f};
    int m_inputPriority = 0;
    RENDERTOTEXTUREMASTER* m_privateTarget = nullptr;
    TEXTUREMASTER* m_privateTexture = nullptr;
};

class FLASHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "flash"; provides the texture side's flash binding.
    FLASHMANAGER();
    // Takes the binding back.
    ~FLASHMANAGER() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(FLASH)

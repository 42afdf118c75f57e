// Flash movies: the flash templates FLASHMASTER (type code "SWFM"), media instances with a script and
// resource interface and no player (nothing decodes, draws or sounds: the player operations stay the media
// instance's own), and their manager FLASHMANAGER.
#pragma once

#include "foundation/ShortString.h"
#include "media/MediaInstance.h"
#include "media/Video.h"
#include "resources/ResourceManager.h"
#include "gui/GuiControl.h"
#include "resources/ResourceMaster.h"

class FLASHMASTER : public RESOURCEMASTER, public MEDIAINSTANCE
{
    KORVAN_CMD_DECLARE(FLASHMASTER, RESOURCEMASTER)

public:
    static constexpr unsigned int FLAG_HANDLEINPUT = 1;
    static constexpr unsigned int FLAG_NORATIOCHANGE = 2;
    static constexpr unsigned int FLAG_FULLSCREEN = 4;
    static constexpr unsigned int FLAG_BLEND = 8;

    FLASHMASTER(RESOURCEMANAGER* manager, const char* name);
    // Leaves the media player.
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

    CMDBASE* GetCommandBasePointer() const override { return const_cast<FLASHMASTER*>(this); }
    int GetMediaType() const override { return MEDIA_TYPE_FLASH; }
    SAFEID GetMasterId() const override { return GetSafeId(); }
    // "data/art/" and FileName, with every '/' made '\'.
    virtual void FillInFileName(FIXEDSTRING<512, char>* buffer);
    // No movie runs: every call answers 0.
    virtual int InvokeActionsScript(const char*, int, const SRESULT**) { return 0; }

    virtual SRESULT IsFinished(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Play(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Pause(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Resume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Stop(const CALLBACKARGUMENT& arguments);
    // False: no private copy of a running movie exists to call.
    virtual SRESULT Invoke(const CALLBACKARGUMENT& arguments);
    virtual SRESULT InvokeEval(const CALLBACKARGUMENT& arguments);

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    void Step() override {}
    void OnAllLoaded() override;

private:
    void SetFlag(unsigned int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    int m_timeSpace = TIMESPACE_REAL;
    CONSTANTSTRING<char> m_fileName;
    float m_speedScale = 1.0f;
    int m_endingState = MEDIA_ENDING_NORMAL;
    int m_renderPassesFlags = 1;
    unsigned int m_flags = FLAG_NORATIOCHANGE | FLAG_BLEND;
};

class FLASHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "flash".
    FLASHMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(FLASH)

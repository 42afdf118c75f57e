// Film clips: the film masters VIDEOMASTER (attributes, commands, the file-name rules, the volume fade and
// the binding to a render-target texture) and their manager VIDEOMANAGER (type code "VIDE"). The portable
// master plays nothing: the film back-end (VideoCri.h) derives from it and opens the clips.
#pragma once

#include <atomic>

#include "media/MediaInstance.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

enum MEDIA_ENDING_STATE
{
    MEDIA_ENDING_NORMAL = 0,
    MEDIA_ENDING_LOOP = 1,
    MEDIA_ENDING_LASTFRAME = 2
};

extern const CMDENUMWORD MEDIA_ENDING_STATESTRINGS[];

class VIDEOMASTER : public RESOURCEMASTER, public MEDIAINSTANCE
{
    KORVAN_CMD_DECLARE(VIDEOMASTER, RESOURCEMASTER)

public:
    static constexpr unsigned int FLAG_STREAM = 1;
    static constexpr unsigned int FLAG_NORATIOCHANGE = 2;
    static constexpr unsigned int FLAG_FULLSCREEN = 4;
    static constexpr int SUBTITLE_LENGTH = 512;

    VIDEOMASTER(RESOURCEMANAGER* manager, const char* name);
    // Leaves the media player and frees the preloaded clip.
    ~VIDEOMASTER() override;

    int GetWidth() const { return m_attWidth; }
    int GetHeight() const { return m_attHeight; }
    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }
    int GetWebCamID() const { return m_webCamId; }
    const CONSTANTSTRING<char>& GetDefaultTexName() const { return m_defaultTexName; }
    bool GetStream() const { return (m_flags & FLAG_STREAM) != 0; }
    const CONSTANTSTRING<char>& GetEndingScript() const { return m_endingScript; }
    bool GetNoRatioChange() const { return (m_flags & FLAG_NORATIOCHANGE) != 0; }
    int GetEndingState() const { return m_endingState; }
    bool GetFullScreen() const { return (m_flags & FLAG_FULLSCREEN) != 0; }
    int GetVolume() const { return m_volume; }
    int GetSubChannel() const { return m_subChannel; }
    int GetAudioChannel() const { return m_audioChannel; }
    const CONSTANTSTRING<char>& GetRenderShader() const { return m_renderShader; }

    // A value of 0 is ignored.
    virtual void SetWidth(int width);
    virtual void SetHeight(int height);
    // Names the template after the file, joins the media player and sets the path (see the .cpp).
    void SetFileName(const CONSTANTSTRING<char>& name) override;
    virtual void SetWebCamID(int id) { m_webCamId = id; }
    virtual void SetDefaultTexName(const CONSTANTSTRING<char>& name) { m_defaultTexName = name; }
    virtual void SetStream(bool stream);
    virtual void SetEndingScript(const CONSTANTSTRING<char>& name) { m_endingScript = name; }
    virtual void SetNoRatioChange(bool noRatioChange);
    virtual void SetEndingState(int state) { m_endingState = state; }
    void SetFullScreen(bool fullScreen) override;
    virtual void SetVolume(int volume) { m_volume = volume; }
    virtual void SetSubChannel(int channel) { m_subChannel = channel; }
    virtual void SetAudioChannel(int channel) { m_audioChannel = channel; }
    virtual void SetRenderShader(const CONSTANTSTRING<char>& name);

    CMDBASE* GetCommandBasePointer() const override { return const_cast<VIDEOMASTER*>(this); }
    int GetMediaType() const override { return MEDIA_TYPE_VIDEO; }
    SAFEID GetMasterId() const override { return GetSafeId(); }
    virtual bool IsWebCamera() { return m_webCamId >= 0; }
    virtual void OnPreview() {}
    virtual void GoToLastFrame() {}
    virtual void GoToFrame(unsigned int) {}
    virtual void SetSpeedFactor(float) {}
    virtual void SetVideoVolume(float) {}
    // Moves the clip volume along a straight line to the fade target over the time left, on game time.
    virtual void UpdateFadeVolume();
    // Writes the subtitle due now into a buffer of SUBTITLE_LENGTH wide characters; the portable master
    // leaves it unchanged.
    virtual void GetSubtitle(const wchar_t*) {}

    virtual SRESULT IsFinished(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Play(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Pause(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Resume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Stop(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GoToLastFrame(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GoToFrame(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ChangeSpeed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ChangeVolume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT FadeVolumeTo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetSubtitle(const CALLBACKARGUMENT& arguments);

    // The texture side binds and unbinds a render target of video kind named after this template.
    void AcquireMasterVideo(TEXTUREMASTER* texture);
    void ReleaseMasterVideo();
    // The clip read whole into memory; false when it cannot be opened.
    bool InitialVideoBuff();
    void ReleaseVideoBuff();
    // Binds the first-layer texture of RenderShader, when that is a plain render target.
    void SetRenderTextureFromShader();

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    void OnAllLoaded() override;

    TEXTUREMASTER* GetFilmTexture() const { return m_filmTexture; }
    const unsigned char* GetPreloadedClip() const { return m_preloaded; }
    uint32_t GetPreloadedSize() const { return m_preloadedSize; }
    float GetClipVolume() const { return m_clipVolume; }

protected:
    int m_attWidth = 0;
    int m_attHeight = 0;
    CONSTANTSTRING<char> m_fileName;
    int m_webCamId = -1;
    CONSTANTSTRING<char> m_defaultTexName;
    CONSTANTSTRING<char> m_endingScript;
    int m_endingState = MEDIA_ENDING_NORMAL;
    int m_volume = 127;
    int m_subChannel = -1;
    int m_audioChannel = 0;
    CONSTANTSTRING<char> m_renderShader;
    unsigned int m_flags = FLAG_STREAM | FLAG_NORATIOCHANGE;
    int m_previousPlayState = MEDIA_STOPPED;
    TEXTUREMASTER* m_filmTexture = nullptr;
    unsigned char* m_preloaded = nullptr;
    uint32_t m_preloadedSize = 0;
    float m_clipVolume = 1.0f;
    float m_fadeTarget = 1.0f;
    float m_fadeTimeLeft = 0.0f;
};

class VIDEOMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "video".
    VIDEOMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // The template name (the part before the first '.') and the file name to open: the name as it is when its
    // extension contains "thp", "bik" or "usm" (any case), else the part before the first '.' with ".thp".
    // False, logged and both left unchanged for a name without a '.'.
    static bool GenerateValidFilename(const char* name, CONSTANTSTRING<char>& templateName,
                                      CONSTANTSTRING<char>& fileName);

    // Set when the disc came back after a drive fault (on the reading thread): the film player restarts a
    // playing clip with sound.
    static std::atomic<int> s_resetVideo;
};

KORVAN_RESOURCEMANAGER_EXTERN(VIDEO)

// Logo sequences: STARTUPMASTER, a template listing up to six logo images or film clips with their display
// times and the fade times around each, and its manager STARTUPMANAGER (type code "STRU", template file
// "startup"). The intro's scripts read them through their attributes.
#pragma once

#include "foundation/BoostPoolManager.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

constexpr unsigned int STARTUP_LOGO_SLOTS = 6;
// The logo list grows in steps of this many records.
constexpr unsigned int STARTUP_LOGO_STEP = 4;

namespace Att
{
// One logo of a sequence: an image (a shader master) or a film clip, and how long it shows.
struct STARTUPMASTER_Logo
{
    CONSTANTSTRING<char> m_image;
    float m_time = 1.0f;
    CONSTANTSTRING<char> m_video;

    // What an index that was never set reads as.
    static const STARTUPMASTER_Logo DEFAULT;
    static KORVANPOOL* myPool;
};
} // namespace Att

class STARTUPMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(STARTUPMASTER, RESOURCEMASTER)

public:
    STARTUPMASTER(RESOURCEMANAGER* manager, const char* name);
    ~STARTUPMASTER() override;

    int GetObjectVersion() override { return 1; }
    // The base's copy, then every attribute through the setters in table order.
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void SetFadeInTime(float seconds) { m_fadeInTime = seconds; }
    virtual void SetFadeOutTime(float seconds) { m_fadeOutTime = seconds; }
    virtual void SetLogoCount(int count) { m_logoCount = count; }
    // Each grows the logo list to hold the index; an index of 6 or more is refused with a message.
    virtual void SetImageLogo(unsigned long index, const CONSTANTSTRING<char>& image);
    virtual void SetLogoTime(unsigned long index, float seconds);
    virtual void SetVideoLogo(unsigned long index, const CONSTANTSTRING<char>& video);

    float GetFadeInTime() const { return m_fadeInTime; }
    float GetFadeOutTime() const { return m_fadeOutTime; }
    int GetLogoCount() const { return m_logoCount; }
    const CONSTANTSTRING<char>& GetImageLogo(unsigned long index) const { return Logo(index).m_image; }
    float GetLogoTime(unsigned long index) const { return Logo(index).m_time; }
    const CONSTANTSTRING<char>& GetVideoLogo(unsigned long index) const { return Logo(index).m_video; }
    // The records that exist (0, 4 or 6).
    unsigned int GetLogoRecordCount() const { return m_logoRecords; }

private:
    const Att::STARTUPMASTER_Logo& Logo(unsigned long index) const
    {
        return index < m_logoRecords ? m_logos[index] : Att::STARTUPMASTER_Logo::DEFAULT;
    }
    // The record to write, the list grown to hold it; null (logged) for an index of 6 or more.
    Att::STARTUPMASTER_Logo* LogoForWrite(unsigned long index, const char* setter);

    float m_fadeInTime = 0.1f;
    float m_fadeOutTime = 0.1f;
    int m_logoCount = 5;
    unsigned int m_logoRecords = 0;
    Att::STARTUPMASTER_Logo* m_logos = nullptr;
};

class STARTUPMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "startup".
    STARTUPMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

extern int CMDTYPE_STARTUPMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(STARTUP)

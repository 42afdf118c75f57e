// The logo sequences manager and its masters.
#include "game/StartupTemplate.h"

#include <new>

namespace Att
{
const STARTUPMASTER_Logo STARTUPMASTER_Logo::DEFAULT;
KORVANPOOL* STARTUPMASTER_Logo::myPool = BoostPoolManager::Get().GetPool(sizeof(STARTUPMASTER_Logo));
} // namespace Att

KORVAN_CMD_DEFINE_TYPE_ID(STARTUPMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(STARTUPMASTER, RESOURCEMASTER)

CMDINFO STARTUPMASTER::_CMD_STARTUPMASTER[] = {KORVAN_CMD_END_ROW};
// Each attribute also has its copy in DoCloneAttributes; a new row needs a line there too, or
// clones lose the value.
ATTINFO STARTUPMASTER::_ATT_STARTUPMASTER[] = {
    AttRow<ATTTYPE_FLOAT>("FadeInTime", &STARTUPMASTER::GetFadeInTime, &STARTUPMASTER::SetFadeInTime),
    AttRow<ATTTYPE_FLOAT>("FadeOutTime", &STARTUPMASTER::GetFadeOutTime, &STARTUPMASTER::SetFadeOutTime),
    AttRow<ATTTYPE_INT>("LogoCount", &STARTUPMASTER::GetLogoCount, &STARTUPMASTER::SetLogoCount),
    AttArrayRow<ATTTYPE_STRING>("ImageLogo", STARTUP_LOGO_SLOTS, &STARTUPMASTER::GetImageLogo,
                                &STARTUPMASTER::SetImageLogo),
    AttArrayRow<ATTTYPE_FLOAT>("LogoTime", STARTUP_LOGO_SLOTS, &STARTUPMASTER::GetLogoTime,
                               &STARTUPMASTER::SetLogoTime),
    AttArrayRow<ATTTYPE_STRING>("VideoLogo", STARTUP_LOGO_SLOTS, &STARTUPMASTER::GetVideoLogo,
                                &STARTUPMASTER::SetVideoLogo),
    KORVAN_ATT_END_ROW,
};

STARTUPMASTER::STARTUPMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}

STARTUPMASTER::~STARTUPMASTER()
{
    if (!m_logos)
        return;
    // The pool deals in raw memory and runs no destructors, so each record's strings are released
    // by hand before the block goes back.
    for (unsigned int i = 0; i < m_logoRecords; ++i)
        m_logos[i].~STARTUPMASTER_Logo();
    // The records are one contiguous run of chunks, so the count given back has to be the count
    // the list holds.
    Att::STARTUPMASTER_Logo::myPool->ordered_free(m_logos, m_logoRecords);
}

bool STARTUPMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<STARTUPMASTER*>(source);
    if (!other)
        return false;
    SetFadeInTime(other->GetFadeInTime());
    SetFadeOutTime(other->GetFadeOutTime());
    // LogoCount is separate from the number of records: a newly built master says 5 with no record
    // at all.
    SetLogoCount(other->GetLogoCount());
    // The source's record count bounds all three loops. With 0 records no logo setter runs; with
    // 4, indices 0 to 3 are copied.
    for (unsigned long i = 0; i < other->GetLogoRecordCount(); ++i)
        SetImageLogo(i, other->GetImageLogo(i));
    for (unsigned long i = 0; i < other->GetLogoRecordCount(); ++i)
        SetLogoTime(i, other->GetLogoTime(i));
    for (unsigned long i = 0; i < other->GetLogoRecordCount(); ++i)
        SetVideoLogo(i, other->GetVideoLogo(i));
    return true;
}

Att::STARTUPMASTER_Logo* STARTUPMASTER::LogoForWrite(unsigned long index, const char* setter)
{
    // Tested before the growth, so the index is below 6 when it is narrowed to unsigned int.
    if (index >= STARTUP_LOGO_SLOTS)
    {
        LOG::e("%s> index %lu out of range for template:%s", setter, index, GetName().S());
        return nullptr;
    }
    // On an empty list index 2 brings 4 records and index 5 brings 6, two steps cut to the slot
    // limit. Growing may move the array, so a pointer from an earlier call must not be kept.
    if (!GrowArray<STARTUP_LOGO_SLOTS, STARTUP_LOGO_STEP>(m_logos, m_logoRecords,
                                                          static_cast<unsigned int>(index)))
        return nullptr;
    return &m_logos[index];
}

void STARTUPMASTER::SetImageLogo(unsigned long index, const CONSTANTSTRING<char>& image)
{
    // Null means a refused index or a failed growth; the value is then dropped.
    if (Att::STARTUPMASTER_Logo* logo = LogoForWrite(index, "SetImageLogo"))
        logo->m_image = image;
}

void STARTUPMASTER::SetLogoTime(unsigned long index, float seconds)
{
    if (Att::STARTUPMASTER_Logo* logo = LogoForWrite(index, "SetLogoTime"))
        logo->m_time = seconds;
}

void STARTUPMASTER::SetVideoLogo(unsigned long index, const CONSTANTSTRING<char>& video)
{
    if (Att::STARTUPMASTER_Logo* logo = LogoForWrite(index, "SetVideoLogo"))
        logo->m_video = video;
}

KORVAN_RESOURCEMANAGER_DEFINE(STARTUP)

STARTUPMANAGER::STARTUPMANAGER()
{
    SetTemplateName("STARTUP");
}

RESOURCEMASTER* STARTUPMANAGER::NewMaster(const char* name)
{
    return new STARTUPMASTER(this, name);
}

const char* STARTUPMANAGER::GetResourceTypeCode()
{
    return "STRU";
}

int STARTUPMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_STARTUPMASTERId;
}

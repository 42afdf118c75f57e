// The bonus packs manager and its masters.
#include "game/LockedContent.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "materials/Shader.h"
#include "models/Decal.h"
#include "models/Mesh.h"

namespace
{
// Ties bonus packs to their pictures and tells when a score opens a new pack. Once the precache
// has ended, the manager orders the packs by unlock score and has each one collect its shader and
// decal pairs by name. The index-based methods then work on those pairs, so before that step a
// pack has no images. The lists hold plain pointers to masters and are rebuilt from scratch on
// each run.
constexpr const char* BONUS_FOLDER = "bonus/";
constexpr const char* ICON_MARK = "/icon";

// Null reads as not loaded, and the INITIAL state counts as loaded just like READY.
bool LoadedOrInitial(const RESOURCEMASTER* master)
{
    return master &&
           (master->GetLoadState() == RESOURCELOAD_READY || master->GetLoadState() == RESOURCELOAD_INITIAL);
}
} // namespace

KORVAN_CMD_DEFINE_TYPE_ID(LOCKEDCONTENTMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(LOCKEDCONTENTMASTER, RESOURCEMASTER)

using LCM = LOCKEDCONTENTMASTER;
CMDINFO LCM::_CMD_LOCKEDCONTENTMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO LCM::_ATT_LOCKEDCONTENTMASTER[] = {
    AttRow<ATTTYPE_INT>("UnlockScore", &LCM::GetUnlockScore, &LCM::SetUnlockScore),
    AttRow<ATTTYPE_STRING>("ImageFolder", &LCM::GetImageFolder, &LCM::SetImageFolder),
    KORVAN_ATT_END_ROW,
};

bool LOCKEDCONTENTMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<LOCKEDCONTENTMASTER*>(source);
    // A source of another type is no failure: the base part has been copied and the pack's own
    // values stay.
    if (!other)
        return true;
    SetUnlockScore(other->GetUnlockScore());
    SetImageFolder(other->GetImageFolder());
    return true;
}

// A null text becomes the empty folder, and blanks inside the name are kept: "  pack one " is
// stored as "pack one".
void LOCKEDCONTENTMASTER::SetImageFolder(const CONSTANTSTRING<char>& folder)
{
    std::string text = folder.S() ? folder.S() : "";
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 0x7F can have.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    m_imageFolder = CONSTANTSTRING<char>(text.c_str() + first);
}

void LOCKEDCONTENTMASTER::OnAllPrecacheLoaded()
{
    // Old results are dropped first, so a second run does not list images twice. A pack with an
    // empty folder ends with none; the bare "bonus/" prefix would otherwise match the images of
    // all packs.
    m_icon = LCMLIST();
    m_images.clear();
    if (!m_imageFolder.S() || !m_imageFolder.S()[0] || !g_SHADERManager || !g_DECALManager)
        return;
    char prefix[512];
    std::snprintf(prefix, sizeof prefix, "%s%s", BONUS_FOLDER, m_imageFolder.S());
    const size_t length = std::strlen(prefix);
    for (RESOURCEMASTER* shader = g_SHADERManager->GetFirstMaster(); shader; shader = shader->GetNextMaster())
    {
        const char* name = shader->GetName().S();
        // The prefix is compared without regard to case, whereas the "/icon" mark below must match
        // exactly.
        if (!name || strncasecmp(name, prefix, length) != 0)
            continue;
        RESOURCEMASTER* decal = g_DECALManager->FindMaster(name);
        // A shader without a decal of the same name is skipped, so a stored pair has both pointers
        // set and the methods below need not check them. Image indices follow the order of the
        // shader masters.
        if (!decal)
            continue;
        if (std::strstr(name, ICON_MARK))
            m_icon = LCMLIST{shader, decal};
        else
            m_images.push_back(LCMLIST{shader, decal});
    }
}

// Checks the index for the methods below. The icon's shader pointer is null until an icon has been
// found.
const LCMLIST* LOCKEDCONTENTMASTER::Image(int index) const
{
    if (index == ICON)
        return m_icon.m_shader ? &m_icon : nullptr;
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return &m_images[size_t(index)];
}

TEXTUREDESC LOCKEDCONTENTMASTER::GetTextureDesc(int index) const
{
    TEXTUREDESC texture;
    if (const LCMLIST* image = Image(index))
        texture.m_name = image->m_shader->GetName();
    return texture;
}

void LOCKEDCONTENTMASTER::PrecacheTexture(int index)
{
    // Unloading first keeps at most the decals still in use beside the requested one.
    UnloadTextures();
    const LCMLIST* image = Image(index);
    if (image && !LoadedOrInitial(image->m_decal))
        image->m_decal->LoadMinCopies();
}

bool LOCKEDCONTENTMASTER::IsTexturePrecached(int index) const
{
    const LCMLIST* image = Image(index);
    return image && LoadedOrInitial(image->m_decal);
}

void LOCKEDCONTENTMASTER::UnloadTextures()
{
    auto unload = [](const LCMLIST& image)
    {
        // The null check is for a pack without an icon, whose m_icon is still empty.
        if (image.m_decal && image.m_decal->GetUsedCount() == 0)
            image.m_decal->RemoveCopies(false);
    };
    for (const LCMLIST& image : m_images)
        unload(image);
    unload(m_icon);
    if (g_MESHManager)
        g_MESHManager->RemoveAllUnusedMasters();
}

KORVAN_RESOURCEMANAGER_DEFINE(LOCKEDCONTENT)

LOCKEDCONTENTMANAGER::LOCKEDCONTENTMANAGER()
{
    SetTemplateName("LOCKEDCONTENT");
}

RESOURCEMASTER* LOCKEDCONTENTMANAGER::NewMaster(const char* name)
{
    return new LOCKEDCONTENTMASTER(this, name);
}

const char* LOCKEDCONTENTMANAGER::GetResourceTypeCode()
{
    return "LKDC";
}

int LOCKEDCONTENTMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_LOCKEDCONTENTMASTERId;
}

void LOCKEDCONTENTMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    m_packs.clear();
}

// Builds the ordered list that CheckContentUnlocked and GetPack use. It is not sorted again when
// an unlock score changes later.
void LOCKEDCONTENTMANAGER::OnAllPrecacheLoaded()
{
    m_acknowledgedScore = -1;
    m_packs.clear();
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
    {
        auto* pack = dynamic_cast<LOCKEDCONTENTMASTER*>(master);
        if (!pack)
            continue;
        // Finds the first listed pack whose score is not lower, which keeps the list ordered as it
        // grows. Masters with 300, 100, 200 and 100 give 100, 200, 300; the second 100 meets an
        // equal score and is left out.
        auto place = std::lower_bound(m_packs.begin(), m_packs.end(), pack->GetUnlockScore(),
                                      [](const LOCKEDCONTENTMASTER* listed, int score)
                                      { return listed->GetUnlockScore() < score; });
        if (place != m_packs.end() && (*place)->GetUnlockScore() == pack->GetUnlockScore())
            continue;
        m_packs.insert(place, pack);
    }
    // Goes through the masters again rather than m_packs, so packs left out for an equal score
    // find their images too.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        if (auto* pack = dynamic_cast<LOCKEDCONTENTMASTER*>(master))
            pack->OnAllPrecacheLoaded();
}

bool LOCKEDCONTENTMANAGER::CheckContentUnlocked(int newScore) const
{
    for (const LOCKEDCONTENTMASTER* pack : m_packs)
    {
        // The lower bound is exclusive and the upper one inclusive: with 100 acknowledged and a
        // new score of 300, packs at 200 and 300 count but the one at 100 does not. The starting
        // value -1 lets a pack at score 0 count as new.
        if (m_acknowledgedScore < pack->GetUnlockScore() && pack->GetUnlockScore() <= newScore)
            return true;
    }
    return false;
}

LOCKEDCONTENTMASTER* LOCKEDCONTENTMANAGER::GetPack(int pack) const
{
    return pack >= 0 && pack < GetPackCount() ? m_packs[size_t(pack)] : nullptr;
}

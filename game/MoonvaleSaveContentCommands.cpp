// The game GUI's save and bonus-pack commands: the save flow and the packs are the save content's
// (MoonvaleSaveContent.h, LockedContent.h); these read the scripts' arguments and give the answers.
#include "game/GuiQV.h"
#include "game/LockedContent.h"
#include "os/OS.h"

namespace
{
// The save data's size in the console's user-visible blocks, as the screens tell the player.
constexpr int SAVE_BLOCK_SIZE = 1;

// The commands that name a pack read its number here, so they all agree that it is argument 1.
int PackArgument(const CALLBACKARGUMENT& arguments)
{
    // The start value -1 keeps the result defined if the read leaves pack unwritten.
    int pack = -1;
    CALLBACK_GET_ARGUMENT(arguments, pack, 1);
    return pack;
}

// The optional image argument: the icon (-1) when left out.
int ImageArgument(const CALLBACKARGUMENT& arguments)
{
    int image = LOCKEDCONTENTMASTER::ICON;
    // The pack is at index 1 and the image at index 2, so only a count above 2 shows that an image
    // was passed. With a count of 2 the read is skipped and ICON stays.
    if (arguments.GetCount() > 2)
        CALLBACK_GET_ARGUMENT(arguments, image, 2);
    return image;
}

// Gives null while there is no manager. Each caller tests the pointer, so a script still gets an
// answer.
LOCKEDCONTENTMASTER* PackOf(const CALLBACKARGUMENT& arguments)
{
    return g_LOCKEDCONTENTManager ? g_LOCKEDCONTENTManager->GetPack(PackArgument(arguments)) : nullptr;
}
} // namespace

SRESULT GUIQV::SaveTriviaData(const CALLBACKARGUMENT&)
{
    m_save.SaveData();
    // True only says that the command ran. No outcome of the save reaches the script.
    return BoolResult(true);
}

SRESULT GUIQV::SaveFirstTime(const CALLBACKARGUMENT&)
{
    m_save.SaveFirstTime();
    return BoolResult(true);
}

SRESULT GUIQV::LoadTriviaData(const CALLBACKARGUMENT&)
{
    m_save.LoadTriviaData();
    return BoolResult(true);
}

SRESULT GUIQV::ReturnToDataManager(const CALLBACKARGUMENT&)
{
    OSReturnToDataManager();
    return BoolResult(true);
}

SRESULT GUIQV::ContinueWOsave(const CALLBACKARGUMENT&)
{
    m_save.ContinueWOsave();
    return BoolResult(true);
}

SRESULT GUIQV::CanSkipIntro(const CALLBACKARGUMENT&)
{
    return BoolResult(m_save.CanSkipIntro());
}

SRESULT GUIQV::CanDisplayMsg(const CALLBACKARGUMENT&)
{
    m_save.CanDisplayMsg();
    return BoolResult(true);
}

SRESULT GUIQV::GetSaveBlockSize(const CALLBACKARGUMENT&)
{
    return IntResult(SAVE_BLOCK_SIZE);
}

SRESULT GUIQV::GetBonusPackCount(const CALLBACKARGUMENT&)
{
    // With no manager the count is 0, so a script that loops over the packs simply makes no steps.
    return IntResult(g_LOCKEDCONTENTManager ? g_LOCKEDCONTENTManager->GetPackCount() : 0);
}

SRESULT GUIQV::UnloadBonusPack(const CALLBACKARGUMENT& arguments)
{
    if (LOCKEDCONTENTMASTER* pack = PackOf(arguments))
        pack->UnloadTextures();
    // The answer is true even when the number names no pack, so a script cannot use it to test
    // that a pack exists.
    return BoolResult(true);
}

SRESULT GUIQV::GetBonusImagesCount(const CALLBACKARGUMENT& arguments)
{
    const LOCKEDCONTENTMASTER* pack = PackOf(arguments);
    return IntResult(pack ? pack->GetImageCount() : 0);
}

SRESULT GUIQV::GetBonusPackScore(const CALLBACKARGUMENT& arguments)
{
    const LOCKEDCONTENTMASTER* pack = PackOf(arguments);
    // A missing pack and a pack whose unlock score is 0 both give 0.
    return IntResult(pack ? pack->GetUnlockScore() : 0);
}

SRESULT GUIQV::GetAccumulatedScore(const CALLBACKARGUMENT&)
{
    return IntResult(g_LOCKEDCONTENTManager ? g_LOCKEDCONTENTManager->GetAcknowledgedScore() : 0);
}

SRESULT GUIQV::NewContentUnlocked(const CALLBACKARGUMENT&)
{
    return BoolResult(m_save.NewContentUnlocked());
}

SRESULT GUIQV::SetContentScore(const CALLBACKARGUMENT&)
{
    m_save.SetContentScore();
    return BoolResult(true);
}

SRESULT GUIQV::NewContentBanner(const CALLBACKARGUMENT&)
{
    return BoolResult(m_save.HasNewContent());
}

// The counterpart of NewContentBanner: that command reads the new-content mark, this one clears
// it.
SRESULT GUIQV::SetContententBannerAsDisplayer(const CALLBACKARGUMENT&)
{
    m_save.ClearNewContent();
    return BoolResult(true);
}

SRESULT GUIQV::IsContentViewed(const CALLBACKARGUMENT& arguments)
{
    // The raw number goes to m_save rather than a pack pointer, so the answer does not hinge on
    // PackOf finding a pack.
    return BoolResult(m_save.IsContentViewed(PackArgument(arguments)));
}

SRESULT GUIQV::SetContentAsViewd(const CALLBACKARGUMENT& arguments)
{
    m_save.SetContentAsViewd(PackArgument(arguments));
    return BoolResult(true);
}

SRESULT GUIQV::GetBonusPackDesc(const CALLBACKARGUMENT& arguments)
{
    const LOCKEDCONTENTMASTER* pack = PackOf(arguments);
    // A missing pack gives a default TEXTUREDESC, so the script gets a TEXTURE result either way.
    TEXTUREDESC texture = pack ? pack->GetTextureDesc(ImageArgument(arguments)) : TEXTUREDESC();
    SRESULT result;
    result.SetData(SRESULT::TEXTURE, result.m_pTexture, &texture);
    return result;
}

SRESULT GUIQV::PrecacheBonusPack(const CALLBACKARGUMENT& arguments)
{
    // True does not mean that the image has loaded. The script asks IsBonusPackReady with the same
    // pack and image, and both commands fall back to the icon when the image is left out.
    if (LOCKEDCONTENTMASTER* pack = PackOf(arguments))
        pack->PrecacheTexture(ImageArgument(arguments));
    return BoolResult(true);
}

SRESULT GUIQV::IsBonusPackReady(const CALLBACKARGUMENT& arguments)
{
    const LOCKEDCONTENTMASTER* pack = PackOf(arguments);
    // A missing pack answers false, just like an image that is still loading.
    return BoolResult(pack && pack->IsTexturePrecached(ImageArgument(arguments)));
}

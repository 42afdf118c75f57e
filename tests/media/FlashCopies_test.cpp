// Flash templates and their copies as the game and its scripts use them: the commands called from Lua (the
// play state only, Invoke and InvokeEval on the private copy), the background load that the first copy asks
// for, each active copy's private render target and its input switches, and the texture side's binding of a
// render target of kind RenderToTextureFlash to the movie.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Input.h"
#include "gui/widgets/GuiPicture.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "media/Flash.h"
#include "media/MediaPlayer.h"
#include "render/RenderToTexturer.h"
#include "resources/ResourceFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// A copy that records the action-script calls it gets and the input events that reach it.
class RECORDINGFLASHRESOURCE : public FLASHRESOURCE
{
public:
    struct CALL
    {
        std::string function;
        std::vector<SRESULT> values;
    };

    using FLASHRESOURCE::FLASHRESOURCE;

    int InvokeActionsScript(const char* function, int count, const SRESULT** values) override
    {
        CALL call{function ? function : "(null)", {}};
        for (int i = 0; i < count; ++i)
            call.values.push_back(*values[i]);
        m_calls.push_back(call);
        return m_answer;
    }
    bool OnMouseMove(MOUSENOTIFICATIONINFO) override
    {
        ++m_mouseMoves;
        return false;
    }
    bool OnJoystickPointerMove(JOYNOTIFICATIONINFO) override
    {
        ++m_pointerMoves;
        return false;
    }

    std::vector<CALL> m_calls;
    int m_answer = 0;
    int m_mouseMoves = 0;
    int m_pointerMoves = 0;
};

class TESTFLASHMASTER : public FLASHMASTER
{
public:
    using FLASHMASTER::FLASHMASTER;
    RESOURCE* NewCopy() override { return new RECORDINGFLASHRESOURCE(this); }
};

class TESTFLASHMANAGER : public FLASHMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new TESTFLASHMASTER(this, name); }
};

FLASHMANAGER* TestFlashManagerCreate()
{
    return new TESTFLASHMANAGER;
}

class FlashTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_scripts = std::make_unique<SCRIPTCALLS>();
        g_resources->PauseBgLoading(true);
        g_videoPlayer = new VIDEOPLAYER;
        g_input = INPUTCreator();
        g_input->Init();
        CreateResourceManager(TestFlashManagerCreate, g_FLASHManager, "FLASH", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(RENDERTOTEXTUREMANAGERCreator, g_RENDERTOTEXTUREManager, "RENDERTOTEXTURE",
                              RESOURCEFLAG_NOPOOL);
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", 0);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(GUIPICTUREMANAGERCreator, g_GUIPICTUREManager, "GUIPICTURE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
    }

    void TearDown() override
    {
        // The copies leave their listener lists and the media player while the root goes.
        ResourcesTest::TearDown();
        delete g_videoPlayer;
        g_videoPlayer = nullptr;
        delete g_input;
        g_input = nullptr;
        m_scripts.reset();
    }

    // A template named after its file, as the flash template file makes it.
    FLASHMASTER* Movie(const char* fileName, int width = 0, int height = 0)
    {
        auto* movie = dynamic_cast<FLASHMASTER*>(g_FLASHManager->AddMaster("pending"));
        EXPECT_NE(movie, nullptr);
        if (!movie)
            return nullptr;
        movie->SetFileName(fileName);
        movie->m_width = width;
        movie->m_height = height;
        return movie;
    }

    // A copy handed out as an actor's slot or a GUI view takes one.
    static RECORDINGFLASHRESOURCE* Copy(FLASHMASTER* movie)
    {
        auto* copy = dynamic_cast<RECORDINGFLASHRESOURCE*>(g_FLASHManager->GetResource(movie->GetName().S()));
        EXPECT_NE(copy, nullptr);
        return copy;
    }

    static std::string PrivateName(const FLASHMASTER* movie, const RESOURCE* copy)
    {
        char name[600];
        std::snprintf(name, sizeof name, "Internal/%s/%03d", movie->m_instanceName.S(),
                      copy->GetSafeId().GetSerial());
        return name;
    }

    static RENDERTOTEXTUREMASTER* Target(const std::string& name)
    {
        return dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster(name.c_str()));
    }

    static TEXTUREMASTER* Texture(const std::string& name)
    {
        return dynamic_cast<TEXTUREMASTER*>(g_TEXTUREManager->FindMaster(name.c_str()));
    }

    // One pointer move of the remote and one of the mouse, a frame after the listeners changed.
    void SendPointerMoves()
    {
        Advance(0.02f);
        g_input->SendMouseNotification(MOUSENOTIFICATION_MOVE, MOUSENOTIFICATIONINFO{});
        g_input->SendJoyNotification(JOYNOTIFICATION_POINTERMOVE, JOYNOTIFICATIONINFO{});
    }

    static SRESULT Lua(const FLASHMASTER* movie, const std::string& call)
    {
        return SCRIPTCALLS::Lua("me." + call, movie->GetSafeId());
    }

    std::unique_ptr<SCRIPTCALLS> m_scripts;
};

TEST_F(FlashTest, CommandsOnlyWriteThePlayStateSoAPlayingMovieNeverFinishes)
{
    FLASHMASTER* movie = Movie("intro.swf");
    EXPECT_TRUE(Lua(movie, "IsFinished()").GetBool(false));
    EXPECT_TRUE(Lua(movie, "Play()").GetBool(false));
    EXPECT_EQ(movie->m_playState, MEDIA_PLAYING);
    // No player ends the movie, however many frames pass.
    for (int frame = 0; frame < 5; ++frame)
        g_videoPlayer->Step();
    EXPECT_FALSE(Lua(movie, "IsFinished()").GetBool(true));
    EXPECT_TRUE(Lua(movie, "Pause()").GetBool(false));
    EXPECT_EQ(movie->m_playState, MEDIA_PAUSED);
    EXPECT_FALSE(Lua(movie, "IsFinished()").GetBool(true));
    EXPECT_TRUE(Lua(movie, "Resume()").GetBool(false));
    EXPECT_EQ(movie->m_playState, MEDIA_PLAYING);
    EXPECT_TRUE(Lua(movie, "Stop()").GetBool(false));
    EXPECT_TRUE(Lua(movie, "IsFinished()").GetBool(false));
    // Without a private copy there is nothing to call.
    EXPECT_FALSE(Lua(movie, "Invoke(\"gotoAndPlay\", 1)").GetBool(true));
    EXPECT_FALSE(Lua(movie, "InvokeEval(\"gotoAndPlay\", \"1\")").GetBool(true));
}

TEST_F(FlashTest, TheFileNameInOtherCaseKeepsTheDefaultResourcesAndAnotherOneDropsThem)
{
    FLASHMASTER* movie = Movie("menu/title.swf");
    EXPECT_STREQ(movie->m_instanceName.S(), "menu/title_swf");
    // Not loaded: the resources come when everything is.
    EXPECT_FALSE(movie->m_shaderId.Valid());
    movie->OnAllLoaded();
    auto* shader = dynamic_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("flash/menu/title_swf"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(movie->m_shaderId, shader->GetSafeId());
    TEXTUREMASTER* texture = Texture("flash/menu/title_swf");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureType(), BITMAPTYPE_RENDERTOTEXTUREFLASH);
    EXPECT_STREQ(texture->GetFlashMaster().S(), "menu/title_swf");
    RESOURCEMASTER* picture = g_GUIPICTUREManager->FindMaster("flash/menu/title_swf");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(movie->m_pictureId, picture->GetSafeId());

    movie->SetFileName("MENU/TITLE.SWF");
    EXPECT_EQ(movie->m_shaderId, shader->GetSafeId());
    EXPECT_EQ(movie->m_pictureId, picture->GetSafeId());
    EXPECT_STREQ(movie->m_instanceName.S(), "MENU/TITLE_SWF");

    movie->SetFileName("menu/credits.swf");
    EXPECT_FALSE(movie->m_shaderId.Valid());
    EXPECT_FALSE(movie->m_pictureId.Valid());
    // The templates stay with their managers.
    EXPECT_NE(g_SHADERManager->FindMaster("flash/menu/title_swf"), nullptr);
}

TEST_F(FlashTest, TheFirstCopyLoadsTheTemplateInTheBackgroundAndTheLastOneGivesItBack)
{
    FLASHMASTER* movie = Movie("hud.swf");
    EXPECT_EQ(movie->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    movie->LoadMinCopies();
    EXPECT_EQ(movie->GetLoadState(), RESOURCELOAD_LOADING);
    BGLOADINGITEM* item = movie->GetBgLoadingItem();
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(movie->GetBgLoadingName(), "SWFM:hud_swf");
    EXPECT_EQ(movie->GetResourceCount(), 0);
    EXPECT_TRUE(g_resources->ProcessLoadingItemInMainThread(item));
    g_resources->UpdateFinishedLoadingItems();
    EXPECT_EQ(movie->GetLoadState(), RESOURCELOAD_READY);
    EXPECT_EQ(movie->GetResourceCount(), 1);
    EXPECT_EQ(movie->GetBgLoadingItem(), nullptr);

    // A second copy loads nothing more.
    RECORDINGFLASHRESOURCE* first = Copy(movie);
    RECORDINGFLASHRESOURCE* second = Copy(movie);
    ASSERT_NE(first, second);
    EXPECT_EQ(movie->GetCopyCount(), 2);
    EXPECT_EQ(movie->GetBgLoadingItem(), nullptr);
    EXPECT_EQ(movie->GetResourceCount(), 1);

    first->Release();
    second->Release();
    movie->RemoveCopies(false);
    EXPECT_EQ(movie->GetCopyCount(), 0);
    EXPECT_EQ(movie->GetResourceCount(), 0);
    EXPECT_EQ(movie->GetLoadState(), RESOURCELOAD_NOTQUERIED);

    // A copy needed before its load is loaded on the spot.
    RECORDINGFLASHRESOURCE* again = Copy(movie);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsReady());
    EXPECT_EQ(movie->GetResourceCount(), 1);
    again->Release();
}

TEST_F(FlashTest, EachActiveCopyHoldsItsOwnPrivateRenderTargetAndItsTexture)
{
    struct SIZECASE
    {
        int width, height;
        float targetWidth, targetHeight;
    };
    const SIZECASE cases[] = {{0, 0, 8.0f, 8.0f}, {64, 32, 64.0f, 32.0f}, {0, 48, 8.0f, 48.0f}};
    for (const SIZECASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        FLASHMASTER* movie = Movie("size.swf", c.width, c.height);
        RECORDINGFLASHRESOURCE* copy = Copy(movie);
        ASSERT_NE(copy, nullptr);
        const std::string name = PrivateName(movie, copy);
        copy->Activate(true);
        RENDERTOTEXTUREMASTER* target = Target(name);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(copy->GetPrivateTarget(), target);
        EXPECT_EQ(target->GetWidth(), c.targetWidth);
        EXPECT_EQ(target->GetHeight(), c.targetHeight);
        EXPECT_EQ(target->GetSizeType(), RTTSIZETYPE_PIXELS);
        EXPECT_EQ(target->GetType(), RENDERTOTEXTURETYPE_LEA8R8G8B8);
        EXPECT_EQ(target->GetAntialising(), RTTANTIALISING_NONE);
        EXPECT_EQ(target->GetRefCount(), 1);
        // The target's texture: held by the target and by the copy, built at the target's size.
        TEXTUREMASTER* texture = Texture("rtt/" + name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(copy->GetPrivateTexture(), texture);
        EXPECT_EQ(texture->GetRefCount(), 2);
        EXPECT_EQ(texture->GetWidth(), static_cast<int>(c.targetWidth));
        EXPECT_EQ(texture->GetHeight(), static_cast<int>(c.targetHeight));

        // Deactivated: the target goes from its manager; the texture, last held by the target, is unbuilt.
        copy->Activate(false);
        EXPECT_EQ(copy->GetPrivateTarget(), nullptr);
        EXPECT_EQ(copy->GetPrivateTexture(), nullptr);
        EXPECT_EQ(Target(name), nullptr);
        ASSERT_EQ(Texture("rtt/" + name), texture);
        EXPECT_EQ(texture->GetRefCount(), 0);
        EXPECT_EQ(texture->GetTextureBase(), nullptr);
        copy->Release();
        g_FLASHManager->RemoveMaster(movie->GetSafeId());
    }

    // Two copies at once: two targets.
    FLASHMASTER* movie = Movie("pair.swf");
    RECORDINGFLASHRESOURCE* a = Copy(movie);
    RECORDINGFLASHRESOURCE* b = Copy(movie);
    a->Activate(true);
    b->Activate(true);
    ASSERT_NE(PrivateName(movie, a), PrivateName(movie, b));
    EXPECT_NE(Target(PrivateName(movie, a)), nullptr);
    EXPECT_NE(Target(PrivateName(movie, b)), nullptr);
    const std::string aName = PrivateName(movie, a);
    a->Release();
    EXPECT_EQ(Target(aName), nullptr);
    EXPECT_NE(Target(PrivateName(movie, b)), nullptr);
    b->Release();
}

TEST_F(FlashTest, ACopyListensToInputWhileActiveOnlyWhenTheTemplateHandlesInput)
{
    FLASHMASTER* deaf = Movie("deaf.swf");
    EXPECT_FALSE(deaf->GetHandleInput());
    RECORDINGFLASHRESOURCE* quiet = Copy(deaf);
    quiet->Activate(true);
    SendPointerMoves();
    EXPECT_EQ(quiet->m_mouseMoves, 0);
    EXPECT_EQ(quiet->m_pointerMoves, 0);
    quiet->Release();

    FLASHMASTER* movie = Movie("menu.swf");
    movie->SetHandleInput(true);
    RECORDINGFLASHRESOURCE* copy = Copy(movie);
    // Made and handed out, not yet active: deaf.
    SendPointerMoves();
    EXPECT_EQ(copy->m_mouseMoves, 0);
    EXPECT_EQ(copy->m_pointerMoves, 0);
    copy->Activate(true);
    SendPointerMoves();
    EXPECT_EQ(copy->m_mouseMoves, 1);
    EXPECT_EQ(copy->m_pointerMoves, 1);
    copy->Activate(false);
    SendPointerMoves();
    EXPECT_EQ(copy->m_mouseMoves, 1);
    EXPECT_EQ(copy->m_pointerMoves, 1);
    copy->Release();
}

TEST_F(FlashTest, ARenderTargetOfFlashKindBindsTheMovieThroughItsPrivateCopy)
{
    FLASHMASTER* movie = Movie("hud.swf", 64, 32);
    movie->OnAllLoaded();
    TEXTUREMASTER* texture = Texture("flash/hud_swf");
    ASSERT_NE(texture, nullptr);
    texture->AcquireRef();
    FLASHRESOURCE* copy = movie->GetPrivateCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsAcquired());
    EXPECT_FALSE(copy->IsActive());
    EXPECT_EQ(movie->m_targetTexture, texture);
    EXPECT_EQ(movie->GetLoadState(), RESOURCELOAD_READY);
    EXPECT_EQ(movie->GetResourceCount(), 1);
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetHeight(), 32);
    // A further build keeps the same copy.
    EXPECT_TRUE(texture->RebuildTexture());
    EXPECT_EQ(movie->GetPrivateCopy(), copy);
    EXPECT_EQ(movie->GetUsedCount(), 1);

    // The last release gives the copy back; it stays pooled, so the movie keeps its resources.
    texture->ReleaseRef();
    EXPECT_EQ(movie->GetPrivateCopy(), nullptr);
    EXPECT_EQ(movie->m_targetTexture, nullptr);
    EXPECT_FALSE(copy->IsAcquired());
    EXPECT_EQ(movie->GetCopyCount(), 1);
    EXPECT_EQ(movie->GetResourceCount(), 1);

    // Bound again, then the private copy is deleted under it: the movie forgets it.
    texture->AcquireRef();
    ASSERT_NE(movie->GetPrivateCopy(), nullptr);
    movie->RemoveCopies(true);
    EXPECT_EQ(movie->GetPrivateCopy(), nullptr);
    EXPECT_EQ(movie->m_targetTexture, nullptr);
    EXPECT_EQ(movie->GetResourceCount(), 0);
    texture->ReleaseRef();
}

TEST_F(FlashTest, AFlashTargetThatCannotBeBuiltOrHasNoMovieIsLoggedAndGivesTheMovieBack)
{
    // A movie of no size: the texture, unlike a copy's private target, takes its size as it is.
    FLASHMASTER* empty = Movie("empty.swf");
    empty->OnAllLoaded();
    TEXTUREMASTER* texture = Texture("flash/empty_swf");
    ASSERT_NE(texture, nullptr);
    ClearLog();
    texture->AcquireRef();
    EXPECT_TRUE(Logged("BuildRenderToTexture> Error Creating render to texture: empty_swf"));
    EXPECT_EQ(texture->GetTextureBase(), nullptr);
    EXPECT_EQ(empty->GetPrivateCopy(), nullptr);
    EXPECT_EQ(empty->m_targetTexture, nullptr);
    EXPECT_EQ(empty->GetUsedCount(), 0);
    texture->ReleaseRef();

    auto* ghost = dynamic_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster("flash/ghost_swf"));
    ghost->SetTextureType(BITMAPTYPE_RENDERTOTEXTUREFLASH);
    ghost->SetFlashMaster("ghost_swf");
    ClearLog();
    ghost->AcquireRef();
    EXPECT_TRUE(Logged("BuildRenderToTexture> Could not find flash master: ghost_swf"));
    EXPECT_EQ(ghost->GetTextureBase(), nullptr);
    ghost->ReleaseRef();
}

TEST_F(FlashTest, InvokePassesTheArgumentsAfterTheFunctionNameToThePrivateCopy)
{
    FLASHMASTER* movie = Movie("quiz.swf", 32, 32);
    auto* copy = dynamic_cast<RECORDINGFLASHRESOURCE*>(movie->AcquireMasterFlash(nullptr));
    ASSERT_NE(copy, nullptr);

    EXPECT_FALSE(Lua(movie, "Invoke(\"gotoFrame\", 3, \"x + 1\", true)").GetBool(true));
    ASSERT_EQ(copy->m_calls.size(), 1u);
    EXPECT_EQ(copy->m_calls[0].function, "gotoFrame");
    ASSERT_EQ(copy->m_calls[0].values.size(), 3u);
    EXPECT_EQ(copy->m_calls[0].values[0].GetFloat(-1.0f), 3.0f);
    EXPECT_STREQ(copy->m_calls[0].values[1].GetString(""), "x + 1");
    EXPECT_TRUE(copy->m_calls[0].values[2].GetBool(false));

    // A name that is no text calls the empty name; no further argument, no values.
    EXPECT_FALSE(Lua(movie, "Invoke(7)").GetBool(true));
    ASSERT_EQ(copy->m_calls.size(), 2u);
    EXPECT_EQ(copy->m_calls[1].function, "");
    EXPECT_TRUE(copy->m_calls[1].values.empty());

    // The answer is whether the copy's call gave something other than 0.
    copy->m_answer = 1;
    EXPECT_TRUE(Lua(movie, "Invoke(\"stop\")").GetBool(false));
    copy->m_answer = 0;

    // Evaluated in the call's language and context: each further text, and the empty text for the rest.
    EXPECT_FALSE(Lua(movie, "InvokeEval(\"score\", \"1 + 2\", \"me.IsFinished()\", 5)").GetBool(true));
    ASSERT_EQ(copy->m_calls.size(), 4u);
    const RECORDINGFLASHRESOURCE::CALL& evaluated = copy->m_calls[3];
    EXPECT_EQ(evaluated.function, "score");
    ASSERT_EQ(evaluated.values.size(), 3u);
    EXPECT_EQ(evaluated.values[0].GetFloat(-1.0f), 3.0f);
    EXPECT_EQ(evaluated.values[1].GetType(), SRESULT::BOOL);
    EXPECT_TRUE(evaluated.values[1].GetBool(false));
    const SRESULT emptyText = SCRIPTCALLS::Lua("", movie->GetSafeId());
    EXPECT_EQ(evaluated.values[2].GetType(), emptyText.GetType());

    // The real copy has no movie to call: always false.
    movie->ReleaseMasterFlash();
    EXPECT_FALSE(Lua(movie, "Invoke(\"stop\")").GetBool(true));
}

TEST_F(FlashTest, ACopyTakesTheTimeSpaceAndConsumesItsPositionChangeEachStep)
{
    FLASHMASTER* movie = Movie("clock.swf");
    movie->SetTimeSpace(TIMESPACE_GAME);
    RECORDINGFLASHRESOURCE* copy = Copy(movie);
    EXPECT_EQ(copy->GetTimeSpace(), TIMESPACE_GAME);
    FLASHMASTER* real = Movie("real.swf");
    RECORDINGFLASHRESOURCE* realCopy = Copy(real);
    EXPECT_EQ(realCopy->GetTimeSpace(), TIMESPACE_REAL);

    copy->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(copy->HasChanged(ATTACHABLECHANGE_POS));
    copy->Step();
    EXPECT_FALSE(copy->HasChanged(ATTACHABLECHANGE_POS));
    // The same position again while nothing changed: kept as it is.
    copy->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(copy->HasChanged(ATTACHABLECHANGE_POS));
    copy->SetPos(VECTOR3(4.0f, 2.0f, 3.0f));
    EXPECT_TRUE(copy->HasChanged(ATTACHABLECHANGE_POS));
    EXPECT_EQ(copy->GetPos().x, 4.0f);
    EXPECT_FALSE(copy->IsScreenPosKnown());

    ClearLog();
    copy->Dump();
    EXPECT_TRUE(Logged("pos 4.000000 2.000000 3.000000"));
    EXPECT_TRUE(Logged("FLASH SPECIFIC:"));
    EXPECT_TRUE(Logged("   m_screenPos: 0.000000 0.000000"));
    copy->Release();
    realCopy->Release();
}
} // namespace

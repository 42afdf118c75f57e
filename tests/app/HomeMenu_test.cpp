// The Home Button Menu integration on the host's Home menu: opening, the three choices carried out, going
// back with Home or B and the pointers put back, a forced close, the lock held while the menu is open, and
// the no-entry icon's fades drawn with their alpha over time.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TplWriter.h"
#include "app/HomeMenuWiiDisc.h"
#include "app/Input.h"
#include "gx/GXHost.h"
#include "host/HostDisc.h"
#include "host/HostSystem.h"
#include "pad/PadHost.h"
#include "platform/TempDisc.h"
#include "render/RendererFixture.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"

namespace
{
std::vector<HostLeaveKind> s_leaves;

// Records the kind and returns, so a choice that would leave the program becomes an entry in the
// list and the test goes on.
void RecordLeave(HostLeaveKind kind, const char*)
{
    s_leaves.push_back(kind);
}

// A 4 x 4 white, opaque palette file: the no-entry icon.
std::string WhiteIcon()
{
    // 16 pixels of four bytes, all 255: drawn over black, the icon's brightness equals the alpha
    // it is drawn with.
    texturetools::TPLIMAGE image;
    image.width = 4;
    image.height = 4;
    image.format = GX_TF_RGBA8;
    image.rgba.assign(4 * 4 * 4, 255);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(texturetools::WriteTpl({image}, &file, &error)) << error;
    return std::string(file.begin(), file.end());
}

// The try runs on a second thread because an OS mutex can be locked again by its owner: from the
// test's own thread it would succeed even while the menu holds the lock.
bool TryLockFromAnotherThread()
{
    bool locked = false;
    std::thread other(
        [&]
        {
            locked = OSTryLockMutex(&g_HBMReadErrorExcluder);
            // A lock that was got is given back by the same thread, so the probe leaves the mutex
            // as it found it.
            if (locked)
                OSUnlockMutex(&g_HBMReadErrorExcluder);
        });
    // The join comes before the result is read; without it the two threads would race on the flag.
    other.join();
    return locked;
}

class HomeMenuTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on without a renderer.
        if (HasFatalFailure())
            return;
        // mkdtemp writes the folder's name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/korvan-hbm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_disc = pattern;
        HostSetDiscRoot(m_disc.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        g_fileSystem = FILESYSTEMCreator();
        // Connections and buttons left by an earlier test are cleared before the input object is
        // made.
        HostPadResetAll();
        g_input = INPUTCreator();
        g_input->Init();
        s_leaves.clear();
        HostSetLeaveHandler(RecordLeave);
    }
    void TearDown() override
    {
        // Taken down from the menu backwards, as it was made last on top of the input and file
        // objects. A test that never made a menu, or a SetUp that stopped early, leaves null
        // pointers, which delete ignores.
        delete m_menu;
        HostSetLeaveHandler(nullptr);
        delete g_input;
        g_input = nullptr;
        HostPadResetAll();
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        HostSetDiscRoot(nullptr);
        std::filesystem::remove_all(m_disc);
        RendererFixture::TearDown();
    }

    void WriteDisc(const std::string& name, const std::string& content)
    {
        std::filesystem::path at = m_disc / "data/art/Wii/HomeButton" / name;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    }

    // The disc's menu files, the menu made and initialised, remote 1 connected.
    void MakeMenu(bool withIcon = true)
    {
        // The files are written before Init, which looks for the icon and disables the menu when
        // it is absent.
        if (withIcon)
            WriteDisc("homeBtnIcon.tpl", WhiteIcon());
        // Each file holds just a short text, such as "opaque config.txt"; the tests check nothing
        // of its content.
        for (const char* name : {"homeBtn.arc", "homeBtn_ENG.arc", "SpeakerSe.arc", "home_nosave.csv",
                                 "config.txt", "HomeButtonSe.arc"})
            WriteDisc(name, std::string("opaque ") + name);
        // The fixture owns the menu: TearDown deletes it, so a test calls this once.
        m_menu = static_cast<HOMEMENUWIIDISC*>(HOMEMENUWIIDISCCreate());
        m_menu->Init();
        HostPadConnect(0, HOSTPAD_EXT_NONE);
    }

    // Remote 1 points at a choice's centre (layout space: y up from -228 to 228 over the screen's height).
    static void PointAtChoice(int32_t choice)
    {
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(HostHBMChoiceCentre(choice, &x, &y));
        // Layout y runs up and pointer y runs down, hence the minus. A centre at y = -90 gives 0.5
        // + 90 / 456 = 0.697 of the screen's height; the horizontal position stays in the middle.
        HostPadPoint(0, 0.5f, 0.5f - y / (2.0f * 228.0f));
    }

    // Moves the OS clock on by whole milliseconds.
    static void AdvanceMs(int64_t ms) { HostClockAdvance(ms * OSMillisecondsToTicks(1)); }

    std::filesystem::path m_disc;
    HOMEMENUWIIDISC* m_menu = nullptr;
};

TEST_F(HomeMenuTest, EachChoiceIsCarriedOutOnAWithThePointerOnIt)
{
    struct CASE
    {
        int32_t m_choice;
        std::vector<HostLeaveKind> m_leaves;
    };
    // Back closes the menu without leaving the program, so its list of leaves is empty.
    const CASE cases[] = {{HBM_SELECT_BACK, {}},
                          {HBM_SELECT_MENU, {HOSTLEAVE_RETURN_TO_MENU}},
                          {HBM_SELECT_RESET, {HOSTLEAVE_RESTART}}};
    MakeMenu();
    for (const CASE& test : cases)
    {
        SCOPED_TRACE(test.m_choice);
        // The three cases share one menu and one list, so each begins with the list empty.
        s_leaves.clear();
        m_menu->Show();
        ASSERT_TRUE(m_menu->m_isOpen);
        ASSERT_TRUE(m_menu->m_menuReady);
        ASSERT_TRUE(HostHBMIsCreated());
        PointAtChoice(test.m_choice);
        // The first render only takes in the pointer. A is pressed for the second one, which shows
        // that the choice needs both.
        m_menu->Render();
        EXPECT_EQ(HostHBMHovered(0), test.m_choice);
        EXPECT_TRUE(m_menu->m_isOpen) << "pointing alone chooses nothing";
        HostPadPress(0, WPAD_BUTTON_A);
        m_menu->Render();
        // Released after the render has seen the press, so A is up when the next case opens the
        // menu.
        HostPadRelease(0, WPAD_BUTTON_A);
        EXPECT_FALSE(m_menu->m_isOpen);
        EXPECT_FALSE(m_menu->m_menuReady);
        EXPECT_FALSE(HostHBMIsCreated()) << "the menu is deleted when it closes";
        EXPECT_EQ(s_leaves, test.m_leaves);
    }
}

TEST_F(HomeMenuTest, HomeOrBGoesBackAndEachPointerGetsItsStateBack)
{
    MakeMenu();
    // A second remote allows one pointer to be off and the other on, which tells a restored state
    // from one value given to both.
    HostPadConnect(1, HOSTPAD_EXT_NONE);
    for (uint32_t button : {WPAD_BUTTON_HOME, WPAD_BUTTON_B})
    {
        SCOPED_TRACE(button);
        // Set again for each button, so the second round does not depend on what the first one
        // left.
        g_input->DisableWiiPointer(0);
        g_input->EnableWiiPointer(1);
        m_menu->Show();
        EXPECT_TRUE(g_input->IsWiiPointerOn(0)) << "the menu switches every pointer on";
        // This point lies on no choice, so the button alone closes the menu.
        HostPadPoint(0, 0.9f, 0.9f);
        m_menu->Render();
        EXPECT_EQ(HostHBMHovered(0), HBM_SELECT_NONE);
        HostPadPress(0, button);
        m_menu->Render();
        HostPadRelease(0, button);
        EXPECT_FALSE(m_menu->m_isOpen);
        EXPECT_TRUE(s_leaves.empty());
        EXPECT_FALSE(g_input->IsWiiPointerOn(0)) << "off before the menu, off again";
        EXPECT_TRUE(g_input->IsWiiPointerOn(1)) << "on before the menu, left on";
    }
}

TEST_F(HomeMenuTest, TheMenuOpensOnceHoldsTheReadErrorLockAndAForcedCloseEndsIt)
{
    MakeMenu();
    // The lock is free before the menu opens; without this check the failed try below would not
    // show that the menu took it.
    EXPECT_TRUE(TryLockFromAnotherThread());
    m_menu->Show();
    m_menu->Show(); // Home on a second remote in the same frame
    EXPECT_EQ(m_log.CountHolding("START HBM"), 1);
    EXPECT_FALSE(TryLockFromAnotherThread()) << "the disc reader waits while the menu is open";
    m_menu->Render();
    EXPECT_TRUE(m_menu->m_isOpen);
    m_menu->ForceClose();
    // The forced close is checked after the next render, and no leave is recorded for it.
    m_menu->Render();
    EXPECT_FALSE(m_menu->m_isOpen);
    EXPECT_TRUE(s_leaves.empty());
    EXPECT_TRUE(m_log.Saw("RESUME FROM HBM"));
    EXPECT_TRUE(TryLockFromAnotherThread());
}

TEST_F(HomeMenuTest, WithoutItsIconTheMenuIsDisabledForTheRun)
{
    MakeMenu(false);
    EXPECT_TRUE(m_menu->m_disabled);
    EXPECT_TRUE(m_log.Saw("Init> Ban icon not found"));
    m_menu->Show();
    // On a menu that is not disabled, this flag makes Show start the no-entry icon; here the
    // icon's state must stay off as well.
    m_menu->m_allowed = false;
    m_menu->Show();
    EXPECT_FALSE(m_menu->m_isOpen);
    EXPECT_EQ(m_menu->m_banIconState, HOMEMENUWIIBASE::BANICON_OFF);
}

TEST_F(HomeMenuTest, TheNoEntryIconFadesInHoldsAndFadesOutOverOneAndAHalfSeconds)
{
    MakeMenu();
    m_menu->m_allowed = false;
    m_menu->Show();
    EXPECT_FALSE(m_menu->m_isOpen);
    // One 16-bit word per pixel for the full 640 x 528 frame buffer; the copy is made for its
    // clearing, and the words are not read.
    std::vector<uint16_t> xfb(640 * 528);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    // The brightest pixel of the icon's corner of the screen, after the icon is drawn over black.
    auto drawnAlpha = [&]
    {
        // GX_TRUE clears the frame buffer after the copy, so the icon of the step before does not
        // show through a fainter one.
        GXCopyDisp(xfb.data(), GX_TRUE);
        m_menu->Render();
        // Waits until the drawing is finished; the pixels read below could otherwise be from
        // before it.
        GXDrawDone();
        uint32_t brightest = 0;
        // The upper left quarter of a 640 x 456 picture. One colour channel is enough, since a
        // white icon over black is grey.
        for (uint16_t y = 0; y < 228; ++y)
            for (uint16_t x = 0; x < 320; ++x)
                brightest = std::max(brightest, HostGXReadColor(x, y) >> 16 & 0xFF);
        return static_cast<int>(brightest);
    };
    struct STEP
    {
        int64_t m_afterMs;
        int m_alpha; // -1: nothing drawn
        int32_t m_state;
        bool m_pressHome;
    };
    // truncate(255.9 x ms / 250) fading in, 255 held for 1000 ms, truncate(255.9 x (250 - ms) / 250) out.
    const STEP steps[] = {{0, 0, HOMEMENUWIIBASE::BANICON_FADE_IN, false},
                          {100, 102, HOMEMENUWIIBASE::BANICON_FADE_IN, false},
                          {150, 255, HOMEMENUWIIBASE::BANICON_HOLD, false},
                          {500, 255, HOMEMENUWIIBASE::BANICON_HOLD, true},
                          {500, 255, HOMEMENUWIIBASE::BANICON_FADE_OUT, false},
                          {100, 153, HOMEMENUWIIBASE::BANICON_FADE_OUT, true},
                          {150, 0, HOMEMENUWIIBASE::BANICON_OFF, false}};
    // The steps add up to 0, 100, 250, 750, 1250, 1350 and 1500 ms. At 100 ms, 255.9 x 100 / 250 =
    // 102.36 gives 102; at 1350 ms, 100 ms into the fade out, 255.9 x 150 / 250 = 153.54 gives
    // 153.
    int64_t elapsed = 0;
    for (const STEP& step : steps)
    {
        elapsed += step.m_afterMs;
        SCOPED_TRACE(elapsed);
        // The clock moves by the step's own time and not by the sum, which only labels a failure.
        AdvanceMs(step.m_afterMs);
        // If the press at 750 ms started the icon afresh, it would not be fading out at 1250 ms.
        if (step.m_pressHome)
            m_menu->Show(); // a press while the icon shows changes nothing
        EXPECT_EQ(drawnAlpha(), step.m_alpha < 0 ? 0 : step.m_alpha);
        // Read after the drawing, because the render is what moves the state on once its time is
        // up.
        EXPECT_EQ(m_menu->m_banIconState, step.m_state);
        EXPECT_FALSE(m_menu->m_isOpen);
    }
}

TEST_F(HomeMenuTest, AnIconStateOutOfRangeIsLoggedAndTurnedOff)
{
    MakeMenu();
    // 9 is none of the icon's states; one render must both log this and put the state back to off.
    m_menu->m_banIconState = 9;
    m_menu->Render();
    EXPECT_EQ(m_menu->m_banIconState, HOMEMENUWIIBASE::BANICON_OFF);
    EXPECT_TRUE(m_log.Saw("Render> Ban icon was in an invalid state, turning off"));
}
} // namespace

// The game's plug-in initialisation: Lua as the default language, the remote extensions off, the kits'
// factories, the game's hooks appended at the tails after the Lua plug-in's, and the six creators pointed at
// the game's classes; the game's network manager does nothing. Every pointer and hook it changes is put back.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Input.h"
#include "app/NetMan.h"
#include "app/PluginFuncList.h"
#include "app/Startup.h"
#include "game/CmdMgrQV.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "game/KernelCommandsQV.h"
#include "game/ResourcesQV.h"
#include "game/StartupQV.h"
#include "media/Sound.h"
#include "media/SoundFx.h"
#include "media/SoundFMODEX.h"
#include "media/VideoCri.h"
#include "resources/FileHandlerWii.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptInterpreter.h"

namespace
{
// A pointer's value, put back when the test ends.
template <class T> class KEPT
{
public:
    explicit KEPT(T& where) : m_where(where), m_value(where) {}
    ~KEPT() { m_where = m_value; }
    T Value() const { return m_value; }

private:
    T& m_where;
    T m_value;
};

// A hook list's nodes appended after the test began, removed when it ends.
class KEPTTAIL
{
public:
    explicit KEPTTAIL(PLUGINFUNCLIST& list) : m_list(list), m_last(list.m_last) {}
    ~KEPTTAIL()
    {
        while (m_list.m_last != m_last)
        {
            PLUGINFUNCNODE* node = m_list.m_last;
            m_list.m_last = node->m_prev;
            if (m_list.m_last)
                m_list.m_last->m_next = nullptr;
            else
                m_list.m_first = nullptr;
            delete node;
        }
    }

private:
    PLUGINFUNCLIST& m_list;
    PLUGINFUNCNODE* m_last;
};

TEST(GamePluginsTest, TheGamesPlugInsHooksAndCreatorsAreInstalled)
{
    KEPT game(GAMECreator);
    KEPT gui(GUICreator);
    KEPT resources(RESOURCESCreator);
    KEPT kernel(KERNELCOMMANDSCreator);
    KEPT startup(STARTUPCreator);
    KEPT netman(NETMANCreator);
    KEPT video(VIDEOMANAGERCreator);
    KEPT sound(SOUNDMANAGERCreator);
    KEPT soundFx(SOUNDFXMANAGERCreator);
    KEPT pcm(SOUNDPCMCreator);
    KEPT file(FILEHANDLERWIICreator);
    KEPT home(HOMEMENUWIIBASECreator);
    KEPT interpreter(g_scriptInterpreterDefault);
    KEPT nunchuk(INPUT::g_nunchuckEnabled);
    KEPT classic(INPUT::g_classicControllerEnabled);
    KEPTTAIL runners(g_FUNCLIST_CmdLoadRunners), managers(g_FUNCLIST_ResourcesLoadManagers);
    KEPTTAIL passes(g_FUNCLIST_ResourcesRegisterRenderPasses);
    g_scriptInterpreterDefault = 0;
    INPUT::g_nunchuckEnabled = INPUT::g_classicControllerEnabled = true;

    InitPlugins(nullptr);
    EXPECT_EQ(g_scriptInterpreterDefault, 1u) << "Lua";
    EXPECT_FALSE(INPUT::g_nunchuckEnabled);
    EXPECT_FALSE(INPUT::g_classicControllerEnabled);
    // The kits: sound, disc, Lua, film.
    EXPECT_EQ(SOUNDMANAGERCreator, &SOUNDFMODEXMANAGERCreate);
    EXPECT_EQ(SOUNDPCMCreator, &SOUNDPCMFMODEXCreate);
    EXPECT_NE(FILEHANDLERWIICreator, file.Value());
    EXPECT_EQ(VIDEOMANAGERCreator, &VIDEOCRIMANAGERCreate);
    // The game's hooks at the tails: its command types after the Lua interpreter's registration and the film
    // type's.
    const PLUGINFUNCNODE* last = g_FUNCLIST_CmdLoadRunners.m_last;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_func, &LoadRunnersInformationQV);
    ASSERT_NE(last->m_prev, nullptr);
    EXPECT_EQ(last->m_prev->m_func, &LoadRunnersInformationCRI);
    ASSERT_NE(last->m_prev->m_prev, nullptr);
    EXPECT_EQ(last->m_prev->m_prev->m_func, &LuaRegisrerFunc);
    EXPECT_EQ(g_FUNCLIST_ResourcesLoadManagers.m_last->m_func, &LoadManagersQV);
    EXPECT_EQ(g_FUNCLIST_ResourcesRegisterRenderPasses.m_last->m_func, &RegisterRenderPassesQV);
    EXPECT_EQ(GAMECreator, &GAMEQVCreate);
    EXPECT_EQ(GUICreator, &GUIQVCreate);
    EXPECT_EQ(RESOURCESCreator, &RESOURCESQVCreate);
    EXPECT_EQ(KERNELCOMMANDSCreator, &KERNELCOMMANDSQVCreate);
    EXPECT_EQ(STARTUPCreator, &STARTUPQVCreate);

    // The game's network manager: a network operation does nothing.
    NETMAN* network = NETMANCreator();
    ASSERT_NE(dynamic_cast<NETMANEMPTY*>(network), nullptr);
    network->RegisterNetSessionProps();
    delete network;
    DestroyPlugins();
}
} // namespace

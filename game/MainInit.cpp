// The game's plug-in initialisation and shut-down: the default script language, the kit plug-ins in their
// order, the game's factories, and the network manager that does nothing.
#include "animation/BonedModelCal.h"
#include "app/App.h"
#include "app/Input.h"
#include "app/NetMan.h"
#include "app/PluginFuncList.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "game/MoonvaleSaveContent.h"
#include "media/SoundFMODEX.h"
#include "media/VideoCri.h"
#include "resources/KorvanDVDHandler.h"
#include "scripting/KorvanLUA.h"
#include "game/CmdMgrQV.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "game/KernelCommandsQV.h"
#include "game/ResourcesQV.h"
#include "game/StartupQV.h"

namespace
{
// The interpreter slot of Lua.
constexpr unsigned int LUA_INTERPRETER = 1;

// The game's network manager: a manager without a transport whose session has no properties.
class NETMAN_NOT_USING_ : public NETMANEMPTY
{
public:
    void RegisterNetSessionProps() override {}
};

NETMAN* NETMAN_NOT_USING_Create()
{
    return new NETMAN_NOT_USING_();
}
} // namespace

void InitPlugins(void* instance)
{
    CMDMGR::SetScriptInterpreterDefault(LUA_INTERPRETER);
    INPUT::g_nunchuckEnabled = false;
    INPUT::g_classicControllerEnabled = false;
    // The kit plug-ins: sound, disc, skeletal animation, Lua, film.
    KORVANFMODEXInit(instance);
    KorvanDVDHandlerInit(instance);
    KORVANCALInit(instance);
    KorvanLUAInit(instance);
    KORVANCRIInit(instance);
    g_FUNCLIST_CmdLoadRunners.PushBack(LoadRunnersInformationQV);
    g_FUNCLIST_ResourcesLoadManagers.PushBack(LoadManagersQV);
    g_FUNCLIST_ResourcesRegisterRenderPasses.PushBack(RegisterRenderPassesQV);
    GAMECreator = GAMEQVCreate;
    GUICreator = GUIQVCreate;
    RESOURCESCreator = RESOURCESQVCreate;
    KERNELCOMMANDSCreator = KERNELCOMMANDSQVCreate;
    STARTUPCreator = STARTUPQVCreate;
    NETMANCreator = NETMAN_NOT_USING_Create;
    MoonvaleSaveBannerInit();
    LOG::i("%s> plug-ins initialised", "InitPlugins");
}

void DestroyPlugins()
{
    KORVANCRIDestroy();
    KorvanLUADestroy();
    KORVANCALDestroy(nullptr);
    KORVANFMODEXDestroy();
    KorvanDVDHandlerDestroy();
    LOG::i("%s> plug-ins shut down", "DestroyPlugins");
}

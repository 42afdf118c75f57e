// The game's scripting root object.
#include "game/KernelCommandsQV.h"

#include "app/Game.h"
#include "app/Kernel.h"
#include "render/Renderer.h"

// Binds the game's own script commands to their methods through a table, on top of the engine's
// root object. The methods keep no state of their own: they answer with constants or read and
// write the engine's globals.
KORVAN_CMD_DEFINE_TYPE_ID(KERNELCOMMANDSQV)
KORVAN_CMD_DEFINE_ABSTRACT(KERNELCOMMANDSQV, KERNELCOMMANDS)

using KCQ = KERNELCOMMANDSQV;
CMDINFO KCQ::_CMD_KERNELCOMMANDSQV[] = {
    CmdRow("IsLogVersion", 0, 0, &KCQ::IsLogVersion),
    CmdRow("IsFinal", 0, 0, &KCQ::IsFinal),
    CmdRow("IsWideScreen", 0, 0, &KCQ::IsWideScreen),
    CmdRow("SetSceneTimeFactor", 1, 1, &KCQ::SetSceneTimeFactor),
    CmdRow("GameExist", 0, 0, &KCQ::GameExist),
    KORVAN_CMD_END_ROW,
};
ATTINFO KCQ::_ATT_KERNELCOMMANDSQV[] = {KORVAN_ATT_END_ROW};

KERNELCOMMANDS* KERNELCOMMANDSQVCreate()
{
    return new KERNELCOMMANDSQV();
}

namespace
{
// Height over width of a 4:3 screen.
constexpr float FOUR_BY_THREE = 0.75f;
} // namespace

SRESULT KERNELCOMMANDSQV::IsLogVersion(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDSQV::IsFinal(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDSQV::IsWideScreen(const CALLBACKARGUMENT&)
{
    // The factor is height over width, so a smaller value means a wider screen: 16:9 gives 0.5625
    // and is wide, while exactly 4:3 gives 0.75 and is not.
    return BoolResult(RENDERER::m_screenAspectRatioFactor < FOUR_BY_THREE);
}

SRESULT KERNELCOMMANDSQV::SetSceneTimeFactor(const CALLBACKARGUMENT& arguments)
{
    float factor = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, factor, 1);
    // Without a kernel the factor is dropped, and the script still gets true.
    if (g_kernel)
        g_kernel->m_timeFactor = factor;
    return BoolResult(true);
}

SRESULT KERNELCOMMANDSQV::GameExist(const CALLBACKARGUMENT&)
{
    return BoolResult(g_game != nullptr);
}

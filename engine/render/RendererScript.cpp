// The renderer as a script object: its commands and attributes, the user and render options, the rendering
// script, the main cameras and the camera queue, and the screen geometry with its conversions.
#include <cstring>

#include "app/App.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "render/Renderer.h"
#include "render/RenderToTexturer.h"
#include "scripting/KernelCommands.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// Gives scripts their handle on the renderer and keeps the cameras and screen ratios that drawing
// reads. Script calls arrive through the command and attribute tables, and CALLBACKARGUMENT
// methods such as SetUsrOption unpack them for a plain method of the same name. Setting the
// rendering script empties the pass list and runs the script, which can build passes through the
// same commands. Cameras are linked through m_queueNext and stepped together, while separate
// pointers name the main, GUI and current one. UpdateScreenTargetSize derives the ratios and
// margins the coordinate conversions use, so it must run again when the display size or shape
// changes.
CAMERA* RENDERER::m_mainCamera = nullptr;
CAMERA* RENDERER::m_guiCamera = nullptr;
CAMERA* RENDERER::m_currentCamera = nullptr;
CAMERA* RENDERER::m_cameraQueue = nullptr;

// The starting values fit together: 600 / 800 is the factor 0.75, which makes the GUI ratio 0.75 /
// 0.75 = 1 and the margins 0, so the conversions below change nothing until UpdateScreenTargetSize
// has run.
uint16_t RENDERER::m_screenDisplayWidth = 800;
uint16_t RENDERER::m_screenDisplayHeight = 600;
bool RENDERER::m_displayIsWidescreen = false;
uint16_t RENDERER::m_screenTargetWidth = 800;
uint16_t RENDERER::m_screenTargetHeight = 600;
float RENDERER::m_screenAspectRatioFactor = 0.75f;
float RENDERER::m_screenTargetGuiRatio = 1.0f;
float RENDERER::m_screenGuiMargin = 0.0f;
float RENDERER::m_screenTargetDisplayWidthRatio = 1.0f;
float RENDERER::m_screenTargetDisplayHeightRatio = 1.0f;
float RENDERER::m_screenDisplayMarginX = 0.0f;
float RENDERER::m_screenDisplayMarginY = 0.0f;
int RENDERER::m_screenAspectRatioMode = 0;
float RENDERER::m_screenForcedAspectRatio[2] = {4.0f, 3.0f};

const CMDENUMWORD RENDERBLURPASSMODESTRINGS[] = {"FADEFRAME", "LOOPBACK", ""};
const CMDENUMWORD SHADERBLENDSTRINGS[] = {"blend", "replace", "multiply", "add", "weightedadd", ""};
// A word's row is its index in m_userOptions and is also cast to RENDERUSEROPTIONS, so the order
// must follow that enum: "Bloom" is row 3 and reads m_userOptions[3]. The table is passed on
// without a length, and the empty word closes it.
const CMDENUMWORD RENDERUSEROPTIONSSTRINGS[] = {"Shadows",    "PPL",        "Specular", "Bloom",
                                                "FocusBlur",  "Enviroment", "Emissive", "Lightmap",
                                                "Distortion", "Spotlights", ""};

using namespace KERNELCOMMANDSUTIL;

namespace
{
// The row of the word in a word table, compared ignoring case; -1 when absent.
int FindWord(const CMDENUMWORD* table, const char* word)
{
    // A null word is looked up as an empty one, so script arguments can be passed on without a
    // check.
    return CMDBASE::LocateEnumCode(word ? word : "", table);
}
} // namespace

KORVAN_CMD_DEFINE(RENDERER, CMDBASE)

namespace
{
const CMDTYPEROW s_renderTypes[] = {
    KORVAN_CMD_ROW(RENDERER, CMDBASE),
    KORVAN_CMD_ROW(RENDERPASS, CMDBASE),
    KORVAN_CMD_ROW(RENDERTOTEXTUREMASTER, RESOURCEMASTER),
};
// Counted from the table, so a new row reaches both the registration and the withdrawal without
// another edit.
constexpr int RENDER_TYPE_COUNT = sizeof(s_renderTypes) / sizeof(s_renderTypes[0]);
} // namespace

void ProvideRenderCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_renderTypes, RENDER_TYPE_COUNT);
}

// Must name the same table and count as ProvideRenderCmdTypes, so that the rows taken out are the
// ones put in.
void WithdrawRenderCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_renderTypes, RENDER_TYPE_COUNT);
}

// The casts pick the CALLBACKARGUMENT overload where a plain C++ method has the same name.
// Arguments are numbered from 1: SetUsrOption, with its counts of 2, reads the option's name as
// argument 1 and the value as argument 2.
CMDINFO RENDERER::_CMD_RENDERER[] = {
    CmdRow("CreateRenderPass", 1, 1,
           static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::CreateRenderPass)),
    CmdRow("CreateRenderPassAfterPass", 2, 2, &RENDERER::CreateRenderPassAfterPass),
    CmdRow("CreateRenderPassAtStart", 1, 1, &RENDERER::CreateRenderPassAtStart),
    CmdRow("DeleteRenderPass", 1, 1, &RENDERER::DeleteRenderPass),
    CmdRow("ResetRenderPasses", 0, 0,
           static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::ResetRenderPasses)),
    CmdRow("IsWideScreen", 0, 0, &RENDERER::IsWideScreen),
    CmdRow("Suspend", 0, 0, static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::Suspend)),
    CmdRow("Resume", 0, 0, static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::Resume)),
    CmdRow("GetUsrOption", 1, 1,
           static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::GetUsrOption)),
    CmdRow("SetUsrOption", 2, 2,
           static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::SetUsrOption)),
    CmdRow("GetOption", 1, 1,
           static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::GetOption)),
    CmdRow("RunRenderingScript", 0, 0,
           static_cast<SRESULT (RENDERER::*)(const CALLBACKARGUMENT&)>(&RENDERER::RunRenderingScript)),
    KORVAN_CMD_END_ROW,
};

// DoCloneAttributes walks this table as well, so a row added here is also copied between
// renderers, in table order. The RenderingScript row has a side effect, since its setter runs the
// script at once.
ATTINFO RENDERER::_ATT_RENDERER[] = {
    AttRow<ATTTYPE_FLOAT>("BloomThreshold", &RENDERER::GetBloomThreshold, &RENDERER::SetBloomThreshold),
    AttRow<ATTTYPE_RGB>("BloomBrightness", &RENDERER::GetBloomBrightness, &RENDERER::SetBloomBrightness),
    AttRow<ATTTYPE_FLOAT>("BloomGaussianDeviation", &RENDERER::GetBloomGaussianDeviation,
                          &RENDERER::SetBloomGaussianDeviation),
    AttRow<ATTTYPE_FLOAT>("BloomGaussianMultiplier", &RENDERER::GetBloomGaussianMultiplier,
                          &RENDERER::SetBloomGaussianMultiplier),
    AttRow<ATTTYPE_FLOAT>("BloomGaussianMean", &RENDERER::GetBloomGaussianMean,
                          &RENDERER::SetBloomGaussianMean),
    AttRow<ATTTYPE_FLOAT>("BloomExposure", &RENDERER::GetBloomExposure, &RENDERER::SetBloomExposure),
    AttRow<ATTTYPE_FLOAT>("BloomBlendFactor", &RENDERER::GetBloomBlendFactor, &RENDERER::SetBloomBlendFactor),
    AttRow<ATTTYPE_INT>("BloomGaussianPasses", &RENDERER::GetBloomGaussianPasses,
                        &RENDERER::SetBloomGaussianPasses),
    AttRow<ATTTYPE_FLOAT>("BloomAuxliary", &RENDERER::GetBloomAuxliary, &RENDERER::SetBloomAuxliary),
    AttEnumRow("BlurMode", RENDERBLURPASSMODESTRINGS, &RENDERER::GetBlurMode, &RENDERER::SetBlurMode),
    AttEnumRow("BlurBlend", SHADERBLENDSTRINGS, &RENDERER::GetBlurBlend, &RENDERER::SetBlurBlend),
    AttRow<ATTTYPE_V2>("BlurOffset", &RENDERER::GetBlurOffset, &RENDERER::SetBlurOffset),
    AttRow<ATTTYPE_V2>("BlurScale", &RENDERER::GetBlurScale, &RENDERER::SetBlurScale),
    AttRow<ATTTYPE_FLOAT>("BlurIntensity", &RENDERER::GetBlurIntensity, &RENDERER::SetBlurIntensity),
    AttRow<ATTTYPE_FLOAT>("BlurRotation", &RENDERER::GetBlurRotation, &RENDERER::SetBlurRotation),
    AttRow<ATTTYPE_INT>("BlurZSort", &RENDERER::GetBlurZSort, &RENDERER::SetBlurZSort),
    AttRow<ATTTYPE_V2>("BlurTextureSize", &RENDERER::GetBlurTextureSize, &RENDERER::SetBlurTextureSize),
    AttRow<ATTTYPE_V4>("FocusBlurValues", &RENDERER::GetFocusBlurValues, &RENDERER::SetFocusBlurValues),
    AttRow<ATTTYPE_INT>("FocusBlurPasses", &RENDERER::GetFocusBlurPasses, &RENDERER::SetFocusBlurPasses),
    AttRow<ATTTYPE_FLOAT>("FocusBlurDeviation", &RENDERER::GetFocusBlurDeviation,
                          &RENDERER::SetFocusBlurDeviation),
    AttRow<ATTTYPE_STRING>("RenderingScript", &RENDERER::GetRenderingScript, &RENDERER::SetRenderingScript),
    AttRow<ATTTYPE_V4>("GpuAux0", &RENDERER::GetGpuAux0, &RENDERER::SetGpuAux0),
    AttRow<ATTTYPE_V4>("GpuAux1", &RENDERER::GetGpuAux1, &RENDERER::SetGpuAux1),
    AttRow<ATTTYPE_V4>("GpuAux2", &RENDERER::GetGpuAux2, &RENDERER::SetGpuAux2),
    AttRow<ATTTYPE_V4>("GpuAux3", &RENDERER::GetGpuAux3, &RENDERER::SetGpuAux3),
    AttRow<ATTTYPE_V4>("GpuAux4", &RENDERER::GetGpuAux4, &RENDERER::SetGpuAux4),
    AttRow<ATTTYPE_V4>("GpuAux5", &RENDERER::GetGpuAux5, &RENDERER::SetGpuAux5),
    AttRow<ATTTYPE_V4>("GpuAux6", &RENDERER::GetGpuAux6, &RENDERER::SetGpuAux6),
    AttRow<ATTTYPE_V4>("GpuAux7", &RENDERER::GetGpuAux7, &RENDERER::SetGpuAux7),
    AttRow<ATTTYPE_V4>("GpuBloomOptions", &RENDERER::GetGpuBloomOptions, &RENDERER::SetGpuBloomOptions),
    KORVAN_ATT_END_ROW,
};

CMDBASE* RENDERER::GetCmdParent()
{
    return g_scriptingRootObject;
}

// Lets a name looked up in the renderer's context resolve to one of its render passes.
CMDBASE* RENDERER::FindObjectInMyContext(const char* name)
{
    return GetRenderPass(name);
}

bool RENDERER::DoCloneAttributes(CMDBASE* source)
{
    if (!CMDBASE::DoCloneAttributes(source))
        return false;
    // A source that is no RENDERER has none of the rows below; the base class's copy is then the
    // whole clone and counts as success.
    RENDERER* renderer = dynamic_cast<RENDERER*>(source);
    if (!renderer)
        return true;
    // Each value goes from the source's getter to this object's setter. The walk ends at the
    // closing row, whose name is null. The GpuAux rows come after RenderingScript, so their copied
    // values replace what the script may have set.
    for (const ATTINFO* row = _ATT_RENDERER; row->m_name; ++row)
    {
        SRESULT value = renderer->GetAttributeAsSRESULT(const_cast<ATTINFO*>(row), 0);
        SetAttributeFromSREULT(const_cast<ATTINFO*>(row), &value, 0);
    }
    return true;
}

void RENDERER::SetRenderingScript(const CONSTANTSTRING<char>& name)
{
    // The name is stored before the run is tried. When a running script sets it, the nested run is
    // refused but the new name stays and is used by the next run.
    m_att.m_renderingScript = name;
    RunRenderingScript();
}

void RENDERER::RunRenderingScript()
{
    // A rendering script that sets the rendering script again would run itself without end.
    if (m_runningRenderingScript)
    {
        LOG::e("RENDERER::RunRenderingScript> %s runs the rendering script again while it runs: refused",
               m_att.m_renderingScript.S());
        return;
    }
    // Passes are cleared before the script runs, so those of the last script don't pile up with
    // the new ones. This happens even without a command manager, which leaves the renderer with
    // its reset passes.
    ResetRenderPasses();
    if (!g_cmdMgr)
        return;
    // Raised just for the length of the call, so it catches a run started from inside the script
    // and lets later ones through.
    m_runningRenderingScript = true;
    g_cmdMgr->RunScriptMaster(m_att.m_renderingScript.S(), GetSafeId());
    m_runningRenderingScript = false;
}

SRESULT RENDERER::RunRenderingScript(const CALLBACKARGUMENT&)
{
    RunRenderingScript();
    return BoolResult(true);
}

SRESULT RENDERER::IsWideScreen(const CALLBACKARGUMENT&)
{
    // The factor is height over width with the pixel shape taken out: 0.75 for a 4:3 picture,
    // 0.5625 for 16:9. Anything flatter than 4:3 counts as wide.
    return BoolResult(m_screenAspectRatioFactor < 0.75f);
}

SRESULT RENDERER::Suspend(const CALLBACKARGUMENT&)
{
    Suspend();
    return BoolResult(true);
}

SRESULT RENDERER::Resume(const CALLBACKARGUMENT&)
{
    Resume();
    return BoolResult(true);
}

// An unknown name gives 0, the same answer as an option set to 0; the log entry tells them apart.
int RENDERER::GetUsrOption(const char* name)
{
    int option = FindWord(RENDERUSEROPTIONSSTRINGS, name);
    if (option < 0)
    {
        LOG::e("Option not found");
        return 0;
    }
    return m_userOptions[option];
}

int RENDERER::SetUsrOption(const char* name, int value)
{
    int option = FindWord(RENDERUSEROPTIONSSTRINGS, name);
    if (option < 0)
    {
        LOG::e("Option not found");
        return 0;
    }
    return SetUsrOption(static_cast<RENDERUSEROPTIONS>(option), value);
}

// Returns the value stored, or 0 with nothing stored when the option is out of range. The check
// matters for C++ callers, who can cast any number to the enum.
int RENDERER::SetUsrOption(RENDERUSEROPTIONS option, int value)
{
    if (option < 0 || option >= RUO_COUNT)
        return 0;
    m_userOptions[option] = value;
    return value;
}

// Sets each option to 1, so features start switched on until a script or a setting turns them off.
void RENDERER::SetDefaultRenderingUserOptions()
{
    for (int& option : m_userOptions)
        option = 1;
}

int RENDERER::GetOption(const char* name)
{
    int option = FindWord(RENDEROPTIONSSTRINGS, name);
    if (option < 0)
    {
        LOG::e("Option %s not found", name ? name : "");
        return 0;
    }
    return m_renderOptions[option];
}

SRESULT RENDERER::GetUsrOption(const CALLBACKARGUMENT& arguments)
{
    return IntResult(GetUsrOption(RawText(arguments, 1)));
}

SRESULT RENDERER::SetUsrOption(const CALLBACKARGUMENT& arguments)
{
    // The value starts at 0, so it is defined even if the argument yields nothing.
    const char* word = RawText(arguments, 1);
    int value = 0;
    arguments.GetArgument(value, 2);
    return IntResult(SetUsrOption(word, value));
}

SRESULT RENDERER::GetOption(const CALLBACKARGUMENT& arguments)
{
    return IntResult(GetOption(RawText(arguments, 1)));
}

// ---------------------------------------------------------------------------------------------------------------
// Cameras

void RENDERER::CreateMainCameras()
{
    m_mainCamera = CAMERACreator();
    // Made current before Init, so that code run by Init already finds it through
    // GetCurrentCamera.
    m_currentCamera = m_mainCamera;
    if (m_mainCamera)
        m_mainCamera->Init();
    m_guiCamera = new CAMERA();
    if (m_guiCamera)
    {
        m_guiCamera->SetName(CONSTANTSTRING<char>("guicam"));
        m_guiCamera->Init();
    }
}

void RENDERER::DestroyMainCameras()
{
    // The pointers are copied first because UnqueueCamera clears the static ones when a camera
    // leaves the queue; the deletes then don't depend on what happens to the statics in between.
    CAMERA* gui = m_guiCamera;
    CAMERA* main = m_mainCamera;
    delete gui;
    delete main;
    m_guiCamera = nullptr;
    m_mainCamera = nullptr;
    m_currentCamera = nullptr;
}

void RENDERER::QueueCamera(CAMERA* camera)
{
    if (!camera)
        return;
    // The first camera becomes the head; later ones are handed to the head, which links them in.
    if (!m_cameraQueue)
        m_cameraQueue = camera;
    else
        m_cameraQueue->QueueCamera(camera);
}

void RENDERER::UnqueueCamera(CAMERA* camera)
{
    if (!camera)
        return;
    // The head moves on while m_queueNext still holds the link, before the camera unlinks itself.
    if (m_cameraQueue == camera)
        m_cameraQueue = camera->m_queueNext;
    camera->UnqueueCamera();
    // Drops each static pointer to the camera, so none is left dangling if it is deleted next.
    // With the current camera cleared, GetCurrentCamera falls back to the main one.
    if (m_mainCamera == camera)
        m_mainCamera = nullptr;
    if (m_guiCamera == camera)
        m_guiCamera = nullptr;
    if (m_currentCamera == camera)
        m_currentCamera = nullptr;
}

void RENDERER::UpdateCameras(float dt, float time)
{
    // A camera's step may delete it (a tween's end, a lost parent): the scene deletes it once the queue is
    // walked.
    if (g_scene)
        g_scene->AvoidDeletingActors();
    for (CAMERA* camera = m_cameraQueue; camera; camera = camera->m_queueNext)
        camera->Step(dt, time);
    if (g_scene)
        g_scene->AllowDeletingActors();
}

CAMERA* RENDERER::GetCamera(const char* name)
{
    if (!g_scene)
        return nullptr;
    ACTOR* actor = g_scene->ActorGet(name);
    // The type is compared before the cast because static_cast checks nothing; an actor of another
    // type under that name gives nullptr.
    return actor && actor->GetCmdType() == CMDTYPE_CAMERAId ? static_cast<CAMERA*>(actor) : nullptr;
}

// Can still return nullptr when there is no main camera either, so callers have to test it.
CAMERA* RENDERER::GetCurrentCamera()
{
    return m_currentCamera ? m_currentCamera : m_mainCamera;
}

// The pass being rendered decides: its own colour if it opts out of the application's, otherwise,
// or with no pass, the application's.
RGBCOLOR RENDERER::GetBackgroundColor()
{
    if (m_currentPass && !m_currentPass->GetUseAppBackgroundColor())
        return m_currentPass->GetBackgroundColor();
    return APP::m_backgroundColor;
}

// ---------------------------------------------------------------------------------------------------------------
// Screen geometry

void RENDERER::UpdateScreenTargetSize(bool)
{
    LOG::i("RefreshScreenTargetSize sd:%d,%d mode:%d far:%f,%f", m_screenDisplayWidth, m_screenDisplayHeight,
           m_screenAspectRatioMode, m_screenForcedAspectRatio[0], m_screenForcedAspectRatio[1]);
    float displayWidth = m_screenDisplayWidth;
    float displayHeight = m_screenDisplayHeight;
    // The shape of one display pixel. At 832 x 456 on a 16:9 screen it is 16 * 456 / (9 * 832) =
    // 0.974; at 608 x 456 on 4:3 it is exactly 1.
    float pixelAspect = m_displayIsWidescreen ? 16.0f * displayHeight / (9.0f * displayWidth)
                                              : 4.0f * displayHeight / (3.0f * displayWidth);
    m_screenTargetWidth = m_screenDisplayWidth;
    m_screenTargetHeight = m_screenDisplayHeight;
    float targetWidth = m_screenTargetWidth;
    float targetHeight = m_screenTargetHeight;
    m_screenAspectRatioFactor = (targetHeight / targetWidth) / pixelAspect;
    // How much wider the picture is than the 4:3 GUI: 0.75 / 0.5625 = 1.333 on a 16:9 screen,
    // where the margin is 0.5 * 0.333 = 0.167 of the GUI's width on each side.
    m_screenTargetGuiRatio = 0.75f / m_screenAspectRatioFactor;
    m_screenGuiMargin = 0.5f * (m_screenTargetGuiRatio - 1.0f);
    m_screenTargetDisplayWidthRatio = targetWidth / displayWidth;
    m_screenTargetDisplayHeightRatio = targetHeight / displayHeight;
    // The target was just set to the display's size, so both margins come out 0 and the display
    // conversions leave positions unchanged.
    m_screenDisplayMarginX = 0.5f * (displayWidth - targetWidth) / displayWidth;
    m_screenDisplayMarginY = 0.5f * (displayHeight - targetHeight) / displayHeight;
    LOG::i("--> target size: %d,%d (ar: %f) wide:%d", m_screenTargetWidth, m_screenTargetHeight,
           m_screenAspectRatioFactor, m_screenAspectRatioFactor < 0.75f ? 1 : 0);
}

// Centres the 4:3 GUI in the wider target. With ratio 1.333 and margin 0.167, x = 0 lands at
// 0.125, 0.5 stays and 1 lands at 0.875. Heights agree, so y is left alone; x may be null.
void RENDERER::GuiToScreenTargetPos(float* x, float*)
{
    if (x && m_screenTargetGuiRatio != 1.0f)
        *x = (*x + m_screenGuiMargin) / m_screenTargetGuiRatio;
}

// The inverse of GuiToScreenTargetPos: on a 16:9 screen the target's left edge, 0, becomes -0.167,
// a position outside the GUI's 0 to 1.
void RENDERER::ScreenTargetToGuiPos(float* x, float*)
{
    if (x && m_screenTargetGuiRatio != 1.0f)
        *x = *x * m_screenTargetGuiRatio - m_screenGuiMargin;
}

// Takes off the border, then scales to the target's own 0 to 1. The two axes are handled apart,
// and a null pointer skips its axis.
void RENDERER::ScreenDisplayToScreenTargetPos(float* x, float* y)
{
    if (x && m_screenDisplayMarginX != 0.0f)
        *x = (*x - m_screenDisplayMarginX) / m_screenTargetDisplayWidthRatio;
    if (y && m_screenDisplayMarginY != 0.0f)
        *y = (*y - m_screenDisplayMarginY) / m_screenTargetDisplayHeightRatio;
}

void RENDERER::ScreenTargetToScreenDisplayPos(float* x, float* y)
{
    if (x && m_screenDisplayMarginX != 0.0f)
        *x = *x * m_screenTargetDisplayWidthRatio + m_screenDisplayMarginX;
    if (y && m_screenDisplayMarginY != 0.0f)
        *y = *y * m_screenTargetDisplayHeightRatio + m_screenDisplayMarginY;
}

// Goes through target space, so the order of the two steps is fixed; ScreenDisplayToGuiPos undoes
// them in reverse.
void RENDERER::GuiToScreenDisplayPos(float* x, float* y)
{
    GuiToScreenTargetPos(x, y);
    ScreenTargetToScreenDisplayPos(x, y);
}

void RENDERER::ScreenDisplayToGuiPos(float* x, float* y)
{
    ScreenDisplayToScreenTargetPos(x, y);
    ScreenTargetToGuiPos(x, y);
}

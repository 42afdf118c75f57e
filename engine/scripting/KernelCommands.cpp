// The scripting root object itself, its command table, and the commands that create actors, control the flow
// of scripts, delay and wait, and drive the application.
#include "scripting/KernelCommands.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "actors/Actor.h"
#include "app/App.h"
#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/Quaternion.h"
#include "foundation/ShortString.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

KORVAN_CMD_DEFINE(KERNELCOMMANDS, CMDBASE)

CMDINFO KERNELCOMMANDS::_CMD_KERNELCOMMANDS[] = {
    CmdRow("CreateActor", 2, 2, &KERNELCOMMANDS::CreateActor),
    CmdRow("Create", 2, 2, &KERNELCOMMANDS::Create),
    CmdRow("CreateAttached", 2, 2, &KERNELCOMMANDS::CreateAttached),
    CmdRow("SpawnPos", 1, 1, &KERNELCOMMANDS::SpawnMyPos),
    CmdRow("Delay", 2, 2, &KERNELCOMMANDS::Delay),
    CmdRow("DelayFrames", 2, 2, &KERNELCOMMANDS::DelayFrames),
    CmdRow("RandInt", 2, 2, &KERNELCOMMANDS::RandInt),
    CmdRow("RandFloat", 2, 2, &KERNELCOMMANDS::RandFloat),
    CmdRow("RandomDelay", 3, 3, &KERNELCOMMANDS::RandomDelay),
    CmdRow("If", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::IfControl),
    CmdRow("While", 2, 2, &KERNELCOMMANDS::WhileControl),
    CmdRow("LoadScene", 1, 1, &KERNELCOMMANDS::LoadScene),
    CmdRow("Quit", 0, 0, &KERNELCOMMANDS::Quit),
    CmdRow("StartGame", 0, 1, &KERNELCOMMANDS::StartGame),
    CmdRow("RestartLevel", 0, 0, &KERNELCOMMANDS::RestartLevel),
    CmdRow("QuitGame", 0, 0, &KERNELCOMMANDS::QuitGame),
    CmdRow("MsgSpawned", 2, 2, &KERNELCOMMANDS::MsgSpawned),
    CmdRow("OrthoProject", 1, 1, &KERNELCOMMANDS::OrthoProject),
    CmdRow("CreateFX", 3, 4, &KERNELCOMMANDS::CreateFX),
    CmdRow("StartLevel", 0, 0, &KERNELCOMMANDS::StartLevel),
    CmdRow("Eq", 2, 2, &KERNELCOMMANDS::EvaluateEQ),
    CmdRow("Ne", 2, 2, &KERNELCOMMANDS::EvaluateNE),
    CmdRow("Lt", 2, 2, &KERNELCOMMANDS::EvaluateLT),
    CmdRow("Le", 2, 2, &KERNELCOMMANDS::EvaluateLE),
    CmdRow("Gt", 2, 2, &KERNELCOMMANDS::EvaluateGT),
    CmdRow("Ge", 2, 2, &KERNELCOMMANDS::EvaluateGE),
    CmdRow("Not", 1, 1, &KERNELCOMMANDS::EvaluateNOT),
    CmdRow("And", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateAND),
    CmdRow("Add", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateADD),
    CmdRow("Sub", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateSUB),
    CmdRow("Mult", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateMULT),
    CmdRow("Div", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateDIV),
    CmdRow("Or", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateOR),
    CmdRow("Max", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateMAX),
    CmdRow("Min", 2, CMD_UNLIMITED_ARGUMENTS, &KERNELCOMMANDS::EvaluateMIN),
    CmdRow("StrLen", 1, 1, &KERNELCOMMANDS::StrLen),
    CmdRow("Log", 1, 1, &KERNELCOMMANDS::Log),
    CmdRow("LogVal", 1, 1, &KERNELCOMMANDS::LogVal),
    CmdRow("InEditor", 0, 0, &KERNELCOMMANDS::InEditor),
    CmdRow("CleanDelayedIngameCommands", 0, 0, &KERNELCOMMANDS::CleanDelayedIngameCommands),
    CmdRow("Exist", 1, 1, &KERNELCOMMANDS::Exist),
    CmdRow("GetX", 1, 1, &KERNELCOMMANDS::GetX),
    CmdRow("GetY", 1, 1, &KERNELCOMMANDS::GetY),
    CmdRow("GetZ", 1, 1, &KERNELCOMMANDS::GetZ),
    CmdRow("GetW", 1, 1, &KERNELCOMMANDS::GetW),
    CmdRow("CreateV2", 2, 2, &KERNELCOMMANDS::CreateV2),
    CmdRow("CreateV3", 3, 3, &KERNELCOMMANDS::CreateV3),
    CmdRow("CreateV4", 4, 4, &KERNELCOMMANDS::CreateV4),
    CmdRow("CreateAng3", 3, 3, &KERNELCOMMANDS::CreateANG3),
    CmdRow("CreateRgb", 3, 3, &KERNELCOMMANDS::CreateRGB),
    CmdRow("CreateTextureDesc", 2, 2, &KERNELCOMMANDS::CreateTextureDesc),
    CmdRow("CreateInterpolation", 3, 4, &KERNELCOMMANDS::CreateInterpolation),
    CmdRow("Interpolate", 5, 6, &KERNELCOMMANDS::CreateInterpolation2),
    CmdRow("RemoveInterpolation", 2, 2, &KERNELCOMMANDS::RemoveInterpolation),
    CmdRow("IncTimer", 1, 1, &KERNELCOMMANDS::IncTimer),
    CmdRow("IsDev", 0, 0, &KERNELCOMMANDS::IsDev),
    CmdRow("IsXenon", 0, 0, &KERNELCOMMANDS::IsXenon),
    CmdRow("IsWii", 0, 0, &KERNELCOMMANDS::IsWii),
    CmdRow("IsPs3", 0, 0, &KERNELCOMMANDS::IsPs3),
    CmdRow("IsWindows", 0, 0, &KERNELCOMMANDS::IsWindows),
    CmdRow("GetTimeElapsed", 0, 0, &KERNELCOMMANDS::GetTimeElapsed),
    CmdRow("GetGameTotalTime", 0, 0, &KERNELCOMMANDS::GetGameTotalTime),
    CmdRow("Wait", 1, 1, &KERNELCOMMANDS::Wait),
    CmdRow("WaitFrames", 1, 1, &KERNELCOMMANDS::WaitFrames),
    CmdRow("ToString", 1, 1, &KERNELCOMMANDS::ToString),
    CmdRow("ToUniString", 1, 1, &KERNELCOMMANDS::ToUniString),
    CmdRow("ToFormattedUniString", 2, 2, &KERNELCOMMANDS::ToFormattedUniString),
    CmdRow("ToBinary", 1, 2, &KERNELCOMMANDS::ToBinary),
    CmdRow("ToUniBinary", 1, 2, &KERNELCOMMANDS::ToUniBinary),
    CmdRow("GetUnistring", 1, 1, &KERNELCOMMANDS::GetUnistring),
    CmdRow("UniStringCat", 2, 2, &KERNELCOMMANDS::UniStringCat),
    CmdRow("PlaySound", 1, 1, &KERNELCOMMANDS::PlaySound),
    CmdRow("SetLogConfig", 1, 1, &KERNELCOMMANDS::SetLogConfig),
    CmdRow("SetLogLevel", 1, 1, &KERNELCOMMANDS::SetLogLevel),
    CmdRow("SetDefaultInterpreter", 1, 1, &KERNELCOMMANDS::SetDefaultInterpreter),
    CmdRow("CanShowHomeMenu", 0, 0, &KERNELCOMMANDS::CanShowHomeMenu),
    CmdRow("CantShowHomeMenu", 0, 0, &KERNELCOMMANDS::CantShowHomeMenu),
    CmdRow("IsHomeMenuVisible", 0, 0, &KERNELCOMMANDS::IsHomeMenuVisible),
    KORVAN_CMD_END_ROW,
};

ATTINFO KERNELCOMMANDS::_ATT_KERNELCOMMANDS[] = {
    AttRow<ATTTYPE_FLOAT>("TimeFactor", &KERNELCOMMANDS::GetTimeFactor, &KERNELCOMMANDS::SetTimeFactor),
    KORVAN_ATT_END_ROW,
};

using namespace KERNELCOMMANDSUTIL;

namespace
{
// The iterations run by the While loops in progress; the outermost loop starts the count, so nested loops
// share one budget instead of multiplying theirs.
int s_whileDepth = 0;
int s_whileIterations = 0;

// The code of Real in a control's TimeSpace (Game is 0).
constexpr int TIMESPACE_REAL = 1;

// Names the copies SpawnPos makes; grows for the whole run.
int s_spawnCounter = 0;

float ClockTime(bool realTime)
{
    if (!g_kernel)
        return 0.0f;
    return realTime ? g_kernel->m_realTime : g_kernel->m_gameTime;
}

int ClockFrame(bool realTime)
{
    if (!g_kernel)
        return 0;
    return realTime ? g_kernel->m_steps : g_kernel->m_gameFrames;
}

bool RunText(const CALLBACKARGUMENT& arguments, const char* text)
{
    return g_cmdMgr && g_cmdMgr->Run(text, arguments.GetContext(), arguments.GetInterpreterType());
}

// The holder a delay queues for element i: its text in the caller's language, or a copy of a script value.
SCRIPTBASE<>* DelayedHolder(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const SRESULT& script = arguments.GetValueAt(i);
    if (script.GetType() == SRESULT::STRING)
    {
        const char* text = script.m_pString;
        return new SCRIPTBASE<>(text, text[0] ? arguments.GetInterpreterType() : g_scriptInterpreterDefault);
    }
    return new SCRIPTBASE<>(script.GetScript(SCRIPTBASE<>::EMPTY));
}

// Runs element i at once: a text through the caller's language, a script value through its own.
bool RunNow(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const SRESULT& script = arguments.GetValueAt(i);
    if (script.GetType() == SRESULT::STRING)
        return RunText(arguments, script.m_pString);
    SCRIPTBASE<> holder(script.GetScript(SCRIPTBASE<>::EMPTY));
    return g_cmdMgr && g_cmdMgr->RunScript(&holder, arguments.GetContext());
}

// Delays element scriptIndex by `amount` on the context's clock: seconds for a float, frames for an int. An
// amount that is not positive runs the script at once.
template <class AMOUNT>
SRESULT DelayBy(const CALLBACKARGUMENT& arguments, AMOUNT amount, unsigned int scriptIndex)
{
    if (!g_cmdMgr)
        return BoolResult(false);
    if (amount <= 0)
        return BoolResult(RunNow(arguments, scriptIndex));
    const SAFEID& context = arguments.GetContext();
    const bool realTime = RunsOnRealTime(context);
    SCRIPTBASE<>* holder = DelayedHolder(arguments, scriptIndex);
    if (!holder)
        return BoolResult(false);
    if constexpr (std::is_same_v<AMOUNT, int>)
        g_cmdMgr->ScheduleScriptAtFrame(holder, ClockFrame(realTime) + amount, realTime, context);
    else
        g_cmdMgr->ScheduleScriptAtTime(holder, ClockTime(realTime) + amount, realTime, context);
    return BoolResult(true);
}

// An actor of the named type through the scene; logs when none is made.
ACTOR* NewActor(const char* typeName)
{
    ACTOR* actor = g_scene ? g_scene->CreateActor(typeName) : nullptr;
    if (!actor)
        LOG::e("ERROR! could not create an actor of type %s", typeName);
    return actor;
}

// Text of a value for LogVal's line, wide text narrowed by hand.
void LogValue(const char* expression, const SRESULT& value)
{
    switch (value.GetType())
    {
    case SRESULT::CHAR:
        LOG::l("%s:%c", expression, value.m_char);
        break;
    case SRESULT::INT:
        LOG::l("%s:%d", expression, value.m_int);
        break;
    case SRESULT::STRING:
        LOG::l("%s:%s", expression, value.m_pString);
        break;
    case SRESULT::UNICODESTRING:
    {
        std::string narrow;
        for (const wchar_t* p = value.m_pUnicodeString; *p; ++p)
            narrow += NarrowChar(*p);
        LOG::l("%s:%s", expression, narrow.c_str());
        break;
    }
    case SRESULT::FLOAT:
        LOG::l("%s:%f", expression, value.m_float);
        break;
    case SRESULT::BOOL:
        LOG::l("%s:%s", expression, value.m_bool ? "true" : "false");
        break;
    case SRESULT::V4:
        LOG::l("%s:%f,%f,%f,%f", expression, value.m_pV4->x, value.m_pV4->y, value.m_pV4->z, value.m_pV4->w);
        break;
    case SRESULT::V3:
        LOG::l("%s:%f,%f,%f", expression, value.m_pV3->x, value.m_pV3->y, value.m_pV3->z);
        break;
    case SRESULT::V2:
        LOG::l("%s:%f,%f", expression, value.m_pV2->x, value.m_pV2->y);
        break;
    case SRESULT::ANG:
        LOG::l("%s:%f,%f,%f", expression, value.m_pAng->GetYaw(), value.m_pAng->GetPitch(),
               value.m_pAng->GetRoll());
        break;
    case SRESULT::RGB:
        LOG::l("%s:%d,%d,%d", expression, value.m_pRGB->r, value.m_pRGB->g, value.m_pRGB->b);
        break;
    case SRESULT::TEXTURE:
        LOG::l("%s:%s,%d", expression, value.m_pTexture->m_name.S() ? value.m_pTexture->m_name.S() : "",
               value.m_pTexture->m_frame);
        break;
    case SRESULT::SCRIPT:
        LOG::l("%s:%s,%s", expression, InterpreterName(value.m_pScript->m_interpreterType),
               value.m_pScript->m_text.S());
        break;
    case SRESULT::SCRIPTEXPRESSION:
        LOG::l("%s:%s,%s", expression, InterpreterName(value.m_pScriptExpression->m_interpreterType),
               value.m_pScriptExpression->m_text.S());
        break;
    case SRESULT::SAFEID:
        LOG::l("%s:%d,%d", expression, static_cast<int>(value.m_pId->GetIndex()), value.m_pId->GetSerial());
        break;
    default:
        LOG::l("%s:<not set>", expression);
        break;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Shared helpers

const char* KERNELCOMMANDSUTIL::RawText(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const SRESULT& value = arguments.GetValueAt(i);
    return value.GetType() == SRESULT::STRING ? value.m_pString : "";
}

SRESULT KERNELCOMMANDSUTIL::EvaluateText(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    return EvaluateExpression(RawText(arguments, i), arguments.GetContext(), arguments.GetInterpreterType());
}

bool KERNELCOMMANDSUTIL::RunsOnRealTime(const SAFEID& context)
{
    if (context.GetType() != SAFEIDTYPE_GUICONTROL)
        return false;
    CMDBASE* control = CMDBASE::GetObject(context);
    return control && NumberAttribute(control, "TimeSpace", 0) == TIMESPACE_REAL;
}

int KERNELCOMMANDSUTIL::NumberAttribute(CMDBASE* object, const char* name, int fallback)
{
    ATTINFO* attribute = object ? object->LocateAttributePtr(name, object->GetCmdType()) : nullptr;
    if (!attribute || (attribute->m_type != ATTTYPE_INT && attribute->m_type != ATTTYPE_ENUM &&
                       attribute->m_type != ATTTYPE_BOOL))
        return fallback;
    return object->GetAttributeAsSRESULT(attribute, 0).GetInt(fallback);
}

// ---------------------------------------------------------------------------------------------------------------
// The object

KERNELCOMMANDS::KERNELCOMMANDS() : m_timeFactor(1.0f)
{
    m_safeId = SAFEID(0, 0, SAFEIDTYPE_SCRIPTINGROOT);
    g_scriptingRootObject = this;
}

KERNELCOMMANDS::~KERNELCOMMANDS()
{
    if (g_scriptingRootObject == this)
        g_scriptingRootObject = nullptr;
}

CMDBASE* KERNELCOMMANDS::GetCmdParent()
{
    return nullptr;
}

CMDBASE* KERNELCOMMANDS::FindObjectInMyContext(const char* name)
{
    return CMDMGR::GetRootNamespaceObject(name);
}

bool KERNELCOMMANDS::DoCloneAttributes(CMDBASE* source)
{
    KERNELCOMMANDS* root = dynamic_cast<KERNELCOMMANDS*>(source);
    if (!root)
        return false;
    SetTimeFactor(root->GetTimeFactor());
    return true;
}

const char* KERNELCOMMANDS::GetUserPath()
{
    return APP::m_gamePath;
}

void KERNELCOMMANDS::SetTimeFactor(float factor)
{
    m_timeFactor = factor;
}

void KERNELCOMMANDS::OnDriveArrival(char) {}

void KERNELCOMMANDS::OnDriveRemoval(char) {}

SRESULT KERNELCOMMANDS::RunScript(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(g_cmdMgr && g_cmdMgr->RunScriptMaster(RawText(arguments, 1), arguments.GetContext()));
}

// ---------------------------------------------------------------------------------------------------------------
// Actors

SRESULT KERNELCOMMANDS::CreateActor(const CALLBACKARGUMENT& arguments)
{
    ACTOR* actor = NewActor(RawText(arguments, 1));
    if (!actor)
        return BoolResult(false);
    actor->SetName(CONSTANTSTRING<char>(RawText(arguments, 2)));
    actor->OnCreate();
    if (!g_game)
        actor->Activate(true);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::Create(const CALLBACKARGUMENT& arguments)
{
    ACTOR* actor = NewActor(RawText(arguments, 1));
    if (!actor)
        return BoolResult(false);
    EvaluateExpression(RawText(arguments, 2), actor->GetSafeId(), arguments.GetInterpreterType());
    actor->OnCreate();
    if (!g_game)
        actor->Activate(true);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::CreateAttached(const CALLBACKARGUMENT& arguments)
{
    const SAFEID& origin = arguments.GetContext();
    if (origin.GetType() != SAFEIDTYPE_ACTOR)
    {
        LOG::w("KERNELCOMMANDS::CreateAttached>Unable to CreateAttached, because origin actor id is invalid");
        return BoolResult(false);
    }
    ACTOR* actor = NewActor(RawText(arguments, 1));
    if (!actor)
        return BoolResult(false);
    EvaluateExpression(RawText(arguments, 2), actor->GetSafeId(), arguments.GetInterpreterType());
    actor->OnCreate();
    actor->AttachTo(origin);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::SpawnMyPos(const CALLBACKARGUMENT& arguments)
{
    const SAFEID& origin = arguments.GetContext();
    if (origin.GetType() != SAFEIDTYPE_ACTOR)
    {
        LOG::w("KERNELCOMMANDS::SpawnMyPos>Unable to SpawnMyPos, because origin actor id is invalid");
        return BoolResult(false);
    }
    ACTOR* pattern = g_scene ? g_scene->ActorGet(RawText(arguments, 1)) : nullptr;
    ACTOR* spawner = g_scene ? g_scene->ActorGet(origin) : nullptr;
    if (!pattern || !spawner)
        return BoolResult(false);
    char name[512];
    std::snprintf(name, sizeof(name), "%s_spwmypos_%d", pattern->GetName().S(), s_spawnCounter++);
    ACTOR* copy = pattern->CopyObject(name);
    if (!copy)
        return BoolResult(false);
    copy->SetPos(spawner->GetPos());
    copy->OnCreate();
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::CreateFX(const CALLBACKARGUMENT& arguments)
{
    const FIXEDSTRING<512, char> name(RawText(arguments, 1));
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    int zSort = 0;
    QUATERNION angle;
    CALLBACK_GET_ARGUMENT(arguments, position, 2);
    CALLBACK_GET_ARGUMENT(arguments, zSort, 3);
    if (arguments.GetCount() > 4)
        CALLBACK_GET_ARGUMENT(arguments, angle, 4);
    LOG::l("Creating fx with ang (%f,%f,%f)", angle.x, angle.y, angle.z);
    if (g_resources)
        g_resources->CreateFX(name, position, zSort, angle, VECTOR3(1.0f, 1.0f, 1.0f));
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::MsgSpawned(const CALLBACKARGUMENT& arguments)
{
    ACTOR* spawner = g_scene ? g_scene->ActorGet(RawText(arguments, 1)) : nullptr;
    if (!spawner)
        return BoolResult(false);
    g_scene->SendMessageToSpawned(spawner->GetSafeId(), RawText(arguments, 2),
                                  arguments.GetInterpreterType());
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Delays and waits

SRESULT KERNELCOMMANDS::Delay(const CALLBACKARGUMENT& arguments)
{
    float seconds = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, seconds, 1);
    return DelayBy(arguments, seconds, 2);
}

SRESULT KERNELCOMMANDS::DelayFrames(const CALLBACKARGUMENT& arguments)
{
    int frames = 0;
    CALLBACK_GET_ARGUMENT(arguments, frames, 1);
    return DelayBy(arguments, frames, 2);
}

SRESULT KERNELCOMMANDS::RandomDelay(const CALLBACKARGUMENT& arguments)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, minimum, 1);
    CALLBACK_GET_ARGUMENT(arguments, maximum, 2);
    float seconds = minimum;
    if (maximum > minimum)
        seconds = minimum + (maximum - minimum) * static_cast<float>(NextRandom()) / 32767.0f;
    return DelayBy(arguments, seconds, 3);
}

SRESULT KERNELCOMMANDS::Wait(const CALLBACKARGUMENT& arguments)
{
    float seconds = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, seconds, 1);
    if (seconds <= 0.0f)
    {
        LOG::e("Cannot wait %f seconds!", seconds);
        return BoolResult(false);
    }
    const bool realTime = RunsOnRealTime(arguments.GetContext());
    if (!g_cmdMgr || !g_cmdMgr->YieldScriptForTime(ClockTime(realTime) + seconds, realTime,
                                                   arguments.GetContext(), arguments.GetInterpreterType()))
    {
        LOG::e("Failed to wait %f seconds! -- unsupported for this scripting language?", seconds);
        return BoolResult(false);
    }
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::WaitFrames(const CALLBACKARGUMENT& arguments)
{
    int frames = 0;
    CALLBACK_GET_ARGUMENT(arguments, frames, 1);
    if (frames <= 0)
    {
        LOG::e("Cannot wait %d frames!", frames);
        return BoolResult(false);
    }
    const bool realTime = RunsOnRealTime(arguments.GetContext());
    return BoolResult(g_cmdMgr &&
                      g_cmdMgr->YieldScriptForFrames(ClockFrame(realTime) + frames, realTime,
                                                     arguments.GetContext(), arguments.GetInterpreterType()));
}

SRESULT KERNELCOMMANDS::CleanDelayedIngameCommands(const CALLBACKARGUMENT&)
{
    if (g_cmdMgr)
        g_cmdMgr->CleanAllCommands(true, SAFEID::NOTVALID);
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Flow

SRESULT KERNELCOMMANDS::IfControl(const CALLBACKARGUMENT& arguments)
{
    const unsigned int count = arguments.GetCount();
    if (count <= 4)
    {
        bool condition = false;
        CALLBACK_GET_ARGUMENT(arguments, condition, 1);
        if (condition)
        {
            if (!RunText(arguments, RawText(arguments, 2)))
            {
                LOG::e("KERNELCOMMANDS::IfControl>Error: Unable to run \"%s\" command",
                       RawText(arguments, 2));
                return BoolResult(false);
            }
        }
        else if (count == 4 && !RunText(arguments, RawText(arguments, 3)))
        {
            LOG::e("KERNELCOMMANDS::IfControl>Error: Unable to run else \"%s\" command",
                   RawText(arguments, 3));
            return BoolResult(false);
        }
        return BoolResult(true);
    }
    for (unsigned int i = 1; i < count;)
    {
        bool condition = false;
        CALLBACK_GET_ARGUMENT(arguments, condition, i);
        if (condition)
        {
            if (i + 1 >= count)
            {
                LOG::e("KERNELCOMMANDS::IfControl>Error: Missing 'ScriptTrue' after 'conition'");
                return BoolResult(false);
            }
            if (!RunText(arguments, RawText(arguments, i + 1)))
            {
                LOG::e("KERNELCOMMANDS::IfControl>Error: Unable to run \"%s\" command",
                       RawText(arguments, i + 1));
                return BoolResult(false);
            }
            return BoolResult(true);
        }
        if (i + 2 >= count)
            return BoolResult(true);
        const char* word = RawText(arguments, i + 2);
        if (stricmp(word, "elseif") == 0)
        {
            i += 3;
            continue;
        }
        if (stricmp(word, "else") != 0)
        {
            LOG::e(
                "KERNELCOMMANDS::IfControl>Error: Unexpected expression \"%s\", there should be an 'else' or "
                "an 'elseif",
                word);
            return BoolResult(false);
        }
        if (i + 3 >= count)
        {
            LOG::e("KERNELCOMMANDS::IfControl>Error: Missing 'Scriptfalse' after 'else' token");
            return BoolResult(false);
        }
        if (!RunText(arguments, RawText(arguments, i + 3)))
        {
            LOG::e("KERNELCOMMANDS::IfControl>Error: Unable to run else \"%s\" command",
                   RawText(arguments, i + 3));
            return BoolResult(false);
        }
        if (i + 4 < count)
        {
            LOG::e("KERNELCOMMANDS::IfControl>Error: There are commands after 'ScriptFalse'");
            return BoolResult(false);
        }
        return BoolResult(true);
    }
    return BoolResult(true);
}

int KERNELCOMMANDS::s_whileIterationsMax = 1000000;

SRESULT KERNELCOMMANDS::WhileControl(const CALLBACKARGUMENT& arguments)
{
    const char* condition = RawText(arguments, 1);
    const char* body = RawText(arguments, 2);
    if (s_whileDepth++ == 0)
        s_whileIterations = 0;
    struct LEAVE
    {
        ~LEAVE() { --s_whileDepth; }
    } leave;
    while (s_whileIterations < s_whileIterationsMax)
    {
        ++s_whileIterations;
        if (!EvaluateText(arguments, 1).GetBool(false))
            return BoolResult(true);
        if (!RunText(arguments, body))
        {
            LOG::e("KERNELCOMMANDS::WhileControl>Error: Unable to run \"%s\" command", body);
            return BoolResult(false);
        }
    }
    LOG::e("KERNELCOMMANDS::WhileControl>Error: \"%s\" still true after %d iterations, loop stopped",
           condition, s_whileIterationsMax);
    return BoolResult(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Application, scene and queries

SRESULT KERNELCOMMANDS::LoadScene(const CALLBACKARGUMENT& arguments)
{
    if (g_scene)
        g_scene->Load(RawText(arguments, 1));
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::Quit(const CALLBACKARGUMENT&)
{
    if (g_app)
        g_app->Quit(0);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::StartGame(const CALLBACKARGUMENT& arguments)
{
    if (g_kernel)
        g_kernel->StartGame(arguments.GetCount() > 1 ? RawText(arguments, 1) : nullptr);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::StartLevel(const CALLBACKARGUMENT&)
{
    if (g_game)
        g_game->StartPlaying();
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::RestartLevel(const CALLBACKARGUMENT&)
{
    if (g_game)
        g_game->RestartFromLevel();
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::QuitGame(const CALLBACKARGUMENT&)
{
    if (g_kernel)
        g_kernel->QuitGame();
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::CanShowHomeMenu(const CALLBACKARGUMENT&)
{
    if (g_homeMenuWii)
        g_homeMenuWii->m_allowed = true;
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::CantShowHomeMenu(const CALLBACKARGUMENT&)
{
    if (g_homeMenuWii)
        g_homeMenuWii->m_allowed = false;
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::IsHomeMenuVisible(const CALLBACKARGUMENT&)
{
    return BoolResult(g_homeMenuWii && g_homeMenuWii->m_isOpen);
}

SRESULT KERNELCOMMANDS::IncTimer(const CALLBACKARGUMENT& arguments)
{
    float seconds = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, seconds, 1);
    if (g_kernel)
        g_kernel->IncreaseTimers(seconds);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::GetTimeElapsed(const CALLBACKARGUMENT&)
{
    SRESULT result;
    result.SetValue(g_kernel ? g_kernel->m_gameDt : 0.0f);
    return result;
}

SRESULT KERNELCOMMANDS::GetGameTotalTime(const CALLBACKARGUMENT&)
{
    SRESULT result;
    result.SetValue(g_kernel ? g_kernel->m_gameTime : 0.0f);
    return result;
}

SRESULT KERNELCOMMANDS::IsWii(const CALLBACKARGUMENT&)
{
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::IsXenon(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDS::IsPs3(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDS::IsWindows(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDS::IsDev(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDS::InEditor(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT KERNELCOMMANDS::SetLogConfig(const CALLBACKARGUMENT&)
{
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::SetLogLevel(const CALLBACKARGUMENT&)
{
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::Log(const CALLBACKARGUMENT& arguments)
{
    LOG::l("%s", RawText(arguments, 1));
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::LogVal(const CALLBACKARGUMENT& arguments)
{
    LogValue(RawText(arguments, 1), EvaluateText(arguments, 1));
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::SetDefaultInterpreter(const CALLBACKARGUMENT& arguments)
{
    const char* name = RawText(arguments, 1);
    SCRIPTINTERPRETER* interpreter = g_cmdMgr ? g_cmdMgr->GetScriptInterpreter(name) : nullptr;
    if (!interpreter)
        LOG::e("script interpreter %s not recognized!", name);
    else
        g_scriptInterpreterDefault = interpreter->GetType();
    return BoolResult(true);
}

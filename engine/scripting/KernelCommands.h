// KERNELCOMMANDS, the scripting root object: it receives every command a script calls without naming a
// target, resolves the first segment of object paths, and carries the built-in commands for creating actors,
// flow control, delays and waits, evaluation, values and text. Reached through g_scriptingRootObject.
#pragma once

#include "command/CmdBase.h"

class KERNELCOMMANDS : public CMDBASE
{
    KORVAN_CMD_DECLARE(KERNELCOMMANDS, CMDBASE)

public:
    KERNELCOMMANDS();
    ~KERNELCOMMANDS() override;

    SRESULT RunScript(const CALLBACKARGUMENT& arguments) override;
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    // A nest of While loops stops once its loops have run this many iterations in all: a condition that
    // stays true is taken for a script that never ends. Tests may lower it.
    static int s_whileIterationsMax;

    virtual void OnDriveArrival(char drive);
    virtual void OnDriveRemoval(char drive);

    // Objects, flow, delays and the application.
    virtual SRESULT CreateActor(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Create(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateAttached(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SpawnMyPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Delay(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DelayFrames(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RandomDelay(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IfControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT WhileControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT LoadScene(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Quit(const CALLBACKARGUMENT& arguments);
    virtual SRESULT StartGame(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RestartLevel(const CALLBACKARGUMENT& arguments);
    virtual SRESULT QuitGame(const CALLBACKARGUMENT& arguments);
    virtual SRESULT MsgSpawned(const CALLBACKARGUMENT& arguments);
    virtual SRESULT StartLevel(const CALLBACKARGUMENT& arguments);
    virtual SRESULT OrthoProject(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateFX(const CALLBACKARGUMENT& arguments);
    virtual SRESULT InEditor(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RandInt(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RandFloat(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlaySound(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CanShowHomeMenu(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CantShowHomeMenu(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsHomeMenuVisible(const CALLBACKARGUMENT& arguments);

    // Evaluation and values.
    virtual SRESULT EvaluateEQ(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateNE(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateLT(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateLE(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateGT(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateGE(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateAND(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateOR(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateNOT(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateADD(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateSUB(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateMULT(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateDIV(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateMAX(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvaluateMIN(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Log(const CALLBACKARGUMENT& arguments);
    virtual SRESULT LogVal(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CleanDelayedIngameCommands(const CALLBACKARGUMENT& arguments);
    virtual SRESULT StrLen(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Exist(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetX(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetY(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetZ(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetW(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateV2(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateV3(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateV4(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateANG3(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateRGB(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateTextureDesc(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsDev(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsXenon(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsPs3(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsWindows(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsWii(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateInterpolation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateInterpolation2(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveInterpolation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IncTimer(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetTimeElapsed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetGameTotalTime(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Wait(const CALLBACKARGUMENT& arguments);
    virtual SRESULT WaitFrames(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetUnistring(const CALLBACKARGUMENT& arguments);
    virtual SRESULT UniStringCat(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ToString(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ToUniString(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ToFormattedUniString(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ToUniBinary(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ToBinary(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetLogConfig(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetLogLevel(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetDefaultInterpreter(const CALLBACKARGUMENT& arguments);
    virtual const char* GetUserPath();
    virtual void SetTimeFactor(float factor);

    float GetTimeFactor() const { return m_timeFactor; }

protected:
    float m_timeFactor;
};

KORVAN_CMD_EXTERN(KERNELCOMMANDS)

// Shared by the command units: results, argument reading and the clock of a context.
namespace KERNELCOMMANDSUTIL
{
// Element i's text when it is a STRING value, otherwise "".
const char* RawText(const CALLBACKARGUMENT& arguments, unsigned int i);
// Element i's raw text evaluated in the caller's context and language.
SRESULT EvaluateText(const CALLBACKARGUMENT& arguments, unsigned int i);
// The context runs on real time: a GUI control whose TimeSpace is Real.
bool RunsOnRealTime(const SAFEID& context);
// An integer, enumeration or flag attribute of the object as a number (an enumeration gives its code, a flag
// 0 or 1); `fallback` when the object has no such attribute or it holds another kind of value.
int NumberAttribute(CMDBASE* object, const char* name, int fallback);
// The next value of the runtime's pseudo-random generator, 0 to 32767.
int NextRandom();
} // namespace KERNELCOMMANDSUTIL

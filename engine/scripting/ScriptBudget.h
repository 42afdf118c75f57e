// The work one script call may do: a disc script that never returns is stopped instead of holding the frame
// loop for good.
//
// A call is an outermost entry into an interpreter (a Lua resume or evaluation, a native script or
// expression); calls made inside it (a command that runs another script) draw on the same budget, so nesting
// cannot renew it. A Lua instruction costs one step, a native evaluation LUA_STEPS_PER_STATEMENT steps (it
// does about as much work). A coroutine that yields ends its call: the next resume starts a new one.
#pragma once

class SCRIPTBUDGET
{
public:
    // Steps of one call: ten to the eighth. The sample disc's scripts take at most some hundred steps in one
    // call; a Lua loop that does nothing else spends the budget in about a second.
    static constexpr long STEPS = 100000000;
    static constexpr long LUA_STEPS_PER_STATEMENT = 100;

    // Opens a call; the outermost one starts a full budget.
    class CALL
    {
    public:
        CALL();
        ~CALL();
        CALL(const CALL&) = delete;
        CALL& operator=(const CALL&) = delete;
    };

    // Takes `steps` from the open call's budget; false (logged once a call, with the interpreter's name) when
    // the budget is spent. Outside a call nothing is counted.
    static bool Take(long steps, const char* interpreter);
    // Whether the open call has spent its budget.
    static bool IsSpent();

    // The budget of a call; tests lower it.
    static long s_steps;

private:
    static int s_depth;
    static long s_left;
    static bool s_reported;
};

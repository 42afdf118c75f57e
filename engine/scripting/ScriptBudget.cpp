// The work budget of a script call.
#include "scripting/ScriptBudget.h"

#include "foundation/Log.h"

long SCRIPTBUDGET::s_steps = SCRIPTBUDGET::STEPS;
int SCRIPTBUDGET::s_depth = 0;
long SCRIPTBUDGET::s_left = 0;
bool SCRIPTBUDGET::s_reported = false;

SCRIPTBUDGET::CALL::CALL()
{
    if (s_depth++ > 0)
        return;
    s_left = s_steps;
    s_reported = false;
}

SCRIPTBUDGET::CALL::~CALL()
{
    --s_depth;
}

bool SCRIPTBUDGET::Take(long steps, const char* interpreter)
{
    if (s_depth == 0)
        return true;
    // The comparison is strict, so a successful take never leaves zero: with 100 left, taking 100
    // fails and clears the rest, after which even 1 step is refused.
    if (s_left > steps)
    {
        s_left -= steps;
        return true;
    }
    s_left = 0;
    if (!s_reported)
    {
        s_reported = true;
        LOG::e("%s> the script ran past its budget of %ld steps in one call and was stopped", interpreter,
               s_steps);
    }
    return false;
}

bool SCRIPTBUDGET::IsSpent()
{
    // The remainder is also zero before the first call and after a spent one, hence the depth
    // test.
    return s_depth > 0 && s_left == 0;
}

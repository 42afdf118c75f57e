// The scripted input file: any bytes are read strictly, and what is read runs through the remotes for 64
// frames, each remote read after every retrace (reset and power left out: they would end the process).
#include <algorithm>
#include <string>
#include <vector>

#include "pad/KPAD.h"
#include "pad/PadHost.h"
#include "pad/PadScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<PADSCRIPTEVENT> events;
    std::string error;
    if (!PadScriptParse(reinterpret_cast<const char*>(data), size, &events, &error))
        return 0;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const PADSCRIPTEVENT& event) {
                                    return event.m_kind == PADSCRIPT_RESET || event.m_kind == PADSCRIPT_POWER;
                                }),
                 events.end());
    HostPadResetAll();
    KPADInit();
    HostPadUseScript(std::move(events));
    KPADStatus status;
    for (uint32_t retrace = 1; retrace <= 64; ++retrace)
    {
        HostPadOnRetrace(retrace);
        for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan)
            KPADRead(chan, &status, 1);
    }
    HostPadResetAll();
    return 0;
}

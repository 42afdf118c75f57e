// The time-line callback files: the input read as the ".cfg" file of a resource, then every playback event
// chooses among its callbacks.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "scripting/TimeLineObject.h"

namespace
{
class FUZZTIMELINE : public TIMELINEOBJECT
{
public:
    const char* GetPath() override { return "data/fuzz/track.fsb"; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteDiscFile("data/fuzz/track.cfg", data, size);
    FUZZTIMELINE timeline;
    if (!timeline.LoadKeys())
        return 0;
    for (int event = TIMELINE_EVENT_START; event <= TIMELINE_EVENT_FIRSTLOOP; ++event)
    {
        TRACKINFO track;
        track.m_event = event;
        track.m_previousPosition = 0.5f;
        track.m_currentPosition = event % 2 ? 0.25f : 2.0f;
        timeline.UpdateCallBacks(nullptr, &track);
    }
    return 0;
}

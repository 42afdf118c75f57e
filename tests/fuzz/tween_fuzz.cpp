// Tween parameter strings from scripts: the first line names the kind, the rest is the parameter string.
// The tweens are queued on an actor outside a scene and stepped with a few frame times.
#include <string>

#include "FuzzSupport.h"
#include "actors/Actor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = FuzzText(data, size);
    const size_t end = text.find('\n');
    const std::string kind = text.substr(0, end);
    const std::string parameters = end == std::string::npos ? std::string() : text.substr(end + 1);

    ACTOR actor;
    actor.QueueBehavior2(kind.c_str(), parameters.c_str());
    actor.SetBehavior(ACTORBEHAVIOR_ATTACHED);
    actor.QueueBehavior2(kind.c_str(), parameters.c_str());
    for (float dt : {0.0f, 0.25f, 1.0f, 1e30f})
        actor.Bh2_Step(dt);
    return 0;
}

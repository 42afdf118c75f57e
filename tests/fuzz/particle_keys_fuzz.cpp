// The key strings of particle emitter templates (KeyTime, KeyColor, KeyOpacity and KeyScale): line i of the
// input is element i / 4 of the four arrays in turn, KeyFrames is the number of keys the lines reach (and,
// past 40 lines, the count in the next line). The keys are compiled with their gaps filled, and a particle's
// key targets are set up from each of them in turn.
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "effects/ParticleEmitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream lines(FuzzText(data, size));
    PARTICLEEMITTERMASTER master(nullptr, "fuzz");
    std::string line;
    int index = 0;
    while (index < 40 && std::getline(lines, line))
    {
        const unsigned long key = static_cast<unsigned long>(index / 4);
        const CONSTANTSTRING<char> text(line.c_str());
        switch (index % 4)
        {
        case 0:
            master.SetKeyTime(key, static_cast<float>(std::atof(line.c_str())));
            break;
        case 1:
            master.SetKeyColor(key, text);
            break;
        case 2:
            master.SetKeyOpacity(key, text);
            break;
        default:
            master.SetKeyScale(key, text);
            break;
        }
        ++index;
    }
    int keys = (index + 3) / 4;
    if (std::getline(lines, line))
        keys = std::atoi(line.c_str());
    master.SetKeyFrames(keys);
    master.RebuildKeys();
    if (master.GetKeyFrames() > PARTICLE_MAX_KEYS)
        std::abort();
    PARTICLE3STATE birth = {};
    birth.m_color = VECTOR4(0.5f, 0.5f, 0.5f, 1.0f);
    birth.m_size = VECTOR2(1.0f, 1.0f);
    PARTICLE3FRAMETARGET target;
    for (int i = 0; i < master.GetKeyFrames(); ++i)
    {
        const PARTICLE3KEYFFRAME& key = master.GetKey(i);
        if (key.m_flags & ~(KEYFLAGS_COLOR | KEYFLAGS_OPACITY | KEYFLAGS_SCALE))
            std::abort();
        const PARTICLE3FRAMETARGET previous = target;
        target.m_keyIndex = i;
        FillFrameTarget(&target, i > 0 ? &previous : nullptr, &key, i > 0 ? &master.GetKey(i - 1) : nullptr,
                        &birth);
    }
    return 0;
}

// korvan_clip: writes one film clip of solid-colour frames (each with a bar of the next colour across its top)
// and an optional sine tone, through the clip writer.
//   korvan_clip [--size WxH] [--fps N] [--tone HZ] [--channels N] [--repeat N] OUT Y,CB,CR...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClipWriter.h"

namespace
{
// Returns 2 so that main can end with "return Usage()". A refused colour also exits with 2, while
// a failure in WriteClip exits with 1.
int Usage()
{
    std::fprintf(stderr, "usage: korvan_clip [--size WxH] [--fps N] [--tone HZ] [--channels N] [--repeat N] OUT "
                         "Y,CB,CR...\n");
    return 2;
}

bool Colour(const char* text, CLIPCOLOUR* colour)
{
    int y = 0, cb = 0, cr = 0;
    char end = 0;
    // The trailing %c catches anything after the third number: "16,128,128" converts 3 items and
    // passes, "16,128,128x" converts 4 and "16,128" only 2, so both are refused.
    if (std::sscanf(text, "%d,%d,%d%c", &y, &cb, &cr, &end) != 3)
        return false;
    // The range is checked while the values are still int, because the cast to uint8_t below would
    // turn 256 into 0.
    for (int value : {y, cb, cr})
        if (value < 0 || value > 255)
            return false;
    *colour = {uint8_t(y), uint8_t(cb), uint8_t(cr)};
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    CLIPDESC clip;
    int repeat = 1;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2)
    {
        if (i + 1 >= argc)
            return Usage();
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        // Each test stores the value as part of its condition, and "continue" then steps over the
        // option and its value. An unknown option or an unusable value falls through to Usage;
        // atoi gives 0 for text that is no number, which the lower bounds refuse.
        if (option == "--size" && std::sscanf(value, "%dx%d", &clip.width, &clip.height) == 2)
            continue;
        if (option == "--fps" && (clip.framesPerSecond = std::atoi(value)) > 0)
            continue;
        if (option == "--tone" && (clip.toneHz = float(std::atof(value))) > 0.0f)
            continue;
        if (option == "--channels" && (clip.soundChannels = std::atoi(value)) >= 1 && clip.soundChannels <= 2)
            continue;
        if (option == "--repeat" && (repeat = std::atoi(value)) >= 1)
            continue;
        return Usage();
    }
    // OUT and at least one colour must remain.
    if (i + 2 > argc)
        return Usage();
    const std::string out = argv[i++];
    std::vector<CLIPCOLOUR> colours;
    for (; i < argc; ++i)
    {
        CLIPCOLOUR colour;
        if (!Colour(argv[i], &colour))
        {
            std::fprintf(stderr, "korvan_clip: '%s' is not Y,CB,CR of 0 to 255\n", argv[i]);
            return 2;
        }
        colours.push_back(colour);
    }
    // Repeats the whole sequence, not each colour: A B with --repeat 2 gives A B A B.
    for (int r = 0; r < repeat; ++r)
        clip.frames.insert(clip.frames.end(), colours.begin(), colours.end());
    std::string why;
    if (!WriteClip(clip, out, &why))
    {
        std::fprintf(stderr, "korvan_clip: %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    return 0;
}

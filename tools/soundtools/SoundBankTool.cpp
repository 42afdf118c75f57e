// korvan_soundbank [--pcm] [--quality Q] [--loop START:END] OUT.fsb IN...: packs WAV, FLAC or Ogg files into
// a sound bank, one sub-sound each in the order given, Ogg Vorbis-encoded unless --pcm (options apply to the
// inputs after them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SoundBankWriter.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s [--pcm] [--quality Q] [--loop START:END] OUT.fsb IN...\n", argv[0]);
        return 2;
    }
    const char* out = nullptr;
    bool pcm = false;
    float quality = 0.4f;
    unsigned long loopStart = 0, loopEnd = 0;
    std::vector<SOUNDBANKSOURCE> sources;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--pcm") == 0)
            pcm = true;
        else if (strcmp(argv[i], "--quality") == 0 && i + 1 < argc)
            quality = static_cast<float>(atof(argv[++i]));
        else if (strcmp(argv[i], "--loop") == 0 && i + 1 < argc)
        {
            // Both numbers must be present. The range stays in force for later inputs until
            // another --loop; 0:0 restores the initial values.
            if (sscanf(argv[++i], "%lu:%lu", &loopStart, &loopEnd) != 2)
            {
                fprintf(stderr, "%s: --loop takes START:END frames\n", argv[0]);
                return 2;
            }
        }
        else if (!out)
            out = argv[i];
        else
        {
            SOUNDBANKSOURCE source;
            std::string why;
            if (!ReadSoundFile(argv[i], &source, &why))
            {
                fprintf(stderr, "%s: %s: %s\n", argv[0], argv[i], why.c_str());
                return 1;
            }
            // ReadSoundFile fills in the name, format and samples; codec, quality and loop come
            // from the command line.
            source.m_vorbis = !pcm;
            source.m_quality = quality;
            source.m_loopStart = static_cast<uint32_t>(loopStart);
            source.m_loopEnd = static_cast<uint32_t>(loopEnd);
            sources.push_back(std::move(source));
        }
    }
    if (!out || sources.empty())
    {
        fprintf(stderr, "%s: no output or no input\n", argv[0]);
        return 2;
    }
    std::string why;
    std::vector<unsigned char> bank = WriteSoundBank(sources, &why);
    std::vector<SOUNDBANKENTRY> check;
    // The finished bank is parsed again before the output file is opened, so one that the parser
    // refuses does not replace an existing file.
    if (bank.empty() || !SoundBankParse(bank.data(), bank.size(), bank.size(), &check, &why))
    {
        fprintf(stderr, "%s: %s\n", argv[0], why.c_str());
        return 1;
    }
    FILE* file = fopen(out, "wb");
    // The order matters: nothing is written without an open file. The result of fclose counts too,
    // because buffered bytes may reach the disk only then and fail there.
    if (!file || fwrite(bank.data(), 1, bank.size(), file) != bank.size() || fclose(file) != 0)
    {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], out);
        return 1;
    }
    printf("%s: %zu sub-sounds, %zu bytes\n", out, sources.size(), bank.size());
    return 0;
}

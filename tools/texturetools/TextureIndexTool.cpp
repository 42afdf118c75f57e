// korvan_texidx OUT.idx MASTER=PALETTE:INDEX...: writes a texture index binding each texture master to an entry
// of a palette file (named relative to "data/art/", without ".tpl").
//   korvan_texidx art/textures.idx ui/logo=ui:0 ui/icons=ui:1
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TplWriter.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s OUT.idx MASTER=PALETTE:INDEX...\n", argv[0]);
        return 2;
    }
    std::vector<texturetools::TEXTUREINDEXENTRY> entries;
    for (int i = 2; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        const size_t colon = argument.rfind(':');
        if (equals == std::string::npos || colon == std::string::npos || colon < equals)
        {
            std::fprintf(stderr, "%s: expected MASTER=PALETTE:INDEX\n", argv[i]);
            return 1;
        }
        texturetools::TEXTUREINDEXENTRY entry;
        entry.master = argument.substr(0, equals);
        entry.palette = argument.substr(equals + 1, colon - equals - 1);
        entry.index = static_cast<int16_t>(std::atoi(argument.c_str() + colon + 1));
        entries.push_back(entry);
    }
    const std::vector<uint8_t> file = texturetools::WriteTextureIndex(entries);
    std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
    return 0;
}

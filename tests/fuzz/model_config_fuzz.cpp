// Model configuration files: the input read as "data/art/fuzz/model.cfg" by the animated model's reader,
// whose includes may name the input itself, a missing file or a path that climbs out of the disc; every key
// and value it hands over is read.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "animation/AnimatedModel.h"

namespace
{
class FUZZMODELMASTER : public ANIMATEDMODELMASTER
{
public:
    FUZZMODELMASTER() : ANIMATEDMODELMASTER(nullptr, "fuzz") {}
    bool ReadLineInfo(const char* key, const char* value, const char* directory, const char* file) override
    {
        m_sum += std::string(key).size() + std::string(value).size() + std::string(directory).size() +
                 std::string(file).size();
        return true;
    }
    bool Read(const char* path)
    {
        std::set<std::string> included;
        return _ProcessConfigFile(path, &included);
    }
    size_t m_sum = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteDiscFile("data/art/fuzz/model.cfg", data, size);
    FUZZMODELMASTER master;
    master.Read("data\\art\\fuzz\\model.cfg");
    volatile size_t sum = master.m_sum;
    (void)sum;
    return 0;
}

// The sample disc's sound banks and film clips are the output of their scripts: made again here into an empty
// folder, every file the scripts write is byte for byte the disc's (sox and ffmpeg, which the scripts call,
// are among the build's packages).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct MEDIASCRIPT
{
    const char* m_script;
    const char* m_folder; // below the disc root
};
const MEDIASCRIPT SCRIPTS[] = {{"tools/soundtools/make_sample_sounds.sh", "data/sound"},
                               {"tools/clipstools/make_sample_clips.sh", "data/art"}};
} // namespace

TEST(SampleDiscMedia, TheScriptsMakeTheDiscsBanksAndClipsAgainByteForByte)
{
    for (const MEDIASCRIPT& script : SCRIPTS)
    {
        SCOPED_TRACE(script.m_script);
        const std::filesystem::path made = std::filesystem::path(::testing::TempDir()) / "sample_disc_media";
        std::filesystem::remove_all(made);
        std::filesystem::create_directories(made);
        const std::string command = std::string("bash '") + KORVAN_SOURCE_DIR + "/" + script.m_script +
                                    "' '" + KORVAN_BUILD_DIR + "' '" + made.string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(made / script.m_folder))
        {
            const std::filesystem::path disc =
                std::filesystem::path(KORVAN_SAMPLE_DISC) / script.m_folder / entry.path().filename();
            ASSERT_TRUE(std::filesystem::exists(disc)) << disc << " is made but not on the disc";
            EXPECT_TRUE(Contents(entry.path()) == Contents(disc))
                << disc << " differs from what its script makes";
            ++files;
        }
        EXPECT_GE(files, 2);
        std::filesystem::remove_all(made);
    }
}

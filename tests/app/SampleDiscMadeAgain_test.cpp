// Every file of the sample disc is either made by one of the content tools or a hand-written text source.
// Each tool runs here into an empty folder: every file it makes is on the disc with the same bytes, and every
// disc file it answers for is made. The disc as a whole holds no file that neither a tool makes nor the
// hand-written list names. The host programs the tools call (python3, cjpeg, sox, ffmpeg, espeak-ng) are
// among the build's packages; a tool whose program is missing is skipped with a message.
#include "app/MoonvaleRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A disc path pattern: "folder/" is every file below the folder, "folder/*.ext" the folder's own files of
// that ending, anything else one file.
bool Matches(const std::string& pattern, const std::string& path)
{
    if (!pattern.empty() && pattern.back() == '/')
        return path.compare(0, pattern.size(), pattern) == 0;
    const size_t star = pattern.find("/*");
    if (star == std::string::npos)
        return path == pattern;
    const std::string folder = pattern.substr(0, star + 1);
    const std::string ending = pattern.substr(star + 2);
    return path.compare(0, folder.size(), folder) == 0 &&
           path.find('/', folder.size()) == std::string::npos &&
           path.size() >= folder.size() + ending.size() &&
           path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

bool MatchesAny(const std::vector<const char*>& patterns, const std::string& path)
{
    for (const char* pattern : patterns)
        if (Matches(pattern, path))
            return true;
    return false;
}

// Every file below `root`, as paths relative to it with '/' between folders.
std::set<std::string> FilesBelow(const std::filesystem::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(root).generic_string());
    return files;
}

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct DISCTOOL
{
    const char* m_name;
    // Run from the source folder with "@BUILD@" and "@OUT@" put in for the build folder and the empty folder.
    const char* m_command;
    std::vector<const char*> m_programs;
    // The disc files the tool makes (patterns as Matches reads them).
    std::vector<const char*> m_makes;
};

const DISCTOOL TOOLS[] = {
    {"Art",
     "python3 tools/texturetools/make_sample_art.py @BUILD@ @OUT@",
     {"python3", "cjpeg"},
     {"data/art/*.tpl", "data/art/*.jpg", "data/art/*.idx", "data/art/Wii/", "data/art/col/",
      "data/art/fonts/", "data/art/gui/", "data/art/rvm/", "data/art/startup/", "data/art/ui/", "data/fonts/"}},
    {"TextBanks",
     "python3 tools/fonttools/make_text_banks.py @OUT@",
     {"python3"},
     {"data/templates/unistrings.kxr", "data/languages/"}},
    {"Questions",
     "python3 tools/questiontools/make_questions.py @OUT@",
     {"python3"},
     {"data/templates/trivia.kxr", "data/templates/puzzletype.kxr", "data/templates/player.kxr",
      "data/templates/lockedcontent.kxr", "data/templates/unistrings.kxr", "data/languages/"}},
    // The slow one: some 400 clips and voice lines, four at a time (about 20 s on an idle machine).
    {"Media",
     "python3 tools/questiontools/make_media.py --jobs 4 @BUILD@ @OUT@",
     {"python3", "ffmpeg", "espeak-ng", "sox"},
     {"data/art/media/", "data/templates/video.kxr", "data/sound/english/", "data/sound/french/",
      "data/sound/spanish/", "data/sound/german/", "data/sound/italian/"}},
    {"Sounds", "bash tools/soundtools/make_sample_sounds.sh @BUILD@ @OUT@", {"sox"}, {"data/sound/*.fsb"}},
    {"Clips", "bash tools/clipstools/make_sample_clips.sh @BUILD@ @OUT@", {"ffmpeg"}, {"data/art/*.usm"}},
    // The first screen's greeter, from its source (tools/animtools/greeter.json, which makegreeter.py writes).
    {"Greeter",
     "python3 tools/animtools/animtool.py tools/animtools/greeter.json @OUT@/data/art/greeter",
     {"python3"},
     {"data/art/greeter/"}},
    {"Paths",
     "@BUILD@/tools/pathtools/korvan_paths tools/pathtools/disc/firstscreen.txt @OUT@",
     {},
     {"data/paths/"}},
};

// The disc's sources written by hand, as text: its README, the region marker (an empty file), the map, the
// scripts and the templates no tool writes.
const std::vector<const char*> HAND_WRITTEN = {
    "README.md",
    "SKU_NOE",
    "data/maps/",
    "data/scripts/",
    "data/templates/actorresources.kxr",
    "data/templates/bonedmodel.kxr",
    "data/templates/collisionmesh.kxr",
    "data/templates/cprimitive3.kxr",
    "data/templates/cursor.kxr",
    "data/templates/decal.kxr",
    "data/templates/guiactor.kxr",
    "data/templates/guibutton.kxr",
    "data/templates/guieditbox.kxr",
    "data/templates/guigroup.kxr",
    "data/templates/guilabel.kxr",
    "data/templates/guimessage.kxr",
    "data/templates/guipicture.kxr",
    "data/templates/guiprogressbar.kxr",
    "data/templates/guiresource.kxr",
    "data/templates/guirichtext.kxr",
    "data/templates/guiscrollbar.kxr",
    "data/templates/light.kxr",
    "data/templates/meshdecal.kxr",
    "data/templates/path.kxr",
    "data/templates/renderprimitive.kxr",
    "data/templates/rendertotexture.kxr",
    "data/templates/rendervertexmodel.kxr",
    "data/templates/scripts.kxr",
    "data/templates/shader.kxr",
    "data/templates/sound.kxr",
    "data/templates/soundfx.kxr",
    "data/templates/tesla.kxr",
    "data/templates/text.kxr",
    "data/templates/texture.kxr",
    // The game screens' effects.
    "data/templates/fx.kxr",
    "data/templates/particleemitter.kxr",
    "data/templates/polytrail.kxr",
    "data/templates/scriptedfx.kxr",
};

// The command with the folders put in for "@BUILD@" and "@OUT@", quoted.
std::string WithPaths(std::string command, const std::string& out)
{
    const std::pair<std::string, std::string> folders[] = {{"@BUILD@", KORVAN_BUILD_DIR}, {"@OUT@", out}};
    for (const auto& [name, folder] : folders)
    {
        const std::string quoted = "'" + folder + "'";
        for (size_t at = command.find(name); at != std::string::npos;
             at = command.find(name, at + quoted.size()))
            command.replace(at, name.size(), quoted);
    }
    return command;
}

// Each tool by its name in the test's messages.
void PrintTo(const DISCTOOL& tool, std::ostream* out)
{
    *out << tool.m_name;
}

class SampleDiscMadeAgain : public ::testing::TestWithParam<DISCTOOL>
{
};

TEST_P(SampleDiscMadeAgain, TheToolMakesItsDiscFilesByteForByte)
{
    const DISCTOOL& tool = GetParam();
    for (const char* program : tool.m_programs)
        if (std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << program << " is not installed (build.sh installs it)";
    TESTDISC out;
    ASSERT_FALSE(out.Root().empty());
    const std::string made = out.Root() + "/made";
    std::filesystem::create_directories(made);
    const std::string log = out.Root() + "/tool.log";
    const std::string command =
        // Python leaves no compiled modules in the source folder.
        "cd '" + std::string(KORVAN_SOURCE_DIR) + "' && PYTHONDONTWRITEBYTECODE=1 " +
        WithPaths(tool.m_command, made) + " > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << Contents(log);

    const std::filesystem::path disc = KORVAN_SAMPLE_DISC;
    const std::set<std::string> madeFiles = FilesBelow(made);
    for (const std::string& file : madeFiles)
    {
        EXPECT_TRUE(MatchesAny(tool.m_makes, file))
            << file << " is made but not among the files the tool makes";
        if (!std::filesystem::exists(disc / file))
            ADD_FAILURE() << file << " is made but not on the disc";
        else
            EXPECT_TRUE(Contents(std::filesystem::path(made) / file) == Contents(disc / file))
                << file << " on the disc differs from what the tool makes";
    }
    int answeredFor = 0;
    for (const std::string& file : FilesBelow(disc))
        if (MatchesAny(tool.m_makes, file))
        {
            EXPECT_EQ(madeFiles.count(file), 1u) << file << " is on the disc but the tool does not make it";
            ++answeredFor;
        }
    EXPECT_GT(answeredFor, 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, SampleDiscMadeAgain, ::testing::ValuesIn(TOOLS),
                         [](const ::testing::TestParamInfo<DISCTOOL>& info) { return info.param.m_name; });

TEST(SampleDiscSources, EveryDiscFileIsMadeByAToolOrIsAHandWrittenText)
{
    std::vector<bool> handWrittenFound(HAND_WRITTEN.size(), false);
    for (const std::string& file : FilesBelow(KORVAN_SAMPLE_DISC))
    {
        bool made = false;
        for (const DISCTOOL& tool : TOOLS)
            made = made || MatchesAny(tool.m_makes, file);
        bool handWritten = false;
        for (size_t i = 0; i < HAND_WRITTEN.size(); ++i)
            if (Matches(HAND_WRITTEN[i], file))
                handWritten = handWrittenFound[i] = true;
        if (handWritten)
        {
            EXPECT_FALSE(made) << file << " is listed as hand-written but a tool makes it";
            const std::string text = Contents(std::filesystem::path(KORVAN_SAMPLE_DISC) / file);
            EXPECT_EQ(text.find('\0'), std::string::npos) << file << " is hand-written but not text";
        }
        else
            EXPECT_TRUE(made) << file
                              << " is on the disc but no tool makes it and it is not a hand-written source";
    }
    for (size_t i = 0; i < HAND_WRITTEN.size(); ++i)
        EXPECT_TRUE(handWrittenFound[i])
            << HAND_WRITTEN[i] << " is listed as hand-written but not on the disc";
}
} // namespace

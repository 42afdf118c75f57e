// Damaged model files: every truncation of a good file in each layout, and a table of corrupt fields, log the
// reader's message and load nothing (no mesh, no tags, no pieces, no shader master made).
#include "ModelFixture.h"

namespace
{
// Damage is done to the bytes and not to the model: Rich gives a valid model, Bytes turns it into
// a file image in memory, and Load writes an image, altered or not, and tries it on a master made
// for that call.
class ModelDamageTest : public ModelTest
{
protected:
    // A model using every section: full materials with a layer, a tag, pieces.
    static modeltools::MODEL Rich()
    {
        modeltools::MODEL model = Quad(0, 0, 1, 1, 0, RVFColorLighted3D);
        model.m_materials[0].m_layers.resize(1);
        model.m_materials[0].m_layers[0].m_diffuseName = "bark.tpl";
        modeltools::TAG tag;
        tag.m_name = "top";
        model.m_tags.push_back(tag);
        model.m_pieces.resize(1);
        model.m_pieceFaces = {RenderFace{{0, 1, 2}}};
        model.m_extraVertices.resize(1);
        // A corner is a piece number and a vertex number. The first two take vertices 0 and 1 of
        // the quad for piece 0; the negative piece number of the third sends it to the extra
        // vertices, where 0 is the single one added above.
        model.m_corners = {RVMCORNERRECORD{0, 0}, RVMCORNERRECORD{0, 1}, RVMCORNERRECORD{-1, 0}};
        return model;
    }
    static std::vector<uint8_t> Bytes(const modeltools::MODEL& model, modeltools::LAYOUT layout)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
        // compile in a function that returns the bytes.
        EXPECT_TRUE(modeltools::WriteRvm(model, layout, &bytes, &error)) << error;
        return bytes;
    }
    // Loads the bytes as a new model: true when it loaded; `nothing` says that nothing was left behind.
    bool Load(const std::vector<uint8_t>& bytes, const std::string& name, bool* nothing)
    {
        WriteBytes("rvm/" + name + ".rvm", bytes);
        // Callers pass a different name for each file of a test. A master that has already loaded
        // refuses a second load, which would look like a rejected file.
        RenderVertexModelMASTER* master = NewModel(name.c_str(), ("rvm/" + name + ".rvm").c_str());
        // Counted after NewModel and before LoadModel, so that a difference can come only from
        // shader masters made during the load.
        const int shaders = g_SHADERManager->GetMasterCount();
        bool loaded = master->LoadModel(("rvm/" + name + ".rvm").c_str());
        *nothing = !master->GetRenderMesh() && master->GetTagCount() == 0 && master->GetPieceCount() == 0 &&
                   g_SHADERManager->GetMasterCount() == shaders;
        return loaded;
    }
};

TEST_F(ModelDamageTest, EveryTruncationOfEachLayoutLoadsNothing)
{
    struct LAYOUTCASE
    {
        const char* m_name;
        modeltools::LAYOUT m_layout;
        bool m_pieces;
    };
    for (LAYOUTCASE layout : {LAYOUTCASE{"portable", modeltools::LAYOUT_PORTABLE, true},
                              LAYOUTCASE{"bigendian", modeltools::LAYOUT_PORTABLE_BIGENDIAN, true},
                              LAYOUTCASE{"packed", modeltools::LAYOUT_PORTABLE_PACKED, true},
                              LAYOUTCASE{"native", modeltools::LAYOUT_WIINATIVE, false}})
    {
        modeltools::MODEL model = Rich();
        // The native case is written without pieces. The whole file must load first; otherwise the
        // failures below could have another cause than the cut.
        if (!layout.m_pieces)
            model.m_pieces.clear();
        const std::vector<uint8_t> whole = Bytes(model, layout.m_layout);
        bool nothing = false;
        ASSERT_TRUE(Load(whole, std::string(layout.m_name) + "_whole", &nothing)) << layout.m_name;
        // Sizes run from 0 to one byte short of the whole, so even a file missing just its last
        // byte must be refused.
        for (size_t size = 0; size < whole.size(); ++size)
        {
            ClearLog();
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
            const std::string name = std::string(layout.m_name) + "_" + std::to_string(size);
            EXPECT_FALSE(Load(cut, name, &nothing)) << name;
            EXPECT_TRUE(nothing) << name;
            // An empty file has no version to read and gets a message of its own. From one byte
            // on, the message must carry this file's name, so a line about another cut cannot
            // satisfy the check.
            const bool message = size == 0 ? Logged("Could not load render vertex model version")
                                           : CountLogged("LoadModel> rvm/" + name + ".rvm is damaged (") > 0;
            EXPECT_TRUE(message) << name;
        }
    }
}

TEST_F(ModelDamageTest, CorruptFieldsGiveTheirMessages)
{
    // One case overwrites m_bytes.size() bytes at m_offset of a good file. m_message is only a
    // part of the expected log line.
    struct CORRUPTION
    {
        const char* m_case;
        modeltools::LAYOUT m_layout;
        size_t m_offset;
        std::vector<uint8_t> m_bytes;
        const char* m_message;
    };
    const modeltools::MODEL rich = Rich();
    const std::vector<uint8_t> portable = Bytes(rich, modeltools::LAYOUT_PORTABLE);
    // Offsets in the portable file: header, one 40-byte material record and its 96-byte layer, 4 vertices of
    // 36 bytes, 2 faces, the range, the tag, the pieces section.
    const size_t faces = RVM::HEADER_SIZE + 40 + 96 + 4 * 36;
    // The tail is 2 faces of 6 bytes, a range of 4 and a tag of 80. The pieces section then holds
    // two 4-byte counts, one piece of 88 bytes, one face of 6, a 4-byte count and one extra vertex
    // of 84, which leads to the corners.
    const size_t pieces = faces + 12 + 4 + 80;
    const size_t corners = pieces + 8 + 88 + 6 + 4 + 84;
    // Values are little-endian here: {0xFF, 0x7F} asks for 32,767 vertices, and {0x56, 0x55, 0, 0}
    // is 21,846, one above the limit. Face index 4 is the first past vertices 0 to 3. Corners take
    // 3 bytes, so corners + 6 is the third one; {0xFF, 0, 1} makes it piece -1 with vertex 256,
    // where one extra vertex exists.
    const CORRUPTION table[] = {
        {"vertex format 99", modeltools::LAYOUT_PORTABLE, 1, {99}, "an unknown vertex format"},
        {"no material", modeltools::LAYOUT_PORTABLE, 5, {0}, "a material count outside 1 to 24"},
        {"25 materials", modeltools::LAYOUT_PORTABLE, 5, {25}, "a material count outside 1 to 24"},
        {"a negative material count", modeltools::LAYOUT_PORTABLE, 5, {0xF0}, "a material count outside 1 to 24"},
        {"more vertices than the file holds", modeltools::LAYOUT_PORTABLE, 6, {0xFF, 0x7F}, "cut off"},
        {"no faces", modeltools::LAYOUT_PORTABLE, 8, {0, 0}, "a model without vertices or without faces"},
        {"triangle strips", modeltools::LAYOUT_PORTABLE, 15, {0x10}, "Triangle strips is not supported"},
        {"a material name of 11 characters", modeltools::LAYOUT_PORTABLE, RVM::HEADER_SIZE, {11},
         "a material name has no valid length"},
        {"a layer count past the file", modeltools::LAYOUT_PORTABLE, RVM::HEADER_SIZE + 13, {120}, "cut off"},
        {"a face past the vertices", modeltools::LAYOUT_PORTABLE, faces, {4, 0}, "a face names a vertex past"},
        {"127 tags", modeltools::LAYOUT_PORTABLE, 10, {127}, "the tags are cut off"},
        {"97 pieces", modeltools::LAYOUT_PORTABLE, pieces, {97, 0, 0, 0}, "a piece count outside 1 to 96"},
        {"21,846 piece faces", modeltools::LAYOUT_PORTABLE, pieces + 4, {0x56, 0x55, 0, 0},
         "a piece-face count outside 1 to 21,845"},
        {"a corner of a missing piece", modeltools::LAYOUT_PORTABLE, corners, {5},
         "a piece corner names a piece or a vertex that does not exist"},
        {"a corner past the extra vertices", modeltools::LAYOUT_PORTABLE, corners + 6, {0xFF, 0, 1},
         "a piece corner names a piece or a vertex that does not exist"},
    };
    int n = 0;
    for (const CORRUPTION& c : table)
    {
        ClearLog();
        std::vector<uint8_t> bytes = portable;
        // Keeps the copy inside the buffer if the layout of Rich changes and the offsets above no
        // longer fit.
        ASSERT_LE(c.m_offset + c.m_bytes.size(), bytes.size()) << c.m_case;
        std::copy(c.m_bytes.begin(), c.m_bytes.end(), bytes.begin() + static_cast<long>(c.m_offset));
        bool nothing = false;
        EXPECT_FALSE(Load(bytes, "corrupt" + std::to_string(n++), &nothing)) << c.m_case;
        EXPECT_TRUE(nothing) << c.m_case;
        EXPECT_GT(CountLogged(c.m_message), 0) << c.m_case;
    }
}

TEST_F(ModelDamageTest, ConsoleNativeListsAreCheckedAgainstTheirArrays)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0, RVFColorLighted3D);
    const std::vector<uint8_t> native = Bytes(model, modeltools::LAYOUT_WIINATIVE);
    RVMFILE file;
    ASSERT_EQ(ParseRvmFile(native.data(), native.size(), file, nullptr), RVMPARSE_OK);
    // The display lists end the file, so their start is found from the back. The 4 bytes before
    // them hold the size of the one list.
    const size_t list = native.size() - file.m_wii.m_lists.size();
    const size_t subHeader = RVM::HEADER_SIZE;
    struct CORRUPTION
    {
        const char* m_case;
        size_t m_offset;
        std::vector<uint8_t> m_bytes;
        const char* m_message;
    };
    // Native numbers are big-endian: {0x40, 0} claims 16,384 vertices and {0, 0, 1, 0} is 256. A
    // list is a command byte, a two-byte count and then the indices, so list + 3 is the first
    // position index, and 4 is one past the quad's last. The array offsets follow the 14-byte
    // sub-header and one 40-byte material record.
    const CORRUPTION table[] = {
        {"an index past its array", list + 3, {4}, "an index past its array"},
        {"an unknown command", list, {0x42}, "a bad command"},
        {"more vertices than the list holds", list + 1, {0x40, 0}, "a bad command or an index"},
        {"a list longer than the file", list - 4, {0, 0, 1, 0}, "the display lists are cut off"},
        {"an array past the vertex data", subHeader + 14 + 40, {0, 0, 1, 0}, "an array lies outside"},
        {"an offset count that differs", subHeader + 12, {0, 2}, "the offset count differs"},
        {"no positions", subHeader + 2, {0, 0}, "a model without positions"},
    };
    int n = 0;
    for (const CORRUPTION& c : table)
    {
        ClearLog();
        std::vector<uint8_t> bytes = native;
        std::copy(c.m_bytes.begin(), c.m_bytes.end(), bytes.begin() + static_cast<long>(c.m_offset));
        bool nothing = false;
        EXPECT_FALSE(Load(bytes, "corrupt" + std::to_string(n++), &nothing)) << c.m_case;
        EXPECT_TRUE(nothing) << c.m_case;
        EXPECT_GT(CountLogged(c.m_message), 0) << c.m_case;
    }
}
} // namespace

// The extended animation file and the skeleton file from memory: the version window, the flags word, the
// root-motion table, the error codes, and reads bounded by the buffer's size.
#include <gtest/gtest.h>

#include <cal3d/error.h>

#include "CalFiles.h"
#include "animation/cal/loader.h"

namespace
{
// One bone moving from x 0 at 0 s to x 3 at 1 s. The version test looks for exactly these two keys
// after loading, so changing them means changing its expectations.
const std::vector<std::vector<TESTKEY>> ONE_TRACK = {{{0, 0, 0, 0}, {1, 3, 0, 0}}};

// Loads a file on construction and releases the animation on destruction, so a test can leave
// early without leaking. It must not be copied, since both objects would release the same
// animation.
struct LOADED
{
    explicit LOADED(const std::string& file)
        : m_animation(KorvanCal::CalLoader::loadCoreAnimation(file.data(), file.size(), nullptr)),
          m_error(CalError::getLastErrorCode())
    {
    }
    ~LOADED() { KorvanCal::CalCoreAnimation::Release(m_animation); }
    // A missing table counts as 0, so this does not tell it apart from an empty one.
    size_t Samples() const
    {
        const KorvanCal::TranslationDeltaTable* table =
            KorvanCal::CalCoreAnimation::GetTranslationDeltas(m_animation);
        return table ? table->size() : 0;
    }
    // Declared before m_error on purpose: members are initialised in declaration order, and the
    // error code has to be read after the load that sets it.
    CalCoreAnimation* m_animation;
    CalError::Code m_error;
};

TEST(CalLoader, VersionsAndFlags)
{
    // Versions 699 to 1010 load, both ends included. Bit 1 alone decides whether a sample table
    // follows: 3 | 8 is 11, which has it set, so three samples are read and the other bits make no
    // difference here.
    struct CASE
    {
        int version, flags;
        std::vector<TESTKEY> samples;
        bool loads;
        size_t samplesRead;
    } cases[] = {
        {698, 0, {}, false, 0},
        {699, 0, {}, true, 0},
        {1000, 2, {{0, 1, 2, 3}}, true, 0}, // no flags word below 1001: bit 1 cannot be set
        {1001, 0, {}, true, 0},
        {1001, 1, {}, true, 0}, // bit 0 only: no count follows
        {1001, 2, {}, true, 0}, // a count of 0
        {1001, 3 | 8, {{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 2, 0, 0}}, true, 3},
        {1010, 2, {{0, 0, 0, 0}}, true, 1},
        {1011, 0, {}, false, 0},
    };
    for (const CASE& c : cases)
    {
        // Version 1000 has no flags word: the writer leaves it out and with it the samples.
        LOADED loaded(AnimationFile(c.version, c.version > 1000 ? c.flags : 0, c.samples, 1.0f, ONE_TRACK));
        EXPECT_EQ(loaded.m_animation != nullptr, c.loads) << c.version << " flags " << c.flags;
        if (!c.loads)
        {
            // A refused file leaves a null animation, so the checks further down must be skipped.
            EXPECT_EQ(loaded.m_error, CalError::INCOMPATIBLE_FILE_VERSION) << c.version;
            continue;
        }
        EXPECT_EQ(loaded.Samples(), c.samplesRead) << c.version << " flags " << c.flags;
        // The duration and the tracks lie behind the optional flags word and table. If either were
        // misread, the following fields would shift and these values would come out wrong.
        EXPECT_FLOAT_EQ(loaded.m_animation->getDuration(), 1.0f);
        ASSERT_EQ(loaded.m_animation->getTrackCount(), 1u);
        CalCoreTrack* track = loaded.m_animation->getCoreTrack(0);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->getCoreKeyframeCount(), 2);
        EXPECT_FLOAT_EQ(track->getCoreKeyframe(1)->getTranslation().x, 3.0f);
        EXPECT_FLOAT_EQ(track->getCoreKeyframe(1)->getTime(), 1.0f);
    }
}

TEST(CalLoader, RootMotionSamplesAreKeptInTheFilesAxes)
{
    LOADED loaded(AnimationFile(1001, 2, {{0, 0, 0, 0}, {2, 4, -6, 8}}, 2.0f, ONE_TRACK));
    ASSERT_NE(loaded.m_animation, nullptr);
    // Halfway between the samples at 0 s and 2 s, so each component is half of (4, -6, 8), with
    // order and signs unchanged.
    CalVector at = KorvanCal::CalCoreAnimation::getTranslationDelta(loaded.m_animation, 1.0f);
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_FLOAT_EQ(at.y, -3.0f);
    EXPECT_FLOAT_EQ(at.z, 4.0f);
}

TEST(CalLoader, RefusalsCarryTheLibrarysErrorCodes)
{
    std::string badMagic = AnimationFile(1000, 0, {}, 1.0f, ONE_TRACK);
    badMagic[1] = 'X';
    LEWRITER noTracks;
    // Version 1000 has no flags word, so these hand-written files go straight from the version to
    // the duration.
    noTracks.Bytes("CAF", 4).Int(1000).Float(1.0f).Int(0);
    LEWRITER badBone;
    // One track for bone -1 that announces one key, after which the file ends.
    badBone.Bytes("CAF", 4).Int(1000).Float(1.0f).Int(1).Int(-1).Int(1);
    LEWRITER noKeys;
    // A valid bone, but a track with no keys, which is refused as well.
    noKeys.Bytes("CAF", 4).Int(1000).Float(1.0f).Int(1).Int(0).Int(0);
    // A duration of zero or less has a code of its own; the other damage in this table is reported
    // as a bad file format.
    struct CASE
    {
        std::string file;
        CalError::Code code;
    } cases[] = {
        {"", CalError::INVALID_FILE_FORMAT},
        {badMagic, CalError::INVALID_FILE_FORMAT},
        {AnimationFile(1000, 0, {}, 0.0f, ONE_TRACK), CalError::INVALID_ANIMATION_DURATION},
        {AnimationFile(1000, 0, {}, -1.0f, ONE_TRACK), CalError::INVALID_ANIMATION_DURATION},
        {noTracks.m_bytes, CalError::INVALID_FILE_FORMAT},
        {badBone.m_bytes, CalError::INVALID_FILE_FORMAT},
        {noKeys.m_bytes, CalError::INVALID_FILE_FORMAT},
    };
    for (const CASE& c : cases)
    {
        LOADED loaded(c.file);
        EXPECT_EQ(loaded.m_animation, nullptr) << c.file.size();
        EXPECT_EQ(loaded.m_error, c.code) << c.file.size();
    }
}

TEST(CalLoader, EveryCutOfAFileIsRefusedWithoutReadingPastIt)
{
    // Flag 2 puts the flags word, the sample count and the table into the file, so cuts fall
    // inside those too. The file has 128 bytes: 48 up to the end of the samples, 8 for duration
    // and track count, 72 for the track. Sizes 0 to 127 are tried.
    std::string file = AnimationFile(1001, 2, {{0, 0, 0, 0}, {1, 1, 0, 0}}, 1.0f, ONE_TRACK);
    for (size_t size = 0; size < file.size(); ++size)
    {
        // A copy of exactly that many bytes, so that the sanitizer sees any read past it.
        std::vector<char> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        CalCoreAnimation* animation =
            KorvanCal::CalLoader::loadCoreAnimation(cut.data(), cut.size(), nullptr);
        EXPECT_EQ(animation, nullptr) << size;
        // Null when the test passes; if a cut did load, this frees it.
        KorvanCal::CalCoreAnimation::Release(animation);
    }
    // A sample count far beyond the file reads what is there and fails on the duration.
    LEWRITER huge;
    // The count announces 2147483647 samples, but only one, of 16 bytes, follows. Memory reserved
    // from the count alone would come to about 34 GB.
    huge.Bytes("CAF", 4).Int(1001).Int(2).Int(0x7FFFFFFF).Float(0).Float(0).Float(0).Float(0);
    EXPECT_EQ(LOADED(huge.m_bytes).m_animation, nullptr);
}

TEST(CalLoader, SkeletonVersionWindowAndCuts)
{
    // Skeletons have the same window as animations, 699 to 1010 with both ends included.
    for (int version : {698, 699, 1000, 1010, 1011, 1100})
    {
        std::string file = SkeletonFile(version, 3);
        CalCoreSkeleton* skeleton = KorvanCal::CalLoader::loadCoreSkeleton(file.data(), file.size());
        bool inside = version >= 699 && version <= 1010;
        EXPECT_EQ(skeleton != nullptr, inside) << version;
        if (!inside)
        {
            EXPECT_EQ(CalError::getLastErrorCode(), CalError::INCOMPATIBLE_FILE_VERSION);
        }
        if (skeleton)
        {
            EXPECT_EQ(skeleton->getVectorCoreBone().size(), 3u);
            // The file is a chain, so bone 2 hangs on bone 1.
            EXPECT_EQ(skeleton->getCoreBone(2)->getParentId(), 1);
            EXPECT_EQ(skeleton->getCoreBone(1)->getName(), "bone1");
            // The loader hands out a raw pointer, so the test drops the reference itself.
            cal3d::explicitDecRef(skeleton);
        }
    }
    // Bones whose parents and children disagree, point outside the skeleton or run in a circle.
    auto bones = [](std::initializer_list<std::pair<int, std::vector<int>>> list)
    {
        LEWRITER w;
        w.Bytes("CSF", 4).Int(1000).Int(static_cast<int32_t>(list.size()));
        for (const auto& bone : list)
        {
            w.String("b");
            // Two groups of three translation and four rotation floats. Indices 6 and 13 are the
            // last rotation component of each group, and 1 there makes both rotations the
            // identity.
            for (int f = 0; f < 14; ++f)
                w.Float(f == 6 || f == 13 ? 1.0f : 0.0f);
            w.Int(bone.first).Int(static_cast<int32_t>(bone.second.size()));
            for (int child : bone.second)
                w.Int(child);
        }
        return w.m_bytes;
    };
    // In order: a child 5 that does not exist; bone 1 listed as a child but naming no father; bone
    // 1 naming father 0, which does not list it; two bones that are each other's father; and a
    // father 7 that does not exist.
    for (const std::string& file :
         {bones({{-1, {5}}}), bones({{-1, {1}}, {-1, {}}}), bones({{-1, {}}, {0, {}}}),
          bones({{1, {1}}, {0, {0}}}), bones({{7, {}}})})
    {
        EXPECT_EQ(KorvanCal::CalLoader::loadCoreSkeleton(file.data(), file.size()), nullptr);
        EXPECT_EQ(CalError::getLastErrorCode(), CalError::INVALID_FILE_FORMAT);
    }
    EXPECT_NE(bones({{-1, {1}}, {0, {}}}), "");

    std::string file = SkeletonFile(1000, 3);
    // Stops one short of the full size, because the whole file of 242 bytes would load.
    for (size_t size = 0; size < file.size(); ++size)
    {
        // Holds exactly the cut bytes, so a read past them leaves the allocation instead of
        // landing in the rest of the file.
        std::vector<char> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        CalCoreSkeleton* skeleton = KorvanCal::CalLoader::loadCoreSkeleton(cut.data(), cut.size());
        EXPECT_EQ(skeleton, nullptr) << size;
        if (skeleton)
            cal3d::explicitDecRef(skeleton);
    }
}
} // namespace

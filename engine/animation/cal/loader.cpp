// The bounded buffer source, the version window and the extended animation reader.
#include "animation/cal/loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <cal3d/coreanimation.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/coretrack.h>
#include <cal3d/error.h>
#include <cal3d/loader.h>

#include "animation/cal/coreanimation.h"
#include "animation/cal/global.h"

namespace KorvanCal
{
// Only records the library error and leaves m_failed alone; the reads set that flag themselves.
void CalBufferSource::setError() const
{
    CalError::setLastError(CalError::NULL_BUFFER, __FILE__, __LINE__);
}

// A read is all or nothing: a failed one copies no bytes and leaves m_offset where it was. The
// length is compared with the bytes left, not added to the offset, so a huge length cannot
// overflow; m_offset never passes m_size, so the subtraction cannot wrap. With size 10 and offset
// 8, a length of 4 exceeds the 2 left and fails, as does each read after it.
bool CalBufferSource::readBytes(void* buffer, int length)
{
    if (m_failed || length < 0 || !buffer || static_cast<std::size_t>(length) > m_size - m_offset)
    {
        m_failed = true;
        return false;
    }
    std::memcpy(buffer, m_buffer + m_offset, static_cast<std::size_t>(length));
    m_offset += static_cast<std::size_t>(length);
    return true;
}

// Builds the value by shifts, so the result does not depend on the byte order of the machine: the
// bytes F2 03 00 00 give 1010. On failure the caller's value is left unchanged.
bool CalBufferSource::readInteger(int& value)
{
    unsigned char bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    value = static_cast<int>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool CalBufferSource::readFloat(float& value)
{
    int bits;
    if (!readInteger(bits))
        return false;
    // Copies the bit pattern; a cast from int would convert the number instead.
    std::memcpy(&value, &bits, 4);
    return true;
}

bool CalBufferSource::readString(std::string& value)
{
    int length;
    // The length is tested against the bytes left before the text is touched, and a negative one
    // is refused before the cast could turn it into a huge size.
    if (!readInteger(length) || length < 0 || static_cast<std::size_t>(length) > m_size - m_offset)
    {
        m_failed = true;
        return false;
    }
    const char* text = reinterpret_cast<const char*>(m_buffer + m_offset);
    value.assign(text, strnlen(text, static_cast<std::size_t>(length)));
    // Skips the whole stored length, even when the text ended earlier: length 6 over "hip", a zero
    // and two more bytes yields "hip" but moves on by 6, so the next field is read from its own
    // start.
    m_offset += static_cast<std::size_t>(length);
    return true;
}

namespace
{
bool InVersionWindow(int version)
{
    // Both ends belong to the window: 699 and 1010 pass, 698 and 1011 fail.
    return version >= EARLIEST_FILE_VERSION && version <= LATEST_FILE_VERSION;
}

// Magic and version: error 5 for a wrong or missing magic, 16 for a version outside the window.
bool ReadHeader(::CalDataSource& source, const char magic[4], int& version)
{
    char bytes[4];
    if (!source.readBytes(bytes, 4) || std::memcmp(bytes, magic, 4) != 0)
    {
        CalError::setLastError(CalError::INVALID_FILE_FORMAT, __FILE__, __LINE__);
        return false;
    }
    // A file cut right after the magic also ends here, so it reports the version error and not the
    // format error.
    if (!source.readInteger(version) || !InVersionWindow(version))
    {
        CalError::setLastError(CalError::INCOMPATIBLE_FILE_VERSION, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// Reads eight floats in file order: time, translation x, y, z, then rotation x, y, z, w. The
// keyframe is made only after all of them have arrived, so a cut file leaves nothing to free.
CalCoreKeyframe* ReadKeyframe(::CalDataSource& source)
{
    float values[8];
    for (float& value : values)
    {
        if (!source.readFloat(value))
        {
            CalError::setLastError(CalError::INVALID_FILE_FORMAT, __FILE__, __LINE__);
            return nullptr;
        }
    }
    CalCoreKeyframe* keyframe = new CalCoreKeyframe();
    keyframe->create();
    keyframe->setTime(values[0]);
    keyframe->setTranslation(CalVector(values[1], values[2], values[3]));
    keyframe->setRotation(CalQuaternion(values[4], values[5], values[6], values[7]));
    return keyframe;
}

// A track: core bone id (0 or above), keyframe count (above 0), the keyframes. Error 5 when cut or wrong.
CalCoreTrack* ReadTrack(::CalDataSource& source)
{
    int boneId;
    int count;
    if (!source.readInteger(boneId) || boneId < 0 || !source.readInteger(count) || count <= 0)
    {
        CalError::setLastError(CalError::INVALID_FILE_FORMAT, __FILE__, __LINE__);
        return nullptr;
    }
    CalCoreTrack* track = new CalCoreTrack();
    track->create();
    track->setCoreBoneId(boneId);
    for (int i = 0; i < count; ++i)
    {
        CalCoreKeyframe* keyframe = ReadKeyframe(source);
        if (!keyframe)
        {
            // ReadKeyframe has already set the error; the half-filled track is discarded here, so
            // the caller gets a complete track or null.
            track->destroy();
            delete track;
            return nullptr;
        }
        track->addCoreKeyframe(keyframe);
    }
    return track;
}

// The bones of a skeleton file after its header, read as the library reads them, with parents and children
// that name bones of the skeleton and agree with each other, without cycles: the library poses the skeleton
// recursively as soon as it has read it, so a file that fails here never reaches it.
bool IsBoneTree(::CalDataSource& source)
{
    int count = 0;
    if (!source.readInteger(count) || count <= 0)
        return false;
    // Both lists grow with the bones actually read and are not sized from count, so a large count
    // in a short file fails at a read instead of reserving memory for it.
    std::vector<int> parents;
    std::vector<std::vector<int>> children;
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        float value;
        int parent = 0;
        int childCount = 0;
        if (!source.readString(name))
            return false;
        // The values are dropped; reading them only brings the source to the parent id.
        for (int f = 0; f < 14; ++f)
            if (!source.readFloat(value))
                return false;
        if (!source.readInteger(parent) || !source.readInteger(childCount) || childCount < 0)
            return false;
        parents.push_back(parent);
        children.emplace_back();
        for (int c = 0; c < childCount; ++c)
        {
            int child = 0;
            if (!source.readInteger(child))
                return false;
            children.back().push_back(child);
        }
    }
    // Every parent in range first: the chain walks below follow parents of other bones.
    for (int i = 0; i < count; ++i)
    {
        const int parent = parents[static_cast<std::size_t>(i)];
        // A parent of -1 marks a root, and several roots are accepted; a bone that is its own
        // parent is not.
        if (parent < -1 || parent >= count || parent == i)
            return false;
    }
    for (int i = 0; i < count; ++i)
    {
        int parent = parents[static_cast<std::size_t>(i)];
        // The links must agree both ways. Here each listed child has to name this bone as its
        // parent; below, the parent has to list this bone exactly once, so a duplicate entry is
        // refused too.
        for (int child : children[static_cast<std::size_t>(i)])
        {
            if (child < 0 || child >= count || parents[static_cast<std::size_t>(child)] != i)
                return false;
        }
        if (parent >= 0)
        {
            const std::vector<int>& siblings = children[static_cast<std::size_t>(parent)];
            if (std::count(siblings.begin(), siblings.end(), i) != 1)
                return false;
        }
        // A parent chain longer than the bone count runs in a circle.
        int steps = 0;
        // With 3 bones in a line, the last one takes 2 steps to leave at -1. If two of them name
        // each other, the walk goes on until steps is 4, above the count, and the file is refused.
        for (int at = parent; at >= 0 && steps <= count; at = parents[static_cast<std::size_t>(at)])
            ++steps;
        if (steps > count)
            return false;
    }
    return true;
}

::CalCoreAnimation* Refuse(::CalCoreAnimation* animation, CalError::Code code)
{
    // OK means that the reader below has already set an error, which must not be overwritten.
    if (code != CalError::OK)
        CalError::setLastError(code, __FILE__, __LINE__);
    CalCoreAnimation::Release(animation);
    return nullptr;
}
} // namespace

::CalCoreAnimation* CalLoader::loadCoreAnimation(const void* buffer, std::size_t size,
                                                 ::CalCoreSkeleton* skeleton)
{
    // A null buffer becomes an empty source, so the header read fails with the format error before
    // the pointer is used.
    CalBufferSource source(buffer, buffer ? size : 0);
    return loadCoreAnimation(source, skeleton);
}

::CalCoreAnimation* CalLoader::loadCoreAnimation(::CalDataSource& source, ::CalCoreSkeleton*)
{
    int version = 0;
    if (!ReadHeader(source, cal3d::ANIMATION_FILE_MAGIC, version))
        return nullptr;
    ::CalCoreAnimation* animation = new ::CalCoreAnimation();
    if (!animation)
    {
        CalError::setLastError(CalError::MEMORY_ALLOCATION_FAILED, __FILE__, __LINE__);
        return nullptr;
    }
    // Taken before the first possible Refuse, which releases this reference; on success the same
    // reference passes to the caller.
    cal3d::explicitIncRef(animation);

    int flags = 0;
    // Up to version 1000 the duration follows the version directly, so reading a flags word there
    // would swallow it.
    if (HasFlags(version) && !source.readInteger(flags))
        flags = 0;
    // The constant is a bit number, not a mask: flags of 2 announce the table, flags of 1 do not.
    if (HasFlag(flags, FLAG_TRANSLATION_DELTAS))
    {
        // A cut table keeps what was read; the reads after it then fail on their own.
        TranslationDeltaTable table;
        int count = 0;
        // If this read fails, count stays 0 and the loop does not run.
        source.readInteger(count);
        for (int i = 0; i < count; ++i)
        {
            CalTranslationDeltaInfo sample;
            if (!source.readFloat(sample.time) || !source.readFloat(sample.x) ||
                !source.readFloat(sample.y) || !source.readFloat(sample.z))
                break;
            table.push_back(sample);
        }
        CalCoreAnimation::SetTranslationDeltas(animation, table);
    }

    float duration = 0.0f;
    if (!source.readFloat(duration))
        return Refuse(animation, CalError::INVALID_FILE_FORMAT);
    // Written as a negated test so that NaN is refused along with zero and negative durations.
    if (!(duration > 0.0f))
        return Refuse(animation, CalError::INVALID_ANIMATION_DURATION);
    animation->setDuration(duration);

    int trackCount = 0;
    if (!source.readInteger(trackCount) || trackCount <= 0)
        return Refuse(animation, CalError::INVALID_FILE_FORMAT);
    for (int i = 0; i < trackCount; ++i)
    {
        CalCoreTrack* track = ReadTrack(source);
        if (!track)
            return Refuse(animation, CalError::OK);
        animation->addCoreTrack(track);
    }
    return animation;
}

::CalCoreSkeleton* CalLoader::loadCoreSkeleton(const void* buffer, std::size_t size)
{
    // The file is walked twice: this source is used up by the checks, and the library then gets a
    // fresh one that starts at the magic again.
    CalBufferSource check(buffer, buffer ? size : 0);
    int version = 0;
    if (!ReadHeader(check, cal3d::SKELETON_FILE_MAGIC, version))
        return nullptr;
    if (!IsBoneTree(check))
    {
        CalError::setLastError(CalError::INVALID_FILE_FORMAT, __FILE__, __LINE__);
        return nullptr;
    }
    CalBufferSource source(buffer, size);
    CalCoreSkeletonPtr skeleton = ::CalLoader::loadCoreSkeleton(source);
    if (!skeleton)
        return nullptr;
    // The smart pointer gives up its own reference on return, so the caller's has to be added
    // first.
    return cal3d::explicitIncRef(skeleton.get());
}
} // namespace KorvanCal

// Reading skeleton and animation files from memory: a data source that knows its length, the version window
// 699 to 1010 of both files, and the extended animation reader (a flags word from version 1001 on, and a
// root-motion table when flags bit 1 is set). Failures set the library's last error and give null.
#pragma once

#include <cstddef>
#include <string>

#include <cal3d/datasource.h>

class CalCoreAnimation;
class CalCoreSkeleton;

namespace KorvanCal
{
// Little-endian reads over a buffer of known size; a read past its end fails and leaves the source failed.
class CalBufferSource : public ::CalDataSource
{
public:
    CalBufferSource(const void* buffer, std::size_t size)
        : m_buffer(static_cast<const unsigned char*>(buffer)), m_size(size)
    {
    }

    bool ok() const override { return !m_failed; }
    void setError() const override;
    bool readBytes(void* buffer, int length) override;
    bool readFloat(float& value) override;
    bool readInteger(int& value) override;
    // A 32-bit length, then that many bytes; the text ends at the first zero byte.
    bool readString(std::string& value) override;

private:
    const unsigned char* m_buffer;
    std::size_t m_size;
    std::size_t m_offset = 0;
    bool m_failed = false;
};

class CalLoader
{
public:
    // The animation file's bytes; the skeleton, when given, is that of the model the animation plays on.
    // The result holds one reference, the caller's (release it with CalCoreAnimation::Release).
    static ::CalCoreAnimation* loadCoreAnimation(const void* buffer, std::size_t size,
                                                 ::CalCoreSkeleton* skeleton);
    static ::CalCoreAnimation* loadCoreAnimation(::CalDataSource& source, ::CalCoreSkeleton* skeleton);
    // The library's skeleton reader after the version check and a check that the bones form a tree (the
    // library poses what it read at once); the result holds one reference, the caller's.
    static ::CalCoreSkeleton* loadCoreSkeleton(const void* buffer, std::size_t size);
};
} // namespace KorvanCal

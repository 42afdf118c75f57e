// The texel addresses a packed shader found for its samples in a tile, kept across draws (GXPackedPlan.cpp).
#pragma once

#include "gx/GXLanes.h"
#include "gx/GXTexture.h"
#include "host/HostAllocator.h"

#if defined(__SSE2__)

#include <memory>

namespace gx
{

// The widest run of pixels a packed shader is given: a tile's width (tiles are square).
constexpr int PACKED_RUN_COLUMNS = 32;
constexpr int PACKED_PLAN_TILES = ((GX_EFB_WIDTH + PACKED_RUN_COLUMNS - 1) / PACKED_RUN_COLUMNS) *
                                  ((GX_EFB_HEIGHT + PACKED_RUN_COLUMNS - 1) / PACKED_RUN_COLUMNS);

// Everything a shader's texel addresses at a pixel follow from but its columns in the tile and the offsets
// samples' texels: the group size, the triangle (which tells a tile's triangles apart) and its origin, the
// planes of the coordinates the samples read, the samples with each one's read form and the size, format
// and wraps of its map's level 0. Compared byte for byte (set up from a zeroed value: no padding differs).
struct PackedPlanShape
{
    int m_lanes;
    int32_t m_corners[6];
    float m_originX, m_originY;
    float m_coords[GX_MAX_TEXCOORD][9]; // s, t and q planes
    int m_sampleCount;
    PackedSample m_samples[PACKED_MAX_SAMPLES];
    int m_forms[PACKED_MAX_SAMPLES];
    struct Level
    {
        uint32_t m_format;
        uint16_t m_width, m_height;
        uint8_t m_wrapS, m_wrapT;
    } m_levels[PACKED_MAX_SAMPLES];
};

// The most bytes of offsets texels a plan keeps and compares (the film's two tables, decoded, take 3,072).
constexpr uint32_t PACKED_PLAN_MAX_TEXEL_BYTES = 4096;

// The level 0 texels an offsets sample reads: its decoded texels, or the bytes of a level read in place.
struct PackedPlanTexels
{
    const uint8_t* m_bytes;
    uint32_t m_size;
};

// A shape with the offsets samples' texels (one after another), made once for every shader that finds the
// same and never changed: a triangle's shaders compare theirs with one copy, and their tiles' plans tell
// keys apart by their address.
struct PackedPlanKey
{
    PackedPlanShape m_shape;
    HOSTVECTOR<uint8_t> m_texels;

    // The key kept for `shape` and `texels`, made if no kept key holds the same (the last few are kept).
    static std::shared_ptr<const PackedPlanKey> Find(const PackedPlanShape& shape, const PackedPlanTexels* texels,
                                                     int texelCount);
};

// A shader's texel addresses, a row of the tile and a group at a time: for each sample read a group, the
// byte offset in its I8 level of the group's first texel, and how the group's texels are the bytes from
// there (Run). A row holds them when every sample of each of its groups read one of those runs at the
// group's drawn pixels (a run's last group may draw fewer than its lanes); its other rows are read as the
// samples' forms read them.
class PackedPlan
{
public:
    static constexpr int ROWS = PACKED_RUN_COLUMNS;
    static constexpr int GROUPS = PACKED_RUN_COLUMNS / 8;

    // The plan of tile `tile` for `key` and the runs' `columns` from `firstColumn`: the one made before for
    // the same (its rows kept), else a new one without rows in place of the tile's oldest.
    static PackedPlan& Find(int tile, const std::shared_ptr<const PackedPlanKey>& key, int firstColumn,
                            int columns, int readsAGroup);

    // How a group's texels follow from its first one's byte: one a pixel, one for two pixels, or one for two
    // pixels from the second of a pair (a run that starts at an odd column).
    enum Run : uint32_t
    {
        EACH = 0,
        PAIRED = 1,
        PAIRED_FROM_SECOND = 2,
    };
    // The bytes a group of `lanes` reads from its first for each run.
    static constexpr int RunBytes(int lanes, Run run)
    {
        return run == EACH ? lanes : (run == PAIRED ? lanes / 2 : lanes / 2 + 1);
    }
    // A read: the offset of the first texel << 2 | its run.
    static uint32_t Read(int first, Run run) { return static_cast<uint32_t>(first) << 2 | run; }
    // A group's texels of I8 level `level` as read `read` gives them, zero-extended to 16-bit lanes; the line
    // after the first is prefetched (the groups to the right, the next tiles', read it next).
    template <class L> static typename L::Int Texels(const uint8_t* level, uint32_t read)
    {
        constexpr int HALF = L::COUNT / 2;
        const uint8_t* from = level + (read >> 2);
        _mm_prefetch(reinterpret_cast<const char*>(from) + 64, _MM_HINT_T0);
        switch (read & 3)
        {
        case EACH: return L::Packs32(L::Bytes(from), L::Bytes(from + HALF));
        case PAIRED: return L::Packs32(L::PairedBytes(from), L::PairedBytes(from + HALF / 2));
        default: return L::Packs32(L::PairedBytesFromSecond(from), L::PairedBytesFromSecond(from + HALF / 2));
        }
    }
    // Whether row `row` holds the reads of the groups of a run of the columns [start, end).
    bool Holds(int row, int start, int end) const
    {
        return m_rowStart[row] == start && m_rowEnd[row] >= end && m_rowComplete[row];
    }
    // A group's reads, one a sample read a group in the shader's order.
    const uint32_t* Reads(int row, int group) const { return m_reads + row * m_readsARow + group * m_readsAGroup; }
    // A row's reads are kept from a run's start; a group's reads are kept in order, and a group left out
    // or read otherwise leaves the row without them.
    void StartRow(int row, int start)
    {
        m_rowStart[row] = static_cast<int16_t>(start);
        m_rowEnd[row] = static_cast<int16_t>(start);
        m_rowGroups[row] = 0;
        m_rowComplete[row] = true;
    }
    uint32_t* GroupReads(int row, int group) { return m_reads + row * m_readsARow + group * m_readsAGroup; }
    // Group `group`'s reads kept, its drawn pixels ending at column `end`.
    void KeepGroup(int row, int group, bool runs, int end)
    {
        m_rowComplete[row] = m_rowComplete[row] && runs && group == m_rowGroups[row];
        m_rowGroups[row] = static_cast<uint8_t>(group + 1);
        m_rowEnd[row] = static_cast<int16_t>(end);
    }

private:
    std::shared_ptr<const PackedPlanKey> m_key;
    int m_firstColumn = 0, m_columns = 0;
    int16_t m_rowStart[ROWS];     // -1: no reads kept
    int16_t m_rowEnd[ROWS];       // the column after the last pixel whose reads were kept
    uint8_t m_rowGroups[ROWS];
    bool m_rowComplete[ROWS];
    // The rows' reads one after another, as many as a row's groups read (the rows a frame draws in a few cache
    // lines).
    int m_readsAGroup = 0, m_readsARow = 0;
    uint32_t m_reads[ROWS * GROUPS * PACKED_MAX_SAMPLES];
};

} // namespace gx

#endif

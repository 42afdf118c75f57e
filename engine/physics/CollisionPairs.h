// The collision pass's pair finder: of the registered primitives (given in list order, newest first, as flat
// entries) it finds the pairs the pass must look at, in the order of the plain walk over every pair (the
// first index, then the second). A pair is left out only when the pass would do nothing with it: its groups
// and masks select neither side, both hang on one actor, or it takes part in the world test only and the
// world boxes of two bounded primitives are apart. The primitives are classed by (group, mask), only classes
// whose groups and masks meet are paired, and within such a pair of classes the bounded world primitives are
// swept along one axis; unbounded ones (planes, custom colliders) and the screen tests meet every primitive
// of the other class.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/SafeId.h"

// One registered primitive as the pass sees it.
struct COLLISIONPAIRENTRY
{
    int m_group;
    int m_mask;
    SAFEID m_actor;
    // The tests it takes part in.
    bool m_world;
    bool m_screen;
    // With a world box (m_min, m_max) that holds every point its tests can touch.
    bool m_bounded;
    float m_min[3];
    float m_max[3];
};

class COLLISIONPAIRS
{
public:
    // Fills `pairs` with (a << 32) | b, a < b the entries' indices, ascending and each pair once.
    void Find(const std::vector<COLLISIONPAIRENTRY>& entries, std::vector<uint64_t>& pairs);

private:
    // The entries of one (group, mask): all world ones in index order, the unbounded world ones, the bounded
    // world ones by the low end of their box on the sweep axis, and the screen ones.
    struct CLASS
    {
        int m_group;
        int m_mask;
        std::vector<int> m_world;
        std::vector<int> m_unbounded;
        std::vector<int> m_swept;
        std::vector<int> m_screen;
    };

    void Emit(int a, int b);
    void Sweep(const std::vector<int>& first, const std::vector<int>& second);
    void SweepOne(const std::vector<int>& members);
    void PairAll(const std::vector<int>& first, const std::vector<int>& second);
    bool BoxesMeet(int a, int b) const;

    const std::vector<COLLISIONPAIRENTRY>* m_entries = nullptr;
    std::vector<uint64_t>* m_pairs = nullptr;
    int m_axis = 0;
    std::vector<CLASS> m_classes;
    int m_classesUsed = 0;
    std::unordered_map<uint64_t, int> m_classOf;
    std::vector<int> m_classOfEntry;
    // The bounded world entries with the low ends of their boxes on the sweep axis (as keys that order like
    // the numbers), to be sorted by them.
    struct SWEEPSTART
    {
        uint32_t m_key;
        int m_index;
    };
    void SortStarts();
    std::vector<SWEEPSTART> m_order;
    std::vector<SWEEPSTART> m_sortScratch;
    std::vector<uint32_t> m_sortCounts;
    std::vector<int> m_active[2];
};

// The collision pass's pair finder: classes by group and mask, a sweep along one axis within each pair of
// classes that select each other, and the found pairs put back into the plain walk's order.
#include "physics/CollisionPairs.h"

#include <algorithm>
#include <cstring>

namespace
{
// The group takes the upper 32 bits and the mask the lower 32. Both pass through uint32_t first,
// since a negative mask widened directly would fill the group's half with ones: group 1 with mask
// -1 gives 0x00000001FFFFFFFF.
uint64_t ClassKey(int group, int mask)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(group)) << 32) | static_cast<uint32_t>(mask);
}

// The bits of a number, turned so that they order as the number does (the bounded entries' numbers are all
// finite).
uint32_t OrderedKey(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Positive numbers already order by their bits, so setting the sign bit only lifts them above
    // the negatives. A negative's bits grow as its value falls, so they are inverted: -2.0f
    // becomes 0x3FFFFFFF, -1.0f 0x407FFFFF and 1.0f 0xBF800000.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// Whether one side's mask selects the other's group.
bool Select(int groupA, int maskA, int groupB, int maskB)
{
    return (maskA & groupB) != 0 || (maskB & groupA) != 0;
}
} // namespace

void COLLISIONPAIRS::Find(const std::vector<COLLISIONPAIRENTRY>& entries, std::vector<uint64_t>& pairs)
{
    // Emit, BoxesMeet and the sweeps reach the input and output through these members, which hold
    // only until the end of this call.
    m_entries = &entries;
    m_pairs = &pairs;
    pairs.clear();
    // Clearing the lists of the classes used last time, and not m_classes itself, keeps their
    // memory for reuse. It has to come before m_classesUsed is reset.
    for (int c = 0; c < m_classesUsed; ++c)
    {
        CLASS& cls = m_classes[c];
        cls.m_world.clear();
        cls.m_unbounded.clear();
        cls.m_swept.clear();
        cls.m_screen.clear();
    }
    m_classesUsed = 0;
    m_classOf.clear();

    // Sweep along the axis on which the bounded primitives' centres spread furthest.
    float low[3] = {0.0f, 0.0f, 0.0f}, high[3] = {0.0f, 0.0f, 0.0f};
    // False until the first bounded world entry, whose centre then sets both ends; starting from
    // the zeros would stretch the spread to the origin.
    bool any = false;
    m_order.clear();
    m_classOfEntry.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const COLLISIONPAIRENTRY& entry = entries[i];
        int c = -1;
        // Neighbours in the list are often of one class.
        if (i > 0 && entries[i - 1].m_group == entry.m_group && entries[i - 1].m_mask == entry.m_mask)
            c = m_classOfEntry[i - 1];
        else
        {
            const uint64_t key = ClassKey(entry.m_group, entry.m_mask);
            auto found = m_classOf.find(key);
            if (found != m_classOf.end())
                c = found->second;
            else
            {
                c = m_classesUsed++;
                if (c == static_cast<int>(m_classes.size()))
                    m_classes.emplace_back();
                m_classes[c].m_group = entry.m_group;
                m_classes[c].m_mask = entry.m_mask;
                m_classOf.emplace(key, c);
            }
        }
        m_classOfEntry[i] = c;
        // Taken only once the class is settled, as emplace_back above may move the elements of
        // m_classes.
        CLASS& cls = m_classes[c];
        const int index = static_cast<int>(i);
        if (entry.m_screen)
            cls.m_screen.push_back(index);
        if (!entry.m_world)
            continue;
        cls.m_world.push_back(index);
        if (!entry.m_bounded)
        {
            cls.m_unbounded.push_back(index);
            continue;
        }
        // The key stays 0 for now: the axis is known only after every bounded centre has been
        // seen.
        m_order.push_back(SWEEPSTART{0, index});
        for (int k = 0; k < 3; ++k)
        {
            const float centre = 0.5f * (entry.m_min[k] + entry.m_max[k]);
            low[k] = any ? std::min(low[k], centre) : centre;
            high[k] = any ? std::max(high[k], centre) : centre;
        }
        any = true;
    }
    m_axis = 0;
    for (int k = 1; k < 3; ++k)
    {
        // Equal spreads keep the lower axis. The choice affects only the amount of work, as
        // BoxesMeet compares all three axes anyway.
        if (high[k] - low[k] > high[m_axis] - low[m_axis])
            m_axis = k;
    }
    for (SWEEPSTART& start : m_order)
        start.m_key = OrderedKey(entries[start.m_index].m_min[m_axis]);
    SortStarts();
    // Walking the sorted starts leaves each class's m_swept sorted too, which both sweeps rely on.
    for (const SWEEPSTART& start : m_order)
        m_classes[m_classOfEntry[start.m_index]].m_swept.push_back(start.m_index);

    for (int c1 = 0; c1 < m_classesUsed; ++c1)
    {
        const CLASS& first = m_classes[c1];
        for (int c2 = c1; c2 < m_classesUsed; ++c2)
        {
            const CLASS& second = m_classes[c2];
            if (!Select(first.m_group, first.m_mask, second.m_group, second.m_mask))
                continue;
            if (c1 == c2)
                SweepOne(first.m_swept);
            else
                Sweep(first.m_swept, second.m_swept);
            // m_world holds the unbounded entries as well, so within one class this call finds
            // every pair with an unbounded side. Two classes also need the mirrored call; pairs
            // unbounded on both sides then come up twice.
            PairAll(first.m_unbounded, second.m_world);
            if (c1 != c2)
                PairAll(first.m_world, second.m_unbounded);
            PairAll(first.m_screen, second.m_screen);
        }
    }
    // The smaller index sits in the upper half, so plain number order is (0,5), (1,2), (1,3).
    // Sorting also brings repeats together, as std::unique needs; they arise when two entries
    // share both the world and the screen test.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    m_entries = nullptr;
    m_pairs = nullptr;
}

// Three stable passes of 11 bits each (a few thousand steps where a comparison sort takes tens of thousands).
void COLLISIONPAIRS::SortStarts()
{
    constexpr int BITS = 11;
    constexpr uint32_t BUCKETS = 1u << BITS;
    const size_t count = m_order.size();
    // For a short list, clearing and summing 3 * 2048 counters would outweigh the sort itself.
    // Equal keys may end in any order, as Find sorts the pairs afterwards.
    if (count < 64)
    {
        std::sort(m_order.begin(), m_order.end(),
                  [](const SWEEPSTART& a, const SWEEPSTART& b) { return a.m_key < b.m_key; });
        return;
    }
    m_sortCounts.assign(3 * BUCKETS, 0);
    // One walk counts the digits for all three passes, since a pass moves entries but changes no
    // key.
    for (const SWEEPSTART& start : m_order)
    {
        for (int pass = 0; pass < 3; ++pass)
            ++m_sortCounts[pass * BUCKETS + ((start.m_key >> (pass * BITS)) & (BUCKETS - 1))];
    }
    m_sortScratch.resize(count);
    for (int pass = 0; pass < 3; ++pass)
    {
        uint32_t* counts = &m_sortCounts[pass * BUCKETS];
        const int shift = pass * BITS;
        // A digit that every key shares moves nothing.
        if (counts[(m_order[0].m_key >> shift) & (BUCKETS - 1)] == count)
            continue;
        // Turns the counts into each bucket's first slot: 2, 0, 3 become 0, 2, 2. The scatter
        // below advances a slot as it fills it, so entries with equal digits keep the order of the
        // earlier passes.
        uint32_t sum = 0;
        for (uint32_t bucket = 0; bucket < BUCKETS; ++bucket)
        {
            const uint32_t here = counts[bucket];
            counts[bucket] = sum;
            sum += here;
        }
        for (const SWEEPSTART& start : m_order)
            m_sortScratch[counts[(start.m_key >> shift) & (BUCKETS - 1)]++] = start;
        m_order.swap(m_sortScratch);
    }
}

void COLLISIONPAIRS::Emit(int a, int b)
{
    // PairAll on a list with itself passes each entry with itself and each pair both ways round.
    // The first is dropped here; the swap below makes the second equal numbers, 7 and 2 giving (2
    // << 32) | 7 like 2 and 7.
    if (a == b || (*m_entries)[a].m_actor == (*m_entries)[b].m_actor)
        return;
    if (a > b)
        std::swap(a, b);
    m_pairs->push_back((static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b));
}

bool COLLISIONPAIRS::BoxesMeet(int a, int b) const
{
    const COLLISIONPAIRENTRY& p = (*m_entries)[a];
    const COLLISIONPAIRENTRY& q = (*m_entries)[b];
    for (int k = 0; k < 3; ++k)
    {
        if (p.m_max[k] < q.m_min[k] || q.m_max[k] < p.m_min[k])
            return false;
    }
    return true;
}

// Merges two lists sorted by low end. A box is tested against the other side's open boxes when it
// starts and then joins its own side's, so each pair is tested once, by whichever box starts
// later.
void COLLISIONPAIRS::Sweep(const std::vector<int>& first, const std::vector<int>& second)
{
    const std::vector<COLLISIONPAIRENTRY>& entries = *m_entries;
    std::vector<int>& activeFirst = m_active[0];
    std::vector<int>& activeSecond = m_active[1];
    activeFirst.clear();
    activeSecond.clear();
    size_t i = 0, j = 0;
    while (i < first.size() || j < second.size())
    {
        // Once one side is used up and none of its boxes is open, nothing more can meet.
        if ((i == first.size() && activeFirst.empty()) || (j == second.size() && activeSecond.empty()))
            break;
        const bool fromFirst =
            j == second.size() ||
            (i < first.size() && entries[first[i]].m_min[m_axis] <= entries[second[j]].m_min[m_axis]);
        const int entry = fromFirst ? first[i++] : second[j++];
        const float start = entries[entry].m_min[m_axis];
        std::vector<int>& others = fromFirst ? activeSecond : activeFirst;
        size_t kept = 0;
        for (int other : others)
        {
            // Later starts are never lower, so a box that ended before this one is dropped for
            // good. The comparison is strict: a box ending at 2.0 still meets one starting at 2.0,
            // as in BoxesMeet.
            if (entries[other].m_max[m_axis] < start)
                continue;
            // The write position never passes the read position, so the list is compacted in place
            // without losing unread entries.
            others[kept++] = other;
            if (BoxesMeet(entry, other))
                Emit(entry, other);
        }
        others.resize(kept);
        (fromFirst ? activeFirst : activeSecond).push_back(entry);
    }
}

// Each entry is tested before it joins the open ones, so it never meets itself and no pair comes
// up twice.
void COLLISIONPAIRS::SweepOne(const std::vector<int>& members)
{
    const std::vector<COLLISIONPAIRENTRY>& entries = *m_entries;
    std::vector<int>& active = m_active[0];
    active.clear();
    for (int entry : members)
    {
        const float start = entries[entry].m_min[m_axis];
        size_t kept = 0;
        for (int other : active)
        {
            if (entries[other].m_max[m_axis] < start)
                continue;
            active[kept++] = other;
            if (BoxesMeet(entry, other))
                Emit(entry, other);
        }
        active.resize(kept);
        active.push_back(entry);
    }
}

void COLLISIONPAIRS::PairAll(const std::vector<int>& first, const std::vector<int>& second)
{
    // No box test here: unbounded entries have no box to compare, and the world boxes say nothing
    // about the screen test.
    for (int a : first)
    {
        for (int b : second)
            Emit(a, b);
    }
}

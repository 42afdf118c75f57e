// The root-motion tables beside the library's core animations, under a lock of their own: animations are read
// on loader threads while the main thread's mixers look tables up.
#include "animation/cal/coreanimation.h"

#include <unordered_map>

#include <cal3d/coreanimation.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include "os/OS.h"

namespace KorvanCal
{
namespace
{
// Keeps root-motion tables in a map keyed by the core animation's address, samples them by time,
// and handles the closing keyframe and the freeing of core animations. This mutex guards the map
// itself, while KeyframeLock separately guards the keyframes. A table is stored once its animation
// exists and is erased with the animation's contents.
OSMutex s_tablesLock;

std::unordered_map<const ::CalCoreAnimation*, TranslationDeltaTable>& Tables()
{
    // Being local, the map is built on first use, whatever the order in which other static objects
    // start.
    static std::unordered_map<const ::CalCoreAnimation*, TranslationDeltaTable> tables;
    return tables;
}
} // namespace

const TranslationDeltaTable* CalCoreAnimation::GetTranslationDeltas(const ::CalCoreAnimation* animation)
{
    OSLockMutex(&s_tablesLock);
    auto found = Tables().find(animation);
    // The address stays valid after unlocking, since inserting other entries into an unordered_map
    // does not move existing elements. Erasing this entry ends it.
    const TranslationDeltaTable* table = found == Tables().end() ? nullptr : &found->second;
    OSUnlockMutex(&s_tablesLock);
    return table;
}

void CalCoreAnimation::SetTranslationDeltas(const ::CalCoreAnimation* animation,
                                            const TranslationDeltaTable& table)
{
    if (table.empty())
        return;
    OSLockMutex(&s_tablesLock);
    Tables()[animation] = table;
    OSUnlockMutex(&s_tablesLock);
}

CalVector CalCoreAnimation::getTranslationDelta(const TranslationDeltaTable* table, float time)
{
    if (!table || table->empty())
        return CalVector(0.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < table->size(); ++i)
    {
        const CalTranslationDeltaInfo& r = (*table)[i];
        // Stops at the first sample at or after the time, so samples must be stored in ascending
        // time.
        if (r.time < time)
            continue;
        if (i == 0)
            return CalVector(r.x, r.y, r.z);
        const CalTranslationDeltaInfo& p = (*table)[i - 1];
        float span = r.time - p.time;
        // Between samples at times 1 and 2 with x going from 0 to 4, time 1.25 gives f 0.25 and x
        // 1.
        float f = span > 0.0f ? (time - p.time) / span : 1.0f;
        return CalVector(p.x + f * (r.x - p.x), p.y + f * (r.y - p.y), p.z + f * (r.z - p.z));
    }
    return CalVector(0.0f, 0.0f, 0.0f);
}

CalVector CalCoreAnimation::getTranslationDelta(const ::CalCoreAnimation* animation, float time)
{
    return getTranslationDelta(GetTranslationDeltas(animation), time);
}

std::shared_mutex& CalCoreAnimation::KeyframeLock()
{
    static std::shared_mutex lock;
    return lock;
}

void CalCoreAnimation::addExtraKeyframeForLoopedAnim(::CalCoreAnimation* animation)
{
    // Held exclusively over both the check and the append, so two threads starting the same cycle
    // cannot both add the keyframe.
    std::unique_lock<std::shared_mutex> hold(KeyframeLock());
    std::list<CalCoreTrack*>& tracks = animation->getListCoreTrack();
    if (tracks.empty() || !tracks.front())
        return;
    CalCoreTrack* first = tracks.front();
    int count = first->getCoreKeyframeCount();
    if (count <= 0)
        return;
    CalCoreKeyframe* last = first->getCoreKeyframe(count - 1);
    // Only the first track decides for all of them. Once the copy at the duration is there, a
    // repeated call returns here, so nothing is added twice.
    if (!last || last->getTime() >= animation->getDuration())
        return;
    for (CalCoreTrack* track : tracks)
    {
        if (!track || track->getCoreKeyframeCount() <= 0)
            continue;
        CalCoreKeyframe* start = track->getCoreKeyframe(0);
        CalCoreKeyframe* copy = new CalCoreKeyframe();
        copy->create();
        copy->setTime(animation->getDuration());
        copy->setTranslation(start->getTranslation());
        copy->setRotation(start->getRotation());
        track->addCoreKeyframe(copy);
    }
}

void CalCoreAnimation::DestroyContents(::CalCoreAnimation* animation)
{
    std::list<CalCoreTrack*>& tracks = animation->getListCoreTrack();
    for (CalCoreTrack* track : tracks)
    {
        if (!track)
            continue;
        track->destroy();
        delete track;
    }
    // The list must not keep pointers to the tracks just deleted, as the animation object itself
    // still exists at this point.
    tracks.clear();
    OSLockMutex(&s_tablesLock);
    // A later animation could be allocated at the same address and would otherwise inherit this
    // table.
    Tables().erase(animation);
    OSUnlockMutex(&s_tablesLock);
}

void CalCoreAnimation::Release(::CalCoreAnimation* animation)
{
    if (!animation)
        return;
    // The contents go before the reference is dropped, because the object may no longer exist
    // afterwards.
    if (animation->getRefCount() <= 1)
        DestroyContents(animation);
    // An animation that was never referenced is raised to 1 first, so that the drop below takes it
    // from 1 to 0 like any other.
    if (animation->getRefCount() == 0)
        cal3d::explicitIncRef(animation);
    cal3d::explicitDecRef(animation);
}
} // namespace KorvanCal

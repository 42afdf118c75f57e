// What the engine keeps beside each library core animation: the root-motion table read from the extended
// animation file, its lookup, and the one way a core animation is freed (the library's own destructor leaves
// its tracks and keyframes behind).
#pragma once

#include <shared_mutex>

#include <cal3d/vector.h>

#include "animation/cal/global.h"

class CalCoreAnimation;

namespace KorvanCal
{
// One root-motion sample: the offset from the animation's start at a time, in the animation file's axes.
struct CalTranslationDeltaInfo
{
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

typedef vector<CalTranslationDeltaInfo> TranslationDeltaTable;

class CalCoreAnimation
{
public:
    // The table of that core animation, null when it has none. Tables never change once stored, so a holder
    // may keep the pointer while the core animation lives.
    static const TranslationDeltaTable* GetTranslationDeltas(const ::CalCoreAnimation* animation);
    // Stores the table of a core animation (an empty table stores nothing).
    static void SetTranslationDeltas(const ::CalCoreAnimation* animation, const TranslationDeltaTable& table);
    // The root-motion offset at that time: the first sample's before the table starts, interpolated between
    // two samples, and (0, 0, 0) past the last sample or without a table.
    static CalVector getTranslationDelta(const TranslationDeltaTable* table, float time);
    static CalVector getTranslationDelta(const ::CalCoreAnimation* animation, float time);

    // Appends to every track a copy of its first keyframe at the duration when the first track's last
    // keyframe lies before the duration (so that a cycle wraps smoothly). The first cycle of a shared
    // animation may start on a loader thread while the main thread poses models with it: this takes the
    // keyframe lock alone, and whoever reads keyframes of shared animations takes it shared.
    static void addExtraKeyframeForLoopedAnim(::CalCoreAnimation* animation);
    static std::shared_mutex& KeyframeLock();

    // Drops one reference; the last one frees the tracks, their keyframes and the table with the object.
    static void Release(::CalCoreAnimation* animation);
    // Frees the tracks, keyframes and table of a core animation whose last reference is about to go.
    static void DestroyContents(::CalCoreAnimation* animation);
};
} // namespace KorvanCal

// A library model played by the engine's mixer: the model's default mixer is replaced by ours, its update
// passes the root motion on and sums it until getTranslationDelta reads it.
#pragma once

#include <cal3d/vector.h>

#include "animation/cal/global.h"

class CalCoreModel;
class CalModel;
class CalSkeleton;

namespace KorvanCal
{
class CalMixer;

class CalModel : public pool_allocated<CalModel>
{
public:
    // Null when the core model has no skeleton (the library would stop the program) or memory runs out.
    static CalModel* Create(::CalCoreModel* coreModel);
    ~CalModel();
    CalModel(const CalModel&) = delete;
    CalModel& operator=(const CalModel&) = delete;

    // The mixer's update with the root motion of this update added to the sum, the skeleton posed, then the
    // morph targets, physique and spring system as the library updates them.
    void update(float deltaTime);
    // The summed root motion since the last call (engine axes); the sum starts again at (0, 0, 0).
    CalVector getTranslationDelta();

    CalMixer* getMixer() const { return m_mixer; }
    ::CalModel* getModel() const { return m_model; }
    ::CalCoreModel* getCoreModel() const;
    ::CalSkeleton* getSkeleton() const;

private:
    CalModel(::CalModel* model, CalMixer* mixer) : m_model(model), m_mixer(mixer) {}

    ::CalModel* m_model;
    CalMixer* m_mixer;
    CalVector m_translationDelta{0.0f, 0.0f, 0.0f};
};
} // namespace KorvanCal

// The scene's part of the kernel's frame: its set-up, the step before physics, the actors' step and the
// emptying of the actor registry.
#include "scene/Scene.h"

void SCENE::Init() {}

void SCENE::OnPrePhysicStep() {}

void SCENE::Step(float, float)
{
    // Actors have no per-frame behaviour yet.
}

void SCENE::DeleteAllActors()
{
    while (m_actors.GetCount() > 0)
    {
        SAFEID id = m_actors.GetAt(m_actors.GetFirstUsed())->GetSafeId();
        m_actors.Delete(id);
    }
}

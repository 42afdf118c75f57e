// The spawner's copying step.
#include "physics/Spawner.h"

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "scene/Scene.h"

KORVAN_CMD_DEFINE_ABSTRACT(SPAWNER, ACTOR)

CMDINFO SPAWNER::_CMD_SPAWNER[] = {KORVAN_CMD_END_ROW};
ATTINFO SPAWNER::_ATT_SPAWNER[] = {KORVAN_ATT_END_ROW};

ACTOR* SPAWNER::Spawn(ACTOR* source, const char* name, VECTOR3 position, bool activate)
{
    ACTOR* copy = source ? source->CopyObject(name) : nullptr;
    if (!copy)
    {
        LOG::e("ERROR DUPLICATING ACTOR %s", name ? name : "");
        return nullptr;
    }
    if (copy->GetType() != source->GetType())
    {
        LOG::e("%.2f spawn object not of the same kind!",
               g_kernel ? static_cast<double>(g_kernel->m_gameTime) : 0.0);
        if (g_scene)
            g_scene->DeleteActor(copy);
        return nullptr;
    }
    copy->SetPos(position);
    copy->SetIsTemplate(false);
    if (activate)
        copy->Activate(true);
    return copy;
}

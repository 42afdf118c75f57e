// The animated model's types and the copy's neutral defaults.
#include "animation/AnimatedModel.h"

#include "actors/Actor.h"

KORVAN_CMD_DEFINE_ABSTRACT(ANIMATEDMODELMASTER, ATTACHABLEMASTER)

CMDINFO ANIMATEDMODELMASTER::_CMD_ANIMATEDMODELMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO ANIMATEDMODELMASTER::_ATT_ANIMATEDMODELMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_CMD_DEFINE_ABSTRACT(ANIMATEDMODELRESOURCE, RESOURCE)

CMDINFO ANIMATEDMODELRESOURCE::_CMD_ANIMATEDMODELRESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO ANIMATEDMODELRESOURCE::_ATT_ANIMATEDMODELRESOURCE[] = {KORVAN_ATT_END_ROW};

void ANIMATEDMODELRESOURCE::OnActivate()
{
    ATTACHABLERESOURCE::OnActivate();
    ACTOR* actor = GetActor();
    if (actor && actor->GetStartFirstAnim())
        PlayFirstAnimation();
}

int ANIMATEDMODELRESOURCE::AddAnimation(const char*, float, bool, float, float, int)
{
    return -1;
}

void ANIMATEDMODELRESOURCE::PlayFirstAnimation()
{
    PlayAnimation(0, true, 1.0f, 0.0f, 0);
}

int ANIMATEDMODELRESOURCE::PlayMaskedAnimation(const char*, const char*, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::BlendMaskedAnimation(const char*, const char*, float, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::AddMaskedAnimation(const char*, const char*, float, bool, float, float, int)
{
    return -1;
}

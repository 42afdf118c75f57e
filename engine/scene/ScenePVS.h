// The visibility partitions' node: a list of member actors linked through the actors' own fields, and the
// single-node partition. Members seen by a frustum get bit 0x02 of their scene flag byte; nodes never own,
// create or delete actors.
#pragma once

#include "foundation/HeapManager.h"

class ACTOR;
class CAMERAFRUSTUM;

class PVSNode
{
    KORVAN_HEAP_ROOT(PVSNode)

public:
    PVSNode() = default;
    PVSNode(const PVSNode&) = delete;
    PVSNode& operator=(const PVSNode&) = delete;
    // Unlinks every member.
    virtual ~PVSNode();
    // Whether the actor still fits this node; a node that no longer fits it moves it elsewhere.
    virtual bool CheckIfStillInNode(ACTOR*) { return true; }

    // Links the actor at the head of the list.
    void AddMember(ACTOR* actor);
    // Unlinks an actor of this node; nothing for another node's actor.
    void RemoveMember(ACTOR* actor);
    void Clear();
    // Tests one actor and marks it seen unless it is outside.
    static void UpdateActorState(CAMERAFRUSTUM* frustum, ACTOR* actor);
    // Marks the actor seen without a test.
    static void MarkSeen(ACTOR* actor);

    ACTOR* GetFirstMember() const { return m_firstMember; }
    int GetMemberCount() const { return m_memberCount; }

protected:
    static void _CleanMember(ACTOR* actor);
    // Tests (or only marks, without testing) every member in list order.
    void UpdateMembers(CAMERAFRUSTUM* frustum, bool testing) const;

    ACTOR* m_firstMember = nullptr;
    int m_memberCount = 0;
};

class PVSOneNode : public PVSNode
{
public:
    ~PVSOneNode() override = default;
    void UpdatePVS(CAMERAFRUSTUM* frustum) const { UpdateMembers(frustum, true); }
};

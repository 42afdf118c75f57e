// Collision primitives as a resource kind: the masters CPRIMITIVE3MASTER (the kind of primitive, its
// collision group and mask, and whether it takes part in the 3-D test, the screen-box test or both), their
// copies CPRIMITIVE3RESOURCE (one primitive that follows the copy's world transform while the copy is
// active), and the manager CPRIMITIVE3MANAGER (type code "CLP3"), whose step tests every pair of registered
// copies and collects one CONTACT3 per receiving side; the resource root then delivers them
// (ProcessContactEvents) to the actors' OnCollision3 and ScreenCollision.
#pragma once

#include <vector>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/OOBox2.h"
#include "foundation/Queue.h"
#include "physics/CollisionPairs.h"
#include "physics/CollisionTests.h"
#include "resources/ResourceManager.h"

class CAMERA;
class CPRIMITIVE3RESOURCE;

// Which tests a primitive takes part in.
enum COLLISIONTEST
{
    COLLISIONTEST_WORLD = 0,
    COLLISIONTEST_SCREEN = 1,
    COLLISIONTEST_WORLDANDSCREEN = 2
};

extern const CMDENUMWORD COLLISIONTESTSTRINGS[];

class CPRIMITIVE3MASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(CPRIMITIVE3MASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    RESOURCE* NewCopy() override;
    // The attachable attributes, then the six of the table through the setters; false for another kind.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // A new kind rebuilds the primitive of every copy (each is deactivated and activated again); every call
    // sets the master's box to the kind's default box.
    virtual void SetPrimitiveType(int kind);
    virtual void SetCollisionGroup(int group) { m_collisionGroup = group; }
    virtual void SetCollisionMask(int mask) { m_collisionMask = mask; }
    virtual void SetRegisterInManager(bool on) { m_registerInManager = on; }
    virtual void SetBoxColor(RGBCOLOR colour) { m_boxColor = colour; }
    virtual void SetCollisionTest(int test) { m_collisionTest = test; }

    int GetPrimitiveType() const { return m_primitiveType; }
    int GetCollisionGroup() const { return m_collisionGroup; }
    int GetCollisionMask() const { return m_collisionMask; }
    bool GetRegisterInManager() const { return m_registerInManager; }
    RGBCOLOR GetBoxColor() const { return m_boxColor; }
    int GetCollisionTest() const { return m_collisionTest; }

private:
    int m_primitiveType = CPRIMITIVE3TYPE_OOBOX;
    int m_collisionGroup = 0;
    int m_collisionMask = 0;
    bool m_registerInManager = true;
    RGBCOLOR m_boxColor = RGBCOLOR::COLLIDER;
    int m_collisionTest = COLLISIONTEST_WORLD;
};

// One delivered contact: the receiver's primitive copy and the other one's.
struct CONTACT3
{
    CPRIMITIVE3RESOURCE* m_receiver;
    CPRIMITIVE3RESOURCE* m_other;
};

class CPRIMITIVE3RESOURCE : public ATTACHABLERESOURCE, public QUEUEOBJECT
{
    KORVAN_HEAP_CHILD(CPRIMITIVE3RESOURCE, ATTACHABLERESOURCE)

public:
    explicit CPRIMITIVE3RESOURCE(CPRIMITIVE3MASTER* master) : ATTACHABLERESOURCE(master) {}
    // Leaves the manager's list and destroys the primitive.
    ~CPRIMITIVE3RESOURCE() override;

    // Builds the primitive of the master's kind, registers it when the master says so and places it.
    void OnActivate() override;
    // Unregisters and destroys the primitive.
    void OnDeactivate() override;
    // Follows the actor, re-places the primitive when the transform changed, and refreshes the screen box.
    void Step() override;
    void UpdateCollider();
    void UpdateScreenCollider();

    CPRIMITIVE3MASTER* GetPrimitiveMaster() const { return static_cast<CPRIMITIVE3MASTER*>(GetMaster()); }
    // The master's kind, or CPRIMITIVE3TYPE_NONE without a master.
    int GetPrimitiveType() const;
    // The master's values, 0 without a master.
    int GetCollisionGroup() const;
    int GetCollisionMask() const;
    int GetCollisionTest() const;
    CPRIMITIVE3* GetPrimitive() const { return m_primitive; }
    const OOBOX2& GetScreenBox() const { return m_screenBox; }
    bool IsScreenBoxValid() const { return m_screenBoxValid; }
    bool IsRegistered() const { return m_registered; }

private:
    friend class CPRIMITIVE3MANAGER;

    void UpdateScreenBox(OOBOX3& box, CAMERA* camera);
    void UpdateScreenSphere(const SPHERE3& sphere, CAMERA* camera);
    // A sphere holding the primitive, for the pass to skip pairs far apart before their test, and a world
    // box holding every point its tests can touch, for the pass's pair finder; a negative radius and no box
    // for the kinds without them (planes, custom colliders) and for a primitive placed off the numbers.
    void UpdateBound();

    CPRIMITIVE3* m_primitive = nullptr;
    VECTOR3 m_boundCentre{0.0f, 0.0f, 0.0f};
    float m_boundRadius = -1.0f;
    VECTOR3 m_boundMin{0.0f, 0.0f, 0.0f};
    VECTOR3 m_boundMax{0.0f, 0.0f, 0.0f};
    bool m_boundBox = false;
    OOBOX2 m_screenBox;
    bool m_screenBoxValid = false;
    // In the manager's registration list.
    bool m_registered = false;
};

class CPRIMITIVE3MANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "cprimitive3".
    CPRIMITIVE3MANAGER();
    // Unlinks the copies still registered: they belong to their masters, which delete them.
    ~CPRIMITIVE3MANAGER() override;
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // Reserves the contact lists and clears the threaded flag.
    void Init() override;
    // The copies' step (which places their primitives), then the collision pass.
    void Step() override;

    // The newest first; a null copy is ignored.
    void RegisterPrimitive(CPRIMITIVE3RESOURCE* copy);
    void UnRegisterPrimitive(CPRIMITIVE3RESOURCE* copy);
    // Empties both contact lists and tests every pair of registered copies once, newest first (the pairs
    // whose groups and masks select neither side, on one actor, or only world-tested with their world boxes
    // apart are passed over without a test, as they would give nothing).
    void CheckCollisions();
    void CheckCollision(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b, std::vector<CONTACT3>& list);
    void CheckScreenCollision(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b, std::vector<CONTACT3>& list);
    // The test of the two kinds, called with the lower kind first; a swapped call negates the normal, so that
    // it points from a towards b again.
    static bool CheckCollisionPrimitives(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO* info);
    // Hands the frame's world contacts to OnCollision3, then the screen contacts to ScreenCollision, with the
    // scene's actor deletions held off.
    void ProcessContactEvents();

    // There is no collision thread: these only keep the flags.
    void CreateCollisionThread() {}
    void DestroyCollisionThread();
    void WaitCollisionThread() { m_threadRunning = false; }
    void ResumeCollisionThread() { m_threadRunning = true; }

    CAMERA* GetCamera() const { return m_camera; }
    const QUEUE<CPRIMITIVE3RESOURCE>& GetRegistered() const { return m_registered; }
    const std::vector<CONTACT3>& GetWorldContacts() const { return m_worldContacts; }
    const std::vector<CONTACT3>& GetScreenContacts() const { return m_screenContacts; }

    static bool s_bthreadTerminate;

private:
    // Appends the pair's contacts: to a when its mask selects b's group, then to b the other way round.
    static void AppendContacts(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b, std::vector<CONTACT3>& list);

    CAMERA* m_camera = nullptr;
    QUEUE<CPRIMITIVE3RESOURCE> m_registered;
    std::vector<CONTACT3> m_worldContacts;
    std::vector<CONTACT3> m_screenContacts;
    bool m_threadRunning = false;
    bool m_threaded = false;
    // The pass's scratch, kept from pass to pass: the registered copies with a primitive in list order, their
    // entries for the pair finder and the pairs it found.
    std::vector<CPRIMITIVE3RESOURCE*> m_passCopies;
    std::vector<COLLISIONPAIRENTRY> m_passEntries;
    std::vector<uint64_t> m_passPairs;
    COLLISIONPAIRS m_pairFinder;
};

KORVAN_RESOURCEMANAGER_EXTERN(CPRIMITIVE3)

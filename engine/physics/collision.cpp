// The collision primitives' masters, their copies with world and screen boxes, and the manager's collision
// pass and contact delivery.
#include "physics/collision.h"

#include <cmath>

#include "actors/Actor.h"
#include "foundation/Log.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// Turns an active copy's transform into a collision primitive, its bounds and, when asked, a
// screen box, then finds the touching pairs and hands them to actors. A master holds the settings
// its copies share; a copy reads them through the master and rebuilds its primitive on activation.
// The manager's Step sets the camera, steps the copies and then runs CheckCollisions, in that
// order, because the pass reads what the copies' steps have just stored. The pass fills two
// contact lists that last until the next pass, so ProcessContactEvents has to run in between to
// deliver them.
const CMDENUMWORD COLLISIONTESTSTRINGS[] = {"World", "Screen", "WorldAndScreen", ""};

KORVAN_CMD_DEFINE_ABSTRACT(CPRIMITIVE3MASTER, ATTACHABLEMASTER)

CMDINFO CPRIMITIVE3MASTER::_CMD_CPRIMITIVE3MASTER[] = {KORVAN_CMD_END_ROW};
// These rows name the same six settings that DoCloneAttributes copies, so a new row needs a
// matching line there or clones will lose it. Writes go through the setters, which matters for
// PrimitiveType, whose setter also rebuilds the copies.
ATTINFO CPRIMITIVE3MASTER::_ATT_CPRIMITIVE3MASTER[] = {
    AttEnumRow("PrimitiveType", CPRIMITIVE3TYPESTRINGS, &CPRIMITIVE3MASTER::GetPrimitiveType,
               &CPRIMITIVE3MASTER::SetPrimitiveType),
    AttRow<ATTTYPE_INT>("CollisionGroup", &CPRIMITIVE3MASTER::GetCollisionGroup,
                        &CPRIMITIVE3MASTER::SetCollisionGroup),
    AttRow<ATTTYPE_INT>("CollisionMask", &CPRIMITIVE3MASTER::GetCollisionMask,
                        &CPRIMITIVE3MASTER::SetCollisionMask),
    AttRow<ATTTYPE_BOOL>("RegisterInManager", &CPRIMITIVE3MASTER::GetRegisterInManager,
                         &CPRIMITIVE3MASTER::SetRegisterInManager),
    AttRow<ATTTYPE_RGB>("BoxColor", &CPRIMITIVE3MASTER::GetBoxColor, &CPRIMITIVE3MASTER::SetBoxColor),
    AttEnumRow("CollisionTest", COLLISIONTESTSTRINGS, &CPRIMITIVE3MASTER::GetCollisionTest,
               &CPRIMITIVE3MASTER::SetCollisionTest),
    KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(CPRIMITIVE3)

bool CPRIMITIVE3MANAGER::s_bthreadTerminate = false;

// ---------------------------------------------------------------------------------------------------------------
// CPRIMITIVE3MASTER

RESOURCE* CPRIMITIVE3MASTER::NewCopy()
{
    return new CPRIMITIVE3RESOURCE(this);
}

// The base attributes are copied before the cast is checked, so a source of another kind can
// return false with those already taken over. The six own settings go through the setters, so a
// different primitive kind also rebuilds the copies this master already has.
bool CPRIMITIVE3MASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    CPRIMITIVE3MASTER* from = dynamic_cast<CPRIMITIVE3MASTER*>(source);
    if (!from)
        return false;
    SetPrimitiveType(from->GetPrimitiveType());
    SetCollisionGroup(from->GetCollisionGroup());
    SetCollisionMask(from->GetCollisionMask());
    SetRegisterInManager(from->GetRegisterInManager());
    SetBoxColor(from->GetBoxColor());
    SetCollisionTest(from->GetCollisionTest());
    return true;
}

void CPRIMITIVE3MASTER::SetPrimitiveType(int kind)
{
    if (kind != m_primitiveType)
    {
        // Stored before the loop because OnActivate asks the master for the kind; with the old
        // value still in place the copies would rebuild the primitive they had.
        m_primitiveType = kind;
        for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
        {
            copy->Activate(false);
            copy->Activate(true);
        }
    }
    // Outside the test above, so the default box is stored even when the kind is unchanged. A new
    // master already holds the box kind, and setting that same kind still gives it the unit box
    // from -0.5 to 0.5.
    switch (kind)
    {
    case CPRIMITIVE3TYPE_OOBOX:
    case CPRIMITIVE3TYPE_SPHERE:
        StoreBoundingBox(VECTOR3(-0.5f, -0.5f, -0.5f), VECTOR3(0.5f, 0.5f, 0.5f));
        break;
    case CPRIMITIVE3TYPE_PLANE:
        // Flat in y: the plane's box spans 100 by 100 units in x and z around the origin and has
        // no thickness.
        StoreBoundingBox(VECTOR3(-50.0f, 0.0f, -50.0f), VECTOR3(50.0f, 0.0f, 50.0f));
        break;
    case CPRIMITIVE3TYPE_CAPSULE:
        StoreBoundingBox(VECTOR3(-0.5f, -1.0f, -0.5f), VECTOR3(0.5f, 1.0f, 0.5f));
        break;
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior", __LINE__, __FILE__);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// CPRIMITIVE3RESOURCE

CPRIMITIVE3RESOURCE::~CPRIMITIVE3RESOURCE()
{
    // The manager's list still points at a registered copy, so it has to be unlinked before its
    // memory goes. A copy that was deactivated earlier has the flag cleared and a null primitive,
    // and both steps then do nothing.
    if (m_registered)
        static_cast<CPRIMITIVE3MANAGER*>(GetManager())->UnRegisterPrimitive(this);
    delete m_primitive;
    m_primitive = nullptr;
}

int CPRIMITIVE3RESOURCE::GetPrimitiveType() const
{
    return GetMaster() ? GetPrimitiveMaster()->GetPrimitiveType() : CPRIMITIVE3TYPE_NONE;
}

// Read from the master on each call and not cached in the copy, so a changed group or mask counts
// from the next pass without a rebuild. The fallback 0 selects nothing in the mask tests of
// AppendContacts.
int CPRIMITIVE3RESOURCE::GetCollisionGroup() const
{
    return GetMaster() ? GetPrimitiveMaster()->GetCollisionGroup() : 0;
}

int CPRIMITIVE3RESOURCE::GetCollisionMask() const
{
    return GetMaster() ? GetPrimitiveMaster()->GetCollisionMask() : 0;
}

int CPRIMITIVE3RESOURCE::GetCollisionTest() const
{
    return GetMaster() ? GetPrimitiveMaster()->GetCollisionTest() : COLLISIONTEST_WORLD;
}

// Replaces the primitive, registers the copy and places it at once, so it is ready for the next
// pass without waiting for a step of its own. Without a master it logs and changes nothing.
void CPRIMITIVE3RESOURCE::OnActivate()
{
    CPRIMITIVE3MASTER* master = GetPrimitiveMaster();
    if (!master)
    {
        LOG::e("CPRIMITIVE3RESOURCE::OnActivate - Collider with no master");
        return;
    }
    // An activation with no deactivation before it would otherwise leak the earlier primitive. The
    // null matters too: an unsupported kind creates nothing below, and the pass recognises such a
    // copy by its null pointer.
    delete m_primitive;
    m_primitive = nullptr;
    switch (master->GetPrimitiveType())
    {
    case CPRIMITIVE3TYPE_OOBOX:
        m_primitive = new OOBOX3();
        break;
    case CPRIMITIVE3TYPE_SPHERE:
        m_primitive = new SPHERE3();
        break;
    case CPRIMITIVE3TYPE_PLANE:
        m_primitive = new PLANE3();
        break;
    case CPRIMITIVE3TYPE_CAPSULE:
        m_primitive = new CAPSULE3();
        break;
    case CPRIMITIVE3TYPE_CUSTOMCOLLIDER:
        m_primitive = new CUSTOMCOLLIDER();
        break;
    default:
    {
        // The kind is checked against the range of the word table before it is used as an index,
        // so an out-of-range value logs an empty name instead of reading past the table.
        const int kind = master->GetPrimitiveType();
        LOG::e("Error - CPRIMITIVE3RESOURCE::OnActivate> Primitive %s not supported for attaching to actor",
               kind >= 0 && kind < CPRIMITIVE3TYPE_NONE ? CPRIMITIVE3TYPESTRINGS[kind] : "");
        break;
    }
    }
    // The master's flag is consulted here, on activation; RegisterPrimitive ignores a copy that is
    // already listed.
    if (master->GetRegisterInManager())
        static_cast<CPRIMITIVE3MANAGER*>(GetManager())->RegisterPrimitive(this);
    // The new primitive has not been placed yet, and the transform itself may not have changed.
    // Raising the flags by hand makes the Step below run UpdateCollider; without them the
    // primitive would keep its constructed placement until the next move.
    RaiseChangeFlags(ATTACHABLECHANGE_POS | ATTACHABLECHANGE_SCALE | ATTACHABLECHANGE_ANG);
    Step();
}

void CPRIMITIVE3RESOURCE::OnDeactivate()
{
    if (m_registered)
        static_cast<CPRIMITIVE3MANAGER*>(GetManager())->UnRegisterPrimitive(this);
    delete m_primitive;
    m_primitive = nullptr;
}

void CPRIMITIVE3RESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    const uint8_t moved = ATTACHABLECHANGE_POS | ATTACHABLECHANGE_SCALE | ATTACHABLECHANGE_ANG;
    // The primitive and its bounds depend only on the copy's transform here, so an unmoved copy
    // keeps them. The flags are cleared after use so that the next step does not repeat the work.
    if (HasChanged(moved))
    {
        UpdateCollider();
        ClearChangeFlags(moved);
    }
    // Refreshed on each step even for a copy that has not moved, because the projection also
    // depends on the camera. A world-only copy marks its box invalid, so a box left from an
    // earlier setting cannot be used.
    if (GetCollisionTest() != COLLISIONTEST_WORLD)
        UpdateScreenCollider();
    else
        m_screenBoxValid = false;
}

// The bounds are derived from the placed primitive, so UpdateBound has to follow Update; the other
// order would leave them one move behind and the pass could skip pairs that touch.
void CPRIMITIVE3RESOURCE::UpdateCollider()
{
    if (m_primitive)
        m_primitive->Update(GetPos(), GetScale(), GetAng());
    UpdateBound();
}

void CPRIMITIVE3RESOURCE::UpdateBound()
{
    // Reset first, because kinds without bounds leave through the default case and must not keep
    // those of an earlier primitive. The pass takes a negative radius to mean that there is no
    // bounding sphere.
    m_boundRadius = -1.0f;
    m_boundBox = false;
    // Half extents of the world box about the bounding centre.
    VECTOR3 half(0.0f, 0.0f, 0.0f);
    switch (m_primitive ? m_primitive->GetType() : CPRIMITIVE3TYPE_NONE)
    {
    case CPRIMITIVE3TYPE_SPHERE:
    {
        const SPHERE3* sphere = static_cast<SPHERE3*>(m_primitive);
        m_boundCentre = sphere->m_centre;
        // The absolute value keeps a negative radius from being read as the mark for no bounds.
        m_boundRadius = std::fabs(sphere->m_radius);
        half = VECTOR3(m_boundRadius, m_boundRadius, m_boundRadius);
        break;
    }
    case CPRIMITIVE3TYPE_OOBOX:
    {
        const OOBOX3* box = static_cast<OOBOX3*>(m_primitive);
        m_boundCentre = box->m_centre;
        // Half the diagonal, which reaches from the centre to a corner. Dimensions of 2, 4 and 6
        // give 0.5 * sqrt(56), about 3.74.
        m_boundRadius = 0.5f * std::sqrt(box->m_dimensions.Dot(box->m_dimensions));
        const VECTOR3 axis[3] = {box->GetAxis(0), box->GetAxis(1), box->GetAxis(2)};
        const float extent[3] = {0.5f * std::fabs(box->m_dimensions.x), 0.5f * std::fabs(box->m_dimensions.y),
                                 0.5f * std::fabs(box->m_dimensions.z)};
        // The box's own extents along the world axes when its axes are square and of unit length; else the
        // cube around its bounding sphere, which is all the pass assumes of such a box.
        bool square = true;
        // Starting j at i covers the three axes with themselves, which should give 1, and the
        // three different pairs, which should give 0. An error above 0.001 in one of the six
        // products rejects the box.
        for (int i = 0; i < 3; ++i)
        {
            for (int j = i; j < 3; ++j)
                square = square && std::fabs(axis[i].Dot(axis[j]) - (i == j ? 1.0f : 0.0f)) <= 1e-3f;
        }
        if (square)
        {
            // Sums how far each half extent reaches along a world axis. With dimensions 2, 4 and 6
            // and axes along the world's, half becomes (1, 2, 3); with a turn of 45 degrees about
            // z, x and y both become about 0.707 * 1 + 0.707 * 2 = 2.12.
            for (int i = 0; i < 3; ++i)
            {
                half.x += std::fabs(axis[i].x) * extent[i];
                half.y += std::fabs(axis[i].y) * extent[i];
                half.z += std::fabs(axis[i].z) * extent[i];
            }
        }
        else
            half = VECTOR3(m_boundRadius, m_boundRadius, m_boundRadius);
        break;
    }
    case CPRIMITIVE3TYPE_CAPSULE:
    {
        const CAPSULE3* capsule = static_cast<CAPSULE3*>(m_primitive);
        m_boundCentre = (capsule->m_axis.m_start + capsule->m_axis.m_end) * 0.5f;
        // Half the segment plus the cap at one end. A segment of length 2 along y with radius 0.5
        // gives a bounding radius of 1.5 and a half box of (0.5, 1.5, 0.5).
        m_boundRadius = 0.5f * capsule->m_axis.m_length + std::fabs(capsule->m_radius);
        const VECTOR3 reach = (capsule->m_axis.m_end - capsule->m_axis.m_start) * 0.5f;
        const float radius = std::fabs(capsule->m_radius);
        half = VECTOR3(std::fabs(reach.x) + radius, std::fabs(reach.y) + radius, std::fabs(reach.z) + radius);
        break;
    }
    default:
        return;
    }
    // A margin of a hundredth of the size covers the rounding of the tests and the boxes' test, which skips
    // the cross axes of boxes that are nearly parallel.
    const float margin = 0.01f * m_boundRadius + 1e-4f;
    // The margin widens the box only; m_boundRadius stays as computed, and CheckCollision adds its
    // own slack to it. For a radius of 3.74 the margin is about 0.0375 on each side.
    half = half + VECTOR3(margin, margin, margin);
    m_boundMin = m_boundCentre - half;
    m_boundMax = m_boundCentre + half;
    // An infinite or not-a-number corner leaves the box unset, since comparisons against it could
    // wrongly part a pair. A radius that is not a number fails the first comparison as well.
    m_boundBox = m_boundRadius >= 0.0f && std::isfinite(m_boundMin.x) && std::isfinite(m_boundMin.y) &&
                 std::isfinite(m_boundMin.z) && std::isfinite(m_boundMax.x) && std::isfinite(m_boundMax.y) &&
                 std::isfinite(m_boundMax.z);
}

void CPRIMITIVE3RESOURCE::UpdateScreenCollider()
{
    // The camera is the one the manager stored at the start of its Step. Before the first such
    // step it is null, so a copy activated that early gets no screen box yet.
    CAMERA* camera = static_cast<CPRIMITIVE3MANAGER*>(GetManager())->GetCamera();
    const int kind = m_primitive ? m_primitive->GetType() : CPRIMITIVE3TYPE_NONE;
    if (!camera || (kind != CPRIMITIVE3TYPE_OOBOX && kind != CPRIMITIVE3TYPE_SPHERE))
    {
        m_screenBoxValid = false;
        return;
    }
    if (kind == CPRIMITIVE3TYPE_OOBOX)
        UpdateScreenBox(*static_cast<OOBOX3*>(m_primitive), camera);
    else
        UpdateScreenSphere(*static_cast<SPHERE3*>(m_primitive), camera);
}

namespace
{
float ViewDepth(CAMERA* camera, const VECTOR3& point)
{
    return camera->GetViewMatrix().GetTransformedCoord(point).z;
}

VECTOR2 ScreenPoint(CAMERA* camera, const VECTOR3& point)
{
    VECTOR2 screen(0.0f, 0.0f);
    camera->GetScreenPoint(point, &screen);
    return screen;
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

void CPRIMITIVE3RESOURCE::UpdateScreenBox(OOBOX3& box, CAMERA* camera)
{
    m_screenBoxValid = true;
    const VECTOR3 centre = box.m_centre;
    // Only the centre decides: with a negative view depth the copy has no screen box for this
    // step, even if some of its corners lie in front.
    if (ViewDepth(camera, centre) < 0.0f)
    {
        m_screenBoxValid = false;
        return;
    }
    const VECTOR2 cs = ScreenPoint(camera, centre);
    // The full width and depth, but half the height.
    const float reach[3] = {box.m_dimensions.x, box.m_dimensions.y * 0.5f, box.m_dimensions.z};
    VECTOR2 best(0.0f, 0.0f);
    float bestLength = 0.0f;
    // Projects a tip along each box axis and keeps the longest offset on the screen as the main
    // direction of the screen box. The comparison is strict, so of equal lengths the earlier axis
    // wins.
    for (int i = 0; i < 3; ++i)
    {
        const VECTOR2 tip = ScreenPoint(camera, centre + box.GetAxis(i) * reach[i]);
        const VECTOR2 offset(tip.x - cs.x, tip.y - cs.y);
        const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        if (length > bestLength)
        {
            bestLength = length;
            best = offset;
        }
    }
    const VECTOR2 dir =
        bestLength > 0.0f ? VECTOR2(best.x / bestLength, best.y / bestLength) : VECTOR2(0.0f, 0.0f);
    // The arguments are x then y, so theta is measured from the y axis and the rotation below
    // turns dir onto it: ry runs along dir and rx across it. For dir (1, 0) theta is 90 degrees,
    // giving rx = -y and ry = x.
    const float theta = std::atan2(dir.x, dir.y);
    const float c = std::cos(theta), s = std::sin(theta);
    const VECTOR3* corners = box.GetCornersRef();
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        const VECTOR2 p = ScreenPoint(camera, corners[i]);
        // Limits how much a corner far outside can stretch the box: an x of 3.0 counts as 1.25.
        // The clamp comes before the rotation, as its limits apply to the screen axes and not to
        // those of the box.
        const float x = Clamp(p.x, -0.25f, 1.25f);
        const float y = Clamp(p.y, -0.25f, 1.25f);
        const float rx = x * c - y * s;
        const float ry = y * c + x * s;
        // The first corner seeds all four limits; starting from the zeros above would pull the
        // origin into the range.
        if (i == 0 || rx < minX)
            minX = rx;
        if (i == 0 || rx > maxX)
            maxX = rx;
        if (i == 0 || ry < minY)
            minY = ry;
        if (i == 0 || ry > maxY)
            maxY = ry;
    }
    // The ry range goes with dir and the rx range with its perpendicular, so the two halves must
    // not be swapped. With dir (1, 0) and corners over x 0.3 to 0.7 and y 0.4 to 0.5, they are 0.2
    // and 0.05. The centre stays the projected box centre, not the middle of these ranges.
    m_screenBox.Set(cs, dir, VECTOR2(-dir.y, dir.x), (maxY - minY) * 0.5f, (maxX - minX) * 0.5f);
}

void CPRIMITIVE3RESOURCE::UpdateScreenSphere(const SPHERE3& sphere, CAMERA* camera)
{
    m_screenBoxValid = true;
    if (ViewDepth(camera, sphere.m_centre) < 0.0f)
    {
        m_screenBoxValid = false;
        return;
    }
    CAMERA* current = RENDERER::GetCurrentCamera();
    const VECTOR3 up = current ? current->GetUp().Normal() : VECTOR3(0.0f, 0.0f, 0.0f);
    const VECTOR2 sc = ScreenPoint(camera, sphere.m_centre);
    const VECTOR2 se = ScreenPoint(camera, sphere.m_centre + up * sphere.m_radius);
    // The screen height of one radius, taken between the projected centre and a point one radius
    // along up; it is positive when screen y falls towards the top. The width below is this
    // divided by the aspect ratio: a height of 0.2 at an aspect of 2 gives 0.1.
    float h = sc.y - se.y;
    if (current && current->GetCameraType() == CAMERATYPE_ORTHOGONAL)
        h = sphere.m_radius / camera->GetOrthoBoxWidth();
    m_screenBox.Set(sc, VECTOR2(1.0f, 0.0f), VECTOR2(0.0f, 1.0f), h / camera->GetAspectRatio(), h);
}

// ---------------------------------------------------------------------------------------------------------------
// CPRIMITIVE3MANAGER

CPRIMITIVE3MANAGER::CPRIMITIVE3MANAGER()
{
    SetTemplateName("CPRIMITIVE3");
}

// Unlinking clears m_registered on each copy. When the base part later deletes the masters and
// their copies, the copies' destructors see the cleared flag and do not call back into a list that
// no longer exists.
CPRIMITIVE3MANAGER::~CPRIMITIVE3MANAGER()
{
    DestroyCollisionThread();
    // The copies belong to their masters, which the base part deletes after this: only unlink them here.
    while (CPRIMITIVE3RESOURCE* copy = m_registered.GetFirst())
        UnRegisterPrimitive(copy);
}

bool CPRIMITIVE3MANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* CPRIMITIVE3MANAGER::NewMaster(const char* name)
{
    return new CPRIMITIVE3MASTER(this, name);
}

const char* CPRIMITIVE3MANAGER::GetResourceTypeCode()
{
    return "CLP3";
}

int CPRIMITIVE3MANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_CPRIMITIVE3MASTERId;
}

void CPRIMITIVE3MANAGER::Init()
{
    RESOURCEMANAGER::Init();
    constexpr size_t RESERVED_CONTACTS = 500;
    // Clearing a vector keeps its capacity, so passes with up to 500 contacts in a list do not
    // allocate for it.
    if (m_worldContacts.capacity() < RESERVED_CONTACTS)
        m_worldContacts.reserve(RESERVED_CONTACTS);
    if (m_screenContacts.capacity() < RESERVED_CONTACTS)
        m_screenContacts.reserve(RESERVED_CONTACTS);
    m_threaded = false;
    CreateCollisionThread();
}

void CPRIMITIVE3MANAGER::Step()
{
    // Set before the copies step, because UpdateScreenCollider reads it through GetCamera; set
    // later, the screen boxes would follow the previous step's camera.
    m_camera = RENDERER::m_mainCamera;
    RESOURCEMANAGER::Step();
    if (!m_threaded)
        CheckCollisions();
}

void CPRIMITIVE3MANAGER::DestroyCollisionThread()
{
    LOG::l("CPRIMITIVE3MANAGER::DestroyCollisionThread - Proceed to destroy the collision thread");
    m_threadRunning = false;
    s_bthreadTerminate = true;
}

// The flag on the copy keeps it from entering the list twice, and makes unregistering harmless
// when repeated, so activation, deactivation and destruction need not know what ran before.
void CPRIMITIVE3MANAGER::RegisterPrimitive(CPRIMITIVE3RESOURCE* copy)
{
    if (!copy || copy->m_registered)
        return;
    m_registered.Queue(copy);
    copy->m_registered = true;
}

void CPRIMITIVE3MANAGER::UnRegisterPrimitive(CPRIMITIVE3RESOURCE* copy)
{
    if (!copy || !copy->m_registered)
        return;
    m_registered.UnQueue(copy);
    copy->m_registered = false;
}

// The table has six entries to a row and is read with the lower kind as the row: kinds 1 and 3
// reach entry 1 * 6 + 3 = 9 in either order. Equal kinds also take the swapped path, where the
// negation makes up for the exchanged arguments. info may be null when only the answer is wanted.
bool CPRIMITIVE3MANAGER::CheckCollisionPrimitives(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO* info)
{
    const int ka = a->GetType();
    const int kb = b->GetType();
    if (ka < kb)
        return CollisionTests[ka * 6 + kb](a, b, info);
    const bool hit = CollisionTests[kb * 6 + ka](b, a, info);
    if (info)
        info->m_normal = info->m_normal * -1.0f;
    return hit;
}

void CPRIMITIVE3MANAGER::CheckCollisions()
{
    // Contacts hold bare pointers to copies, so those copies have to stay alive until the contacts
    // are delivered or cleared here.
    m_worldContacts.clear();
    m_screenContacts.clear();
    m_passCopies.clear();
    m_passEntries.clear();
    for (CPRIMITIVE3RESOURCE* copy = m_registered.GetFirst(); copy;
         copy = QUEUE<CPRIMITIVE3RESOURCE>::GetNext(copy))
    {
        if (!copy->m_primitive)
            continue;
        const int test = copy->GetCollisionTest();
        COLLISIONPAIRENTRY entry;
        entry.m_group = copy->GetCollisionGroup();
        entry.m_mask = copy->GetCollisionMask();
        entry.m_actor = copy->m_actorId;
        // Written as "not the other one", so the combined setting turns on both flags, while
        // world-only and screen-only turn on one each.
        entry.m_world = test != COLLISIONTEST_SCREEN;
        entry.m_screen = test != COLLISIONTEST_WORLD;
        entry.m_bounded = copy->m_boundBox;
        entry.m_min[0] = copy->m_boundMin.x;
        entry.m_min[1] = copy->m_boundMin.y;
        entry.m_min[2] = copy->m_boundMin.z;
        entry.m_max[0] = copy->m_boundMax.x;
        entry.m_max[1] = copy->m_boundMax.y;
        entry.m_max[2] = copy->m_boundMax.z;
        // Both vectors grow together, so one index names a copy and its entry. Copies without a
        // primitive were skipped, so the index is not the position in the registration list.
        m_passCopies.push_back(copy);
        m_passEntries.push_back(entry);
    }
    // Every pair left out would have given nothing; the rest come in the order of the walk over every pair.
    m_pairFinder.Find(m_passEntries, m_passPairs);
    for (const uint64_t pair : m_passPairs)
    {
        // A pair packs two indices into 64 bits, the first in the upper half: 0x0000000200000005
        // means entries 2 and 5.
        const size_t first = static_cast<size_t>(pair >> 32);
        const size_t second = static_cast<size_t>(pair & 0xFFFFFFFFu);
        CPRIMITIVE3RESOURCE* a = m_passCopies[first];
        CPRIMITIVE3RESOURCE* b = m_passCopies[second];
        const COLLISIONPAIRENTRY& entryA = m_passEntries[first];
        const COLLISIONPAIRENTRY& entryB = m_passEntries[second];
        // The two tests are independent, so a pair set for both can add contacts to both lists. A
        // screen-only copy and a world-only copy share no test and give nothing.
        if (entryA.m_screen && entryB.m_screen)
            CheckScreenCollision(a, b, m_screenContacts);
        if (entryA.m_world && entryB.m_world)
            CheckCollision(a, b, m_worldContacts);
    }
}

void CPRIMITIVE3MANAGER::AppendContacts(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b,
                                        std::vector<CONTACT3>& list)
{
    // Each direction is decided by itself. If a has group 1 and mask 2, and b has group 2 and mask
    // 0, then 2 & 2 selects b for a, while 0 & 1 selects nothing, so only a receives a contact.
    if ((a->GetCollisionMask() & b->GetCollisionGroup()) != 0)
        list.push_back(CONTACT3{a, b});
    if ((b->GetCollisionMask() & a->GetCollisionGroup()) != 0)
        list.push_back(CONTACT3{b, a});
}

void CPRIMITIVE3MANAGER::CheckCollision(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b,
                                        std::vector<CONTACT3>& list)
{
    if (!a->m_primitive || !b->m_primitive)
        return;
    // Spheres, boxes and capsules whose bounds are apart cannot touch (every pair of them has a test, so no
    // message is lost); the slack keeps exact touches to their test.
    if (a->m_boundRadius >= 0.0f && b->m_boundRadius >= 0.0f)
    {
        // Compares squared distances, which spares a square root. Radii 1 and 2 give a reach of
        // 3.0031, so centres exactly 3 apart still go on to the real test. A primitive without a
        // bounding sphere skips this step.
        const VECTOR3 d = b->m_boundCentre - a->m_boundCentre;
        const float reach = (a->m_boundRadius + b->m_boundRadius) * 1.001f + 1e-4f;
        if (d.Dot(d) > reach * reach)
            return;
    }
    if (!CheckCollisionPrimitives(a->m_primitive, b->m_primitive, nullptr))
        return;
    AppendContacts(a, b, list);
}

void CPRIMITIVE3MANAGER::CheckScreenCollision(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b,
                                              std::vector<CONTACT3>& list)
{
    bool hit = false;
    // A custom collider's own screen box is handed to its callback; no callback exists in this system.
    auto customHit = [](CPRIMITIVE3RESOURCE* custom, const char* message)
    {
        if (!custom->m_primitive)
            return false;
        // The cast relies on the primitive matching the kind the master reports; SetPrimitiveType
        // upholds that by rebuilding the copies whenever the kind changes.
        COLLIDERCALLBACK* callback = static_cast<CUSTOMCOLLIDER*>(custom->m_primitive)->m_callback;
        if (callback && custom->m_screenBoxValid)
            return callback->TestScreenBox(&custom->m_screenBox);
        LOG::e("%s", message);
        return false;
    };
    if (a->GetPrimitiveType() == CPRIMITIVE3TYPE_CUSTOMCOLLIDER)
        hit = customHit(a, "CPRIMITIVE3RESOURCE: CheckCollisions>No Callback 4 CUSTOMCOLLIDER - OOBOX2");
    else if (b->GetPrimitiveType() == CPRIMITIVE3TYPE_CUSTOMCOLLIDER)
        hit = customHit(b, "CPRIMITIVE3RESOURCE: CheckCollisions>No Callback 4  OOBOX2 - CUSTOMCOLLIDER");
    else if (a->m_screenBoxValid && b->m_screenBoxValid)
        hit = COLLISIONTESTS::TestOOBox2OOBox2(a->m_screenBox, b->m_screenBox);
    if (hit)
        AppendContacts(a, b, list);
}

void CPRIMITIVE3MANAGER::ProcessContactEvents()
{
    // Collision handlers may ask for actors to be deleted while the lists are still being walked,
    // so deletions are held off until the matching call at the end.
    if (g_scene)
        g_scene->AvoidDeletingActors();
    // The receiver gets a pointer into the list itself, good only for the length of the call; a
    // handler must not start a new pass, which would clear the list under this loop.
    for (CONTACT3& contact : m_worldContacts)
    {
        if (!contact.m_receiver || !g_scene)
            continue;
        // Looked up by id and not through a stored pointer, so a receiver whose actor is not found
        // is passed over.
        if (ACTOR* actor = g_scene->ActorGet(contact.m_receiver->m_actorId))
            actor->OnCollision3(&contact);
    }
    for (CONTACT3& contact : m_screenContacts)
    {
        // Screen contacts reach the actor through the copy's attachment, so a copy that has been
        // detached since the pass is skipped. Unlike the world contacts, they are delivered even
        // without a scene.
        if (!contact.m_receiver || !contact.m_receiver->IsAttached())
            continue;
        if (ACTOR* actor = contact.m_receiver->GetActor())
            actor->ScreenCollision(&contact);
    }
    if (g_scene)
        g_scene->AllowDeletingActors();
}

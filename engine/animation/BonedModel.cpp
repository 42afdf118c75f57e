// The boned-model manager, its masters (attributes, priority list, variations, physics template) and its
// copies (commands, materials, explosions, the motion controller).
#include "animation/BonedModel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorResources.h"
#include "foundation/Log.h"
#include "physics/Physic.h"
#include "resources/Resources.h"

// Turns the settings of a boned master into the behaviour of its copies. An explosion runs from
// Explode through BuildExplotion, which gathers pieces, asks the physics manager for a link per
// used piece and pushes it; Step then copies the links' transformations into bone matrices until
// DestroyExplotion frees everything. The flag m_exploding guards those arrays, which are allocated
// before it is set. A copy also owns at most one motion controller, and Release, the destructor
// and the manager's DestroyPhysics can take it away. Masters find their physics template by name
// on demand and keep its id, and they turn the shader priority text into drawing ranks.
const CMDENUMWORD BMEXPLOSIONTYPESTRINGS[] = {"BONES", "DECOMPOSITION", ""};

KORVAN_CMD_DEFINE_ABSTRACT(BONEDMODELMASTER, ANIMATEDMODELMASTER)

CMDINFO BONEDMODELMASTER::_CMD_BONEDMODELMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO BONEDMODELMASTER::_ATT_BONEDMODELMASTER[] = {
    AttRow<ATTTYPE_BOOL>("RunKeysOnEditor", &BONEDMODELMASTER::GetRunKeysOnEditor,
                         &BONEDMODELMASTER::SetRunKeysOnEditor),
    AttArrayRow<ATTTYPE_STRING>("ShaderVariations", BONEDMODELMASTER::SHADER_VARIATIONS,
                                &BONEDMODELMASTER::GetShaderVariations, &BONEDMODELMASTER::SetShaderVariations),
    AttRow<ATTTYPE_STRING>("ShadersPriorityList", &BONEDMODELMASTER::GetShadersPriorityList,
                           &BONEDMODELMASTER::SetShadersPriorityList),
    AttRow<ATTTYPE_STRING>("ShadersList", &BONEDMODELMASTER::GetShadersList, &BONEDMODELMASTER::SetShadersList),
    AttRow<ATTTYPE_STRING>("PhysicMaster", &BONEDMODELMASTER::GetPhysicMaster, &BONEDMODELMASTER::SetPhysicMaster),
    AttRow<ATTTYPE_FLOAT>("PhysicNoContactTime", &BONEDMODELMASTER::GetPhysicNoContactTime,
                          &BONEDMODELMASTER::SetPhysicNoContactTime),
    AttEnumRow("ExplosionType", BMEXPLOSIONTYPESTRINGS, &BONEDMODELMASTER::GetExplosionType,
               &BONEDMODELMASTER::SetExplosionType),
    AttRow<ATTTYPE_STRING>("RagDollScript", &BONEDMODELMASTER::GetRagDollScript,
                           &BONEDMODELMASTER::SetRagDollScript),
    KORVAN_ATT_END_ROW,
};

KORVAN_CMD_DEFINE_ABSTRACT(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE)

CMDINFO BONEDMODELRESOURCE::_CMD_BONEDMODELRESOURCE[] = {
    CmdRow<BONEDMODELRESOURCE>("SetMotionController", 1, 13, &BONEDMODELRESOURCE::SetMotionController),
    CmdRow<BONEDMODELRESOURCE>("Explode", 0, 0, &BONEDMODELRESOURCE::Explode),
    CmdRow<BONEDMODELRESOURCE>("SetExplosion", 3, 3, &BONEDMODELRESOURCE::SetExplotion),
    CmdRow<BONEDMODELRESOURCE>("RemoveMotionController", 0, 0, &BONEDMODELRESOURCE::RemoveMotionController),
    CmdRow<BONEDMODELRESOURCE>("ChangeMaterial", 2, 2, &BONEDMODELRESOURCE::ChangeMaterial),
    KORVAN_CMD_END_ROW,
};
ATTINFO BONEDMODELRESOURCE::_ATT_BONEDMODELRESOURCE[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(BONEDMODEL)

BONEMODELPART::~BONEMODELPART()
{
    // Each part owns its three arrays, so deleting an array of parts releases them too.
    delete[] m_bones;
    delete[] m_used;
    delete[] m_boxes;
}

// ---------------------------------------------------------------------------------------------------------------
// Motion controller

int MOTIONCONTROLLER::CaptureBones(VECTOR3* positions, QUATERNION* rotations)
{
    // Without an owner the count is 0 and nothing is written. The upper clamp means that both
    // caller arrays need room for at most MAX_BONES entries.
    int count = m_owner ? m_owner->GetBoneCount() : 0;
    count = count < 0 ? 0 : (count > MAX_BONES ? MAX_BONES : count);
    // A repeated capture replaces the former matrices, so they are freed before the pointer is
    // overwritten.
    delete[] m_boneMatrices;
    m_boneMatrices = count > 0 ? new MATRIX4[count] : nullptr;
    m_boneMatrixCount = count;
    m_captured.assign(static_cast<size_t>(count), VECTOR3::ZERO);
    for (int i = 0; i < count; ++i)
    {
        positions[i] = m_owner->GetBonePos(i);
        m_captured[static_cast<size_t>(i)] = positions[i];
        rotations[i] = m_owner->GetBoneAng(i);
        // The rotation fills the whole matrix, so the position has to be put in afterwards or it
        // would be lost.
        m_boneMatrices[i] = rotations[i].GetTransformationMatrix();
        m_boneMatrices[i].ModifyTranslation(positions[i]);
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

BONEDMODELMANAGER::BONEDMODELMANAGER()
{
    SetTemplateName("BONEDMODEL");
}

bool BONEDMODELMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* BONEDMODELMANAGER::NewMaster(const char* name)
{
    return new BONEDMODELMASTER(this, name);
}

const char* BONEDMODELMANAGER::GetResourceTypeCode()
{
    return "BNMD";
}

int BONEDMODELMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_BONEDMODELMASTERId;
}

void* BONEDMODELMANAGER::LoadAnimation(void*, const char*, const int*, int)
{
    return nullptr;
}

void BONEDMODELMANAGER::UnloadAnimations(void*) {}

void BONEDMODELMANAGER::IgnoreAnimationCallbacks(int uniqueId)
{
    auto entry = m_callbacks.find(uniqueId);
    // find() is used rather than operator[], which would insert an entry for an unknown id and so
    // change what CanRunCallbacks answers for it.
    if (entry == m_callbacks.end())
    {
        LOG::e("BONEDMODELMANAGER::IgnoreAnimationCallbacks Animation id %d doesn't exist", uniqueId);
        return;
    }
    // The entry stays in the map with false, so ActiveAnimationCallbacks can still find it and
    // switch it back.
    entry->second = false;
}

void BONEDMODELMANAGER::ActiveAnimationCallbacks(int uniqueId)
{
    auto entry = m_callbacks.find(uniqueId);
    if (entry == m_callbacks.end())
    {
        LOG::e("BONEDMODELMANAGER::ActiveAnimationCallbacks Animation id %d doesn't exist or already ended",
               uniqueId);
        return;
    }
    entry->second = true;
}

bool BONEDMODELMANAGER::CanRunCallbacks(int uniqueId) const
{
    auto entry = m_callbacks.find(uniqueId);
    // An id without an entry may run its callbacks; an entry holding false is what blocks them. If
    // id 7 is stored as false the answer is false, and once the entry is gone it is true again.
    return entry == m_callbacks.end() || entry->second;
}

void BONEDMODELMANAGER::DestroyPhysics()
{
    // Walks every master of this manager; the cast passes over those that are not boned.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        if (auto* boned = dynamic_cast<BONEDMODELMASTER*>(master))
            boned->DestroyPhysics();
}

// ---------------------------------------------------------------------------------------------------------------
// Master

BONEDMODELMASTER::BONEDMODELMASTER(RESOURCEMANAGER* manager, const char* name) : ANIMATEDMODELMASTER(manager, name)
{
    // The two tables are inverse to each other: m_priority maps a material to its rank, m_order a
    // rank to its material. They start as the identity, so material 3 has rank 3.
    for (int i = 0; i < PRIORITIES; ++i)
    {
        m_priority[i] = i;
        m_order[i] = i;
    }
    // Assigned directly rather than through the setter, so no parsing and no shader count query
    // happens during construction.
    m_shadersPriorityList = "0";
}

BONEDMODELMASTER::~BONEDMODELMASTER()
{
    _ReleasePhysicDecomposition();
}

bool BONEDMODELMASTER::CalculateBoundingBox()
{
    LOG::e("%s>> Not Implemented!!", "CalculateBoundingBox");
    return false;
}

// Rebuilds both rank tables: the listed materials come first in list order, then the unlisted ones
// by ascending index. With four materials, "2 0" gives the order 2, 0, 1, 3, so material 2 has
// rank 0, material 0 rank 1, material 1 rank 2 and material 3 rank 3.
void BONEDMODELMASTER::SetShadersPriorityList(const CONSTANTSTRING<char>& text)
{
    m_shadersPriorityList = text;
    m_priorityCount = 0;
    bool named[PRIORITIES] = {};
    const std::string copy = text.S();
    size_t at = 0;
    while ((at = copy.find_first_not_of(" \n\r\t,", at)) != std::string::npos)
    {
        const size_t end = copy.find_first_of(" \n\r\t,", at);
        // atoi yields 0 for a word without leading digits, so such a word counts as material 0.
        int material = std::atoi(copy.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
        // After the last word this is npos; the next search starting there finds nothing, which
        // ends the loop.
        at = end;
        // The number indexes fixed arrays of PRIORITIES entries, so it is clamped: -3 becomes 0,
        // and too large a number becomes the last index.
        material = material < 0 ? 0 : (material > PRIORITIES - 1 ? PRIORITIES - 1 : material);
        // A repeated material keeps its first rank. This also covers numbers that became equal
        // through the clamp, and it keeps m_priorityCount from passing PRIORITIES.
        if (named[material])
            continue;
        named[material] = true;
        m_priority[material] = m_priorityCount;
        m_order[m_priorityCount++] = material;
    }
    // Unlisted materials are ranked up to the shader count known at this call; a later change of
    // that count does not rank the new ones by itself.
    int materials = GetShadersCount();
    materials = materials > PRIORITIES ? PRIORITIES : materials;
    for (int material = 0; material < materials; ++material)
        if (!named[material])
        {
            m_priority[material] = m_priorityCount;
            m_order[m_priorityCount++] = material;
        }
    m_drawingOrderStale = true;
}

void BONEDMODELMASTER::SetPhysicMaster(const CONSTANTSTRING<char>& name)
{
    m_physicMaster = name;
    // Forgetting the id makes the next GetPhysicMasterPtr look up the new name; otherwise it would
    // go on returning the former template.
    m_physicMasterId = SAFEID::NOTVALID;
}

// Resolves the template in two stages: by name while no valid id is held, afterwards by the
// remembered id. Callers must expect null from either stage.
PHYSICMASTER* BONEDMODELMASTER::GetPhysicMasterPtr()
{
    if (!m_physicMasterId.Valid())
    {
        if (!g_PHYSICManager || !m_physicMaster.S()[0])
            return nullptr;
        auto* physic = dynamic_cast<PHYSICMASTER*>(g_PHYSICManager->GetMaster(m_physicMaster.S()));
        // The id is stored on success alone, so a template that is not found now is searched again
        // by name at the next call.
        if (physic)
            m_physicMasterId = physic->GetSafeId();
        return physic;
    }
    auto* physic = g_resources ? dynamic_cast<PHYSICMASTER*>(g_resources->GetMaster(m_physicMasterId)) : nullptr;
    // The id no longer leads to a physics template. This call returns null, but dropping the id
    // lets the next one try the name again.
    if (!physic)
        m_physicMasterId = SAFEID::NOTVALID;
    return physic;
}

void BONEDMODELMASTER::SetShaderVariations(unsigned long index, const CONSTANTSTRING<char>& text)
{
    // An index outside the fixed number of variations is ignored without a message.
    if (index >= static_cast<unsigned long>(SHADER_VARIATIONS))
        return;
    // Grows just far enough: setting index 3 in an empty list makes four entries, with 0 to 2 left
    // at their default.
    if (m_shaderVariations.size() <= index)
        m_shaderVariations.resize(index + 1);
    m_shaderVariations[index] = text;
}

const CONSTANTSTRING<char>& BONEDMODELMASTER::GetShaderVariations(unsigned long index) const
{
    // The method returns a reference, so the text for an index that was not set needs static
    // storage; a local would be gone on return.
    static const CONSTANTSTRING<char> s_empty;
    return index < m_shaderVariations.size() ? m_shaderVariations[index] : s_empty;
}

bool BONEDMODELMASTER::CopyData(int, void**, unsigned short**, int*, int*, BONEMODELPART**, int*)
{
    // With false the output arguments stay untouched, which is why _AcquirePhysicDecomposition
    // sets them to null and 0 beforehand.
    return false;
}

void BONEDMODELMASTER::OnLoad()
{
    // A master without a file name uses its own name for the path: one called "robot" gets
    // "data\art\robot".
    BuildFullPath(GetFileName().S()[0] ? GetFileName().S() : GetName().S());
}

bool BONEDMODELMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ANIMATEDMODELMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<BONEDMODELMASTER*>(source);
    // A source that is some other animated model has already given its shared attributes through
    // the base, so this counts as success.
    if (!other)
        return true;
    SetRunKeysOnEditor(other->GetRunKeysOnEditor());
    // Variations from the source's count upwards keep the values this master already has.
    for (int i = 0; i < other->GetShaderVariationCount(); ++i)
        SetShaderVariations(static_cast<unsigned long>(i), other->GetShaderVariations(static_cast<unsigned long>(i)));
    SetShadersPriorityList(other->GetShadersPriorityList());
    SetShadersList(other->GetShadersList());
    // Passes the name and not the resolved id, so this master does its own lookup on first use.
    SetPhysicMaster(other->GetPhysicMaster());
    SetPhysicNoContactTime(other->GetPhysicNoContactTime());
    SetExplosionType(other->GetExplosionType());
    SetRagDollScript(other->GetRagDollScript());
    return true;
}

void BONEDMODELMASTER::DestroyPhysics()
{
    // Goes through the copies in use and takes away what depends on physics. Neither call below
    // releases the copy itself, so the walk can go on from it.
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        auto* boned = dynamic_cast<BONEDMODELRESOURCE*>(copy);
        if (!boned)
            continue;
        if (boned->IsExploding())
            boned->DestroyExplotion();
        // Controllers that do not use physics stay in place.
        if (boned->GetMotionController() && boned->GetMotionController()->UsesPhysics())
            boned->DeleteMotionController();
    }
}

bool BONEDMODELMASTER::_AcquirePhysicDecomposition()
{
    if (!GetPhysicMasterPtr())
        return false;
    // Pieces are cut from the model's own mesh data (format 16: positions with four bone weights and indices).
    void* vertices = nullptr;
    unsigned short* indices = nullptr;
    int vertexCount = 0;
    int faceCount = 0;
    BONEMODELPART* parts = nullptr;
    int partCount = 0;
    if (!CopyData(16, &vertices, &indices, &vertexCount, &faceCount, &parts, &partCount))
    {
        LOG::e("BONEDMODELMANAGER::_AcquirePhysicDecomposition - Could not copy the data!");
        return false;
    }
    // No kind of this engine hands mesh data out (CopyData), so cutting delivered data into pieces is not built.
    LOG::e("%s> Mesh data cannot be cut into pieces", "_AcquirePhysicDecomposition");
    // These buffers belong to this method once CopyData has filled them; the void pointer must be
    // cast back to the char array type it is freed as.
    delete[] static_cast<char*>(vertices);
    delete[] indices;
    delete[] parts;
    return false;
}

void BONEDMODELMASTER::_ReleasePhysicDecomposition()
{
    delete[] m_parts;
    // Pointer and count are reset together, so loops over the parts then run zero times and a
    // second release does nothing.
    m_parts = nullptr;
    m_partCount = 0;
    m_decompositionBuffer = SAFEID::NOTVALID;
    m_decompositionVertexCount = 0;
}

int BONEDMODELMASTER::GetPDBonesCount() const
{
    int bones = 0;
    // Sums bones per part: parts with 2 and 3 bones give 5, and a bone listed in two parts counts
    // twice.
    for (int i = 0; i < m_partCount; ++i)
        bones += m_parts[i].m_boneCount;
    return bones;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: commands

BONEDMODELRESOURCE::~BONEDMODELRESOURCE()
{
    // Links and matrices are given back here if the copy dies in the middle of an explosion.
    if (m_exploding)
        DestroyExplotion();
    DeleteMotionController();
}

SRESULT BONEDMODELRESOURCE::ChangeMaterial(const CALLBACKARGUMENT& arguments)
{
    const char* material = nullptr;
    const char* shader = nullptr;
    arguments.GetArgument(material, 1);
    arguments.GetArgument(shader, 2);
    // A missing argument is passed on as an empty text, so SetMaterial does not receive null from
    // here.
    return BoolResult(SetMaterial(material ? material : "", shader ? shader : ""));
}

SRESULT BONEDMODELRESOURCE::Explode(const CALLBACKARGUMENT&)
{
    // Uses the point, force and kind stored last, so a script calls SetExplosion before Explode.
    return BoolResult(Explode(m_explosionPoint, m_explosionForce, m_explosionKind));
}

// Stores the values for a later Explode and starts nothing. What the point means depends on the
// kind, see PushLink; a missing argument becomes zero, and a force of zero pushes nothing.
SRESULT BONEDMODELRESOURCE::SetExplotion(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 point(0.0f, 0.0f, 0.0f);
    if (!arguments.GetArgument(point, 1))
        point = VECTOR3::ZERO;
    float force = 0.0f;
    if (!arguments.GetArgument(force, 2))
        force = 0.0f;
    int kind = 0;
    if (!arguments.GetArgument(kind, 3))
        kind = 0;
    m_explosionPoint = point;
    m_explosionForce = force;
    m_explosionKind = kind;
    return BoolResult(true);
}

SRESULT BONEDMODELRESOURCE::SetMotionController(const CALLBACKARGUMENT& arguments)
{
    const char* type = nullptr;
    arguments.GetArgument(type, 1);
    type = type ? type : "";
    // Leaves out index 0 and the type at index 1: a GetCount of 5 gives 3 texts, read from indexes
    // 2 to 4.
    const int count = static_cast<int>(arguments.GetCount()) - 2;
    // Twelve entries match the command row, which admits 13 arguments: the type and up to 12
    // texts. Change both together.
    const char* texts[12] = {};
    LOG::i("Creatin motion type:%s with %d arguments:", type, count);
    for (int i = 0; i < count && i < 12; ++i)
    {
        const char* text = nullptr;
        arguments.GetArgument(text, static_cast<unsigned int>(i + 2));
        texts[i] = text ? text : "";
        LOG::i("->%s", texts[i]);
    }
    // The former controller goes before the new one is made, so a failure below leaves the copy
    // without any.
    DeleteMotionController();
    MOTIONCONTROLLER* controller = g_resources ? g_resources->CreateMotionControler(type, this) : nullptr;
    if (!controller)
        return BoolResult(false);
    // The array of texts lives on this stack frame, so a controller that needs the pointers after
    // Init has to copy them.
    if (!controller->Init(count, texts))
    {
        LOG::e("BONEDMODELRESOURCE::SetMotionController - could not init motion controller type:%s", type);
        // The copy has not taken ownership yet, so the rejected controller must be deleted here.
        delete controller;
        return BoolResult(false);
    }
    m_motionController = controller;
    return BoolResult(true);
}

SRESULT BONEDMODELRESOURCE::RemoveMotionController(const CALLBACKARGUMENT&)
{
    DeleteMotionController();
    return BoolResult(true);
}

void BONEDMODELRESOURCE::DeleteMotionController()
{
    delete m_motionController;
    // Clearing the pointer makes repeated calls harmless; Release, the destructor and the commands
    // all come through here.
    m_motionController = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: defaults

bool BONEDMODELRESOURCE::SetMaterial(const char*, const char*)
{
    return false;
}

bool BONEDMODELRESOURCE::SetMaterial(int, const char*)
{
    return false;
}

bool BONEDMODELRESOURCE::SetAllMaterials(const char*)
{
    return false;
}

bool BONEDMODELRESOURCE::SetMaterialEnabled(const char*, bool)
{
    // Accepted without effect, whereas the material setters above refuse by default.
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: explosion

bool BONEDMODELRESOURCE::Explode(const VECTOR3& point, float force, int kind)
{
    // An inactive copy cannot explode, and a running explosion keeps its parameters and arrays
    // until DestroyExplotion.
    if (!IsActive() || m_exploding)
        return false;
    // Stored before the build because PushLink reads these members, not the arguments.
    m_explosionPoint = point;
    m_explosionForce = force;
    m_explosionKind = kind;
    BuildExplotion();
    return true;
}

// Checks that the copy sits directly in a slot of an actor. True with an untouched list is
// possible, and BuildExplotion then stops at its own test for an empty list.
bool BONEDMODELRESOURCE::GatherBonePieces(std::vector<EXPLOSIONPIECE>*)
{
    ACTOR* actor = GetActor();
    if (!actor)
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - Not attached to a valid actor");
        return false;
    }
    int slot = -1;
    // The slot test in the loop condition ends the search at the first match.
    for (int i = 0; i < static_cast<int>(ACTOR_RESOURCE_SLOTS) && slot < 0; ++i)
        if (actor->GetSlotCopy(i) == this)
            slot = i;
    if (slot < 0)
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - Could not find the index");
        return false;
    }
    if (HasTag())
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - Will not work for attached to tag resources");
        return false;
    }
    // The pieces are the actor's oriented-box collision copies that hang on this copy; the collision kind of
    // this engine makes no such copies yet, so there are none.
    return true;
}

void BONEDMODELRESOURCE::GatherDecompositionPieces(std::vector<EXPLOSIONPIECE>* pieces)
{
    BONEDMODELMASTER* master = GetBonedMaster();
    for (int p = 0; p < master->GetDecompositionPartCount(); ++p)
    {
        const BONEMODELPART& part = master->GetDecompositionParts()[p];
        for (int k = 0; k < part.m_boneCount; ++k)
        {
            EXPLOSIONPIECE piece;
            piece.m_bone = part.m_bones[k];
            // A part may have fewer boxes than bones: with 3 bones and 2 boxes the third piece
            // gets size zero.
            piece.m_size = k < part.m_boxCount ? part.m_boxes[k].m_dimensions : VECTOR3::ZERO;
            // The piece starts in the bone's current pose, rotation first and position second, so
            // the link takes over where the animation left the bone.
            piece.m_world = GetBoneAng(piece.m_bone).GetTransformationMatrix();
            piece.m_world.ModifyTranslation(GetBonePos(piece.m_bone));
            // Unused pieces are still listed; BuildExplotion gives them an entry but no link.
            piece.m_used = part.m_used[k] != 0;
            pieces->push_back(piece);
        }
    }
}

// Every check comes before the first allocation, so a refused explosion leaves the copy's state as
// it was. After that m_links and m_linkBones run in parallel, one entry per piece, while
// m_boneMatrices is indexed by bone.
bool BONEDMODELRESOURCE::BuildExplotion()
{
    BONEDMODELMASTER* master = GetBonedMaster();
    if (m_exploding)
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - Boned model is still exploding");
        return false;
    }
    PHYSICMASTER* physic = master->GetPhysicMasterPtr();
    if (!physic || !g_PHYSICManager)
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - No defined physic master for :%s", master->GetName().S());
        return false;
    }
    const int bones = GetBoneCount();
    if (bones < 1)
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - No bones!");
        return false;
    }
    std::vector<EXPLOSIONPIECE> pieces;
    if (master->GetExplosionType() == BMEXPLOSIONTYPE_DECOMPOSITION)
        GatherDecompositionPieces(&pieces);
    else if (!GatherBonePieces(&pieces))
        return false;
    if (pieces.empty())
    {
        LOG::e("BONEDMODELRESOURCE::BuildExplotion - No enough physic links to explode the boned model:%s",
               master->GetName().S());
        return false;
    }
    LOG::i("Building explosion for %d links and %d bones", static_cast<int>(pieces.size()), bones);
    m_partCount = static_cast<int>(pieces.size());
    // The trailing parentheses zero the array. Pieces skipped below therefore keep a null link,
    // which Step and DestroyExplotion test for.
    m_links = new PHYSICLINK*[m_partCount]();
    m_linkBones = new int[m_partCount]();
    m_boneMatrixCount = bones;
    m_boneMatrices = new MATRIX4[bones];
    // A bone that no link drives keeps the identity for the whole explosion.
    for (int b = 0; b < bones; ++b)
        m_boneMatrices[b] = MATRIX4::IDENTITY;

    const float noContact = master->GetPhysicNoContactTime();
    for (int i = 0; i < m_partCount; ++i)
    {
        const EXPLOSIONPIECE& piece = pieces[static_cast<size_t>(i)];
        m_linkBones[i] = piece.m_bone;
        if (!piece.m_used)
            continue;
        PHYSICLINK* link = g_PHYSICManager->GetNewLink(physic);
        if (!link)
            continue;
        PHYSICPART part;
        part.m_local = MATRIX4::IDENTITY;
        part.m_size = piece.m_size;
        part.m_group = -1;
        part.m_mask = -1;
        part.m_density = 1.0f;
        part.m_kind = PHYSICPARTSHAPE_BOX;
        if (!g_PHYSICManager->SetUpLink(link, 1, &part, piece.m_world, nullptr))
        {
            // A link that could not be set up goes back to the manager, and its entry stays null.
            g_PHYSICManager->DeleteLink(link);
            continue;
        }
        m_links[i] = link;
        // Zero and negative times are both stored as 0 and leave collisions on; a positive time
        // switches them off before the link is pushed.
        m_noContactTime = noContact > 0.0f ? noContact : 0.0f;
        if (noContact > 0.0f)
            link->DisableCollisions();
        PushLink(link);
    }
    // Set last, once the arrays are complete, because it opens them to Step,
    // GetExplosionBoneMatrix and DestroyExplotion.
    m_exploding = true;
    return true;
}

void BONEDMODELRESOURCE::PushLink(PHYSICLINK* link)
{
    // Zero or negative force lets the pieces move without an initial push.
    if (m_explosionForce <= 0.0f)
        return;
    VECTOR3 direction;
    switch (m_explosionKind)
    {
    case BMEXPLOSIONFORCE_POINT:
        // Points from the explosion towards the model's position, not the piece's, so all links
        // get the same push. With the point at the origin, the model at (0, 3, 0) and force 10,
        // each receives (0, 10, 0).
        direction = (GetPos() - m_explosionPoint).Normal();
        break;
    case BMEXPLOSIONFORCE_DIRECTION:
        // Here the stored point is itself a direction in world space.
        direction = m_explosionPoint.Normal();
        break;
    case BMEXPLOSIONFORCE_MODELDIRECTION:
        // The stored point is a direction relative to the model, so the copy's rotation turns it
        // into world space.
        direction = GetAng().TransformVector(m_explosionPoint).Normal();
        break;
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior", m_explosionKind, "PushLink");
        return;
    }
    // A direction without length, as when the model stands exactly on the explosion point, applies
    // no force.
    if (direction.Dot(direction) > 0.0f)
        link->ApplyForce(direction * m_explosionForce);
}

void BONEDMODELRESOURCE::DestroyExplotion()
{
    // Makes a second call harmless, since the arrays exist only while this flag is set.
    if (!m_exploding)
        return;
    // Links are given back through the manager that made them; if it is already gone, just this
    // copy's own arrays are freed.
    for (int i = 0; i < m_partCount; ++i)
        if (m_links[i] && g_PHYSICManager)
            g_PHYSICManager->DeleteLink(m_links[i]);
    delete[] m_links;
    delete[] m_linkBones;
    delete[] m_boneMatrices;
    m_links = nullptr;
    m_linkBones = nullptr;
    m_boneMatrices = nullptr;
    m_boneMatrixCount = 0;
    m_partCount = 0;
    m_exploding = false;
}

const MATRIX4* BONEDMODELRESOURCE::GetExplosionBoneMatrix(int bone) const
{
    // Null means that no explosion runs or the bone is out of range. The pointer is good until
    // DestroyExplotion frees the array, so it must not be kept.
    return m_exploding && bone >= 0 && bone < m_boneMatrixCount ? &m_boneMatrices[bone] : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: life

void BONEDMODELRESOURCE::Step()
{
    ANIMATEDMODELRESOURCE::Step();
    if (!m_exploding)
        return;
    for (int i = 0; i < m_partCount; ++i)
    {
        const int bone = m_linkBones[i];
        // Bone numbers from the decomposition are not checked when the explosion is built, so the
        // range test here protects the matrix array. If two links name the same bone, the later
        // one wins.
        if (m_links[i] && bone >= 0 && bone < m_boneMatrixCount)
            m_links[i]->GetTransformation(&m_boneMatrices[bone]);
    }
}

void BONEDMODELRESOURCE::Release()
{
    // Back to the default factor, so a speed handed down by the former actor does not stay on the
    // released copy.
    SetAnimSpeed(1.0f);
    RestoreBonesInfo();
    ANIMATEDMODELRESOURCE::Release();
    if (m_exploding)
        DestroyExplotion();
    // The controller refers to this copy as its owner and must not outlast its use.
    DeleteMotionController();
}

CMDBASE* BONEDMODELRESOURCE::FindObjectInMyContext(const char* name)
{
    int index = -1;
    char rest = 0;
    BONEDMODELMASTER* master = GetBonedMaster();
    // A result of exactly 1 means a number with nothing behind it: "shader2" matches, while
    // "shader2x" also fills rest and gives 2, and "shader" alone reads no number.
    if (name && std::sscanf(name, "shader%d%c", &index, &rest) == 1)
    {
        // The lower bound is needed too, because %d accepts a sign, as in "shader-1".
        if (index >= 0 && index < master->GetShadersCount())
            return g_resources ? g_resources->GetMaster(master->GetShaderId(index)) : nullptr;
        LOG::e("%s> Invalid shader index", "FindObjectInMyContext");
        return nullptr;
    }
    // A null name is logged as an empty text, since %s must not be given null.
    LOG::e("%s> %s Could not find:%s", "FindObjectInMyContext", GetName().S(), name ? name : "");
    return nullptr;
}

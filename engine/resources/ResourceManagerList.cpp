// The engine's resource managers in their fixed creation order: the head of the ResourcesLoadManagers hooks.
// A manager's position here is its type index; the game's managers follow.
#include "actors/ActorResources.h"
#include "animation/BonedModel.h"
#include "effects/Emitter.h"
#include "effects/Fx.h"
#include "effects/ParticleEmitter.h"
#include "effects/Polytrail.h"
#include "effects/ScriptedFx.h"
#include "gui/Cursor.h"
#include "gui/GuiGroup.h"
#include "gui/GuiMessageSystem.h"
#include "gui/widgets/GuiActor.h"
#include "gui/widgets/GuiButton.h"
#include "gui/widgets/GuiEditBox.h"
#include "gui/widgets/GuiLabel.h"
#include "gui/widgets/GuiPicture.h"
#include "gui/widgets/GuiProgressBar.h"
#include "gui/widgets/GuiResource.h"
#include "gui/widgets/GuiScrollBar.h"
#include "gui/widgets/guirichtext.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "media/Flash.h"
#include "media/SoundFx.h"
#include "media/SoundManager.h"
#include "media/Video.h"
#include "models/Decal.h"
#include "models/Mesh.h"
#include "models/MeshDecal.h"
#include "models/RenderPrimitive.h"
#include "models/RenderVertexModel.h"
#include "models/SimpleModel.h"
#include "physics/CollisionMesh.h"
#include "physics/Path.h"
#include "physics/PathRepository.h"
#include "physics/Physic.h"
#include "physics/Tesla.h"
#include "physics/collision.h"
#include "render/RenderToTexturer.h"
#include "resources/Resources.h"
#include "scene/Light.h"
#include "scripting/Scripts.h"
#include "text/Text.h"
#include "text/UniStringsManager.h"

namespace
{
// Local aliases that let each row below read as a kind followed by its flags, joined with |.
constexpr unsigned int ATTACHABLE = RESOURCEFLAG_ATTACHABLE;
constexpr unsigned int GUITEMPLATE = RESOURCEFLAG_GUITEMPLATE;
constexpr unsigned int NOPOOL = RESOURCEFLAG_NOPOOL;
constexpr unsigned int ADDIFNOTFOUND = RESOURCEFLAG_ADDIFNOTFOUND;
} // namespace

// Builds all the names from one word: KORVAN_CREATE_MANAGER(MESH, 0) becomes
// CreateResourceManager(MESHMANAGERCreator, g_MESHManager, "MESH", 0). The creator is a pointer
// variable, so a factory assigned to it before this point is the one passed on. The word must
// match the one given to KORVAN_RESOURCEMANAGER_DEFINE, including its case.
#define KORVAN_CREATE_MANAGER(KIND, FLAGS)                                                                   \
    CreateResourceManager(KIND##MANAGERCreator, g_##KIND##Manager, #KIND, FLAGS)

// Type indices follow the order of the rows, starting with PHYSIC at 0, SOUNDFX at 1 and SOUND at
// 2. Inserting, removing or moving a row shifts the index of every kind behind it, so the order is
// part of the contract and not a matter of style.
void LoadResourceManagers()
{
    // With NOPOOL, UnloadUnusedResources and JustKeepOneCopy return at once for the kind, while
    // UnloadResources still prunes its copies.
    KORVAN_CREATE_MANAGER(PHYSIC, NOPOOL);
    KORVAN_CREATE_MANAGER(SOUNDFX, NOPOOL);
    KORVAN_CREATE_MANAGER(SOUND, ATTACHABLE);
    KORVAN_CREATE_MANAGER(VIDEO, NOPOOL);
    KORVAN_CREATE_MANAGER(FLASH, ATTACHABLE);
    KORVAN_CREATE_MANAGER(TEXTURE, NOPOOL);
    KORVAN_CREATE_MANAGER(SHADER, NOPOOL);
    KORVAN_CREATE_MANAGER(PARTICLEEMITTER, ATTACHABLE);
    // No flags at all, so the copies of this kind do take part in both pruning passes.
    KORVAN_CREATE_MANAGER(MESH, 0);
    KORVAN_CREATE_MANAGER(BONEDMODEL, ATTACHABLE);
    // ADDIFNOTFOUND makes a lookup of an unknown name create the master, even if the kind also has
    // the template flag. DECAL below asks for the same but keeps its copies open to pruning.
    KORVAN_CREATE_MANAGER(RENDERTOTEXTURE, NOPOOL | ADDIFNOTFOUND);
    KORVAN_CREATE_MANAGER(SIMPLEMODEL, ATTACHABLE);
    KORVAN_CREATE_MANAGER(DECAL, ADDIFNOTFOUND | ATTACHABLE);
    KORVAN_CREATE_MANAGER(MESHDECAL, ATTACHABLE);
    KORVAN_CREATE_MANAGER(TEXT, ATTACHABLE);
    KORVAN_CREATE_MANAGER(POLYTRAIL, ATTACHABLE);
    KORVAN_CREATE_MANAGER(TESLA, ATTACHABLE);
    KORVAN_CREATE_MANAGER(CPRIMITIVE3, ATTACHABLE);
    KORVAN_CREATE_MANAGER(LIGHT, ATTACHABLE);
    KORVAN_CREATE_MANAGER(RENDERPRIMITIVE, ATTACHABLE);
    // The mixed case is deliberate to the macro: it yields g_RenderVertexModelManager and the type
    // name "RenderVertexModel", so changing it to capitals would name other symbols.
    KORVAN_CREATE_MANAGER(RenderVertexModel, ATTACHABLE);
    KORVAN_CREATE_MANAGER(COLLISIONMESH, ATTACHABLE);
    KORVAN_CREATE_MANAGER(PATH, ATTACHABLE);
    KORVAN_CREATE_MANAGER(PATHREPOSITORY, NOPOOL);
    KORVAN_CREATE_MANAGER(ACTORRESOURCES, NOPOOL);
    KORVAN_CREATE_MANAGER(SCRIPTS, NOPOOL);
    KORVAN_CREATE_MANAGER(UNISTRINGS, NOPOOL);
    KORVAN_CREATE_MANAGER(CURSOR, NOPOOL);
    KORVAN_CREATE_MANAGER(SCRIPTEDFX, ATTACHABLE);
    KORVAN_CREATE_MANAGER(EMITTER, ATTACHABLE);
    KORVAN_CREATE_MANAGER(FX, ATTACHABLE);
    // From here to the end each row is a GUI kind with the same two flags, at indices 31 to 41.
    KORVAN_CREATE_MANAGER(GUIPROGRESSBAR, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIGROUP, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIACTOR, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIRESOURCE, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIBUTTON, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIEDITBOX, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUISCROLLBAR, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUILABEL, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIPICTURE, NOPOOL | GUITEMPLATE);
    KORVAN_CREATE_MANAGER(GUIRICHTEXT, NOPOOL | GUITEMPLATE);
    // The last of 42 rows, at index 41, so the next manager created after this list takes 42.
    KORVAN_CREATE_MANAGER(GUIMESSAGE, NOPOOL | GUITEMPLATE);
}

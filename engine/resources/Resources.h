// RESOURCES, the resource root: it owns the resource managers and finds them by name and masters by handle.
// Reached through g_resources and the root name "resources".
#pragma once

#include <vector>

#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"
#include "foundation/ShortString.h"

class QUATERNION;
class VECTOR3;

class RESOURCEMANAGER;
class RESOURCEMASTER;
class RESOURCE;

typedef SAFEINDEX<RESOURCE, SAFEIDTYPE_RESOURCE, 16384, 6869> RESOURCEINDEX;
// The registry of the resource copies in use.
RESOURCEINDEX& GetResourceIndex();

class RESOURCES : public CMDBASE
{
    KORVAN_CMD_DECLARE(RESOURCES, CMDBASE)

public:
    // Takes the root name "resources".
    RESOURCES();
    // Deletes the managers, last added first.
    ~RESOURCES() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // Takes ownership of the manager.
    void AddManager(RESOURCEMANAGER* manager);
    // The manager whose template name equals the name ignoring case ("SHADER" finds "shader"); null if none.
    RESOURCEMANAGER* GetManager(const char* name);
    // The master of that handle (type 4), null for a stale or unknown handle.
    RESOURCEMASTER* GetMaster(SAFEID id);
    // The copy of that handle (type 3), null for a stale or unknown handle.
    RESOURCE* GetResource(SAFEID id);
    // An active copy of the effect master of that name, placed as given, through the effect manager (kind
    // "FX"); its handle, or SAFEID::NOTVALID when the name is empty or no effect copy is handed out.
    SAFEID CreateFX(const FIXEDSTRING<512, char>& name, const VECTOR3& position, int zSort,
                    const QUATERNION& angle, const VECTOR3& scale);

    // Creates the engine's managers and render-pass names, then runs the ResourcesLoadManagers and
    // ResourcesRegisterRenderPasses hooks.
    virtual void StartManagers();
    // Loads the default masters of the next manager not loaded yet; true once every manager is loaded.
    bool LoadNextManager();
    bool AreAllManagersLoaded() const { return m_loadedManagers >= m_managers.size(); }
    // The input-device masks; none are defined yet.
    void LoadMasks();
    // Steps every manager, last added first.
    virtual void Step();

    // Render-pass names in registration order; the renderer makes one pass for each.
    void AddRenderPassName(const char* name);
    const std::vector<CONSTANTSTRING<char>>& GetRenderPassNames() const { return m_renderPassNames; }
    int GetManagerCount() const { return static_cast<int>(m_managers.size()); }

private:
    std::vector<RESOURCEMANAGER*> m_managers;
    std::vector<CONSTANTSTRING<char>> m_renderPassNames;
    size_t m_loadedManagers = 0;
};

KORVAN_CMD_EXTERN(RESOURCES)

extern RESOURCES* g_resources;

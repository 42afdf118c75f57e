// Resource copies: acquiring and giving back, activation through the manager's active list, readiness.
#include "resources/Resource.h"

#include "foundation/Log.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"

KORVAN_CMD_DEFINE_ABSTRACT(RESOURCE, CMDBASE)

CMDINFO RESOURCE::_CMD_RESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO RESOURCE::_ATT_RESOURCE[] = {KORVAN_ATT_END_ROW};

RESOURCE::RESOURCE(RESOURCEMASTER* master)
    : m_manager(master ? master->GetManager() : nullptr), m_master(master)
{
}

RESOURCE::~RESOURCE()
{
    // By now the derived part of the object is gone, so Release and the OnDeactivate it reaches
    // through Activate run in their RESOURCE versions, not in an override.
    if (m_acquired)
    {
        LOG::e("ERROR!!! - deleting used copy of %s!!!", m_master ? m_master->GetName().S() : "");
        RESOURCE::Release();
    }
    // Catches a copy that was activated without being acquired; after the Release above, m_queued
    // is already false.
    if (m_queued && m_manager)
    {
        m_queued = false;
        m_manager->UnqueueActiveResource(this);
    }
}

CMDBASE* RESOURCE::GetCmdParent()
{
    return g_resources;
}

CMDBASE* RESOURCE::FindObjectInMyContext(const char*)
{
    return nullptr;
}

void RESOURCE::Acquire()
{
    m_acquired = true;
}

void RESOURCE::Release()
{
    if (!m_acquired)
        return;
    // Deactivating comes first, so the copy has left the manager's active list before its master
    // takes it back.
    Activate(false);
    if (m_master)
        m_master->ReleaseCopy(this);
    m_acquired = false;
}

void RESOURCE::Init() {}
void RESOURCE::OnActivate() {}
void RESOURCE::OnDeactivate() {}
void RESOURCE::Step() {}
void RESOURCE::Dump() {}

bool RESOURCE::IsReady()
{
    // A copy without a master has nothing to wait for and counts as ready.
    return !m_master || m_master->IsLoadStateReady();
}

BGLOADINGITEM* RESOURCE::GetBgLoadingItem()
{
    return m_master ? m_master->GetBgLoadingItem() : nullptr;
}

void RESOURCE::Activate(bool on)
{
    if (m_active == on)
        return;
    if (on)
    {
        // During this hook IsActive still answers false, and the copy joins the active list only
        // afterwards.
        OnActivate();
        if (!m_queued && m_manager)
        {
            m_queued = true;
            m_manager->QueueActiveResource(this);
        }
        m_active = true;
        return;
    }
    // Cleared before the hook, so an Activate(false) made from OnDeactivate returns at once.
    m_active = false;
    OnDeactivate();
    if (m_queued && m_manager)
    {
        m_queued = false;
        m_manager->UnqueueActiveResource(this);
    }
}

int RESOURCE::GetResourceType() const
{
    return m_manager ? m_manager->GetTypeIndex() : -1;
}

void RESOURCE::QueueAsFirstActiveResource()
{
    m_prevActive = m_nextActive = nullptr;
}

void RESOURCE::QueueAfter(RESOURCE* previous)
{
    // Inserts between previous, which must not be null, and its successor: A-C with B queued after
    // A becomes A-B-C.
    m_prevActive = previous;
    m_nextActive = previous->m_nextActive;
    if (m_nextActive)
        m_nextActive->m_prevActive = this;
    previous->m_nextActive = this;
}

void RESOURCE::UnqueueFromActiveResources()
{
    if (m_prevActive)
        m_prevActive->m_nextActive = m_nextActive;
    if (m_nextActive)
        m_nextActive->m_prevActive = m_prevActive;
    m_prevActive = m_nextActive = nullptr;
}

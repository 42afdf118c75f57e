// A resource root with kinds of our own: a manager whose masters hand out steppable copies, and masters
// that load in the background and record the order of their loads. The log is read through DiscFixture.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "DiscFixture.h"
#include "app/Kernel.h"
#include "resources/ContentManager.h"
#include "command/CmdBase.h"
#include "resources/BgLoader.h"
#include "resources/FileSystem.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"
#include "scripting/ScriptCalls.h"

// A copy that counts its steps and can leave the active list during its own step.
class STEPCOPY : public RESOURCE
{
public:
    using RESOURCE::RESOURCE;
    void Step() override
    {
        ++m_steps;
        if (m_leaveInStep)
            Activate(false);
    }
    int m_steps = 0;
    bool m_leaveInStep = false;
};

// A master that loads in the background: its load marks it ready and is recorded in the load order.
class LOADMASTER : public RESOURCEMASTER, public BGLOADERMASTER
{
public:
    LOADMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name)
    {
        MarkNotQueried();
    }
    ~LOADMASTER() override { AbortLoadInBackground(); }

    RESOURCE* NewCopy() override { return m_makesCopies ? new STEPCOPY(this) : nullptr; }
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    void OnCopyCreated() override { ++m_created; }
    void OnCopyDestroyed() override { ++m_destroyed; }
    void LoadInBackground() override
    {
        {
            std::lock_guard<std::mutex> lock(LoadOrderLock());
            LoadOrder().push_back(GetName().S());
        }
        ++m_loads;
        MarkReady();
    }
    const char* GetBgLoadingName() override { return GetFullName(); }
    // Asks for the data as a kind does: only when no load of it is under way (a request while the item is
    // queued or in a loader thread's hands is dropped, and that load may already have marked the master
    // ready); then loading (the root is no longer ready) and queued.
    void Ask()
    {
        if (GetPendingItem() && GetPendingItem()->m_queued)
            return;
        MarkNotReady();
        RequestLoad();
    }

    static std::vector<std::string>& LoadOrder()
    {
        static std::vector<std::string> s_order;
        return s_order;
    }
    static std::mutex& LoadOrderLock()
    {
        static std::mutex s_lock;
        return s_lock;
    }

    std::atomic<int> m_loads{0};
    int m_created = 0;
    int m_destroyed = 0;
    bool m_makesCopies = true;
};

// A kind with its own code; its masters are LOADMASTERs (ready until they are asked to load).
class TESTMANAGER : public RESOURCEMANAGER
{
public:
    TESTMANAGER(const char* code, const char* typeName) : m_code(code)
    {
        if (typeName)
            SetTemplateName(typeName);
    }
    RESOURCEMASTER* NewMaster(const char* name) override
    {
        LOADMASTER* master = new LOADMASTER(this, name);
        master->MarkReady();
        return master;
    }
    const char* GetResourceTypeCode() override { return m_code; }
    bool RequiresResourceMasterUpdate() const override { return m_stepsMasters; }

    const char* m_code;
    bool m_stepsMasters = true;
};

class ResourcesTest : public DiscFixture
{
protected:
    KERNEL m_kernel;

    void SetUp() override
    {
        DiscFixture::SetUp();
        if (HasFatalFailure())
            return;
        LoadRunnersInformation();
        g_fileSystem = FILESYSTEMCreator();
        g_kernel = &m_kernel;
        g_resources = new RESOURCES();
        LOADMASTER::LoadOrder().clear();
    }

    void TearDown() override
    {
        delete g_resources;
        g_resources = nullptr;
        g_kernel = nullptr;
        delete g_contentManager;
        g_contentManager = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        DiscFixture::TearDown();
    }

    // Moves the kernel's real time on, as a frame does.
    void Advance(float seconds) { m_kernel.m_realTime += seconds; }

    // A kind of ours at the next type index; without a type name it has no template file.
    TESTMANAGER* AddKind(const char* code, const char* typeName, unsigned int flags)
    {
        TESTMANAGER* manager = new TESTMANAGER(code, typeName);
        RESOURCES::AddManager(manager, nullptr, typeName ? typeName : code, flags);
        return manager;
    }

    LOADMASTER* AddLoadMaster(TESTMANAGER* manager, const char* name)
    {
        LOADMASTER* master = static_cast<LOADMASTER*>(manager->AddMaster(name));
        master->MarkNotQueried();
        return master;
    }

    // The resource root's command called from Lua, with one text argument or none.
    static SRESULT Run(const char* command, const char* text)
    {
        SCRIPTCALLS scripts;
        const std::string argument = text ? SCRIPTCALLS::Quoted(text) : "";
        return scripts.Lua(std::string("resources.") + command + "(" + argument + ")");
    }

};

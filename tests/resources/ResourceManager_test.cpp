// The resource managers: the engine's table in its fixed order, template files, lookups that create masters
// only where the kind allows it, the frame step and readiness, and copy pruning by kind.
#include "ResourceFixture.h"

#include <cstring>

#include "materials/Shader.h"
#include "media/Flash.h"
#include "media/SoundFx.h"
#include "media/SoundManager.h"
#include "media/Video.h"
#include "physics/Physic.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "render/RenderToTexturer.h"
#include "models/Mesh.h"
#include "scripting/Scripts.h"

namespace
{
// What one built-in kind must look like after StartManagers. The position of a row is the type
// index it is checked against, so rows cannot be sorted or grouped.
struct ROW
{
    const char* typeName;
    const char* code;
    unsigned int flags; // with the template bit
    // Address of the kind's global manager pointer, or null where the row has no global to check.
    // It is an address and not the pointer's value because the table is built before the managers
    // exist.
    void* global;
};

// Fixes the type indices, codes, flags and globals of the built-in kinds. Inserting a kind in the
// middle shifts each later index and makes the rows after it fail.
TEST_F(ResourcesTest, StartManagersMakesTheEngineKindsInTheirOrderWithCodesAndFlags)
{
    const ROW rows[] = {
        {"PHYSIC", "PHYS", 10, &g_PHYSICManager},
        {"SOUNDFX", "SDFX", 10, &g_SOUNDFXManager},
        {"SOUND", "SNFX", 3, &g_SOUNDManager},
        {"VIDEO", "VIDE", 10, &g_VIDEOManager},
        {"FLASH", "SWFM", 3, &g_FLASHManager},
        {"TEXTURE", "ZRTT", 10, &g_TEXTUREManager},
        {"SHADER", "SHDR", 10, &g_SHADERManager},
        {"PARTICLEEMITTER", "PAEM", 3, nullptr},
        {"MESH", "MESH", 0, &g_MESHManager},
        {"BONEDMODEL", "BNMD", 3, nullptr},
        // Lookups of render targets add missing ones, as the render-to-texture kind asks.
        {"RENDERTOTEXTURE", "RETT", 26, &g_RENDERTOTEXTUREManager},
        {"SIMPLEMODEL", "KTMD", 1, nullptr},
        {"DECAL", "DECL", 19, &g_DECALManager},
        {"MESHDECAL", "MDEC", 3, nullptr},
        {"TEXT", "TEXT", 3, nullptr},
        {"POLYTRAIL", "PYTR", 3, nullptr},
        {"TESLA", "TESL", 3, nullptr},
        {"CPRIMITIVE3", "CLP3", 3, nullptr},
        {"LIGHT", "LGHT", 3, nullptr},
        {"RENDERPRIMITIVE", "RPRI", 3, nullptr},
        {"RenderVertexModel", "RVMP", 3, nullptr},
        {"COLLISIONMESH", "KCOM", 3, nullptr},
        {"PATH", "PATH", 3, nullptr},
        {"PATHREPOSITORY", "PARE", 10, nullptr},
        {"ACTORRESOURCES", "ACRS", 10, nullptr},
        {"SCRIPTS", "SCRI", 10, &g_SCRIPTSManager},
        {"UNISTRINGS", "UNIS", 10, nullptr},
        {"CURSOR", "CRSR", 10, nullptr},
        {"SCRIPTEDFX", "SCFX", 3, nullptr},
        {"EMITTER", "EMIT", 3, nullptr},
        {"FX", "FXFX", 3, nullptr},
        {"GUIPROGRESSBAR", "GPGB", 14, nullptr},
        {"GUIGROUP", "GGRP", 14, nullptr},
        {"GUIACTOR", "GACT", 14, nullptr},
        {"GUIRESOURCE", "GRES", 14, nullptr},
        {"GUIBUTTON", "GBUT", 14, nullptr},
        {"GUIEDITBOX", "GEBX", 14, nullptr},
        {"GUISCROLLBAR", "GBAR", 14, nullptr},
        {"GUILABEL", "GLBL", 14, nullptr},
        {"GUIPICTURE", "GPCT", 14, nullptr},
        {"GUIRICHTEXT", "GRTX", 14, nullptr},
        {"GUIMESSAGE", "GMSG", 14, nullptr},
    };
    g_resources->StartManagers();
    // The loop reads 42 slots, so a shorter list has to stop the test here. More managers than
    // that are accepted, as long as they come after these.
    ASSERT_GE(g_maxResourceManagers, 42);
    for (int i = 0; i < 42; ++i)
    {
        const ROW& row = rows[i];
        // Adds the kind's name to each failure inside the loop, where the line number alone would
        // not tell the rows apart.
        SCOPED_TRACE(row.typeName);
        RESOURCEMANAGER* manager = g_resourceManagers[i];
        // Fatal, because the checks below call through this pointer.
        ASSERT_NE(manager, nullptr);
        EXPECT_STREQ(RESOURCETYPESTRING[i], row.typeName);
        EXPECT_STREQ(manager->GetResourceTypeCode(), row.code);
        EXPECT_EQ(g_resourceFlags[i], row.flags);
        EXPECT_EQ(manager->GetTypeIndex(), i);
        // One lookup serves both spellings: "PHYS" and "PHYSIC" must give the same manager.
        EXPECT_EQ(g_resources->GetManager(row.code), manager);
        EXPECT_EQ(g_resources->GetManager(row.typeName), manager);
        if (row.global)
        {
            EXPECT_EQ(*static_cast<RESOURCEMANAGER**>(row.global), manager);
        }
        // The template name is the type name in lower case, for the kinds that have a template file.
        std::string lowered = row.typeName;
        // The cast to unsigned char is required because tolower is undefined for negative values
        // other than EOF. The row "RenderVertexModel" becomes "rendervertexmodel" here, while its
        // type name keeps its mixed case.
        for (char& c : lowered)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A kind without the template bit must have an empty template name. MESH, with flags 0, is
        // such a row.
        EXPECT_STREQ(manager->GetTemplateName(), (row.flags & RESOURCEFLAG_TEMPLATE) ? lowered.c_str() : "");
    }
    EXPECT_STREQ(g_resources->GetRenderPassNames()[0].S(), "Main");

    // Deleting the managers clears their kinds' globals.
    g_resources->UnloadManagers();
    // The count has to drop to zero along with the globals, since a remaining count or pointer
    // would lead later lookups to deleted managers.
    EXPECT_EQ(g_maxResourceManagers, 0);
    EXPECT_EQ(g_DECALManager, nullptr);
    EXPECT_EQ(g_SCRIPTSManager, nullptr);
    EXPECT_EQ(g_resources->GetManager("DECL"), nullptr);
}

// Checks that a full list stays as it is: the count does not move, the caller's pointer is not
// written and the new code cannot be looked up.
TEST_F(ResourcesTest, TheManagerListHolds128AndRefusesMore)
{
    // All these kinds share one code. Adding does not reject duplicates, so each takes a slot of
    // its own and the list really fills up.
    for (int i = 0; i < RESOURCE_MAX_MANAGERS; ++i)
        AddKind("KIND", nullptr, 0);
    // Starts as null so that the check below can show the refused creation left it alone.
    TESTMANAGER* refused = nullptr;
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    CreateResourceManager(
        +[]() { return new TESTMANAGER("LAST", nullptr); }, refused, "LAST", 0);
    EXPECT_EQ(g_maxResourceManagers, RESOURCE_MAX_MANAGERS);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(g_resources->GetManager("LAST"), nullptr);
    EXPECT_TRUE(
        Logged("ERROR!! RESOURCES::LoadManagers>FATAL ERROR, max number of supported resource managers "
               "exceded"));
}

// Loading is spread over calls, one manager for each. With two kinds the progress goes 0, 0.5, 1,
// and a kind that has no template file still uses up a call.
TEST_F(ResourcesTest, TemplateFilesMakeMastersOnceAndTheirKindsLoadOnePerCall)
{
    TESTMANAGER* scripts = AddKind("SCRI", "SCRIPTS", RESOURCEFLAG_NOPOOL);
    TESTMANAGER* meshes = AddKind("MESH", nullptr, 0);
    // The scripts kind's masters come from a file whose type is SCRIPTSMASTER; two entries share a name.
    Write("data/templates/scripts.kxr",
          "<Korvan><object type=\"SCRIPTSMASTER\" name=\"Config\"/><object type=\"SCRIPTSMASTER\" "
          "name=\"Init\"/><object type=\"SCRIPTSMASTER\" name=\"Init\"/></Korvan>");

    EXPECT_FLOAT_EQ(g_resources->GetLoadManagersProgress(), 0.0f);
    // Handles the scripts kind, which was added first. Its file has three entries but only two
    // different names, so two masters result and the second "Init" is logged and dropped.
    g_resources->LoadOneManager();
    EXPECT_FLOAT_EQ(g_resources->GetLoadManagersProgress(), 0.5f);
    EXPECT_FALSE(g_resources->AreAllManagersLoaded());
    EXPECT_EQ(scripts->GetMasterCount(), 2);
    EXPECT_NE(scripts->FindMaster("Config"), nullptr);
    // A lookup accepts the code prefix and ignores case: "SCRI:init" finds the master written as
    // "Init".
    EXPECT_NE(scripts->FindMaster("SCRI:init"), nullptr);
    EXPECT_TRUE(Logged("Removing redundant copy of SCRIPTS \"Init\""));
    EXPECT_TRUE(Logged("LoadMasters>  parsing template data/templates/scripts"));
    // OnLoad ran over the masters the file made.
    EXPECT_TRUE(scripts->FindMaster("Init")->IsLoaded());

    g_resources->LoadOneManager();
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
    EXPECT_FLOAT_EQ(g_resources->GetLoadManagersProgress(), 1.0f);
    EXPECT_EQ(meshes->GetMasterCount(), 0);
    EXPECT_TRUE(Logged("All resource managers and masters loaded"));
    // Remembers the log size so that the extra call can be shown to write nothing, not even a
    // second completion line.
    const size_t logged = LogSize();
    g_resources->LoadOneManager();
    EXPECT_EQ(LogSize(), logged) << "after the last manager nothing is done";
}

// Covers three kinds: one that refuses to create, one that creates because of its flag, and one
// that creates with no flags at all.
TEST_F(ResourcesTest, LookupsCreateMissingMastersOnlyWhereTheKindAllowsIt)
{
    TESTMANAGER* textures = AddKind("ZRTT", "TEXTURE", RESOURCEFLAG_NOPOOL);
    TESTMANAGER* decals = AddKind("DECL", "DECAL", RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
    // Flags of 0 and no type name still give a kind that adds missing masters, so
    // RESOURCEFLAG_ADDIFNOTFOUND is not the only way to get that behaviour.
    TESTMANAGER* meshes = AddKind("MESH", nullptr, 0);
    EXPECT_FALSE(textures->AddIfNotFound());
    EXPECT_TRUE(decals->AddIfNotFound());
    EXPECT_TRUE(meshes->AddIfNotFound());

    for (RESOURCEMANAGER* manager :
         {static_cast<RESOURCEMANAGER*>(textures), static_cast<RESOURCEMANAGER*>(decals),
          static_cast<RESOURCEMANAGER*>(meshes)})
    {
        // An empty or null name must never create a master, even in the decal and mesh kinds that
        // would create one for any other missing name.
        EXPECT_EQ(manager->GetResourceMasterId(""), SAFEID::NOTVALID);
        EXPECT_EQ(manager->GetResourceMasterId(nullptr), SAFEID::NOTVALID);
    }

    EXPECT_EQ(textures->GetResourceMasterId("wall"), SAFEID::NOTVALID);
    // The failed lookup must not leave a half-made master behind.
    EXPECT_EQ(textures->GetMasterCount(), 0);

    const SAFEID made = decals->GetResourceMasterId("gui/arrow");
    RESOURCEMASTER* arrow = g_resources->GetMaster(made);
    ASSERT_NE(arrow, nullptr);
    EXPECT_STREQ(arrow->GetName().S(), "gui/arrow");
    EXPECT_STREQ(arrow->GetFullName(), "DECL:gui/arrow");
    // Prefixed and short names must lead to the same master. If the prefix were kept as part of
    // the name, this lookup would create a second master and the count below would be 2.
    EXPECT_EQ(decals->GetResourceMasterId("DECL:gui/arrow"), made);
    EXPECT_EQ(decals->GetResourceMasterId("gui/arrow"), made);
    EXPECT_EQ(decals->GetMasterCount(), 1);

    // A code-prefixed name makes a master whose short name has no code in it.
    RESOURCEMASTER* box = meshes->GetMaster("MESH:box");
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName().S(), "box");
    EXPECT_EQ(meshes->FindMaster("box"), box);
    EXPECT_EQ(meshes->FindMaster("sphere"), nullptr) << "FindMaster never creates";
}

TEST_F(ResourcesTest, AddMasterOfAKindThatMakesNoneFailsWithALogLine)
{
    // Leaves NewMaster as the base class has it, which is what makes this a kind that produces no
    // masters.
    class NOMASTERS : public RESOURCEMANAGER
    {
    public:
        const char* GetResourceTypeCode() override { return "NONE"; }
    };
    NOMASTERS* manager = new NOMASTERS();
    RESOURCES::AddManager(manager, nullptr, "NONE", 0);
    EXPECT_EQ(manager->AddMaster("x"), nullptr);
    EXPECT_EQ(manager->GetMasterCount(), 0);
    // A lookup by name ends in the invalid handle as well, so callers see the same result as for a
    // name that was not found.
    EXPECT_EQ(manager->GetResourceMasterId("x"), SAFEID::NOTVALID);
    EXPECT_TRUE(Logged("AddMaster> the manager of NONE made no master for x"));
}

// Removes from the middle, then the tail, then the last one left, so each way of relinking the
// list is used.
TEST_F(ResourcesTest, RemoveMasterUnlinksItAndStaleHandlesChangeNothing)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    RESOURCEMASTER* a = kind->AddMaster("a");
    RESOURCEMASTER* b = kind->AddMaster("b");
    RESOURCEMASTER* c = kind->AddMaster("c");
    // Taken before the removal, because b must not be touched afterwards. The second RemoveMaster
    // with this handle has to find nothing and return false.
    const SAFEID middle = b->GetSafeId();
    EXPECT_TRUE(kind->RemoveMaster(middle));
    EXPECT_FALSE(kind->RemoveMaster(middle));
    EXPECT_EQ(kind->GetMasterCount(), 2);
    EXPECT_EQ(kind->GetFirstMaster(), a);
    EXPECT_EQ(a->GetNextMaster(), c);
    EXPECT_EQ(c->GetNextMaster(), nullptr);
    EXPECT_EQ(g_resources->GetMaster("TEST:b"), nullptr);
    EXPECT_TRUE(kind->RemoveMaster(c->GetSafeId()));
    EXPECT_TRUE(kind->RemoveMaster(a->GetSafeId()));
    EXPECT_EQ(kind->GetFirstMaster(), nullptr);
    EXPECT_EQ(g_resources->GetMasterCount(), 0);
}

TEST_F(ResourcesTest, StepWalksActiveCopiesEvenWhenOneLeavesDuringItsStep)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    RESOURCEMASTER* master = kind->AddMaster("m");
    STEPCOPY* copies[3];
    for (STEPCOPY*& copy : copies)
    {
        // The cast holds because LOADMASTER::NewCopy makes a STEPCOPY while m_makesCopies is true.
        copy = static_cast<STEPCOPY*>(master->GetUnusedCopy());
        copy->Activate(true);
    }
    // The middle copy deactivates itself inside its own Step. A walk that read the next link only
    // after that call could lose copies[2], which is why all three counts must be 1.
    copies[1]->m_leaveInStep = true;
    g_resources->Step();
    for (STEPCOPY* copy : copies)
        EXPECT_EQ(copy->m_steps, 1);
    EXPECT_EQ(kind->GetActiveResourceCount(), 2);
    EXPECT_EQ(kind->GetFirstActiveResource(), copies[0]);
    EXPECT_EQ(copies[0]->GetNextActive(), copies[2]);
    // After this second round the copy that left stays at 1 step, while the one behind it reaches
    // 2.
    g_resources->Step();
    EXPECT_EQ(copies[1]->m_steps, 1) << "only active copies are stepped";
    EXPECT_EQ(copies[2]->m_steps, 2);
}

// A master with a step of its own, which notes its name in a shared list at each step.
class ORDERMASTER : public RESOURCEMASTER
{
public:
    // The list is borrowed: the test owns it, and it must outlive each step of this master.
    ORDERMASTER(RESOURCEMANAGER* manager, const char* name, std::vector<std::string>* steps)
        : RESOURCEMASTER(manager, name), m_steps(steps)
    {
    }
    void Step() override { m_steps->push_back(GetName().S()); }
    std::vector<std::string>* m_steps;
};

TEST_F(ResourcesTest, StepStepsTheMastersWithAStepOfTheirOwnInListOrderAndCountsEveryLoadingMaster)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    std::vector<std::string> steps;
    // Uses the AddMaster overload that takes a finished master, since the kind's own NewMaster
    // would make a LOADMASTER.
    ORDERMASTER* a = new ORDERMASTER(kind, "a", &steps);
    kind->AddMaster(a);
    LOADMASTER* plain = AddLoadMaster(kind, "plain"); // the base's step alone
    ORDERMASTER* b = new ORDERMASTER(kind, "b", &steps);
    kind->AddMaster(b);
    g_resources->Step();
    g_resources->Step();
    // Two frames give a, b, a, b. The master between them adds nothing, and its place in the list
    // does not disturb the order.
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_TRUE(kind->IsReady());

    // A master that is no longer stepped keeps its kind not ready while it loads, however often it is marked.
    plain->MarkNotReady();
    // Marked twice on purpose. If loading masters were counted by calls, the single MarkReady
    // below would leave one outstanding and the kind would never be ready again.
    plain->MarkNotReady();
    g_resources->Step();
    EXPECT_FALSE(kind->IsReady());
    plain->MarkReady();
    g_resources->Step();
    EXPECT_TRUE(kind->IsReady());

    // Masters joining and leaving: a new one is stepped after the others, a removed one no more, and a
    // loading master removed leaves its kind ready.
    kind->AddMaster(new ORDERMASTER(kind, "c", &steps));
    EXPECT_TRUE(kind->RemoveMaster(a->GetSafeId()));
    // Starts a load that never finishes. Removing the master further down must also take it out of
    // the kind's readiness, or the kind would wait for a master that is gone.
    plain->MarkNotReady();
    steps.clear();
    g_resources->Step();
    EXPECT_EQ(steps, (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(kind->IsReady());
    EXPECT_TRUE(kind->RemoveMaster(plain->GetSafeId()));
    g_resources->Step();
    EXPECT_TRUE(kind->IsReady());
    // The list was not cleared between the two frames, so b and c appear twice; a, removed before
    // them, does not appear.
    EXPECT_EQ(steps, (std::vector<std::string>{"b", "c", "b", "c"}));
}

// Readiness is kept on two levels. A kind is ready once a Step finds none of its masters loading;
// the root also needs the clock to have moved past the moment of the MarkNotReady.
TEST_F(ResourcesTest, ALoadingMasterKeepsItsKindAndTheRootNotReady)
{
    TESTMANAGER* stepped = AddKind("STEP", nullptr, 0);
    TESTMANAGER* unstepped = AddKind("SKIP", nullptr, 0);
    // Turns off master stepping for this kind, so its readiness cannot depend on the masters' own
    // Step.
    unstepped->m_stepsMasters = false;
    Advance(0.5f);
    g_resources->Step();
    EXPECT_TRUE(g_resources->AreResourcesReady());
    LOADMASTER* loading = AddLoadMaster(unstepped, "slow");
    // Keeps the loader threads away from the item. Otherwise one could finish the load before the
    // checks below see the not-ready state.
    g_resources->PauseBgLoading(true);
    loading->Ask();
    // The root changes at once, without waiting for the next Step, so code that asks right after a
    // request does not get an outdated yes.
    EXPECT_FALSE(g_resources->AreResourcesReady());
    EXPECT_TRUE(Logged("0.50 Resources are NOT ready!"));
    g_resources->Step();
    EXPECT_FALSE(unstepped->IsReady()) << "masters that are not stepped are still scanned";
    EXPECT_TRUE(stepped->IsReady());
    EXPECT_FALSE(g_resources->AreResourcesReady());

    // Runs the queued load on this thread, which ends in the master's MarkReady and makes the
    // result predictable.
    EXPECT_TRUE(g_resources->ProcessLoadingItemInMainThread(loading->GetPendingItem()));
    g_resources->Step();
    EXPECT_TRUE(unstepped->IsReady());
    EXPECT_FALSE(g_resources->AreResourcesReady()) << "not in the frame of the MarkNotReady";
    // The clock goes from 0.50 to 1.00, which lets the root become ready and gives the time at the
    // start of the log line.
    Advance(0.5f);
    g_resources->Step();
    EXPECT_TRUE(g_resources->AreResourcesReady());
    EXPECT_TRUE(Logged("1.00 Resources are ready!"));
}

TEST_F(ResourcesTest, PruningSparesTheKindsWithoutPoolsButDeleteUnusedDoesNot)
{
    TESTMANAGER* pooled = AddKind("POOL", nullptr, 0);
    TESTMANAGER* unpooled = AddKind("NOPO", nullptr, RESOURCEFLAG_NOPOOL);
    LOADMASTER* a = static_cast<LOADMASTER*>(pooled->AddMaster("a"));
    LOADMASTER* b = static_cast<LOADMASTER*>(unpooled->AddMaster("b"));
    // Each master ends up with three copies: two released and a third, whose pointer is not kept,
    // still in use.
    for (LOADMASTER* master : {a, b})
    {
        RESOURCE* first = master->GetUnusedCopy();
        RESOURCE* second = master->GetUnusedCopy();
        master->GetUnusedCopy();
        first->Release();
        second->Release();
    }
    Run("JustKeepOneCopy", nullptr);
    EXPECT_EQ(a->GetCopyCount(), 1) << "one used, its two free copies deleted";
    // The kind with RESOURCEFLAG_NOPOOL keeps its free copies, so the count stays at 3.
    EXPECT_EQ(b->GetCopyCount(), 3);
    EXPECT_TRUE(Logged("Justkeep one copy for (RemoveUnused): POOL:a"));
    EXPECT_TRUE(Run("UnloadUnusedResources", nullptr).GetBool(false));
    EXPECT_EQ(b->GetCopyCount(), 3);
    // This command ignores that flag: the two free copies go and the one in use remains.
    EXPECT_TRUE(Run("DeleteUnused", nullptr).GetBool(false));
    EXPECT_EQ(b->GetCopyCount(), 1);
    EXPECT_EQ(b->GetUsedCount(), 1);
    EXPECT_TRUE(Logged("Removing unused resources"));
}

TEST_F(ResourcesTest, CommandsReloadAndUnloadMasterTakeTheirNames)
{
    TESTMANAGER* scripts = AddKind("SCRI", "SCRIPTS", RESOURCEFLAG_NOPOOL);
    Write("data/templates/scripts.kxr", "<Korvan><object type=\"SCRIPTSMASTER\" name=\"Init\"/></Korvan>");
    // Reload takes the code or the type name in any case, and also succeeds for an unknown or
    // empty name. Repeated reloads must not add Init twice, as the count of 1 below shows.
    for (const char* name : {"SCRI", "scri", "Scripts", "nothing", ""})
        EXPECT_TRUE(Run("Reload", name).GetBool(false)) << name;
    EXPECT_EQ(scripts->GetMasterCount(), 1);
    EXPECT_NE(scripts->FindMaster("Init"), nullptr);

    LOADMASTER* init = static_cast<LOADMASTER*>(scripts->FindMaster("Init"));
    // Makes a copy and frees it at once, so that there is an unused copy to unload.
    init->GetUnusedCopy()->Release();
    // The short name is not enough for this command. It needs the code prefix, and a name without
    // it leaves the copy in place.
    EXPECT_FALSE(Run("UnloadMaster", "Init").GetBool(true));
    EXPECT_TRUE(Logged("RESOURCE::UnloadMaster - Could not find:Init"));
    EXPECT_EQ(init->GetCopyCount(), 1);
    EXPECT_TRUE(Run("UnloadMaster", "scri:init").GetBool(false));
    // Goes down to zero, unlike RemoveUnusedCopies, which spares one free copy when none is in
    // use.
    EXPECT_EQ(init->GetCopyCount(), 0);
    EXPECT_TRUE(Logged("Removed unused copies of:scri:init"));

    EXPECT_FALSE(Run("IsReady", nullptr).GetBool(true));
    // The root reports ready only after the clock has moved and a Step has run, so both are needed
    // before asking again.
    Advance(0.1f);
    g_resources->Step();
    EXPECT_TRUE(Run("IsReady", nullptr).GetBool(false));
}
} // namespace

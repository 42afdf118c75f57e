// The scripted-effect language: the input as a scripted effect's Script, parsed, then played for 90 frames
// of 1/30 s by a copy with a specific number and text, its "add" commands making copies of a small attachable
// kind ("FZAT:dot") that the tracks move, turn, scale and fade. Scripts that "run" go to the native language
// with a While budget of 100 iterations. Every copy goes back after the input.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "app/Kernel.h"
#include "effects/ScriptedFx.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptBudget.h"

namespace
{
class DOTMASTER : public ATTACHABLEMASTER
{
public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    RESOURCE* NewCopy() override { return new ATTACHABLERESOURCE(this); }
};

class DOTMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new DOTMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "FZAT"; }
};

// One resource root and scripted-effect master for the run; each input replaces the script.
SCRIPTEDFXMASTER* Master()
{
    static SCRIPTEDFXMASTER* s_master = []
    {
        FuzzStartCommands();
        g_resources = new RESOURCES;
        CreateResourceManager(SCRIPTEDFXMANAGERCreator, g_SCRIPTEDFXManager, "SCRIPTEDFX",
                              RESOURCEFLAG_ATTACHABLE);
        DOTMANAGER* dots = new DOTMANAGER();
        RESOURCES::AddManager(dots, nullptr, "FZAT", RESOURCEFLAG_ATTACHABLE);
        dots->AddMaster("dot");
        return static_cast<SCRIPTEDFXMASTER*>(g_SCRIPTEDFXManager->AddMaster("fuzz"));
    }();
    return s_master;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SCRIPTEDFXMASTER* master = Master();
    KERNELCOMMANDS::s_whileIterationsMax = 100;
    SCRIPTBUDGET::s_steps = 1000 * SCRIPTBUDGET::LUA_STEPS_PER_STATEMENT;
    master->SetScript(CONSTANTSTRING<char>(FuzzText(data, size).c_str()));
    auto* copy = dynamic_cast<SCRIPTEDFXRESOURCE*>(master->GetUnusedCopy());
    if (!copy)
        return 0;
    copy->Activate(true);
    copy->SetSpecificValue(-1234567);
    copy->SetSpecificValue(FIXEDSTRING<512, wchar_t>(L"%s \"#x\" %n"));
    for (int frame = 0; frame < 90 && copy->IsAcquired(); ++frame)
    {
        g_kernel->m_gameDt = 1.0f / 30.0f;
        g_kernel->m_realTime += 1.0f / 30.0f;
        copy->Step();
        if (frame == 45 && copy->IsAcquired())
            copy->OnAttach();
    }
    copy->Release();
    FuzzResetCommands();
    return 0;
}

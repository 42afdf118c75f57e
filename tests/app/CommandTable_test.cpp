// Every command row of every registered class, called through Lua the way a script calls it, with arguments
// of the types the command takes: no call is refused for its argument count, and each answers what the
// command answers for those arguments. The rows come from the registry's own tables, so a row added later
// without an entry in this file's argument table fails the test (the walk: scripting/CommandTable.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RvmWriter.h"
#include "actors/Actor.h"
#include "animation/BonedModelCal.h"
#include "app/App.h"
#include "app/Game.h"
#include "app/Kernel.h"
#include "app/NetMan.h"
#include "effects/Fx.h"
#include "effects/ParticleEmitter.h"
#include "gui/Cursor.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/GuiMessageSystem.h"
#include "gui/gui.h"
#include "gui/widgets/GuiPicture.h"
#include "host/HostClock.h"
#include "materials/Shader.h"
#include "media/Sound.h"
#include "actors/ActorResources.h"
#include "gui/widgets/GuiActor.h"
#include "gui/widgets/GuiButton.h"
#include "gui/widgets/GuiResource.h"
#include "gui/widgets/GuiEditBox.h"
#include "gui/widgets/GuiProgressBar.h"
#include "gui/widgets/guirichtext.h"
#include "gui/widgets/GuiScrollBar.h"
#include "media/Flash.h"
#include "media/MediaPlayer.h"
#include "media/Video.h"
#include "models/Decal.h"
#include "models/RenderVertexModel.h"
#include "platform/TempDisc.h"
#include "render/Renderer.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scripting/CommandTable.h"
#include "scripting/ScriptCalls.h"
#include "scripting/ScriptInterpreterLua.h"
#include "scripting/ValueManager.h"

namespace
{
using namespace commandtable;

// The answer checks in Calls() are plain lambdas without access to the WORLD, so they find a
// control through this function. It searches the screen that the main layer shows at the moment of
// the check and gives null when there is no screen. Callers test the result before they use it.
GUICONTROL* ScreenChild(const char* name)
{
    GUIGROUP* screen = g_gui->GetMainLayer()->GetBaseGuiGroup();
    return screen ? screen->GetControlRecurssive(name) : nullptr;
}
bool Same(const VECTOR2& a, const VECTOR2& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f;
}

// The objects the rows run on, made on first use (a command earlier in the table may have deleted one: the
// match's Load empties the scene, the renderer's reset deletes its passes).
class WORLD
{
public:
    // The test's lambda hands the table's object names to this method. The hero and the buddy are
    // made first, whatever the name, because rows on other objects mention them inside their
    // argument text: CreateInterpolation runs on the root but names "scene.hero", and MsgSpawned
    // names "buddy". Without this a root row could run in a scene that lacks them. With no scene
    // there is nowhere to put them, so the step is left out.
    CMDBASE* Get(const std::string& name)
    {
        if (g_scene)
        {
            Get1("hero");
            Get1("buddy");
        }
        return Get1(name);
    }

    // Gives the model copy and the particle emitter back before the engine goes.
    void Unwire()
    {
        // Held gives null for a copy that is gone or no longer acquired, and a dynamic_cast of
        // null is null again, so the back link to the hero is cut just where the model copy is
        // still held. The method can therefore run after rows that have deleted or released the
        // copy.
        if (auto* copy = dynamic_cast<RenderVertexModelRESOURCE*>(Held(m_model)))
            copy->m_actorId = SAFEID::NOTVALID;
        // This is the other half of the link: Model() writes both slots and the model's m_actorId,
        // and both sides are cleared here. The scene is tested because a start that failed may
        // have left none.
        if (ACTOR* hero = g_scene ? g_scene->ActorGet("hero") : nullptr)
            hero->m_slotCopies[0] = hero->m_slotCopies[1] = SAFEID::NOTVALID;
    }

private:
    // This turns a name from the table's second column into an object. Engine singletons are
    // returned as they stand. The rest are found or made through the helpers below, so asking
    // twice for one name normally gives the same object with the state earlier rows left on it.
    // Names are compared exactly, letter case included.
    CMDBASE* Get1(const std::string& name)
    {
        if (name == "root")
            return g_scriptingRootObject;
        if (name == "var")
            return g_valueManager;
        if (name == "netman")
            return g_netMan;
        if (name == "renderer")
            return g_renderer;
        if (name == "scene")
            return g_scene;
        if (name == "resources")
            return g_resources;
        if (name == "game")
        {
            // The game is tested at each lookup, so one is started just when none exists at that
            // moment. GAME.IsPlaying expects true, which needs a started game and not merely the
            // application's running state.
            if (!g_game)
                g_kernel->StartGame(nullptr);
            return g_game;
        }
        if (name == "pass")
        {
            // The passes are set up only when the lookup fails, which leaves an existing main pass
            // and its settings alone. The lookup is repeated afterwards because the set-up call's
            // result is not what is returned.
            if (!g_renderer->GetRenderPass("main"))
                g_renderer->SetUpRenderPasses();
            return g_renderer->GetRenderPass("main");
        }
        if (name == "shader")
            return Master(g_SHADERManager, "tableshader");
        // A boned-model copy of the library's kind whose template names no file: it plays without a model.
        if (name == "bonedmodel")
        {
            // Each copy is remembered by its id and not by a pointer. The id is resolved again on
            // every lookup, so a copy that a row has deleted or given back is noticed here and
            // replaced, where a stored pointer would dangle.
            RESOURCE* boned = Held(m_boned);
            if (!boned)
            {
                // An unused copy may not be available. The id is then NOTVALID, null is returned,
                // and the next lookup tries again from the start.
                boned = Master(g_BONEDMODELManager, "tableman")->GetUnusedCopy();
                m_boned = boned ? boned->GetSafeId() : SAFEID::NOTVALID;
            }
            return boned;
        }
        if (name == "decal")
        {
            // The decal's getter rows expect the values of the setter rows: GetScreenPos answers
            // (1, 2) because SetScreenPos gave (1, 2), and GetRotation answers 30 in the same way.
            // This holds only while both run on one copy, so the copy is kept between lookups.
            RESOURCE* decal = Held(m_decal);
            if (!decal)
            {
                decal = Master(g_DECALManager, "tabledecal")->GetUnusedCopy();
                m_decal = decal ? decal->GetSafeId() : SAFEID::NOTVALID;
            }
            return decal;
        }
        if (name == "model")
            return Model();
        if (name == "sparks")
        {
            // The hero's particle emitter, set up with the model.
            Model();
            // Model() was called for its side effect: it also takes the emitter's copy and puts it
            // in the hero's slot 1. The id is read after that call because the call may just have
            // changed it.
            return Held(m_sparks);
        }
        if (name == "hero")
            return Hero();
        // The actor's name in the scene is "cam", while the table calls the object "camera". The
        // same goes for "trigger", whose actor is named "gate".
        if (name == "camera")
            return Actor("cam", "CAMERA", VECTOR3(0.0f, 0.0f, -10.0f));
        if (name == "buddy")
        {
            // Five units from the hero, whatever the whole-scene commands did to both.
            ACTOR* hero = Hero();
            // The offset (3, 0, 4) has the length sqrt(9 + 16) = 5, the number that the
            // ACTOR.DistanceTo row expects. It is added to the hero's present position and counts
            // only when the buddy is created. A buddy that already exists is returned where it
            // stands, so a row that moved just one of the two would break that answer.
            return Actor("buddy", "ACTOR", hero->GetPos() + VECTOR3(3.0f, 0.0f, 4.0f));
        }
        // ACTOR.Remove gets an actor of its own, so the hero, on which most of the ACTOR rows run,
        // is not the one removed.
        if (name == "doomed")
            return Actor("doomed", "ACTOR", VECTOR3(0.0f, 0.0f, 0.0f));
        if (name == "spawner")
            return Actor("spawner", "SPAWNER", VECTOR3(0.0f, 0.0f, 0.0f));
        if (name == "trigger")
            return Actor("gate", "TRIGGER", VECTOR3(0.0f, 0.0f, 0.0f));
        if (name == "gui")
        {
            // Screen() is called for what it makes: the rows on the GUI object name the templates
            // "tablescreen" and "tablecursor" in their arguments.
            Screen();
            return g_gui;
        }
        if (name == "guimessage")
        {
            // Here only the template is made and nothing is shown, which leaves the showing to the
            // DisplayMessage row. The rows that close, query or read a message use "shownmessage"
            // instead, which has one on display before the call.
            MessageTemplate();
            return g_msgSystem;
        }
        if (name == "shownmessage")
            return ShownMessage();
        if (name == "screen")
            return Screen();
        // A clickable group over the whole screen, a picture and a picture to close, children of the screen.
        if (name == "clickable")
            return Child("tableclick", "GGRP:tablebutton");
        if (name == "picture")
            return Child("tablepic", "GPCT:tablepicture");
        // GUICONTROL.Close gets a picture of its own. The other picture rows, and the checks that
        // look up "tablepic" through ScreenChild, need theirs to stay on the screen.
        if (name == "closing")
            return Child("tableclosing", "GPCT:tablepicture");
        if (name == "sound")
            return Sound();
        // This comes last because WidgetOrFilm answers null for a name it does not know, and the
        // lookup then goes on to the failure below. A widget that could not be made ends there
        // too, after the failure that Widget itself records.
        if (CMDBASE* widgetOrFilm = WidgetOrFilm(name))
            return widgetOrFilm;
        // The failure is not fatal to the running function, so it is recorded and null goes back
        // to the caller. A misspelt object name in the table shows up here.
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }

    // The main layer shows the group template "tablescreen" (group command 0 a script, 1 an expression, two
    // slots of pictures), with a clickable template "tablebutton", a picture template "tablepicture" to make
    // its children from, and a cursor "tablecursor".
    GUIGROUP* Screen()
    {
        // The cast is unchecked. It is right because the masters of the group manager are group
        // masters, so the manager and the type must be changed together.
        auto* screenTemplate = static_cast<GUIGROUPMASTER*>(Master(g_GUIGROUPManager, "tablescreen"));
        // The number of group commands serves as the mark that the template has been filled. It is
        // zero on a new master and no longer zero after the two calls below, so later calls leave
        // the template as it is.
        if (!screenTemplate->GetGroupCommandCount())
        {
            // The command indexes are fixed by the table: GUIGROUP.RunCmd runs command 0 as a
            // script, and GUIGROUP.EvalCmd evaluates command 1 and expects the vector (1, 2) that
            // its expression creates. Swapping them breaks both rows.
            screenTemplate->SetGroupCommand(0, SCRIPTBASE<>("groupran = 1", SCRIPTINTERPRETERLUA::TYPE));
            screenTemplate->SetGroupCommand(1, SCRIPTBASE<>("CreateV2(1, 2)", SCRIPTINTERPRETERLUA::TYPE));
            screenTemplate->SetControl(0, CONSTANTSTRING<char>("GPCT:tablepicture"));
            screenTemplate->SetControl(1, CONSTANTSTRING<char>("GPCT:tablepicture"));
        }
        static_cast<GUIGROUPMASTER*>(Master(g_GUIGROUPManager, "tablebutton"))
            ->SetMouseAreaSize(VECTOR2(1.0f, 1.0f));
        Master(g_GUIPICTUREManager, "tablepicture");
        Master(g_CURSORManager, "tablecursor");
        GUILAYER* layer = g_gui->GetMainLayer();
        // The group is displayed only when the layer has no screen. A screen already shown is
        // kept, and with it the children that Child has added and that later rows look up by name.
        if (!layer->GetBaseGuiGroup())
            layer->DisplayGroup("tablescreen");
        GUIGROUP* screen = layer->GetBaseGuiGroup();
        EXPECT_NE(screen, nullptr) << "the main layer's screen";
        return screen;
    }

    // The child is searched by name before it is added, so repeated lookups share one control and
    // do not pile up duplicates. A child that a row has closed and that can no longer be found is
    // added again. The master is given in the "KIND:name" form, and its template must exist by
    // then, which the call to Screen() sees to.
    GUICONTROL* Child(const char* name, const char* master)
    {
        // Screen() has already recorded a failure when it returns null, so the method just stops
        // here.
        GUIGROUP* screen = Screen();
        if (!screen)
            return nullptr;
        if (GUICONTROL* child = screen->GetControlRecurssive(name))
            return child;
        GUICONTROL* child =
            screen->AddControl(master, name, VECTOR2(0.5f, 0.5f), VECTOR2(1.0f, 1.0f), 1.0f, 1);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // The message template "tablemessage" shown: its title, main text and OK caption name no string, and
    // its OK action is a Lua script that succeeds.
    GUIMESSAGESYSTEM* ShownMessage()
    {
        // The template must exist before DisplayMessage can find it by name. The message is then
        // shown only if none is on display, so a lookup does not put a second one behind the
        // first. After a row such as RemoveAllMessages has taken it away, the next lookup shows it
        // again.
        MessageTemplate();
        if (!g_msgSystem->IsAnyMessageDisplayed())
            g_msgSystem->DisplayMessage("tablemessage");
        return g_msgSystem;
    }

    void MessageTemplate()
    {
        // The message's base is the group "tablescreen", which Screen() makes, so this call has to
        // precede the template.
        Screen();
        // Master() is not used here because it cannot tell whether it found or added the template.
        // With this test the settings are made once, when the template is new.
        if (!g_GUIMESSAGEManager->FindMaster("tablemessage"))
        {
            auto* message = static_cast<GUIMESSAGEMASTER*>(g_GUIMESSAGEManager->AddMaster("tablemessage"));
            message->SetPriority(1);
            message->SetBase(CONSTANTSTRING<char>("tablescreen"));
            // The title, the main text and the button caption name strings that do not exist on
            // purpose. The rows GetMessageTitle, GetMessageMainText and GetButtonText expect the
            // placeholder texts that stand in for a missing string. Adding strings under these
            // names would change those answers.
            message->SetTitle(CONSTANTSTRING<char>("nosuchtitle"));
            message->SetMainText(CONSTANTSTRING<char>("nosuchtext"));
            message->SetButtonType(0, 0);
            message->SetButtonText(0, CONSTANTSTRING<char>("nosuchcaption"));
            // The action sits on button 0, the one that the rows address as "ok". DoButtonAction
            // expects true, so the script has to be valid Lua that runs without an error.
            message->SetButtonAction(0, SCRIPTBASE<>("okpressed = 1", SCRIPTINTERPRETERLUA::TYPE));
        }
    }

    RESOURCE* Sound()
    {
        RESOURCE* sound = Held(m_sound);
        if (!sound)
        {
            sound = Master(g_SOUNDManager, "tablesound")->GetUnusedCopy();
            // A missing copy is reported here, at its cause. Otherwise it would be seen only as a
            // failed call on a null object.
            EXPECT_NE(sound, nullptr) << "the sound's copy";
            m_sound = sound ? sound->GetSafeId() : SAFEID::NOTVALID;
        }
        return sound;
    }

    // The film clip, the flash movie (listed by the media player under its instance name "table_swf") and
    // the media player, which always lists the flash movie when it is asked for.
    CMDBASE* WidgetOrFilm(const std::string& name)
    {
        // The film rows belong to VIDEOMASTER and FLASHMASTER, so they run on the master itself.
        // No copy is taken, unlike for the sound, the decal and the models.
        if (name == "clip")
            return Master(g_VIDEOManager, "tableclip");
        if (name == "flash")
            return Flash();
        if (name == "videoplayer")
        {
            // The movie is looked up again each time because the player's own rows can take it off
            // the list: DeleteInstance names "TABLE_SWF" and expects to find it even if
            // ClearAllInstance ran before.
            Flash();
            return g_videoPlayer;
        }
        // These seven names must match the kinds listed in Widget. A name missing here never
        // reaches Widget, and a name missing there fails the expectation at Widget's end.
        if (name == "button" || name == "editbox" || name == "progressbar" || name == "scrollbar" ||
            name == "richtext" || name == "actorview" || name == "resourceview")
            return Widget(name.c_str());
        return nullptr;
    }

    // A screen holding one widget of each kind, each named after its kind, on a layer of its own (the main
    // layer keeps "tablescreen").
    static CMDBASE* Widget(const char* name)
    {
        // The first request builds the screen with all seven widgets at once, and later requests
        // find theirs in it by name. The layer is tested separately from its screen, so a screen
        // that has gone is displayed again on the layer that still exists.
        if (!g_gui->GetLayer("tablewidgets"))
            g_gui->CreateGuiLayer("tablewidgets", 1, true, char(0));
        GUILAYER* layer = g_gui->GetLayer("tablewidgets");
        GUIGROUP* screen = layer->GetBaseGuiGroup();
        // The screen may be null when nothing has been displayed on the layer yet, so it is tested
        // before the search. A widget that is found ends the method, and the template is not
        // filled again.
        if (GUICONTROL* shown = screen ? screen->GetControlRecurssive(name) : nullptr)
            return shown;
        auto* group = static_cast<GUIGROUPMASTER*>(Master(g_GUIGROUPManager, "tablewidgets"));
        const std::pair<RESOURCEMANAGER*, const char*> kinds[] = {{g_GUIBUTTONManager, "button"},
                                                                  {g_GUIEDITBOXManager, "editbox"},
                                                                  {g_GUIPROGRESSBARManager, "progressbar"},
                                                                  {g_GUISCROLLBARManager, "scrollbar"},
                                                                  {g_GUIRICHTEXTManager, "richtext"},
                                                                  {g_GUIACTORManager, "actorview"},
                                                                  {g_GUIRESOURCEManager, "resourceview"}};
        // The views show something, or they end as they are placed: an actor template, a decal.
        Master(g_ACTORRESOURCESManager, "tableactor");
        // The name is that of the loop below: "table" + "actorview" gives "tableactorview". The
        // settings made here therefore land on the very master that the loop puts in a slot, and
        // they have to be made before the group is displayed.
        static_cast<GUIACTORMASTER*>(Master(g_GUIACTORManager, "tableactorview"))
            ->SetActorResources(CONSTANTSTRING<char>("tableactor"));
        static_cast<GUIRESOURCEMASTER*>(Master(g_GUIRESOURCEManager, "tableresourceview"))
            ->SetResource(CONSTANTSTRING<char>("DECL:tabledot"));
        unsigned long slot = 0;
        for (const auto& [manager, kind] : kinds)
        {
            const std::string master = std::string("table") + kind;
            // SetControl takes the template's full name, the form with the kind in front such as
            // "GPCT:tablepicture", and not the bare master name. GetFullName supplies it, so the
            // prefixes need not be repeated for each kind.
            group->SetControl(slot, CONSTANTSTRING<char>(Master(manager, master.c_str())->GetFullName()));
            // The control carries the plain kind as its name, for example "button". That is the
            // name used in the table and in the search that ends this method.
            group->SetControlName(slot, CONSTANTSTRING<char>(kind));
            // The slots 0 to 6 get the x positions 0.0, 0.1 and so on up to 0.6 at the same
            // height. With a size of 0.1 the widgets stand side by side and do not cover one
            // another.
            group->SetControlPos(slot, VECTOR2(0.1f * slot, 0.1f));
            group->SetControlSize(slot, VECTOR2(0.1f, 0.1f));
            ++slot;
        }
        layer->DisplayGroup("tablewidgets");
        // The GUI is stepped once between displaying the group and searching it. The base group is
        // then read again, because the pointer from the top of the method dates from before the
        // display and may be null.
        g_gui->Step();
        screen = layer->GetBaseGuiGroup();
        GUICONTROL* made = screen ? screen->GetControlRecurssive(name) : nullptr;
        EXPECT_NE(made, nullptr) << "the widget " << name;
        return made;
    }

    static CMDBASE* Flash()
    {
        // The search uses "table_swf" although the master is added as "tableflash". Once its file
        // name is "table.swf" it is listed under the instance name, with the dot turned into an
        // underscore. A search for "tableflash" would miss it, and each call would add another
        // movie.
        if (RESOURCEMASTER* listed = g_FLASHManager->FindMaster("table_swf"))
            return listed;
        auto* movie = static_cast<FLASHMASTER*>(g_FLASHManager->AddMaster("tableflash"));
        movie->SetFileName(CONSTANTSTRING<char>("table.swf"));
        return movie;
    }

    // This finds a master or adds it, so every caller can ask without knowing who came first. A
    // master that is found keeps all earlier settings. The result has the base type, and callers
    // cast it to the kind their manager makes.
    static RESOURCEMASTER* Master(RESOURCEMANAGER* manager, const char* name)
    {
        RESOURCEMASTER* master = manager->FindMaster(name);
        return master ? master : manager->AddMaster(name);
    }

    ACTOR* Actor(const char* name, const char* type, const VECTOR3& position)
    {
        // The type and the position count only for a new actor. One that exists under this name is
        // returned as it is, even if rows have moved it since.
        if (ACTOR* actor = g_scene->ActorGet(name))
            return actor;
        ACTOR* actor = g_scene->CreateActor(type);
        // The name and the position are set before OnCreate, so the actor already has both when it
        // runs. The name is also what the search above finds on the next call, which keeps a
        // second actor of that name from being made.
        actor->SetName(CONSTANTSTRING<char>(name));
        actor->SetPos(position);
        actor->OnCreate();
        return actor;
    }

    // The hero holds the static model in slot 0 and a particle emitter in slot 1.
    ACTOR* Hero()
    {
        ACTOR* hero = Actor("hero", "ACTOR", VECTOR3(0.0f, 0.0f, 0.0f));
        // Model() runs on every call and not just for a new hero. A hero made anew after the scene
        // was emptied starts without the copies, and copies can be lost while the hero stays, so
        // the slots are filled again each time. It has to follow the creation because Model()
        // looks the hero up in the scene.
        Model();
        return hero;
    }

    // The hero gives its slots' copies back when it is deleted: a copy no longer held is taken again.
    static RESOURCE* Held(const SAFEID& id)
    {
        // The lookup may give null or an object of another class, and dynamic_cast turns both into
        // null. A copy that still exists but is no longer acquired counts as lost too, since its
        // manager may hand it to another user.
        auto* copy = dynamic_cast<RESOURCE*>(CMDBASE::GetObject(id));
        return copy && copy->IsAcquired() ? copy : nullptr;
    }

    RESOURCE* Model()
    {
        // The hero is looked up directly in the scene further down and not through Hero(), because
        // Hero() calls this method and the two would call each other without end.
        RESOURCE* model = Held(m_model);
        if (!model)
        {
            auto* master =
                static_cast<RenderVertexModelMASTER*>(Master(g_RenderVertexModelManager, "tablequad"));
            master->SetFileName("rvm/quad.rvm");
            model = master->GetUnusedCopy();
            EXPECT_NE(model, nullptr) << "the static model's copy";
            m_model = model ? model->GetSafeId() : SAFEID::NOTVALID;
        }
        // The emitter is tested separately from the model. If a row costs the hero only one of its
        // copies, the other stays the same object with its state.
        RESOURCE* sparks = Held(m_sparks);
        if (!sparks)
        {
            sparks = Master(g_PARTICLEEMITTERManager, "tablesparks")->GetUnusedCopy();
            EXPECT_NE(sparks, nullptr) << "the particle emitter's copy";
            m_sparks = sparks ? sparks->GetSafeId() : SAFEID::NOTVALID;
        }
        ACTOR* hero = g_scene->ActorGet("hero");
        // The links are made only when all three objects exist, and they are written again on each
        // call because any of the ids may have changed. Slot 0 must be the model and slot 1 the
        // emitter: the animation rows on slot 0 expect the answers of a static model,
        // EmmitParticles on the model passes 1, and EmitFrom on the emitter passes 0.
        if (hero && model && sparks)
        {
            hero->m_slotCopies[0] = m_model;
            hero->m_slotCopies[1] = m_sparks;
            // The model also needs the way back to its actor. Its EmmitParticles row is called
            // with slot 1 alone, without naming an actor, and the emitter in that slot belongs to
            // the hero.
            static_cast<RenderVertexModelRESOURCE*>(model)->m_actorId = hero->GetSafeId();
        }
        return model;
    }

    // These ids are the only state kept between lookups. Everything else is found again by name in
    // the scene, the GUI or a manager.
    SAFEID m_boned;
    SAFEID m_decal;
    SAFEID m_model;
    SAFEID m_sparks;
    SAFEID m_sound;
};

// The widgets' and the film classes' rows.
CALLS WidgetAndFilmCalls()
{
    // An entry's key is the class that declares the command and the command's name. Its value
    // holds the object name for WORLD::Get, the Lua text of the arguments, and the expected
    // answer. An inherited command appears once, under its declaring class, and may run on an
    // object of a derived class, as the GUICONTROL rows do on a picture.
    return {
        {"FLASHMASTER.IsFinished", {"flash", "", True()}},
        {"FLASHMASTER.Play", {"flash", "", True()}},
        {"FLASHMASTER.Pause", {"flash", "", True()}},
        {"FLASHMASTER.Resume", {"flash", "", True()}},
        {"FLASHMASTER.Stop", {"flash", "", True()}},
        // No movie player here: the action-script calls answer false.
        {"FLASHMASTER.Invoke", {"flash", R"("gotoMenu", 1, "two")", False()}},
        {"FLASHMASTER.InvokeEval", {"flash", R"("gotoMenu", "1 + 1")", False()}},

        {"VIDEOMASTER.IsFinished", {"clip", "", True()}},
        {"VIDEOMASTER.Play", {"clip", "", True()}},
        {"VIDEOMASTER.Pause", {"clip", "", True()}},
        {"VIDEOMASTER.Resume", {"clip", "", True()}},
        {"VIDEOMASTER.Stop", {"clip", "", True()}},
        {"VIDEOMASTER.ChangeVolume", {"clip", "0.5", True()}},
        {"VIDEOMASTER.FadeVolumeTo", {"clip", "0, 2", True()}},
        {"VIDEOMASTER.GoToLastFrame", {"clip", "", True()}},
        {"VIDEOMASTER.GoToFrame", {"clip", "3", True()}},
        {"VIDEOMASTER.GetSubtitle", {"clip", "", Wide(L"")}},
        {"VIDEOMASTER.ChangeSpeed", {"clip", "2", True()}},

        {"VIDEOPLAYER.StopAllVideos", {"videoplayer", "", True()}},
        {"VIDEOPLAYER.PauseAllVideos", {"videoplayer", "", True()}},
        {"VIDEOPLAYER.ResumeAllVideos", {"videoplayer", "", True()}},
        {"VIDEOPLAYER.ClearAllInstance", {"videoplayer", "", True()}},
        // The name's letter case does not matter.
        {"VIDEOPLAYER.DeleteInstance", {"videoplayer", R"("TABLE_SWF")", True()}},

        {"GUIBUTTON.SetBackgroundVertices",
         {"button", "CreateV3(0, 0, 0), CreateV3(1, 0, 0), CreateV3(1, 1, 0), CreateV3(0, 1, 0)", True()}},
        {"GUIBUTTON.SetRolloverVertices",
         {"button", "CreateV3(0, 0, 0), CreateV3(1, 0, 0), CreateV3(1, 1, 0), CreateV3(0, 1, 0)", True()}},
        {"GUIBUTTON.SetBackgroundVerticesScreenPos",
         {"button", "CreateV2(0, 0), CreateV2(1, 0), CreateV2(1, 1), CreateV2(0, 1)", True()}},
        // Nothing typed and no enter-key script: the run counts as done.
        {"GUIEDITBOX.DoneInput", {"editbox", "", True()}},
        {"GUIEDITBOX.Length", {"editbox", "0", Number(0.0f)}},
        {"GUIEDITBOX.IsEmpty", {"editbox", "0", True()}},
        {"GUIEDITBOX.SetBackgroundVertices",
         {"editbox", "CreateV3(0, 0, 0), CreateV3(1, 0, 0), CreateV3(1, 1, 0), CreateV3(0, 1, 0)", True()}},
        {"GUIACTOR.SetAsPivotForLayer",
         {"actorview", R"("tablewidgets", CreateV3(-1, 1, 0), CreateV3(1, 1, 0), CreateV3(-1, -1, 0), )"
                       "CreateV3(1, -1, 0)",
          True()}},
        // A name that names no layer ends the role and still answers true.
        {"GUIRESOURCE.SetAsPivotForLayer",
         {"resourceview", R"("nolayer", CreateV3(0, 0, 0), CreateV3(1, 0, 0), CreateV3(1, 1, 0), )"
                          "CreateV3(0, 1, 0)",
          True()}},
        {"GUIPROGRESSBAR.Increment", {"progressbar", "", True()}},
        {"GUIPROGRESSBAR.IncrementByValue", {"progressbar", "-0.5", True()}},
        {"GUISCROLLBAR.StepDown", {"scrollbar", "", True()}},
        {"GUISCROLLBAR.StepUp", {"scrollbar", "", True()}},
        // A rich text without a font: no characters, no lines, no pages, nothing left to show.
        {"GUIRICHTEXT.NextPage", {"richtext", "", Number(0.0f)}},
        {"GUIRICHTEXT.PrevPage", {"richtext", "", Number(0.0f)}},
        {"GUIRICHTEXT.NumPages", {"richtext", "", Number(0.0f)}},
        {"GUIRICHTEXT.NumLines", {"richtext", "", Number(0.0f)}},
        {"GUIRICHTEXT.TextIsDisplayed", {"richtext", "", True()}},
        {"GUIRICHTEXT.DisplayFullText", {"richtext", "", True()}},
        {"GUIRICHTEXT.ResetTextDisplayed", {"richtext", "", True()}},
    };
}

// Most answers stand for themselves, but some rest on another row having run on the same object:
// GUI.GetCursorMask expects the 5 that SetCursorMask gave, and DECALRESOURCE.GetScale the (2, 3)
// of SetScale. Changing the arguments of such a setter means changing the getter's answer too.
CALLS Calls()
{
    const std::string userOption = RENDERUSEROPTIONSSTRINGS[0];
    // Index 1 is tied to the check of the RENDERER.GetOption row, which compares the answer with
    // m_renderOptions[1]. Both must use the same index, or the row would ask for one option and
    // check another.
    const std::string option = RENDEROPTIONSSTRINGS[1];
    CALLS calls = {
        // CMDBASE's rows reach every object; they are called on the hero.
        {"CMDBASE.Set", {"hero", R"("Name", "hero", "ZSort", 3)", True()}},
        {"CMDBASE.SetEval", {"hero", R"("ZSort", "2")", True()}},
        {"CMDBASE.SetIndirect", {"hero", R"("ToString ZSort", "4")", True()}},
        {"CMDBASE.RunScript", {"hero", R"("nosuchmaster")", False()}},
        {"CMDBASE.CleanMyDelays", {"hero", "", True()}},
        {"CMDBASE.InterpolateAtt", {"hero", R"("Opacity", 0, 1, 0.5)", True()}},

        {"KERNELCOMMANDS.CreateActor", {"root", R"("ACTOR", "made")", True()}},
        {"KERNELCOMMANDS.Create", {"root", R"("ACTOR", "")", True()}},
        {"KERNELCOMMANDS.CreateAttached", {"hero", R"("ACTOR", "")", True()}},
        {"KERNELCOMMANDS.SpawnPos", {"hero", R"("buddy")", True()}},
        {"KERNELCOMMANDS.Delay", {"root", R"(0.5, "delayed = 1")", True()}},
        {"KERNELCOMMANDS.DelayFrames", {"root", R"(2, "delayed = 2")", True()}},
        {"KERNELCOMMANDS.RandInt", {"root", "3, 3", Number(3.0f)}},
        {"KERNELCOMMANDS.RandFloat", {"root", "2, 2", Number(2.0f)}},
        {"KERNELCOMMANDS.RandomDelay", {"root", R"(0.1, 0.2, "delayed = 3")", True()}},
        {"KERNELCOMMANDS.If", {"root", R"(true, "branch = 1")", True()}},
        {"KERNELCOMMANDS.While", {"root", R"("false", "loop = 1")", True()}},
        {"KERNELCOMMANDS.LoadScene", {"root", R"("nosuchmap")", True()}},
        {"KERNELCOMMANDS.Quit", {"root", "", True()}},
        {"KERNELCOMMANDS.StartGame", {"root", "", True()}},
        {"KERNELCOMMANDS.RestartLevel", {"root", "", True()}},
        {"KERNELCOMMANDS.QuitGame", {"root", "", True()}},
        {"KERNELCOMMANDS.MsgSpawned", {"root", R"("buddy", "spawned = 1")", True()}},
        {"KERNELCOMMANDS.OrthoProject", {"root", "false", True()}},
        {"KERNELCOMMANDS.CreateFX", {"root", R"("tablefx", CreateV3(0, 0, 0), 0)", True()}},
        {"KERNELCOMMANDS.StartLevel", {"root", "", True()}},
        {"KERNELCOMMANDS.Eq", {"root", R"("1", "1")", True()}},
        {"KERNELCOMMANDS.Ne", {"root", R"("1", "2")", True()}},
        {"KERNELCOMMANDS.Lt", {"root", R"("1", "2")", True()}},
        {"KERNELCOMMANDS.Le", {"root", R"("2", "2")", True()}},
        {"KERNELCOMMANDS.Gt", {"root", R"("3", "2")", True()}},
        {"KERNELCOMMANDS.Ge", {"root", R"("2", "2")", True()}},
        {"KERNELCOMMANDS.Not", {"root", "false", True()}},
        {"KERNELCOMMANDS.And", {"root", "true, true, true", True()}},
        {"KERNELCOMMANDS.Add", {"root", R"("1", 2, 3)", Number(6.0f)}},
        {"KERNELCOMMANDS.Sub", {"root", R"("5", 2)", Number(3.0f)}},
        {"KERNELCOMMANDS.Mult", {"root", R"("2", 3)", Number(6.0f)}},
        {"KERNELCOMMANDS.Div", {"root", R"("6", 3)", Number(2.0f)}},
        {"KERNELCOMMANDS.Or", {"root", "false, true", True()}},
        {"KERNELCOMMANDS.Max", {"root", "1, 5, 3", Number(5.0f)}},
        {"KERNELCOMMANDS.Min", {"root", "4, 2, 3", Number(2.0f)}},
        {"KERNELCOMMANDS.StrLen", {"root", R"('"abc"')", Number(3.0f)}},
        {"KERNELCOMMANDS.Log", {"root", R"("from the table")", True()}},
        {"KERNELCOMMANDS.LogVal", {"root", R"("1")", True()}},
        {"KERNELCOMMANDS.InEditor", {"root", "", False()}},
        {"KERNELCOMMANDS.CleanDelayedIngameCommands", {"root", "", True()}},
        {"KERNELCOMMANDS.Exist", {"root", R"("scene")", True()}},
        {"KERNELCOMMANDS.GetX", {"root", R"~("CreateV3(1, 2, 3)")~", Number(1.0f)}},
        {"KERNELCOMMANDS.GetY", {"root", R"~("CreateV3(1, 2, 3)")~", Number(2.0f)}},
        {"KERNELCOMMANDS.GetZ", {"root", R"~("CreateV3(1, 2, 3)")~", Number(3.0f)}},
        {"KERNELCOMMANDS.GetW", {"root", R"~("CreateV4(1, 2, 3, 4)")~", Number(4.0f)}},
        {"KERNELCOMMANDS.CreateV2", {"root", "1, 2", Vector2(1.0f, 2.0f)}},
        {"KERNELCOMMANDS.CreateV3", {"root", "1, 2, 3", Vector3(1.0f, 2.0f, 3.0f)}},
        {"KERNELCOMMANDS.CreateV4",
         {"root",
          "1, 2, 3, 4",
          {"a V4 (1, 2, 3, 4)",
           [](const SRESULT& v)
           {
               // The type is tested first. The && stops there for any other type, so the pointer
               // is followed only when the result really holds a V4. The components can be
               // compared exactly because small whole numbers have an exact float form.
               return v.GetType() == SRESULT::V4 && v.m_pV4->x == 1.0f && v.m_pV4->y == 2.0f &&
                      v.m_pV4->z == 3.0f && v.m_pV4->w == 4.0f;
           }}}},
        {"KERNELCOMMANDS.CreateAng3",
         {"root",
          "90, 0, 0",
          {"an ANG of yaw 90", [](const SRESULT& v)
           { return v.GetType() == SRESULT::ANG && std::fabs(v.m_pAng->GetYaw() - 90.0f) < 1e-3f; }}}},
        {"KERNELCOMMANDS.CreateRgb",
         {"root",
          "1, 2, 259",
          {"an RGB (1, 2, 3)",
           [](const SRESULT& v) {
               // The third argument is 259 to show what happens above a colour channel's range:
               // only the low eight bits stay, 259 - 256 = 3, and there is no clamping to 255.
               return v.GetType() == SRESULT::RGB && v.m_pRGB->r == 1 && v.m_pRGB->g == 2 && v.m_pRGB->b == 3;
           }}}},
        {"KERNELCOMMANDS.CreateTextureDesc",
         {"root",
          R"("tex", 2)",
          {"a TEXTURE tex frame 2",
           [](const SRESULT& v)
           {
               // Both parts of the description are checked, the texture's name and the frame
               // number 2 from the call's second argument.
               return v.GetType() == SRESULT::TEXTURE && std::string(v.m_pTexture->m_name.S()) == "tex" &&
                      v.m_pTexture->m_frame == 2;
           }}}},
        {"KERNELCOMMANDS.CreateInterpolation", {"root", R"("scene.hero", "Opacity", "0 1 0.5")", True()}},
        {"KERNELCOMMANDS.Interpolate", {"root", R"("scene.hero", "Opacity", 0, 1, 0.5)", True()}},
        {"KERNELCOMMANDS.RemoveInterpolation", {"root", R"("scene.hero", "Opacity")", True()}},
        {"KERNELCOMMANDS.IncTimer", {"root", "0", True()}},
        {"KERNELCOMMANDS.IsDev", {"root", "", False()}},
        {"KERNELCOMMANDS.IsXenon", {"root", "", False()}},
        {"KERNELCOMMANDS.IsWii", {"root", "", True()}},
        {"KERNELCOMMANDS.IsPs3", {"root", "", False()}},
        {"KERNELCOMMANDS.IsWindows", {"root", "", False()}},
        {"KERNELCOMMANDS.GetTimeElapsed",
         {"root",
          "",
          {"the kernel's game step", [](const SRESULT& v)
           { return v.GetType() == SRESULT::FLOAT && v.m_float == g_kernel->m_gameDt; }}}},
        {"KERNELCOMMANDS.GetGameTotalTime",
         {"root",
          "",
          {"the kernel's game time", [](const SRESULT& v)
           { return v.GetType() == SRESULT::FLOAT && v.m_float == g_kernel->m_gameTime; }}}},
        // Waits of no time are refused in every language.
        {"KERNELCOMMANDS.Wait", {"root", "0", False()}},
        {"KERNELCOMMANDS.WaitFrames", {"root", "0", False()}},
        {"KERNELCOMMANDS.ToString", {"root", R"("abc")", Text("abc")}},
        {"KERNELCOMMANDS.ToUniString", {"root", R"("abc")", Wide(L"abc")}},
        {"KERNELCOMMANDS.ToFormattedUniString", {"root", R"("n=%s", "abc")", Wide(L"n=abc")}},
        {"KERNELCOMMANDS.ToBinary", {"root", "5, 4", Text("0101")}},
        {"KERNELCOMMANDS.ToUniBinary", {"root", "5", Wide(L"101")}},
        {"KERNELCOMMANDS.GetUnistring", {"root", R"("nosuchstring")", Wide(L"")}},
        {"KERNELCOMMANDS.UniStringCat", {"root", R"(ToUniString("ab"), ToUniString("cd"))", Wide(L"abcd")}},
        {"KERNELCOMMANDS.PlaySound", {"root", R"("nosuchsound")", False()}},
        {"KERNELCOMMANDS.SetLogConfig", {"root", R"("any")", True()}},
        {"KERNELCOMMANDS.SetLogLevel", {"root", R"("any")", True()}},
        {"KERNELCOMMANDS.SetDefaultInterpreter", {"root", R"("nosuchlanguage")", True()}},
        {"KERNELCOMMANDS.CanShowHomeMenu", {"root", "", True()}},
        {"KERNELCOMMANDS.CantShowHomeMenu", {"root", "", True()}},
        {"KERNELCOMMANDS.IsHomeMenuVisible", {"root", "", False()}},

        {"VALUEMANAGER.Add", {"var", R"("tablevariable")", True()}},
        {"VALUEMANAGER.Delete", {"var", R"("tablevariable")", True()}},
        {"VALUEMANAGER.Exist", {"var", R"("tablevariable")", False()}},

        {"NETMAN.IsHost", {"netman", "", False()}},
        {"NETMAN.IsConnected", {"netman", "", False()}},
        {"NETMAN.GetLocalPeerIdx", {"netman", "", Number(0.0f)}},
        {"NETMAN.GetNumInvitations", {"netman", "", Number(-1.0f)}},
        {"NETMAN.MeasureTimeDiff", {"netman", "", False()}},

        {"RENDERER.CreateRenderPass", {"renderer", R"("tablepass")", True()}},
        {"RENDERER.CreateRenderPassAfterPass", {"renderer", R"("tablepass2", "tablepass")", True()}},
        {"RENDERER.CreateRenderPassAtStart", {"renderer", R"("tablepass3")", True()}},
        {"RENDERER.DeleteRenderPass", {"renderer", R"("tablepass3")", True()}},
        {"RENDERER.ResetRenderPasses", {"renderer", "", True()}},
        {"RENDERER.IsWideScreen", {"renderer", "", False()}},
        {"RENDERER.Suspend", {"renderer", "", True()}},
        {"RENDERER.Resume", {"renderer", "", True()}},
        {"RENDERER.GetUsrOption", {"renderer", SCRIPTCALLS::Quoted(userOption.c_str()), Number(1.0f)}},
        {"RENDERER.SetUsrOption",
         {"renderer", SCRIPTCALLS::Quoted(userOption.c_str()) + ", 0", Number(0.0f)}},
        {"RENDERER.GetOption",
         {"renderer",
          SCRIPTCALLS::Quoted(option.c_str()),
          {"the render option",
           [](const SRESULT& v)
           {
               // The expected value is read from the renderer when the answer is checked. No fixed
               // number is written here, so a different default for this option does not break the
               // row.
               return v.GetType() == SRESULT::FLOAT &&
                      v.m_float == static_cast<float>(g_renderer->m_renderOptions[1]);
           }}}},
        {"RENDERER.RunRenderingScript", {"renderer", "", True()}},

        {"RENDERPASS.SetNullTarget", {"pass", "", True()}},

        {"GAME.Load", {"game", R"("")", True()}},
        {"GAME.IsLoading", {"game", "", False()}},
        {"GAME.IsPlaying", {"game", "", True()}},
        {"GAME.ExportStrings", {"game", "", True()}},
        {"GAME.PauseGame", {"game", "", True()}},
        {"GAME.ContinueGame", {"game", "", True()}},

        {"SCENE.CreatePVS", {"scene", R"("OneNode", "")", True()}},
        {"SCENE.MoveAllActors", {"scene", "CreateV3(1, 0, 0)", True()}},
        {"SCENE.RotateAllActors", {"scene", "90", True()}},

        {"RESOURCES.Precache", {"resources", R"("nosuchmaster")", True()}},
        {"RESOURCES.PrecacheAll", {"resources", "", True()}},
        {"RESOURCES.IsReady",
         {"resources",
          "",
          {"the resources' ready flag", [](const SRESULT& v)
           { return v.GetType() == SRESULT::BOOL && v.m_bool == g_resources->AreResourcesReady(); }}}},
        {"RESOURCES.DeleteUnused", {"resources", "", True()}},
        {"RESOURCES.Reload", {"resources", R"("SHADER")", True()}},
        {"RESOURCES.UnloadUnusedResources", {"resources", "", True()}},
        {"RESOURCES.JustKeepOneCopy", {"resources", "", True()}},
        {"RESOURCES.PauseBgLoading", {"resources", "false", True()}},
        {"RESOURCES.UnloadMaster", {"resources", R"("nosuchmaster")", False()}},
        {"RESOURCES.IgnoreAnimationCallbacks", {"resources", "0", True()}},
        {"RESOURCES.ActiveAnimationCallbacks", {"resources", "0", True()}},

        {"SHADERMASTER.ReloadTextures", {"shader", "", True()}},

        {"DECALRESOURCE.SetScreenPos", {"decal", "CreateV2(1, 2)", True()}},
        {"DECALRESOURCE.GetScreenPos", {"decal", "", Vector2(1.0f, 2.0f)}},
        {"DECALRESOURCE.SetRotation", {"decal", "30", True()}},
        {"DECALRESOURCE.GetRotation", {"decal", "", Number(30.0f)}},
        {"DECALRESOURCE.SetScale", {"decal", "CreateV2(2, 3)", True()}},
        {"DECALRESOURCE.GetScale", {"decal", "", Vector2(2.0f, 3.0f)}},

        // The boned model's commands answer true whether or not it could play.
        {"ANIMATEDMODELRESOURCE.PlayAnimation", {"bonedmodel", R"("walk", true)", True()}},
        {"ANIMATEDMODELRESOURCE.BlendAnimation", {"bonedmodel", R"("walk", 0.5, true)", True()}},
        // It hangs on no actor, whose emitter it would use.
        {"ANIMATEDMODELRESOURCE.EmmitParticles", {"bonedmodel", "1", False()}},
        {"BONEDMODELRESOURCE.SetMotionController", {"bonedmodel", R"("MCRope")", True()}},
        // Not active: no explosion.
        {"BONEDMODELRESOURCE.Explode", {"bonedmodel", "", False()}},
        {"BONEDMODELRESOURCE.SetExplosion", {"bonedmodel", "CreateV3(0, 1, 0), 2, 1", True()}},
        {"BONEDMODELRESOURCE.RemoveMotionController", {"bonedmodel", "", True()}},
        // No material draws with a shader of that name.
        {"BONEDMODELRESOURCE.ChangeMaterial", {"bonedmodel", R"("nothing", "tableshader")", False()}},

        {"RenderVertexModelRESOURCE.Explode", {"model", "", True()}},
        {"RenderVertexModelRESOURCE.SetExplosion", {"model", "CreateV3(0, 1, 0), 2, 1", True()}},
        // The hero holds a particle emitter in slot 1.
        {"RenderVertexModelRESOURCE.EmmitParticles", {"model", "1", True()}},
        // The emitter emits from the static model in the hero's slot 0.
        {"PARTICLEEMITTERRESOURCE.EmitFrom", {"sparks", R"("hero", 0)", True()}},

        {"ACTOR.Remove", {"doomed", "", True()}},
        {"ACTOR.IsRemoved", {"hero", "", False()}},
        // Slot 0 holds a static model, which plays no animation.
        {"ACTOR.SetAnimationTime", {"hero", R"(0, "walk", 1)", False()}},
        {"ACTOR.PlayAnimation", {"hero", R"(0, "walk", true)", Number(-1.0f)}},
        {"ACTOR.StopAnimation", {"hero", "0", False()}},
        {"ACTOR.BlendAnimation", {"hero", R"(0, "walk", 0.5, true)", Number(-1.0f)}},
        {"ACTOR.GetAnimationLength", {"hero", R"(0, "walk")", Number(0.0f)}},
        {"ACTOR.PlayMaskedAnimation", {"hero", R"(0, "walk", "upper", true)", Number(-1.0f)}},
        {"ACTOR.BlendMaskedAnimation", {"hero", R"(0, "walk", "upper", 0.5, true)", Number(-1.0f)}},
        {"ACTOR.AddMaskedAnimation", {"hero", R"(0, "walk", "upper", true)", Number(-1.0f)}},
        {"ACTOR.PauseAnimation", {"hero", "0", False()}},
        {"ACTOR.AttachFx", {"hero", R"("tablefx", CreateV3(0, 1, 0), CreateAng3(0, 0, 0), "")", True()}},
        {"ACTOR.CreateFx", {"hero", R"("tablefx")", True()}},
        // The static model of slot 0 has no tag of that name.
        {"ACTOR.CreateTagFx", {"hero", R"("tablefx", "Hand", 0)", False()}},
        {"ACTOR.SpawnTag", {"hero", R"("buddy", "Hand", 0, 0)", False()}},
        {"ACTOR.Fade", {"hero", "1, 1, 0.5", True()}},
        {"ACTOR.FadeAnimSpeed", {"hero", "1, 1, 0.5", True()}},
        {"ACTOR.ResetResources", {"buddy", "", True()}},
        // A spawner without templates: its spawn finds nothing to copy and answers true all the same.
        {"SPAWNER.Reset", {"spawner", "", True()}},
        {"SPAWNER.Spawn", {"spawner", "", True()}},
        {"ACTOR.Activate", {"buddy", "", True()}},
        {"ACTOR.IsActive", {"buddy", "", True()}},
        {"ACTOR.Deactivate", {"buddy", "", True()}},
        {"ACTOR.SetLight", {"hero", R"("")", True()}},
        {"ACTOR.SetSpeed", {"hero", "0", True()}},
        {"ACTOR.ActivateResource", {"hero", "5", True()}},
        {"ACTOR.DeactivateResource", {"hero", "5", True()}},
        {"ACTOR.Move", {"hero", "CreateV3(0, 0, 0)", True()}},
        {"ACTOR.GetScreenPos", {"hero", "", OfType(SRESULT::V2, "a V2")}},
        {"ACTOR.Create", {"hero", R"("")", True()}},
        // The hero does not follow a path.
        {"ACTOR.GetPathPointPos", {"hero", "0", False()}},
        {"ACTOR.SetPathPointPos", {"hero", "0, CreateV3(0, 0, 0)", False()}},
        {"ACTOR.ResetPath", {"hero", "", False()}},
        {"ACTOR.DistanceTo", {"hero", R"("buddy")", Number(5.0f)}},
        {"ACTOR.QueueBh2", {"hero", R"("B2Wait", "1")", True()}},
        {"ACTOR.ClearBh2Queue", {"hero", "", True()}},
        // A material named by a leading digit is taken by its index.
        {"ACTOR.ChangeResourceMaterial", {"hero", R"(0, "0", "tableshader")", True()}},
        {"ACTOR.ResetResourceMaterials", {"hero", "0", True()}},
        {"ACTOR.ResetAllMaterials", {"hero", "", True()}},
        {"ACTOR.ChangeAllMaterials", {"hero", R"("tableshader")", True()}},
        // Only skeletal models switch materials on and off.
        {"ACTOR.SetMaterialEnabled", {"hero", R"(0, "skin", true)", False()}},
        {"ACTOR.UseShaderVariation", {"hero", "0, 1", True()}},
        // The hero has no physic link.
        {"ACTOR.ApplyForce", {"hero", "CreateV3(0, 1, 0)", False()}},
        {"ACTOR.SetConstraint", {"hero", R"("buddy", "ball")", False()}},
        {"ACTOR.GetActorType", {"hero", "", Text("ACTOR")}},
        {"ACTOR.AddSoundFx", {"hero", R"("echo")", True()}},
        {"ACTOR.RemoveSoundFx", {"hero", "", True()}},

        {"CAMERA.Jitter", {"camera", "0.5, 0.1, 0.1, 0.1", True()}},

        {"TRIGGER.Touch", {"trigger", "", True()}},
        {"TRIGGER.Reset", {"trigger", "", True()}},

        {"GUI.BlackZSort", {"gui", "5", True()}},
        {"GUI.BlackOpacity", {"gui", "0.5", True()}},
        {"GUI.BlackFade", {"gui", "0.5, 0, 1", True()}},
        {"GUI.GetGameConsoleRegion", {"gui", "", Number(0.0f)}},
        {"GUI.GetGameConsoleLocale", {"gui", "", True()}},
        {"GUI.PlayClickSound", {"gui", "", True()}},
        {"GUI.PlaySelectSound", {"gui", "", True()}},
        {"GUI.BlockInput", {"gui", "", True()}},
        {"GUI.BlockInputTimed", {"gui", "0.5", True()}},
        {"GUI.UnBlockInput", {"gui", "", True()}},
        {"GUI.GoToNextClickable", {"gui", R"("down")", True()}},
        {"GUI.SetCursorMask", {"gui", R"("tablecursor", 5)", True()}},
        {"GUI.GetCursorMask", {"gui", R"("tablecursor")", Number(5.0f)}},
        {"GUI.GetCursorPos", {"gui", R"("tablecursor")", OfType(SRESULT::V2, "a V2")}},
        {"GUI.GetInputDevice",
         {"gui",
          "",
          {"the router's current input device",
           [](const SRESULT& v)
           {
               // The current device is asked for at the time of the check, since it is the input
               // router's state and not something this table sets.
               return v.GetType() == SRESULT::FLOAT &&
                      v.m_float == static_cast<float>(g_guiInput->GetCurrentInputDevice());
           }}}},
        {"GUI.CreateGuiLayer", {"gui", R"("tablelayer", 100, "main")", True()}},
        {"GUI.DisplayGroup", {"gui", R"("main", "tablescreen")", True()}},

        {"GUIGROUP.AddControl",
         {"screen", R"("tableadded", "GPCT:tablepicture", CreateV2(0.5, 0.5), 1)", True()}},
        {"GUIGROUP.ReplaceControl", {"screen", R"("tableadded", "GPCT:tablepicture")", True()}},
        {"GUIGROUP.CloseControl", {"screen", R"("tableadded")", True()}},
        {"GUIGROUP.ReloadControl", {"screen", R"("tablepic")", True()}},
        {"GUIGROUP.RunCmd", {"screen", "0", True()}},
        {"GUIGROUP.EvalCmd", {"screen", "1", Vector2(1.0f, 2.0f)}},
        // The screen's template holds no control slots.
        {"GUIGROUP.OverrideControl", {"screen", R"(5, "GPCT:tablepicture")", True()}},
        {"GUIGROUP.RandomReload", {"screen", "", False()}},
        {"GUIGROUP.ForceClick", {"screen", "", True()}},

        {"GUICONTROL.Close", {"closing", "", True()}},
        {"GUICONTROL.QueueBh2", {"picture", R"("B2FadeTo", "1,0,1")", True()}},
        {"GUICONTROL.ClearBh2Queue", {"picture", "", True()}},
        {"GUICONTROL.ForceMouseOver", {"picture", "", True()}},
        {"GUICONTROL.ForceCursorOver", {"clickable", "", True()}},
        {"GUICONTROL.ForceActualization", {"picture", "", True()}},
        {"GUICONTROL.GetMasterName", {"picture", "", Text("tablepicture")}},
        {"GUICONTROL.GetAbsScreenPos",
         {"picture",
          "",
          {"the control's absolute position",
           [](const SRESULT& v)
           {
               // The control is looked up afresh for the check, as the picture may have been made
               // only for this very call. If it cannot be found the check fails, and no null
               // pointer is followed.
               GUICONTROL* picture = ScreenChild("tablepic");
               return v.GetType() == SRESULT::V2 && picture && Same(*v.m_pV2, picture->GetAbsScreenPos());
           }}}},
        {"GUICONTROL.AbsToRelScreenPos",
         {"picture",
          "CreateV2(0.25, 0.75)",
          {"the position relative to the control",
           [](const SRESULT& v)
           {
               GUICONTROL* picture = ScreenChild("tablepic");
               // The point (0.25, 0.75) is the one in the row's Lua arguments, and the two must
               // stay equal. The expected value comes from calling the control's method directly,
               // so the row tests the way through Lua and not the conversion itself.
               return v.GetType() == SRESULT::V2 && picture &&
                      Same(*v.m_pV2, picture->AbsToRelScreenPos(VECTOR2(0.25f, 0.75f)));
           }}}},

        {"GUICLICKABLE.Click", {"clickable", "", True()}},
        {"GUICLICKABLE.DClick", {"clickable", "0", True()}},
        {"GUICLICKABLE.GetCursorMask", {"clickable", "", OfType(SRESULT::FLOAT, "a number")}},
        {"GUICLICKABLE.HasFocus", {"clickable", "", OfType(SRESULT::BOOL, "a boolean")}},
        {"GUICLICKABLE.OverrideCursor", {"clickable", R"("tablecursor")", True()}},

        {"GUIPICTURE.SetBackgroundVertices",
         {"picture", "CreateV3(0, 0, 0), CreateV3(1, 0, 0), CreateV3(1, 1, 0), CreateV3(0, 1, 0)", True()}},

        {"GUIMESSAGESYSTEM.DisplayMessage", {"guimessage", R"("tablemessage")", True()}},
        {"GUIMESSAGESYSTEM.CloseMessage", {"shownmessage", "", True()}},
        {"GUIMESSAGESYSTEM.RemoveMessage", {"shownmessage", R"("tablemessage")", True()}},
        {"GUIMESSAGESYSTEM.IsMessageDisplayed", {"shownmessage", R"("tablemessage")", True()}},
        {"GUIMESSAGESYSTEM.RemoveAllMessages", {"shownmessage", "", True()}},
        {"GUIMESSAGESYSTEM.IsAnyMessageDisplayed", {"shownmessage", "", True()}},
        {"GUIMESSAGESYSTEM.GetMessageTitle", {"shownmessage", "", Wide(L"Placeholder Title")}},
        {"GUIMESSAGESYSTEM.GetMessageMainText", {"shownmessage", "", Wide(L"Placeholder Main Text")}},
        {"GUIMESSAGESYSTEM.GetButtonText", {"shownmessage", R"("ok")", Wide(L"Placeholder Button Text")}},
        {"GUIMESSAGESYSTEM.DoButtonAction", {"shownmessage", R"("ok")", True()}},

        {"SOUNDRESOURCE.AddSoundFx", {"sound", R"("echo")", True()}},
        {"SOUNDRESOURCE.RemoveSoundFx", {"sound", "", True()}},
        {"SOUNDRESOURCE.ChangeVolume", {"sound", "0.5", True()}},
        {"SOUNDRESOURCE.FadeVolumeTo", {"sound", "1, 0.5", True()}},
    };
    // The two tables have no key in common, which matters because a standard map's merge leaves an
    // entry behind, without a word, when its key is already present. A new row should go into just
    // one of them.
    calls.merge(WidgetAndFilmCalls());
    return calls;
}

class CommandTable : public TempDiscTest
{
protected:
    // The order here is the order of dependence: the disc's contents, the file handler, the file
    // system, the clock, the script and animation plug-ins, and last the application that uses
    // them all. A fatal assertion leaves this method at once, but GoogleTest still calls TearDown,
    // which therefore has to cope with a half-finished start.
    void SetUp() override
    {
        // The base class goes first because Write, used below, puts its files on the temporary
        // disc.
        TempDiscTest::SetUp();
        std::vector<uint8_t> model;
        std::string error;
        ASSERT_TRUE(modeltools::WriteRvm(Quad(), modeltools::LAYOUT_PORTABLE, &model, &error)) << error;
        // The file is written before the file handler and the file system exist, so it is there
        // from their start. WORLD::Model refers to it as rvm/quad.rvm, relative to data/art and
        // with the other ending.
        Write("data/art/rvm/quad.rvw", std::string(model.begin(), model.end()));
        // This makes the game path an empty string. It is static and may hold a value from earlier
        // in the process, so it is reset before the file handler is initialised.
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        g_fileSystem = FILESYSTEMCreator();
        // The clock becomes virtual before the timer starts, so the timer does not begin on real
        // time and then jump to the virtual one.
        HostClockSetVirtual(true);
        APP::TimerInit();
        KorvanLUAInit(nullptr);
        // The boned models of the skeletal-animation plug-in, as the game installs them.
        m_bonedCreator = BONEDMODELMANAGERCreator;
        // The present creator has to be saved before this call, which installs the plug-in's own.
        // Saved afterwards, it would be the plug-in's creator, and TearDown would restore nothing.
        KORVANCALInit(nullptr);
        g_app = APPCreator();
        // The limit of 100 frames turns a start that never finishes into a failed assertion below
        // instead of a test that hangs.
        for (int frames = 0; frames < 100 && g_app->m_state == APP::STATE_STARTING; ++frames)
            g_app->Step();
        ASSERT_EQ(g_app->m_state, APP::STATE_RUNNING);
        // The effect template is added once the application runs, since its manager belongs to the
        // started engine. The rows CreateFX, AttachFx, CreateFx and CreateTagFx name it in their
        // arguments.
        g_FXManager->AddMaster("tablefx");
    }

    void TearDown() override
    {
        // The links between the hero and its copies are cut while the scene and the resource
        // managers still exist. The steps below delete them one after another, and the scene is
        // the first to go.
        m_world.Unwire();
        // Quitting takes one step for each thing torn down, so the application is stepped until it
        // reports that it has finished, with 8 as the limit. The pointer is tested because SetUp
        // may have stopped before creating the application.
        for (int i = 0; i < 8 && g_app && g_app->m_state != APP::STATE_FINISHED; ++i)
        {
            // Quit is called only when no quitting is under way. The first pass normally starts
            // it, and the later passes just step.
            if (g_app->m_state != APP::STATE_QUITTING)
                g_app->Quit(0);
            g_app->Step();
        }
        delete g_app;
        g_app = nullptr;
        // The creator is a global that outlives this fixture. It is put back so that later tests
        // in the same process do not build their boned models with this fixture's plug-in.
        BONEDMODELMANAGERCreator = m_bonedCreator;
        // This list is global as well. It is emptied so that runners registered during this test
        // are not still there when another test starts its own engine.
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
        HostClockSetVirtual(false);
        // The file system goes before the file handler, the reverse of their creation. Both stay
        // until the application has gone, as its teardown may still use files.
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        // The base class comes last, so the temporary disc remains until nothing above can need
        // it.
        TempDiscTest::TearDown();
    }

    // A quad of two triangles with one material, "skin".
    static modeltools::MODEL Quad()
    {
        modeltools::MODEL model;
        model.m_format = RVFLighted3D;
        model.m_engineAxes = true;
        // Read in pairs, the corners are (0, 0), (1, 0), (1, 1) and (0, 1), once round the unit
        // square in the plane z = 0. Every normal points along negative z, at a right angle to
        // that plane.
        const float xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
        {
            modeltools::VERTEX v;
            v.m_position = VECTOR3(xs[i], ys[i], 0.0f);
            v.m_normal = VECTOR3(0.0f, 0.0f, -1.0f);
            model.m_vertices.push_back(v);
        }
        // Both triangles share the diagonal from corner 0 to corner 2 and go round in the same
        // direction, so the two halves of the quad face the same way.
        model.m_faces = {RenderFace{{0, 1, 2}}, RenderFace{{0, 2, 3}}};
        modeltools::MATERIAL material;
        material.m_name = "skin";
        material.m_firstFace = 0;
        // The last face is inclusive: 0 to 1 covers both triangles. As the only material it has
        // index 0, which is how the ACTOR.ChangeResourceMaterial row addresses it with the name
        // "0".
        material.m_lastFace = 1;
        model.m_materials.push_back(material);
        return model;
    }

    // GoogleTest builds a new fixture object for each test, so a WORLD and its ids do not outlast
    // the engine they were made in.
    WORLD m_world;
    BONEDMODELMANAGER* (*m_bonedCreator)() = nullptr;
};

TEST_F(CommandTable, EveryRowAnswersThroughLua)
{
    // The lambda connects the table's object names to this fixture's WORLD, so objects are made in
    // the engine that SetUp has started. It captures this, which stays valid because the call ends
    // before the test body does.
    CallEveryRow(Calls(), 0, g_cmdMaxRunnerTypes, [this](const std::string& name) { return m_world.Get(name); });
}
} // namespace

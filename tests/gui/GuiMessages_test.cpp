// The modal message system: the queue by priority, removal, texts and button actions, the message layer.
#include "GuiFixture.h"

namespace
{
// Names the message being displayed, or gives an empty string when there is none, so tests can
// compare states without checking for null. Waiting messages do not show up here.
std::string Current()
{
    return g_msgSystem->GetCurrentMaster() ? g_msgSystem->GetCurrentMaster()->GetName().S() : "";
}
} // namespace

// Each display, close or removal is followed by a look at the current message and the waiting
// list. B is registered before A on purpose, since the order of registration settles the tie
// between their equal priorities.
TEST_F(GuiTest, MessagesQueueByPriorityAndTheLaterTemplateWinsATie)
{
    Message("B", 5);
    Message("A", 5);
    Message("X", 9);
    Message("low", -1);
    EXPECT_TRUE(EvalLua("guimessage.DisplayMessage('A')").GetBool(false));
    EXPECT_TRUE(EvalLua("guimessage.DisplayMessage('B')").GetBool(false));
    EXPECT_EQ(Current(), "A") << "an equal priority waits";
    // Priority 9 beats the 5 of A, so X takes over at once and A goes back to waiting instead of
    // being lost.
    EXPECT_TRUE(EvalLua("guimessage.DisplayMessage('X')").GetBool(false));
    EXPECT_EQ(Current(), "X");
    EXPECT_TRUE(EvalLua("guimessage.IsMessageDisplayed('A')").GetBool(false)) << "waiting counts";
    EXPECT_TRUE(EvalLua("guimessage.IsAnyMessageDisplayed()").GetBool(false));
    // A negative priority is still shown, but only after the others: the closes below bring up A,
    // B and then low.
    Lua("guimessage.DisplayMessage('low')");
    Lua("guimessage.CloseMessage()");
    EXPECT_EQ(Current(), "A") << "B and A wait with 5: the template registered later comes first";
    Lua("guimessage.CloseMessage()");
    EXPECT_EQ(Current(), "B");
    Lua("guimessage.CloseMessage()");
    EXPECT_EQ(Current(), "low");
    Lua("guimessage.CloseMessage()");
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(EvalLua("guimessage.IsAnyMessageDisplayed()").GetBool(true));

    // Shown twice while another is up: both entries go with one removal.
    Lua("guimessage.DisplayMessage('X'); guimessage.DisplayMessage('A'); guimessage.DisplayMessage('A')");
    // The same template may wait more than once. X is on display and not counted, so the two
    // entries are both A.
    EXPECT_EQ(g_msgSystem->GetWaitingCount(), 2);
    EXPECT_TRUE(EvalLua("guimessage.RemoveMessage('A')").GetBool(false));
    EXPECT_EQ(g_msgSystem->GetWaitingCount(), 0);
    EXPECT_TRUE(Logged("RemoveMessage> Message deleted from the list"));
    // Asking for the message already on display only logs. It must not queue a second X, which the
    // count of 0 further down confirms.
    Lua("guimessage.DisplayMessage('X')");
    EXPECT_TRUE(Logged("DisplayMessage> Message already being displayed: X"));
    EXPECT_TRUE(EvalLua("guimessage.DisplayMessage('nothing')").GetBool(false))
        << "an unknown name is logged and ignored, and still answers true";
    EXPECT_TRUE(EvalLua("guimessage.RemoveMessage('nothing')").GetBool(false));
    EXPECT_TRUE(Logged("DisplayMessage> GUIMESSAGEMASTER nothing does not exist"));
    EXPECT_TRUE(Logged("RemoveMessage> GUIMESSAGEMASTER nothing does not exist"));
    EXPECT_EQ(g_msgSystem->GetWaitingCount(), 0);
    // Nothing is waiting here, so this call shows that removing all messages also takes down X,
    // the one on display.
    EXPECT_TRUE(EvalLua("guimessage.RemoveAllMessages()").GetBool(false));
    EXPECT_EQ(Current(), "");
}

// The waiting list can outlive the templates it refers to, so the choice of the next message has
// to cope with an entry whose template no longer exists.
TEST_F(GuiTest, AWaitingTemplateThatWentAwayIsDroppedAndTheNextOneShown)
{
    Message("gone", 7);
    Message("stays", 1);
    Message("top", 9);
    Lua("guimessage.DisplayMessage('top'); guimessage.DisplayMessage('gone'); "
        "guimessage.DisplayMessage('stays')");
    // gone has priority 7 and is next in line after top. Removing its template while it waits
    // makes the close below meet the dead entry before it reaches stays.
    g_GUIMESSAGEManager->RemoveMaster(g_GUIMESSAGEManager->GetMaster("gone")->GetSafeId());
    Lua("guimessage.CloseMessage()");
    EXPECT_TRUE(Logged("DisplayNextMessage> GUIMESSAGEMASTER does not exist"));
    EXPECT_EQ(Current(), "stays");
    // The dead entry was discarded and not put back, otherwise one would still be waiting.
    EXPECT_EQ(g_msgSystem->GetWaitingCount(), 0);
}

TEST_F(GuiTest, AMessageShowsItsScreenOnTheMessageLayerWithItsTextsAndButtons)
{
    GUIGROUPMASTER* box = Button("box");
    // The script runs when the message's screen is activated and keeps the title in a global, so
    // the test can tell later that the title could already be asked for at that moment.
    box->SetOnActivateCommand(LuaScript("shownTitle = guimessage.GetMessageTitle()"));
    GUIMESSAGEMASTER* message = Message("Disconnected", 3);
    message->SetBase(CONSTANTSTRING<char>("box"));
    message->SetTitle(CONSTANTSTRING<char>("NoSuchString"));
    message->SetButtonType(0, MSGBUTTON_OK);
    message->SetButtonAction(0, LuaScript("Log('ok pressed')"));
    // A button type may appear only once in a message. The second OK is refused with a log entry
    // and slot 1 stays at NONE.
    message->SetButtonType(1, MSGBUTTON_OK);
    EXPECT_TRUE(Logged("The button OK was already selected"));
    EXPECT_EQ(message->GetButtonType(1), MSGBUTTON_NONE);
    // Changing slot 0 to BACK frees OK, so the same assignment to slot 1 now succeeds.
    message->SetButtonType(0, MSGBUTTON_BACK);
    message->SetButtonType(1, MSGBUTTON_OK);
    message->SetButtonAction(1, LuaScript("Log('ok pressed')"));

    GUILAYER* layer = g_gui->GetLayer("message");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPriority(), 235);
    EXPECT_FALSE(layer->IsScriptable());
    Button("field");
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GGRP:field", "field", VECTOR2(0, 0), VECTOR2(0.2f, 0.2f));
    // An ordinary screen is put up first so that the main layer holds the input; without it the
    // switch to the message layer and back could not be observed.
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    EXPECT_EQ(g_gui->GetInputLayer(), g_gui->GetMainLayer());

    // With no message displayed the title is a placeholder plus a log entry. The same placeholder
    // appears below for a displayed message whose title names no string, so the text alone does
    // not tell the two cases apart.
    EXPECT_STREQ(EvalLua("guimessage.GetMessageTitle()").GetUnicodeString(L""), L"Placeholder Title");
    EXPECT_TRUE(Logged("There is no message being displayed"));
    EXPECT_TRUE(Lua("guimessage.DisplayMessage('Disconnected')"));
    ASSERT_NE(layer->GetBaseGuiGroup(), nullptr);
    EXPECT_EQ(g_gui->GetInputLayer(), layer) << "the message's screen takes the input";
    Frame();
    EXPECT_STREQ(EvalLua("shownTitle").GetUnicodeString(L""), L"Placeholder Title")
        << "the message's screen asks for its texts";
    // The button is named in lower case here and in upper case below; both spellings must find OK.
    EXPECT_STREQ(EvalLua("guimessage.GetButtonText('ok')").GetUnicodeString(L""), L"Placeholder Button Text");
    EXPECT_FALSE(EvalLua("guimessage.GetButtonText('maybe')").GetBool(true))
        << "no such word: false, not a text";
    EXPECT_TRUE(EvalLua("guimessage.DoButtonAction('OK')").GetBool(false));
    EXPECT_TRUE(Logged("ok pressed"));
    // AUX1 is reported as not set in this message, so the answer is false and no action runs.
    EXPECT_FALSE(EvalLua("guimessage.DoButtonAction('AUX1')").GetBool(true));
    EXPECT_TRUE(Logged("Button AUX1 not set in this message"));
    EXPECT_TRUE(Lua("guimessage.CloseMessage()"));
    EXPECT_EQ(layer->GetBaseGuiGroup(), nullptr);
    EXPECT_EQ(g_gui->GetInputLayer(), g_gui->GetMainLayer()) << "input back to the screen below";
    Frame();
}

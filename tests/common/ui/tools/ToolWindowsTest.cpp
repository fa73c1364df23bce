// The character helper, source viewer, widget dialog and language selector
// on a real display.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <wx/app.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/log/Log.h"
#include "app/ui/CharacterHelperDialog.h"
#include "app/ui/ExtensionsCommands.h"
#include "common/ui/GenericPanel.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/ui/ViewSourceDialog.h"
#include "common/ui/ZVLangSelector.h"
#include "fendcore/events/Events.h"
#include "fendcore/misc/UIControlMap.h"
#include "fendcore/unicode/LanguageDB.h"

namespace {
// The initialiser runs before main, so googletest knows the environment before the first test
// starts. Googletest takes ownership of the object and deletes it, so nothing here may; the
// variable exists only to make the call happen.
const auto* const g_envToolWindowsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// Sends the click straight to the window's handler chain, without a real button or the event
// queue. ProcessEvent returns once the handlers have run, so a test can check the result on the
// next line.
void ClickToolWindows(wxWindow* w, int id) {
  wxCommandEvent ev(wxEVT_BUTTON, id);
  ev.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(ev);
}
}  // namespace

TEST(CharacterHelper, FieldsFeedTheTextAndThePage) {
  CDlgCharacterHelper* dlg = tShowCharacterHelper(nullptr, L"A", 600, 500);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(tGetCharacterHelper(), dlg);
  EXPECT_NE(dlg->GetPage().find("0041 (65)"), std::string::npos);
  EXPECT_NE(dlg->GetPage().find("table.chartool{"), std::string::npos);

  // Plain numbers are decimal and a leading x or X means hexadecimal: 65, x42 and X43 give A, B
  // and C. The other three add nothing: 0x41 is no accepted form (it would add a second A), and
  // zero, in either notation, yields no character.
  dlg->GetCodeField()->SetValue("65 x42 X43 0x41 0 x0");
  EXPECT_EQ(dlg->GetTextField()->GetValue(), "ABC");
  EXPECT_NE(dlg->GetPage().find("Length: 3"), std::string::npos);

  // A code above FFFF is shown both as UTF-16 and as UTF-8. 1F600 less 10000 is F600; its upper
  // ten bits, 3D, give d83d and its lower ten, 200, give de00.
  dlg->GetCodeField()->SetValue("x1F600");
  EXPECT_NE(dlg->GetPage().find("01f600 (Surrogate pair: d83d de00) (128512)"), std::string::npos);
  EXPECT_NE(dlg->GetPage().find("F0 9F 98 80"), std::string::npos);

  // Blanks alone count as no codes: the earlier character is cleared from the text, and the
  // per-character part of the page, recognised here by its C/C++ line, goes with it.
  dlg->GetCodeField()->SetValue("   ");
  EXPECT_EQ(dlg->GetTextField()->GetValue(), "");
  EXPECT_NE(dlg->GetPage().find("Length: 0"), std::string::npos);
  EXPECT_EQ(dlg->GetPage().find("C/C++:"), std::string::npos);

  // The search takes a character's Unicode name and puts what it finds into the text field. Only
  // the presence of U+00E0 is checked, so further matches would not fail the test.
  dlg->GetSearchField()->SetValue("latin small letter a with grave");
  EXPECT_TRUE(dlg->GetTextField()->GetValue().Contains(wxString(L"\u00E0")));

  // OnLink's result says whether the dialog took the link. Both plov links are taken, whatever
  // command they name, while an ordinary or empty address is left alone.
  EXPECT_TRUE(dlg->OnLink(L"plov://tCopyUTF32CharToClipboard(233)"));
  EXPECT_TRUE(dlg->OnLink(L"plov://somethingElse(1)"));
  EXPECT_FALSE(dlg->OnLink(L"about:blank"));
  EXPECT_FALSE(dlg->OnLink(L""));

  // Opening again replaces the window.
  CDlgCharacterHelper* second = tShowCharacterHelper(nullptr, L"", 600, 500);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(tGetCharacterHelper(), second);
  EXPECT_NE(second->GetPage().find("<p>\n</body></html>"), std::string::npos);
  second->Destroy();
  // Destroy() only queues a top-level window for deletion; the idle pass deletes it. The getter is
  // read after that, when it must no longer return the old pointer.
  wxTheApp->ProcessIdle();
  EXPECT_EQ(tGetCharacterHelper(), nullptr);
}

TEST(ViewSource, OkHandsTheTextAsUtf8ToEveryCallbackInOrderCancelToNone) {
  std::vector<std::string> got;
  {
    CDlgViewSource* dlg = new CDlgViewSource(nullptr, wxString(L"<p>caf\u00E9</p>"));
    EXPECT_EQ(dlg->GetTitle(), "Source");
    EXPECT_EQ(dlg->GetEditor()->GetLexer(), wxSTC_LEX_HTML);
    // Each callback puts its own number before the text, so the results show the order of the
    // calls as well as their content.
    dlg->AddCallback([&](const std::string& t) { got.push_back("1:" + t); });
    dlg->AddCallback([&](const std::string& t) { got.push_back("2:" + t); });
    // Cancel has to come before OK: the list is still empty then, so a callback wrongly run by
    // Cancel would show. The dialog object outlives both clicks and is destroyed by the test.
    ClickToolWindows(dlg, wxID_CANCEL);
    EXPECT_TRUE(got.empty());
    ClickToolWindows(dlg, wxID_OK);
    dlg->Destroy();
  }
  ASSERT_EQ(got.size(), 2u);
  // The single character U+00E9 arrives as the two bytes C3 A9. The hex escape ends at the "<"; a
  // letter from a to f or a digit straight after it would be read as part of the escape.
  EXPECT_EQ(got[0], "1:<p>caf\xC3\xA9</p>");
  EXPECT_EQ(got[1], "2:<p>caf\xC3\xA9</p>");

  CDlgViewSource* none = new CDlgViewSource(nullptr, "x");
  ClickToolWindows(none, wxID_OK);  // nothing registered: just closes
  none->Destroy();
}

TEST(WidgetDialog, ButtonsSitInTheSizerAndAWidgetGoesFirst) {
  CWidgetDialog dlg(nullptr, wxID_ANY, "Pick");
  ASSERT_TRUE(dlg.GetSizer());
  // The sizer holds one item although there are two buttons, so OK and Cancel sit together inside
  // it. Callers can therefore insert at position 0 and land ahead of both.
  EXPECT_EQ(dlg.GetSizer()->GetItemCount(), 1u);
  EXPECT_TRUE(dlg.FindWindow(wxID_OK));
  EXPECT_TRUE(dlg.FindWindow(wxID_CANCEL));
  // The dialog owns its child windows and deletes them with itself, so the widget is created with
  // new although the dialog is on the stack.
  wxTextCtrl* widget = new wxTextCtrl(&dlg, wxID_ANY);
  dlg.GetSizer()->Insert(0, widget, 1, wxEXPAND);
  dlg.GetSizer()->Layout();
  // The cast picks the overload that takes an index; a bare 0 could also mean a null window or
  // sizer pointer and would not compile.
  EXPECT_EQ(dlg.GetSizer()->GetItem(static_cast<size_t>(0))->GetWindow(), widget);
}

namespace {
int g_changes = 0;
void CountChange(tcEvent*, void*, void*, void*) { ++g_changes; }
}  // namespace

TEST(LangSelector, ComposesTagsAndAnnouncesChanges) {
  tInitLanguageDatabase();
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host");
  g_changes = 0;
  // Registered before the selector exists, so that an announcement made during construction would
  // be counted; the check for 0 below relies on this. The frame is the key by which the handler is
  // removed again.
  Evt_LangSelector_Changed.AddHandler(frame, CountChange);

  CZVLangSelector* sel = new CZVLangSelector(frame, wxID_ANY, "", true);
  EXPECT_EQ(g_changes, 0);
  EXPECT_EQ(sel->GetLanguageChoice()->GetSelection(), 0);
  EXPECT_FALSE(sel->GetScriptChoice()->IsEnabled());
  EXPECT_FALSE(sel->GetRegionChoice()->IsEnabled());
  EXPECT_EQ(sel->GetVariantChoice(), nullptr);
  EXPECT_EQ(sel->GetSelectedLanguageCode(), "");
  EXPECT_EQ(sel->GetLanguageName(), "");

  sel->SelectByName("german");
  EXPECT_EQ(g_changes, 1);
  EXPECT_EQ(sel->GetLanguageName(), "German");
  EXPECT_EQ(sel->GetSelectedLanguageCode(), "de");
  EXPECT_TRUE(sel->GetScriptChoice()->IsEnabled());
  EXPECT_EQ(sel->GetScriptChoice()->GetStringSelection(), "Latin");  // the language's usual script
  // The variant choice exists only while the language has more than one variant. Its three entries
  // are the two variants and one more.
  ASSERT_NE(sel->GetVariantChoice(), nullptr);                         // two registered variants
  EXPECT_EQ(sel->GetVariantChoice()->GetCount(), 3u);

  // SetStringSelection sends no choice event, so the tag must be composed from what the controls
  // hold at the time of asking. It also leaves g_changes as it was.
  sel->GetRegionChoice()->SetStringSelection("Switzerland");
  EXPECT_EQ(sel->GetSelectedLanguageCode(), "de-CH");

  sel->SelectByName("English");  // one variant: no variant choice
  EXPECT_EQ(sel->GetVariantChoice(), nullptr);
  EXPECT_EQ(sel->GetRegionChoice()->GetStringSelection(), "Switzerland");  // region stays

  sel->ClearLanguageSelection();
  // The three changes are the two calls of SelectByName and this clearing; setting the region in
  // between added none.
  EXPECT_EQ(g_changes, 3);
  EXPECT_EQ(sel->GetLanguageChoice()->GetSelection(), 0);
  EXPECT_EQ(sel->GetRegionChoice()->GetSelection(), 0);
  EXPECT_FALSE(sel->GetRegionChoice()->IsEnabled());
  sel->ClearLanguageSelection();  // also when nothing was selected
  EXPECT_EQ(g_changes, 4);

  // With false as the last argument the script choice is hidden, not just disabled, while no
  // language is selected. A name given at construction selects that language at once.
  CZVLangSelector* hiding = new CZVLangSelector(frame, wxID_ANY, "French", false);
  EXPECT_EQ(hiding->GetLanguageName(), "French");
  EXPECT_TRUE(hiding->GetScriptChoice()->IsShown());
  hiding->ClearLanguageSelection();
  EXPECT_FALSE(hiding->GetScriptChoice()->IsShown());

  // Done while the frame still exists, since the event knows the handler by the frame's address.
  Evt_LangSelector_Changed.RemoveHandler(frame);
  frame->Destroy();
}

TEST(LangSelector, VectorContainsComparesExactly) {
  EXPECT_TRUE(tStrVectorContains({L"a", L"B"}, L"B"));
  EXPECT_FALSE(tStrVectorContains({L"a", L"B"}, L"b"));
  EXPECT_FALSE(tStrVectorContains({}, L""));
}

namespace {
int g_handlerDeleted = 0;
// Counts its own deletions, which shows both a handler that was never released (0) and one
// released twice (2).
class CountingHandler : public wxEvtHandler {
 public:
  ~CountingHandler() override { ++g_handlerDeleted; }
};
}  // namespace

TEST(GenericPanel, CleanupReleasesWindowAndHandlerOnceAndMinibarDropsItsButton) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host");
  g_handlerDeleted = 0;
  CMinibar* bar = new CMinibar(frame);
  wxTextCtrl* inner = new wxTextCtrl(bar, wxID_ANY);
  bar->SetWindow(inner, new CountingHandler);
  EXPECT_TRUE(bar->HasHandler());
  // SetWindow pushed the handler onto the window, so the head of the window's handler chain is no
  // longer the window itself.
  EXPECT_NE(inner->GetEventHandler(), inner);
  wxButton* button = new wxButton(bar, 4711, "cfg");
  bar->SetConfigButton(button, 4711);
  EXPECT_EQ(bar->GetControlMap()->GetControl(L"button_miniconfig"), button);

  bar->CleanupMinibar();
  // The button must leave the map in both directions, from name to control and from ID to name, or
  // a later lookup could return a button that is gone.
  EXPECT_EQ(bar->GetControlMap()->GetControl(L"button_miniconfig"), nullptr);
  EXPECT_EQ(bar->GetControlMap()->GetControlNameFromID(4711), L"");
  EXPECT_EQ(bar->GetWindow(), nullptr);
  EXPECT_FALSE(bar->HasHandler());
  EXPECT_EQ(g_handlerDeleted, 1);
  bar->CleanupMinibar();  // twice is harmless
  // The minibar's cleanup has already released the window and handler, so the general cleanup must
  // find nothing left; a second deletion would raise the count to 2.
  bar->CleanupGenericPanel();
  EXPECT_EQ(g_handlerDeleted, 1);
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

TEST(Extensions, ShowExtensionsOpensThePopup) {
  Tools_ShowExtensions();
  tcPopup* popup = tGetHTMLPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetTitle(), "Extensions");
  tHTMLPopupClose();
  EXPECT_EQ(tGetHTMLPopup(), nullptr);
}

// Without a documents folder, which holds the extensions, nothing is
// installed (no file dialog opens), and the user is told in a warning
// message; the log keeps its line.
TEST(Extensions, AnInstallWithoutADocumentsFolderIsTold) {
  tcServiceDoubles doubles;
  testsupport::ScopedEnv home("HOME", "");
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", "");
  // A precondition: with a folder known, the call below would get past the check under test and on
  // to choosing files.
  ASSERT_EQ(L"", tGetUserDocumentsFolder());
  // The warnings are counted first so that only those logged from here on are read back, not those
  // of earlier tests.
  const size_t before = kwVisibleWarningCount();
  Tools_InstallExtensions(nullptr);
  const std::wstring told = L"No extensions were installed: the folder of your documents, which holds them, is not known.";
  ASSERT_EQ(std::vector<std::wstring>{told}, doubles.messages->Texts());
  EXPECT_EQ(tMB_ICON_WARNING, doubles.messages->shown[0].style & tMB_ICON_MASK);
  const std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_NE(warned.end(), std::find(warned.begin(), warned.end(), L"Error getting UserDocumentsFolder"));
}

// A dictionary installed already with other content is replaced only when
// the user says so; one kept is not listed as installed; a file that is no
// dictionary is told among those not installed.
TEST(Extensions, AnInstalledDictionaryIsReplacedOnlyWhenTheUserSaysSo) {
  struct tsCase {
    int answer;
    const char* installed;  // Spell/cy_GB.dic afterwards
    bool listed;            // named in the message of what was installed
  };
  // Both cases start from the same installed files and differ only in the answer. No leaves the
  // one-word dictionary in place, Yes puts the two-word one there.
  for (const tsCase& c : {tsCase{wxNO, "1\nhelo\n", false}, tsCase{wxYES, "2\nhelo\nbore\n", true}}) {
    SCOPED_TRACE(c.answer == wxYES ? "replaced" : "kept");
    // Created anew in each round, so the counts of questions and messages below start from zero.
    tcServiceDoubles doubles;
    doubles.messages->answer = c.answer;
    testsupport::TempDir src, plugins;
    std::filesystem::create_directories(plugins.file("Spell"));
    testsupport::WriteFile(plugins.file("Spell/cy_GB.dic"), "1\nhelo\n");
    testsupport::WriteFile(plugins.file("Spell/cy_GB.aff"), "SET UTF-8\n");
    testsupport::WriteFile(src.file("cy_GB.dic"), "2\nhelo\nbore\n");
    testsupport::WriteFile(src.file("cy_GB.aff"), "SET UTF-8\n");  // the same as installed: not asked about
    testsupport::WriteFile(src.file("notes.txt"), "x");
    Tools_InstallExtensionFiles(plugins.wpath(),
                                {tFromUTF8(src.file("cy_GB.dic")), tFromUTF8(src.file("cy_GB.aff")),
                                 tFromUTF8(src.file("notes.txt"))},
                                nullptr);
    // Three files lead to one question: the .aff matches the installed one and the text file is
    // refused without asking.
    ASSERT_EQ(1u, doubles.messages->asked.size());
    EXPECT_EQ(L"A dictionary named \u201Ccy_GB.dic\u201D is installed already. Do you want to replace it?",
              doubles.messages->asked[0].text);
    EXPECT_EQ(c.installed, testsupport::ReadFile(plugins.file("Spell/cy_GB.dic")));
    const std::vector<std::wstring> told = doubles.messages->Texts();
    ASSERT_EQ(2u, told.size());
    EXPECT_EQ(L"These could not be installed:\n\n" + tFromUTF8(src.file("notes.txt")) +
                  L": not a spell-checker dictionary (.aff or .dic)\n",
              told[0]);
    // The unchanged .aff is listed as installed in both cases; only the .dic depends on the
    // answer. The refusals are told first, in a message of their own.
    EXPECT_NE(std::wstring::npos, told[1].find(L"cy_GB.aff\r\n"));
    EXPECT_EQ(c.listed, told[1].find(L"cy_GB.dic\r\n") != std::wstring::npos) << tToUTF8(told[1]);
  }
}

TEST(ViewSource, ShowingTheSourceOpensTheViewerAndHandsBackTheEditedPage) {
  std::string edited;
  tShowViewSource(nullptr, L"<p>x</p>", [&](const std::string& page8) { edited = page8; });
  CDlgViewSource* dlg = nullptr;
  // tShowViewSource returns no window, so the viewer is looked up among the top-level windows. The
  // loop keeps the last match.
  for (wxWindow* w : wxTopLevelWindows)
    if (CDlgViewSource* d = dynamic_cast<CDlgViewSource*>(w)) dlg = d;
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsShown());
  dlg->GetEditor()->SetText("<p>y</p>");
  ClickToolWindows(dlg, wxID_OK);
  EXPECT_EQ(edited, "<p>y</p>");
  wxTheApp->ProcessIdle();
}

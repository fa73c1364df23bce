// The cross-reference editor on a real display: a cross-reference pointed
// at another entry's second sense by typing, choosing and adding, its type
// chosen, a row removed by a double click, and the dialog's look.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/textctrl.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "section/SectionDocs.h"
#include "section/ui/RefEditDialog.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"
#include "frame/ui/DialogLayout.h"

namespace {

// The dialog on a shown frame, at its size on a 1280 x 1024 screen; both go
// with it.
struct tsShownDialog {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "refs", wxDefaultPosition, wxSize(900, 700));
  std::unique_ptr<CDlgRefEdit> dialog;
  tsShownDialog(tcLanguage* section, tcReferences* refs, wxSize screen = wxSize(1280, 1024)) {
    frame->Show();
    int w = 0, h = 0;
    tGetRefEditDialogSize(screen.x, screen.y, w, h);
    dialog.reset(new CDlgRefEdit(frame, wxSize(w, h), section, refs, SFormat()));
    dialog->Show();
  }
  ~tsShownDialog() {
    dialog.reset();
    frame->Destroy();
    wxYield();
  }
};

// A sense of each definition, added to the entry.
void AddSenses(sectiontest::Dict& d, tcEntry* entry, std::initializer_list<std::wstring> definitions) {
  for (const std::wstring& def : definitions) {
    tcNode* sense = d.doc->AllocateElementByID(5);
    tcNode* definition = d.doc->AllocateElementByID(10);
    definition->SetAttributeSByName(L"Definition", def);
    sense->AddChildLast(definition);
    entry->AddChildLast(sense);
  }
}

// The dialog on each screen a translator works on, looked at by look.
void OnEveryScreen(tcLanguage* section, tcReferences* refs,
                   const std::function<void(CDlgRefEdit& dialog, const wxSize& screen)>& look) {
  for (const wxSize screen : {wxSize(800, 600), wxSize(1024, 768), wxSize(1280, 1024)}) {
    SCOPED_TRACE(testing::Message() << "on a " << screen.x << "x" << screen.y << " screen");
    tsShownDialog shown(section, refs, screen);
    look(*shown.dialog, screen);
  }
}

TEST(RefEditDialog, PointACrossReferenceAtAnotherEntrysSecondSense) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  sectiontest::Dict d({L"cat", L"dog", L"eel"}, true);
  tcEntry* cat = d.Find(L"cat");
  AddSenses(d, cat, {L"a small feline", L"a spiteful person"});
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  {
    tsShownDialog shown(d.section, refs);
    CDlgRefEdit& dialog = *shown.dialog;
    EXPECT_EQ(dialog.GetRefsList()->GetItemCount(), 0);
    EXPECT_FALSE(dialog.FindWindow(RefEditId(ID_REFEDIT_REMOVE))->IsEnabled());
    // Typing "ca" selects cat; its senses fill the senses list.
    dialog.GetSearch()->ChangeValue(wxT("ca"));
    wxCommandEvent typed(wxEVT_TEXT, RefEditId(ID_REFEDIT_SEARCH));
    dialog.GetEventHandler()->ProcessEvent(typed);
    ASSERT_EQ(dialog.GetSensesList()->GetItemCount(), 2);
    EXPECT_NE(dialog.GetSensesList()->GetItemText(1).Find(wxT("spiteful")), wxNOT_FOUND);
    // The second sense added: the target's row and the sense's row.
    wxListEvent pick(wxEVT_LIST_ITEM_ACTIVATED, RefEditId(ID_REFEDIT_SENSES));
    pick.m_itemIndex = 1;
    dialog.GetEventHandler()->ProcessEvent(pick);
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    EXPECT_EQ(refs->GetNumRefSenses(cat->GetID()), 1);
    EXPECT_EQ(refs->GetRefSense(cat->GetID(), 0), cat->GetChild(1));
    EXPECT_TRUE(dialog.m_bChangesMade);
    EXPECT_EQ(dialog.GetSelectedRef(), 1) << "the new sense row is selected";
    EXPECT_NE(dialog.GetPreviewPage().find("spiteful"), std::string::npos);
    uitest::Screenshot(&dialog, "refedit_dialog", 1500);
    // Adding eel as a whole, then removing it with a double click: the new
    // last row is selected.
    dialog.GetSearch()->ChangeValue(wxT("eel"));
    dialog.GetEventHandler()->ProcessEvent(typed);
    wxCommandEvent add(wxEVT_BUTTON, RefEditId(ID_REFEDIT_ADD));
    dialog.GetEventHandler()->ProcessEvent(add);
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 3);
    wxListEvent remove(wxEVT_LIST_ITEM_ACTIVATED, RefEditId(ID_REFEDIT_REFS));
    remove.m_itemIndex = 2;
    dialog.GetEventHandler()->ProcessEvent(remove);
    EXPECT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    EXPECT_EQ(dialog.GetSelectedRef(), 1);
    EXPECT_FALSE(refs->HasRefEntry(d.Find(L"eel")->GetID()));
  }
}

// The entries, senses and references fill their lists' width, at the
// dialog's size on an 800x600 screen and on a 1280x1024 one: empty, or
// with rows that fit, none shows a sideways scroll bar (each column was
// 50 px wider than its list); a sense wider than its list scrolls to it.
TEST(RefEditDialog, ItsListsScrollSidewaysOnlyToRowsWiderThanThey) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  sectiontest::Dict d({L"cat", L"dog", L"eel"}, true);
  tcEntry* cat = d.Find(L"cat");
  AddSenses(d, cat, {L"a small feline", std::wstring(60, L'w')});
  // The entry edited, of two senses as a dictionary's are, above the
  // preview's "Refers to >>".
  AddSenses(d, d.Find(L"dog"), {L"a domesticated carnivore kept as a pet or to guard or herd",
                                L"a worthless or contemptible person"});
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  OnEveryScreen(d.section, refs, [&](CDlgRefEdit& dialog, const wxSize& screen) {
    wxListCtrl* entries = dynamic_cast<wxListCtrl*>(dialog.FindWindow(RefEditId(ID_REFEDIT_ENTRIES)));
    ASSERT_NE(entries, nullptr);
    const std::pair<const char*, wxListCtrl*> lists[] = {
        {"entries", entries}, {"senses", dialog.GetSensesList()}, {"references", dialog.GetRefsList()}};
    const auto past = [&] {
      std::string out;
      for (const auto& l : lists)
        if (const int p = uitest::ListPastItsWidth(l.second); p > 0)
          out += std::string("the ") + l.first + " list (" + std::to_string(l.second->GetItemCount()) +
                 " rows) runs " + std::to_string(p) + " px past its " + std::to_string(l.second->GetClientSize().x) +
                 " px\n";
      return out;
    };
    uitest::PumpUntil([&] { return dialog.IsShownOnScreen() && past().empty(); }, 3000);
    EXPECT_EQ(past(), "") << "empty";
    // Cat's first sense added.
    dialog.GetSearch()->ChangeValue(wxT("ca"));
    wxCommandEvent typed(wxEVT_TEXT, RefEditId(ID_REFEDIT_SEARCH));
    dialog.GetEventHandler()->ProcessEvent(typed);
    ASSERT_EQ(dialog.GetSensesList()->GetItemCount(), 2);
    wxListEvent pick(wxEVT_LIST_ITEM_ACTIVATED, RefEditId(ID_REFEDIT_SENSES));
    pick.m_itemIndex = 0;
    dialog.GetEventHandler()->ProcessEvent(pick);
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    // The senses list holds the wide one and scrolls to it; the entries'
    // short names fit.
    uitest::PumpUntil([&] { return uitest::ListPastItsWidth(dialog.GetSensesList()) > 0; }, 3000);
    EXPECT_GT(uitest::ListPastItsWidth(dialog.GetSensesList()), 0) << "the wide sense is out of reach";
    EXPECT_LE(uitest::ListPastItsWidth(entries), 0);
    if (screen.x < 1280) uitest::Screenshot(&dialog, ("refedit_dialog_" + std::to_string(screen.x) + ".png").c_str(), 300);
    refs->Clear();
  });
}

// The type choice tells what it is for in the interface's language, on
// every screen: the hint beside it where the window has the room for it
// whole (it was a fixed English text), and its tip where the window has
// not, on a screen of 1024 pixels or less.
TEST(RefEditDialog, TheTypeChoiceSaysWhatItIsForOnEveryScreen) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  testsupport::tcScopedTranslation german({{"EDITREFERENCE_TYPE_HINT", L"<- Querverweistyp w\u00e4hlen"},
                                           {"EDITREFERENCE_TYPE_HINT2", L"Der Querverweistyp des gew\u00e4hlten Ziels"}});
  sectiontest::Dict d({L"cat", L"dog"}, true);
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  OnEveryScreen(d.section, refs, [&](CDlgRefEdit& dialog, const wxSize& screen) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return dialog.IsShownOnScreen(); }, 3000));
    wxChoice* types = dialog.GetTypes();
    ASSERT_NE(types, nullptr);
    ASSERT_NE(types->GetToolTip(), nullptr) << "no tip";
    EXPECT_EQ(types->GetToolTip()->GetTip(), L"Der Querverweistyp des gew\u00e4hlten Ziels");
    // The hint, where shown, the catalogue's, whole and beside the choice.
    wxStaticText* hint = nullptr;
    for (wxWindow* c : dialog.GetChildren())
      if (auto* t = dynamic_cast<wxStaticText*>(c); t && t->GetLabel().StartsWith("<-")) hint = t;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetLabel(), L"<- Querverweistyp w\u00e4hlen");
    if (screen.x >= 1280) EXPECT_TRUE(hint->IsShown()) << "no hint beside the choice on a large screen";
    if (hint->IsShown()) {
      EXPECT_GE(hint->GetSize().x, hint->GetBestSize().x) << "the hint cut";
      EXPECT_LE(hint->GetRect().GetRight(), dialog.GetClientSize().x) << "past the window's edge";
      EXPECT_GE(hint->GetPosition().x, types->GetRect().GetRight()) << "over the choice";
    }
  });
}

// Tab goes through the editor's controls as they read, its columns left to
// right, each top to bottom: it went from the references list back to the
// buttons left of it, and from Add entry to Add sense past Remove.
TEST(RefEditDialog, TabGoesThroughTheColumnsAsTheyRead) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  sectiontest::Dict d({L"cat", L"dog"}, true);
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  OnEveryScreen(d.section, refs, [&](CDlgRefEdit& dialog, const wxSize&) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return dialog.IsShownOnScreen(); }, 3000));
    // The controls Tab reaches (the preview and the labels aside), in its
    // order; the Close button, centred below all, last.
    std::vector<wxWindow*> order;
    for (wxWindow* c : dialog.GetChildren())
      if (c->IsShown() && (dynamic_cast<wxButton*>(c) || dynamic_cast<wxChoice*>(c) || dynamic_cast<wxTextCtrl*>(c) ||
                           dynamic_cast<wxListCtrl*>(c)))
        order.push_back(c);
    ASSERT_GE(order.size(), 10u);
    ASSERT_EQ(order.back(), dialog.FindWindow(wxID_OK)) << "Close is not the last";
    for (size_t i = 1; i + 1 < order.size(); ++i) {
      const wxRect a = order[i - 1]->GetRect(), b = order[i]->GetRect();
      const bool below = b.y > a.y && b.x < a.GetRight();  // on down the same column
      const bool right = b.x > a.x;                        // on to a column to the right
      EXPECT_TRUE(below || right) << uitest::Describe(order[i]) << " at " << b.x << "," << b.y << " after "
                                  << uitest::Describe(order[i - 1]) << " at " << a.x << "," << a.y;
    }
  });
}

// The editor's buttons are its commands: each declared with its label and
// help, enabled for the row it acts on and while the user may edit
// entries, which they follow as an administrator takes the right and gives
// it back; a button and a run by name do the same, a refused run tells the
// user why; the commands go with the editor.
TEST(RefEditDialog, ItsButtonsAreItsCommandsAsTheEditRightAllows) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  sectiontest::Dict d({L"cat", L"dog", L"eel"}, true);
  tcServiceDoubles doubles;
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* command;
    int button;
  } buttons[] = {{"references.add_entry", ID_REFEDIT_ADD},
                 {"references.add_sense", ID_REFEDIT_ADDSENSE},
                 {"references.remove", ID_REFEDIT_REMOVE},
                 {"references.move_up", ID_REFEDIT_MOVEUP},
                 {"references.move_down", ID_REFEDIT_MOVEDOWN}};
  tcUserAtWork user(d.doc.get(), L"editor");
  ASSERT_TRUE(user.LoggedOn());
  user.Give(PRIV_EDITENTRIES);
  {
    tsShownDialog shown(d.section, refs);
    CDlgRefEdit& dialog = *shown.dialog;
    auto enabled = [&](int button) { return dialog.FindWindow(RefEditId(button))->IsEnabled(); };
    auto checkButtons = [&](const char* when) {
      tcCommandRegistry::tcTargetScope on(registry, &dialog);
      for (const auto& b : buttons) {
        const tsCommand* command = registry.Find(b.command);
        ASSERT_NE(command, nullptr) << b.command;
        EXPECT_FALSE(tCommandHelp(*command).empty()) << b.command;
        EXPECT_EQ(enabled(b.button), registry.Enabled(*command)) << b.command << when;
      }
    };
    checkButtons(" (nothing chosen)");
    // Two entries added, by the button and by name; the second may move up.
    auto pickEntry = [&](const wxString& typed) {
      dialog.GetSearch()->ChangeValue(typed);
      wxCommandEvent text(wxEVT_TEXT, RefEditId(ID_REFEDIT_SEARCH));
      dialog.GetEventHandler()->ProcessEvent(text);
    };
    pickEntry(wxT("cat"));
    checkButtons(" (cat found)");
    ASSERT_TRUE(enabled(ID_REFEDIT_ADD));
    wxCommandEvent add(wxEVT_BUTTON, RefEditId(ID_REFEDIT_ADD));
    dialog.GetEventHandler()->ProcessEvent(add);
    EXPECT_TRUE(refs->HasRefEntry(d.Find(L"cat")->GetID()));
    pickEntry(wxT("eel"));
    {
      tcCommandRegistry::tcTargetScope on(registry, &dialog);
      EXPECT_EQ(registry.Run("references.add_entry"), teCommandRun::Ran);
    }
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    ASSERT_EQ(dialog.GetSelectedRef(), 1);
    checkButtons(" (eel added)");
    EXPECT_TRUE(enabled(ID_REFEDIT_MOVEUP));
    EXPECT_FALSE(enabled(ID_REFEDIT_MOVEDOWN)) << "the last row";

    // Without the right to edit entries every button greys at once; a run
    // by name is refused with the rights sentence and changes nothing.
    user.Take(PRIV_EDITENTRIES);
    ASSERT_FALSE(tCanEditEntries(d.doc.get()));
    checkButtons(" (without the right)");
    for (const auto& b : buttons) EXPECT_FALSE(enabled(b.button)) << b.command << " stayed enabled without the right";
    doubles.messages->shown.clear();
    {
      tcCommandRegistry::tcTargetScope on(registry, &dialog);
      EXPECT_EQ(registry.Run("references.remove"), teCommandRun::Refused);
    }
    EXPECT_EQ(dialog.GetRefsList()->GetItemCount(), 2);
    ASSERT_EQ(doubles.messages->shown.size(), 1u);
    EXPECT_EQ(doubles.messages->shown[0].text, tPrivilegeRefusalText(PRIV_EDITENTRIES));
    user.Give(PRIV_EDITENTRIES);
    checkButtons(" (the right given back)");
    {
      tcCommandRegistry::tcTargetScope on(registry, &dialog);
      EXPECT_EQ(registry.Run("references.move_up"), teCommandRun::Ran);
    }
    EXPECT_EQ(dialog.GetSelectedRef(), 0) << "the moved row stays selected";
  }
  for (const auto& b : buttons) EXPECT_EQ(registry.Find(b.command), nullptr) << b.command << " outlived the editor";
}

// A user who may not see the headwords: the dialog lists entries made
// "dog", "cat", "bank" by their ids in that order, not in the section's
// order of the headwords, and a row chosen adds the entry it names.
TEST(RefEditDialog, TheEntryListOfAUserWhoMayNotSeeTheHeadwords) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  sectiontest::Dict d({L"dog", L"cat", L"bank"}, true);
  tcEntry* dog = d.Find(L"dog");
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"bank")->AddChildLast(refs);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* u = users->AddUser(L"blind", L"pw");
  ASSERT_TRUE(u);
  u->SetAttrPrivileges(d.lemma->GetID(), kHeadwordAttributeID, ATTRRIGHT_EDIT);
  ASSERT_TRUE(users->Logon(L"blind", L"pw"));
  {
    tsShownDialog shown(d.section, refs);
    CDlgRefEdit& dialog = *shown.dialog;
    CEntryList* list = dialog.GetEntryList();
    ASSERT_EQ(list->GetItemCount(), 3);
    const std::vector<const tcEntry*> order = {dog, d.Find(L"cat"), d.Find(L"bank")};
    for (long row = 0; row < 3; ++row)
      EXPECT_EQ(list->GetItemText(row).ToStdWstring(), L"(" + std::to_wstring(order[row]->GetID()) + L")");
    wxListEvent pick(wxEVT_LIST_ITEM_ACTIVATED, RefEditId(ID_REFEDIT_ENTRIES));
    pick.m_itemIndex = 0;
    dialog.GetEventHandler()->ProcessEvent(pick);
    EXPECT_TRUE(refs->HasRefEntry(dog->GetID())) << "the first row is dog, the first made";
    ASSERT_EQ(dialog.GetRefsList()->GetItemCount(), 1);
    EXPECT_EQ(dialog.GetRefsList()->GetItemText(0).Find(wxT("dog")), wxNOT_FOUND);
    // Nor does the preview of the entry and its targets show a headword.
    const std::string page = dialog.GetPreviewPage();
    for (const char* headword : {"dog", "bank"}) EXPECT_EQ(page.find(headword), std::string::npos) << headword << page.substr(page.find(headword) > 300 ? page.find(headword) - 300 : 0, 500);
    uitest::Screenshot(&dialog, "refedit_dialog_hidden_headwords.png", 1500);
  }
  users->Logoff();
  users->SetEnabled(false);
}

}  // namespace

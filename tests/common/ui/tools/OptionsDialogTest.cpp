// The options dialog: working-copy semantics, pages and size, on a real
// display with an in-memory settings store.
#include <gtest/gtest.h>
#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "app/Options.h"
#include "app/start/StartTestSupport.h"
#include "app/ui/KeyboardShortcutChooser.h"
#include "app/ui/LocaliseDialog.h"
#include "app/ui/OptionsDialog.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/base/Text.h"
#include "support/ServiceDoubles.h"
#include "frame/ui/DialogLayout.h"
#include "support/ProgramState.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {
// Checks that the options dialog edits a working copy, and that the live options change, are saved
// and announce new fonts only when that copy is applied. The fixture loads the options from an
// in-memory store before it builds the dialog, because the dialog's copy starts from the live
// ones. The tests then drive the pages with synthetic events and compare WorkingCopy() with
// tInterfaceOptions(). Most use the dialog without showing it; the last runs a second one modally.
// This counter is global because the font event calls a plain function.
int g_fontEvents = 0;
void CountFontEvent(tcEvent*, void*, void*, void*) { ++g_fontEvents; }
// Returns -1 for an id that is not in the list, which keeps it apart from 0, the size stored for
// an item with no size of its own.
float StoredSize(const tcInterfaceOptions& o, const tGUID& id) {
  for (const UIConfigItem& item : o.m_aUIConfig)
    if (item.ID == id) return item.fSize;
  return -1;
}

class OptionsDialogTest : public ::testing::Test {
 protected:
  // As the first member it is constructed before the settings store and the service doubles, and
  // destroyed after them.
  tsProgramStateForTest m_state;  // fresh options and the rest for each test
  void SetUp() override {
    LoadOptions();
    g_fontEvents = 0;
    Evt_OptionsFontsChanged.AddHandler(this, CountFontEvent);
    m_services.messages->answer = wxYES;
    m_dlg = new CDlgOptions(nullptr);
  }
  void TearDown() override {
    m_dlg->Destroy();
    wxTheApp->ProcessIdle();
    // The handler is registered under this fixture's address, and each test has its own fixture
    // object, so it must be removed before that object goes.
    Evt_OptionsFontsChanged.RemoveHandler(this);
  }
  // Gives null when the page at that index is of another type, which the page test relies on.
  template <class T>
  T* Page(size_t i) {
    return dynamic_cast<T*>(m_dlg->GetNotebook()->GetPage(i));
  }
  void Click(wxWindow* w, int id) {
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
  }
  void Choose(wxChoice* c, int i) {
    // SetSelection changes a wxChoice without sending an event, so the event a user's choice would
    // cause is built by hand below.
    c->SetSelection(i);
    wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
    ev.SetEventObject(c);
    ev.SetInt(i);
    ev.SetString(c->GetString(static_cast<unsigned>(i)));
    c->GetEventHandler()->ProcessEvent(ev);
  }
  ScopedMemoryConfig m_cfg;
  tcServiceDoubles m_services;
  CDlgOptions* m_dlg = nullptr;
};
}  // namespace

TEST(OptionsDialogSize, FollowsTheScreen) {
  // 648 is 0.6 of 1080, and 972 is 1.5 times 648. On the small screen 665 is 0.95 of 700, and 470
  // is more than the 360 that 0.6 would give.
  EXPECT_EQ(tOptionsDialogSize(1920, 1080), wxSize(972, 648));
  EXPECT_EQ(tOptionsDialogSize(700, 600), wxSize(665, 470));
}

// Every control of the general page lies whole on the page, on the screen
// the tests run on (a 768 px one too): the dialog grows to what the page
// needs, where the screen's share cut the last box and its note.
TEST_F(OptionsDialogTest, TheGeneralPageShowsEveryControlWhole) {
  m_dlg->Show();
  m_dlg->Layout();
  wxTheApp->ProcessIdle();
  wxWindow* page = m_dlg->GetNotebook()->GetPage(0);
  const wxRect sight(page->GetScreenPosition(), page->GetClientSize());
  std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
    for (wxWindow* c : parent->GetChildren()) {
      if (!c->IsShown()) continue;
      const wxRect r = c->GetScreenRect();
      EXPECT_TRUE(sight.Contains(r)) << c->GetClassInfo()->GetClassName() << " \"" << c->GetLabel() << "\" at "
                                     << r.y << ".." << r.GetBottom() << " past the page's " << sight.y << ".."
                                     << sight.GetBottom();
      walk(c);
    }
  };
  walk(page);
  EXPECT_LE(m_dlg->GetSize().y, wxGetClientDisplayRect().height);
}

// Shown page by page, the dialog lays out no control in less room than it
// needs (GTK says so on the standard error: a note's scroll bar was given
// two lines' height, less than it takes); the Improvement Program's note
// shows its last line in sight cut, telling that more follows.
TEST_F(OptionsDialogTest, ItsPagesShowWithoutToolkitWarnings) {
  std::string printed;
  {
    testsupport::StderrCapture capture;
    m_dlg->Show();
    wxNotebook* book = m_dlg->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      book->SetSelection(i);
      EXPECT_TRUE(uitest::PumpUntil([&] { return book->GetPage(i)->IsShownOnScreen(); }, 5000)) << i;
      wxStopWatch settle;
      uitest::PumpUntil([&] { return settle.Time() > 200; }, 2000);
    }
    printed = capture.Text();
  }
  for (const char* complaint : {"Gtk-CRITICAL", "Gtk-WARNING"})
    EXPECT_EQ(printed.find(complaint), std::string::npos) << printed;
  m_dlg->GetNotebook()->SetSelection(0);
  wxTextCtrl* note = nullptr;
  std::function<void(wxWindow*)> find = [&](wxWindow* parent) {
    for (wxWindow* c : parent->GetChildren()) {
      if (auto* t = dynamic_cast<wxTextCtrl*>(c); t && t->GetValue().StartsWith("If enabled")) note = t;
      find(c);
    }
  };
  find(m_dlg->GetNotebook()->GetPage(0));
  ASSERT_NE(note, nullptr);
  uitest::PumpUntil([&] { return note->IsShownOnScreen() && uitest::RowCutAtFoot(note).empty(); }, 3000);
  EXPECT_EQ(uitest::RowCutAtFoot(note), "");
}

TEST_F(OptionsDialogTest, FourPagesOverAWorkingCopy) {
  wxNotebook* nb = m_dlg->GetNotebook();
  ASSERT_EQ(nb->GetPageCount(), 4u);
  EXPECT_EQ(nb->GetSelection(), 0);
  EXPECT_EQ(nb->GetPageText(3), "User Preferences Properties List [Advanced]");
  EXPECT_NE(Page<COptionsGeneral>(0), nullptr);
  EXPECT_NE(Page<COptionsKeyboard>(1), nullptr);
  EXPECT_NE(Page<COptionsFonts>(2), nullptr);
  EXPECT_EQ(m_dlg->WorkingCopy().m_aShortcuts.size(), tInterfaceOptions().m_aShortcuts.size());
}

TEST_F(OptionsDialogTest, ShortcutEditsStayInTheCopyUntilOk) {
  COptionsKeyboard* page = Page<COptionsKeyboard>(1);
  wxListCtrl* list = page->GetList();
  const size_t before = tInterfaceOptions().m_aShortcuts.size();
  ASSERT_EQ(static_cast<size_t>(list->GetItemCount()), before);
  EXPECT_EQ(list->GetItemText(3, 0), "Ctrl+Shift+O");
  EXPECT_EQ(list->GetItemText(3, 1), wxString(L"\u00D4"));
  EXPECT_EQ(list->GetItemText(0, 0), "F9");

  // Adding twice without giving the first a key adds one entry.
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_ADD));
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_ADD));
  ASSERT_EQ(m_dlg->WorkingCopy().m_aShortcuts.size(), before + 1);
  // Rows follow the order of the table, so the new entry's row number equals the old count. A dash
  // stands for a shortcut without a key.
  EXPECT_EQ(list->GetItemText(static_cast<long>(before), 0), "-");
  EXPECT_EQ(page->GetSelection(), static_cast<long>(before));
  EXPECT_TRUE(page->GetChooser()->IsEnabled());

  // Setting the chooser from code reaches the entry and its row just as recorded keys would.
  page->GetChooser()->SetShortcut('A', false, true, false);
  EXPECT_EQ(list->GetItemText(static_cast<long>(before), 0), "Alt+A");
  page->GetTextControl()->SetValue("x");
  EXPECT_EQ(m_dlg->WorkingCopy().m_aShortcuts.back().sText, L"x");
  EXPECT_EQ(tInterfaceOptions().m_aShortcuts.size(), before) << "Cancel would leave the live table unchanged";

  tApplyOptionsDialog(nullptr, *m_dlg, nullptr);
  ASSERT_EQ(tInterfaceOptions().m_aShortcuts.size(), before + 1);
  EXPECT_EQ(tInterfaceOptions().m_aShortcuts.back().nKeyCode, 'A');
  EXPECT_TRUE(tInterfaceOptions().m_aShortcuts.back().bAlt);
  tcInterfaceOptions reread;
  // The live options are swapped for default-constructed ones, so the count below can only be
  // right if LoadOptions reads the added entry back from the store.
  std::swap(reread, tInterfaceOptions());
  LoadOptions();
  EXPECT_EQ(tInterfaceOptions().m_aShortcuts.size(), before + 1) << "saved to the settings";
  // Only shortcuts were changed, so applying must not announce new fonts.
  EXPECT_EQ(g_fontEvents, 0);
}

TEST_F(OptionsDialogTest, RemovingTheLastSelectsTheNewLastAndTheOnlyLeavesNone) {
  COptionsKeyboard* page = Page<COptionsKeyboard>(1);
  // The copy is cut down behind the page's back, so the selection and the rows, which still
  // reflect the longer table, are cleared before Add rebuilds the list.
  m_dlg->WorkingCopy().m_aShortcuts.resize(3);
  page->SelectEntry(-1);
  page->GetList()->DeleteAllItems();
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_ADD));  // refills the list: entries 0..2 and a new one
  page->SelectEntry(3);
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_REMOVE));
  EXPECT_EQ(m_dlg->WorkingCopy().m_aShortcuts.size(), 3u);
  // Removing index 3, the last of four, moves the selection to 2, the new last.
  EXPECT_EQ(page->GetSelection(), 2);
  m_dlg->WorkingCopy().m_aShortcuts.resize(1);
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_ADD));
  page->SelectEntry(0);
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_REMOVE));
  // Add made two entries out of one; the first removal leaves a single entry at index 0, and
  // removing that leaves nothing to select.
  page->SelectEntry(0);
  Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_REMOVE));
  EXPECT_TRUE(m_dlg->WorkingCopy().m_aShortcuts.empty());
  EXPECT_EQ(page->GetSelection(), -1);
  EXPECT_FALSE(page->FindWindow(COptionsKeyboard::Id(COptionsKeyboard::ID_REMOVE))->IsEnabled());
}

// The shortcut list heads its two columns, so that a list with no
// shortcut left reads as an empty list rather than a blank white box, and
// its columns fill its width without running past it: no sideways scroll
// bar while the texts fit, in a wider dialog too.
TEST_F(OptionsDialogTest, TheShortcutListHeadsItsColumnsAndFitsItsWidth) {
  // The texts of the running interface, as the other tests find them.
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  m_dlg->Destroy();
  m_dlg = new CDlgOptions(nullptr);
  COptionsKeyboard* page = Page<COptionsKeyboard>(1);
  wxListCtrl* list = page->GetList();
  m_dlg->Show();
  m_dlg->GetNotebook()->SetSelection(1);
  ASSERT_TRUE(uitest::PumpUntil([&] { return list->IsShownOnScreen(); }, 5000)) << "the list never showed";
  auto heading = [list](int column) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(column, item);
    return item.GetText();
  };
  auto headingHeight = [list] {
    int high = 0;
    for (wxWindow* c : list->GetChildren())
      if (c != list->GetTargetWindow() && c->IsShown()) high = std::max(high, c->GetSize().y);
    return high;
  };
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(heading(0), "Shortcut");
  EXPECT_EQ(heading(1), "Text");
  const struct {
    const char* state;
    std::function<void()> make;
  } cases[] = {
      {"the shipped shortcuts", [] {}},
      {"in a dialog 200 px wider", [&] { m_dlg->SetSize(m_dlg->GetSize() + wxSize(200, 0)); }},
      {"every shortcut removed",
       [&] {
         while (!m_dlg->WorkingCopy().m_aShortcuts.empty()) {
           page->SelectEntry(0);
           Click(page, COptionsKeyboard::Id(COptionsKeyboard::ID_REMOVE));
         }
       }},
  };
  for (const auto& c : cases) {
    const int before = list->GetClientSize().x;
    c.make();
    m_dlg->Layout();
    uitest::PumpUntil([&] { return uitest::ListPastItsWidth(list) == 0 || list->GetClientSize().x != before; },
                      2000);
    wxTheApp->ProcessIdle();
    EXPECT_GE(headingHeight(), list->GetCharHeight()) << c.state << ": no heading in sight";
    EXPECT_EQ(uitest::ListPastItsWidth(list), 0)
        << c.state << ": the columns end " << uitest::ListPastItsWidth(list) << " px off the list's "
        << list->GetClientSize().x << " px";
  }
  EXPECT_EQ(list->GetItemCount(), 0);
}

// The fonts page's note shows its whole text at the dialog's first size:
// it kept a three-line height and scrolled its last lines out of sight
// over an empty half page.
TEST_F(OptionsDialogTest, TheFontsPageNoteShowsItsWholeText) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  m_dlg->Destroy();
  m_dlg = new CDlgOptions(nullptr);
  m_dlg->Show();
  m_dlg->GetNotebook()->SetSelection(2);
  wxWindow* page = m_dlg->GetNotebook()->GetPage(2);
  wxTextCtrl* note = nullptr;
  for (wxWindow* c : page->GetChildren())
    if (auto* t = dynamic_cast<wxTextCtrl*>(c); t && t->IsMultiLine()) note = t;
  ASSERT_NE(note, nullptr) << "no note on the fonts page";
  ASSERT_TRUE(uitest::PumpUntil([&] { return note->IsShownOnScreen(); }, 5000)) << "the note never showed";
  // Where the last character stands, once GTK has laid the text out.
  wxPoint last = wxDefaultPosition;
  uitest::PumpUntil(
      [&] {
        last = note->PositionToCoords(note->GetLastPosition());
        return last != wxDefaultPosition && last.y > 0;
      },
      3000);
  ASSERT_NE(last, wxDefaultPosition) << "GTK gave no place for the note's last character";
  EXPECT_LE(last.y + note->GetCharHeight(), note->GetClientSize().y)
      << "the note's last line stands at " << last.y << " in a note " << note->GetClientSize().y << " px high";
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(page)), "");
  uitest::Screenshot(m_dlg, "options-fonts-page.png", 500);
}

TEST_F(OptionsDialogTest, FontsPageGroupsItemsAndAnnouncesChangesOnlyOnOk) {
  COptionsFonts* page = Page<COptionsFonts>(2);
  wxListCtrl* list = page->GetList();
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_TRUE(list->GetItemText(2).StartsWith("    "));
  // A group row stands for no font item, so there is nothing for the face and size choices to
  // edit.
  page->SelectRow(1);  // the group row
  EXPECT_FALSE(page->GetFaceChoice()->IsEnabled());
  EXPECT_EQ(page->GetSizeChoice()->GetSelection(), 0);
  page->SelectRow(0);  // the default item: size 9
  EXPECT_TRUE(page->GetSizeChoice()->IsEnabled());
  EXPECT_EQ(page->GetSizeChoice()->GetStringSelection(), "9");
  page->SelectRow(3);  // the entry list: empty face, empty size
  EXPECT_EQ(page->GetFaceChoice()->GetSelection(), 0);
  EXPECT_EQ(page->GetSizeChoice()->GetSelection(), 0);

  // Index 0 is the empty size and the sizes start at 6, so size s sits at s - 6 + 1: 12 is at
  // index 7.
  Choose(page->GetSizeChoice(), 12 - 6 + 1);
  // The group row takes up a list row but has no entry in m_aUIConfig, so the page's item index is
  // used here, not row 3.
  EXPECT_EQ(m_dlg->WorkingCopy().m_aUIConfig[static_cast<size_t>(page->GetSelectedItem())].fSize, 12.0f);
  EXPECT_EQ(StoredSize(tInterfaceOptions(), UI_ID_ENTRYLIST), 0.0f);
  EXPECT_TRUE(m_dlg->FontsChanged());
  tApplyOptionsDialog(nullptr, *m_dlg, nullptr);
  EXPECT_EQ(g_fontEvents, 1);
  EXPECT_EQ(StoredSize(tInterfaceOptions(), UI_ID_ENTRYLIST), 12.0f);
}

TEST_F(OptionsDialogTest, IntervalIsShownInMinutesAndStoredInSeconds) {
  COptionsGeneral* page = Page<COptionsGeneral>(0);
  wxTextCtrl* interval = dynamic_cast<wxTextCtrl*>(page->FindWindow(COptionsGeneral::Id(COptionsGeneral::ID_INTERVAL)));
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval->GetValue(), wxString::Format("%d", static_cast<int>(tInterfaceOptions().AutomaticBackupInterval / 60)));
  interval->SetValue("90");
  EXPECT_EQ(m_dlg->WorkingCopy().AutomaticBackupInterval, 5400);
  interval->SetValue("abc");
  EXPECT_EQ(m_dlg->WorkingCopy().AutomaticBackupInterval, 0);
}

TEST_F(OptionsDialogTest, CancelDiscardsTheCopy) {
  const size_t before = tInterfaceOptions().m_aShortcuts.size();
  // Queued beforehand because tRunOptionsDialog blocks until its dialog closes; the call then runs
  // inside the modal event loop.
  wxTheApp->CallAfter([] {
    for (wxWindow* w : wxTopLevelWindows)
      if (CDlgOptions* d = dynamic_cast<CDlgOptions*>(w)) {
        // The fixture's own m_dlg is a top-level options dialog too, but it is not modal, so this
        // test picks out the running one.
        if (d->IsModal()) {
          d->WorkingCopy().AddShortcut('Q', L"q", true, false, false);
          d->EndModal(wxID_CANCEL);
        }
      }
  });
  EXPECT_EQ(tRunOptionsDialog(nullptr, nullptr), wxID_CANCEL);
  EXPECT_EQ(tInterfaceOptions().m_aShortcuts.size(), before);
  // The shortcut was added to the copy just before the cancel, so finding it here would mean that
  // the copy had been applied.
  EXPECT_EQ(tInterfaceOptions().FindShortcut('Q', true, false, false), nullptr);
}

// The catalogue editor the General page's button opens belongs to the
// window the options dialog was opened over, which stays when the dialog
// closes, not to the application's first window (another main window
// here).
TEST(OptionsDialogOwner, TheCatalogueEditorBelongsToTheWindowTheDialogWasOpenedOver) {
  tsProgramStateForTest state;
  LoadOptions();
  ScopedMemoryConfig cfg;
  tcServiceDoubles services;
  // The editor opens at a share of a small main window's size: GTK is
  // given no control smaller than it needs.
  testsupport::ToolkitWatch watch;
  wxFrame* first = new wxFrame(nullptr, wxID_ANY, "Nomyra");
  wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "Nomyra");
  wxWindow* top = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(first);
  CDlgOptions* dlg = new CDlgOptions(owner);
  COptionsGeneral* general = dynamic_cast<COptionsGeneral*>(dlg->GetNotebook()->GetPage(0));
  ASSERT_NE(general, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, COptionsGeneral::Id(COptionsGeneral::ID_LANGUAGE_EDIT));
  click.SetEventObject(general);
  general->GetEventHandler()->ProcessEvent(click);
  CDlgLocalise* editor = tGetLocalisationEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetParent(), owner) << "the editor belongs to another window than the dialog's owner";
  for (int i = 0; i < 5; ++i) {
    wxYield();
    wxTheApp->ProcessIdle();
  }
  for (wxWindow* child : editor->GetChildren())
    if (wxButton* b = dynamic_cast<wxButton*>(child))
      EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << "squeezed: " << b->GetLabel().utf8_str().data();
  editor->Destroy();
  dlg->Destroy();
  wxTheApp->SetTopWindow(top);
  first->Destroy();
  owner->Destroy();
  wxTheApp->ProcessIdle();
}

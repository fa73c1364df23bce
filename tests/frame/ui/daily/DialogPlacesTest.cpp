// Where the dialogs of a day's work open and how they go: each one the
// issue's users met opens centred on the main window (never at the
// screen's corner, also when a corner was stored for it, also the second
// time), and Esc closes it. The F12 box of a find field opens beside the
// field, not over it.
#include <wx/dialog.h>
#include <wx/minifram.h>

#include <functional>
#include <set>

#include <wx/button.h>

#include "DailyFixture.h"
#include "app/Options.h"
#include "common/CommandIds.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/DlgOverlay.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/AppContext.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameServices.h"

namespace daily {
extern std::string g_noWindowManager;
namespace {

// The windows of this program are placed by a window manager, as on a
// user's desktop (a bare virtual display places nothing).
TEST(DailyDisplay, HasAWindowManager) {
  if (!g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + g_noWindowManager);
  EXPECT_TRUE(testsupport::WindowManagerRuns());
}

class DialogPlacesTest : public DailyFixture {
 protected:
  void SetUp() override {
    DailyFixture::SetUp();
    tInstallDialogCentring();
    frame->SetSize(40, 30, 1100, 800);
    Settle();
    // A corner stored for the find dialog, as older runs wrote it.
    tApp()->Settings()->Write("/Find/WindowSize/x", 0L);
    tApp()->Settings()->Write("/Find/WindowSize/y", 0L);
  }
  // What is wrong with where the window is: empty when it is centred on
  // the main window (or as near as the screen lets it be).
  std::string Placement(wxWindow* w, const std::string& name) {
    const wxRect at = w->GetScreenRect();
    const wxRect over = frame->GetScreenRect();
    const wxPoint centre(at.x + at.width / 2, at.y + at.height / 2);
    const wxPoint wanted(over.x + over.width / 2, over.y + over.height / 2);
    const bool bigger = at.width >= over.width || at.height >= over.height;
    if (at.x <= 0 && at.y <= 0) return name + ": at the screen's corner\n";
    if (!bigger && (std::abs(centre.x - wanted.x) > 40 || std::abs(centre.y - wanted.y) > 40))
      return name + ": not centred on the main window (" + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
             std::to_string(at.width) + "x" + std::to_string(at.height) + ")\n";
    return "";
  }
  // Where the window settles: on a busy machine the window manager may
  // answer the program's placement a moment after the window is active, so
  // the placement is looked at until it is right, for at most three
  // seconds, and what is still wrong then is the fault.
  std::string Settled(wxWindow* w, const std::string& name) {
    uitest::PumpUntil([&] { return Placement(w, name).empty(); }, 3000);
    return Placement(w, name);
  }
  // Under a window manager, what is wrong with the window once it is up:
  // the window manager places it before it activates it, and a window put
  // back where the program wanted it is put back by then.
  std::string Up(wxTopLevelWindow* w, const std::string& name) {
    if (!g_noWindowManager.empty()) return "";
    if (!uitest::PumpUntil([&] { return w->IsActive(); }, 5000)) return name + ": never activated\n";
    Settle();
    return "";
  }
  // Esc as the keyboard sends it to the window.
  void Escape(wxWindow* w) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(key);
  }
  // Runs the command; the modal dialog it opens (if any) is looked at and
  // sent Esc; a dialog Esc does not close is closed and named.
  std::string Modal(int id, const std::string& name) {
    std::string faults;
    bool seen = false;
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      seen = true;
      faults += Up(d, name);
      faults += Settled(d, name);
      Escape(d);
      if (d->IsModal()) {
        faults += name + ": Esc does not close it\n";
        d->EndModal(wxID_CANCEL);
      }
    }});
    Menu(id);
    if (!seen) faults += name + ": no dialog came up\n";
    return faults;
  }
  // The window the command showed without a modal loop: looked at, sent
  // Esc, and gone or hidden afterwards.
  template <class T>
  std::string Modeless(int id, const std::string& name) {
    std::set<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    std::string modal;
    {
      // A window that runs modally after all is named and closed.
      uitest::ModalAnswers answers({[&](wxDialog* d) {
        modal = name + ": opens modally\n";
        d->EndModal(wxID_CANCEL);
      }});
      Menu(id);
    }
    if (!modal.empty()) return modal;
    T* shown = nullptr;
    uitest::PumpUntil([&] {
      for (wxWindow* w : wxTopLevelWindows)
        if (T* t = dynamic_cast<T*>(w))
          if (t->IsShown() && (!before.count(w) || name.find("again") != std::string::npos)) shown = t;
      return shown != nullptr;
    }, 5000);
    if (!shown) return name + ": no window came up\n";
    std::string faults = Up(shown, name);
    faults += Settled(shown, name);
    Escape(shown);
    Settle();
    bool open = false;
    for (wxWindow* w : wxTopLevelWindows) open = open || (w == shown && w->IsShown() && !w->IsBeingDeleted());
    if (open) {
      faults += name + ": Esc does not close it\n";
      shown->Close(true);
      Settle();
    }
    return faults;
  }
};

TEST_F(DialogPlacesTest, DialogsOpenCentredOnTheMainWindowAndCloseOnEsc) {
  std::string faults;
  // With no document: a new termbase's description, and the language
  // chooser it uses.
  tApp()->SetNoUserInteraction(false);
  faults += Modal(frameid::kFileNew, "New termbase");
  {
    bool seen = false;
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      seen = true;
      faults += Up(d, "Select language");
      faults += Settled(d, "Select language");
      Escape(d);
      if (d->IsModal()) {
        faults += "Select language: Esc does not close it\n";
        d->EndModal(wxID_CANCEL);
      }
    }});
    std::wstring name, code;
    tMakeFrameDialogs()->ChooseLanguage(frame, name, code);
    if (!seen) faults += "Select language: no dialog came up\n";
  }
  tApp()->SetNoUserInteraction(true);
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  tApp()->SetNoUserInteraction(false);
  faults += Modal(frameid::kIOExport + IOIndex(L"html"), "HTML export options");
  faults += Modal(frameid::kDatabaseProperties, "Document properties");
  faults += Modal(frameid::kPreferences, "Options");
  faults += Modal(frameid::kDatabaseUserStatistics, "User statistics");
  faults += Modal(frameid::kFormatStyles, "Styles");
  faults += Modeless<CDlgSearchAndReplace>(frameid::kEditFind, "Find");
  faults += Modeless<wxDialog>(frameid::kAbout, "About");
  faults += Modeless<wxDialog>(frameid::kAbout, "About, again");
  faults += Modeless<wxMiniFrame>(frameid::kToolsWordCount, "Word count");
  faults += Modeless<wxMiniFrame>(frameid::kFileMultiDocument, "Multi-Document Smart-Search");
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(faults, "");
}

// The CSV import dialog of a merge opens over the main window that merges:
// its own, centred on it and kept above it (a dialog of no window opened
// where the window manager put it, and went behind the main window at a
// click on it).
TEST_F(DialogPlacesTest, TheCSVImportDialogBelongsToTheWindowThatImports) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  const std::wstring csv = Write("terms.csv", "term;definition\nvalve;a device that controls flow\npump;a machine\n");
  std::string faults;
  bool seen = false;
  tApp()->SetNoUserInteraction(false);
  {
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      seen = true;
      if (d->GetParent() != frame) faults += "CSV import: not a dialog of the main window\n";
      faults += Up(d, "CSV import");
      faults += Settled(d, "CSV import");
      d->EndModal(wxID_CANCEL);
    }});
    tGUID type;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"csv", type));
    frame->ExportImport().MergeDatasource(csv, type, true);
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(seen) << "no CSV import dialog came up";
  EXPECT_EQ(faults, "");
}

// "Add language" of a new termbase's dialog: the language chooser opens
// centred on that dialog (the window it belongs to), not on the part of it
// that holds the button.
TEST_F(DialogPlacesTest, TheLanguageChooserOpensCentredOnTheTermbaseDialog) {
  std::string faults;
  bool chooser = false;
  wxRect owner;
  tApp()->SetNoUserInteraction(false);
  {
    uitest::ModalAnswers answers({[&](wxDialog* termbase) {
                                    faults += Up(termbase, "New termbase");
                                    owner = termbase->GetScreenRect();
                                    wxButton* add = nullptr;
                                    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
                                      for (wxWindow* c : w->GetChildren()) {
                                        if (wxButton* b = dynamic_cast<wxButton*>(c))
                                          if (b->GetLabel() == "Add language") add = b;
                                        find(c);
                                      }
                                    };
                                    find(termbase);
                                    if (!add) {
                                      faults += "New termbase: no Add language button\n";
                                    } else {
                                      wxCommandEvent e(wxEVT_BUTTON, add->GetId());
                                      e.SetEventObject(add);
                                      add->ProcessWindowEvent(e);
                                    }
                                    termbase->EndModal(wxID_CANCEL);
                                  },
                                  [&](wxDialog* d) {
                                    chooser = true;
                                    faults += Up(d, "Select language");
                                    uitest::PumpUntil(
                                        [&] {
                                          const wxRect at = d->GetScreenRect();
                                          return std::abs(at.y + at.height / 2 - (owner.y + owner.height / 2)) <= 40;
                                        },
                                        3000);
                                    const wxRect at = d->GetScreenRect();
                                    const int dx = at.x + at.width / 2 - (owner.x + owner.width / 2);
                                    const int dy = at.y + at.height / 2 - (owner.y + owner.height / 2);
                                    if (std::abs(dx) > 40 || std::abs(dy) > 40)
                                      faults += "Select language: " + std::to_string(dx) + "," + std::to_string(dy) +
                                                " px from the centre of the New termbase dialog\n";
                                    d->EndModal(wxID_CANCEL);
                                  }});
    Menu(frameid::kFileNew);
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(chooser) << "no language chooser came up";
  EXPECT_EQ(faults, "");
}

// A dialog the user moved opens where the user left it, also when the
// window manager would place it elsewhere.
TEST_F(DialogPlacesTest, TheFindDialogOpensWhereTheUserLeftIt) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  tApp()->Settings()->Write("/Find/WindowSize/x", 200L);
  tApp()->Settings()->Write("/Find/WindowSize/y", 150L);
  frame->ToolWindows().OpenFindDialog(1);
  wxTopLevelWindow* dialog = dynamic_cast<wxTopLevelWindow*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  const std::string up = Up(dialog, "Find");
  EXPECT_EQ(up, "");
  // There, or as near as the screen allows: a dialog taller than the room
  // below that place rises until its foot is on the screen.
  const wxPoint at = dialog->GetPosition();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_NEAR(at.x, std::min(200, screen.GetRight() + 1 - dialog->GetSize().x), 32);
  EXPECT_NEAR(at.y, std::min(150, screen.GetBottom() + 1 - dialog->GetSize().y), 32);
  EXPECT_TRUE(screen.Contains(dialog->GetScreenRect())) << "not wholly on the screen";
  dialog->Close();
  Settle();
}

// The F12 box of the find field opens below the field, leaving the field
// and its label in sight.
TEST_F(DialogPlacesTest, TheF12BoxOfAFindFieldLeavesTheFieldInSight) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  frame->ToolWindows().OpenFindDialog(1);
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  Settle();
  CTextCtrl* find = dialog->GetFindCtrl();
  find->SetFocus();
  ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == find; }, 5000)) << "the field took no focus";
  Press(WXK_F12);
  CDlgOverlay* overlay = nullptr;
  ASSERT_TRUE(uitest::PumpUntil([&] { return (overlay = tFindOverlay()) != nullptr && overlay->IsShown(); }, 5000))
      << "no F12 box";
  Settle();
  const wxRect field = find->GetScreenRect();
  const wxRect box = overlay->GetScreenRect();
  EXPECT_FALSE(box.Intersects(field)) << box.x << "," << box.y << " over " << field.x << "," << field.y;
  EXPECT_GE(box.y, field.GetBottom()) << "below the field";
  uitest::Screenshot(frame, "daily-find-f12-box.png", 300);
  overlay->Destroy();
  dialog->Close();
  Settle();
}

}  // namespace
}  // namespace daily

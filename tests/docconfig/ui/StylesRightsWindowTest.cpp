// The Styles dialog of a shared termbase keeps its changes only for a user
// who may still edit the structure and styles as it closes: the sample
// termbase in a SQLite database, bob in the main window with every right,
// anna (an administrator) in a session of her own. bob opens the dialog and
// makes the entries' style bold or not; meanwhile anna takes the right from
// him and saves the users. His OK tells him the rights sentence instead of
// leaving a change the save would keep back with a warning: the styles are
// back as they were, nothing is marked, his save tells of nothing kept back,
// and a second session reads the styles as they were. With the right kept,
// his OK tells nothing and the save stores his change. The window's close
// box closes the dialog as its button does.
#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "docconfig/StyleEdit.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Styles.h"
#include "docconfig/ui/StylesAdvanced.h"
#include "docconfig/ui/StylesBorders.h"
#include "docconfig/ui/StylesGeneral.h"
#include "docconfig/ui/StylesIndents.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envStylesRightsWindowTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// Every style of every style set of the document, as text.
std::wstring StylesOf(const tcDocument& doc) {
  std::wstring out;
  for (int i = 0; i < doc.GetNumStyleSets(); ++i) {
    const tcStyles* set = doc.GetStyleSet(i);
    out += L"set " + set->GetName() + L"\n";
    for (int k = 0; k < set->GetNumStyles(); ++k) out += set->GetStyle(k)->GetStyleAsCSVString() + L"\n";
  }
  return out;
}

class StylesDialogRights : public FrameTestFixture {
 protected:
  // The entries' own style made bold, or not bold where it is, through the
  // dialog's General tab.
  static void ToggleEntriesBold(CDlgDTD* dlg, tcDocument* doc) {
    CStyles* page = dlg->GetStyles();
    tcElement* entry = doc->GetDTD()->GetElementByID(4);
    const std::vector<tsStyleRow>& rows = page->GetRows();
    int row = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].pElement == entry && !rows[i].pAttribute) row = static_cast<int>(i);
    ASSERT_GE(row, 0) << "no row of the entries' style";
    page->SelectRow(row);
    const tcStyle* style = tGetRowStyle(doc->GetStyleSet(page->GetCurrentStyleSetIndex()), rows[row]);
    ASSERT_TRUE(style);
    ASSERT_TRUE(uitest::Choose(page->GetGeneral()->GetChoice(STYLECHOICE_BOLD), style->GetBold() == 1 ? L"Off" : L"On"));
  }
  std::wstring Told() const {
    std::wstring out;
    for (const auto& m : services->messages->shown) out += m.text + L"\n";
    return out;
  }
};

TEST_F(StylesDialogRights, ARightTakenWhileTheDialogIsOpenKeepsNoneOfItsChanges) {
  const std::wstring refusal = tPrivilegeRefusalText(PRIV_STRUCTURE);
  const struct {
    const char* what;
    bool taken;
    bool byCloseBox;  // closed by the window's close box, not by its button
  } cases[] = {{"the right taken while the dialog is open", true, false},
               {"the right taken, the dialog closed by its close box", true, true},
               {"the right kept", false, false}};
  for (size_t n = 0; n < std::size(cases); ++n) {
    const bool taken = cases[n].taken;
    SCOPED_TRACE(cases[n].what);
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/styles" + std::to_wstring(n) + L".sqlite";
    ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"bob:pw"));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc && tCanEditDTD(doc));
    const std::wstring before = StylesOf(*doc);
    services->messages->shown.clear();
    CDlgDTD* dlg = new CDlgDTD(frame, doc, wxSize(1066, 800), CDlgDTD::MODE_STYLES, nullptr, nullptr);
    dlg->Show();
    ASSERT_NO_FATAL_FAILURE(ToggleEntriesBold(dlg, doc));
    const std::wstring changed = StylesOf(*doc);
    ASSERT_NE(before, changed) << "the dialog changed no style";
    if (taken) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_STRUCTURE}, false));
    if (cases[n].byCloseBox) {
      dlg->Close();
    } else {
      wxWindow* ok = dlg->FindWindow(wxID_OK);
      ASSERT_TRUE(ok);
      wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
      click.SetEventObject(ok);
      ok->GetEventHandler()->ProcessEvent(click);
    }
    // Gone as the program's styles command lets it go.
    delete dlg;
    if (taken) {
      EXPECT_NE(std::wstring::npos, Told().find(refusal)) << "bob was not told: " << tToUTF8(Told());
      EXPECT_EQ(before, StylesOf(*doc)) << "the refused change stayed in bob's window";
      EXPECT_EQ(0, doc->m_cStylesChanged) << "the styles are still marked for the save";
    } else {
      EXPECT_EQ(L"", Told());
      EXPECT_EQ(changed, StylesOf(*doc));
    }
    services->messages->shown.clear();
    ASSERT_TRUE(frame->Documents().Save());
    EXPECT_EQ(std::wstring::npos, Told().find(L"were not saved")) << tToUTF8(Told());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    dbtest::tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    EXPECT_EQ(taken ? before : changed, StylesOf(reader.doc)) << "the styles a second session reads";
  }
}

// bob's Styles dialog follows his right as anna, in a session of her own,
// takes it while the dialog is open: at his window's poll every tab's
// editing control is greyed (the lists stay, to look at the styles); an
// edit that reaches a tab's handler anyway (around the greyed control)
// leaves the style as it was, tells him the rights sentence and shows the
// stored value again. Given back, the controls are enabled at their next
// poll and an edit is made.
TEST_F(StylesDialogRights, ItsTabsFollowTheRightAsAnotherSessionTakesIt) {
  const std::wstring refusal = tPrivilegeRefusalText(PRIV_STRUCTURE);
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/following.sqlite";
  ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc && tCanEditDTD(doc));
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);
  std::unique_ptr<CDlgDTD> dlg(new CDlgDTD(frame, doc, wxSize(1066, 800), CDlgDTD::MODE_STYLES, nullptr, nullptr));
  dlg->Show();
  CStyles* page = dlg->GetStyles();
  tcElement* entry = doc->GetDTD()->GetElementByID(4);
  int row = -1;
  for (size_t i = 0; i < page->GetRows().size(); ++i)
    if (page->GetRows()[i].pElement == entry && !page->GetRows()[i].pAttribute) row = static_cast<int>(i);
  ASSERT_GE(row, 0) << "no row of the entries' style";
  page->SelectRow(row);
  ASSERT_TRUE(uitest::PumpUntil([&] { return page->GetCurrentRow() == row; }, 5000)) << "the entries' row";
  const struct {
    const char* what;
    wxWindow* control;
  } controls[] = {{"General: bold", page->GetGeneral()->GetChoice(STYLECHOICE_BOLD)},
                  {"General: text before", page->GetGeneral()->GetText(STYLETEXT_BEFOREO)},
                  {"General: foreground swatch", page->GetGeneral()->GetSwatch(false)},
                  {"Indents: paragraph", page->GetIndents()->GetParagraph()},
                  {"Indents: left indent", page->GetIndents()->GetNumber(STYLENUMBER_INDENTL)},
                  {"Indents: alignment", page->GetIndents()->GetAlignment()},
                  {"Indents: table role", page->GetIndents()->GetTableRole()},
                  {"Borders: top line", page->GetBorders()->GetStyleChoice(BORDERSIDE_TOP)},
                  {"Borders: top padding", page->GetBorders()->GetPadding(BORDERSIDE_TOP)},
                  {"Smart-styles: script", page->GetAdvanced()->GetScript()}};
  auto expectEnabled = [&](bool on, const char* when) {
    for (const auto& c : controls) EXPECT_EQ(on, c.control->IsEnabled()) << c.what << ", " << when;
    EXPECT_TRUE(page->GetStylesList()->IsEnabled()) << when;
  };
  expectEnabled(true, "bob with the right");

  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_STRUCTURE}, false));
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  ASSERT_FALSE(tCanEditDTD(doc)) << "the poll took in the users";
  ASSERT_EQ(row, page->GetCurrentRow()) << "the row is still selected";
  expectEnabled(false, "the right taken");
  frame->Hide();
  uitest::Screenshot(dlg.get(), "styles_right_taken.png");
  frame->Show();

  // Edits around the greyed controls, as their events reach the handlers.
  const std::wstring before = StylesOf(*doc);
  services->messages->shown.clear();
  wxChoice* bold = page->GetGeneral()->GetChoice(STYLECHOICE_BOLD);
  const int shownBold = bold->GetSelection();
  const int otherBold = bold->FindString(bold->GetString(shownBold) == L"On" ? L"Off" : L"On");
  ASSERT_NE(wxNOT_FOUND, otherBold);
  bold->SetSelection(otherBold);
  wxCommandEvent choose(wxEVT_CHOICE, bold->GetId());
  choose.SetEventObject(bold);
  choose.SetInt(otherBold);
  choose.SetString(bold->GetString(otherBold));
  bold->GetEventHandler()->ProcessEvent(choose);
  page->GetAdvanced()->GetScript()->SetValue(L"return style");
  page->GetIndents()->GetNumber(STYLENUMBER_INDENTL)->SetValue(L"7");
  page->GetBorders()->GetPadding(BORDERSIDE_TOP)->SetValue(L"3");
  EXPECT_EQ(before, StylesOf(*doc)) << "a refused edit changed a style";
  EXPECT_EQ(0, doc->m_cStylesChanged);
  ASSERT_EQ(4u, services->messages->shown.size()) << tToUTF8(Told());
  for (const auto& told : services->messages->shown) EXPECT_EQ(refusal, told.text);
  EXPECT_TRUE(uitest::PumpUntil([&] { return bold->GetSelection() == shownBold; }, 5000))
      << "the choice shows the stored value again";
  EXPECT_TRUE(uitest::PumpUntil([&] { return page->GetAdvanced()->GetScript()->GetValue().empty(); }, 5000))
      << "the script shows the stored one again";

  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_STRUCTURE}, true));
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  ASSERT_TRUE(tCanEditDTD(doc));
  expectEnabled(true, "the right given back");
  services->messages->shown.clear();
  bold->SetSelection(otherBold);
  bold->GetEventHandler()->ProcessEvent(choose);
  EXPECT_NE(before, StylesOf(*doc)) << "the edit was not made";
  EXPECT_EQ(L"", Told());
  dlg.reset();
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// While bob's Styles dialog is open its pages point at his style sets:
// anna's save of the styles in a session of her own is not taken in by
// his window's poll until the dialog has closed; then it is.
TEST_F(StylesDialogRights, AnotherSessionsStylesWaitUntilTheDialogHasClosed) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/waiting.sqlite";
  ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);
  const std::wstring before = StylesOf(*doc);
  CDlgDTD* dlg = new CDlgDTD(frame, doc, wxSize(1066, 800), CDlgDTD::MODE_STYLES, nullptr, nullptr);
  dlg->Show();
  const tcStyle* shown = doc->GetStyleSet(0)->FindElementStyle(4);
  ASSERT_TRUE(shown);
  std::wstring theirs;
  {
    dbtest::tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcStyleElement* entries = anna.doc.GetStyleSet(0)->FindElementStyle(4);
    ASSERT_TRUE(entries);
    entries->sFont = L"Anna Serif";
    anna.doc.m_cStylesChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, anna.io.Save(saved));
    theirs = StylesOf(anna.doc);
  }
  ASSERT_TRUE(before != theirs);
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  EXPECT_EQ(shown, doc->GetStyleSet(0)->FindElementStyle(4)) << "a style the dialog shows was replaced";
  EXPECT_TRUE(before == StylesOf(*doc)) << "the styles changed under the open dialog";
  dlg->Close();
  delete dlg;
  EXPECT_TRUE(before == StylesOf(*doc));
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  EXPECT_TRUE(theirs == StylesOf(*doc)) << "not taken in once the dialog had closed";
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace

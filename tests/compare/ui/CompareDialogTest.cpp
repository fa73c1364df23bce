// The compare dialog over the sample termbase and a changed copy of it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "common/CommandRegistry.h"
#include "compare/CompareUnits.h"
#include "compare/ui/DlgCompare.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "import/TMXXLIFFImporter.h"
#include "support/ScopedTranslation.h"
#include "support/UserAtWork.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "frame/ui/DialogLayout.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "support/KeptFiles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

::testing::Environment* const g_wx = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// Presses the key in the window as its key table takes it: the id the
// table gives the key (wxID_NONE: none), sent as the menu event the key
// makes.
int PressKey(wxWindow* window, bool ctrl, int code) {
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = code;
  key.SetControlDown(ctrl);
  const wxAcceleratorTable* table = window->GetAcceleratorTable();
  const int id = table && table->IsOk() ? table->GetCommand(key) : wxID_NONE;
  if (id == wxID_NONE) return id;
  wxCommandEvent chosen(wxEVT_MENU, id);
  window->GetEventHandler()->ProcessEvent(chosen);
  return id;
}

class CompareDialogTest : public FrameTestFixture {
 protected:
  // A copy of the sample with two entries added and the first two changed
  // (and, asked for, an empty second section).
  // dropped: that many of the sample's last entries are left out of the
  // copy, so that the open document alone has them.
  // lists: the first child element of the copy's entries has two list
  // attributes, Register (formal, informal, slang) and Usage (common,
  // rare).
  std::wstring MakeChangedCopy(bool secondSection = false, int dropped = 0, bool lists = false) {
    const std::wstring copy = m_dir.wpath() + L"/Other.nomyra";
    tcDocument doc;
    doc.CreateDoc(L"");
    tcHalvorFile io;
    io.AttachDoc(&doc);
    EXPECT_GT(io.OpenDatasource(sample), 0);
    int counter = 0;
    while (io.LoadDictionary(counter) > 0) {
    }
    tcLanguage* sec = doc.GetSection(0);
    EXPECT_GE(sec->GetNumEntries(), 4 + dropped);
    for (int i = 0; i < dropped; ++i) tDeleteEntry(&doc, sec->GetEntry(sec->GetNumEntries() - 1));
    for (int i = 0; i < 2; ++i) {
      tcEntry* e = sec->GetEntry(i);
      tcNode* text = doc.AllocateTextNodeWithValue(L"changed in the copy");
      tcNode* first = e->GetChild(0);
      (first ? first : e)->AddChildLast(text);
      e->SetAttributeSByID(11, L"4102444800");
    }
    // New concepts: copies of the fourth one under other first terms.
    const tcAttributeDesc term = doc.GetDTD()->FindSpecial(SPECIAL_TERM_TERM)->aDesc.at(0);
    for (const wchar_t* w : {L"zz added one", L"zz added two"}) {
      tcEntry* e = static_cast<tcEntry*>(sec->GetEntry(3)->CloneTree());
      e->SetLemmaSign(w);
      if (tcNode* t = e->GetNthDescendantOfElementType(term.element_id, 0)) t->SetAttributeSByID(term.attr_id, w);
      sec->InsertEntry(e);
    }
    if (secondSection) doc.GetDictionary()->AddLanguage(L"zz second", 0);
    if (lists) {
      tcDTD* dtd = doc.GetDTD();
      tcElement* entry = dtd->GetElementByID(NODE_ENTRY);
      tcElement* child = entry && entry->GetNumChildElements() > 0 ? entry->GetChildElement(0).GetElement() : nullptr;
      EXPECT_NE(child, nullptr);
      for (const auto& [name, items] : {std::pair<const wchar_t*, std::vector<const wchar_t*>>{L"Register", {L"formal", L"informal", L"slang"}},
                                        {L"Usage", {L"common", L"rare"}}}) {
        tcAttrList* list = dtd->AddAttrList(name);
        for (const wchar_t* item : items) list->AddListItem(item);
        if (child) child->AddAttribute(name, ATTR_LIST, ATTRDEF_IMPLIED)->SetList(list);
      }
    }
    EXPECT_EQ(io.SaveAs(copy), 0);
    io.DetachDoc();
    return copy;
  }
  CDlgCompare* OpenCompare(const std::wstring& other) {
    frame->Documents().OpenDocument(sample, true, true);
    EXPECT_NE(tApp()->GetCurrentDoc(), nullptr);
    return CompareWith(other);
  }
  // The open document compared with the other file (File > Compare).
  CDlgCompare* CompareWith(const std::wstring& other) {
    services->files->answers.push_back(other);
    wxCommandEvent e(wxEVT_MENU, kFileCompare);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    return dynamic_cast<CDlgCompare*>(frame->ExportImport().GetCompareDialog());
  }
  // A compare script, with Lua started, that renames the sixth entry of the
  // open document (one that was the same); its path.
  std::string WriteRenamingScript() {
    EXPECT_TRUE(tLuaInit());
    EXPECT_EQ(tInitLuaAPI(), 1);
    const std::string script = tToUTF8(m_dir.wpath()) + "/compare.lua";
    const tcAttributeDesc term = tApp()->GetCurrentDoc()->GetDTD()->FindSpecial(SPECIAL_TERM_TERM)->aDesc.at(0);
    testsupport::WriteFile(script, "function Compare(DOCLeft, DOCRight)\n"
                                   "  local e = DOCLeft:GetSection(0):GetEntry(5)\n"
                                   "  e:GetNthDescendantOfElementType(" + std::to_string(term.element_id) +
                                       ", 0):SetAttributeSByID(" + std::to_string(term.attr_id) + ", 'zzzz renamed')\n"
                                   "  return 1\n"
                                   "end\n");
    return script;
  }
  // Clicks the dialog's button of the action (a batch page's button too).
  static void Press(CDlgCompare* dlg, int action) {
    wxWindow* button = dlg->FindControl(CompareId(action));
    ASSERT_NE(button, nullptr) << action;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  // Ticks or unticks a box of the settings page as the user does.
  static void Tick(CDlgCompare* dlg, int action, bool on) {
    wxCheckBox* box = dynamic_cast<wxCheckBox*>(dlg->FindControl(CompareId(action)));
    ASSERT_NE(box, nullptr) << action;
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetInt(on ? 1 : 0);
    e.SetEventObject(box);
    box->ProcessWindowEvent(e);
  }
  static constexpr int kFileCompare = 26010;
};

// A TMX file of another tool compared with its other version: one row per
// unit, labelled by its tuid and source text; the new unit is added with
// Add, the batch may run (a TMX file's texts are otherwise read only), and
// the preview shows the units alone, not the whole file.
TEST_F(CompareDialogTest, TwoVersionsOfATMXFileCompareUnitByUnit) {
  const std::string path = m_dir.file("memory.tmx");
  const std::string original = testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/interchange/nested-codes.tmx");
  testsupport::WriteFile(path, original);
  // The other version: tu 7 gone, tu 8 translated anew, tu 9 new; kept as
  // a Nomyra file.
  std::string other = original;
  const size_t seven = other.find("<tu tuid=\"7\"");
  other.erase(seven, other.find("<tu tuid=\"8\"") - seven);
  other.replace(other.find("deux"), 4, "trois");
  other.replace(other.find("</tu>\n  </body>"), 5,
                "</tu>\n    <tu tuid=\"9\"><tuv xml:lang=\"en-US\"><seg>Close <bpt i=\"1\">&lt;b&gt;</bpt>all"
                "<ept i=\"1\">&lt;/b&gt;</ept> windows.</seg></tuv><tuv xml:lang=\"de-DE\"><seg><bpt i=\"1\">"
                "&lt;b&gt;</bpt>Alle<ept i=\"1\">&lt;/b&gt;</ept> Fenster schlie\xC3\x9F" "en.</seg></tuv></tu>");
  const std::string otherTMX = m_dir.file("other.tmx");
  testsupport::WriteFile(otherTMX, other);
  const std::wstring native = m_dir.wpath() + L"/other.nomyra";
  tcTMXImporter in;
  ASSERT_NO_FATAL_FAILURE(testsupport::KeepAsNomyraFile(in, otherTMX, native));
  frame->Documents().OpenDocument(L"TMXImporter|" + tFromUTF8(path), true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  services->files->answers.push_back(native);
  wxCommandEvent e(wxEVT_MENU, kFileCompare);
  e.SetEventObject(frame);
  frame->ProcessWindowEvent(e);
  CDlgCompare* dlg = dynamic_cast<CDlgCompare*>(frame->ExportImport().GetCompareDialog());
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_TRUE(s.ComparesUnits());
  ASSERT_EQ(s.GetNumRows(), 3);
  EXPECT_EQ(dlg->GetList()->GetItemCount(), 3);
  EXPECT_EQ(s.m_nOnlyLeft, 1);
  EXPECT_EQ(s.m_nDifferent, 1);
  EXPECT_EQ(s.m_nOnlyRight, 1);
  EXPECT_EQ(s.GetCellText(s.GetRowItem(2), 1).rfind(L"[9] Close all windows.", 0), 0u)
      << tToUTF8(s.GetCellText(s.GetRowItem(2), 1));
  auto enabled = [dlg](int action) {
    wxWindow* b = dlg->FindControl(CompareId(action));
    return b && b->IsEnabled();
  };
  EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_BATCH_RUN); }, 10000))
      << "the batch may bring units across";
  dlg->SelectRows({1, 2});
  dlg->UpdatePreview();
  EXPECT_EQ(dlg->GetPreviewPage().find("header"), std::string::npos) << "the preview shows units, not the file";
  EXPECT_NE(dlg->GetPreviewPage().find("trois"), std::string::npos);
  frame->Hide();
  uitest::Screenshot(dlg, "compare_tmx_units.png");
  frame->Show();
  // The report has a row per unit.
  const std::wstring report = m_dir.wpath() + L"/Compare results.html";
  ASSERT_TRUE(dlg->SaveHTMLReport(L"Compare results.html", true, report));
  const std::string page = testsupport::ReadFile(tToUTF8(report));
  EXPECT_NE(page.find("<tr><td>ONLY LEFT</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>DIFF.</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>ONLY RIGHT</td>"), std::string::npos);
  EXPECT_EQ(page.find("srclang"), std::string::npos) << "a row shows its unit, not the file";
  dlg->SelectRows({2});
  EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_ADD); }, 10000));
  Press(dlg, ID_COMPARE_ADD);
  EXPECT_EQ(s.m_nOnlyRight, 0);
  EXPECT_EQ(s.m_nSame, 1);
  const auto units = [] {
    std::vector<tcNode*> out;
    tCollectUnits(tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0), out);
    return out.size();
  };
  EXPECT_EQ(units(), 3u);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  // Delete asks about the unit only here, by its label, and No keeps it.
  dlg->SelectRows({0});
  EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_DELETE); }, 10000));
  const size_t asked = services->messages->asked.size();
  services->messages->answer = wxNO;
  Press(dlg, ID_COMPARE_DELETE);
  ASSERT_EQ(asked + 1, services->messages->asked.size());
  EXPECT_NE(services->messages->asked.back().text.find(L"[7] Open the file menu"), std::wstring::npos)
      << tToUTF8(services->messages->asked.back().text);
  EXPECT_EQ(units(), 3u);
  // With a unit of both files selected beside it, the question says that
  // one is left as it is, in the words of units and files.
  std::vector<int> both{0};
  for (int row = 1; row < s.GetNumRows() && both.size() < 2; ++row) both.push_back(row);
  dlg->SelectRows(both);
  EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_DELETE); }, 10000));
  Press(dlg, ID_COMPARE_DELETE);
  ASSERT_EQ(asked + 2, services->messages->asked.size());
  EXPECT_NE(services->messages->asked.back().text.find(L"1 selected rows have a unit in the other file"),
            std::wstring::npos)
      << tToUTF8(services->messages->asked.back().text);
  EXPECT_EQ(units(), 3u);
  {
    // The same questions in the catalogue's words.
    testsupport::tcScopedTranslation localised({
        {"MERGE_DELETE_UNIT", L"<Einheit %ls l\u00f6schen?>"},
        {"MERGE_DELETE_OTHERS_UNITS", L"<%d andere bleiben>"},
    });
    Press(dlg, ID_COMPARE_DELETE);
    ASSERT_EQ(asked + 3, services->messages->asked.size());
    const std::wstring both = services->messages->asked.back().text;
    EXPECT_EQ(both.rfind(L"<Einheit [7] Open the file menu", 0), 0u) << tToUTF8(both);
    EXPECT_NE(both.find(L"l\u00f6schen?>\n\n<1 andere bleiben>"), std::wstring::npos) << tToUTF8(both);
    dlg->SelectRows({0});
    EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_DELETE); }, 10000));
    Press(dlg, ID_COMPARE_DELETE);
    ASSERT_EQ(asked + 4, services->messages->asked.size());
    EXPECT_EQ(services->messages->asked.back().text.rfind(L"<Einheit [7] Open the file menu", 0), 0u)
        << tToUTF8(services->messages->asked.back().text);
    EXPECT_EQ(units(), 3u);
  }
  dlg->SelectRows({0});
  EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_DELETE); }, 10000));
  services->messages->answer = wxYES;
  Press(dlg, ID_COMPARE_DELETE);
  EXPECT_EQ(units(), 2u);
  EXPECT_EQ(s.m_nOnlyLeft, 0);
  EXPECT_EQ(s.GetNumRows(), 2);
}

// Deleting entries the other document lacks asks first, in the catalogue's
// words, and says which selected rows are left as they are; No keeps all.
TEST_F(CompareDialogTest, DeletingSeveralEntriesAsksInTheCataloguesWords) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy(false, 2));
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_EQ(s.m_nOnlyLeft, 2);
  std::vector<int> onlyLeft, both;
  for (int r = 0; r < s.GetNumRows(); ++r)
    (s.GetRowItem(r)->pRight ? both : onlyLeft).push_back(r);
  ASSERT_EQ(onlyLeft.size(), 2u);
  ASSERT_FALSE(both.empty());
  const int entries = tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries();
  const struct {
    bool translated;
    bool withOther;
    const wchar_t* question;
  } cases[] = {
      {false, false, L"Delete 2 entries from the open document? They are not in the other document."},
      {false, true,
       L"Delete 2 entries from the open document? They are not in the other document.\n\nThe other 1 selected rows "
       L"have an entry in the other document and are not changed."},
      {true, false, L"<2 Eintr\u00e4ge l\u00f6schen?>"},
      {true, true, L"<2 Eintr\u00e4ge l\u00f6schen?>\n\n<1 andere bleiben>"},
  };
  services->messages->answer = wxNO;
  for (const auto& c : cases) {
    testsupport::tcScopedTranslation localised;
    if (c.translated) {
      localised.Set("MERGE_DELETE_ENTRIES", L"<%d Eintr\u00e4ge l\u00f6schen?>");
      localised.Set("MERGE_DELETE_OTHERS_ENTRIES", L"<%d andere bleiben>");
    }
    std::vector<int> rows = onlyLeft;
    if (c.withOther) rows.push_back(both[0]);
    dlg->SelectRows(rows);
    EXPECT_TRUE(uitest::PumpUntil([&] { return dlg->FindControl(CompareId(ID_COMPARE_DELETE))->IsEnabled(); }, 10000));
    const size_t asked = services->messages->asked.size();
    Press(dlg, ID_COMPARE_DELETE);
    ASSERT_EQ(asked + 1, services->messages->asked.size());
    EXPECT_EQ(services->messages->asked.back().text, c.question);
    EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), entries);
    EXPECT_EQ(s.m_nOnlyLeft, 2);
  }
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

TEST_F(CompareDialogTest, BatchMergeReportAndCompareAgainGivesAllSame) {
  // GTK prints nothing about the window's layout: the settings page, lower
  // than its controls at the main window's size, scrolls instead of
  // squeezing its list of properties under its scroll bars' need.
  testsupport::ToolkitWatch toolkit;
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_NE(s.GetRight(), nullptr);
  EXPECT_EQ(s.m_nOnlyRight, 2);
  EXPECT_EQ(s.m_nDifferent, 2);
  EXPECT_EQ(dlg->GetList()->GetItemCount(), s.GetNumRows());
  EXPECT_NE(dlg->GetTitle().Find("Added"), 0);
  std::vector<int> rows;
  for (int r = 0; r < s.GetNumRows(); ++r)
    if (tGetCompareClass(*s.GetRowItem(r)) != tCompareSame) rows.push_back(r);
  ASSERT_EQ(rows.size(), 4u);
  dlg->SelectRows({rows[0], rows[3]});
  dlg->UpdatePreview();
  EXPECT_NE(dlg->GetPreviewPage().find("<table border=1"), std::string::npos);
  EXPECT_NE(dlg->GetPreviewPage().find("#FF3030"), std::string::npos);
  EXPECT_TRUE(dlg->IsShown());
  frame->Hide();  // without a window manager the main window may cover the dialog
  uitest::Screenshot(dlg, "compare_dialog.png");
  frame->Show();

  tsBatchMergeOptions options;
  tSetBatchPairRule(options, 0, true);
  dlg->RunBatchMerge(options);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  const std::wstring report = m_dir.wpath() + L"/Compare results.html";
  ASSERT_TRUE(dlg->SaveHTMLReport(L"Compare results.html", true, report));
  const std::string html = testsupport::ReadFile(tToUTF8(report));
  EXPECT_NE(html.find("Compared: "), std::string::npos);
  EXPECT_NE(html.find("EQUAL"), std::string::npos);

  s.CleanExistingCompare();
  s.CompareDatabases();
  EXPECT_EQ(s.m_nDifferent, 0);
  EXPECT_EQ(s.m_nOnlyLeft, 0);
  EXPECT_EQ(s.m_nOnlyRight, 0);
  EXPECT_GT(s.m_nSame, 2);
  EXPECT_EQ(s.GetRight()->GetSection(0)->GetNumEntries(), tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries());
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

TEST_F(CompareDialogTest, ShowBoxesStoreAllEightFlagsAndScriptsRebuildTheList) {
  testsupport::ToolkitWatch toolkit;  // nor as its boxes and scripts rebuild the list
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  wxCheckBox* same = dynamic_cast<wxCheckBox*>(dlg->FindControl(CompareId(ID_COMPARE_SHOW_SAME)));
  ASSERT_NE(same, nullptr);
  const int before = dlg->GetList()->GetItemCount();
  same->SetValue(false);
  wxCommandEvent e(wxEVT_CHECKBOX, CompareId(ID_COMPARE_SHOW_SAME));
  e.SetInt(0);
  e.SetEventObject(same);
  same->ProcessWindowEvent(e);
  EXPECT_EQ(dlg->GetList()->GetItemCount(), 4);
  EXPECT_LT(dlg->GetList()->GetItemCount(), before);
  tApp()->Settings()->SetPath(L"/Compare");
  for (const wchar_t* key : {L"ShowOnlyInCurrent", L"ShowOnlyInOther", L"ShowDifferent", L"ShowDifferentNewer",
                             L"AutoSelect", L"DiffCounts", L"ShowSame", L"SameID"})
    EXPECT_TRUE(tApp()->Settings()->HasEntry(key)) << tToUTF8(key);
  bool stored = true;
  tApp()->Settings()->Read(L"ShowSame", &stored);
  EXPECT_FALSE(stored);

  // A compare script that renames a left entry which was the same.
  const std::string script = WriteRenamingScript();
  tcCompareSession& s = dlg->GetSession();
  const int sameBefore = s.m_nSame, differentBefore = s.m_nDifferent;
  const int oneSidedBefore = s.m_nOnlyLeft + s.m_nOnlyRight;
  s.RunCompareScript(tFromUTF8(script));
  // Its term changed: the versions of a termbase pair by concept ID, so it
  // is still paired, now as a different pair.
  EXPECT_EQ(s.m_nSame, sameBefore - 1);
  EXPECT_EQ(s.m_nDifferent, differentBefore + 1);
  EXPECT_EQ(s.m_nOnlyLeft + s.m_nOnlyRight, oneSidedBefore);
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

// The actions on the selected rows are the dialog's commands: each button
// is enabled as its command's rule says, and the Add button and Ctrl+Insert
// run "compare.add" on the dialog, which a script can name in its scope too.
TEST_F(CompareDialogTest, TheRowButtonsAndKeysRunTheDialogsCommands) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_EQ(s.m_nOnlyRight, 2);
  auto button = [dlg](int action) { return dlg->FindControl(CompareId(action)); };
  auto onlyRightRow = [&s] {
    for (int r = 0; r < s.GetNumRows(); ++r)
      if (!s.GetRowItem(r)->pLeft) return r;
    return -1;
  };
  tcCommandRegistry& registry = tCommands();
  for (const char* name : {"compare.add", "compare.delete", "compare.merge", "compare.replace"})
    ASSERT_NE(registry.Find(name), nullptr) << name;
  dlg->SelectRows({});
  dlg->UpdateButtonStates();
  ASSERT_NE(button(ID_COMPARE_ADD), nullptr);
  EXPECT_FALSE(button(ID_COMPARE_ADD)->IsEnabled()) << "nothing is selected";
  {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    EXPECT_EQ(registry.Run("compare.add"), teCommandRun::NotEnabled);
  }
  dlg->SelectRows({onlyRightRow()});
  dlg->UpdateButtonStates();
  EXPECT_TRUE(button(ID_COMPARE_ADD)->IsEnabled());
  EXPECT_FALSE(button(ID_COMPARE_MERGE)->IsEnabled()) << "a row only in the other document has nothing to merge into";
  wxCommandEvent click(wxEVT_BUTTON, CompareId(ID_COMPARE_ADD));
  click.SetEventObject(button(ID_COMPARE_ADD));
  dlg->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(s.m_nOnlyRight, 1) << "the button did not run its command";
  dlg->SelectRows({onlyRightRow()});
  // The key is the one the command declares, in the dialog's own table.
  EXPECT_EQ(L"Ctrl+Insert", registry.Find("compare.add")->shortcut);
  EXPECT_EQ(registry.Find("compare.add")->id, PressKey(dlg, true, WXK_INSERT)) << "Ctrl+Insert is no key of the dialog";
  EXPECT_EQ(s.m_nOnlyRight, 0) << "Ctrl+Insert did not run the command";
  // The structure page's buttons are commands too: comparing the
  // structures shows their differences.
  wxWindow* compareStructures = dlg->GetStructureButton(L"comparedtd");
  ASSERT_NE(compareStructures, nullptr);
  EXPECT_TRUE(compareStructures->IsEnabled());
  ASSERT_NE(registry.Find("compare.compare_structure"), nullptr);
  const size_t popups = services->html->popups.size();
  wxCommandEvent structures(wxEVT_BUTTON, compareStructures->GetId());
  structures.SetEventObject(compareStructures);
  compareStructures->GetEventHandler()->ProcessEvent(structures);
  ASSERT_EQ(services->html->popups.size(), popups + 1) << "the button did not run its command";
  EXPECT_EQ(services->html->popups.back().title, L"DTD compare results");
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("compare.add") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

// Select all is the dialog's command: its button, its Ctrl+A and a run by
// name each select every row the list shows; with no row shown it is
// greyed and does nothing.
TEST_F(CompareDialogTest, SelectAllIsTheDialogsCommandOfItsButtonAndKey) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find("compare.select_all");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(tCommandLabel(*command).find(L"Select"), 0u) << "the label holds no shortcut";
  EXPECT_EQ(tCommandLabel(*command).find(L'\t'), std::wstring::npos);
  EXPECT_FALSE(tCommandHelp(*command).empty());
  const int rows = dlg->GetList()->GetItemCount();
  ASSERT_GT(rows, 1);
  const std::pair<const char*, std::function<void()>> routes[] = {
      {"its button", [&] { Press(dlg, ID_COMPARE_SELECTALL); }},
      {"Ctrl+A",
       [&] {
         EXPECT_EQ(L"Ctrl+A", command->shortcut);
         EXPECT_EQ(command->id, PressKey(dlg, true, 'A')) << "Ctrl+A is no key of the dialog";
       }},
      {"a run by name", [&] {
         tcCommandRegistry::tcTargetScope on(registry, dlg);
         EXPECT_EQ(registry.Run("compare.select_all"), teCommandRun::Ran);
       }}};
  for (const auto& route : routes) {
    dlg->SelectRows({});
    ASSERT_EQ(dlg->GetList()->GetSelectedItemCount(), 0) << route.first;
    route.second();
    EXPECT_EQ(dlg->GetList()->GetSelectedItemCount(), rows) << route.first;
  }
  for (int show : {ID_COMPARE_SHOW_ONLYLEFT, ID_COMPARE_SHOW_ONLYRIGHT, ID_COMPARE_SHOW_DIFFERENT, ID_COMPARE_SHOW_NEWER,
                   ID_COMPARE_SHOW_SAME})
    Tick(dlg, show, false);
  ASSERT_EQ(dlg->GetList()->GetItemCount(), 0);
  EXPECT_TRUE(uitest::PumpUntil([&] { return !dlg->FindControl(CompareId(ID_COMPARE_SELECTALL))->IsEnabled(); }, 10000))
      << "Select all stayed enabled with no row shown";
  {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    EXPECT_EQ(registry.Run("compare.select_all"), teCommandRun::NotEnabled);
  }
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("compare.select_all") == nullptr; }, 30000))
      << "the command outlived the dialog";
}

// Tag all and the batch page's Run and Script are the dialog's commands
// too: each button is enabled as its command's rule says (tagging with a row
// of the open document shown, the batch merge while the user may add and
// edit entries, a script with both documents), follows what the rule reads
// as it changes, and a run by name, as a script's or the stress tester's,
// does what the button does.
TEST_F(CompareDialogTest, TagBatchAndScriptButtonsRunTheDialogsCommands) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_EQ(s.m_nOnlyRight, 2);
  tcDocument* doc = tApp()->GetCurrentDoc();
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  tcCommandRegistry& registry = tCommands();
  for (const char* name : {"compare.tag_all", "compare.batch_merge", "compare.run_script"})
    ASSERT_NE(registry.Find(name), nullptr) << name;
  auto enabled = [dlg](int action) {
    wxWindow* b = dlg->FindControl(CompareId(action));
    return b && b->IsEnabled();
  };
  for (int action : {ID_COMPARE_TAG, ID_COMPARE_BATCH_RUN, ID_COMPARE_SCRIPT}) EXPECT_TRUE(enabled(action)) << action;

  Press(dlg, ID_COMPARE_TAG);
  EXPECT_GE(w->Tags().GetNumTagged(), 2u) << "the button did not run its command";
  w->Tags().ClearAllTags();
  // Only the rows of entries the open document lacks shown: nothing to tag.
  for (int show : {ID_COMPARE_SHOW_ONLYLEFT, ID_COMPARE_SHOW_DIFFERENT, ID_COMPARE_SHOW_NEWER, ID_COMPARE_SHOW_SAME})
    Tick(dlg, show, false);
  ASSERT_EQ(dlg->GetList()->GetItemCount(), 2);
  EXPECT_TRUE(uitest::PumpUntil([&] { return !enabled(ID_COMPARE_TAG); }, 10000))
      << "Tag all stayed enabled with no row of the open document shown";
  {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    EXPECT_EQ(registry.Run("compare.tag_all"), teCommandRun::NotEnabled);
  }
  EXPECT_EQ(w->Tags().GetNumTagged(), 0u);
  Tick(dlg, ID_COMPARE_SHOW_SAME, true);
  EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_TAG); }, 10000));
  for (int show : {ID_COMPARE_SHOW_ONLYLEFT, ID_COMPARE_SHOW_DIFFERENT, ID_COMPARE_SHOW_NEWER})
    Tick(dlg, show, true);

  // The batch merge follows the user's rights as they change.
  {
    tcUserAtWork user(doc, L"merger");
    ASSERT_TRUE(user.LoggedOn());
    user.Take(PRIV_ADDENTRIES);
    EXPECT_TRUE(uitest::PumpUntil([&] { return !enabled(ID_COMPARE_BATCH_RUN); }, 10000))
        << "Run stayed enabled for a user who may not add entries";
    {
      tcCommandRegistry::tcTargetScope on(registry, dlg);
      EXPECT_EQ(registry.Run("compare.batch_merge"), teCommandRun::NotEnabled);
    }
    EXPECT_TRUE(enabled(ID_COMPARE_SCRIPT)) << "a script is no batch merge";
    user.Give(PRIV_ADDENTRIES);
    EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(ID_COMPARE_BATCH_RUN); }, 10000));
  }
  const int entries = doc->GetSection(0)->GetNumEntries();

  // Run asks first; by name as by its button.
  services->messages->answer = wxNO;
  Press(dlg, ID_COMPARE_BATCH_RUN);
  EXPECT_EQ(doc->GetSection(0)->GetNumEntries(), entries) << "the batch ran though the user said no";
  services->messages->answer = wxYES;
  {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    EXPECT_EQ(registry.Run("compare.batch_merge"), teCommandRun::Ran);
  }
  EXPECT_EQ(doc->GetSection(0)->GetNumEntries(), entries + 2) << "the batch added the two concepts";

  // The script asks for its file: none chosen runs nothing.
  const std::string script = WriteRenamingScript();
  const int sameBefore = s.m_nSame;
  Press(dlg, ID_COMPARE_SCRIPT);
  EXPECT_EQ(s.m_nSame, sameBefore) << "no file was chosen";
  services->files->answers.push_back(tFromUTF8(script));
  {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    EXPECT_EQ(registry.Run("compare.run_script"), teCommandRun::Ran);
  }
  EXPECT_EQ(s.m_nSame, sameBefore - 1) << "the script did not run";
  doc->ClearDirty();
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("compare.batch_merge") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

// The two reports and the settings page's Apply are the dialog's commands:
// a button and a run by name do the same (the full report has every row,
// the other the rows the list shows; Apply compares the sections chosen in
// the lists), the reports enabled once there is a comparison and Apply
// while another pair of sections is chosen than the one compared.
TEST_F(CompareDialogTest, ReportAndApplyButtonsRunTheDialogsCommands) {
  tcCommandRegistry& registry = tCommands();
  auto enabled = [](CDlgCompare* dlg, int action) {
    wxWindow* b = dlg->FindControl(CompareId(action));
    return b && b->IsEnabled();
  };
  auto run = [&registry](CDlgCompare* dlg, const char* name) {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    return registry.Run(name);
  };
  const struct {
    const char* name;
    int button;
    bool sameRows;  // whether the report has the rows of entries alike, which the list hides
  } reports[] = {{"compare.save_report", ID_COMPARE_REPORT_FULL, true},
                 {"compare.save_report_shown", ID_COMPARE_REPORT_SHOWN, false}};

  // A file that cannot be read: nothing compared, no window to report from.
  EXPECT_EQ(OpenCompare(m_dir.wpath() + L"/missing.nomyra"), nullptr);

  CDlgCompare* dlg = CompareWith(MakeChangedCopy(true));
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_NE(s.GetRight(), nullptr);
  ASSERT_EQ(s.GetRight()->GetNumSections(), 2);
  ASSERT_GT(s.m_nSame, 0);
  Tick(dlg, ID_COMPARE_SHOW_SAME, false);
  int saved = 0;
  for (const auto& r : reports) {
    const tsCommand* command = registry.Find(r.name);
    ASSERT_NE(command, nullptr) << r.name;
    EXPECT_FALSE(tCommandLabel(*command).empty()) << r.name;
    EXPECT_FALSE(tCommandHelp(*command).empty()) << r.name;
    EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(dlg, r.button); }, 10000)) << r.name;
    for (const bool byButton : {true, false}) {
      const std::string route = std::string(r.name) + (byButton ? " by its button" : " by name");
      const std::wstring path = m_dir.wpath() + L"/report" + std::to_wstring(++saved) + L".html";
      services->files->answers.push_back(path);
      if (byButton)
        Press(dlg, r.button);
      else
        EXPECT_EQ(run(dlg, r.name), teCommandRun::Ran) << route;
      const std::string html = testsupport::ReadFile(tToUTF8(path));
      EXPECT_NE(html.find("<tr><td>DIFF.</td>"), std::string::npos) << route;
      EXPECT_EQ(html.find("<tr><td>EQUAL</td>") != std::string::npos, r.sameRows) << route;
    }
  }

  // Apply: greyed with the compared sections chosen; with the other's empty
  // second section chosen it compares that, every entry of the open
  // document's then only there, and greys again.
  const tsCommand* apply = registry.Find("compare.apply_sections");
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(tCommandHelp(*apply).empty());
  EXPECT_FALSE(enabled(dlg, ID_COMPARE_APPLY));
  EXPECT_EQ(run(dlg, "compare.apply_sections"), teCommandRun::NotEnabled);
  const int entries = tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries();
  for (const bool byButton : {true, false}) {
    const int to = byButton ? 1 : 0;
    s.SetPendingSections(0, to);
    EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(dlg, ID_COMPARE_APPLY); }, 10000)) << to;
    if (byButton)
      Press(dlg, ID_COMPARE_APPLY);
    else
      EXPECT_EQ(run(dlg, "compare.apply_sections"), teCommandRun::Ran);
    EXPECT_EQ(s.m_nSectionRight, to);
    EXPECT_EQ(s.m_nOnlyLeft == entries, byButton) << to;
    EXPECT_EQ(s.m_nOnlyRight, byButton ? 0 : 2) << to;
    EXPECT_TRUE(uitest::PumpUntil([&] { return !enabled(dlg, ID_COMPARE_APPLY); }, 10000)) << to;
  }
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("compare.apply_sections") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

}  // namespace

// The dialog's own words are the chosen catalogue's: the restrictions and
// structure pages' tabs, the structure page's note, buttons and their tips,
// the batch page's script button and its note, and the labels their
// commands show a script or the stress tester.
TEST_F(CompareDialogTest, ItsPagesAndButtonsShowTheChosenCataloguesTexts) {
  const struct {
    const char* key;
    const char* text;
  } translated[] = {
      {"MERGE_TAB_RESTRICTIONS", "Einschr\xC3\xA4nkungen"},
      {"MERGE_TAB_STRUCTURE", "DTD vergleichen [beta]"},
      {"MERGE_STRUCTURE_NOTE", "DTDs vergleichen oder zusammenf\xC3\xBChren. Legen Sie vorher eine Sicherung an."},
      {"MERGE_MERGE_USERS", "Benutzer zusammenf\xC3\xBChren"},
      {"MERGE_MERGE_USERS2", "[Fortgeschritten] Benutzer zusammenf\xC3\xBChren [beta]"},
      {"MERGE_SCRIPT", "Skript ..."},
      {"MERGE_SCRIPT2", "Ein Skript auf die offenen Dokumente anwenden."},
      {"MERGE_ATTR_TYPES_STRICT", "Attributtypen streng vergleichen"},
      {"MERGE_AUTOSELECT", "Zum gew\xC3\xA4hlten Eintrag springen"},
      {"MERGE_DIFF_COUNTS", "Unterschiede z\xC3\xA4hlen"},
      {"MERGE_TAG_ALL2", "Die Eintr\xC3\xA4ge der gezeigten Zeilen markieren"},
      {"MERGE_DTD_COMPARE_TITLE", "DTD-Vergleich"},
      {"MERGE_RESTRICT_NOTE", "Unterelemente nur mit diesen Listenwerten ersetzen:"},
  };
  testsupport::tcScopedTranslation localised;
  for (const auto& t : translated) localised.Set(t.key, tFromUTF8(t.text));
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  wxNotebook* pages = nullptr;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
      if (auto* n = dynamic_cast<wxNotebook*>(c)) pages = n;
      if (!pages) find(c);
    }
  };
  find(dlg);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->GetPageCount(), 5u);
  EXPECT_EQ(pages->GetPageText(3), wxString::FromUTF8("Einschr\xC3\xA4nkungen"));
  EXPECT_EQ(pages->GetPageText(4), wxT("DTD vergleichen [beta]"));
  wxWindow* users = dlg->GetStructureButton(L"mergeusers");
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->GetLabel(), wxString::FromUTF8("Benutzer zusammenf\xC3\xBChren"));
  EXPECT_EQ(users->GetToolTipText(), wxString::FromUTF8("[Fortgeschritten] Benutzer zusammenf\xC3\xBChren [beta]"));
  wxWindow* script = dlg->FindControl(CompareId(ID_COMPARE_SCRIPT));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetLabel(), wxT("Skript ..."));
  bool note = false;
  for (wxWindow* c : script->GetParent()->GetChildren())
    note |= c->GetLabel() == wxT("Ein Skript auf die offenen Dokumente anwenden.");
  EXPECT_TRUE(note);
  const tsCommand* run = tCommands().Find("compare.run_script");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(tCommandLabel(*run), L"Skript ...");
  const tsCommand* merge = tCommands().Find("compare.merge_users");
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(tCommandHelp(*merge), tFromUTF8("[Fortgeschritten] Benutzer zusammenf\xC3\xBChren [beta]"));
  const tsCommand* tag = tCommands().Find("compare.tag_all");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tCommandHelp(*tag), tFromUTF8("Die Eintr\xC3\xA4ge der gezeigten Zeilen markieren"));
  EXPECT_EQ(tCommandLabel(*tag), g_LocEngine.FindTranslation("MENU_EDIT_TAG_ALL"));
  for (const auto& [action, text] : {std::pair<int, const char*>{ID_COMPARE_STRICT, "Attributtypen streng vergleichen"},
                                     {ID_COMPARE_AUTOSELECT, "Zum gew\xC3\xA4hlten Eintrag springen"},
                                     {ID_COMPARE_DIFFCOUNTS, "Unterschiede z\xC3\xA4hlen"}}) {
    wxWindow* box = dlg->FindControl(CompareId(action));
    ASSERT_NE(box, nullptr) << action;
    EXPECT_EQ(box->GetLabel(), wxString::FromUTF8(text));
  }
  bool restrictNote = false;
  std::function<void(wxWindow*)> findNote = [&](wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
      wxString shown = c->GetLabel();
      shown.Replace("\n", " ");  // the lines the note wraps into
      restrictNote |= shown == wxT("Unterelemente nur mit diesen Listenwerten ersetzen:");
      findNote(c);
    }
  };
  findNote(dlg);
  EXPECT_TRUE(restrictNote) << "the restrictions page's note";
  wxWindow* compareStructures = dlg->GetStructureButton(L"comparedtd");
  ASSERT_NE(compareStructures, nullptr);
  const size_t popups = services->html->popups.size();
  wxCommandEvent structures(wxEVT_BUTTON, compareStructures->GetId());
  structures.SetEventObject(compareStructures);
  compareStructures->GetEventHandler()->ProcessEvent(structures);
  ASSERT_EQ(services->html->popups.size(), popups + 1);
  EXPECT_EQ(services->html->popups.back().title, L"DTD-Vergleich");
  frame->Hide();  // without a window manager it may stay above the dialog
  pages->SetSelection(3);
  uitest::Screenshot(dlg, "compare-restrictions-translated.png");
  pages->SetSelection(4);
  uitest::Screenshot(dlg, "compare-structure-translated.png");
  frame->Show();
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

// A row's text wider than its column (a concept's terms in every language)
// is painted cut to the column with its ellipsis, as the entry list paints
// it, not cut by the toolkit at the column's edge and placed by the height
// of the whole; a text that fits is painted whole, and a wider column shows
// more of it.
TEST_F(CompareDialogTest, TheListPaintsTextsCutToTheirColumn) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  auto* list = dynamic_cast<wxListCtrl*>(dlg->FindControl(CompareId(ID_COMPARE_LIST)));
  ASSERT_NE(list, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_GT(list->GetItemCount(), 3);
  std::map<long, size_t> cutAt120;
  for (const int width : {120, 240}) {
    SCOPED_TRACE(width);
    list->SetColumnWidth(0, width);
    int cut = 0;
    for (long r = 0; r < list->GetItemCount(); ++r) {
      const wxString whole(s.GetCellText(s.GetRowItem(static_cast<int>(r)), 0)), painted = list->GetItemText(r, 0);
      int w = 0;
      list->GetTextExtent(painted, &w, nullptr);
      EXPECT_LE(w, width - 8) << painted;
      if (painted == whole) continue;
      ++cut;
      wxString head;
      EXPECT_TRUE(painted.EndsWith(wxT("..."), &head) && whole.StartsWith(head)) << painted << " of " << whole;
      if (width == 120) cutAt120[r] = painted.length();
      else if (cutAt120.count(r)) EXPECT_GT(painted.length(), cutAt120[r]) << painted;
    }
    if (width == 120) EXPECT_GT(cut, 0) << "no row's text is wider than 120 px";
  }
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

// The merge restrictions page offers the other document's list attributes
// of the entry's parts in a framed list of its own, the first chosen with
// its values beside it; another chosen shows its values, and chosen again
// an attribute shows ticked the values that are conditions of the merge.
TEST_F(CompareDialogTest, TheRestrictionsPageOffersTheListAttributesAndKeepsTheirTicks) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy(false, 0, true));
  ASSERT_NE(dlg, nullptr);
  wxNotebook* pages = dynamic_cast<wxNotebook*>(dlg->FindControl(CompareId(ID_COMPARE_NOTEBOOK)));
  ASSERT_NE(pages, nullptr);
  pages->SetSelection(3);
  auto* attrs = dynamic_cast<wxListBox*>(dlg->FindControl(CompareId(ID_COMPARE_RESTRICT_ATTRS)));
  auto* values = dynamic_cast<wxCheckListBox*>(dlg->FindControl(CompareId(ID_COMPARE_RESTRICT_VALUES)));
  ASSERT_NE(attrs, nullptr);
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(attrs->GetCount(), 2u);
  EXPECT_TRUE(attrs->GetString(0).EndsWith(wxT("::Register"))) << attrs->GetString(0);
  EXPECT_TRUE(attrs->GetString(1).EndsWith(wxT("::Usage"))) << attrs->GetString(1);
  EXPECT_EQ(attrs->GetSelection(), 0);
  const auto shown = [&] {
    std::string out;
    for (unsigned i = 0; i < values->GetCount(); ++i)
      out += (values->IsChecked(i) ? "[x] " : "[ ] ") + values->GetString(i).utf8_string() + "\n";
    return out;
  };
  EXPECT_EQ(shown(), "[ ] formal\n[ ] informal\n[ ] slang\n");
  // The user ticks "informal", then chooses Usage and Register again.
  values->Check(1);
  wxCommandEvent tick(wxEVT_CHECKLISTBOX, values->GetId());
  tick.SetInt(1);
  tick.SetEventObject(values);
  values->GetEventHandler()->ProcessEvent(tick);
  ASSERT_EQ(dlg->GetSession().m_aConditions.size(), 1u);
  const auto choose = [&](int row) {
    attrs->SetSelection(row);
    wxCommandEvent chosen(wxEVT_LISTBOX, attrs->GetId());
    chosen.SetInt(row);
    chosen.SetEventObject(attrs);
    attrs->GetEventHandler()->ProcessEvent(chosen);
  };
  choose(1);
  EXPECT_EQ(shown(), "[ ] common\n[ ] rare\n");
  choose(0);
  EXPECT_EQ(shown(), "[ ] formal\n[x] informal\n[ ] slang\n");
  EXPECT_EQ(dlg->GetSession().m_aConditions.size(), 1u);
  dlg->SetSize(wxSize(800, 600));
  EXPECT_TRUE(uitest::PumpUntil([&] { return attrs->IsShownOnScreen() && attrs->GetSize().y > 50; }, 5000));
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(pages->GetPage(3))), "");
  frame->Hide();  // without a window manager it may stay above the dialog
  uitest::Screenshot(dlg, "compare-restrictions-lists.png");
  frame->Show();
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

// The restrictions page's note, long in English, wraps at the page's width:
// the page asks for less width than a small screen has, and at each width
// the dialog is given the note shows all its words in the room it has, on
// more lines where the dialog is narrower.
TEST_F(CompareDialogTest, TheRestrictionsNoteWrapsAtThePagesWidth) {
  CDlgCompare* dlg = OpenCompare(MakeChangedCopy());
  ASSERT_NE(dlg, nullptr);
  wxNotebook* pages = dynamic_cast<wxNotebook*>(dlg->FindControl(CompareId(ID_COMPARE_NOTEBOOK)));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->GetPageCount(), 5u);
  wxWindow* page = pages->GetPage(3);
  const wxString note = g_LocEngine.FindTranslation("MERGE_RESTRICT_NOTE");
  ASSERT_GT(note.length(), 100u) << "the English note is long";
  wxWindow* text = nullptr;
  for (wxWindow* c : page->GetChildren()) {
    wxString shown = c->GetLabel();
    shown.Replace("\n", " ");
    if (shown == note) text = c;
  }
  ASSERT_NE(text, nullptr) << "the note, all its words";
  pages->SetSelection(3);
  // Below the screen's width, and below the 1024 pixels of a small screen.
  const int screen = std::min(wxGetDisplaySize().x, 1024);
  EXPECT_LT(page->GetBestSize().x, screen - 100) << "the page's least width";
  EXPECT_LT(pages->GetBestSize().x, screen - 100) << "the book's least width";
  int previousLines = 0;
  for (const int width : {1000, 800, 1010}) {
    SCOPED_TRACE(width);
    dlg->SetSize(wxSize(width, 600));
    // Laid out at this width, and the note wrapped at it: its longest line
    // takes its room but for a word or two, and its lines fit in it.
    auto wrapped = [&] {
      const wxSize room = text->GetClientSize();
      wxClientDC dc(text);
      dc.SetFont(text->GetFont());
      const wxSize need = dc.GetMultiLineTextExtent(text->GetLabel());
      return page->GetSize().x > width - 60 && page->GetSize().x <= width &&
             text->GetRect().GetRight() < page->GetClientSize().x && need.x <= room.x &&
             need.x > room.x - 20 * text->GetCharWidth() && need.y <= room.y;
    };
    EXPECT_TRUE(uitest::PumpUntil([&] { return dlg->GetSize().x == width && wrapped(); }, 5000))
        << "the page " << page->GetSize().x << " wide, the note " << text->GetSize().x << "x" << text->GetSize().y
        << " for " << text->GetLabel();
    wxString shown = text->GetLabel();
    const int lines = 1 + static_cast<int>(shown.Replace("\n", " "));
    EXPECT_EQ(shown, note);
    EXPECT_GT(lines, 1);
    if (width == 800) EXPECT_GT(lines, previousLines) << "narrower, on more lines";
    if (width == 1010) EXPECT_LT(lines, previousLines) << "wider, on fewer lines";
    previousLines = lines;
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(page)), "");
    uitest::Screenshot(dlg, ("compare-restrictions-" + std::to_string(width) + ".png").c_str());
  }
  dlg->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

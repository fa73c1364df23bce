// The entry list and the status bar keep up with a terminologist's edits on
// a termbase of a few hundred concepts: a new entry is counted at once; a
// term changed in the XML editor shows in its row, in its sorted place; a
// synonym's term line adds a row without moving the selection to another
// concept; saving clears the changed marks.
#include <wx/notebook.h>

#include "daily/DailyFixture.h"
#include "app/LaunchInterfaces.h"
#include "editing/EditQueue.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "fendcore/app/AppContext.h"

namespace daily {
namespace {

class ListStatusStoryTest : public DailyFixture {
 protected:
  void TearDown() override {
    tApp()->Switches().bUseNewEditController = false;
    DailyFixture::TearDown();
  }
  // The status bar's counts field once the main window's timer refreshed it.
  wxString CountsOnceShown(const std::wstring& expected) {
    uitest::PumpUntil([&] { return Status(2).StartsWith(wxString(expected)); }, 10000);
    return Status(2);
  }
  void Select(tcEntry* e) {
    Window()->Model().Selection().SelectEntry(e->GetID(), true);
    Settle();
  }
  std::wstring SelectedRowText() {
    const long row = SelectedRow();
    return row >= 0 ? Column(0)[row] : L"(none)";
  }
  // The XML editor's text of the selected entry with one term replaced,
  // typed in and carried out.
  void EditInF7(const std::wstring& from, const std::wstring& to) {
    CSection* w = Window();
    ZVXMLEditor* editor = tShownXMLEditor(w);
    ASSERT_NE(editor, nullptr);
    w->GetNotebook()->SetSelection(w->GetNotebook()->GetPageCount() - 1);
    editor->SetFocus();
    std::wstring text = editor->GetWholeText();
    const size_t at = text.find(L"Term=\"" + from + L"\"");
    ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
    text.replace(at + 6, from.size(), to);
    editor->SetText(wxString(text));
    tFlushEditEvents();
    Settle();
  }
};

TEST_F(ListStatusStoryTest, ListAndStatusBarFollowTheEdits) {
  tApp()->Switches().bUseNewEditController = true;
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  const int concepts = TermbaseConcepts();
  const std::wstring counted = L"en: " + std::to_wstring(concepts) + L" entries";
  EXPECT_EQ(CountsOnceShown(counted).BeforeFirst('|').Trim(), wxString(counted));

  // A new entry from the New entry command is counted at once.
  tService<tiLaunchWindows>().SectionNewEntry(nullptr, L"zinc coating");
  Settle();
  const std::wstring more = L"en: " + std::to_wstring(concepts + 1) + L" entries";
  EXPECT_EQ(CountsOnceShown(more).BeforeFirst('|').Trim(), wxString(more));
  EXPECT_EQ(SelectedRowText().rfind(L"zinc coating", 0), 0u) << tToUTF8(SelectedRowText());

  // A term changed in the XML editor: the row shows it, sorted in its place,
  // and stays selected.
  tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  tcEntry* valve = nullptr;
  for (int i = 0; i < section->GetNumEntries() && !valve; ++i)
    if (section->GetEntry(i)->GenerateXML(false, true, false).find(L"Term=\"thermal valve\"") != std::wstring::npos)
      valve = section->GetEntry(i);
  ASSERT_NE(valve, nullptr);
  Select(valve);
  EXPECT_EQ(SelectedRowText().rfind(L"thermal valve", 0), 0u);
  EditInF7(L"thermal valve", L"aardvark valve");
  EXPECT_EQ(RowOf(L"thermal valve"), -1) << Joined(Column(0));
  // Sorted after "100% stacked column chart", before every other concept.
  EXPECT_EQ(RowOf(L"aardvark valve"), 1) << Joined(Column(0));
  EXPECT_EQ(RowOf(L"-"), -1) << "no row without its term";
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), valve);
  uitest::Screenshot(frame, "list-after-f7-edit.png", 300);

  // A synonym's term line (typed in the XML editor) adds a row; the
  // selection stays on the concept.
  tcEntry* pump = nullptr;
  for (int i = 0; i < section->GetNumEntries() && !pump; ++i)
    if (section->GetEntry(i)->GenerateXML(false, true, false).find(L"Term=\"water pump\"") != std::wstring::npos)
      pump = section->GetEntry(i);
  ASSERT_NE(pump, nullptr);
  Select(pump);
  const long pumpRow = SelectedRow();
  ASSERT_GE(pumpRow, 0);
  {
    ZVXMLEditor* editor = tShownXMLEditor(Window());
    editor->SetFocus();
    std::wstring text = editor->GetWholeText();
    text = L"<en xml:lang=\"en\" Term=\"aaa synonym pump\"></en>" + text;
    editor->SetText(wxString(text));
    tFlushEditEvents();
    Settle();
  }
  EXPECT_EQ(RowOf(L"aaa synonym pump"), 1) << Joined(Column(0));
  EXPECT_GE(RowOf(L"water pump"), 0);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), pump);
  EXPECT_EQ(SelectedRowText().rfind(L"aaa synonym pump", 0) == 0 || SelectedRowText().rfind(L"water pump", 0) == 0,
            true)
      << "the selection stays on the concept: " << tToUTF8(SelectedRowText());

  // Saved: no row keeps its changed mark.
  auto marked = [&] {
    std::string rows;
    for (const std::wstring& r : Column(0))
      if (r.find(L" *") != std::wstring::npos) rows += tToUTF8(r) + "\n";
    return rows;
  };
  EXPECT_NE(marked(), "");
  ASSERT_TRUE(frame->Documents().DoSaveAs(tFromUTF8(m_dir.file("plant.nomyra"))));
  Settle();
  EXPECT_EQ(marked(), "");
  uitest::Screenshot(frame, "list-after-save.png", 300);
  EXPECT_EQ(Told(), "");
}

// Replacing a term through find and replace, one match at a time: the
// concept's headword (an attribute of the entry, a copy of its first term)
// matches first, then the term itself; once the term is replaced its row
// shows the new term in its sorted place at once, as an edit in the XML
// editor does.
TEST_F(ListStatusStoryTest, ReplacedTermMovesItsRow) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  ASSERT_GE(RowOf(L"thermal valve"), 2) << Joined(Column(0));
  const tcNewUsersFindOptions findOptions;
  frame->ToolWindows().OpenFindDialog(1);
  auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->GetFindCtrl()->SetValue(L"thermal valve");
  dialog->GetReplaceCtrl()->SetValue(L"aardvark valve");
  auto press = [&](int id) { Press(dialog, id); };
  press(FindDialogId(ID_FIND_NEXT));
  tcEntry* valve = dialog->GetEngine().pMatchEntry;
  ASSERT_NE(valve, nullptr);
  auto termOf = [&] {
    const std::wstring xml = valve->GenerateXML(false, true, false);
    const size_t at = xml.find(L"<en Term=\"");
    return at == std::wstring::npos ? std::wstring() : xml.substr(at + 10, xml.find(L'"', at + 10) - at - 10);
  };
  // Replace, then Replace again (which finds the next match), until the
  // term is replaced; the headword and the term are the entry's two matches.
  int presses = 0;
  for (; presses < 6 && termOf() == L"thermal valve"; ++presses) press(FindDialogId(ID_FIND_REPLACE));
  ASSERT_EQ(termOf(), L"aardvark valve") << "still not replaced after " << presses << " presses";
  EXPECT_NE(valve->GenerateXML(false, true, false).find(L"LemmaSign=\"aardvark valve\""), std::wstring::npos);
  EXPECT_EQ(RowOf(L"thermal valve"), -1) << Joined(Column(0));
  EXPECT_EQ(RowOf(L"aardvark valve"), 1) << Joined(Column(0));
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), valve);
  EXPECT_EQ(SelectedRow(), 1);
  press(wxID_CANCEL);
  EXPECT_TRUE(tFindHighlights().empty());
}

}  // namespace
}  // namespace daily

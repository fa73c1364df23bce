// A typo in the XML editor page (F7) never reaches the entry: the entry
// keeps its text while the editor shows what is wrong, leaving the entry
// asks to fix or discard the typed text, and the hidden node IDs stay
// hidden throughout.
#include <wx/notebook.h>

#include <cwctype>

#include "DailyFixture.h"
#include "section/ui/SectionControls.h"
#include "editing/EditQueue.h"
#include "editing/XMLText.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/log/Debug.h"
#include "section/ui/SectionAttributes.h"

namespace daily {
namespace {

class XMLEditorTypoTest : public DailyFixture {
 protected:
  void SetUp() override {
    DailyFixture::SetUp();
    m_oldQueue = tApp()->Switches().bUseNewEditController;
  }
  void TearDown() override {
    tApp()->Switches().bUseNewEditController = m_oldQueue;
    DailyFixture::TearDown();
  }
  ZVXMLEditor* Editor() { return Window() ? tShownXMLEditor(Window()) : nullptr; }
  // The F7 page shown, the caret in it.
  void ShowEditor() {
    ASSERT_NE(Editor(), nullptr);
    wxNotebook* book = Window()->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
      if (book->GetPage(i) == Editor()) book->SetSelection(i);
    Settle();
    Editor()->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == Editor(); }, 5000)) << "the editor took no focus";
  }
  // Selects [from, to) of the editor's text (code points) and types over it.
  void TypeOver(size_t from, size_t to, const char* typed) {
    const std::wstring text = Editor()->GetWholeText();
    Editor()->SetSelection(tIndexToUTF8Byte(text, static_cast<int>(from)), tIndexToUTF8Byte(text, static_cast<int>(to)));
    Type(typed);
    // Whatever is still waiting goes to the entry now (as before a save).
    tFlushPendingEdits();
    Settle();
  }
  std::wstring EntryXML(const tcEntry* e) { return e->GenerateXML(true, true, false); }
  // Every whole ID attribute (` id="digits"`) of the editor's text lies in
  // the hidden style; one the typing broke is text like any other.
  std::string VisibleIDs() {
    const std::wstring text = Editor()->GetWholeText();
    std::string shown;
    for (size_t at = text.find(L" id=\""); at != std::wstring::npos; at = text.find(L" id=\"", at + 1)) {
      size_t end = at + 5;
      while (end < text.size() && iswdigit(text[end])) ++end;
      if (end == at + 5 || end >= text.size() || text[end] != L'"') continue;
      const int byte = tIndexToUTF8Byte(text, static_cast<int>(at) + 2);
      if (Editor()->GetStyleAt(byte) != kXMLStyleID) shown += tToUTF8(text.substr(at, 12)) + "\n";
    }
    return shown;
  }
  bool m_oldQueue = false;
};

TEST_F(XMLEditorTypoTest, TextThatDoesNotParseNeverReachesTheEntry) {
  for (bool queue : {true, false}) {
    SCOPED_TRACE(queue ? "edit queue" : "the control's own timer");
    tApp()->Switches().bUseNewEditController = queue;
    OpenFile(Write("plant.tbx", TermbaseTBX()));
    const long row = RowOf(L"acoustic bearing");
    ClickRow(row);
    tcEntry* entry = Window()->Model().SelectedEntry();
    ASSERT_NE(entry, nullptr);
    const std::wstring before = EntryXML(entry);
    const std::vector<std::wstring> treeBefore = TreeLabels();
    ShowEditor();
    ASSERT_EQ(VisibleIDs(), "");

    // The closing of a term replaced by a typo, then a stray "<".
    struct Typo {
      const char* what;
      std::wstring find;
      size_t length;
      const char* typed;
    } typos[] = {
        {"\"></ replaced", L"\"></", 4, "xy"},
        {"a stray <", L"</", 0, "<"},
    };
    for (const Typo& t : typos) {
      SCOPED_TRACE(t.what);
      const std::wstring text = Editor()->GetWholeText();
      const size_t at = text.find(t.find);
      ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
      TypeOver(at, at + t.length, t.typed);
      ASSERT_NE(Editor()->GetWholeText(), text) << "nothing was typed";
      EXPECT_TRUE(Editor()->HoldsUnappliedText());
      EXPECT_EQ(EntryXML(entry), before);
      EXPECT_EQ(Joined(TreeLabels()), Joined(treeBefore));
      EXPECT_FALSE(entry->HasChanged());
      const std::string note = Editor()->AnnotationGetText(Editor()->GetUnappliedProblem().line - 1).utf8_string();
      EXPECT_EQ(note.rfind("Not applied: ", 0), 0u) << note;
      EXPECT_EQ(VisibleIDs(), "") << tToUTF8(Editor()->GetWholeText());
      // Undone, the text parses again: nothing is left to apply.
      Editor()->SetFocus();
      Editor()->SetText(wxString(text));
      tFlushPendingEdits();
      Settle();
      EXPECT_FALSE(Editor()->HoldsUnappliedText());
      EXPECT_EQ(EntryXML(entry), before);
    }
    uitest::Screenshot(Window(), queue ? "daily-f7-typo-fixed.png" : "daily-f7-typo-fixed-timer.png", 300);
    EXPECT_TRUE(log.boxes.empty()) << Told();
  }
}

TEST_F(XMLEditorTypoTest, LeavingTheEntryAsksToFixOrDiscard) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  const long row = RowOf(L"acoustic bearing");
  const long other = RowOf(L"acoustic cable");
  ClickRow(row);
  tcEntry* entry = Window()->Model().SelectedEntry();
  const std::wstring before = EntryXML(entry);
  ShowEditor();
  const std::wstring text = Editor()->GetWholeText();
  const size_t at = text.find(L"</");
  ASSERT_NE(at, std::wstring::npos);
  TypeOver(at, at, "<");
  ASSERT_TRUE(Editor()->HoldsUnappliedText());
  const std::wstring typed = Editor()->GetWholeText();
  uitest::Screenshot(Window(), "daily-f7-typo.png", 300);

  // Fix: the list stays on the entry, the typed text stays in the editor.
  services->messages->answers = {wxYES};
  ClickAt(List(), [&] {
    wxRect r;
    List()->GetItemRect(other, r);
    return wxPoint(r.x + 20, r.y + r.height / 2);
  }());
  ASSERT_EQ(services->messages->asked.size(), 1u) << Told();
  EXPECT_NE(Told().find("Fix the text now?"), std::string::npos) << Told();
  EXPECT_EQ(Window()->Model().SelectedEntry(), entry);
  EXPECT_EQ(SelectedRow(), row);
  EXPECT_EQ(Editor()->GetWholeText(), typed);
  EXPECT_EQ(EntryXML(entry), before);

  // Discard: the other entry is selected; back on the first one the editor
  // shows its text as it was, the IDs hidden.
  services->messages->answers = {wxNO};
  List()->SetItemState(other, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Settle();
  EXPECT_EQ(services->messages->asked.size(), 2u) << Told();
  EXPECT_NE(Window()->Model().SelectedEntry(), entry);
  EXPECT_FALSE(Editor()->HoldsUnappliedText());
  Window()->Model().SelectEntry(entry->GetID(), false);
  Settle();
  ASSERT_EQ(Window()->Model().SelectedEntry(), entry);
  EXPECT_EQ(services->messages->asked.size(), 2u) << Told();
  EXPECT_EQ(EntryXML(entry), before);
  std::vector<tsStyleRun> runs;
  EXPECT_EQ(Editor()->GetWholeText(), tGenerateEditorXML(entry, 0, nullptr, g_DebugSwitches.bShowIDs, runs));
  EXPECT_EQ(VisibleIDs(), "");
  EXPECT_FALSE(entry->HasChanged());
}

// A fixed typo is applied as any edit is: the entry takes the new text.
TEST_F(XMLEditorTypoTest, FixedTextIsApplied) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ClickRow(RowOf(L"acoustic bearing"));
  tcEntry* entry = Window()->Model().SelectedEntry();
  ShowEditor();
  const std::wstring text = Editor()->GetWholeText();
  const size_t at = text.find(L"acoustic bearing");
  ASSERT_NE(at, std::wstring::npos);
  TypeOver(at + 8, at + 8, "<");
  ASSERT_TRUE(Editor()->HoldsUnappliedText());
  TypeOver(at + 8, at + 9, "-");
  EXPECT_FALSE(Editor()->HoldsUnappliedText());
  EXPECT_NE(EntryXML(entry).find(L"Term=\"acoustic- bearing\""), std::wstring::npos) << tToUTF8(EntryXML(entry));
  EXPECT_TRUE(entry->HasChanged());
}

}  // namespace
}  // namespace daily

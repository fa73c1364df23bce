// A typo in the XML editor page (F7) never reaches the entry: the entry
// keeps its text while the editor shows what is wrong, leaving the entry
// asks to fix or discard the typed text, and the hidden node IDs stay
// hidden throughout.
#include <wx/notebook.h>

#include <cwctype>

#include "DailyFixture.h"
#include "app/Options.h"
#include "common/ui/HtmlProvider.h"
#include "section/ui/SectionPreview.h"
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
    tcEntry* entry = Window()->Model().Selection().SelectedEntry();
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
  tcEntry* entry = Window()->Model().Selection().SelectedEntry();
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
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), entry);
  EXPECT_EQ(SelectedRow(), row);
  EXPECT_EQ(Editor()->GetWholeText(), typed);
  EXPECT_EQ(EntryXML(entry), before);

  // Discard: the other entry is selected; back on the first one the editor
  // shows its text as it was, the IDs hidden.
  services->messages->answers = {wxNO};
  List()->SetItemState(other, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Settle();
  EXPECT_EQ(services->messages->asked.size(), 2u) << Told();
  EXPECT_NE(Window()->Model().Selection().SelectedEntry(), entry);
  EXPECT_FALSE(Editor()->HoldsUnappliedText());
  Window()->Model().Selection().SelectEntry(entry->GetID(), false);
  Settle();
  ASSERT_EQ(Window()->Model().Selection().SelectedEntry(), entry);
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
  tcEntry* entry = Window()->Model().Selection().SelectedEntry();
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

// A termbase whose concepts and terms carry their own "id" (as published
// TBX files do): F7 shows those ids apart from its hidden node IDs, takes
// the unchanged text as it is and applies an edit, and the ids stay.
TEST_F(XMLEditorTypoTest, AnEntryWhoseNodesCarryTheirOwnIdsIsEdited) {
  OpenFile(Write("published.tbx", IdentifiedTermbaseTBX()));
  ClickRow(RowOf(L"taskbar"));
  tcEntry* entry = Window()->Model().Selection().SelectedEntry();
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->GetAttributeSByName(L"id"), L"76366");
  ShowEditor();
  const std::wstring text = Editor()->GetWholeText();
  EXPECT_NE(text.find(L"id-attribute=\"76367\""), std::wstring::npos) << tToUTF8(text);
  const tsEditorParseCheck unchanged = tCheckEditorXML(entry, tApp()->GetCurrentDoc(), text);
  EXPECT_TRUE(unchanged.ok) << tToUTF8(unchanged.message);
  const size_t at = text.find(L"taskbar");
  ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
  TypeOver(at + 4, at + 4, " ");
  EXPECT_FALSE(Editor()->HoldsUnappliedText()) << tToUTF8(Editor()->GetUnappliedProblem().message);
  const std::wstring xml = EntryXML(entry);
  EXPECT_NE(xml.find(L"=\"task bar\""), std::wstring::npos) << tToUTF8(xml);
  EXPECT_NE(xml.find(L"id-attribute=\"76367\""), std::wstring::npos) << tToUTF8(xml);
  EXPECT_EQ(entry->GetAttributeSByName(L"id"), L"76366");
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_EQ(VisibleIDs(), "") << tToUTF8(Editor()->GetWholeText());
  EXPECT_GE(RowOf(L"task bar"), 0) << Joined(Column());
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// Editing in the preview is on: the program's own redrawing of the entry in
// the page (after every edit) is no deletion by the user, also when the
// page's observer sees it late, and an F7 edit keeps the entry whole (its
// new nodes keep their ids, so a deletion of the old elements would take
// the new nodes).
TEST_F(XMLEditorTypoTest, AnEditKeepsTheEntryWhileThePreviewIsEdited) {
  const bool smart = tOptions()->GetBool(L"/Preview", L"SmartPreview", false);
  const bool edit = tOptions()->GetBool(L"/Preview", L"EditPreview", false);
  const testsupport::AtScopeEnd restore([=] {
    tOptions()->SetBool(L"/Preview", L"SmartPreview", smart);
    tOptions()->SetBool(L"/Preview", L"EditPreview", edit);
  });
  tOptions()->SetBool(L"/Preview", L"SmartPreview", true);
  tOptions()->SetBool(L"/Preview", L"EditPreview", true);
  OpenFile(Write("published.tbx", IdentifiedTermbaseTBX()));
  ClickRow(RowOf(L"taskbar"));
  ASSERT_TRUE(Window()->Preview().EditPreviewOn());
  ASSERT_TRUE(uitest::PumpUntil([&] { return Window()->Preview().EditBridgeStarted(); }, 10000))
      << "the preview's edit bridge never started";
  tcEntry* entry = Window()->Model().Selection().SelectedEntry();
  const std::wstring before = EntryXML(entry);
  CHtmlProvider* preview = tShownPreview(Window());
  ASSERT_NE(preview, nullptr);

  // The element that holds the entry's elements, written again by the
  // program while the observer watches.
  const std::wstring first = L"Xe" + std::to_wstring(entry->GetID()) + L"-" +
                             std::to_wstring(entry->GetChild(0)->GetID());
  const std::wstring holder = preview->RunScriptWithResult(
      L"(function(){var d=document.getElementById('" + first +
      L"');while(d&&!(d.classList&&d.classList.contains('entry')))d=d.parentNode;"
      L"return d&&d.parentNode&&d.parentNode.id?d.parentNode.id:'';})()");
  ASSERT_FALSE(holder.empty()) << "no element holds " << tToUTF8(first);
  const std::wstring content = preview->RunScriptWithResult(L"document.getElementById('" + holder + L"').innerHTML");
  tScriptSetElementContent(preview, holder.c_str(), tToUTF8(content));
  preview->RunScriptWithResult(L"1");
  Settle();
  EXPECT_EQ(EntryXML(entry), before) << "the page's redrawing deleted nodes";

  ShowEditor();
  const std::wstring text = Editor()->GetWholeText();
  const size_t at = text.find(L"taskbar");
  ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
  TypeOver(at + 4, at + 4, " ");
  // The page has the new text, and what its observer reported on the way
  // (a round trip through the page, then the program's pause) is handled.
  EXPECT_TRUE(uitest::PumpUntil(
      [&] { return preview->RunScriptWithResult(L"document.body.innerText.indexOf('task bar')>=0") == L"true"; },
      10000))
      << "the preview never showed the edit";
  preview->RunScriptWithResult(L"1");
  Settle();
  const std::wstring xml = EntryXML(entry);
  EXPECT_NE(xml.find(L"=\"task bar\""), std::wstring::npos) << tToUTF8(xml);
  EXPECT_NE(xml.find(L"id-attribute=\"76367\""), std::wstring::npos) << tToUTF8(xml);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The first click into F7 puts the caret where the user clicked, and what
// the user types there goes in there: the text does not move under the
// click, neither as the editor takes the focus nor at the first key (a
// termbase whose terms carry their own ids included).
TEST_F(XMLEditorTypoTest, TheFirstClickIntoTheEditorPutsTheCaretWhereClicked) {
  const struct {
    const char* file;
    std::string content;
    const wchar_t* row;
  } files[] = {{"plant.tbx", TermbaseTBX(), L"acoustic bearing"}, {"published.tbx", IdentifiedTermbaseTBX(), L"taskbar"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    OpenFile(Write(f.file, f.content));
    ClickRow(RowOf(f.row));
    ASSERT_NE(Editor(), nullptr);
    // F7 shows the page; then the list has the focus again, as after
    // looking for the next entry.
    Press(WXK_F7);
    List()->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == List(); }, 5000));
    const std::wstring text = Editor()->GetWholeText();
    const size_t at = text.find(f.row);
    ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
    const int wanted = tIndexToUTF8Byte(text, static_cast<int>(at) + 3);
    const wxPoint point = Editor()->PointFromPosition(wanted);
    const int last = Editor()->GetLength() - 1;
    const wxPoint lastPoint = Editor()->PointFromPosition(last);
    ClickAt(Editor(), wxPoint(point.x + 1, point.y + Editor()->TextHeight(0) / 2));
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == Editor(); }, 5000)) << "the editor took no focus";
    EXPECT_EQ(Editor()->GetWholeText(), text);
    EXPECT_EQ(Editor()->GetCurrentPos(), wanted) << tToUTF8(text);
    EXPECT_EQ(Editor()->PointFromPosition(wanted), point) << "the text moved as the editor took the focus";
    Type("x");
    tFlushPendingEdits();
    Settle();
    const std::wstring typed = Editor()->GetWholeText();
    EXPECT_EQ(typed.substr(at + 3, 1), L"x") << tToUTF8(typed);
    EXPECT_FALSE(Editor()->HoldsUnappliedText()) << tToUTF8(Editor()->GetUnappliedProblem().message);
    EXPECT_EQ(Editor()->PointFromPosition(wanted), point) << "the text moved at the first key";
    EXPECT_EQ(Editor()->PointFromPosition(last + 1).y, lastPoint.y) << "the lines below moved at the first key";
  }
}

}  // namespace
}  // namespace daily

// A new user edits the sample termbase in the attribute pane and in the XML
// editor page: selects an entry, types, makes a word bold, saves at once and
// finds the change after opening the file again.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editing/EditQueue.h"
#include "common/ui/TextCtrl.h"
#include "editing/XMLText.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "preview/PreviewEditController.h"
#include "preview/ui/PreviewAreaController.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/app/AppContext.h"

namespace {

class XMLEditorStoryTest : public FrameTestFixture {
 protected:
  void TearDown() override {
    tApp()->Switches().bUseNewEditController = false;
    FrameTestFixture::TearDown();
  }
  // The sample opened with the queue on, its first entry selected and the
  // XML editor page in front; the window (null when it did not open).
  CSection* OpenSampleInTheXMLEditor(ZVXMLEditor*& editor) {
    tApp()->Switches().bUseNewEditController = true;
    frame->Documents().OpenDocument(sample, true, true);
    CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
    editor = w ? tShownXMLEditor(w) : nullptr;
    if (!editor) return nullptr;
    w->Model().Selection().SelectEntry(w->Model().List().RowEntry(0)->GetID(), false);
    w->GetNotebook()->SetSelection(w->GetNotebook()->GetPageCount() - 1);
    return w;
  }
  // Types " R&D" at the end of the first term's value, a bare "&" the
  // markup does not take; the editor's text then ("" without a term).
  std::wstring TypeABareAmpersandIntoTheTerm(ZVXMLEditor* editor) {
    std::wstring text = editor->GetWholeText();
    const size_t at = text.find(L"Term=\"");
    if (at == std::wstring::npos) return std::wstring();
    text.insert(text.find(L'"', at + 6), L" R&D");
    editor->SetText(wxString(text));
    return text;
  }
  bool HasText(const std::wstring& xml) {
    tcLanguage* section = tApp()->GetCurrentDoc() ? tApp()->GetCurrentDoc()->GetSection(0) : nullptr;
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
      if (section->GetEntry(i)->GenerateXML(false, true, false).find(xml) != std::wstring::npos) return true;
    return false;
  }
};

TEST_F(XMLEditorStoryTest, TypeMarkUpSaveAndReopen) {
  // Each round runs the whole trip with one of the two ways of applying edits, on the same file.
  // The second round therefore finds the first one's word: a term x has become x %bqueued%b, and
  // it must end as x %bqueued%b %btimed%b.
  for (bool queue : {true, false}) {
    tApp()->Switches().bUseNewEditController = queue;
    frame->Documents().OpenDocument(sample, true, true);
    CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
    ASSERT_NE(w, nullptr);
    ZVXMLEditor* editor = tShownXMLEditor(w);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w->GetNotebook()->GetPageText(w->GetNotebook()->GetPageCount() - 1), "XML editor (F7)");
    w->Model().Selection().SelectEntry(w->Model().List().RowEntry(0)->GetID(), false);
    tcEntry* entry = w->Model().Selection().SelectedEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(editor->GetEditNode(), entry);
    w->GetNotebook()->SetSelection(w->GetNotebook()->GetPageCount() - 1);
    uitest::Screenshot(w, queue ? "xml_editor_f7.png" : "xml_editor_f7_timer.png", 300);

    // Typing: the first term gains a word, and that word turns bold.
    std::wstring text = editor->GetWholeText();
    const size_t at = text.find(L"Term=\"");
    ASSERT_NE(at, std::wstring::npos) << "the term's attribute is in the text";
    const size_t end = text.find(L'"', at + 6);
    const std::wstring term = text.substr(at + 6, end - at - 6);
    const std::wstring word = queue ? L"queued" : L"timed";
    text.insert(end, L" " + word);
    editor->SetFocus();
    editor->SetText(wxString(text));
    // The editor counts its positions in UTF-8 bytes while the string is indexed by characters, so
    // the start is converted; the word is plain ASCII, where its length is the same in both. The
    // word starts at end + 1, after the inserted space.
    const int from = tIndexToUTF8Byte(text, static_cast<int>(end + 1));
    editor->SetSelection(from, from + static_cast<int>(word.size()));
    // A window may not get the keyboard focus in a test run, and the pane's bold command is used
    // only when the editor has it. Otherwise the editor is handed the character that Ctrl+B sends,
    // code 2.
    if (wxWindow::FindFocus() == editor) {
      w->Attributes().DoBold();
    } else {
      wxKeyEvent bold(wxEVT_CHAR);
      bold.m_keyCode = 2;
      bold.m_controlDown = true;
      editor->OnChar(bold);
    }
    EXPECT_NE(editor->GetWholeText().find(L"%b" + word + L"%b"), std::wstring::npos);

    // Saved at once: nothing typed is lost.
    ASSERT_TRUE(frame->Documents().Save());
    // No flush comes before the save, so Save itself has to apply the waiting edits; the empty
    // queue and the reopened file show that it did.
    EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    EXPECT_TRUE(HasText(L"Term=\"" + term + L" %b" + word + L"%b\"")) << word.c_str();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  EXPECT_TRUE(services->messages->shown.empty());
}

TEST_F(XMLEditorStoryTest, TypeIntoTheAttributePaneSaveAndReopen) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  w->Model().Selection().SelectEntry(w->Model().List().RowEntry(1)->GetID(), false);
  CAttributes1* f1 = tShownAttributePane(w);
  ASSERT_NE(f1, nullptr);
  w->GetNotebook()->SetSelection(0);
  uitest::Screenshot(frame, "attributes_f1_sample.png", 1000);
  // The first term field: typed into as a user does, key by key.
  const tsAttrControl* term = nullptr;
  for (const tsAttrControl& r : f1->GetRows())
    if (!term && r.pText && r.pNode && r.pNode->GetElement()->FindAttributeByID(r.idAttr)->GetName() == L"Term")
      term = &r;
  ASSERT_NE(term, nullptr);
  const std::wstring before = term->pText->GetValue().ToStdWstring();
  CTextCtrl* field = term->pText;
  field->SetInsertionPointEnd();
  for (wchar_t c : std::wstring(L" typed")) {
    field->WriteText(wxString(c));  // each key raises the field's text event
  }
  EXPECT_EQ(term->pNode->GetAttributeSByName(L"Term"), before + L" typed");
  EXPECT_TRUE(w->Model().Selection().SelectedEntry()->HasChanged());
  // The XML editor page follows, and its edits show in the pane.
  ZVXMLEditor* editor = tShownXMLEditor(w);
  std::wstring xml = editor->GetWholeText();
  const size_t at = xml.find(L"Term=\"" + before + L" typed\"");
  ASSERT_NE(at, std::wstring::npos);
  // The 6 characters of Term=" plus the old value plus the 6 of " typed" lead to the closing
  // quote: with a value of 3 letters the offset is 15, and the new word goes in just before the
  // quote.
  xml.insert(at + 6 + before.size() + 6, L" again");
  // With the switch on, the edit goes into the queue, where tFlushEditEvents can apply it without
  // any waiting.
  tApp()->Switches().bUseNewEditController = true;
  editor->SetText(wxString(xml));
  tFlushEditEvents();
  // The edited node is marked softly in the window's preview at its next
  // idle pass.
  tcNode* edited = editor->GetEditNode();
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(w->Preview().SoftMarkedNodeID(), tcPreviewEditController::GetIDOfNode(edited));
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(w->Preview().SoftMarkedNodeID(), tcPreviewEditController::GetIDOfNode(edited));
  // The parse made the entry's children anew: the pane shows the new nodes.
  EXPECT_NE(w->Model().Selection().SelectedEntry()->GenerateXML(false, true, false).find(before + L" typed again"), std::wstring::npos);
  const tsAttrControl* shown = nullptr;
  // The row in term was found before the parse and may belong to a node that is gone, so it is not
  // used again. A row counts only if its node is a descendant of the present entry, which tells a
  // refreshed row from an old one with the same text.
  for (const tsAttrControl& r : f1->GetRows())
    if (r.pText && r.pNode && r.pText->GetValue() == wxString(before + L" typed again") &&
        w->Model().Selection().SelectedEntry()->FindDescendant(r.pNode))
      shown = &r;
  EXPECT_NE(shown, nullptr) << "the pane shows the value typed in the XML editor";
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  EXPECT_TRUE(HasText(L"Term=\"" + before + L" typed again\""));
  EXPECT_TRUE(services->messages->shown.empty());
}


// Markup typed into the XML editor page that does not parse is not dropped
// by File > Save: the page comes to the front with the question; "Yes"
// (fix it) saves nothing and keeps the text, "No" discards it and saves.
TEST_F(XMLEditorStoryTest, SaveAsksBeforeMarkupThatDoesNotParseIsDropped) {
  ZVXMLEditor* editor = nullptr;
  CSection* w = OpenSampleInTheXMLEditor(editor);
  ASSERT_NE(w, nullptr);
  wxNotebook* book = w->GetNotebook();
  const int page = book->FindPage(editor);
  ASSERT_EQ(page, book->GetSelection());
  const std::wstring text = TypeABareAmpersandIntoTheTerm(editor);
  ASSERT_TRUE(editor->HoldsUnappliedText());
  book->SetSelection(0);
  tApp()->GetCurrentDoc()->SetDirty(true);
  services->messages->answers = {wxYES};
  EXPECT_FALSE(frame->Documents().Save());
  EXPECT_EQ(book->GetSelection(), page) << "the page to fix is in front";
  EXPECT_EQ(editor->GetWholeText(), text);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  ASSERT_EQ(services->messages->asked.size(), 1u);
  EXPECT_NE(services->messages->asked[0].text.find(L"The XML text was not applied"), std::wstring::npos);
  uitest::Screenshot(w, "xml_editor_f7_unapplied_on_save.png", 300);
  services->messages->answers = {wxNO};
  EXPECT_TRUE(frame->Documents().Save());
  EXPECT_FALSE(editor->HoldsUnappliedText());
  EXPECT_EQ(editor->GetWholeText().find(L" R&D"), std::wstring::npos);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The note under markup that does not parse reads whole in the XML editor
// page of a window at 800x600, and after the page is made narrower: every
// line of it fits the page's width (it wraps to the page, not to a fixed
// count of letters), and no word of it is lost.
TEST_F(XMLEditorStoryTest, TheNoteOnTextNotAppliedReadsWholeInANarrowPage) {
  frame->SetSize(0, 0, 800, 600);
  ZVXMLEditor* editor = nullptr;
  CSection* w = OpenSampleInTheXMLEditor(editor);
  ASSERT_NE(w, nullptr);
  const std::wstring text = TypeABareAmpersandIntoTheTerm(editor);
  ASSERT_TRUE(editor->HoldsUnappliedText());
  const tsEditorParseCheck problem = editor->GetUnappliedProblem();
  const int line = std::max(0, problem.line - 1);
  auto words = [](const wxString& s) {
    std::vector<wxString> out;
    wxString word;
    for (const wxUniChar c : s + " ")
      if (c == ' ' || c == '\n') {
        if (!word.empty()) out.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    return out;
  };
  const std::vector<wxString> said =
      words(wxString(L"Not applied: ") + wxString(problem.what) + " " + wxString(problem.hint));
  auto check = [&](const char* shot) {
    uitest::PumpUntil([] { return false; }, 200);
    const wxString note = editor->AnnotationGetText(line);
    ASSERT_FALSE(note.empty()) << shot;
    const int room = editor->GetClientSize().x;
    const int style = editor->AnnotationGetStyleOffset() + editor->AnnotationGetStyle(line);
    for (const wxString& shown : wxSplit(note, '\n', 0))
      EXPECT_LE(editor->TextWidth(style, shown), room) << shot << ": \"" << shown << "\" is cut off at " << room << " px";
    const std::vector<wxString> shownWords = words(note);
    for (const wxString& word : said)
      EXPECT_NE(std::find(shownWords.begin(), shownWords.end(), word), shownWords.end()) << shot << ": " << word;
    uitest::Screenshot(w, shot, 300);
  };
  check("xml_editor_f7_note_800x600.png");
  // The page narrower still (the tool pane dragged smaller).
  w->SetSize(wxSize(420, w->GetSize().y));
  wxTheApp->ProcessPendingEvents();
  check("xml_editor_f7_note_narrow.png");
  services->messages->answers = {wxNO};
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The user types into the XML editor page and, before the edit has been
// applied, chooses another entry in the list: what he typed lands on the
// entry he typed it for, not the one he chose, and the page shows the
// chosen entry; saved and opened again, the file has it so. Typed markup
// that does not parse is asked about first: fixing it keeps the list on
// the entry, discarding it moves on with neither entry changed.
TEST_F(XMLEditorStoryTest, ChoosingAnotherEntryBeforeTheEditIsAppliedKeepsItOnItsEntry) {
  ZVXMLEditor* editor = nullptr;
  CSection* w = OpenSampleInTheXMLEditor(editor);
  ASSERT_NE(w, nullptr);
  CZVListCtrl* list = tShownEntryList(w);
  ASSERT_NE(list, nullptr);
  // The row chosen as a click chooses it: the list tells the window.
  auto choose = [&](long row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  };
  tcEntry* first = w->Model().List().RowEntry(0);
  tcEntry* second = w->Model().List().RowEntry(1);
  ASSERT_TRUE(first && second && first != second);
  const std::wstring secondBefore = second->GenerateXML(false, true, false);
  std::wstring text = editor->GetWholeText();
  const size_t at = text.find(L"Term=\"");
  ASSERT_NE(at, std::wstring::npos);
  text.insert(text.find(L'"', at + 6), L" typed here");
  editor->SetText(wxString(text));
  ASSERT_FALSE(editor->HoldsUnappliedText());
  ASSERT_TRUE(editor->HoldsPendingText()) << "the edit was applied at once: nothing waits";
  choose(1);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !tTypedEditsWait() && !editor->HoldsPendingText(); }, 10000))
      << "the typed edit was never carried out";
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), second) << "the list did not move on";
  EXPECT_NE(first->GenerateXML(false, true, false).find(L" typed here\""), std::wstring::npos)
      << "the edit is not on the entry it was typed for";
  EXPECT_EQ(second->GenerateXML(false, true, false), secondBefore) << "the edit went to the entry chosen after it";
  EXPECT_EQ(editor->GetWholeText().find(L" typed here"), std::wstring::npos) << "the page shows the typed text still";
  // Markup that does not parse, typed into the second entry: "Yes" (fix
  // it) keeps the list where it is, "No" discards it and moves on.
  const std::wstring firstNow = first->GenerateXML(false, true, false);
  const std::wstring bad = TypeABareAmpersandIntoTheTerm(editor);
  ASSERT_TRUE(editor->HoldsUnappliedText());
  services->messages->answers = {wxYES};
  choose(0);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), second) << "fixing the text left the entry";
  EXPECT_EQ(editor->GetWholeText(), bad);
  services->messages->answers = {wxNO};
  choose(0);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !tTypedEditsWait(); }, 10000));
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), first);
  EXPECT_EQ(second->GenerateXML(false, true, false), secondBefore);
  EXPECT_EQ(first->GenerateXML(false, true, false), firstNow);
  ASSERT_EQ(services->messages->asked.size(), 2u);
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  EXPECT_TRUE(HasText(L" typed here\""));
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// Over a selection, typing and pasting replace it, hidden node IDs and all,
// from the keyboard and from the control's own menu, as in any text editor.
TEST_F(XMLEditorStoryTest, TypingAndPastingReplaceTheSelection) {
  ZVXMLEditor* editor = nullptr;
  CSection* w = OpenSampleInTheXMLEditor(editor);
  ASSERT_NE(w, nullptr);
  tcEntry* entry = w->Model().Selection().SelectedEntry();
  ASSERT_NE(entry, nullptr);
  editor->SetFocus();
  const std::wstring shown = editor->GetWholeText();
  const size_t terms = std::count(shown.begin(), shown.end(), L'<') / 2;
  ASSERT_GE(terms, 2u);
  const std::wstring copied = tStripNodeIDs(shown);
  ASSERT_NE(copied, shown) << "the text holds hidden IDs";

  auto key = [&](wxEventType type, int code, bool ctrl, bool shift) {
    wxKeyEvent e(type);
    e.m_keyCode = code;
    e.m_uniChar = static_cast<wxChar>(code);
    e.m_controlDown = ctrl;
    e.m_shiftDown = shift;
    e.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(e);
  };
  struct Paste {
    const char* how;
    std::function<void()> send;
  };
  const std::vector<Paste> pastes = {
      {"Ctrl+V", [&] { key(wxEVT_KEY_DOWN, 'V', true, false); }},
      {"Shift+Insert", [&] { key(wxEVT_KEY_DOWN, WXK_INSERT, false, true); }},
      {"the menu's Paste", [&] {
         wxCommandEvent e(wxEVT_MENU, ZVXMLEditor::kPopupPaste);
         editor->GetEventHandler()->ProcessEvent(e);
       }},
  };
  for (const Paste& p : pastes) {
    std::wstring text = copied;
    const size_t at = text.rfind(L"Term=\"");
    ASSERT_NE(at, std::wstring::npos);
    text.insert(text.find(L'"', at + 6), L" pasted");
    services->clipboard->text = text;
    editor->SelectAll();
    p.send();
    EXPECT_EQ(tStripNodeIDs(editor->GetWholeText()), text) << p.how;
    tFlushEditEvents();
    const std::wstring xml = entry->GenerateXML(false, true, false);
    EXPECT_EQ(std::count(xml.begin(), xml.end(), L'<') / 2, terms + 1) << p.how << ": the terms replaced, not doubled";
    EXPECT_NE(xml.find(L" pasted\""), std::wstring::npos) << p.how;
    EXPECT_EQ(xml.find(L" pasted pasted"), std::wstring::npos) << p.how;
  }

  uitest::Screenshot(w, "xml_editor_f7_pasted.png", 300);

  // A typed character over a selection that spans a hidden ID replaces it.
  std::wstring text = editor->GetWholeText();
  const size_t first = text.find(L"Term=\"") + 6;
  const size_t second = text.find(L"Term=\"", first) + 6;
  ASSERT_NE(second, std::wstring::npos + 6);
  editor->SetSelection(tIndexToUTF8Byte(text, static_cast<int>(first)),
                       tIndexToUTF8Byte(text, static_cast<int>(second)));
  key(wxEVT_CHAR, 'x', false, false);
  text.replace(first, second - first, L"x");
  EXPECT_EQ(editor->GetWholeText(), text);
  EXPECT_EQ(editor->GetCurrentPos(), tIndexToUTF8Byte(text, static_cast<int>(first + 1)));
  EXPECT_TRUE(services->messages->shown.empty());
}

}  // namespace

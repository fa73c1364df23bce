// A terminologist's termbase of a few hundred concepts, opened from TBX:
// the model's percent markup ("%%" for "%", "%n" for a line break) never
// reaches the user raw, typing stores it exactly once, and clicks in the
// entry tree paint the preview without any message box.
#include <wx/dcmemory.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include "DailyFixture.h"
#include "fendcore/app/AppContext.h"
#include "app/Options.h"
#include "common/CommandIds.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/search/Highlight.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "fendcore/dtd/DTD.h"
#include "preview/PreviewEditController.h"
#include "preview/ui/PreviewAreaController.h"

namespace daily {
namespace {

class PlainTextTest : public DailyFixture {
 protected:
  // The F1 text field of the attribute on the node (null when none).
  CTextCtrl* Field(const tcNode* node, const wchar_t* attribute) {
    CAttributes1* f1 = Window() ? tShownAttributePane(Window()) : nullptr;
    if (!f1) return nullptr;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (r.pNode != node || !r.pText) continue;
      const tcAttribute* a = node->GetElement() ? node->GetElement()->FindAttributeByID(r.idAttr) : nullptr;
      if (a && a->GetName() == attribute) return r.pText;
    }
    return nullptr;
  }
  // The entry's first term line of the language element.
  static tcNode* TermLine(tcEntry* e, const wchar_t* language) {
    for (tcNode* c : e->GetChildren())
      if (c->GetElement() && c->GetElement()->GetName() == language) return c;
    return nullptr;
  }
  static std::wstring Term(tcEntry* e, const wchar_t* language) {
    tcNode* line = TermLine(e, language);
    return line ? line->GetAttributeSByName(L"Term") : L"?";
  }
  tcEntry* Concept(const std::wstring& englishMarkup) {
    tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
    for (int i = 0; i < s->GetNumEntries(); ++i)
      if (Term(s->GetEntry(i), L"en") == englishMarkup) return s->GetEntry(i);
    return nullptr;
  }
  void ClickRowOf(const std::wstring& shown) {
    const long row = RowOf(shown);
    ASSERT_GE(row, 0) << tToUTF8(shown);
    ClickRow(row);
  }
};

// Every place that shows a term shows it as the user wrote it: the list's
// columns, the entry tree, the F1 field, Recent Entries; a date in the tree
// reads as a date.
TEST_F(PlainTextTest, TermsReadAsPlainTextInEveryWindow) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), TermbaseConcepts());
  ASSERT_NE(Concept(L"100%% stacked column chart"), nullptr) << "an imported \"%\" is stored once as \"%%\"";

  struct Case {
    std::wstring english, german;  // as the user reads them
  };
  const Case cases[] = {
      {L"100% stacked column chart", L"100%-Stapels\u00E4ulendiagramm"},
      {L"two-line\u21B5label", L"zweizeilige\u21B5Beschriftung"},
      {L"printf %n specifier", L"printf-Angabe %n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.english));
    const long row = RowOf(c.english);
    ASSERT_GE(row, 0) << Joined(Column(0));
    EXPECT_EQ(Column(0)[row], c.english);
    EXPECT_NE(Column(1)[row].find(c.german), std::wstring::npos) << tToUTF8(Column(1)[row]);
    ClickRow(row);
    const std::string tree = Joined(TreeLabels());
    EXPECT_NE(tree.find("Term=" + tToUTF8(c.english)), std::string::npos) << tree;
    EXPECT_EQ(tree.find("%%"), std::string::npos) << tree;
    tcEntry* e = Window()->Model().Selection().SelectedEntry();
    ASSERT_NE(e, nullptr);
    CTextCtrl* field = Field(TermLine(e, L"en"), L"Term");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue().ToStdWstring(), c.english);
    EXPECT_EQ(Window()->Entries().RecentTexts()[0], c.english);
  }
  EXPECT_EQ(Told(), "");

  // A changed entry carries its date of change: the tree shows a date.
  tcEntry* e = Window()->Model().Selection().SelectedEntry();
  e->SetChanged(true, true);
  Window()->Tree().RecreateLemmaTree();
  const std::string tree = Joined(TreeLabels());
  const size_t modified = tree.find("Modified=");
  ASSERT_NE(modified, std::string::npos) << tree;
  const std::string date = tree.substr(modified + 9, 10);
  EXPECT_TRUE(date.size() == 10 && date[4] == '-' && date[7] == '-') << "a date, not a stored number: " << tree;
  uitest::Screenshot(frame, "daily-plain-text.png");
}

// Typing stores the model's markup exactly once; a field left as it is
// changes nothing; the quick search finds "100%".
TEST_F(PlainTextTest, TypingStoresMarkupOnceAndQuickSearchFindsPercent) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);

  // The quick search, typed.
  wxTextCtrl* quick = tShownQuickSearch(Window());
  quick->SetFocus();
  Settle();
  Type("100% st");
  ASSERT_TRUE(uitest::PumpUntil([&] { return quick->GetValue() == "100% st"; }, 5000)) << quick->GetValue();
  Settle();
  ASSERT_NE(Window()->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(Term(Window()->Model().Selection().SelectedEntry(), L"en"), L"100%% stacked column chart");

  // The German term: the field clicked and left as it is, then retyped.
  ClickRowOf(L"printf %n specifier");
  tcEntry* e = Window()->Model().Selection().SelectedEntry();
  ASSERT_NE(e, nullptr);
  tcNode* german = TermLine(e, L"de");
  CTextCtrl* field = Field(german, L"Term");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetValue(), "printf-Angabe %n");
  ClickAt(field, wxPoint(10, field->GetSize().y / 2));
  EXPECT_FALSE(e->HasChanged()) << "a click changes nothing";
  field->SetFocus();
  field->SelectAll();
  Settle();
  Type("50% Rabatt %n");
  ASSERT_TRUE(uitest::PumpUntil([&] { return field->GetValue() == "50% Rabatt %n"; }, 5000)) << field->GetValue();
  Settle();
  EXPECT_EQ(german->GetAttributeSByName(L"Term"), L"50%% Rabatt %%n");
  EXPECT_EQ(Term(e, L"en"), L"printf %%n specifier") << "the untouched term keeps its markup";
  EXPECT_TRUE(e->HasChanged());
}

// Find and replace with a typed "100%": the stored "100%%" is found and
// highlighted whole, the replacement goes in with the markup once, and the
// status bar and window title show no markup meanwhile.
TEST_F(PlainTextTest, FindAndReplaceTakeTypedPercentAndNothingShowsMarkup) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  const tcNewUsersFindOptions findOptions;
  frame->ToolWindows().OpenFindDialog(1);
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->Raise();
  dialog->GetFindCtrl()->SetFocus();
  Settle();
  Type("100%");
  ASSERT_TRUE(uitest::PumpUntil([&] { return dialog->GetFindCtrl()->GetValue() == "100%"; }, 5000))
      << dialog->GetFindCtrl()->GetValue();
  dialog->GetReplaceCtrl()->SetFocus();
  Settle();
  Type("99.5%");
  ASSERT_TRUE(uitest::PumpUntil([&] { return dialog->GetReplaceCtrl()->GetValue() == "99.5%"; }, 5000))
      << dialog->GetReplaceCtrl()->GetValue();
  auto press = [&](int id) { Press(dialog, id); };

  // Find next: the concept with the stored "100%%", the highlight over the
  // whole markup (a highlight ending inside "%%" splits it in the preview).
  press(FindDialogId(ID_FIND_NEXT));
  tcEntry* found = dialog->GetEngine().pMatchEntry;
  ASSERT_NE(found, nullptr) << "a typed \"100%\" finds the stored \"100%%\"";
  EXPECT_EQ(Term(found, L"en"), L"100%% stacked column chart");
  ASSERT_FALSE(tFindHighlights().empty());
  EXPECT_EQ(tFindHighlights()[0].nStart, 0);
  EXPECT_EQ(tFindHighlights()[0].nLength, 5);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), found);
  CHtmlProvider* preview = tShownPreview(Window());
  if (preview && preview->CanRunScripts()) {
    std::wstring shown;
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          shown = preview->RunScriptWithResult(L"document.body ? document.body.innerText : ''");
          return shown.find(L"stacked column chart") != std::wstring::npos;
        },
        10000))
        << "the preview never showed the concept: " << tToUTF8(shown);
    EXPECT_NE(shown.find(L"100% stacked column chart"), std::wstring::npos) << tToUTF8(shown);
    EXPECT_EQ(shown.find(L"%%"), std::wstring::npos) << tToUTF8(shown);
  }
  uitest::Screenshot(frame, "daily-find-percent-preview.png");

  // Replace: the replacement's "%" goes in once, as an imported one would.
  // (The match is the concept's first term that begins so: English or German.)
  tcNode* matched = dialog->GetEngine().pMatchNode;
  tcAttribute* term = dialog->GetEngine().pMatchAttr;
  ASSERT_TRUE(matched && term);
  const std::wstring before = matched->GetAttributeS(term);
  ASSERT_EQ(before.substr(0, 5), L"100%%");
  press(FindDialogId(ID_FIND_REPLACE));
  EXPECT_EQ(matched->GetAttributeS(term), L"99.5%%" + before.substr(5));
  const std::string list = Joined(Column(0)) + Joined(Column(1));
  EXPECT_EQ(list.find("%%"), std::string::npos) << list;
  frame->Hide();
  dialog->Show();
  uitest::Screenshot(dialog, "daily-find-percent.png");
  frame->Show();

  // The window title and every status bar field: plain text only.
  frame->Status().UpdateTitle();
  frame->Status().UpdateStatusBar1();
  frame->Status().UpdateStatusBar2();
  std::vector<wxString> shownTexts = {frame->GetTitle(), dialog->GetTitle()};
  for (int i = 0; frame->GetStatusBar() && i < frame->GetStatusBar()->GetFieldsCount(); ++i)
    shownTexts.push_back(frame->GetStatusBar()->GetStatusText(i));
  for (const wxString& t : shownTexts) {
    EXPECT_EQ(t.Find("%%"), wxNOT_FOUND) << t;
    EXPECT_EQ(t.Find("%n"), wxNOT_FOUND) << t;
  }

  // Replace all with a typed "%n": the literal "%n" term, not a line break.
  dialog->GetFindCtrl()->SetValue("%n");
  dialog->GetReplaceCtrl()->SetValue("%d");
  services->messages->answer = wxYES;
  press(FindDialogId(ID_FIND_REPLACEALL));
  EXPECT_NE(Concept(L"printf %%d specifier"), nullptr) << Told();
  EXPECT_NE(Concept(L"two-line%nlabel"), nullptr) << "the line break stays";
  press(wxID_CANCEL);
}

// The New entry dialog takes a typed headword with a "%"; Enter presses OK.
TEST_F(PlainTextTest, NewEntryTakesTypedPercentAndEnterPressesOK) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  const int before = tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries();
  bool timedOut = false;
  wxTimer guard;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    uitest::Screenshot(d, "daily-new-entry.png", 300);
    // A bounded wait: a dialog that Enter did not close is cancelled.
    guard.Bind(wxEVT_TIMER, [&, d](wxTimerEvent&) {
      timedOut = true;
      d->EndModal(wxID_CANCEL);
    });
    guard.StartOnce(15000);
    wxUIActionSimulator sim;
    sim.Text("99% new term");
    sim.Char(WXK_RETURN);
  }});
  tApp()->SetNoUserInteraction(false);
  Menu(frameid::kEntryNew);
  tApp()->SetNoUserInteraction(true);
  guard.Stop();
  EXPECT_FALSE(timedOut) << "Enter did not press OK";
  ASSERT_EQ(answers.titles.size(), 1u);
  ASSERT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), before + 1);
  tcEntry* made = Concept(L"99%% new term");
  ASSERT_NE(made, nullptr) << "typed \"%\" is stored as \"%%\"";
  EXPECT_GE(RowOf(L"99% new term"), 0) << Joined(Column(0));
}

// Clicks and hovers in the entry tree mark the node in the preview, with
// editing in the preview on and off, and no script error reaches the user.
TEST_F(PlainTextTest, TreeClicksMarkThePreviewWithoutAMessageBox) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
    NOMYRA_SKIP_WITHOUT("the web view (libwxgtk-webview3.2-dev)");
  tInterfaceOptions().HighlightSelected = true;  // as the program's settings have it
  for (bool editInPreview : {false, true}) {
    SCOPED_TRACE(editInPreview ? "editing in the preview" : "preview only");
    tOptions()->SetBool(L"/Preview", L"SmartPreview", editInPreview);
    tOptions()->SetBool(L"/Preview", L"EditPreview", editInPreview);
    OpenFile(Write("plant.tbx", TermbaseTBX()));
    ASSERT_NE(Window(), nullptr);
    ClickRowOf(L"100% stacked column chart");
    CLemmaTree* tree = tShownEntryTree(Window());
    tree->ThawNow();
    std::vector<wxTreeItemId> items;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
      items.push_back(item);
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie)) walk(c);
    };
    walk(tree->GetRootItem());
    ASSERT_GT(items.size(), 5u);
    for (const wxTreeItemId& item : items) {
      wxRect r;
      if (!tree->GetBoundingRect(item, r, true)) continue;
      ClickAt(tree, wxPoint(r.x + 4, r.y + r.height / 2));
    }
    EXPECT_TRUE(log.boxes.empty()) << Told();
    if (editInPreview) {
      ASSERT_TRUE(Window()->Preview().EditPreviewOn());
      ASSERT_TRUE(Window()->Preview().EditBridgeStarted());
      const std::wstring marked = tShownPreview(Window())->RunScriptWithResult(
          L"document.querySelectorAll('.editfocusnode,.editfocusnodeelem').length");
      EXPECT_EQ(marked, L"1") << "the selected node is marked once; elements with ids: "
                              << tShownPreview(Window())->RunScriptWithResult(
                                     L"document.querySelectorAll('[id^=X]').length");
    }
    uitest::Screenshot(frame, editInPreview ? "daily-tree-click-edit.png" : "daily-tree-click.png");
    Menu(frameid::kFileClose);
  }
  // The tests after it see the preview as the program starts it.
  tOptions()->SetBool(L"/Preview", L"SmartPreview", false);
  tOptions()->SetBool(L"/Preview", L"EditPreview", false);
}

// A Chinese term shows with the glyphs of an installed font, not as boxes
// of hex digits: a box has a full-height stroke down its left side.
TEST_F(PlainTextTest, ChineseTermsRenderWithGlyphs) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  ClickRowOf(L"100% stacked column chart");
  uitest::Screenshot(frame, "daily-cjk-entry.png");
  const wxFont font = List()->GetFont().Scaled(3.0f);
  auto leftStroke = [&](const wxString& character) {
    wxBitmap bitmap(96, 96);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(character, 8, 8);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    int left = 96, top = 96, bottom = -1;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x)
        if (image.GetRed(x, y) < 128) {
          left = std::min(left, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    if (bottom < 0) return 1.0;  // nothing drawn at all
    int inked = 0;
    for (int y = top; y <= bottom; ++y) inked += image.GetRed(left, y) < 128 || image.GetRed(left + 1, y) < 128;
    return double(inked) / double(bottom - top + 1);
  };
  EXPECT_GT(leftStroke(wxString::FromUTF8("\xEE\x80\x80")), 0.9) << "a character no font has is drawn as a box";
  for (const char* c : {"\xE4\xBD\xA0", "\xE5\xA5\xBD", "\xE7\x83\xAD", "\xE6\xB3\xB5", "\xE7\x99\xBE"})
    EXPECT_LT(leftStroke(wxString::FromUTF8(c)), 0.9) << c << " is drawn as a box: no CJK font";
}

}  // namespace
}  // namespace daily

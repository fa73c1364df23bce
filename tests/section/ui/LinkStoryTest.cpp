// A new user's way through the sample termbase with tags, filters and the
// links of the preview, in the main window on a real display: tag a range,
// view the tagged entries, filter them and step through the matches with
// Ctrl+G, click an entry link and a cross-reference in the web view, and,
// with all section windows, click a child filter link and see every window
// filtered. Links are clicked inside the web view's page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/webview.h>

#include "app/ControllerCommands.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandIds.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/Styles.h"
#include "section/ui/ZVListCtrl.h"
#include "SampleInMainWindow.h"
#include "support/HtmlViewText.h"
#include "support/WxTestEnvironment.h"

namespace {

using uitest::PumpUntil;

// A menu command, after the idle work that the last one left (a user's
// next command always comes after it).
void Menu(wxEvtHandler* target, int id) {
  PumpUntil([] { return false; }, 50);
  wxCommandEvent e(wxEVT_MENU, id);
  target->ProcessEvent(e);
}

CHtmlWXWebkit* WebOf(CSection* w) {
  auto* provider = dynamic_cast<CHtmlProviderWXWebkit*>(tShownPreview(w));
  return provider ? provider->GetWebWindow() : nullptr;
}

// The text of the page the preview shows once it has loaded (the preview
// is built at idle time first).
wxString PreviewText(CSection* w) {
  w->Refreshes().DoIdleWork();
  return uitest::HtmlViewText(tShownPreview(w));
}

// Selects a row of the entry list as a click on it does.
void SelectRow(CSection* w, int row) {
  tShownEntryList(w)->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  ASSERT_TRUE(PumpUntil([&] { return w->Model().Selection().SelectedEntry() == w->Model().List().RowEntry(row); }, 30000))
      << "row " << row << " was not selected";
}

// Clicks the first link of the shown page whose address begins with the
// prefix: a click event on the link element inside the page, which takes
// the path of a user's click from there (the page's handlers, the engine's
// navigation, the view). The pointer and the keyboard of the display are
// not used: the suite's GUI tests share one display and run side by side.
::testing::AssertionResult ClickLink(CSection* w, const std::wstring& prefix) {
  if (uitest::HtmlViewText(tShownPreview(w)).empty()) return ::testing::AssertionFailure() << "the page did not load";
  const std::wstring find =
      L"var l=document.getElementsByTagName('a'),a=null;for(var i=0;i<l.length&&!a;++i)"
      L"if((l[i].getAttribute('href')||'').indexOf('" +
      prefix + L"')==0)a=l[i];";
  std::wstring found;
  // A script's result may come back one call late: ask until it is ours.
  if (!PumpUntil([&] {
        found = tShownPreview(w)->RunScriptWithResult(L"(function(){" + find + L"return a?'link:yes':'link:no';})()");
        return found.rfind(L"link:", 0) == 0;
      }, 30000))
    return ::testing::AssertionFailure() << "the page did not answer";
  if (found != L"link:yes") return ::testing::AssertionFailure() << "no link " << tToUTF8(prefix) << " on the page";
  tShownPreview(w)->RunScript(L"(function(){" + find + L"a.scrollIntoView();a.click();})()", L"click");
  return ::testing::AssertionSuccess();
}

// The English term of a concept.
wxString Term(const tcEntry* e) { return e->GetChild(0)->GetAttributeSByName(L"Term"); }

std::wstring IdText(const tcNode* n) { return std::to_wstring(n->GetID()); }
std::wstring IdText(const tcElement* e) { return std::to_wstring(e->GetID()); }

TEST(LinkStory, TagFilterAndFollowLinksInTheSample) {
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(WebOf(w), nullptr) << "the preview is the web view";
  CFrameWindow* frame = sample.frame;
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_EQ(w->Model().List().NumRows(), 12);
  std::vector<tcEntry*> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(w->Model().List().RowEntry(i));

  // Tag row 3, then select row 7 and tag the range up to it.
  SelectRow(w, 3);
  Menu(frame, frameid::kEditTag);
  SelectRow(w, 7);
  Menu(frame, frameid::kEditTagCurrentSection + SECTIONCMD_TAG_RANGE);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->Tags().IsTagged(rows[i]), i >= 3 && i <= 7) << "row " << i;

  // View tagged entries: the five, one after the other, and no other.
  Menu(frame, frameid::kEditViewTagged);
  wxString shown = uitest::HtmlViewText(tShownPreview(w));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(shown.Find(Term(rows[i])) != wxNOT_FOUND, i >= 3 && i <= 7) << Term(rows[i]) << " in: " << shown;

  // Filter the tagged entries and step through them with Ctrl+G: from the
  // last one on, the steps wrap to the first.
  Menu(frame, frameid::kEditTagCurrentSection + SECTIONCMD_FILTER_TAGGED);
  ASSERT_EQ(w->Model().List().NumRows(), 5);
  ASSERT_TRUE(PumpUntil([&] { return w->Model().Selection().SelectedEntry() == rows[7]; }, 30000))
      << "the selected entry stays selected in the filtered list";
  for (int step : {3, 4, 5, 6, 7, 3}) {
    Menu(frame, frameid::kEditNextFilterMatch);  // Ctrl+G
    EXPECT_TRUE(PumpUntil([&] { return w->Model().Selection().SelectedEntry() == rows[step]; }, 30000)) << "Ctrl+G to row " << step;
  }
  w->DispatchLink(L"plov://FILTER_UNAPPLY/", false);
  ASSERT_EQ(w->Model().List().NumRows(), 12);

  // A cross-reference from the second concept to the third: the document
  // gets a cross-reference element under the concept, shown after its terms.
  tcDTD* dtd = doc->GetDTD();
  tcElement* concept = dtd->GetElementByID(4);
  tcElement* xref = dtd->AddElement(L"CrossReference", NODE_REFERENCES);
  ASSERT_NE(xref, nullptr);
  concept->AddChildElement(xref, CHILD_ZEROORMORE);
  tsStyleValues look;
  look.sBeforeG = L"%nsee ";
  tAddStyleElement(doc, xref, look);
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    if (doc->GetStyleSet(i)->GetOrder().GetOrderElement(4))
      doc->GetStyleSet(i)->GetOrder().AddElementOrderChild(4, static_cast<int32_t>(xref->GetID()));
  auto* refs = static_cast<tcReferences*>(doc->AllocateElement(xref));
  rows[1]->AddChildLast(refs);
  refs->AddRefEntry(rows[2], 0);

  // Click the cross-reference in the preview of the second concept: the
  // third one is selected and the view stays on the program's page.
  SelectRow(w, 1);
  PreviewText(w);
  ASSERT_TRUE(ClickLink(w, L"plov://L:" + IdText(rows[2])));
  ASSERT_TRUE(PumpUntil([&] { return w->Model().Selection().SelectedEntry() == rows[2]; }, 30000))
      << "the cross-reference was not followed";
  EXPECT_NE(PreviewText(w).Find(Term(rows[2])), wxNOT_FOUND);
  EXPECT_EQ(WebOf(w)->GetWebView()->GetCurrentURL(), WebOf(w)->GetLoadedURL()) << "the view did not navigate";

  // An entry link on a page of the window (the statistics and error-check
  // pages write them so): the entry is selected.
  PreviewText(w);
  w->Preview().DisplayHTML("<html><body><p><a href=\"plov://L:" + tToUTF8(IdText(rows[9])) + "/\">" +
                 Term(rows[9]).ToStdString(wxConvUTF8) + "</a></p></body></html>");
  ASSERT_TRUE(ClickLink(w, L"plov://L:" + IdText(rows[9])));
  ASSERT_TRUE(PumpUntil([&] { return w->Model().Selection().SelectedEntry() == rows[9]; }, 30000)) << "the entry link was not followed";

  // The preview header's style-set links carry document command 6 and the
  // style set's index; an index without a style set changes nothing.
  auto* second = new tcStyles(L"Second");
  second->SetDTD(dtd);
  doc->AddStyleSet(second);
  ASSERT_EQ(doc->GetNumStyleSets(), 2);
  EXPECT_TRUE(w->DispatchLink(L"plov://DOC_CMD/6,1/", false));
  EXPECT_EQ(doc->GetCurrentStyleSet(), 1);
  EXPECT_TRUE(w->DispatchLink(L"plov://DOC_CMD/6,7/", false));
  EXPECT_EQ(doc->GetCurrentStyleSet(), 1);
  w->DispatchLink(L"plov://DOC_CMD/6,0/", false);
  EXPECT_EQ(doc->GetCurrentStyleSet(), 0);

  // Two more sections, each in its own window, and the all-section-windows
  // mode: one child filter link (as the statistics pages write it, here on
  // a page of its own) filters every window.
  tcElement* french = dtd->FindElementByName(L"French");
  ASSERT_NE(french, nullptr);
  for (const wchar_t* name : {L"Glossary", L"Drafts"}) {
    tcLanguage* s = doc->GetDictionary()->AddLanguage(name);
    for (int k = 0; k < 3; ++k) {
      tcEntry* e = static_cast<tcEntry*>(doc->AllocateElement(concept));
      for (const wchar_t* lang : {L"English", L"French"}) {
        if (k == 2 && std::wstring(lang) == L"French") continue;  // one concept without French
        tcNode* t = doc->AllocateElement(dtd->FindElementByName(lang));
        t->SetAttributeSByName(L"Term", std::wstring(lang) + L" " + name + std::to_wstring(k));
        e->AddChildLast(t);
      }
      s->InsertEntry(e);
    }
  }
  frame->RecreateSectionWindows();
  ASSERT_EQ(tGetNumZVWindowsOfType(0), 3);
  struct AllSections {
    AllSections() { tApp()->Switches().bAllSections = true; }
    ~AllSections() { tApp()->Switches().bAllSections = false; }
  } allSections;
  std::vector<CSection*> windows;
  for (int i = 0; i < 3; ++i) windows.push_back(dynamic_cast<CSection*>(tGetZVWindowOfType(i, 0)));
  CSection* first = windows[0];
  ASSERT_NE(first, nullptr);
  const std::string link = "plov://FILTER_CHILD:4," + tToUTF8(IdText(french)) + "/";
  for (CSection* s : windows) PreviewText(s);
  first->Preview().DisplayHTML("<html><body><p>Concept with French: <a href=\"" + link + "\">Filter</a></p></body></html>");
  ASSERT_TRUE(ClickLink(first, tFromUTF8(link)));
  ASSERT_TRUE(PumpUntil([&] {
    for (CSection* s : windows)
      if (!s || !s->Filters().GetCurrentFilter()) return false;
    return true;
  }, 30000)) << "not every window was filtered";
  EXPECT_EQ(windows[0]->Model().List().NumRows(), 12);
  EXPECT_EQ(windows[1]->Model().List().NumRows(), 2);
  EXPECT_EQ(windows[2]->Model().List().NumRows(), 2);
  EXPECT_NE(windows[1]->Filters().GetCurrentFilter(), windows[2]->Filters().GetCurrentFilter()) << "a filter of its own in each";
  uitest::Screenshot(frame, "link_story_child_filter.png", 1500);
}

}  // namespace

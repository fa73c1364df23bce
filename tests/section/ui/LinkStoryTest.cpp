// A new user's way through the sample termbase with tags, filters and the
// links of the preview, in the main window on a real display: tag a range,
// view the tagged entries, filter them, and see a cross-reference in the
// web view as an entry link; the style-set links of the preview header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/webview.h>

#include "app/ControllerCommands.h"
#include "common/CommandIds.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/StylesDoc.h"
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
  auto* provider = dynamic_cast<CHtmlProviderWXWebkit*>(w->GetHtmlView());
  return provider ? provider->GetWebWindow() : nullptr;
}

// The text of the page the preview shows once it has loaded (the preview
// is built at idle time first).
wxString PreviewText(CSection* w) {
  w->DoIdleWork();
  return uitest::HtmlViewText(w->GetHtmlView());
}

// Selects a row of the entry list as a click on it does.
void SelectRow(CSection* w, int row) {
  w->GetEntryList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  ASSERT_TRUE(PumpUntil([&] { return w->GetSelectedEntry() == w->GetLemmaListEntry(row); }, 10000))
      << "row " << row << " was not selected";
}

// The English term of a concept.
wxString Term(const tcEntry* e) { return e->GetChild(0)->GetAttributeSByName(L"Term"); }

TEST(LinkStory, TagViewFilterAndCrossReferencesInTheSample) {
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(WebOf(w), nullptr) << "the preview is the web view";
  CFrameWindow* frame = sample.frame;
  tcDocument* doc = g_pDoc;
  ASSERT_EQ(w->GetNumSortedEntries(), 12);
  std::vector<tcEntry*> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(w->GetLemmaListEntry(i));

  // Tag row 3, then select row 7 and tag the range up to it.
  SelectRow(w, 3);
  Menu(frame, frameid::kEditTag);
  SelectRow(w, 7);
  Menu(frame, frameid::kEditTagCurrentSection + SECTIONCMD_TAG_RANGE);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->IsTagged(rows[i]), i >= 3 && i <= 7) << "row " << i;

  // View tagged entries: the five, one after the other, and no other.
  Menu(frame, frameid::kEditViewTagged);
  wxString shown = uitest::HtmlViewText(w->GetHtmlView());
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(shown.Find(Term(rows[i])) != wxNOT_FOUND, i >= 3 && i <= 7) << Term(rows[i]) << " in: " << shown;

  // Filter the tagged entries: the list shows the five.
  Menu(frame, frameid::kEditTagCurrentSection + SECTIONCMD_FILTER_TAGGED);
  EXPECT_EQ(w->GetNumSortedEntries(), 5);
  w->OnLinkClicked(L"plov://FILTER_UNAPPLY/");
  ASSERT_EQ(w->GetNumSortedEntries(), 12);

  // A cross-reference from the second concept to the third: the document
  // gets a cross-reference element under the concept, shown after its
  // terms, and the preview shows the target's term as an entry link.
  tcDTD* dtd = doc->GetDTD();
  tcElement* xref = dtd->AddElement(L"CrossReference", NODE_REFERENCES);
  ASSERT_NE(xref, nullptr);
  dtd->GetElementByID(4)->AddChildElement(xref, CHILD_ZEROORMORE);
  tsStyleValues look;
  look.sBeforeG = L"%nsee ";
  tAddStyleElement(doc, xref, look);
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    if (doc->GetStyleSet(i)->GetOrder().GetOrderElement(4))
      doc->GetStyleSet(i)->GetOrder().AddElementOrderChild(4, static_cast<int32_t>(xref->GetID()));
  auto* refs = static_cast<tcReferences*>(doc->AllocateElement(xref));
  rows[1]->AddChildLast(refs);
  refs->AddRefEntry(rows[2], 0);
  SelectRow(w, 1);
  shown = PreviewText(w);
  EXPECT_NE(shown.Find("see " + Term(rows[2])), wxNOT_FOUND) << shown;
  EXPECT_NE(w->GetPreviewPage().find("href=\"plov://L:" + std::to_string(rows[2]->GetID()) + "/\""), std::string::npos);

  // The preview header's style-set links carry document command 6 and the
  // style set's index; an index without a style set changes nothing.
  auto* second = new tcStyles(L"Second");
  second->SetDTD(dtd);
  doc->AddStyleSet(second);
  ASSERT_EQ(doc->GetNumStyleSets(), 2);
  EXPECT_TRUE(w->OnLinkClicked(L"plov://DOC_CMD/6,1/"));
  EXPECT_EQ(doc->GetCurrentStyleSet(), 1);
  EXPECT_TRUE(w->OnLinkClicked(L"plov://DOC_CMD/6,7/"));
  EXPECT_EQ(doc->GetCurrentStyleSet(), 1);
  w->OnLinkClicked(L"plov://DOC_CMD/6,0/");
  EXPECT_EQ(doc->GetCurrentStyleSet(), 0);
}

}  // namespace

// The search pane on the sample termbase, used as a new user would: search
// with F3, search again from the box, page through the results, tag all
// hits, untag one, show the field breakdown and filter on one field, turn
// the search into a filter that shows and one that hides the matches, and a
// bad expression. The results page's links are clicked inside the web view.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/Interface.h"
#include "search/ui/FieldList.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SearchPane.h"
#include "section/ui/SectionPart.h"
#include "section/ui/SectionSearch.h"
#include "SampleInMainWindow.h"
#include "support/HtmlViewText.h"
#include "support/ServiceDoubles.h"
#include "support/WxTestEnvironment.h"
#include "support/ScopedTranslation.h"

namespace {

using uitest::PumpUntil;

// Clicks the first link of the results page whose address begins with the
// prefix: a click on the link element inside the page, which goes the way
// of a user's click (the page, the engine's navigation, the view).
::testing::AssertionResult ClickResultsLink(CSearch* pane, const std::wstring& prefix) {
  CHtmlProvider* view = pane->GetResultsView();
  if (uitest::HtmlViewText(view).empty()) return ::testing::AssertionFailure() << "the page did not load";
  const std::wstring find =
      L"var l=document.getElementsByTagName('a'),a=null;for(var i=0;i<l.length&&!a;++i)"
      L"if((l[i].getAttribute('href')||'').indexOf('" +
      prefix + L"')==0)a=l[i];";
  std::wstring found;
  if (!PumpUntil([&] {
        found = view->RunScriptWithResult(L"(function(){" + find + L"return a?'link:yes':'link:no';})()");
        return found.rfind(L"link:", 0) == 0;
      }, 30000))
    return ::testing::AssertionFailure() << "the page did not answer";
  if (found != L"link:yes") return ::testing::AssertionFailure() << "no link " << tToUTF8(prefix) << " on the page";
  view->RunScript(L"(function(){" + find + L"a.scrollIntoView();a.click();})()", L"click");
  return ::testing::AssertionSuccess();
}

void Press(wxWindow* control, wxEventType type, int id) {
  wxCommandEvent e(type, id);
  e.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(e);
}

bool Has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

}  // namespace

// The quick-sets menu of the search pane and the find dialog on a short
// screen: no taller than the room, every quick-set still in it (in
// "More..." where need be), Reset and Cancel in sight; on a tall screen as
// built.
TEST(SearchPane, TheQuicksetsMenuFitsAShortScreenWithResetAndCancelInSight) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Quick-sets"));
  frame->Show();
  const int first = 31000, reset = 31900;
  const int itemHeight = tMenuItemHeight(frame);
  const auto height = [&](const wxMenu& m) {
    int h = itemHeight / 2;
    for (const wxMenuItem* i : m.GetMenuItems()) h += i->IsSeparator() ? std::max(2, itemHeight / 3) : itemHeight;
    return h;
  };
  const size_t quicksets = 27;
  wxMenu tall;
  tBuildSearchQuicksetsMenu(&tall, first, reset, *frame, 4000);
  ASSERT_GT(height(tall), 600) << "the menu fits a short screen as built: nothing to fit";
  for (int room : {768, 600}) {
    wxMenu menu;
    tBuildSearchQuicksetsMenu(&menu, first, reset, *frame, room);
    EXPECT_LE(height(menu), room) << "room " << room;
    for (size_t n = 0; n < quicksets; ++n)
      EXPECT_NE(menu.FindItem(first + static_cast<int>(n)), nullptr) << "quick-set " << n << ", room " << room;
    for (int kept : {reset, static_cast<int>(wxID_CANCEL)})
      EXPECT_NE(menu.FindChildItem(kept), nullptr) << "item " << kept << " went into an overflow, room " << room;
  }
  for (size_t n = 0; n < quicksets; ++n) EXPECT_NE(tall.FindChildItem(first + static_cast<int>(n)), nullptr) << n;
  frame->Destroy();
}

TEST(SearchPane, TheStoryOnTheSample) {
  tsSampleInMainWindow s;
  CSection* w = s.window;
  ASSERT_NE(nullptr, w);
  tcServiceDoubles doubles;
  tOptions()->SetInt(L"/SectionSearch", L"ResultsPerPage", 2);
  CSearch* pane = tShownSearchPane(w);
  ASSERT_NE(nullptr, pane);
  // The results view comes with the search page, not with the window, and
  // then shows the page the window gave it.
  wxTheApp->ProcessPendingEvents();  // what the window queued while it was built
  EXPECT_EQ(nullptr, pane->FindResultsView()) << "a new window makes no results view";
  EXPECT_TRUE(Has(w->Search().GetResultsPage(), "plov://SEARCH_TAG_ALL/")) << "a new window shows the empty page";
  w->GetNotebook()->SetSelection(2);
  ASSERT_TRUE(PumpUntil([&] { return pane->FindResultsView() != nullptr; })) << "the search page came to the front";
  ASSERT_NE(nullptr, dynamic_cast<CHtmlProviderWXWebkit*>(pane->GetResultsView())) << "the results page is a web view";
  ASSERT_FALSE(uitest::HtmlViewText(pane->GetResultsView()).empty()) << "the page did not load";
  EXPECT_EQ(pane->GetResultsView()->RunScriptWithResult(
                L"document.querySelector('a[href^=\"plov://SEARCH_TAG_ALL\"]') ? 'shown' : 'not shown'"),
            L"shown");
  w->GetNotebook()->SetSelection(0);
  EXPECT_EQ(pane->GetFieldList(), pane->FindWindow(SearchPaneId(ID_SEARCH_FIELDLIST)));
  EXPECT_EQ(pane->GetFieldList()->GetCheckList(),
            pane->GetFieldList()->GetControlMap().GetControl(L"checklist_fields"));
  EXPECT_FALSE(pane->GetFieldList()->IsShown());

  // F3 with a word, as the word window and the "Launch" interface send it.
  const int total = w->Model().List().NumRows();
  ASSERT_TRUE(ICallMethodInNamedInterface("TmpWasFrm", "search_f3", {L"language"}));
  EXPECT_EQ(2, w->GetNotebook()->GetSelection()) << "the search page comes to the front";
  EXPECT_EQ(3, w->Search().LastResults().m_nEntriesFound);
  EXPECT_EQ(3, w->Search().LastResults().m_nHitsFound);

  // The same from the box and the button.
  pane->GetTextCtrl()->ChangeValue(wxT("language"));
  Press(pane->FindWindow(SearchPaneId(ID_SEARCH_BUTTON)), wxEVT_BUTTON, SearchPaneId(ID_SEARCH_BUTTON));
  EXPECT_EQ(3, w->Search().LastResults().m_nEntriesFound);
  EXPECT_TRUE(Has(w->Search().GetResultsPage(), "Showing 1 - 2"));
  wxString text = uitest::HtmlViewText(pane->GetResultsView());
  EXPECT_TRUE(text.Contains("Searched for: language")) << text;

  // The second page.
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_RESULTS_PAGE:2"));
  EXPECT_TRUE(PumpUntil([&] { return w->Search().GetResultsFirst() == 2; }, 30000));
  EXPECT_TRUE(Has(w->Search().GetResultsPage(), "Showing 3 - 3"));

  // Tag all hits, with other text in the box meanwhile: the page's text counts.
  pane->GetTextCtrl()->ChangeValue(wxT("folder"));
  w->Tags().ClearAllTags();
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_TAG_ALL/"));
  EXPECT_TRUE(PumpUntil([&] { return w->Tags().GetNumTagged() == 3; }, 30000)) << w->Tags().GetNumTagged();

  // Untag the entry of the page's row: its cell loses the red border.
  const uint32_t id = w->Search().LastResults().m_Entries[2].nID;
  const std::wstring cell = L"document.getElementById('srs" + std::to_wstring(id) + L"').className";
  // Tagging all leaves the page as it was; its next rebuild shows the tags.
  w->Search().RefreshResultsHTML();
  EXPECT_TRUE(PumpUntil([&] { return pane->GetResultsView()->RunScriptWithResult(cell) == L"tagged"; }, 30000));
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_TAG_ENTRY:" + std::to_wstring(id)));
  EXPECT_TRUE(PumpUntil([&] { return w->Tags().GetNumTagged() == 2; }, 30000));
  EXPECT_TRUE(PumpUntil([&] { return pane->GetResultsView()->RunScriptWithResult(cell).empty(); }, 30000));

  // The field breakdown, then a filter on the note field alone.
  pane->GetTextCtrl()->ChangeValue(wxT("language"));
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_SHOW_FIELDS/"));
  tcDTD* dtd = w->GetDocument()->GetDTD();
  tcElement* english = dtd->FindElementByName(L"English");
  ASSERT_NE(nullptr, english);
  tcAttribute* note = english->FindAttributeByName(L"Note");
  tcAttribute* term = english->FindAttributeByName(L"Term");
  ASSERT_TRUE(note && term);
  EXPECT_TRUE(PumpUntil([&] { return w->Search().LastResults().m_AttributeHits.count(note) == 1; }, 30000));
  EXPECT_EQ(1, w->Search().LastResults().m_AttributeHits.at(note));
  EXPECT_EQ(2, w->Search().LastResults().m_AttributeHits.at(term));
  text = uitest::HtmlViewText(pane->GetResultsView());
  EXPECT_TRUE(text.Contains("English::Note")) << text;
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_AS_FILTER:" + std::to_wstring(english->GetID()) + L"," +
                                         std::to_wstring(note->GetID()) + L"/"));
  EXPECT_TRUE(PumpUntil([&] { return w->Model().List().NumRows() == 1; }, 30000)) << w->Model().List().NumRows();
  w->Filters().UnapplyFilterIfAny();

  // The whole search as a filter that shows, then one that hides the matches.
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_AS_FILTER/"));
  EXPECT_TRUE(PumpUntil([&] { return w->Model().List().NumRows() == 3; }, 30000)) << w->Model().List().NumRows();
  w->Filters().UnapplyFilterIfAny();
  ASSERT_TRUE(ClickResultsLink(pane, L"plov://SEARCH_AS_FILTER_HIDE/"));
  EXPECT_TRUE(PumpUntil([&] { return w->Model().List().NumRows() == total - 3; }, 30000)) << w->Model().List().NumRows();
  w->Filters().UnapplyFilterIfAny();

  // With "UseFilters" on, a search walks the listed entries only.
  w->DispatchLink(L"plov://SEARCH_AS_FILTER/", false);
  ASSERT_EQ(3, w->Model().List().NumRows());
  w->Search().DoSearch(wxT("e"), false);
  EXPECT_EQ(3, w->Search().LastResults().m_nEntriesFound);
  EXPECT_TRUE(Has(w->Search().GetResultsPage(), "<i>(Filter on)</i>"));
  Press(pane->GetUseFiltersBox(), wxEVT_CHECKBOX, SearchPaneId(ID_SEARCH_USEFILTERS));  // unticks: the event carries 0
  EXPECT_FALSE(tOptions()->GetBool(L"/SectionSearch", L"UseFilters", true));
  w->Search().DoSearch(wxT("e"), false);
  EXPECT_EQ(total, w->Search().LastResults().m_nEntriesFound);
  tOptions()->SetBool(L"/SectionSearch", L"UseFilters", true);
  w->Filters().UnapplyFilterIfAny();

  // A bad expression: one message, a plain-text search, the box unticked.
  wxCheckBox* regex = pane->GetRegExBox();
  regex->SetValue(true);
  wxCommandEvent tick(wxEVT_CHECKBOX, SearchPaneId(ID_SEARCH_REGEX));
  tick.SetInt(1);
  pane->GetEventHandler()->ProcessEvent(tick);
  EXPECT_TRUE(w->Search().GetOptions().bRegEx);
  w->Search().DoSearch(wxT("(term"), false);
  ASSERT_EQ(1u, doubles.messages->shown.size());
  EXPECT_EQ(0u, doubles.messages->shown[0].text.find(L"Bad expression: "));
  EXPECT_FALSE(w->Search().GetOptions().bRegEx);
  EXPECT_FALSE(regex->GetValue());
  EXPECT_EQ(0, w->Search().LastResults().m_nEntriesFound) << "no entry holds the text itself";

  // An empty box tags nothing.
  pane->GetTextCtrl()->ChangeValue(wxEmptyString);
  const size_t tagged = w->Tags().GetNumTagged();
  w->Search().DoSearchTag(true);
  EXPECT_EQ(tagged, w->Tags().GetNumTagged());

  // A quick-set fills the box; "Reset settings" leaves it.
  pane->ApplyQuickset(12);
  EXPECT_FALSE(pane->GetSearchText().empty());
  EXPECT_TRUE(w->Search().GetOptions().bRegEx);
  EXPECT_TRUE(regex->GetValue());
  const wxString before = pane->GetSearchText();
  pane->ApplyQuickset(27);
  EXPECT_EQ(before, pane->GetSearchText());
  EXPECT_FALSE(w->Search().GetOptions().bRegEx);
  EXPECT_FALSE(regex->GetValue());

  // A narrow pane (a small screen's): its four options one below the
  // other, none on another's label, and the results below them.
  pane->SetSize(330, 400);
  const std::vector<wxWindow*> boxes = {pane->GetCaseSensitiveBox(), pane->GetWholeWordBox(), pane->GetRegExBox(),
                                        pane->GetUseFiltersBox()};
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t k = i + 1; k < boxes.size(); ++k)
      EXPECT_FALSE(boxes[i]->GetRect().Intersects(boxes[k]->GetRect()))
          << boxes[i]->GetLabel() << " on " << boxes[k]->GetLabel();
  EXPECT_GE(pane->GetResultsView()->GetWindow()->GetPosition().y, boxes.back()->GetRect().GetBottom());

  // The field restriction beside the results.
  pane->SetSize(800, 400);
  Press(pane->GetFieldsButton(), wxEVT_BUTTON, SearchPaneId(ID_SEARCH_FIELDS));
  EXPECT_TRUE(pane->GetFieldList()->IsShown());
  EXPECT_EQ(350, pane->GetFieldList()->GetSize().x);
  EXPECT_EQ(wxT("Fie&ld restriction >"), pane->GetFieldsButton()->GetLabel());
  // Its label in a translation's words, each way.
  {
    const testsupport::tcScopedTranslation german(
        {{"SEARCH_FIELD_RESTRICTION_SHOW", L"&Felder <"}, {"SEARCH_FIELD_RESTRICTION_HIDE", L"&Felder >"}});
    for (const wxString& shown : {wxString("&Felder <"), wxString("&Felder >")}) {
      Press(pane->GetFieldsButton(), wxEVT_BUTTON, SearchPaneId(ID_SEARCH_FIELDS));
      EXPECT_EQ(shown, pane->GetFieldsButton()->GetLabel());
    }
  }
  EXPECT_TRUE(pane->GetFieldList()->IsShown());

  // What the user sees at the end: the breakdown of a search beside the
  // field restriction (one picture: the display does not repaint for a
  // second one within a test).
  w->GetNotebook()->SetSelection(2);
  w->SetSize(w->GetSize().x + 1, w->GetSize().y);
  w->UpdateLayout();
  w->Search().DoSearch(wxT("language"), true);
  uitest::Screenshot(s.frame, "search_pane_breakdown.png");
}

// The pane's search is the window's command "section.search": its button
// (and the box's icon) is enabled as the rule says (a text to search for)
// and follows the typing; run by name on the window, as a script or the
// stress tester runs it, it searches the box's text; with nothing to search
// for it is refused and nothing runs.
TEST(SearchPane, TheSearchIsTheWindowsCommand) {
  tsSampleInMainWindow s;
  CSection* w = s.window;
  ASSERT_NE(nullptr, w);
  tcServiceDoubles doubles;
  CSearch* pane = tShownSearchPane(w);
  ASSERT_NE(nullptr, pane);
  tcCommandRegistry& registry = tCommands();
  ASSERT_NE(nullptr, registry.Find("section.search"));
  auto run = [w, &registry] {
    tcSectionChoosingScope on(w);
    return registry.Run("section.search");
  };
  wxWindow* button = pane->FindWindow(SearchPaneId(ID_SEARCH_BUTTON));
  wxWindow* icon = pane->FindWindow(SearchPaneId(ID_SEARCH_ICON));
  ASSERT_TRUE(button && icon);

  pane->GetTextCtrl()->SetValue(wxT(""));  // as the user empties the box
  EXPECT_FALSE(button->IsEnabled()) << "nothing to search for";
  EXPECT_FALSE(icon->IsEnabled());
  EXPECT_EQ(teCommandRun::NotEnabled, run());
  EXPECT_TRUE(w->Search().LastSearchText().empty()) << "a refused search ran";

  pane->GetTextCtrl()->SetValue(wxT("language"));  // as the user types
  EXPECT_TRUE(button->IsEnabled()) << "the button did not follow the typing";
  EXPECT_TRUE(icon->IsEnabled());
  EXPECT_EQ(teCommandRun::Ran, run());
  EXPECT_EQ(L"language", w->Search().LastSearchText());
  EXPECT_EQ(3, w->Search().LastResults().m_nEntriesFound);

  // The button and Enter run it too; a quick-set that sets the text
  // enables the button.
  pane->GetTextCtrl()->SetValue(wxT("folder"));
  Press(button, wxEVT_BUTTON, SearchPaneId(ID_SEARCH_BUTTON));
  EXPECT_EQ(L"folder", w->Search().LastSearchText());
  pane->GetTextCtrl()->SetValue(wxT("term"));
  Press(pane->GetTextCtrl(), wxEVT_TEXT_ENTER, SearchPaneId(ID_SEARCH_TEXT));
  EXPECT_EQ(L"term", w->Search().LastSearchText());
  pane->GetTextCtrl()->SetValue(wxT(""));
  ASSERT_FALSE(button->IsEnabled());
  for (int q = 0; q < 27; ++q) {
    pane->ApplyQuickset(q);
    if (!pane->GetSearchText().empty()) break;
  }
  ASSERT_FALSE(pane->GetSearchText().empty()) << "no quick-set sets a text";
  EXPECT_TRUE(button->IsEnabled()) << "the button did not follow the quick-set's text";
}

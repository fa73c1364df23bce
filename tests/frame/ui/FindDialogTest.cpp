// The find dialog's settings, modes and reaction to document events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>

#include "FrameTestFixture.h"
#include "app/SectionWindowOps.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "section/ui/Section.h"
#include "support/LogCapture.h"
#include "support/WxTestEnvironment.h"

namespace {

class FindDialogTest : public FrameTestFixture {
 protected:
  // The preference store lives for the whole run: every test starts from
  // the dialog's defaults and leaves them behind.
  void SetUp() override {
    FrameTestFixture::SetUp();
    Defaults();
  }
  void TearDown() override {
    Defaults();
    FrameTestFixture::TearDown();
  }
  static void Defaults() {
    tOptions()->SetInt(L"/Find", L"SearchMode", 0);
    tOptions()->SetInt(L"/Find", L"FilterMode", 0);
    tOptions()->SetBool(L"/Find", L"UseFilters", false);
    tOptions()->SetBool(L"/Find", L"RegularExpression", false);
    tOptions()->SetBool(L"/Find", L"WholeWordOnly", false);
    tOptions()->SetBool(L"/Find", L"CaseSensitive", true);
  }
  CDlgSearchAndReplace* Open(bool replace) {
    frame->ToolWindows().OpenFindDialog(replace ? 1 : 0);
    return dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  }
  void Press(wxWindow* dialog, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    dialog->GetEventHandler()->ProcessEvent(e);
  }
  void Menu(wxWindow* dialog, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    dialog->GetEventHandler()->ProcessEvent(e);
  }
  void Tick(wxWindow* dialog, int id, bool on) {
    wxCheckBox* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
    ASSERT_NE(box, nullptr);
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, id);
    e.SetInt(on ? 1 : 0);
    e.SetEventObject(box);
    dialog->GetEventHandler()->ProcessEvent(e);
  }
};

TEST_F(FindDialogTest, StoredSearchModeOutOfRangeOpensDefaultAndThreeOpensCompare) {
  frame->Documents().OpenDocument(sample, true, true);
  // 7 matches no mode, so both the mode choice and the notebook have to fall back to index 0.
  tOptions()->SetInt(L"/Find", L"SearchMode", 7);
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(0, d->GetModeChoice()->GetSelection());
  EXPECT_EQ(0, d->GetNotebook()->GetSelection());
  EXPECT_FALSE(d->IsReplaceMode());
  EXPECT_EQ(nullptr, d->FindWindow(FindDialogId(ID_FIND_REPLACE))) << "find mode has no replace buttons";

  tOptions()->SetInt(L"/Find", L"SearchMode", 3);
  // The pointer is fetched again because the dialog is opened anew, this time for replacing. Mode
  // and page numbers differ: stored mode 3 selects choice 3 but notebook page 2.
  d = Open(true);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(2, d->GetNotebook()->GetSelection());
  EXPECT_EQ(3, d->GetModeChoice()->GetSelection());
  EXPECT_FALSE(d->FindWindow(FindDialogId(ID_FIND_REPLACE))->IsEnabled()) << "no replacing in compare mode";
}

// The XML mode searches the XML view: choosing the mode shows it, another
// mode leaves it, and closing the dialog in the XML mode leaves it too. The
// view is Toggle XML view's, run as the user's choice of the mode.
TEST_F(FindDialogTest, TheXMLModeShowsTheXMLViewUntilTheDialogLeavesIt) {
  frame->Documents().OpenDocument(sample, true, true);
  tsCoreSwitches& switches = tApp()->Switches();
  const bool was = switches.bPreviewShowXML;
  switches.bPreviewShowXML = false;
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  auto choose = [d](int mode) {
    d->GetModeChoice()->SetSelection(mode);
    wxCommandEvent e(wxEVT_CHOICE, FindDialogId(ID_FIND_MODE));
    e.SetInt(mode);
    e.SetEventObject(d->GetModeChoice());
    d->GetEventHandler()->ProcessEvent(e);
    return uitest::RunPosted();
  };
  const struct {
    int mode;
    bool xml;
  } steps[] = {{FINDMODE_XML, true}, {FINDMODE_XML, true}, {FINDMODE_FIELDS, false}, {FINDMODE_XML, true}};
  for (const auto& step : steps) {
    ASSERT_TRUE(choose(step.mode)) << step.mode;
    EXPECT_EQ(step.xml, switches.bPreviewShowXML) << "mode " << step.mode;
  }
  d->Close(true);
  ASSERT_TRUE(uitest::RunPosted());
  EXPECT_FALSE(switches.bPreviewShowXML) << "the dialog left the XML view on";
  switches.bPreviewShowXML = was;
}

TEST_F(FindDialogTest, FilterModeTicksUseFilters) {
  frame->Documents().OpenDocument(sample, true, true);
  tOptions()->SetBool(L"/Find", L"UseFilters", false);
  CDlgSearchAndReplace* d = Open(true);
  ASSERT_NE(d, nullptr);
  Tick(d, FindDialogId(ID_FIND_FILTERMODE), true);
  EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d->FindWindow(FindDialogId(ID_FIND_USEFILTERS)))->GetValue());
  EXPECT_EQ(2u, tOptions()->GetInt(L"/Find", L"FilterMode", 0));
  EXPECT_TRUE(tOptions()->GetBool(L"/Find", L"UseFilters", false));
  Tick(d, FindDialogId(ID_FIND_FILTERMODE), false);
  EXPECT_EQ(0u, tOptions()->GetInt(L"/Find", L"FilterMode", 9));
  EXPECT_TRUE(tOptions()->GetBool(L"/Find", L"UseFilters", false)) << "use filters stays on";
}

// The show-hidden-fields box sets the program's switch both ways.
TEST_F(FindDialogTest, ShowHiddenFieldsBoxSetsTheSwitch) {
  frame->Documents().OpenDocument(sample, true, true);
  const bool before = tApp()->Switches().bPreviewShowAllFieldsDuringFind;
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  wxWindow* box = d->GetControlMap().GetControl(L"OptionShowAllFieldsDuringFind");
  ASSERT_NE(box, nullptr);
  // Goes to the opposite state first and then back: with the switch off at the start, it ticks on,
  // then off. The program-wide switch thus ends as it was found.
  for (const bool on : {!before, before}) {
    Tick(d, box->GetId(), on);
    EXPECT_EQ(on, tApp()->Switches().bPreviewShowAllFieldsDuringFind);
  }
}

TEST_F(FindDialogTest, OwnEntryChangeKeepsTheMatchOthersResetIt) {
  frame->Documents().OpenDocument(sample, true, true);
  CDlgSearchAndReplace* d = Open(true);
  ASSERT_NE(d, nullptr);
  d->GetFindCtrl()->SetValue(L"term");
  ASSERT_TRUE(d->DoFind());
  tcEntry* entry = d->GetEngine().pMatchEntry;
  ASSERT_NE(entry, nullptr);
  // The first argument names the sender. The dialog's own change has to be tried first, because
  // the one from elsewhere clears the match and the highlights that this step needs.
  Evt_EntryChanged.Trigger(d, entry);
  EXPECT_EQ(entry, d->GetEngine().pMatchEntry) << "the dialog's own change";
  EXPECT_FALSE(tFindHighlights().empty());
  Evt_EntryChanged.Trigger(nullptr, entry);
  EXPECT_EQ(nullptr, d->GetEngine().pMatchEntry) << "another window's change";
  EXPECT_EQ(-1, d->GetEngine().nSection);
  EXPECT_TRUE(tFindHighlights().empty());
}

TEST_F(FindDialogTest, RecentTextsSurviveTheDialog) {
  frame->Documents().OpenDocument(sample, true, true);
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  d->GetFindCtrl()->SetValue(L"concept");
  // The result is not checked, since only the remembered text matters here, not whether the sample
  // holds the word.
  d->DoFind();
  wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
  d->GetEventHandler()->ProcessEvent(close);
  // Opened again after the cancel, so the old pointer is replaced before anything is read from it.
  d = Open(false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(L"concept", d->GetFindCtrl()->GetValue().ToStdWstring()) << "the most recent text, ready to search";
  EXPECT_EQ(L"concept", d->GetEngine().sLiveFind);
}

TEST_F(FindDialogTest, TagAllTagsTheMatchingEntriesAndUntagAllClearsThem) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  tcEntry* other = nullptr;  // an entry without "term", tagged by hand
  // Stops at the first entry whose XML lacks "term" in lower case, which is enough because the
  // search is case-sensitive by default.
  for (int i = 0; i < section->GetNumEntries() && !other; ++i)
    if (section->GetEntry(i)->GenerateXMLChildren(false).find(L"term") == std::wstring::npos)
      other = section->GetEntry(i);
  ASSERT_NE(other, nullptr);
  // Tagged before the dialog is used, so that untagging can be seen to spare entries that don't
  // match.
  w->Tags().Tag(other);
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  d->GetFindCtrl()->SetValue(L"term");
  Press(d, FindDialogId(ID_FIND_TAG));
  // The count includes the entry tagged by hand, so at least two more come from the search.
  EXPECT_GE(w->Tags().GetNumTagged(), 3u);
  EXPECT_TRUE(w->Tags().IsTagged(section->GetEntry(0)));
  Press(d, FindDialogId(ID_FIND_UNTAG));
  EXPECT_EQ(1u, w->Tags().GetNumTagged()) << "the other entry's tag stays";
  EXPECT_TRUE(w->Tags().IsTagged(other));
}

// Filter + and Filter - narrow the filter the window has applied: Filter +
// shows the entries that pass it and match, Filter - those that pass it and
// do not; a second press narrows the first one's result again. The applied
// filter here is the pane's own, built of two ticked conditions, which
// stays whole inside the narrowed one (the pane's Apply shows it again).
// Without an applied filter Filter + shows every match.
TEST_F(FindDialogTest, FilterPlusAndMinusNarrowTheAppliedFilter) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  auto rows = [w] {
    std::set<uint32_t> ids;
    for (int i = 0; i < w->Model().List().NumRows(); ++i)
      if (tcEntry* e = w->Model().List().RowEntry(i)) ids.insert(e->GetID());
    return ids;
  };
  const std::set<uint32_t> all = rows();
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  d->GetFindCtrl()->SetValue(L"term");
  Press(d, FindDialogId(ID_FIND_FILTER_REVEAL));
  const std::set<uint32_t> matching = rows();
  ASSERT_GE(matching.size(), 2u);
  std::set<uint32_t> others;
  std::set_difference(all.begin(), all.end(), matching.begin(), matching.end(), std::inserter(others, others.end()));
  ASSERT_FALSE(others.empty()) << "every entry holds the find text";
  w->Filters().UnapplyFilterIfAny();
  ASSERT_EQ(all, rows());

  // The pane's filter: two matching entries or one other.
  const uint32_t m1 = *matching.begin(), m2 = *std::next(matching.begin()), o = *others.begin();
  tcFilter* a = new tcFilterEntrySetID(std::set<uint32_t>{m1, o});
  tcFilter* b = new tcFilterEntrySetID(std::set<uint32_t>{m2});
  ASSERT_TRUE(w->Filters().AddTemporaryUserFilter(a));
  ASSERT_TRUE(w->Filters().AddTemporaryUserFilter(b));
  auto applyEither = [&] {
    w->Filters().DoResetFilter();
    w->Filters().TickCondition(a, true, true);
    w->Filters().TickCondition(b, true, true);
    w->Filters().SetModes(1, 0);
    w->Filters().ApplyFilter();
    return rows();
  };
  ASSERT_EQ((std::set<uint32_t>{m1, m2, o}), applyEither());

  struct {
    int button;
    std::set<uint32_t> shown;
  } presses[] = {{ID_FIND_FILTER_REVEAL, {m1, m2}}, {ID_FIND_FILTER_HIDE, {o}}};
  for (const auto& p : presses) {
    applyEither();
    Press(d, FindDialogId(p.button));
    EXPECT_EQ(p.shown, rows()) << p.button << ": the applied filter was not narrowed";
    w->Filters().ApplyFilter();
    EXPECT_EQ(p.shown, rows()) << p.button << ": the pane's Apply shows another filter";
  }
  // Filter - after Filter +: the matches of the matches are taken away.
  w->Filters().UnapplyFilterIfAny();
  Press(d, FindDialogId(ID_FIND_FILTER_REVEAL));
  ASSERT_EQ(matching, rows());
  Press(d, FindDialogId(ID_FIND_FILTER_HIDE));
  EXPECT_TRUE(rows().empty()) << "Filter - did not keep the filter of Filter +";
  w->Filters().UnapplyFilterIfAny();
  EXPECT_EQ(all, rows());
}

// With Bulk ticked, Find next finds each line of a find text of several
// lines (as the text overlay gives them) on its own and selects the entry
// of the first match; the lines together are no text any entry holds.
TEST_F(FindDialogTest, BulkFindNextFindsEachLineOnItsOwn) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  CDlgSearchAndReplace* d = Open(true);
  ASSERT_NE(d, nullptr);
  d->GetFindCtrl()->SetValue(L"no such words\nterm");
  ASSERT_EQ(L"no such words\nterm", d->GetEngine().sLiveFind);
  EXPECT_FALSE(d->DoFind()) << "without Bulk the two lines are one text";
  Tick(d, FindDialogId(ID_FIND_BULK), true);
  ASSERT_TRUE(d->DoFind());
  tcEntry* found = d->GetEngine().pMatchEntry;
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found->GenerateXMLChildren(false).find(L"term"), std::wstring::npos);
  EXPECT_EQ(found, tSectionOps(w)->GetSelectedEntry()) << "the entry of the match is selected";
  EXPECT_FALSE(tFindHighlights().empty());
  uitest::Screenshot(d, "find-bulk-next.png");
  Tick(d, FindDialogId(ID_FIND_BULK), false);
}

TEST_F(FindDialogTest, QuickSets) {
  frame->Documents().OpenDocument(sample, true, true);
  tOptions()->SetBool(L"/Find", L"RegularExpression", true);
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  d->GetFindCtrl()->SetValue(L"term");
  ASSERT_TRUE(d->DoFind());
  // "Reset settings" only switches options off: the text and the match stay.
  Menu(d, FindDialogId(ID_FIND_QUICKSET_RESET));
  EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d->FindWindow(FindDialogId(ID_FIND_REGEX)))->GetValue());
  EXPECT_FALSE(tOptions()->GetBool(L"/Find", L"RegularExpression", true));
  EXPECT_EQ(L"term", d->GetFindCtrl()->GetValue().ToStdWstring());
  EXPECT_NE(nullptr, d->GetEngine().pMatchEntry);
  // "Empty field" brings its own text: the match is reset.
  Menu(d, FindDialogId(ID_FIND_QUICKSET_FIRST) + 12);
  EXPECT_NE(L"term", d->GetFindCtrl()->GetValue().ToStdWstring());
  EXPECT_EQ(nullptr, d->GetEngine().pMatchEntry);
  EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d->FindWindow(FindDialogId(ID_FIND_REGEX)))->GetValue());
  tOptions()->SetBool(L"/Find", L"RegularExpression", false);
}

// The actions on the document are the dialog's commands: each button is
// enabled as its command's rule says (tagging and filtering with a find
// text, filtering not with the filter mode of nodes, replacing not in the
// compare mode), the buttons run them on the dialog, a script can name
// them in its scope, and they go with the dialog.
TEST_F(FindDialogTest, TheActionButtonsRunTheDialogsCommands) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  CDlgSearchAndReplace* d = Open(true);
  ASSERT_NE(d, nullptr);
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* name;
    int button;
  } commands[] = {{"find.replace", ID_FIND_REPLACE},     {"find.replace_all", ID_FIND_REPLACEALL},
                  {"find.tag_all", ID_FIND_TAG},         {"find.untag_all", ID_FIND_UNTAG},
                  {"find.filter_reveal", ID_FIND_FILTER_REVEAL}, {"find.filter_hide", ID_FIND_FILTER_HIDE}};
  for (const auto& c : commands) ASSERT_NE(registry.Find(c.name), nullptr) << c.name;
  auto enabled = [d](int button) {
    wxWindow* b = d->FindWindow(FindDialogId(button));
    return b && b->IsEnabled();
  };
  // With nothing to find every action is greyed, Replace and Replace all
  // as well, and a run by name does nothing.
  d->GetFindCtrl()->SetValue(L"");
  for (int button : {ID_FIND_TAG, ID_FIND_UNTAG, ID_FIND_FILTER_REVEAL, ID_FIND_FILTER_HIDE, ID_FIND_REPLACE,
                     ID_FIND_REPLACEALL, ID_FIND_NEXT})
    EXPECT_FALSE(enabled(button)) << button << ": nothing to find";
  {
    tcCommandRegistry::tcTargetScope on(registry, d);
    for (const char* name : {"find.tag_all", "find.replace", "find.replace_all", "find.next"})
      EXPECT_EQ(registry.Run(name), teCommandRun::NotEnabled) << name;
  }
  EXPECT_EQ(d->GetEngine().pMatchEntry, nullptr) << "a run with nothing to find found something";
  EXPECT_FALSE(w->GetDocument()->IsDirty()) << "a run with nothing to find changed the document";
  d->GetFindCtrl()->SetValue(L"term");
  for (int button : {ID_FIND_TAG, ID_FIND_UNTAG, ID_FIND_FILTER_REVEAL, ID_FIND_FILTER_HIDE, ID_FIND_REPLACE, ID_FIND_REPLACEALL})
    EXPECT_TRUE(enabled(button)) << button;
  Tick(d, FindDialogId(ID_FIND_FILTERMODE), true);
  EXPECT_FALSE(enabled(ID_FIND_FILTER_REVEAL)) << "no filter of entries with the filter mode of nodes";
  EXPECT_TRUE(enabled(ID_FIND_TAG));
  Tick(d, FindDialogId(ID_FIND_FILTERMODE), false);
  Tick(d, FindDialogId(ID_FIND_USEFILTERS), false);
  EXPECT_TRUE(enabled(ID_FIND_FILTER_REVEAL));

  Press(d, FindDialogId(ID_FIND_TAG));
  EXPECT_GE(w->Tags().GetNumTagged(), 2u) << "the button did not run its command";
  {
    tcCommandRegistry::tcTargetScope on(registry, d);
    EXPECT_EQ(registry.Run("find.untag_all"), teCommandRun::Ran);
    EXPECT_EQ(0u, w->Tags().GetNumTagged());
    EXPECT_EQ(registry.Run("find.replace"), teCommandRun::Ran);
    EXPECT_NE(d->GetEngine().pMatchEntry, nullptr) << "Replace with nothing to replace finds the next match";
  }
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("find.tag_all") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

// Find next (its button and Enter in the find text) and List all matching
// values are the dialog's commands too: the button, the key and a run by
// name do the same (the next match found; the list of matches handed to
// the desktop), and with no text to find both are greyed and do nothing.
TEST_F(FindDialogTest, FindNextAndMatchesAreTheDialogsCommands) {
  frame->Documents().OpenDocument(sample, true, true);
  CDlgSearchAndReplace* d = Open(false);
  ASSERT_NE(d, nullptr);
  tcCommandRegistry& registry = tCommands();
  for (const char* name : {"find.next", "find.matches"}) {
    const tsCommand* command = registry.Find(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_FALSE(tCommandLabel(*command).empty()) << name;
    EXPECT_FALSE(tCommandHelp(*command).empty()) << name;
  }
  auto enabled = [d](int button) {
    wxWindow* b = d->FindWindow(FindDialogId(button));
    return b && b->IsEnabled();
  };
  auto byName = [&](const char* name) {
    tcCommandRegistry::tcTargetScope on(registry, d);
    return registry.Run(name);
  };
  // The list goes to the desktop's handler, which starts nothing here: the
  // log tells each list handed to it.
  tcLogCapture log;
  tSetShellNoUserInteraction(true);
  const std::string handed = "ShellExecute (not started, no user interaction): ";
  auto lists = [&] {
    std::vector<std::string> paths;
    const std::string text = log.Text();
    for (size_t at = text.find(handed); at != std::string::npos; at = text.find(handed, at + 1)) {
      const size_t from = at + handed.size();
      paths.push_back(text.substr(from, text.find_first_of(" \n", from) - from));
    }
    return paths;
  };
  auto listed = [&] { return lists().size(); };
  const struct {
    const char* route;
    int button;
    std::function<void()> run;
    // Whether the route did what the command does.
    bool matches;
  } routes[] = {
      {"Find next's button", ID_FIND_NEXT, [&] { Press(d, FindDialogId(ID_FIND_NEXT)); }, false},
      {"Enter in the find text", ID_FIND_NEXT,
       [&] {
         wxCommandEvent enter(wxEVT_TEXT_ENTER, FindDialogId(ID_FIND_TEXT));
         d->GetEventHandler()->ProcessEvent(enter);
       },
       false},
      {"find.next by name", ID_FIND_NEXT, [&] { EXPECT_EQ(byName("find.next"), teCommandRun::Ran); }, false},
      {"the matches' button", ID_FIND_MATCHES, [&] { Press(d, FindDialogId(ID_FIND_MATCHES)); }, true},
      {"find.matches by name", ID_FIND_MATCHES, [&] { EXPECT_EQ(byName("find.matches"), teCommandRun::Ran); }, true},
  };
  for (const auto& r : routes) {
    d->GetFindCtrl()->SetValue(L"");
    d->GetFindCtrl()->SetValue(L"term");
    ASSERT_EQ(d->GetEngine().pMatchEntry, nullptr) << r.route;
    EXPECT_TRUE(enabled(r.button)) << r.route;
    const size_t before = listed();
    r.run();
    if (r.matches) {
      EXPECT_EQ(listed(), before + 1) << r.route << ": no list of matches";
    } else {
      EXPECT_NE(d->GetEngine().pMatchEntry, nullptr) << r.route << ": no match found";
      EXPECT_EQ(listed(), before) << r.route;
    }
  }
  d->GetFindCtrl()->SetValue(L"");
  const size_t before = listed();
  for (const auto& r : routes) {
    EXPECT_FALSE(enabled(r.button)) << r.route << ": nothing to find";
    if (r.route[0] == 'f') continue;
    r.run();
  }
  EXPECT_EQ(byName("find.next"), teCommandRun::NotEnabled);
  EXPECT_EQ(byName("find.matches"), teCommandRun::NotEnabled);
  EXPECT_EQ(d->GetEngine().pMatchEntry, nullptr) << "found with nothing to find";
  EXPECT_EQ(listed(), before) << "listed with nothing to find";
  tSetShellNoUserInteraction(false);
  for (const std::string& path : lists()) {
    EXPECT_NE(path.find("zvM"), std::string::npos) << path;
    wxRemoveFile(wxString::FromUTF8(path));
  }
}

}  // namespace

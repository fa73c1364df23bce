// The statistics pages of a section window on the sample termbase: the
// plain and extended main pages, the sort switch, and a filter link that
// narrows the entry list.
#include <gtest/gtest.h>

#include "common/CommandRegistry.h"

#include "common/FileTargets.h"
#include "common/Services.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/Interface.h"
#include "section/ui/SectionLinks.h"
#include "statistics/StatisticsView.h"
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <unistd.h>

#include "support/HtmlViewText.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/WxTestEnvironment.h"
#include "../../section/ui/SampleInMainWindow.h"

namespace {
const auto* const g_envStatisticsWindowTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

}  // namespace

TEST(StatisticsWindow, MainPagesAndAFilterLink) {
  tcTestContext context;
  context.UseDataFolder(tSourceDataFolder());
  wxLog* oldLog = wxLog::SetActiveTarget(new wxLogStderr);
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Statistics().HasFigures()) << "no statistics page yet";
  tcDocument* doc = w->GetDocument();
  tcLanguage* section = static_cast<tcLanguage*>(w->GetSectionNode());

  w->Statistics().ShowStatistics(false);
  std::string page = w->Preview().GetPreviewPage();
  EXPECT_NE(std::string::npos, page.find("plov://STATS_SAVE/"));
  EXPECT_NE(std::string::npos, page.find("plov://STATS_CHILDPARENT/"));
  EXPECT_NE(std::string::npos, page.find("a.tCmd {"));  // the statistics style sheet
  EXPECT_EQ(std::string::npos, page.find("href=\"#pach\""));
  EXPECT_FALSE(!w->Statistics().HasFigures());
  // What the user reads: translated texts, no catalog keys.
  const wxString shown = uitest::HtmlViewText(tShownPreview(w));
  EXPECT_NE(wxNOT_FOUND, shown.Find(L"Element\u00A0statistics")) << shown;
  EXPECT_NE(wxNOT_FOUND, shown.Find("Number of nodes")) << shown;
  EXPECT_EQ(wxNOT_FOUND, shown.Find("STATISTICS_")) << shown;
  uitest::Screenshot(sample.frame, "statistics-main.png", 4000);

  // The count header switches to sorting by count and back.
  EXPECT_TRUE(w->DispatchLink(L"plov://STATS_EXTENDED:1/", false));
  EXPECT_EQ(1, w->Statistics().StatsFlag());
  page = w->Preview().GetPreviewPage();
  EXPECT_NE(std::string::npos, page.find("href=\"#pach\""));
  EXPECT_NE(std::string::npos, page.find("plov://STATS_EXTENDED:0/"));
  EXPECT_NE(wxNOT_FOUND, uitest::HtmlViewText(tShownPreview(w)).Find("PARENT->CHILD"));
  uitest::Screenshot(sample.frame, "statistics-extended.png", 4000);
  EXPECT_TRUE(w->DispatchLink(L"plov://STATS:0/", false));
  EXPECT_EQ(0, w->Statistics().StatsFlag());

  // A field that only some entries fill: its filter link on the page
  // narrows the entry list to them.
  const int all = w->Model().List().NumRows();
  ASSERT_GT(all, 1);
  const tcDTD* dtd = doc->GetDTD();
  const tcElement* element = nullptr;
  const tcAttribute* attr = nullptr;
  int having = 0;
  for (int i = 0; i < dtd->GetNumElements() && !attr; ++i) {
    const tcElement* e = dtd->GetElement(i);
    for (int j = 0; j < e->GetNumAttributes() && !attr; ++j) {
      int n = 0;
      for (int k = 0; k < section->GetNumEntries(); ++k) {
        std::vector<tcNode*> nodes{section->GetEntry(k)};
        section->GetEntry(k)->GetAllDescendants(nodes);
        for (tcNode* node : nodes)
          if (node->GetElement() == e && tAttributeHasValue(node, e->GetAttribute(j))) {
            ++n;
            break;
          }
      }
      if (n > 0 && n < all) element = e, attr = e->GetAttribute(j), having = n;
    }
  }
  ASSERT_NE(nullptr, attr) << "the sample has no field that only some entries fill";
  const std::string link = tStrFormat8("plov://FILTER_ATTRIBUTE:%u,%u/", element->GetID(), attr->GetID());
  ASSERT_NE(std::string::npos, page.find(link));
  EXPECT_TRUE(w->DispatchLink(tFromUTF8(link), false));
  EXPECT_EQ(having, w->Model().List().NumRows());
  uitest::Screenshot(sample.frame, "statistics-attribute-filter.png", 1500);
  w->Filters().UnapplyFilterIfAny();
  EXPECT_EQ(all, w->Model().List().NumRows());

  // The details page of that element type, and its parent filter link.
  EXPECT_TRUE(w->DispatchLink(tStrFormat(L"plov://SHOW_DETAILS:%u/", element->GetID()), false));
  page = w->Preview().GetPreviewPage();
  EXPECT_NE(std::string::npos, page.find("(Parents of: "));
  EXPECT_NE(std::string::npos, page.find("Occurring Attribute Patterns"));
  const tcNode* parentNode = nullptr;
  for (int k = 0; k < section->GetNumEntries() && !parentNode; ++k) {
    std::vector<tcNode*> nodes;
    section->GetEntry(k)->GetAllDescendants(nodes);
    for (tcNode* node : nodes)
      if (node->GetElement() == element) {
        parentNode = node->GetParent();
        break;
      }
  }
  ASSERT_NE(nullptr, parentNode);
  const std::string parentLink =
      tStrFormat8("plov://FILTER_CHILD:%u,%u/", parentNode->GetElementTypeID(), element->GetID());
  ASSERT_NE(std::string::npos, page.find(parentLink));
  EXPECT_TRUE(w->DispatchLink(tFromUTF8(parentLink), false));
  EXPECT_TRUE(w->Filters().IsFiltered());
  w->Filters().UnapplyFilterIfAny();
  EXPECT_EQ(all, w->Model().List().NumRows());

  // The parent's child patterns: the exact set's link and the "part of the
  // set" one each make their own filter, the second keeping at least the
  // entries of the first.
  EXPECT_TRUE(w->DispatchLink(tStrFormat(L"plov://SHOW_DETAILS:%u/", parentNode->GetElementTypeID()), false));
  page = w->Preview().GetPreviewPage();
  const std::string sub = tStrFormat8("plov://FILTER_CHILD_PATTERN_SUB:%u,", parentNode->GetElementTypeID());
  const size_t at = page.find(sub);
  ASSERT_NE(std::string::npos, at) << "the details page has no child pattern of the parent";
  const std::string subLink = page.substr(at, page.find('"', at) - at);
  std::string exactLink = subLink;
  exactLink.erase(exactLink.find("_SUB"), 4);
  ASSERT_NE(std::string::npos, page.find(exactLink));
  EXPECT_TRUE(w->DispatchLink(tFromUTF8(exactLink), false));
  auto* exact = dynamic_cast<tcFilterChildPattern*>(w->Filters().GetCurrentFilter());
  ASSERT_NE(nullptr, exact);
  EXPECT_FALSE(exact->m_bSub);
  const int exactRows = w->Model().List().NumRows();
  EXPECT_GT(exactRows, 0);
  EXPECT_TRUE(w->DispatchLink(tFromUTF8(subLink), false));
  auto* part = dynamic_cast<tcFilterChildPattern*>(w->Filters().GetCurrentFilter());
  ASSERT_NE(nullptr, part);
  EXPECT_TRUE(part->m_bSub);
  EXPECT_GE(w->Model().List().NumRows(), exactRows);
  w->Filters().UnapplyFilterIfAny();

  // The child-values and sibling-patterns pages of that element type.
  EXPECT_TRUE(w->DispatchLink(tStrFormat(L"plov://SHOW_CHILD_VALUES:%u/", element->GetID()), false));
  page = w->Preview().GetPreviewPage();
  EXPECT_NE(std::string::npos, page.find("<h2 id=\"h5\">"));
  EXPECT_NE(std::string::npos, page.find("-&gt;(X)</b>"));
  // The same page asked for by element type through "ElementCommand", as the
  // element commands of other windows do.
  EXPECT_TRUE(w->DispatchLink(L"plov://STATS:0/", false));
  ASSERT_EQ(std::string::npos, w->Preview().GetPreviewPage().find("<h2 id=\"h5\">"));
  EXPECT_TRUE(ICallMethodInNamedInterface("ElementCommand", "ChildValuesFiltered", {std::to_wstring(element->GetID())}));
  EXPECT_NE(std::string::npos, w->Preview().GetPreviewPage().find("-&gt;(X)</b>"));
  EXPECT_TRUE(w->DispatchLink(tStrFormat(L"plov://SHOW_SIBLING_PATTERNS:%u/", element->GetID()), false));
  EXPECT_NE(std::string::npos, w->Preview().GetPreviewPage().find("(X)&lt;" + element->GetName8() + "&gt;"));

  // A text just before an instance gets a copy link on the left-sibling
  // values page; the link puts the value on the clipboard.
  const tcNode* instance = nullptr;
  for (int k = 0; k < section->GetNumEntries() && !instance; ++k) {
    std::vector<tcNode*> nodes;
    section->GetEntry(k)->GetAllDescendants(nodes);
    for (tcNode* node : nodes)
      if (node->GetElement() == element && node->GetParent()) instance = node;
  }
  ASSERT_NE(nullptr, instance);
  tcNode* parent = instance->GetParent();
  int index = 0;
  while (parent->GetChildren()[index] != instance) ++index;
  parent->InsertChild(doc->AllocateTextNodeWithValue(L"see, also"), index);
  EXPECT_TRUE(w->DispatchLink(tStrFormat(L"plov://SHOW_CHILD_VALUES_L:%u/", element->GetID()), false));
  page = w->Preview().GetPreviewPage();
  const size_t linkAt = page.find("plov://RUN_COMMAND/text.copy/");
  ASSERT_NE(std::string::npos, linkAt) << "no copy link on the child-values page";
  const std::wstring copyLink = tFromUTF8(page.substr(linkAt, page.find('"', linkAt) - linkAt));
  std::string command;
  std::vector<std::wstring> arguments;
  ASSERT_TRUE(tCommandOfLink(copyLink, command, arguments));
  ASSERT_EQ(1u, arguments.size());
  {
    // A clipboard that records what it is given; the main window's command
    // runs once the link's callback has returned.
    tcServiceDoubles doubles;
    EXPECT_TRUE(w->DispatchLink(copyLink, false));
    ASSERT_TRUE(uitest::PumpUntil([&doubles] { return doubles.clipboard->sets > 0; }, 10000)) << "nothing copied";
    ASSERT_EQ(1, doubles.clipboard->sets);
    const std::wstring& copied = doubles.clipboard->text;
    EXPECT_NE(std::wstring::npos, copied.find(L"textnode:\"see, also\"")) << copied;
    EXPECT_EQ(arguments[0], copied);
  }

  // The field distribution saved as a file reads in a browser of its own:
  // headless Chromium photographs it into the screenshots folder.
  {
    tcServiceDoubles doubles;  // the save dialog answers with a file
    const std::wstring file = sample.dir.wpath() + L"/StatsFieldDistribution.html";
    doubles.files->answers.push_back(file);
    tApp()->SetNoUserInteraction(false);
    EXPECT_TRUE(w->DispatchLink(L"plov://STATS_FIELD_DISTRIBUTION/", false));
    tApp()->SetNoUserInteraction(true);
    ASSERT_TRUE(wxFileName::FileExists(file)) << "the field distribution was not saved";
    EXPECT_TRUE(doubles.messages->shown.empty());
    if (access("/usr/bin/chromium", X_OK) == 0) {
      const std::string shot = std::string(NOMYRA_BINARY_DIR) + "/screenshots/statistics-field-distribution-chromium.png";
      std::remove(shot.c_str());
      const testsupport::ProgramOutput run = testsupport::RunProgramOutput(
          {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
           "--user-data-dir=" + tToUTF8(sample.dir.wpath()) + "/chromium", "--window-size=1100,700",
           "--screenshot=" + shot, "file://" + tToUTF8(file)},
          90);
      EXPECT_EQ(0, run.code) << run.err;
      EXPECT_TRUE(wxFileName::FileExists(shot) && wxFileName::GetSize(shot) > 5000) << "no picture";
    }
  }

  // The statistics text saved where a folder is: the user is told which
  // file and why, and the folder stays.
  {
    tcServiceDoubles doubles;
    const std::wstring folder = sample.dir.wpath();
    doubles.files->answers.push_back(folder);
    tApp()->SetNoUserInteraction(false);
    EXPECT_TRUE(w->DispatchLink(L"plov://STATS_SAVE/", false));
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(1u, doubles.messages->shown.size());
    EXPECT_EQ(tCouldNotSaveText(folder, L"The name " + folder +
                                            L" is a folder, not a file."),
              doubles.messages->shown[0].text);
    EXPECT_TRUE(wxFileName::DirExists(folder));
  }

  // A popup page leaves the window's page as it is.
  const std::string before = w->Preview().GetPreviewPage();
  EXPECT_TRUE(w->DispatchLink(L"plov://STATS_LUA/", false));
  EXPECT_EQ(before, w->Preview().GetPreviewPage());
  w->Refreshes().DoIdleWork();
  delete wxLog::SetActiveTarget(oldLog);
}

// Each link of the statistics view's pages is a declared command of the
// window's pages: the click and a run of the command by name on the window
// show the same page (in the window's view or as a popup); an argument
// that is not of the page's shape shows nothing and the run is refused.
TEST(StatisticsWindow, EveryPageLinkIsADeclaredCommandOfTheWindow) {
  tcTestContext context;
  context.UseDataFolder(tSourceDataFolder());
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  tcServiceDoubles doubles;
  tcCommandRegistry& registry = tCommands();
  tcLanguage* section = static_cast<tcLanguage*>(w->GetSectionNode());
  ASSERT_GT(section->GetNumEntries(), 0);
  const std::wstring id = std::to_wstring(section->GetEntry(0)->GetElementTypeID());
  // What a link showed: the window's page, and the popups since.
  struct tsShown {
    std::string page;
    std::vector<std::wstring> popups;
    int rows;
    bool filtered;
    bool operator==(const tsShown& o) const {
      return page == o.page && popups == o.popups && rows == o.rows && filtered == o.filtered;
    }
  };
  auto baseline = [&] {
    w->Filters().UnapplyFilterIfAny();
    EXPECT_TRUE(w->DispatchLink(L"plov://STATS:0/", false));
    doubles.html->popups.clear();
  };
  auto shown = [&] {
    tsShown s{w->Preview().GetPreviewPage(), {}, w->Model().List().NumRows(), w->Filters().GetCurrentFilter() != nullptr};
    for (const auto& p : doubles.html->popups) s.popups.push_back(p.html);
    return s;
  };
  baseline();
  const tsShown plain = shown();
  // A page's first link that begins so, as the page writes it (not of the
  // totals' row, "0,0").
  auto linkOf = [](const std::string& page, const std::string& begin) {
    for (size_t at = page.find(begin); at != std::string::npos; at = page.find(begin, at + 1)) {
      const std::string link = page.substr(at, page.find('"', at) - at);
      if (link.find(":0,0/") == std::string::npos) return tFromUTF8(link);
    }
    return std::wstring();
  };
  // The values of an element type's attribute, and a child-parent filter.
  ASSERT_TRUE(w->DispatchLink(L"plov://STATS_EXTENDED:0/", false));
  const std::string extended = w->Preview().GetPreviewPage();
  const std::wstring valuesLink = linkOf(extended, "plov://SHOW_VALUES:");
  const std::wstring charactersLink = linkOf(extended, "plov://SHOW_CHARACTERS:");
  ASSERT_TRUE(w->DispatchLink(L"plov://STATS_CHILDPARENT/", false));
  const std::wstring filterLink = linkOf(w->Preview().GetPreviewPage(), "plov://FILTER_CHILD_SECTION:");
  ASSERT_FALSE(valuesLink.empty());
  ASSERT_FALSE(charactersLink.empty());
  ASSERT_FALSE(filterLink.empty());

  const struct {
    std::wstring link;
    const char* command;
  } cases[] = {
      {L"plov://SHOW_DETAILS:" + id + L"/", "link.show_details"},
      {L"plov://SHOW_DETAILS:-1/", "link.show_details"},
      {L"plov://SHOW_SIBLING_PATTERNS:" + id + L"/", "link.show_sibling_patterns"},
      {L"plov://SHOW_CHILD_VALUES:" + id + L"/", "link.show_child_values"},
      {L"plov://SHOW_CHILD_VALUES_L:" + id + L"/", "link.show_child_values_l"},
      {L"plov://SHOW_CHILD_VALUES_R:" + id + L"/", "link.show_child_values_r"},
      {L"plov://SHOW_CHILD_VALUES_BETWEEN:" + id + L"/", "link.show_child_values_between"},
      {L"plov://FILTERED_SHOW_CHILD_VALUES:" + id + L"/", "link.filtered_show_child_values"},
      {valuesLink, "link.show_values"},
      {charactersLink, "link.show_characters"},
      {L"plov://STATS_LUA/", "link.stats_lua"},
      {L"plov://STATS_DOC_FONTS/", "link.stats_doc_fonts"},
      {L"plov://STATS_DOC_MEMORY_USAGE/", "link.stats_doc_memory_usage"},
      {L"plov://STATS_CHILDPARENT/", "link.stats_childparent"},
      {L"plov://STATS_ENTITIES/", "link.stats_entities"},
      {filterLink, "link.filter_child_section"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    // The page's word is its command's, whole.
    std::wstring word, argument;
    ASSERT_TRUE(tSplitPageLink(c.link, word, argument));
    EXPECT_EQ(LINK_UNKNOWN, tParseLink(c.link).word) << "a word of the window's table too";
    const tsCommand* command = registry.FindLink(kSectionLinksPage, word);
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(c.command, command->name);
    EXPECT_FALSE(tCommandLabel(*command).empty());
    EXPECT_FALSE(tCommandHelp(*command).empty());
    baseline();
    EXPECT_TRUE(w->DispatchLink(c.link, false));
    const tsShown clicked = shown();
    EXPECT_FALSE(clicked == plain) << "the link showed nothing";
    baseline();
    {
      tcCommandRegistry::tcTargetScope on(registry, w, true);
      EXPECT_EQ(teCommandRun::Ran, registry.Run(c.command, tsCommandArguments({argument}), true));
    }
    EXPECT_TRUE(shown() == clicked) << "the run by name showed another page";
  }
  const struct {
    const wchar_t* link;
    const char* command;
  } bad[] = {
      {L"plov://SHOW_DETAILS:abc/", "link.show_details"},
      {L"plov://SHOW_DETAILS:/", "link.show_details"},
      {L"plov://SHOW_CHILD_VALUES:5x/", "link.show_child_values"},
      {L"plov://SHOW_VALUES:1,2,3/", "link.show_values"},
      {L"plov://STATS_LUA:5/", "link.stats_lua"},
      {L"plov://FILTER_CHILD_SECTION:0,1/", "link.filter_child_section"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(tToUTF8(c.link));
    baseline();
    EXPECT_TRUE(w->DispatchLink(c.link, false));
    EXPECT_TRUE(shown() == plain) << "a link of bad arguments showed a page";
    tcCommandRegistry::tcTargetScope on(registry, w, true);
    std::wstring word, argument;
    ASSERT_TRUE(tSplitPageLink(c.link, word, argument));
    EXPECT_EQ(teCommandRun::Refused, registry.Run(c.command, tsCommandArguments({argument}), true));
    EXPECT_TRUE(shown() == plain);
  }
  // A link that only begins with a page's word is no link of that page: it
  // shows nothing, nor the page of the shorter word.
  for (const wchar_t* longer : {L"plov://STATSX:1/", L"plov://STATS_EXTENDEDX:0/", L"plov://SHOW_DETAILSX:-1/",
                                L"plov://STATS_LUAX/", L"plov://SHOW_CHILD_VALUES_LX:1/", L"plov://STATS_SAVEX/"}) {
    baseline();
    EXPECT_TRUE(w->DispatchLink(longer, false)) << tToUTF8(longer);
    EXPECT_TRUE(shown() == plain) << tToUTF8(longer);
  }
  // Another page's words are none of the window's.
  for (const wchar_t* other : {L"plov://tCopyUTF32CharToClipboard(65)", L"plov://DOCOMMAND/F6", L"plov://OPEN_RECENT/x"}) {
    baseline();
    EXPECT_TRUE(w->DispatchLink(other, false)) << tToUTF8(other);
    EXPECT_TRUE(shown() == plain) << tToUTF8(other);
  }
  w->Refreshes().DoIdleWork();
}

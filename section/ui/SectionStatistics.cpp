// The statistics part of a section window.
#include "section/ui/SectionStatistics.h"

#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/SubtreeStats.h"
#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "common/Services.h"
#include "fendcore/app/Progress.h"
#include "common/HtmlPages.h"
#include "common/RequestLoad.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/SectionModel.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionPreview.h"
#include "statistics/Statistics.h"
#include "statistics/StatisticsView.h"
#include "statistics/StatsPages.h"

// Shows the statistics page of a window in the preview and runs the links on it. ShowStatistics
// loads the entries, raises m_bShown and has the preview build and display a page, while
// GenerateStats appends the statistics part to a page it is given. The view in m_pView lives from
// CreateView to DestroyView; without it the methods that need it do nothing or return false or 0.
// Link handlers find the part through the window the command is aimed at, and a selection lowers
// m_bShown again.
CStatisticsPart::CStatisticsPart(CSection& host, CPreviewPart& preview, std::function<void(tcFilter*)> applyUserFilter)
    : CSectionPart(host), m_Preview(preview), m_ApplyUserFilter(std::move(applyUserFilter)) {
  // A selected entry replaces the statistics page.
  Follow(Model().Selection().EntrySelected, [this](tcEntry* entry) {
    // A null entry means nothing is selected, so it leaves the flag as it was.
    if (entry) m_bShown = false;
  });
  // So does a unit of a memory or a node of an XML document, whose rows
  // are nodes.
  Follow(Model().Selection().NodeSelected, [this](tcNode* node, bool) {
    // Where the rows are entries, choosing a node inside one leaves the flag alone.
    if (node && Model().NodeRows()) m_bShown = false;
  });
  // Registered under this part's address and a name; the destructor passes the same pair to take
  // the commands away again.
  tAddSectionCommands(this, "statistics links", &DeclareLinks);
}

CStatisticsPart::~CStatisticsPart() { tRemoveSectionCommands(this, "statistics links"); }

// The handlers capture nothing and are handed the part they act on, so one declaration serves
// whichever window the link is on.
void CStatisticsPart::DeclareLinks(tcCommandDeclarations& d) {
  typedef const tsCommandContext& C;
  for (teLinkWord word : {LINK_STATS_FILTER_SUBTREE_EXCEPT, LINK_STATS_FILTER_SUBTREE}) {
    tDeclarePartLink<CStatisticsPart>(d, word, [](CStatisticsPart& s, const tsLink& l, C) {
      // The shapes of the last run on the document of the window whose page
      // the link is on.
      if (tcController* controller = tController())
        controller->SubtreeStats().FilterTest(s.Model().Document(), static_cast<unsigned>(tStringToInt(l.args)),
                                              l.word == LINK_STATS_FILTER_SUBTREE_EXCEPT);
    });
    // The label belongs to the link declared just before it, so it has to follow that declaration
    // directly.
    d.Label(word == LINK_STATS_FILTER_SUBTREE ? "STATISTICS_LINK_FILTER_SUBTREE" : "STATISTICS_LINK_FILTER_SUBTREE_EXCEPT");
  }
  tDeclarePartLink<CStatisticsPart>(d, LINK_STATS_SAVE, [](CStatisticsPart& s, const tsLink&, C) { s.SaveStatistics(); });
  d.Label("STATISTICS_LINK_SAVE");
  // The statistics view's pages, on the view of the window whose page the
  // link is on.
  tDeclareStatsPageLinks(
      d, kSectionLinksPage,
      [](C c) -> tcStatisticsView* {
        // The target can be missing or have no statistics part; the null view returned then stands
        // for no view.
        CStatisticsPart* part = tSectionPart<CStatisticsPart>(tSectionCommandTarget(c));
        return part ? part->m_pView.get() : nullptr;
      },
      [](const tsCommandState& state) { return tSectionCommandTarget(state) != nullptr; });
  for (teLinkWord word : {LINK_STATS_EXTENDED, LINK_STATS}) {
    tDeclarePartLink<CStatisticsPart>(d, word, [](CStatisticsPart& s, const tsLink& l, C) {
      // An argument other than 1 counts as 0. The flag applies to the view's next page, so it has
      // to be set before ShowStatistics builds that page.
      s.SetStatsFlag(tStringToInt(l.args) == 1 ? 1 : 0);
      s.ShowStatistics(l.word == LINK_STATS_EXTENDED);
    });
    d.Label(word == LINK_STATS ? "PREVIEW_ELEMENTSTATISTICS" : "PREVIEW_FULLSTATISTICS");
  }
}

// Ends silently without a dictionary or when the file dialog returns no path; a message appears
// just when the writing itself fails.
void CStatisticsPart::SaveStatistics() {
  tcLog::LogStr("STATS_SAVE");
  if (!Model().Document() || !Model().Document()->GetDictionary()) return;
  const std::wstring path =
      tFileChoosers().SaveFile(std::wstring(), std::wstring(), L"Statistics.txt", L"*.txt|*.txt", Window());
  if (path.empty()) return;
  // Opened after the file dialog, so the wait notice does not stand beside it while the user
  // chooses.
  tcBusyNoticeScope busy(loc::Tr("GENERIC_PLEASEWAIT"));
  std::wstring error;
  if (!tStatsSaveText(Model().Document()->GetDictionary(), Model().WindowNode(), Model().IsSection(), path,
                      tReporterOf(tDocumentIO(Model().Document())), &error))
    tMessageBox(tCouldNotSaveText(path, error), loc::Tr("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}


// The callbacks keep the document the window has at this moment, so a view made for one document
// has to be made again for another.
void CStatisticsPart::CreateView() {
  tcLog::LogStr("<CreateStatisticsView>");
  CPreviewPart* preview = &m_Preview;
  tcDocument* doc = Model().Document();
  m_pView.reset(new tcStatisticsView(doc, tCommands(), [preview](const std::string& page) { preview->DisplayHTML(page); }));
  m_pView->m_FriendlyName = [doc](uint32_t id) {
    // The controller is looked up at each call, not stored; without a controller or DTD info the
    // name is empty.
    tcDocController* dc = tController() ? tController()->GetDocController(doc) : nullptr;
    const tcDocDTDInfo* info = dc ? dc->GetDocInfo().GetDocDTDInfo() : nullptr;
    return info ? info->GetFriendlyName(id) : std::wstring();
  };
  m_pView->m_ScreenSize = [](int& width, int& height) {
    width = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    height = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  };
  m_pView->m_FilterChildParent = [doc](int section, tcElement* parent, tcElement* child) {
    if (tcDocController* dc = tController() ? tController()->GetDocController(doc) : nullptr)
      dc->FilterChildParent(section, parent, child);
  };
}

void CStatisticsPart::DestroyView() { m_pView.reset(); }

// Both refusals come before any change, so a false result leaves m_bShown and the page on show as
// they were.
bool CStatisticsPart::ShowStatistics(bool extended) {
  CPreviewPart& preview = m_Preview;
  if (!preview.HasView()) return false;
  // A window without a section skips the load; with one, a result of 0 or less ends here.
  if (Model().Section() && tRequestLoadAll(Model().Document(), Model().Section(), true) <= 0) return false;
  wxBusyCursor busy;
  m_bShown = true;
  // The next selection shows its entry again, even the selected one.
  Model().Selection().ExpectReselect();
  // The page is built inside the preview first, then read back from it for display.
  preview.CreatePreviewHtml(true, extended);
  preview.DisplayHTML(preview.GetPreviewPage());
  return true;
}

// Appends to the page and never clears it. Without statistics it adds the command bar and returns
// before the timing starts.
void CStatisticsPart::GenerateStats(std::string& page, bool statistics, bool extended) {
  if (!m_pView) return;
  if (!statistics) {
    StatsViewAppendCommandBar(m_pView.get(), page);
    return;
  }
  wxStopWatch watch;
  tcDocument* doc = Model().Document();
  tcNode* node = Model().WindowNode();
  tcLanguage* section = Model().Section();
  StatsViewAppendMain(m_pView.get(), page, extended, doc && doc->GetNumSections() > 1, node, section);
  tStrAppend(page, "<p><font size=\"-1\"><i>%s</i></font>",
             tEscapeHTMLUTF8(g_LocEngine.FindTranslation("STATISTICS_HELPMESSAGE")).c_str());
  // Time() counts milliseconds, so 1234 is logged as 1.234 s.
  kwLog(L"STATS: took %.3f s", watch.Time() / 1000.0);
}

void CStatisticsPart::TakeStatsFilter(tcFilter* filter) { m_ApplyUserFilter(filter); }

bool CStatisticsPart::HasFigures() const { return m_pView && !m_pView->m_aElementStats.empty(); }

// A missing view also gives 0, so callers cannot tell it from a view whose flag is 0.
int CStatisticsPart::StatsFlag() const { return m_pView ? m_pView->m_nSortByCount : 0; }

void CStatisticsPart::SetStatsFlag(int flag) {
  if (m_pView) m_pView->SetStatsFlag(flag);
}

// Builds by hand the link a statistics page would carry and opens it through OpenPage, with
// filtered set to keep to the filtered entries.
void CStatisticsPart::ShowChildValuesFiltered(tcElement* element) {
  if (!element) return;
  tsStatsLink l;
  l.command = STATSCMD_SHOW_CHILD_VALUES;
  l.elementID = static_cast<int>(element->GetID());
  l.filtered = true;
  OpenPage(l);
}

void CStatisticsPart::OpenPage(const tsStatsLink& page) {
  if (m_pView) tStatsOpenPage(m_pView.get(), page);
}

void CStatisticsPart::ShowElemDetails(tcElement* element, const std::vector<tcNode*>& nodes) {
  if (m_pView && element) m_pView->ShowElemDetails(element, nodes);
}

// The statistics part of a section window.
#include "section/ui/SectionStatistics.h"

#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "common/RequestLoad.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/SectionModel.h"
#include "section/ui/SectionPreview.h"
#include "statistics/StatisticsView.h"
#include "statistics/StatsPages.h"

CStatisticsPart::CStatisticsPart(CSection& host, CPreviewPart& preview, std::function<void(tcFilter*)> applyUserFilter)
    : CSectionPart(host), m_Preview(preview), m_ApplyUserFilter(std::move(applyUserFilter)) {
  // A selected entry replaces the statistics page.
  Follow(Model().EntrySelected, [this](tcEntry* entry) {
    if (entry) m_bShown = false;
  });
  // So does a unit of a memory or a node of an XML document, whose rows
  // are nodes.
  Follow(Model().NodeSelected, [this](tcNode* node, bool) {
    if (node && Model().NodeRows()) m_bShown = false;
  });
}

CStatisticsPart::~CStatisticsPart() = default;

void CStatisticsPart::CreateView() {
  tcLog::LogStr("<CreateStatisticsView>");
  CPreviewPart* preview = &m_Preview;
  tcDocument* doc = Model().Document();
  m_pView.reset(new tcStatisticsView(doc, [preview](const std::string& page) { preview->DisplayHTML(page); }));
  m_pView->m_FriendlyName = [doc](uint32_t id) {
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

void CStatisticsPart::ShowStatistics(bool extended) {
  CPreviewPart& preview = m_Preview;
  if (!preview.HasView()) return;
  if (Model().Section() && tRequestLoadAll(Model().Document(), Model().Section(), true) <= 0) return;
  wxBusyCursor busy;
  m_bShown = true;
  // The next selection shows its entry again, even the selected one.
  Model().ExpectReselect();
  preview.CreatePreviewHtml(true, extended);
  preview.DisplayHTML(preview.GetPreviewPage());
}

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
  kwLog(L"STATS: took %.3f s", watch.Time() / 1000.0);
}

void CStatisticsPart::TakeStatsFilter(tcFilter* filter) { m_ApplyUserFilter(filter); }

bool CStatisticsPart::HasFigures() const { return m_pView && !m_pView->m_aElementStats.empty(); }

int CStatisticsPart::StatsFlag() const { return m_pView ? m_pView->m_nSortByCount : 0; }

bool CStatisticsPart::HandleLink(const std::wstring& link) { return m_pView && StatsViewClick(m_pView.get(), link); }

void CStatisticsPart::SetStatsFlag(int flag) {
  if (m_pView) m_pView->SetStatsFlag(flag);
}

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

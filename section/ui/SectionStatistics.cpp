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
#include "section/ui/Section.h"
#include "statistics/StatisticsView.h"

CStatisticsPart::CStatisticsPart(CSection& host) : CSectionPart(host) {}

CStatisticsPart::~CStatisticsPart() = default;

void CStatisticsPart::CreateView() {
  tcLog::LogStr("<CreateStatisticsView>");
  CSection* window = &Host();
  tcDocument* doc = window->GetDocument();
  m_pView.reset(new tcStatisticsView(doc, [window](const std::string& page) { window->Preview().DisplayHTML(page); }));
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
  CPreviewPart& preview = Host().Preview();
  if (!preview.GetHtmlView()) return;
  if (Host().IsSectionNode() && tRequestLoadAll(static_cast<tcLanguage*>(Host().GetSectionNode()), true) <= 0) return;
  wxBusyCursor busy;
  m_bShown = true;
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
  tcDocument* doc = Host().GetDocument();
  tcNode* node = Host().GetSectionNode();
  tcLanguage* section = Host().IsSectionNode() ? static_cast<tcLanguage*>(node) : nullptr;
  StatsViewAppendMain(m_pView.get(), page, extended, doc && doc->GetNumSections() > 1, node, section);
  tStrAppend(page, "<p><font size=\"-1\"><i>%s</i></font>",
             tEscapeHTMLUTF8(g_LocEngine.FindTranslation("STATISTICS_HELPMESSAGE")).c_str());
  kwLog(L"STATS: took %.3f s", watch.Time() / 1000.0);
}

void CStatisticsPart::TakeStatsFilter(tcFilter* filter) { Host().Filters().ApplyNewUserFilter(filter); }

// The title and status part of the main window: the title, the three-field
// status bar, its counts and the core events that make them stale.
#include <algorithm>
#include <unordered_set>

#include <wx/statusbr.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/System.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/settings/Config.h"
#include "app/AppStartup.h"
#include "app/Options.h"
#include "common/StressTester.h"
#include "common/DocumentHelpers.h"
#include "common/UsageLog.h"
#include "common/CommandIds.h"
#include "frame/FrameTexts.h"
#include "frame/MenuPlan.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/StatusPart.h"
#include "frame/FrameTimers.h"
#include "app/SectionWindowOps.h"
#include "common/EntryList.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Node.h"
#include "frame/ui/SectionHost.h"
#include "statistics/WordCounts.h"
#include "app/ZVWindowList.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "import/ImportOpening.h"
#include "network/ServerManagement.h"
#include "fendcore/io/SharedStorage.h"

using namespace frameid;

namespace {
// The main window's status bar. A new text repaints its field with the
// window's next frame, after the toolkit has laid the window out; the
// toolkit's own bar paints the whole window at once, and a timer's count
// arriving while a new section window waits for its size drew that window's
// tabs before they had one.
class CFrameStatusBar : public wxStatusBar {
 public:
  CFrameStatusBar(wxWindow* parent, wxWindowID id, long style) : wxStatusBar(parent, id, style) {}

 protected:
  void DoUpdateStatusText(int field) override {
    wxRect rect;
    if (GetFieldRect(field, rect)) RefreshRect(rect);
    else Refresh();
  }
};
}  // namespace

namespace {
// Events after which the entry count of the status bar is counted again.
tcEvent* const kEntryCountEvents[] = {&Evt_LemmaInserted, &Evt_LemmasInserted, &Evt_EntryPreDelete,
                                      &Evt_NodeInserted,  &Evt_NodeRemoved,    &Evt_DocumentLoaded,
                                      &Evt_DeleteDoc};
// Events after which the selected entry's words are counted again.
tcEvent* const kWordCountEvents[] = {&Evt_EntryChanged, &Evt_NodeModified, &Evt_AttributeModified,
                                     &Evt_CLang_SelectedNodeChanged};

template <size_t N>
bool StatusPartContains(tcEvent* const (&events)[N], const tcEvent* evt) {
  for (tcEvent* e : events)
    if (e == evt) return true;
  return false;
}
}  // namespace


void CStatusPart::UpdateDatasourceName() {
  m_sDataSourceName.clear();
  if (tcIO* io = Host().Documents().IO()) m_sDataSourceName = io->GetDatasource();
  UpdateTitle();
}

void CStatusPart::UpdateTitle() {
  tsFrameTitleState s;
  s.appName = g_AppFolders.sAppName;
  CFrameWindow& frame = Host();
  s.stressTestText = tService<tiStressTester>().StatusText(&frame);
  tcDocument* doc = Host().Documents().Document();
  s.documentOpen = doc != nullptr;
  s.dataSourceName = m_sDataSourceName;
  if (tcIO* io = doc ? Host().Documents().IO() : nullptr) {
    s.incomplete = tIsIncompleteLoad(io);
    // The format's name without the verb of its Open item ("Open document
    // by connecting to zvServer"): the title names what is open.
    if (io->GetDatasourceType() != kGuidHalvorFile)
      s.formatName = tIOMenuName(m_Formats.GetIOName(io->GetDatasourceType()));
  }
  // A document still loading (its log-on prompt up) holds no change of the
  // user's: what its reading marked is his to keep once it shows.
  s.dirty = doc && doc->IsDirty() && !Host().Documents().IsLoading();
  s.autoBackupText = frame.Documents().GetAutoBackupText();
  s.showDebugInfo = g_DebugSwitches.bShowDebugInfo;
  s.acLineStatus = g_PowerStatus.GetACLineStatus();
  s.timerPeriod = tcTimers::GetTimerPeriod();
  s.onBattery = g_PowerStatus.IsOnBattery();
  s.batteryLow = g_PowerStatus.IsBatteryLow();
  s.lowPowerMode = tApp()->Switches().bLowPowerMode;
  const wxString title(tBuildFrameTitle(s));
  if (title != frame.GetTitle()) frame.SetTitle(title);
}

namespace {
// The status bar's fields: the message (the rest of the bar), the user,
// and the document's state, at least this wide.
const int kStatusWidths[] = {-1, 90, 300};
// The space the status bar leaves on each side of a field's text, in pixels
// (wxStatusBar's own).
const int kStatusTextMargin = 5;
}  // namespace

void CStatusPart::InitStatusBar() {
  Host().SetStatusBar(new CFrameStatusBar(&Host(), 0, wxSTB_DEFAULT_STYLE));
  Host().GetStatusBar()->SetFieldsCount(3, kStatusWidths);
  UpdateStatusBar1();
  UpdateStatusBar2();
}

void CStatusPart::SetStatusTextSafe(const std::wstring& text, int field) {
  wxStatusBar* bar = Host().GetStatusBar();
  if (!bar || field < 0 || field >= bar->GetFieldsCount()) return;
  bar->SetStatusText(wxString(text), field);
}

void CStatusPart::UpdateStatusBar1() {
  tcDebugInfo scope("CFrameWindow::UpdateStatusBar1");
  if (!Host().GetStatusBar()) return;
  SetStatusTextSafe(tStatusBarUserText(Host().Documents().Document()), 1);
}

void CStatusPart::UpdateStatusBar2() {
  tcDebugInfo scope("CFrameWindow::UpdateStatusBar2");
  if (!Host().GetStatusBar()) return;
  tsStatusBarState s;
  s.serverStatus = GetZVServerStatus();
  if (Host().Documents().Document()) {
    s.totalEntries = GetEntryCount();
    s.entryCounts = m_sEntryCountsText;
    tcIO* io = Host().Documents().IO();
    if (io && s.totalEntries > 0) {
      const tGUID& type = io->GetDatasourceType();
      s.networkIO = (m_Formats.GetIOFlags(type) & IOFLAG_NETWORK) != 0;
      s.ioTag = m_Formats.GetIOTag(type);
      if (tiSharedStorage* shared = s.networkIO ? tSharedStorage(io) : nullptr) shared->GetIOStatusInfo(s.ioStatus);
    }
  }
  s.showWordCount = tInterfaceOptions().ShowWordCount;
  s.wordCountText = m_sWordCountText;
  const std::wstring text = tStatusBarStateText(s);
  SetStatusTextSafe(text, 2);
  // The field widens to the text, up to half the bar; it keeps its width
  // after, so that it does not jump as counts change. The text is drawn
  // within a margin on each side, and the last field's text stops short
  // of the size grip, a square of the bar's height.
  wxStatusBar* bar = Host().GetStatusBar();
  if (bar->GetFieldsCount() != 3) return;
  wxRect field;
  if (!bar->GetFieldRect(2, field)) return;
  const int room = bar->GetTextExtent(wxString(text)).x + 2 * kStatusTextMargin + bar->GetClientSize().y;
  const int wanted = std::min(room, bar->GetClientSize().x / 2);
  if (wanted <= field.width) return;
  // The field's rectangle lies inside the width it was given, by its
  // borders.
  const int borders = std::max(0, bar->GetStatusWidth(2) - field.width);
  int widths[] = {kStatusWidths[0], kStatusWidths[1], std::max(kStatusWidths[2], wanted + borders)};
  bar->SetStatusWidths(3, widths);
}

void CStatusPart::OnViewStatusBar(tcConfig* cfg) {
  if (m_bStatusBarVisible) {
    m_bStatusBarVisible = false;
    if (wxStatusBar* bar = Host().GetStatusBar()) {
      bar->Hide();
      Host().SetStatusBar(nullptr);
      bar->Destroy();
    }
  } else {
    if (!Host().GetStatusBar()) InitStatusBar();
    m_bStatusBarVisible = true;
    Host().GetStatusBar()->Show();
  }
  if (cfg) cfg->Write(wxString("/Window/StatusBar"), m_bStatusBarVisible);
  Host().SectionWindows().RepositionWindows();
}

// Declared once, by the first main window's part, for every main window:
// each runs on the status part of the main window its context names (a
// check mark: of the window whose menus show their states).
void CStatusPart::DeclareCommands() {
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  d.Add("view.status_bar", kViewStatusBar).Label("MENU_VIEW_STATUSBAR").Usage(tFrameUsage("OnViewStatusBar"));
  d.Check([](const tsCommandContext& c) {
    CFrameWindow* frame = tCommandFrame(c);
    return frame && frame->Status().m_bStatusBarVisible;
  });
  d.Run([](const tsCommandContext& c, int) {
    if (CFrameWindow* frame = tCommandFrame(c)) frame->Status().OnViewStatusBar(c.settings);
  });
  // The text of the status bar's first field (scripts: "frame", "SetStatusText").
  d.Add("view.status_text").Label("COMMAND_VIEW_STATUS_TEXT").Method("frame", "SetStatusText");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        if (CFrameWindow* frame = tCommandFrame(c)) frame->Status().SetStatusTextSafe(a.Text(0), 0);
      },
      {teArgumentKind::Text}, 0);
}

void CStatusPart::Init() {
  tcConfig* cfg = tApp()->Settings();
  m_swStatusBarRefresh.Start();
  m_bStatusBarVisible = true;
  if (cfg) {
    bool visible = true;
    if (cfg->Read(wxString("/Window/StatusBar"), &visible)) m_bStatusBarVisible = visible;
  }
  if (Host().DeclaresCommands()) DeclareCommands();
  for (tcEvent* e : kEntryCountEvents) e->AddHandler(&m_pEventOwner, &CStatusPart::OnCoreEvent);
  for (tcEvent* e : kWordCountEvents)
    if (!StatusPartContains(kEntryCountEvents, e)) e->AddHandler(&m_pEventOwner, &CStatusPart::OnCoreEvent);
}

CStatusPart::~CStatusPart() {
  for (tcEvent* e : kWordCountEvents) e->RemoveHandler(&m_pEventOwner);
  for (tcEvent* e : kEntryCountEvents) e->RemoveHandler(&m_pEventOwner);
}

void CStatusPart::OnCoreEvent(tcEvent* evt, void* owner, void*, void*) {
  CStatusPart* part = owner ? *static_cast<CStatusPart**>(owner) : nullptr;
  if (!part) return;
  if (StatusPartContains(kEntryCountEvents, evt)) {
    part->InvalidateEntryCount();
    part->m_bStatusBarRefreshPending = true;
  }
  // Any change may touch the selected entry's text.
  part->m_bWordCountStale = true;
}

long long CStatusPart::GetEntryCount() {
  tcDocument* doc = Host().Documents().Document();
  if (!doc) return 0;
  // The sections' counts cost one call each: counted every time, so that an
  // entry added or removed without a notice (a new entry of the New entry
  // dialog) shows too. The text (for translation units a walk over the
  // document) is made again only when a count changed or a notice came.
  long long total = 0;
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (const tcLanguage* section = doc->GetSection(i)) total += section->GetNumEntries();
  const bool shownChanged = CountShownEntries(doc);
  if (m_nCachedEntryCount < 0 || total != m_nCachedEntryCount || shownChanged) {
    m_nCachedEntryCount = total;
    std::vector<long long> shown;
    for (const tsShownCount& c : m_ShownCounts) shown.push_back(c.entries);
    m_sEntryCountsText = tEntryCountsText(doc, &shown);
  }
  return m_nCachedEntryCount;
}

bool CStatusPart::CountShownEntries(const tcDocument* doc) {
  const size_t sections = static_cast<size_t>(doc->GetNumSections());
  bool changed = m_ShownCounts.size() != sections;
  m_ShownCounts.resize(sections);
  std::vector<bool> seen(sections, false);
  const CSectionWindowsPart& windows = Host().SectionWindows();
  for (int w = 0; w < windows.NumWindows(); ++w) {
    CSection* window = dynamic_cast<CSection*>(windows.WindowAt(w));
    if (!window || window->GetDocument() != doc || !window->Model().IsSection()) continue;
    const tcSectionModel& model = window->Model();
    const size_t i = static_cast<size_t>(model.SectionIndex());
    if (i >= sections) continue;
    seen[i] = true;
    tsShownCount& c = m_ShownCounts[i];
    const void* filter = model.Filtering().Filter();
    if (!filter) {
      changed = changed || c.entries >= 0;
      c = tsShownCount();
      continue;
    }
    // Counted again only when the filter or the number of rows changed
    // (a list indexed by a term has a row per term: entries are counted).
    if (filter == c.filter && model.List().NumRows() == c.rows) continue;
    std::unordered_set<const tcEntry*> entries;
    for (int r = 0; r < model.List().NumRows(); ++r)
      if (const tcEntry* e = model.List().RowEntry(r)) entries.insert(e);
    changed = changed || c.entries != static_cast<long long>(entries.size());
    c.filter = filter;
    c.rows = model.List().NumRows();
    c.entries = static_cast<long long>(entries.size());
  }
  for (size_t i = 0; i < sections; ++i)
    if (!seen[i] && m_ShownCounts[i].entries >= 0) {
      m_ShownCounts[i] = tsShownCount();
      changed = true;
    }
  return changed;
}

void CStatusPart::WordCountStep() {
  tcDocument* doc = Host().Documents().Document();
  CZVWindow* window = doc ? Host().SectionWindows().GetSelectedSectionWindow() : nullptr;
  int count = -1;
  if (window && tInterfaceOptions().ShowWordCount) {
    // Rows of a list indexed by a term field select the term's node. A row
    // of a TMX, XLIFF or generic XML document selects its node and no
    // entry: the entry holding it (a memory's one entry, all its units) is
    // not what the user selected, and the commands on the selected entry
    // are off.
    const tcNode* entry = tSectionWindowCurrentEntry(window);
    if (!entry && !tDocIsGenericXML(doc))
      if (tcSectionWindowOps* ops = tSectionOps(window)) entry = tGetNodeEntry(ops->GetSelectedNode());
    if (entry != m_pWordCountEntry || m_bWordCountStale) {
      m_pWordCountEntry = entry;
      m_bWordCountStale = false;
      m_nWordCount = -1;
      if (entry) {
        tsWordCounts counts;
        tStatsCountWords(counts, entry);
        m_nWordCount = (int)counts.nDataWords;
      }
    }
    count = m_nWordCount;
  } else {
    m_pWordCountEntry = nullptr;
    m_bWordCountStale = true;
  }
  const std::wstring text = tWordCountText(tInterfaceOptions().ShowWordCount, doc != nullptr, window != nullptr, count);
  const bool changed = text != m_sWordCountText;
  if (changed) m_sWordCountText = text;
  if (tStatusBarRefreshDue(changed, m_bStatusBarRefreshPending, m_swStatusBarRefresh.Time())) {
    m_swStatusBarRefresh.Start();
    m_bStatusBarRefreshPending = false;
    UpdateStatusBar2();
  }
}


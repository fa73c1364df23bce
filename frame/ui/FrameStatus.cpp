// The main window's title and its three-field status bar.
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
#include "common/UsageLog.h"
#include "common/CommandIds.h"
#include "frame/FrameTexts.h"
#include "frame/ui/FrameWindow.h"
#include "import/ImportOpening.h"
#include "network/ServerManagement.h"

using namespace frameid;

// Gathers a snapshot of document, power and debug state and lets tBuildFrameTitle turn it into
// text. The power check calls this repeatedly, so the title is set only when the text differs.
void CFrameWindow::UpdateTitle() {
  tsFrameTitleState s;
  s.appName = g_sAppName;
  s.stressTestText = tService<tiStressTester>().StatusText();
  s.documentOpen = g_pDoc != nullptr;
  s.dataSourceName = m_sDataSourceName;
  if (tcIO* io = g_pDoc ? tApp()->GetCurrentIO() : nullptr) {
    s.incomplete = tIsIncompleteLoad(io);
    // A document whose source is of the g_guidHalvorFile type gets no format name in the title
    // state.
    if (g_pIORegistry && io->GetDatasourceType() != g_guidHalvorFile)
      s.formatName = g_pIORegistry->GetIOName(io->GetDatasourceType());
  }
  s.dirty = g_pDoc && g_pDoc->IsDirty();
  s.autoBackupText = m_Documents.GetAutoBackupText();
  s.showDebugInfo = g_bShowDebugInfo;
  s.acLineStatus = g_PowerStatus.GetACLineStatus();
  s.timerPeriod = tcTimers::GetTimerPeriod();
  s.onBattery = g_PowerStatus.IsOnBattery();
  s.batteryLow = g_PowerStatus.IsBatteryLow();
  s.lowPowerMode = tApp()->Switches().bLowPowerMode;
  const wxString title(tBuildFrameTitle(s));
  if (title != GetTitle()) SetTitle(title);
}

void CFrameWindow::InitStatusBar() {
  CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
  // The -1 field takes the width left over by the fixed ones: in a bar with 1000 pixels for its
  // fields, about 610 remain beside 90 and 300.
  const int widths[] = {-1, 90, 300};
  GetStatusBar()->SetFieldsCount(3, widths);
  UpdateStatusBar1();
  UpdateStatusBar2();
}

// Text for a missing bar or field is dropped. With three fields, 2 is accepted while 3 and -1 are
// ignored.
void CFrameWindow::SetStatusTextSafe(const std::wstring& text, int field) {
  wxStatusBar* bar = GetStatusBar();
  if (!bar || field < 0 || field >= bar->GetFieldsCount()) return;
  bar->SetStatusText(wxString(text), field);
}

void CFrameWindow::UpdateStatusBar1() {
  tcDebugInfo scope("CFrameWindow::UpdateStatusBar1");
  if (!GetStatusBar()) return;
  SetStatusTextSafe(tStatusBarUserText(g_pDoc), 1);
}

void CFrameWindow::UpdateStatusBar2() {
  tcDebugInfo scope("CFrameWindow::UpdateStatusBar2");
  if (!GetStatusBar()) return;
  tsStatusBarState s;
  s.serverStatus = GetZVServerStatus();
  if (g_pDoc) {
    // Must come before the next line: GetEntryCount() also renews m_sEntryCountsText when the
    // count changed or was invalidated.
    s.totalEntries = GetEntryCount();
    s.entryCounts = m_sEntryCountsText;
    tcIO* io = tApp()->GetCurrentIO();
    // With no entries the source is not asked, and the network fields keep their defaults.
    if (io && g_pIORegistry && s.totalEntries > 0) {
      const tGUID& type = io->GetDatasourceType();
      s.networkIO = (g_pIORegistry->GetIOFlags(type) & IOFLAG_NETWORK) != 0;
      s.ioTag = g_pIORegistry->GetIOTag(type);
      if (s.networkIO) io->GetIOStatusInfo(s.ioStatus);
    }
  }
  s.showWordCount = g_Options.ShowWordCount;
  s.wordCountText = m_sWordCountText;
  SetStatusTextSafe(tStatusBarStateText(s), 2);
}

void CFrameWindow::OnViewStatusBar(wxCommandEvent&) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::OnViewStatusBar");
  if (m_bStatusBarVisible) {
    m_bStatusBarVisible = false;
    if (wxStatusBar* bar = GetStatusBar()) {
      bar->Hide();
      // Detached before it is destroyed, so that GetStatusBar() gives null and later updates stop
      // at their check.
      SetStatusBar(nullptr);
      bar->Destroy();
    }
  } else {
    // Hiding destroyed the old bar, so showing it builds and fills a new one.
    if (!GetStatusBar()) InitStatusBar();
    m_bStatusBarVisible = true;
    GetStatusBar()->Show();
  }
  if (g_pConfig) g_pConfig->Write(wxString("/Window/StatusBar"), m_bStatusBarVisible);
  if (wxMenuBar* bar = GetMenuBar())
    if (bar->FindItem(kViewStatusBar)) bar->Check(kViewStatusBar, m_bStatusBarVisible);
  // The bar's coming or going changes the room left for the other windows.
  RepositionWindows();
}

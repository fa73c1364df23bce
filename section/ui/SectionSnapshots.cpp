// The snapshot and restore part of a section window.
#include <wx/busyinfo.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/EntryCommands.h"
#include "section/SnapshotCommands.h"
#include "section/ui/Section.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/ZVListCtrl.h"

namespace {

// Selects the first row from start on whose entry has a snapshot.
bool SelectSnapshotRow(CSection* w, tcSnapshots* store, int start) {
  if (!store) return false;
  const int row = tFindRowWithSnapshot(w->Entries().GetNumSortedEntries(), start, [&](int r) {
    tcEntry* e = w->Entries().GetLemmaListEntry(r);
    if (!e) {
      tSoftAssert(false, __FILE__, __LINE__, "pEntry!=NULL", nullptr);
      return false;
    }
    return store->HaveSnapshot(e->GetID());
  });
  if (row < 0) return false;
  CZVListCtrl* list = w->Entries().GetEntryList();
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list->EnsureVisible(row);
  w->Selection().UpdateSelectedEntry(row, false);
  return true;
}
}  // namespace

CSnapshotPart::CSnapshotPart(CSection& host) : CSectionPart(host), m_pSnapshots(new tcSnapshots) {}

CSnapshotPart::~CSnapshotPart() = default;

void CSnapshotPart::CreateSnapshotOfEntry(tcEntry* entry) {
  if (!entry || !m_pSnapshots || m_pSnapshots->m_nPauseCounter > 0) return;
  std::string html;
  Host().Preview().GetEntryHTML(html, entry, true);
  m_pSnapshots->CreateSnapshot(entry->GetID(), html, L"html", L"Original");
  if (entry == Host().Selection().GetSelectedEntry() && Host().Preview().GetHtmlView() && !html.empty()) {
    if (Host().Preview().SmartPreviewOn() && Host().Preview().GetHtmlView()->CanRunScripts())
      tScriptSetElementContent(Host().Preview().GetHtmlView(), tStrFormat(L"wp_entry-%d", static_cast<int>(entry->GetID())).c_str(), html);
    else
      Host().Refreshes().RefreshPreview();
  }
  Host().Entries().RequestListRedraw();
}

bool CSnapshotPart::SelectFirstWithSnapshot() { return SelectSnapshotRow(&Host(), m_pSnapshots.get(), 0); }

bool CSnapshotPart::SelectNextWithSnapshot() {
  if (!m_pSnapshots || Host().Entries().Rows().GetNum() == 0) return false;
  const int current = Host().Entries().GetCurrentEntryListIndex();
  return SelectSnapshotRow(&Host(), m_pSnapshots.get(), current < 0 ? 0 : current + 1);
}

void CSnapshotPart::TogglePauseSnapshots() {
  if (!m_pSnapshots) return;
  const bool paused = tTogglePauseCounter(m_pSnapshots->m_nPauseCounter);
  if (tAppUnattended()) return;
  wxBusyInfo notice(paused ? wxT("Paused") : wxT("Unpaused"), &Host());
  wxSleep(2);
}

void CSnapshotPart::SnapshotSettings() {
  if (!tAppUnattended()) {
    CDlgProperties dlg(&Host(), tOptions(), wxT("Change local user settings for the snapshot system"), L"/Snapshots");
    dlg.ShowModal();
  }
  tApp()->Switches().bSnapshotDiffStripPunctuation = tOptions() && tOptions()->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
}

void CSnapshotPart::DiffOriginal() {
  if (!Host().Selection().GetSelectedEntry()) return;
  std::string snapshot;
  if (!m_pSnapshots || !m_pSnapshots->GetSnapshot(Host().Selection().GetSelectedEntry()->GetID(), snapshot)) {
    tMessageBox(L"No 'original version' snapshot to compare to (this feature highlights the differences when you "
                L"have local unsaved changes)",
                std::wstring(), 0, &Host());
    return;
  }
  std::string current;
  Host().Preview().GetEntryHTML(current, Host().Selection().GetSelectedEntry(), true);
  const tsSnapshotDiffPage page =
      tBuildSnapshotDiffPage(tSnapshotDiffFolder(), snapshot, current, tApp()->Switches().bSnapshotDiffStripPunctuation);
  m_sLastDiffPage = page.page;
  m_sLastDiffTitle = page.title;
  tcDebugContext scope("ShowDiffsPopup");
  kwLog(L"ShowDiffs popup");
  const wxRect screen = wxDisplay(0u).GetGeometry();
  tHtmlWindows().Popup(tFromUTF8(page.page), page.title, screen.width * 3 / 5, screen.height / 2 - 30);
}

void CSnapshotPart::LoadSnapshots() {
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"*.html", &Host());
  if (path.empty() || !tFileExists(path) || !Host().IsSectionNode() || !m_pSnapshots) return;
  const bool paused = m_pSnapshots->Paused();
  while (m_pSnapshots->Paused()) m_pSnapshots->Unpause();
  const int counter = m_pSnapshots->m_nPauseCounter;
  std::vector<std::pair<uint32_t, std::string>> lines;
  tReadSnapshotFile(path, lines);
  tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
  for (const auto& l : lines)
    if (section->FindEntryByID(l.first)) m_pSnapshots->CreateSnapshot(l.first, l.second, L"html", L"Original");
  (void)counter;
  Host().Refreshes().RefreshPreview();
  Host().Entries().RequestListRedraw();
  if (paused) m_pSnapshots->Pause();
}

void CSnapshotPart::QuickFilterTextDiffs() {
  const bool strip = tApp()->Switches().bSnapshotDiffStripPunctuation;
  Host().Filters().ApplyQuickFilter([this, strip](const tcEntry* e) {
    std::string snapshot;
    if (!m_pSnapshots || !m_pSnapshots->GetSnapshot(e->GetID(), snapshot)) return false;
    std::string current;
    Host().Preview().GetEntryHTML(current, const_cast<tcEntry*>(e), true);
    return tSnapshotDiffText(snapshot, strip) != tSnapshotDiffText(current, strip);
  });
}

bool CSnapshotPart::CanRestoreEntries() const {
  tcIO* io = tApp()->GetCurrentIO();
  return io && io->CanRestore() && tCanEditEntries(Host().GetDocument());
}

void CSnapshotPart::LemmaRestore() {
  class tcView : public tiRestoreView {
   public:
    explicit tcView(CSection* w) : m_w(w) {}
    void ClearSelection() override { m_w->Selection().UpdateSelectedEntry(-1, true); }
    void LemmaSignChanged(tcEntry* e) override { m_w->EntryEdit().LemmaSignHasChanged(e); }
    void Select(tcEntry* e, bool force) override { m_w->Selection().SetSelectedEntry(e->GetID(), force); }
    void DeleteSilently(tcEntry* e) override { m_w->EntryEdit().EntryDeleteInternal(e, true); }
    void InsertNewLemma(tcEntry* e) override { m_w->EntryEdit().OnInsertNewLemma(e); }

   private:
    CSection* m_w;
  } view(&Host());
  tRestoreEntry(tApp()->GetCurrentIO(), Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr,
                Host().Selection().GetSelectedEntry(), tAppUnattended(), view);
}

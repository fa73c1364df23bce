// The snapshot and restore part of a section window.
#include <algorithm>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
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
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/EntryCommands.h"
#include "section/SnapshotCommands.h"
#include "app/DocController.h"
#include "fendcore/io/CheckoutController.h"
#include "section/SectionModel.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/SectionQuickFilters.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/ZVListCtrl.h"

namespace {

// Selects the first row from start on whose entry has a snapshot.
bool SelectSnapshotRow(tcSectionModel& model, int start) {
  const tcSnapshots& store = model.Marks().Snapshots();
  const int row = tFindRowWithSnapshot(model.List().NumRows(), start, [&](int r) {
    tcEntry* e = model.List().RowEntry(r);
    if (!e) {
      tSoftAssert(false, __FILE__, __LINE__, "pEntry!=NULL", nullptr);
      return false;
    }
    return store.HaveSnapshot(e->GetID());
  });
  // A negative row means no match; the current selection then stays as it was.
  if (row < 0) return false;
  model.Selection().ShowRow(row);
  model.Selection().SelectRow(row, false);
  return true;
}
}  // namespace

// The three other parts are held by reference, so they must outlive this one. The timer is bound
// here once and serves every pause notice that TogglePauseSnapshots shows.
CSnapshotPart::CSnapshotPart(CSection& host, CPreviewPart& preview, CQuickFilterPart& filters, CEntryEditPart& entryEdit)
    : CSectionPart(host), m_Preview(preview), m_Filters(filters), m_EntryEdit(entryEdit) {
  m_PauseNoticeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ClosePauseNotice(); });
  // Edit > Restore follows what is checked out.
  Follow(Model().Marks().MarksChanged, [this](const tcEntry*, teSectionMark mark) {
    if (mark != teSectionMark::CheckOut) return;
    if (CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(Window()->GetParent())) frame->UpdateRestoreMenuItem(true);
  });
}

// The checkout controller holds a plain pointer to this part, so the handler has to go before the
// part does, or a later change would call into a destroyed object.
CSnapshotPart::~CSnapshotPart() {
  StopCheckoutNotices();
  ClosePauseNotice();
}

// Resetting the pointer lets the timer, a new toggle and the destructor all call this, whether or
// not a notice is showing.
void CSnapshotPart::ClosePauseNotice() {
  if (m_pPauseNotice) m_pPauseNotice->Destroy();
  m_pPauseNotice = nullptr;
}

// Registers this part as the owner that CheckoutPreChange gets back as its untyped pointer. A
// document without a checkout controller gets no notices.
void CSnapshotPart::StartCheckoutNotices() {
  if (tcCheckoutController* checkout = tFindCheckoutController(Model().Document()))
    checkout->AddPreChangeHandler(this, &CSnapshotPart::CheckoutPreChange);
}

void CSnapshotPart::StopCheckoutNotices() {
  if (tcCheckoutController* checkout = tFindCheckoutController(Model().Document())) checkout->RemovePreChangeHandler(this);
}

void CSnapshotPart::CheckoutPreChange(tcEntry* entry, void* owner) {
  // The entry's state before its first change: the "Original" snapshot.
  if (owner) static_cast<CSnapshotPart*>(owner)->CreateSnapshotOfEntry(entry);
}

// When called from the checkout handler this runs before the entry changes, so the HTML built here
// is the old state. Hidden fields are followed first, so that the store is up to date before it
// takes the page. If TakeSnapshot returns false, the preview is left alone; otherwise the selected
// entry's preview gets the same HTML.
void CSnapshotPart::CreateSnapshotOfEntry(tcEntry* entry) {
  if (!entry || Model().Marks().SnapshotsPaused()) return;
  Model().Marks().FollowHiddenFields(Model().Document());
  std::string html;
  m_Preview.GetEntryHTML(html, entry, true);
  if (!Model().Marks().TakeSnapshot(entry, html)) return;
  if (entry == Model().Selection().SelectedEntry()) m_Preview.ReplaceEntryHTML(entry, html);
}

bool CSnapshotPart::SelectFirstWithSnapshot() { return SelectSnapshotRow(Model(), 0); }

bool CSnapshotPart::SelectNextWithSnapshot() {
  tcSectionModel& model = Model();
  if (model.List().NumRows() == 0) return false;
  // The search starts below the current row: with row 4 selected it begins at 5, and with no row
  // selected (-1) it begins at 0.
  const int current = model.Selection().CurrentRow();
  return SelectSnapshotRow(model, current < 0 ? 0 : current + 1);
}

void CSnapshotPart::TogglePauseSnapshots() {
  const bool paused = Model().Marks().TogglePauseSnapshots();
  // The pause state has already flipped here; an unattended run just goes without the notice.
  if (tAppUnattended()) return;
  // A second toggle while the notice shows replaces it.
  ClosePauseNotice();
  wxWindow* owner = wxGetTopLevelParent(Window());
  auto* notice = new wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
  auto* panel = new wxPanel(notice);
  auto* text = new wxStaticText(panel, wxID_ANY, wxString(loc::Tr(paused ? "SNAPSHOTS_PAUSED" : "SNAPSHOTS_UNPAUSED")));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxALL, 20);
  panel->SetSizer(sizer);
  // The best size is read after the sizer is set, so it includes the 20 pixel margin around the
  // text.
  notice->SetClientSize(panel->GetBestSize());
  if (owner) notice->CentreOnParent(); else notice->Centre();
  notice->Show();
  m_pPauseNotice = notice;
  // Starting a running timer restarts it, so a notice that replaces another still gets its full
  // 2000 ms.
  m_PauseNoticeTimer.StartOnce(2000);
}

void CSnapshotPart::SnapshotSettings() {
  if (!tAppUnattended()) {
    CDlgProperties dlg(Window(), tOptions(), loc::Tr("SNAPSHOTS_SETTINGS_TITLE"), L"/Snapshots");
    dlg.ShowModal();
  }
  // The switch is read again even when no dialog was shown, and is false when there are no
  // options.
  tApp()->Switches().bSnapshotDiffStripPunctuation = tOptions() && tOptions()->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
}

void CSnapshotPart::DiffOriginal() {
  tcEntry* selected = Model().Selection().SelectedEntry();
  if (!selected) return;
  Model().Marks().FollowHiddenFields(Model().Document());
  std::string snapshot;
  if (!Model().Marks().Snapshots().GetSnapshot(selected->GetID(), snapshot)) {
    // With no snapshot to compare, the page and title kept from an earlier diff are cleared, so
    // they can't be taken for this entry's.
    m_sLastDiffPage.clear();
    m_sLastDiffTitle.clear();
    tMessageBox(loc::Tr("SECTION_NO_ORIGINAL_SNAPSHOT"),
                std::wstring(), 0, Window());
    return;
  }
  std::string current;
  // The current page is built by the same call, with the same flag, as the page
  // CreateSnapshotOfEntry stores, so the two can be compared.
  m_Preview.GetEntryHTML(current, selected, true);
  const tsSnapshotDiffPage page =
      tBuildSnapshotDiffPage(tSnapshotDiffFolder(), snapshot, current, tApp()->Switches().bSnapshotDiffStripPunctuation);
  m_sLastDiffPage = page.page;
  m_sLastDiffTitle = page.title;
  tcDebugContext scope("ShowDiffsPopup");
  kwLog(L"ShowDiffs popup");
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // The popup takes three fifths of the first display's width and half its height less 30: on a
  // 1920 by 1080 screen that is 1152 by 510.
  tHtmlWindows().Popup(tFromUTF8(page.page), page.title, screen.width * 3 / 5, screen.height / 2 - 30);
}

void CSnapshotPart::LoadSnapshots(tiReporter& reporter) {
  // Reports the reason as a warning and returns true when the document refuses a snapshot file; an
  // empty reason means it may go ahead.
  const auto refused = [&] {
    const std::wstring why = tSnapshotFileRefusal(Model().Document());
    if (!why.empty()) reporter.Message(teReportSeverity::Warning, why, loc::Tr("MESSAGETITLE_WARNING"));
    return !why.empty();
  };
  if (refused()) return;
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"*.html", Window());
  tcLanguage* section = Model().Section();
  if (path.empty() || !tFileExists(path) || !section) return;
  std::vector<std::pair<uint32_t, std::string>> lines;
  tReadSnapshotFile(path, lines);
  // Snapshots whose entry ID is not found in this section are dropped before the store sees them.
  lines.erase(std::remove_if(lines.begin(), lines.end(), [section](const auto& l) { return !section->FindEntryByID(l.first); }),
              lines.end());
  // His rights may have changed while he chose the file; the snapshots
  // read go, as the ones taken here, once a field turns hidden from him.
  if (refused()) return;
  Model().Marks().FollowHiddenFields(Model().Document());
  Model().Marks().TakeSnapshots(lines);
}

void CSnapshotPart::QuickFilterTextDiffs() {
  // Read once, so the whole filter run compares with the same setting.
  const bool strip = tApp()->Switches().bSnapshotDiffStripPunctuation;
  Model().Marks().FollowHiddenFields(Model().Document());
  m_Filters.ApplyQuickFilter([this, strip](const tcEntry* e) {
    std::string snapshot;
    // An entry without a snapshot has nothing to differ from and does not pass the filter.
    if (!Model().Marks().Snapshots().GetSnapshot(e->GetID(), snapshot)) return false;
    std::string current;
    m_Preview.GetEntryHTML(current, const_cast<tcEntry*>(e), true);
    // Both sides go through the same text conversion, so the comparison is between its results and
    // not between the raw HTML pages.
    return tSnapshotDiffText(snapshot, strip) != tSnapshotDiffText(current, strip);
  });
}

bool CSnapshotPart::CanRestoreEntries() const {
  tcIO* io = tDocumentIO(Model().Document());
  return io && io->CanRestore() && tCanEditEntries(Model().Document());
}

// The restore itself is done by tRestoreEntry, which reaches the window through this small view:
// selection calls go to the model, entry changes to the edit part. The view lives on the stack, so
// it is valid just for the duration of the call. A null result is reported as false.
bool CSnapshotPart::LemmaRestore() {
  class tcView : public tiRestoreView {
   public:
    tcView(tcSectionModel& model, CEntryEditPart& edit) : m_Model(model), m_Edit(edit) {}
    // Row -1 stands for no selection.
    void ClearSelection() override { m_Model.Selection().SelectRow(-1, true); }
    void LemmaSignChanged(tcEntry* e) override { m_Edit.LemmaSignHasChanged(e); }
    void Select(tcEntry* e, bool force) override { m_Model.Selection().SelectEntry(e->GetID(), force); }
    void DeleteSilently(tcEntry* e) override { m_Edit.EntryDeleteInternal(e, true); }
    void InsertNewLemma(tcEntry* e) override { m_Edit.OnInsertNewLemma(e); }

   private:
    tcSectionModel& m_Model;
    CEntryEditPart& m_Edit;
  } view(Model(), m_EntryEdit);
  return tRestoreEntry(tDocumentIO(Model().Document()), Model().Section(), Model().Selection().SelectedEntry(),
                       tAppUnattended(), view) != nullptr;
}

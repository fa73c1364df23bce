// The section window's tag, filter and entry-deletion commands, its
// reaction to entries that other code deletes, the delete button, the
// tab and button images, and the tree view's settings menu.
#include <algorithm>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "app/CommandItem.h"
#include "app/Controller.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "app/ui/CommandMenus.h"
#include "common/DocHelpers.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "section/ui/FilterPane.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "common/Services.h"
#include "fendcore/base/Files.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/render/Render.h"
#include "preview/EntryErrors.h"
#include "common/ParserMatches.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/ZVListCtrl.h"

namespace {


// A PNG image; an invalid bitmap when the file is missing or unreadable.
wxBitmap LoadPNG(const std::wstring& path) {
  if (!wxFileName::FileExists(wxString(path))) return wxBitmap();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;  // a broken file only goes without its image
  wxImage img;
  return img.LoadFile(wxString(path), wxBITMAP_TYPE_PNG) ? wxBitmap(img) : wxBitmap();
}

std::wstring ImagePath(const wchar_t* relative) { return tPathCombine(g_sDataPath, relative); }

tcCommandItem Separator() { return tcCommandItem(); }

tcCommandItem Call(tcInterface* target, const char* method, const std::wstring& label,
                   const std::vector<std::wstring>& params = {}) {
  tcCommandItem item(target, method);
  item.m_sLabel = label;
  item.m_aParameters = params;
  return item;
}

}  // namespace

// ---------------------------------------------------------------- tags

void CSection::TagRangeToSelectedEntry() { tTagRangeToRow(m_Rows, GetCurrentEntryListIndex(), m_Tags); }

void CSection::InvertTagged() {
  tInvertSectionTags(m_bSectionNode ? m_pNode : nullptr, m_Tags);
  RefreshPreview();
  RequestListRedraw();
}

void CSection::FilterTagged() { ApplySpecialFilter(m_pTaggedFilter.get()); }

bool CSection::IsFiltered() const { return m_pDoc && m_pDoc->GetCurrentFilter(SectionIndex()) != nullptr; }

void CSection::ApplySpecialFilter(tcFilter* filter) {
  tcDebugContext scope("CSection::ApplySpecialFilter");
  if (!filter || !m_pDoc) return;
  if (IsFiltered()) UnapplyFilterIfAny();
  m_FilterTool.m_FilterConditionsI = {filter};
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 1;
  m_FilterTool.m_nModeE = 0;
  if (m_pFilter) m_pFilter->UpdateFilterControls();
  ApplyFilter();
}

void CSection::UnapplyFilterIfAny() {
  if (!IsFiltered()) return;
  const uint32_t id = m_pSelectedEntry ? m_pSelectedEntry->GetID() : 0;
  m_pDoc->SetFilter(SectionIndex(), nullptr);
  RefreshEverything();
  m_nDeferredReselect = 0;
  SetSelectedEntry(id, false);
  if (m_pFilter) m_pFilter->UpdateFilterControls();
  SetFocus();
}

void CSection::ApplyQuickFilter(const std::function<bool(const tcEntry*)>& keep) {
  if (tcFilter* filter = tNewEntrySetFilter(m_bSectionNode ? m_pNode : nullptr, keep)) ApplyNewUserFilter(filter);
}

void CSection::ApplyDuplicatesFilter(tcFilter* filter) {
  std::unique_ptr<tcFilter> owned(filter);
  if (!owned) return;
  ApplySpecialFilter(owned.get());
  m_pDuplicatesFilter = std::move(owned);  // the one it replaces is no longer applied
}

void CSection::QuickFilterCheckedOutToSelf() {
  ApplyQuickFilter([this](const tcEntry* e) { return m_CheckoutChanges.count(const_cast<tcEntry*>(e)) != 0; });
}
void CSection::QuickFilterNew() {
  ApplyQuickFilter([](const tcEntry* e) { return e->IsNew(); });
}
void CSection::QuickFilterModified() {
  ApplyQuickFilter([](const tcEntry* e) { return e->HasChanged() && !e->IsNew(); });
}
void CSection::QuickFilterNewOrModified() {
  ApplyQuickFilter([](const tcEntry* e) { return e->IsNew() || e->HasChanged(); });
}
void CSection::QuickFilterSnapshots() {
  ApplyQuickFilter([this](const tcEntry* e) { return m_pSnapshots && m_pSnapshots->HaveSnapshot(e->GetID()); });
}

void CSection::LoadTagset() {
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"*.txt", this);
  if (path.empty() || !tFileExists(path) || !m_bSectionNode) return;
  bool selected = false;
  tTagEntriesByID(m_pNode, tReadTagsetFile(path), m_Tags, m_pSelectedEntry, &selected);
  if (selected) RefreshPreview();
  RequestListRedraw();
}

// ---------------------------------------------------------------- deletion

bool CSection::EntryDelete(tcEntry* entry, bool silent) {
  tcDebugContext scope("SectionEntryDelete");
  tcLog::Log(L"CSection::EntryDelete(%d:%ls)", entry ? static_cast<int>(entry->GetID()) : -1,
             entry ? entry->GetLemmaSignL().c_str() : L"(null)");
  if (!tCanDeleteEntries(m_pDoc)) return false;
  return EntryDeleteInternal(entry, silent);
}

void CSection::EntryDeleteSelected() {
  tcEntry* entry = m_pSelectedEntry;
  if (!entry) return;
  tcLog::Log(L"CSection::EntryDelete(%d:%ls)", static_cast<int>(entry->GetID()), entry->GetLemmaSignL().c_str());
  if (tCanDeleteEntries(m_pDoc)) EntryDeleteInternal(entry, false);
}

void CSection::OnDeleteEntry(wxCommandEvent&) {
  GetImprovementProgram().LogUsageEvent("ui,CSection::OnDeleteEntry");
  EntryDeleteSelected();
}

bool CSection::EntryDeleteInternal(tcEntry* entry, bool silent) {
  tsEntryDeleteRequest req;
  req.doc = m_pDoc;
  req.section = m_bSectionNode ? static_cast<tcLanguage*>(m_pNode) : nullptr;
  req.entry = entry;
  req.silent = silent;
  req.noUserInteraction = tAppUnattended();
  req.sender = this;

  // The list's upkeep while the entry goes.
  class tcView : public tiEntryDeleteView {
   public:
    explicit tcView(CSection* w) : m_w(w) {}
    void RefreshRow(tcEntry* e) override { m_w->UpdateLemmaListOnEntryChange(e); }
    void ChangedElsewhere(tcEntry* e) override {
      if (e != m_w->m_pSelectedEntry) return;
      m_w->SetSelectedNode(e, true);
      m_w->RecreateLemmaTree();
      m_w->RefreshPreview();
      m_w->RequestListRedraw();
    }
    std::wstring DisplayText(tcEntry* e) override { return tEntryDisplayText(e, m_w->m_Rows, tGetIndexBy(), false); }
    void RemoveRows(tcEntry* e) override {
      m_bWasSelected = e == m_w->m_pSelectedEntry;
      if (m_bWasSelected) m_nSelectedRow = m_w->GetCurrentEntryListIndex();
      m_w->LC_EntryPreDelete(e, &m_aRemoved);
      if (m_bWasSelected) {
        // Nothing may point at the entry once it is gone.
        m_w->m_pSelectedEntry = nullptr;
        m_w->PublishSelection();
        m_w->SetSelectedNode(nullptr, true);
      }
    }
    void AfterDelete() override {
      if (!m_bWasSelected) return;
      if (m_w->m_Rows.InBulkRemoval()) {
        // The row to select is known once the rows are closed up.
        m_w->m_nBulkRemovedSelectedRow = std::max(m_nSelectedRow, 0);
        return;
      }
      tcLog::Log(L"DelSelected;");
      const int row = tRowAfterDelete(m_nSelectedRow, m_aRemoved, m_w->m_Rows.GetNum());
      tcEntry* next = m_w->m_Rows.GetLemmaListEntry(row);
      m_w->SetSelectedEntry(next ? next->GetID() : 0, true);
    }

   private:
    CSection* m_w;
    int m_nSelectedRow = -1;
    bool m_bWasSelected = false;
    std::vector<int> m_aRemoved;
  } view(this);
  return tEntryDeleteInternal(req, view);
}

void CSection::LC_EntryPreDelete(tcEntry* entry, std::vector<int>* removed) {
  if (m_Rows.InBulkRemoval()) {
    // Emptied now, closed up at the end of the bulk removal.
    const int first = m_Rows.RemoveEntry(entry);
    if (removed && first >= 0) removed->push_back(first);
    if (entry == m_pSelectedEntry && m_nBulkRemovedSelectedRow < 0) m_nBulkRemovedSelectedRow = std::max(first, 0);
    return;
  }
  std::vector<int> rows;
  m_Rows.GetLBCurrentIndexes(entry, rows);
  if (removed) *removed = rows;
  if (rows.empty()) return;
  int selected = SelectedListRow();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it < selected) --selected;
  m_Rows.RemoveEntry(entry);
  m_pEntryList->SetItemCount(m_Rows.GetNum());
  selected = std::min(selected, m_Rows.GetNum() - 1);
  if (selected >= 0) {
    SetListSelection(selected);
  } else {
    m_nListRow = -1;
  }
  if (m_Rows.GetNum() > 0) m_pEntryList->RefreshItems(0, m_Rows.GetNum() - 1);
}

void CSection::StatsElemDetailsTagged(tcElement* element) {
  if (!element || !m_pStatsView) return;
  std::vector<tcEntry*> tagged;
  GetTaggedEntries(tagged);
  m_pStatsView->ShowElemDetails(element, std::vector<tcNode*>(tagged.begin(), tagged.end()));
}

void CSection::BeginEntryListBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) {
    m_nBulkRemovedSelectedRow = -1;
    m_pEntryList->Freeze();
  }
  m_Rows.BeginBulkRemoval();
}

void CSection::EndEntryListBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) return;
  const std::vector<int> removed = m_Rows.EndBulkRemoval();
  if (m_Rows.InBulkRemoval()) return;
  m_pEntryList->SetItemCount(m_Rows.GetNum());
  if (m_Rows.GetNum() > 0) m_pEntryList->RefreshItems(0, m_Rows.GetNum() - 1);
  m_pEntryList->Thaw();
  if (m_nBulkRemovedSelectedRow >= 0) {
    // The selected entry went: the row that took its place is selected.
    const int row = tRowAfterDelete(m_nBulkRemovedSelectedRow, removed, m_Rows.GetNum());
    m_nBulkRemovedSelectedRow = -1;
    tcEntry* next = m_Rows.GetLemmaListEntry(row);
    SetSelectedEntry(next ? next->GetID() : 0, true);
  } else {
    // Rows above the selected one may have gone.
    const int selected = m_pSelectedEntry ? m_Rows.FindFirstRow(m_pSelectedEntry) : -1;
    if (selected >= 0)
      SetListSelection(selected);
    else
      m_nListRow = -1;
  }
  RequestListRedraw();
}

void CSection::RefreshAllControls() { RefreshControls(true, true, true, true); }

// ---------------------------------------------------------------- set-up

void CSection::BindSectionCommands() {
  m_pTaggedFilter.reset(new tcFilterTagged(&m_Tags));
  Bind(wxEVT_BUTTON, &CSection::OnDeleteEntry, this, ID_DELETEENTRY);
  m_pEntryList->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { OnEntryListRightClick(); });

  // Button images.
  tApplyButtonImages(ImagePath(L"Images/Menu/"),
                     std::map<int, std::wstring>{{ID_NEWENTRY, L"NewEntry.png"}, {ID_DELETEENTRY, L"Dustbin.png"}},
                     std::map<int, wxWindow*>{{ID_NEWENTRY, FindWindow(ID_NEWENTRY)},
                                              {ID_DELETEENTRY, FindWindow(ID_DELETEENTRY)}});

  // Tab images F1 to F7; a missing file leaves its tab without one.
  wxImageList* images = new wxImageList(16, 16, true, 7);
  std::vector<int> index(7, -1);
  for (int i = 0; i < 7; ++i) {
    const wxBitmap bmp = LoadPNG(ImagePath((L"Images/F" + std::to_wstring(i + 1) + L".png").c_str()));
    if (bmp.IsOk() && bmp.GetWidth() == 16 && bmp.GetHeight() == 16) index[i] = images->Add(bmp);
  }
  m_pNotebook->AssignImageList(images);
  for (size_t i = 0; i < m_pNotebook->GetPageCount() && i < 7; ++i)
    if (index[i] >= 0) m_pNotebook->SetPageImage(i, index[i]);
}

void CSection::UnbindSectionCommands() {
  // The analyzer's matches may name nodes of this window's entries.
  tClearParserAnalyzerTables();
  if (OwnsFilter(GetCurrentFilter())) m_pDoc->SetFilter(SectionIndex(), nullptr);
}

void CSection::AddTreeSettingsButton(wxSizer* sizer) {
  const wxBitmap bmp = LoadPNG(ImagePath(L"Images/Toolbar/MiniConfig.png"));
  // Without the data folder's picture, the theme's settings icon (never a
  // blank square).
  wxBitmapButton* button = new wxBitmapButton(
      m_pTreeHeader, wxID_ANY,
      bmp.IsOk() ? bmp : wxArtProvider::GetBitmap("preferences-system", wxART_BUTTON, wxSize(16, 16)));
  button->SetToolTip(wxT("Change local user Tree-View-related settings"));
  button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pSectionInterface->ICallMethod0("MiniConfig_TreeView"); });
  sizer->Add(button, 0, wxALL, 0);
}

void CSection::MiniConfig_TreeView() {
  tcDebugContext scope("CSection::MiniConfig_TreeView");
  std::vector<tcCommandItem> items;
  tPopulateMenuMiniConfigTreeView(items, m_pTree, this);
  items.push_back(Separator());
  tcCommandItem tools;
  tools.m_sLabel = L"Attributes and Tools Menu";
  tPopulateAttributesMenuItems(tools.m_aChildren, this);
  items.push_back(tools);
  items.push_back(Separator());
  items.push_back(Call(nullptr, "nil", L"Cancel"));
  if (!tAppUnattended()) tcMenuHelper::PopupMenuHelper(this, items, std::wstring());
}

void CSection::PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) {
  tPopulateMenuMiniConfigTreeView(items, m_pTree, this);
}

void CSection::PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) {
  tcLog::Log(L"PopulateAttributesMenu");
  std::vector<tcCommandItem> items;
  tPopulateAttributesMenuItems(items, this);
  tCreateCommandMenuItems2(menu, items, handler);
}

// ---------------------------------------------------------------- real-time checks

void CSection::SetRealTimeFilter(bool on) { SetRealtimeFilterCheck(on, false); }

void CSection::GetEntryProblems(const tcEntry* entry, std::vector<tcError>& errors) {
  if (!entry) return;
  if (m_bRealTimeFilter) tRealTimeFilterCheck(m_FilterTool, const_cast<tcEntry*>(entry), errors);
  GetEntryErrors(m_pDoc, entry, errors);
}

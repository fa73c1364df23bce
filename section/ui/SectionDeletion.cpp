// The section window's entry deletion (the delete button, the command and
// other code's deletions), the tab and button images, and the tree view's
// settings menu.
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

// Removes entries, loads the window's images and builds the attributes menu. A deletion request
// passes a rights check in EntryDelete or EntryDeleteSelected, then EntryDeleteInternal packs it
// and hands it on with a local view object. That view carries calls back into the window's list,
// tree and preview while the entry goes, and remembers the selected row so that a neighbour can be
// selected afterwards. Images come through a loader that answers any failure with an empty bitmap,
// which callers test with IsOk.
wxBitmap tSectionImage(const std::wstring& relative) {
  const std::wstring path = tPathCombine(g_AppFolders.sDataPath, relative);
  if (!wxFileName::FileExists(wxString(path))) return wxBitmap();
  // wxImage takes ownership of the handler. Looking it up first means that later calls find the
  // one already registered.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;  // a broken file only goes without its image
  wxImage img;
  return img.LoadFile(wxString(path), wxBITMAP_TYPE_PNG) ? wxBitmap(img) : wxBitmap();
}









// ---------------------------------------------------------------- deletion

bool CSection::EntryDelete(tcEntry* entry, bool silent) {
  tcDebugContext scope("SectionEntryDelete");
  // Logged before the rights check, so a refused attempt shows in the log too. A null entry is
  // logged with ID -1.
  tcLog::Log(L"CSection::EntryDelete(%d:%ls)", entry ? static_cast<int>(entry->GetID()) : -1,
             entry ? entry->GetLemmaSignL().c_str() : L"(null)");
  // EntryDeleteInternal does not check rights itself, so each path into it has to do so first, as
  // here and in EntryDeleteSelected.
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
  // The cast holds only when the window's node is a section. For other nodes the request carries a
  // null section.
  req.section = m_bSectionNode ? static_cast<tcLanguage*>(m_pNode) : nullptr;
  req.entry = entry;
  req.silent = silent;
  req.noUserInteraction = tAppUnattended();
  req.sender = this;

  // The list's upkeep while the entry goes.
  class tcView : public tiEntryDeleteView {
   public:
    explicit tcView(CSection* w) : m_w(w) {}
    void RefreshRow(tcEntry* e) override { m_w->Entries().UpdateLemmaListOnEntryChange(e); }
    // An entry other than the selected one needs nothing here, as the tree and preview show the
    // selected entry.
    void ChangedElsewhere(tcEntry* e) override {
      if (e != m_w->m_pSelectedEntry) return;
      m_w->SetSelectedNode(e, true);
      m_w->Tree().RecreateLemmaTree();
      m_w->RefreshPreview();
      m_w->RequestListRedraw();
    }
    std::wstring DisplayText(tcEntry* e) override { return tEntryDisplayText(e, m_w->m_Entries.Rows(), tGetIndexBy(), false); }
    void RemoveRows(tcEntry* e) override {
      // Whether the entry was selected, and in which row, must be noted before LC_EntryPreDelete
      // takes its rows out. AfterDelete works from these two values and from the removed rows
      // gathered in m_aRemoved.
      m_bWasSelected = e == m_w->m_pSelectedEntry;
      if (m_bWasSelected) m_nSelectedRow = m_w->Entries().GetCurrentEntryListIndex();
      m_w->Entries().LC_EntryPreDelete(e, &m_aRemoved);
      if (m_bWasSelected) {
        // Nothing may point at the entry once it is gone.
        m_w->m_pSelectedEntry = nullptr;
        // Published after the pointer is cleared, so that listeners are not handed the entry that
        // is about to go.
        m_w->PublishSelection();
        m_w->SetSelectedNode(nullptr, true);
      }
    }
    void AfterDelete() override {
      // Deleting an entry that was not selected leaves the user's selection alone.
      if (!m_bWasSelected) return;
      if (m_w->m_Entries.Rows().InBulkRemoval()) {
        // The row to select is known once the rows are closed up.
        m_w->Entries().SetBulkRemovedSelectedRow(std::max(m_nSelectedRow, 0));
        return;
      }
      tcLog::Log(L"DelSelected;");
      // The old row number counts rows that are now gone, so the new one is worked out from the
      // old row, the removed rows and the present row count.
      const int row = tRowAfterDelete(m_nSelectedRow, m_aRemoved, m_w->m_Entries.Rows().GetNum());
      tcEntry* next = m_w->m_Entries.Rows().GetLemmaListEntry(row);
      // With no entry at that row, as in an emptied list, ID 0 is passed instead.
      m_w->SetSelectedEntry(next ? next->GetID() : 0, true);
    }

   private:
    CSection* m_w;
    int m_nSelectedRow = -1;
    bool m_bWasSelected = false;
    std::vector<int> m_aRemoved;
  } view(this);
  // The view lives on this stack frame and points at the window, so it must not be kept beyond
  // this call.
  return tEntryDeleteInternal(req, view);
}





void CSection::RefreshAllControls() { RefreshControls(true, true, true, true); }

// ---------------------------------------------------------------- set-up

void CSection::BindSectionCommands() {
  Bind(wxEVT_BUTTON, &CSection::OnDeleteEntry, this, SectionId(ID_DELETEENTRY));
  m_Entries.GetEntryList()->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { OnEntryListRightClick(); });

  // Button images.
  tApplyButtonImages(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu/"),
                     std::map<int, std::wstring>{{SectionId(ID_NEWENTRY), L"NewEntry.png"}, {SectionId(ID_DELETEENTRY), L"Dustbin.png"}},
                     std::map<int, wxWindow*>{{SectionId(ID_NEWENTRY), FindWindow(SectionId(ID_NEWENTRY))},
                                              {SectionId(ID_DELETEENTRY), FindWindow(SectionId(ID_DELETEENTRY))}});

  // Tab images F1 to F7; a missing file leaves its tab without one.
  wxImageList* images = new wxImageList(16, 16, true, 7);
  // Maps a tab to its place in the image list, with -1 for no image. The two numberings part when
  // a file is missing: without F3.png the values are 0, 1, -1, 2, 3, 4, 5, so the fourth tab uses
  // image 2.
  std::vector<int> index(7, -1);
  for (int i = 0; i < 7; ++i) {
    const wxBitmap bmp = tSectionImage(L"Images/F" + std::to_wstring(i + 1) + L".png");
    // The list was created for 16 by 16 images, so a bitmap of another size is left out and its
    // tab goes without.
    if (bmp.IsOk() && bmp.GetWidth() == 16 && bmp.GetHeight() == 16) index[i] = images->Add(bmp);
  }
  // The notebook owns the list from here on and deletes it. It must have the list before
  // SetPageImage refers to an index in it.
  m_pNotebook->AssignImageList(images);
  for (size_t i = 0; i < m_pNotebook->GetPageCount() && i < 7; ++i)
    if (index[i] >= 0) m_pNotebook->SetPageImage(i, index[i]);
}

void CSection::UnbindSectionCommands() {
  // The analyzer's matches may name nodes of this window's entries.
  tClearParserAnalyzerTables();
  m_Filters.ReleaseSectionFilter();
}




void CSection::PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) {
  tcLog::Log(L"PopulateAttributesMenu");
  std::vector<tcCommandItem> items;
  tPopulateAttributesMenuItems(items, this);
  tCreateCommandMenuItems2(menu, items, handler);
}

// ---------------------------------------------------------------- real-time checks



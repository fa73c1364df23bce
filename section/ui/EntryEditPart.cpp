// The entry-editing part of a section window: new entries, duplicates,
// deletions, moving through the list, web searches, copying the entry as
// text, the incomplete flag, the entry script, and the window's reactions
// to edited values and headwords.
#include <algorithm>
#include <functional>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "app/Preferences.h"
#include "app/Privileges.h"
#include "common/Clipboard.h"
#include "common/CommandIds.h"
#include "common/DocHelpers.h"
#include "common/Modify.h"
#include "common/Services.h"
#include "common/TextInput.h"
#include "common/UsageLog.h"
#include "common/WebSearch.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Files.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "common/TestData.h"
#include "common/DocumentHelpers.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/script/Lua.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/EntryCommands.h"
#include "editing/ui/XMLEditor.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/Section.h"
#include "section/ui/SectionCommandsPart.h"
#include "section/ui/ZVListCtrl.h"

namespace {

const wchar_t* kNewEntryGroup = L"/UserInterface/NewEntry";

using loc::Tr;

bool StressTestRunning() { return tIsStressTestRunning(); }

}  // namespace

// ---------------------------------------------------------------- set-up

CEntryEditPart::CEntryEditPart(CSection& host) : CSectionPart(host) {
  // The window's keys read these.
  RegisterCommands();
}

CEntryEditPart::~CEntryEditPart() { tRemoveSectionCommands(this, "entry"); }

void CEntryEditPart::BindEvents() {
  CSection& w = Host();
  w.Bind(wxEVT_BUTTON, &CEntryEditPart::OnNewEntry, this, SectionId(ID_NEWENTRY));
  w.Bind(wxEVT_BUTTON, &CEntryEditPart::OnDeleteEntry, this, SectionId(ID_DELETEENTRY));
  // Button images.
  tApplyButtonImages(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu/"),
                     std::map<int, std::wstring>{{SectionId(ID_NEWENTRY), L"NewEntry.png"}, {SectionId(ID_DELETEENTRY), L"Dustbin.png"}},
                     std::map<int, wxWindow*>{{SectionId(ID_NEWENTRY), w.FindWindow(SectionId(ID_NEWENTRY))},
                                              {SectionId(ID_DELETEENTRY), w.FindWindow(SectionId(ID_DELETEENTRY))}});
}

void CEntryEditPart::RegisterCommands() {
  // The entry script: a command of the section windows (Ctrl+Alt+F8 in the
  // window). Moving through the list is the main window's Entry menu
  // ("entry.first" ...), whose commands call this part.
  tsCommand lua;
  lua.name = "entry.run_script";
  lua.enabled = [](const tsCommandState&) {
    CSection* s = tSectionCommandTarget();
    return s && s->Selection().GetSelectedEntry();
  };
  lua.usage = "ui,CSection::OnEntryLua";
  lua.run = [](int) {
    if (CSection* s = tSectionCommandTarget()) s->EntryEdit().RunEntryScript();
  };
  tAddSectionCommands(this, "entry", {lua});
}

// ---------------------------------------------------------------- new entries

void CEntryEditPart::EntryNew(const std::wstring& headword) {
  if (!tCanAddEntries(Host().GetDocument()) || !Host().IsSectionNode()) return;
  tcLog::Log(L"CSection::EntryNew");
  tcLogIndentHelper indent("EntryNew");
  tcAttribute* field = tIsTermDocument(Host().GetDocument()) ? tGetIndexBy() : nullptr;
  const bool termbase = tIsTermDocument(Host().GetDocument()) && field;
  tcOptions* opt = tOptions();
  bool preserve = opt->GetBool(kNewEntryGroup, L"PreserveEmptyColumns", true);
  std::wstring text;
  if (StressTestRunning()) {
    text = headword.empty() ? tGenFakeWord() : headword;
    tcLog::Log(L"NEWENTRY_LEMMASIGN:%ls", text.c_str());
  } else {
    if (tIsTermDocument(Host().GetDocument()) && !field) {
      tMessageBox(L"Please select a language from the dropdown selector in the toolbar near upper left in order to "
                  L"add entries (or if you have not yet configured any languages for this termbase, use "
                  L"Termbase/Properties to add languages first)");
      return;
    }
    tcLog::Log(L"Get entry text from user");
    std::wstring title = Tr("SECTION_ENTER_NEW_TITLE");
    std::wstring prompt = Tr("SECTION_ENTER_NEW") + std::wstring(29, L' ');
    if (termbase) {
      const std::wstring prefix = L"[" + field->GetOwnerElement()->GetName() + L"] ";
      title = prefix + title;
      prompt = prefix + prompt;
    }
    wxWindow* focus = wxWindow::FindFocus();
    const bool rtl = termbase ? (field->GetFlags() & 0x100) != 0 : tShouldDisplayRTL(Host().GetDocument(), Host().GetSectionNode());
    std::wstring single = headword, multi;
    if (tAppUnattended()) {
      preserve = true;
    } else {
      const std::wstring multiLabel =
          termbase ? L"OR, you can optionally use this box instead, to create multiple new entries at once (# or tab "
                     L"may also be used here to specify multiple columns):"
                   : L"OR, you can optionally use this box instead, to create multiple new entries at once:";
      tcControlDescCheckbox check(L"Preserve empty columns (if ticked, empty columns are treated as important and "
                                  L"are mapped to fields; otherwise, empty columns are removed)",
                                  preserve);
      std::vector<tcTextInputField> fields;
      fields.emplace_back(prompt.c_str(), headword.c_str(), false, false, false, 0, -1, rtl);
      fields.emplace_back(multiLabel.c_str(), L"", false, true, false, 0, 120, rtl);
      if (termbase) fields.emplace_back(&check);
      if (!tGetTextInputFromUser(&Host(), fields, L"", title.c_str())) return;
      single = fields[0].m_sResult.ToStdWstring();
      multi = fields[1].m_sResult.ToStdWstring();
      if (termbase) {
        preserve = tStrIsTrueHelper(fields[2].m_sResult.ToStdWstring());
        opt->SetBool(kNewEntryGroup, L"PreserveEmptyColumns", preserve);
      }
    }
    text = single;
    if (!multi.empty()) text += L"\r" + multi;
    if (focus) focus->SetFocus();
  }

  tsNewEntriesRequest req;
  req.doc = Host().GetDocument();
  req.section = static_cast<tcLanguage*>(Host().GetSectionNode());
  req.text = text;
  req.termField = termbase ? field : nullptr;
  req.preserveEmptyColumns = preserve;
  req.noUserInteraction = tAppUnattended();
  tCreateNewEntries(req, [this](tcEntry* e) {
    if (StressTestRunning()) tcLog::Log(L"NEWENTRY_ID:%d", static_cast<int>(e->GetID()));
    Host().Entries().GetEntryList()->SetFocus();
    OnInsertNewLemma(e);
  });
}

void CEntryEditPart::OnNewEntry(wxCommandEvent&) {
  tLogUiUsage("CSection::OnNewEntry");
  EntryNew(std::wstring());
}

void CEntryEditPart::OnDeleteEntry(wxCommandEvent&) {
  GetImprovementProgram().LogUsageEvent("ui,CSection::OnDeleteEntry");
  EntryDeleteSelected();
}

void CEntryEditPart::OnInsertNewLemma(tcEntry* entry) {
  if (!entry || !Host().GetDocument()) return;
  if (tDocIsGenericXML(Host().GetDocument())) {
    // Rows of an XML document are its nodes in document order.
    Host().GetDocument()->SetDirty();
    Host().Entries().RebuildLemmaList();
    return;
  }
  class tcView : public tiInsertLemmaView {
   public:
    explicit tcView(CSection* w) : m_w(w) {}
    void InsertRows(tcEntry* e) override { m_w->Entries().InsertEntryIntoList(e); }
    void RefreshRow(tcEntry* e) override { m_w->Entries().UpdateLemmaListOnEntryChange(e); }
    void Select(tcEntry* e) override { m_w->Selection().SetSelectedEntry(e->GetID(), true); }

   private:
    CSection* m_w;
  } view(&Host());
  tInsertNewLemma(Host().GetDocument(), entry, tAppUnattended(), view);
}

void CEntryEditPart::EntryDuplicate() {
  if (!Host().Selection().GetSelectedEntry() || !tCanAddEntries(Host().GetDocument()) || !Host().IsSectionNode()) return;
  tcEntry* dup = tDuplicateEntry(Host().GetDocument(), static_cast<tcLanguage*>(Host().GetSectionNode()), Host().Selection().GetSelectedEntry());
  if (dup) OnInsertNewLemma(dup);
}



// ---------------------------------------------------------------- navigation

void CEntryEditPart::SelectListRow(int row) {
  if (row < 0 || row >= Host().Entries().Rows().GetNum()) return;
  // Not every list control reports a selection made by the program: the
  // row's entry is selected here, the list's own report suppressed.
  Host().Entries().SetListSelection(row);
  Host().Selection().UpdateSelectedEntry(row, false);
}

void CEntryEditPart::Navigate(int where, const char* scopeName) {
  tcDebugContext scope(scopeName);
  SelectListRow(tEntryNavigationTarget(static_cast<teEntryNavigation>(where), Host().Entries().Rows().GetNum(), Host().Entries().SelectedListRow(),
                                       Host().Entries().GetCurrentEntryListIndex()));
}

void CEntryEditPart::EntryFirst() { Navigate(tNavFirst, "CSection::EntryFirst"); }
void CEntryEditPart::EntryPrevious() { Navigate(tNavPrevious, "CSection::EntryPrevious"); }
void CEntryEditPart::EntryNext() { Navigate(tNavNext, "CSection::EntryNext"); }
void CEntryEditPart::EntryLast() { Navigate(tNavLast, "CSection::EntryLast"); }

// ---------------------------------------------------------------- lookups and copies

void CEntryEditPart::WebSearchSelected(bool images) {
  tcLog::Log(images ? L"CSection::EntryWebImageSearch" : L"CSection::EntryWebSearch");
  const int row = Host().Entries().GetCurrentEntryListIndex();
  if (!Host().Selection().GetSelectedEntry() || row < 0 || row >= Host().Entries().Rows().GetNum()) return;
  const std::wstring text = tWebSearchTextOfValue(Host().GetDocument() ? Host().GetDocument()->GetDTD() : nullptr, Host().Entries().Rows().GetRowValue(row));
  if (images)
    tWebImageSearch(text);
  else
    tWebSearch(text);
}

void CEntryEditPart::EntryWebSearch() { WebSearchSelected(false); }

void CEntryEditPart::EntryWebImageSearch() { WebSearchSelected(true); }

void CEntryEditPart::CopySelectedArticleToClipboard() {
  if (Host().Selection().GetSelectedEntry()) tCopyTextToClipboard(Host().Preview().GetEntryAsText(Host().Selection().GetSelectedEntry()).ToStdWstring());
}

// ---------------------------------------------------------------- guarded edits






void CEntryEditPart::LemmaToggleIncomplete() {
  tcEntry* entry = Host().Selection().GetSelectedEntry();
  tcAttribute* flag = entry && entry->GetElement() ? entry->GetElement()->FindAttributeByID(8) : nullptr;
  if (!flag) return;
  const int value = entry->GetAttributeI(flag);
  // The same request and message as any integer field.
  Host().Attributes().DoEdit_SetAttributeI(entry, entry, flag, value ? 0 : 1);
}

// ---------------------------------------------------------------- script and tags

void CEntryEditPart::RunEntryScript() {
  tcDebugContext scope("EntryLua");
  const std::wstring path = g_AppFolders.sAppPath + L"/Entry.lua";
  if (!Host().Selection().GetSelectedEntry() || !tFileExists(path)) return;
  gCurrentNode = Host().Selection().GetSelectedNode() ? Host().Selection().GetSelectedNode() : Host().Selection().GetSelectedEntry();
  gCurrentEntry = Host().Selection().GetSelectedEntry();
  std::wstring result;
  tLuaExecuteScriptFromFile(path, result, "main", 0);
  gCurrentNode = nullptr;
  gCurrentEntry = nullptr;
}



// ---------------------------------------------------------------- edit reactions

void CEntryEditPart::OnAttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attr) {
  if (!entry || !node) return;
  const bool content =
      !(attr && node->GetElement() && node->GetElement()->GetID() == 4 && attr->GetID() == 8);
  entry->SetChanged(true, content);
  Host().Entries().UpdateLemmaListOnEntryChange(entry);
  Host().Preview().PreviewRefreshEntry(entry);
  if (Host().GetDocument()) Host().GetDocument()->SetDirty();
  tcNodeSet alive;
  alive.AddNode(entry);
  alive.AddNode(node);
  if (attr) {
    CheckIfLemmaSignEdited(node, attr);
    if (entry == Host().Selection().GetSelectedEntry()) CheckIfTEEdited(node, attr);
  }
  if (!Host().Selection().GetSelectedEntry() || alive.NodeNotInSet(entry) || alive.NodeNotInSet(node)) {
    kwLog(L"Current entry and/or node appears to have been remotedly deleted while processing a TE change, sorry");
    return;
  }
  Evt_EntryChanged.Trigger(&Host(), entry);
  tNodeModified(Host().GetDocument(), node, content, true);
  if (entry == Host().Selection().GetSelectedEntry()) Host().Tree().RecreateLemmaTree();
  // The XML editor page shows the change, so that its text never holds an
  // older value it could write back.
  ZVXMLEditor* editor = Host().Attributes().GetXMLEditor();
  if (editor && editor->GetEditNode() && wxWindow::FindFocus() != editor &&
      tGetNodeEntry(editor->GetEditNode()) == entry)
    editor->SetEditNode(editor->GetEditNode(), editor->GetFirstChild());
  if (attr) {
    Host().Entries().CheckIfEntryListSortByAttrChanged(entry, node, attr);
    Host().Refreshes().CheckIfShouldAutoSortElement(node);
  }
}

void CEntryEditPart::CheckIfLemmaSignEdited(tcNode* node, tcAttribute* attr) {
  if (node && attr && node->IsClass(NODE_ENTRY) && attr->GetID() == 1) LemmaSignHasChanged(static_cast<tcEntry*>(node));
}

void CEntryEditPart::CheckIfTEEdited(tcNode* node, tcAttribute* attr) {
  if (!node || !attr || !Host().IsSectionNode() || !node->GetElement()) return;
  const tcAttributeDesc pair(node->GetElement()->GetID(), attr->GetID());
  const auto& fields = static_cast<tcLanguage*>(Host().GetSectionNode())->m_aTEFields;
  if (std::find(fields.begin(), fields.end(), pair) != fields.end()) Host().Bilingual().RecreateBilingualRefs();
}

void CEntryEditPart::LemmaSignHasChanged(tcEntry* entry) {
  tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
  if (!section) return;
  std::vector<tcEntry*> affected;
  section->OnLemmaSignChanged(entry, affected, true);
  OnLemmaSignHasChanged(entry, affected, false);
}

void CEntryEditPart::OnLemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>& affected, bool resortAll) {
  if (!entry) return;
  if (entry == Host().Selection().GetSelectedEntry()) {
    tcLog::Log(L"OnLemmaSignHasChanged: Re-insert selected");
    const int row = Host().Entries().GetCurrentEntryListIndex();
    if (tSoftAssert(row >= 0 && row < Host().Entries().Rows().GetNum(), __FILE__, __LINE__,
                    "nEntryListIndex>=0 && nEntryListIndex<m_apSorted.size()")) {
      // Not in the list: nothing to move.
    } else {
      Host().Entries().Rows().RemoveEntry(entry);
      const int at = Host().Entries().InsertEntryIntoList(entry);
      if (at >= 0) Host().Entries().SetListSelection(at);
    }
  }
  if (resortAll) {
    for (tcEntry* e : affected) {
      if (e == entry || Host().Entries().Rows().FindFirstRow(e) < 0) continue;
      Host().Entries().Rows().RemoveEntry(e);
      Host().Entries().InsertEntryIntoList(e);
    }
    if (Host().Selection().GetSelectedEntry()) {
      const int sel = Host().Entries().Rows().FindFirstRow(Host().Selection().GetSelectedEntry());
      if (sel >= 0) Host().Entries().SetListSelection(sel);
    }
  }
  bool refused = false;
  for (tcEntry* e : affected) {
    if (!resortAll && e != entry && !tRequestModify(e, 1, &Host())) refused = true;
    Host().Entries().UpdateLemmaListOnEntryChange(e);
  }
  if (refused) {
    if (!tAppUnattended())
      tMessageBox(L"Could not check out or modify all required entries.", Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR,
                  &Host());
    tcLog::Log(L"OnLSChanged: Some failed");
  }
  Host().Entries().RequestListRedraw();
  if (!tIsTermDocument(Host().GetDocument()) && Host().Entries().GetEntryList()->GetColumnCount() > 0) Host().Entries().GetEntryList()->SetColumnWidth(0, -1);
}

// ---------------------------------------------------------------- deletion

bool CEntryEditPart::EntryDelete(tcEntry* entry, bool silent) {
  tcDebugContext scope("SectionEntryDelete");
  tcLog::Log(L"CEntryEditPart::EntryDelete(%d:%ls)", entry ? static_cast<int>(entry->GetID()) : -1,
             entry ? entry->GetLemmaSignL().c_str() : L"(null)");
  if (!tCanDeleteEntries(Host().GetDocument())) return false;
  return EntryDeleteInternal(entry, silent);
}

void CEntryEditPart::EntryDeleteSelected() {
  tcEntry* entry = Host().Selection().GetSelectedEntry();
  if (!entry) return;
  tcLog::Log(L"CEntryEditPart::EntryDelete(%d:%ls)", static_cast<int>(entry->GetID()), entry->GetLemmaSignL().c_str());
  if (tCanDeleteEntries(Host().GetDocument())) EntryDeleteInternal(entry, false);
}

bool CEntryEditPart::EntryDeleteInternal(tcEntry* entry, bool silent) {
  tsEntryDeleteRequest req;
  req.doc = Host().GetDocument();
  req.section = Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr;
  req.entry = entry;
  req.silent = silent;
  req.noUserInteraction = tAppUnattended();
  req.sender = &Host();

  // The list's upkeep while the entry goes.
  class tcView : public tiEntryDeleteView {
   public:
    explicit tcView(CSection* w) : m_w(w) {}
    void RefreshRow(tcEntry* e) override { m_w->Entries().UpdateLemmaListOnEntryChange(e); }
    void ChangedElsewhere(tcEntry* e) override {
      if (e != m_w->Selection().GetSelectedEntry()) return;
      m_w->Selection().SetSelectedNode(e, true);
      m_w->Tree().RecreateLemmaTree();
      m_w->Refreshes().RefreshPreview();
      m_w->Entries().RequestListRedraw();
    }
    std::wstring DisplayText(tcEntry* e) override { return tEntryDisplayText(e, m_w->Entries().Rows(), tGetIndexBy(), false); }
    void RemoveRows(tcEntry* e) override {
      m_bWasSelected = e == m_w->Selection().GetSelectedEntry();
      if (m_bWasSelected) m_nSelectedRow = m_w->Entries().GetCurrentEntryListIndex();
      m_w->Entries().LC_EntryPreDelete(e, &m_aRemoved);
      if (m_bWasSelected) {
        // Nothing may point at the entry once it is gone.
        m_w->Selection().DropSelectedEntry();
        m_w->Selection().SetSelectedNode(nullptr, true);
      }
    }
    void AfterDelete() override {
      if (!m_bWasSelected) return;
      if (m_w->Entries().Rows().InBulkRemoval()) {
        // The row to select is known once the rows are closed up.
        m_w->Entries().SetBulkRemovedSelectedRow(std::max(m_nSelectedRow, 0));
        return;
      }
      tcLog::Log(L"DelSelected;");
      const int row = tRowAfterDelete(m_nSelectedRow, m_aRemoved, m_w->Entries().Rows().GetNum());
      tcEntry* next = m_w->Entries().Rows().GetLemmaListEntry(row);
      m_w->Selection().SetSelectedEntry(next ? next->GetID() : 0, true);
    }

   private:
    CSection* m_w;
    int m_nSelectedRow = -1;
    bool m_bWasSelected = false;
    std::vector<int> m_aRemoved;
  } view(&Host());
  return tEntryDeleteInternal(req, view);
}

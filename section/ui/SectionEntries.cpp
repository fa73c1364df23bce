// The section window's entry commands: new entries, duplicates, restore,
// moving through the list, web searches, copying the entry as text, the
// incomplete flag, the guarded edits of the attribute panes, the entry
// script, and the window's reactions to edited values and headwords.
#include <algorithm>
#include <functional>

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
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"

namespace {

// Carries out the window's entry commands and keeps its views in step with edits. New and
// duplicated entries both end in OnInsertNewLemma, which puts them in the list. Navigation works
// out a row and passes it to SelectListRow. An edited value enters at OnAttributeEdited, which
// refreshes the list and preview, follows up headword and reference changes, and then tells the
// rest of the program. A changed headword goes on through LemmaSignHasChanged to
// OnLemmaSignHasChanged, which moves and redraws rows. The selected entry and the list rows are
// the state these paths share.
const wchar_t* kNewEntryGroup = L"/UserInterface/NewEntry";

using loc::Tr;

bool StressTestRunning() { return tIsStressTestRunning(); }

}  // namespace

// ---------------------------------------------------------------- new entries

void CSection::EntryNew(const std::wstring& headword) {
  // The section test also protects the cast of m_pNode to tcLanguage further down.
  if (!tCanAddEntries(m_pDoc) || !m_bSectionNode) return;
  tcLog::Log(L"CSection::EntryNew");
  tcLogIndentHelper indent("EntryNew");
  tcAttribute* field = m_bTermbase ? tGetIndexBy() : nullptr;
  // True only when a language is selected as well. The title prefix, the checkbox and the
  // request's termField all depend on it, so field is not used while null.
  const bool termbase = m_bTermbase && field;
  tcOptions* opt = tOptions();
  bool preserve = opt->GetBool(kNewEntryGroup, L"PreserveEmptyColumns", true);
  std::wstring text;
  // A stress test asks nothing: it takes the given headword or makes one up, and skips the
  // language message and the dialog.
  if (StressTestRunning()) {
    text = headword.empty() ? tGenFakeWord() : headword;
    tcLog::Log(L"NEWENTRY_LEMMASIGN:%ls", text.c_str());
  } else {
    if (m_bTermbase && !field) {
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
    // Noted before the dialog takes the focus, and given back once the user has confirmed.
    wxWindow* focus = wxWindow::FindFocus();
    // Writing direction comes from the chosen language field in a termbase, and from the document
    // and node otherwise.
    const bool rtl = termbase ? (field->GetFlags() & 0x100) != 0 : tShouldDisplayRTL(m_pDoc, m_pNode);
    std::wstring single = headword, multi;
    if (tAppUnattended()) {
      // With nobody to ask, the headword passed in is used as it is. Empty columns are kept
      // whatever the stored option says, and the option itself is not changed.
      preserve = true;
    } else {
      const std::wstring multiLabel =
          termbase ? L"OR, you can optionally use this box instead, to create multiple new entries at once (# or tab "
                     L"may also be used here to specify multiple columns):"
                   : L"OR, you can optionally use this box instead, to create multiple new entries at once:";
      tcControlDescCheckbox check(L"Preserve empty columns (if ticked, empty columns are treated as important and "
                                  L"are mapped to fields; otherwise, empty columns are removed)",
                                  preserve);
      // The results are read back by position, so the order here matters: 0 is the single
      // headword, 1 the multi-line box, 2 the checkbox. The third exists only for a termbase,
      // which is why fields[2] is read only under the same condition.
      std::vector<tcTextInputField> fields;
      fields.emplace_back(prompt.c_str(), headword.c_str(), false, false, false, 0, -1, rtl);
      fields.emplace_back(multiLabel.c_str(), L"", false, true, false, 0, 120, rtl);
      if (termbase) fields.emplace_back(&check);
      // Cancelling leaves before the option is stored and before an entry is created.
      if (!tGetTextInputFromUser(this, fields, L"", title.c_str())) return;
      single = fields[0].m_sResult.ToStdWstring();
      multi = fields[1].m_sResult.ToStdWstring();
      if (termbase) {
        preserve = tStrIsTrueHelper(fields[2].m_sResult.ToStdWstring());
        opt->SetBool(kNewEntryGroup, L"PreserveEmptyColumns", preserve);
      }
    }
    text = single;
    // Both boxes count: "cat" in the first and "dog" in the second give "cat\rdog". If only the
    // second is filled, the text begins with the separator.
    if (!multi.empty()) text += L"\r" + multi;
    if (focus) focus->SetFocus();
  }

  tsNewEntriesRequest req;
  req.doc = m_pDoc;
  req.section = static_cast<tcLanguage*>(m_pNode);
  req.text = text;
  req.termField = termbase ? field : nullptr;
  req.preserveEmptyColumns = preserve;
  req.noUserInteraction = tAppUnattended();
  // The callback puts each entry it receives into the list through OnInsertNewLemma, after moving
  // the focus to the list.
  tCreateNewEntries(req, [this](tcEntry* e) {
    if (StressTestRunning()) tcLog::Log(L"NEWENTRY_ID:%d", static_cast<int>(e->GetID()));
    m_Entries.GetEntryList()->SetFocus();
    OnInsertNewLemma(e);
  });
}

void CSection::OnNewEntry(wxCommandEvent&) {
  tLogUiUsage("CSection::OnNewEntry");
  EntryNew(std::wstring());
}

// Shared last step for new and duplicated entries. A generic XML document has its whole list
// rebuilt, while other documents get the entry inserted and selected through the view below.
void CSection::OnInsertNewLemma(tcEntry* entry) {
  if (!entry || !m_pDoc) return;
  if (tDocIsGenericXML(m_pDoc)) {
    // Rows of an XML document are its nodes in document order.
    m_pDoc->SetDirty();
    m_Entries.RebuildLemmaList();
    return;
  }
  class tcView : public tiInsertLemmaView {
   public:
    explicit tcView(CSection* w) : m_w(w) {}
    void InsertRows(tcEntry* e) override { m_w->Entries().InsertEntryIntoList(e); }
    void RefreshRow(tcEntry* e) override { m_w->Entries().UpdateLemmaListOnEntryChange(e); }
    void Select(tcEntry* e) override { m_w->SetSelectedEntry(e->GetID(), true); }

   private:
    CSection* m_w;
  } view(this);
  // The view is a local object, valid only during this call.
  tInsertNewLemma(m_pDoc, entry, tAppUnattended(), view);
}

void CSection::EntryDuplicate() {
  if (!m_pSelectedEntry || !tCanAddEntries(m_pDoc) || !m_bSectionNode) return;
  tcEntry* dup = tDuplicateEntry(m_pDoc, static_cast<tcLanguage*>(m_pNode), m_pSelectedEntry);
  // A null result means there is no copy, and the list stays as it was.
  if (dup) OnInsertNewLemma(dup);
}



// ---------------------------------------------------------------- navigation

void CSection::SelectListRow(int row) {
  // Navigate passes its computed target here unchecked, so this test is what makes an empty list
  // or a target past either end do nothing.
  if (row < 0 || row >= m_Entries.Rows().GetNum()) return;
  // Not every list control reports a selection made by the program: the
  // row's entry is selected here, the list's own report suppressed.
  m_Entries.SetListSelection(row);
  UpdateSelectedEntry(row, false);
}

void CSection::Navigate(int where, const char* scopeName) {
  tcDebugContext scope(scopeName);
  // The target is worked out from both the row selected in the list control and the window's own
  // current row, as well as the row count.
  SelectListRow(tEntryNavigationTarget(static_cast<teEntryNavigation>(where), m_Entries.Rows().GetNum(), m_Entries.SelectedListRow(),
                                       m_Entries.GetCurrentEntryListIndex()));
}

void CSection::EntryFirst() { Navigate(tNavFirst, "CSection::EntryFirst"); }
void CSection::EntryPrevious() { Navigate(tNavPrevious, "CSection::EntryPrevious"); }
void CSection::EntryNext() { Navigate(tNavNext, "CSection::EntryNext"); }
void CSection::EntryLast() { Navigate(tNavLast, "CSection::EntryLast"); }

void CSection::OnEntryNavigation(wxCommandEvent& event) {
  switch (event.GetId()) {
    case frameid::kEntryFirst:
      tLogUiUsage("CSection::OnEntryFirst");
      EntryFirst();
      break;
    case frameid::kEntryPrevious: EntryPrevious(); break;
    case frameid::kEntryNext: EntryNext(); break;
    case frameid::kEntryLast:
      tLogUiUsage("CSection::OnEntryLast");
      EntryLast();
      break;
  }
}

// ---------------------------------------------------------------- lookups and copies

void CSection::WebSearchSelected(bool images) {
  tcLog::Log(images ? L"CSection::EntryWebImageSearch" : L"CSection::EntryWebSearch");
  const int row = m_Entries.GetCurrentEntryListIndex();
  // The search text is read from the row, not from the entry, so a selected entry alone is not
  // enough: its row must be valid too.
  if (!m_pSelectedEntry || row < 0 || row >= m_Entries.Rows().GetNum()) return;
  const std::wstring text = tWebSearchTextOfValue(m_pDoc ? m_pDoc->GetDTD() : nullptr, m_Entries.Rows().GetRowValue(row));
  if (images)
    tWebImageSearch(text);
  else
    tWebSearch(text);
}

void CSection::EntryWebSearch() { WebSearchSelected(false); }

void CSection::EntryWebImageSearch() { WebSearchSelected(true); }

void CSection::CopySelectedArticleToClipboard() {
  if (m_pSelectedEntry) tCopyTextToClipboard(GetEntryAsText(m_pSelectedEntry).ToStdWstring());
}

// ---------------------------------------------------------------- guarded edits






void CSection::LemmaToggleIncomplete() {
  tcEntry* entry = m_pSelectedEntry;
  // Null when nothing is selected, when the entry has no element, or when that element lacks
  // attribute 8. The command then does nothing.
  tcAttribute* flag = entry && entry->GetElement() ? entry->GetElement()->FindAttributeByID(8) : nullptr;
  if (!flag) return;
  const int value = entry->GetAttributeI(flag);
  // The same request and message as any integer field.
  m_Attributes.DoEdit_SetAttributeI(entry, entry, flag, value ? 0 : 1);
}

// ---------------------------------------------------------------- script and tags

void CSection::OnEntryLua(wxCommandEvent&) {
  tLogUiUsage("CSection::OnEntryLua");
  tcDebugContext scope("EntryLua");
  const std::wstring path = g_AppFolders.sAppPath + L"/Entry.lua";
  // The script is optional: without an Entry.lua in the application folder the command ends
  // quietly.
  if (!m_pSelectedEntry || !tFileExists(path)) return;
  // The script finds its subject through these two globals, so they must be set before it runs.
  // With no node selected, the entry itself stands in. They are cleared right afterwards so that
  // they do not keep pointing at nodes that may later be deleted.
  gCurrentNode = m_pSelectedNode ? m_pSelectedNode : m_pSelectedEntry;
  gCurrentEntry = m_pSelectedEntry;
  std::wstring result;
  tLuaExecuteScriptFromFile(path, result, "main", 0);
  gCurrentNode = nullptr;
  gCurrentEntry = nullptr;
}



// ---------------------------------------------------------------- edit reactions

void CSection::OnAttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attr) {
  if (!entry || !node) return;
  // False only for attribute 8 of element 4; a null attr counts as a content change. So element 4
  // with attribute 1 gives true. The value goes to both SetChanged and tNodeModified.
  const bool content =
      !(attr && node->GetElement() && node->GetElement()->GetID() == 4 && attr->GetID() == 8);
  entry->SetChanged(true, content);
  m_Entries.UpdateLemmaListOnEntryChange(entry);
  m_Preview.PreviewRefreshEntry(entry);
  if (m_pDoc) m_pDoc->SetDirty();
  // The follow-up steps below can lead to deletions. Both nodes are put in the set first, so that
  // it can be asked afterwards whether they still exist.
  tcNodeSet alive;
  alive.AddNode(entry);
  alive.AddNode(node);
  if (attr) {
    OnAttributeEdited_CheckIfLemmaSignEdited(node, attr);
    // The bilingual references shown belong to the selected entry, so an edit to another entry
    // does not rebuild them.
    if (entry == m_pSelectedEntry) OnAttributeEdited_CheckIfTEEdited(node, attr);
  }
  // Everything below uses entry and node again, so this test has to stay between the follow-up
  // steps and the event.
  if (!m_pSelectedEntry || alive.NodeNotInSet(entry) || alive.NodeNotInSet(node)) {
    kwLog(L"Current entry and/or node appears to have been remotedly deleted while processing a TE change, sorry");
    return;
  }
  // The window names itself as sender, which lets a listener tell where the edit came from.
  Evt_EntryChanged.Trigger(this, entry);
  tNodeModified(m_pDoc, node, content, true);
  if (entry == m_pSelectedEntry) m_Tree.RecreateLemmaTree();
  // The XML editor page shows the change, so that its text never holds an
  // older value it could write back.
  ZVXMLEditor* editor = m_Attributes.GetXMLEditor();
  // An editor that has the focus is left alone, since reloading it would replace the text the user
  // is working on. One showing a different entry needs no reload.
  if (editor && editor->GetEditNode() && wxWindow::FindFocus() != editor &&
      tGetNodeEntry(editor->GetEditNode()) == entry)
    editor->SetEditNode(editor->GetEditNode(), editor->GetFirstChild());
  // Resorting depends on which attribute changed, so it is skipped when the caller names none.
  if (attr) {
    m_Entries.CheckIfEntryListSortByAttrChanged(entry, node, attr);
    CheckIfShouldAutoSortElement(node);
  }
}

void CSection::OnAttributeEdited_CheckIfLemmaSignEdited(tcNode* node, tcAttribute* attr) {
  // Attribute 1 of an entry node is treated as its headword. The class test comes before the cast,
  // which is valid only for entries.
  if (node && attr && node->IsClass(NODE_ENTRY) && attr->GetID() == 1) LemmaSignHasChanged(static_cast<tcEntry*>(node));
}

void CSection::OnAttributeEdited_CheckIfTEEdited(tcNode* node, tcAttribute* attr) {
  if (!node || !attr || !m_bSectionNode || !node->GetElement()) return;
  // Fields are matched as a pair of element ID and attribute ID, because the attribute ID alone
  // would not tell which element it sits on.
  const tcAttributeDesc pair(node->GetElement()->GetID(), attr->GetID());
  const auto& fields = static_cast<tcLanguage*>(m_pNode)->m_aTEFields;
  if (std::find(fields.begin(), fields.end(), pair) != fields.end()) m_Bilingual.RecreateBilingualRefs();
}

void CSection::LemmaSignHasChanged(tcEntry* entry) {
  tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
  if (!section) return;
  std::vector<tcEntry*> affected;
  // The section fills in the entries touched by the change. They are passed on with resortAll
  // false, so their rows are refreshed but not moved.
  section->OnLemmaSignChanged(entry, affected, true);
  OnLemmaSignHasChanged(entry, affected, false);
}

void CSection::OnLemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>& affected, bool resortAll) {
  if (!entry) return;
  // The row position depends on the headword, so the selected entry is taken out and inserted
  // again, and the list selection then follows it to its new row.
  if (entry == m_pSelectedEntry) {
    tcLog::Log(L"OnLemmaSignHasChanged: Re-insert selected");
    const int row = m_Entries.GetCurrentEntryListIndex();
    if (tSoftAssert(row >= 0 && row < m_Entries.Rows().GetNum(), __FILE__, __LINE__,
                    "nEntryListIndex>=0 && nEntryListIndex<m_apSorted.size()")) {
      // Not in the list: nothing to move.
    } else {
      m_Entries.Rows().RemoveEntry(entry);
      const int at = m_Entries.InsertEntryIntoList(entry);
      if (at >= 0) m_Entries.SetListSelection(at);
    }
  }
  if (resortAll) {
    for (tcEntry* e : affected) {
      // An entry without a row, for example one hidden from the list, is skipped so that resorting
      // does not add it.
      if (e == entry || m_Entries.Rows().FindFirstRow(e) < 0) continue;
      m_Entries.Rows().RemoveEntry(e);
      m_Entries.InsertEntryIntoList(e);
    }
    if (m_pSelectedEntry) {
      // Moving other rows shifts the selected one. If it was at row 5 and an entry moves from row
      // 2 to row 8, it is now at row 4, so its row is looked up again.
      const int sel = m_Entries.Rows().FindFirstRow(m_pSelectedEntry);
      if (sel >= 0) m_Entries.SetListSelection(sel);
    }
  }
  bool refused = false;
  for (tcEntry* e : affected) {
    // Modification is requested for the other affected entries, not for the edited one, and not at
    // all when resortAll is set. A refusal is only noted, so the loop goes on, each row is still
    // refreshed, and the user gets one message instead of one per entry.
    if (!resortAll && e != entry && !tRequestModify(e, 1, this)) refused = true;
    m_Entries.UpdateLemmaListOnEntryChange(e);
  }
  if (refused) {
    if (!tAppUnattended())
      tMessageBox(L"Could not check out or modify all required entries.", Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR,
                  this);
    tcLog::Log(L"OnLSChanged: Some failed");
  }
  m_Entries.RequestListRedraw();
  // Width -1 is wxLIST_AUTOSIZE, which fits the first column to its longest item. The count test
  // makes sure that column exists.
  if (!m_bTermbase && m_Entries.GetEntryList()->GetColumnCount() > 0) m_Entries.GetEntryList()->SetColumnWidth(0, -1);
}

#include "section/EntryCommands.h"
#include "fendcore/base/UserText.h"

#include <wx/defs.h>

#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/References.h"

namespace {

using loc::Tr;

bool HasNodeWithID(tcNode* root, uint32_t id) {
  if (root->GetID() == id) return true;
  std::vector<tcNode*> all;
  root->GetAllDescendants(all);
  for (tcNode* n : all)
    if (n->GetID() == id) return true;
  return false;
}

}  // namespace

std::vector<std::wstring> tSplitNewEntryLines(const std::wstring& text) {
  std::wstring t = text;
  // Every kind of line end is reduced to a single "\r", so the loop searches for one character.
  // "a\r\n\r\nb" becomes "a\r\rb" and gives the two lines "a" and "b".
  tStrReplace(t, L"\r\n", L"\r");
  tStrReplace(t, L"\n\r", L"\r");
  tStrReplace(t, L"\n", L"\r");
  std::vector<std::wstring> lines;
  size_t start = 0;
  // When the text ends in "\r", start equals the size on the last round; the empty rest is not
  // pushed and start then passes the size, which ends the loop. A line of blanks counts as a line,
  // since nothing is trimmed here.
  while (start <= t.size()) {
    size_t end = t.find(L'\r', start);
    if (end == std::wstring::npos) end = t.size();
    if (end > start) lines.push_back(t.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string tNewEntryUsageEvent(int n) {
  if (n <= 0) return std::string();
  if (n == 1) return "cmd,EntryNew";
  return "cmd,EntryNewMultiple," + std::to_string(n);
}

std::wstring tNewEntryConfirmText(int n) {
  return loc::TrFill("NEW_ENTRIES_ABOUT_TO_CREATE", {std::to_wstring(n)}) + L"\r\n\r\n" + Tr("GENERIC_CONFIRM_DANGEROUS");
}

int tCreateNewEntries(const tsNewEntriesRequest& req, const std::function<void(tcEntry*)>& inserted) {
  if (!req.doc || !req.section || req.text.empty()) return 0;
  tcLog::Log(L"Split");
  const std::vector<std::wstring> lines = tSplitNewEntryLines(req.text);
  const int n = static_cast<int>(lines.size());
  if (n == 0) return 0;
  if (n >= 6 && !req.noUserInteraction &&
      tMessages().Ask(tNewEntryConfirmText(n), Tr("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT, nullptr) !=
          wxYES)
    return 0;
  GetImprovementProgram().LogUsageEvent(tNewEntryUsageEvent(n));

  const bool termbase = req.termField != nullptr;
  const std::vector<tcAttributeDesc> fields =
      termbase ? tNewEntryTermFields(req.doc->GetDTD(), req.termField) : std::vector<tcAttributeDesc>();
  int created = 0;
  for (const std::wstring& line : lines) {
    std::vector<std::wstring> columns = tNewEntryColumns(line, termbase, req.preserveEmptyColumns);
    // What the user typed, in the model's markup ("100%" is "100%%").
    for (std::wstring& c : columns) c = tUserTextToMarkup(c);
    if (columns.empty()) continue;
    tcLog::Log(L"Alloc entry");
    tcEntry* entry = static_cast<tcEntry*>(AllocateElementByIDHelper(4, req.doc));
    if (!entry) continue;
    if (termbase)
      tFillNewEntryTerms(req.doc, entry, columns, fields);
    else
      entry->SetLemmaSign(columns[0]);
    entry->SetChanged(true, true);
    entry->SetNew(true);
    tcLog::Log(L"Insert");
    req.section->InsertEntry(entry);
    ++created;
    tcLog::Log(L"OnInsertNewLemma");
    if (inserted) inserted(entry);
  }
  return created;
}

void tInsertNewLemma(tcDocument* doc, tcEntry* entry, bool noUserInteraction, tiInsertLemmaView& view) {
  if (!doc || !entry) return;
  doc->SetDirty();
  tcLanguage* section = tGetNodeSection(entry);
  std::vector<tcEntry*> affected;
  if (section) section->FixHomonymNumbers(entry, false, &affected);
  view.InsertRows(entry);
  tcNodeSet alive;
  alive.AddNode(entry);
  for (tcEntry* e : affected) alive.AddNode(e);
  bool again = false, failed = false;
  for (tcEntry* e : affected) {
    if (alive.NodeNotInSet(e)) continue;
    if (e != entry) {
      teChangedStatus changed = CHANGED_NONE;
      if (!tRequestModify(e, changed, 1, nullptr)) {
        if (changed == CHANGED_DELETED)  // changed elsewhere and read again
          again = true;
        else
          failed = true;
      } else if (alive.NodeInSet(e)) {
        // Its new number is a change of it: the save stores it.
        e->SetChanged(true, false);
      }
    }
    if (alive.NodeInSet(e)) view.RefreshRow(e);
  }
  if (failed) {
    if (!noUserInteraction)
      tMessageBox(Tr("ENTRIES_NOT_ALL_CHECKED_OUT"), Tr("MESSAGETITLE_ERROR"));
    tcLog::Log(L"Some failed");
  }
  if (again && alive.NodeInSet(entry) && section) section->FixHomonymNumbers(entry, false, nullptr);
  if (alive.NodeInSet(entry)) view.Select(entry);
}

tcEntry* tDuplicateEntry(tcDocument* doc, tcLanguage* section, tcEntry* entry, bool incomplete) {
  if (!doc || !section || !entry) return nullptr;
  tcDebugContext scope("CSection::EntryDuplicate");
  tcCloneContext ctx;
  ctx.pSourceDoc = doc;
  ctx.pTargetDoc = doc;
  tcNode* copy = entry->CloneTree(ctx);
  if (!copy || !copy->IsKindOfClass(NODE_ENTRY)) {
    tDeleteNode(copy);
    return nullptr;
  }
  tcEntry* dup = static_cast<tcEntry*>(copy);
  section->InsertEntry(dup);
  section->RebuildRefCache(false);
  if (incomplete) dup->SetIncomplete(true);
  dup->SetChanged(true, true);
  dup->SetNew(true);
  return dup;
}

namespace {

// A reference to the entry being restored, kept while the IO replaces the
// entry: the references node holding it, its type and its senses.
struct tsIncomingRef {
  tcReferences* refs;
  uint32_t type;
  std::vector<uint32_t> senses;
};

// The references to the entry, their nodes watched in alive.
std::vector<tsIncomingRef> IncomingRefs(tcEntry* entry, tcNodeSet& alive) {
  std::vector<tsIncomingRef> incoming;
  std::vector<tcReferences*> referrers;
  LemmaFindReferrers(entry, referrers);
  for (tcReferences* refs : referrers) {
    for (const tcRef& r : refs->GetRefs()) {
      // One references node can point to several entries; only its references to this entry are
      // recorded. Type and senses are copied, as the originals may not survive the restore.
      if (r.idEntry != entry->GetID()) continue;
      incoming.push_back({refs, r.idRefType, r.aidSenses});
      alive.AddNode(refs);
    }
  }
  return incoming;
}

// A restore that did not go as asked: told to the user (unless it runs
// without user interaction) and kept in the log.
void TellRestoreWarning(const std::wstring& text, bool noUserInteraction) {
  kwLogVisibleWarning(L"%ls", text.c_str());
  if (!noUserInteraction) tMessages().Message(text, Tr("MESSAGETITLE_WARNING"), tMB_ICON_WARNING, nullptr);
}

// The restored entry (from alive) deleted meanwhile: told.
bool RestoredEntryLost(const tcNodeSet& alive, const tcEntry* restored, bool noUserInteraction) {
  if (alive.NodeInSet(restored)) return false;
  TellRestoreWarning(
      Tr("RESTORE_IT_SEEMS_THAT_THE_ENTRY_YOU_ATTEMPTED_TO_RESTORE"),
      noUserInteraction);
  return true;
}

// A stored state that is another entry than the changed one takes its
// place: the changed one deleted, the stored one given its ID and shown.
// False when the changed one went meanwhile or could not be deleted (the
// stored state is dropped again), or the stored one went.
bool ReplaceByRestored(tcLanguage* section, tcEntry* entry, tcEntry* restored, uint32_t id, const tcNodeSet& alive,
                       tiRestoreView& view, bool noUserInteraction) {
  tcLog::Log(L"RESTORE:InsertEntry");
  if (section) section->InsertEntry(restored);
  if (alive.NodeNotInSet(entry))
    TellRestoreWarning(Tr("RESTORE_ENTRY_RESTORE_OLD_ENTRY_SEEMS_TO_HAVE_BEEN_DELET"),
                       noUserInteraction);
  else
    view.DeleteSilently(entry);
  if (RestoredEntryLost(alive, restored, noUserInteraction)) return false;
  if (alive.NodeInSet(entry)) {
    // The old entry could not be deleted: the section would hold the entry
    // twice. The stored state is dropped again.
    TellRestoreWarning(Tr("RESTORE_ENTRY_RESTORE_THE_CHANGED_ENTRY_COULD_NOT_BE_REP"), noUserInteraction);
    if (section) section->RemoveLemma(restored);
    tDeleteNode(restored);
    return false;
  }
  // The stored state takes over the entry's ID once the old one is gone.
  if (restored->GetID() != id) restored->SetID(id);
  view.InsertNewLemma(restored);
  if (RestoredEntryLost(alive, restored, noUserInteraction)) return false;
  view.Select(restored, true);
  return true;
}

// The restored entry's references to entries and senses that are gone are
// dropped.
void DropDanglingRefs(tcEntry* restored) {
  tcLog::Log(L"RESTORE:FindRefs");
  std::vector<tcNode*> nodes;
  restored->GetAllDescendants(nodes);
  for (tcNode* n : nodes) {
    if (!n->IsKindOfClass(NODE_REFERENCES)) continue;
    tcReferences* refs = static_cast<tcReferences*>(n);
    // Both loops run backwards because a removal shifts the later indexes. If sense 1 of 0 to 2 is
    // removed, old sense 2 has already been checked and 0 comes next.
    for (int i = refs->GetNumRefEntries() - 1; i >= 0; --i) {
      const uint32_t target = refs->GetRefEntryID(i);
      if (!refs->GetRefEntry(i)) {
        refs->RemoveRefEntry(target);
        continue;
      }
      for (int j = refs->GetNumRefSenses(target) - 1; j >= 0; --j)
        if (!refs->GetRefSense(target, j)) refs->RemoveRefSenseByIndex(target, j);
    }
  }
}

}  // namespace

tcEntry* tRestoreEntry(tcIO* io, tcLanguage* section, tcEntry* entry, bool noUserInteraction,
                       tiRestoreView& view) {
  tcLog::Log(L"Lang: LemmaRestore");
  if (!io || !entry || !entry->HasChanged() || entry->IsNew()) return nullptr;
  if (!noUserInteraction && tMessages().Ask(Tr("ENTRY_RESTORE_ARE_YOU_SURE"), Tr("MESSAGETITLE_CONFIRM"),
                                            wxYES_NO | wxNO_DEFAULT, nullptr) != wxYES)
    return nullptr;
  tcLog::Log(L"CSection::SetSelectedEntry(%d)", 0);
  view.ClearSelection();
  // The references to the entry, before the IO replaces it.
  const uint32_t id = entry->GetID();
  tcNodeSet alive;
  const std::vector<tsIncomingRef> incoming = IncomingRefs(entry, alive);
  tcEntry* restored = io->Restore(entry);
  if (!restored) return nullptr;
  alive.AddNode(restored);
  alive.AddNode(entry);
  if (restored == entry) {
    tcLog::Log(L"RESTORE(id=%u %p)", restored->GetID(), static_cast<void*>(restored));
    view.LemmaSignChanged(restored);
    if (RestoredEntryLost(alive, restored, noUserInteraction)) return nullptr;
    view.Select(restored, false);
  } else if (!ReplaceByRestored(section, entry, restored, id, alive, view, noUserInteraction)) {
    return nullptr;
  }
  if (RestoredEntryLost(alive, restored, noUserInteraction)) return nullptr;
  DropDanglingRefs(restored);
  if (section) section->RebuildRefCache(true);
  // The references to the entry go back where the entry (and the sense)
  // still is.
  const uint32_t restoredID = restored->GetID();
  for (const tsIncomingRef& in : incoming) {
    if (alive.NodeNotInSet(in.refs) || restoredID != id) continue;
    in.refs->AddRefEntry(restoredID, in.type);
    for (uint32_t sense : in.senses)
      if (HasNodeWithID(restored, sense)) in.refs->AddRefSense(restoredID, sense, in.type);
  }
  return restored;
}

int tEntryNavigationTarget(teEntryNavigation where, int rowCount, int selectedRow, int currentRow) {
  switch (where) {
    case tNavFirst: return rowCount >= 1 ? 0 : -1;
    case tNavLast: return rowCount >= 1 ? rowCount - 1 : -1;
    case tNavNext:
      // Next goes by the selected row: of 5 rows, row 4 gives -1, and no selection (-1) gives row
      // 0. Previous goes by the current row instead, so 3 gives 2 and 0 gives -1.
      if (rowCount < 1 || selectedRow >= rowCount - 1) return -1;
      return selectedRow < 0 ? 0 : selectedRow + 1;
    case tNavPrevious:
      if (rowCount < 2 || currentRow <= 0 || currentRow >= rowCount) return -1;
      return currentRow - 1;
  }
  return -1;
}

std::wstring tWebSearchTextOfValue(const tcDTD* dtd, const std::wstring& value) {
  tcEntityMap entities;
  for (int i = 0; dtd && i < dtd->GetNumEntities(); ++i)
    if (const tcEntity* e = dtd->GetEntity(i)) entities[e->GetName()] = e->GetValue();
  // Entities are expanded first so that markup brought in by an entity's value is stripped too.
  return tStripMarkup(tExpandEntities(value, entities));
}


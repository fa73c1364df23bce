/*
 * Shared operations on an open document for windows and scripts: replacing and deleting nodes,
 * numbering homonyms, saving during a long run, collecting references and search matches, and
 * running commands. Changes to stored entries follow a common path: rights are asked first, then
 * the entry is checked out, then the tree changes and events tell the windows. A check-out can
 * reload or drop entries, so code that holds entry pointers across one tests them against a node
 * set. The remaining helpers read translation files and entry text for display. The one state kept
 * here is the map from document to index attribute, which belongs to the main thread.
 */
#include "common/DocumentHelpers.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/ElementCreation.h"
#include "common/LanguageSets.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "common/WholeSaves.h"
#include "fendcore/base/UserText.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/References.h"
#include "fendcore/search/Search.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/work/Locks.h"
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "fendcore/render/Render.h"
#include "fendcore/registry/Interface.h"

namespace {
// Keeps a list free of duplicates and nulls while preserving the order in which items first
// appeared. The search is linear, which suits the short lists of related entries it is used for.
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end())
    list.push_back(item);
}

// The cast relies on the class kind asked for: nodes found as NODE_REFERENCES are taken to be
// tcReferences. The node must not be null, so callers test it first.
std::vector<tcReferences*> ReferenceNodesUnder(const tcNode* node) {
  std::vector<tcNode*> found;
  node->FindDescendantsOfClassKind(NODE_REFERENCES, found);
  std::vector<tcReferences*> refs;
  for (tcNode* n : found)
    refs.push_back(static_cast<tcReferences*>(n));
  return refs;
}
}  // namespace

// Pairs each value of the old node with the attribute of the new element that is to receive it,
// without changing either. Say the old node has A="x", B="y" and C empty, and the new element has
// A, D and E. A gets "x" by name, the values left over are "y" and the empty one, D gets "y", and
// E is matched with the empty value and so yields no pair.
std::vector<std::pair<const tcAttribute*, std::wstring>> tReplacementValues(const tcNode* node,
                                                                           const tcElement* element) {
  std::vector<std::pair<const tcAttribute*, std::wstring>> values;
  if (!node || !element) return values;
  // Attributes by name first; the values left over fill, in order, the new
  // attributes that got nothing.
  std::vector<const tcAttribute*> filled;
  std::vector<std::wstring> unmatched;
  const tcElement* oldElement = node->GetElement();
  const int oldCount = oldElement ? oldElement->GetNumAttributes() : 0;
  for (int i = 0; i < oldCount; ++i) {
    const tcAttribute* a = oldElement->GetAttribute(i);
    const std::wstring value = node->GetAttributeDisplayAsString(a, L",");
    if (const tcAttribute* target = element->FindAttributeByName(a->GetName())) {
      if (!value.empty()) values.emplace_back(target, value);
      // Marked as filled even when the value was empty: an attribute matched by name must not take
      // a leftover value of some other field.
      filled.push_back(target);
    } else {
      // Empty values are kept too, because the leftovers are matched by position; dropping one
      // would shift the later values to the wrong attributes.
      unmatched.push_back(value);
    }
  }
  size_t next = 0;
  // Ends when either side runs out, so leftover values beyond the number of free attributes are
  // not carried over.
  for (int i = 0; i < element->GetNumAttributes() && next < unmatched.size(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    if (std::find(filled.begin(), filled.end(), a) != filled.end()) continue;
    const std::wstring& value = unmatched[next++];
    if (!value.empty()) values.emplace_back(a, value);
  }
  return values;
}

// Puts a new node of the given element where the old one stood, moves values and children over and
// destroys the old node. After a non-null result the caller's pointer to the old node is dead;
// after null nothing has changed. Neither structure nor field rights are tested here:
// tReplaceableBy and tFieldRightsLetReplace answer those questions and have to be asked
// beforehand.
tcNode* tDoReplaceNode(tcDocument* doc, tcNode* node, tcElement* element) {
  tcDebugInfo scope("tDoReplaceNode");
  if (!doc || !node || !element)
    return nullptr;
  tcNode* parent = node->GetParent();
  if (!parent)  // the document root cannot be replaced in place
    return nullptr;
  tcNode* replacement = doc->AllocateElement(element, true, false);
  if (!replacement)
    return nullptr;

  // In a parent that allows text the position among its pieces of text carries meaning, so the new
  // node takes the old one's index. Elsewhere the ordered insertion chooses the place.
  if (parent->GetElement() && parent->GetElement()->AllowsPCDATA())
    parent->InsertChild(replacement, node->FindOurIndex());
  else
    parent->AddChildOrdered(replacement);

  // Read from the old node, which must still exist and still be complete at this point.
  for (const auto& v : tReplacementValues(node, element))
    replacement->SetAttributeDeprecatedByString(v.first, v.second, false, L",");

  // Children are moved, not copied. Taking index 0 until none is left hands them over in their
  // original order, and it has to happen before the deletion below, which would otherwise destroy
  // them with the old node.
  while (node->GetNumChildren() > 0)
    replacement->AddChildOrdered(node->RemoveChildByIndex(0));

  doc->SetDirty();
  // The old node is asked whether it was a sense, since other entries may refer to it. The new one
  // is asked for references, because by now the children have moved there.
  if (IsSenseNode(node) || replacement->HasDescendantsOfClassKind(NODE_REFERENCES)) {
    if (tcLanguage* section = tGetNodeSection(replacement))
      section->m_bRebuildRefCache = true;
  }
  // Detached from the document first, then freed; the same pair of calls in the same order is used
  // for the other deletions here.
  doc->DeleteTreeFromDoc(node);
  doc->DeleteTreeFromMem(node);
  return replacement;
}

// Tests both ends of a replacement: the fields that would vanish with the old node and those the
// new node would be given. It uses the same pairs as tDoReplaceNode, so the answer covers exactly
// the values that would be written. A node outside a document has no rights to consult and passes.
bool tFieldRightsLetReplace(const tcNode* node, const tcElement* element) {
  const tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc) return true;
  if (tNodeHoldsLockedField(doc, node, false)) return false;
  for (const auto& v : tReplacementValues(node, element))
    if (tFieldLockedForUser(doc, element, v.first)) return false;
  return true;
}

bool tReplaceableBy(const tcNode* node, const tcElement* element) {
  // The entry itself, a section or the root would leave its parent without
  // it (a section holding an entry that is none), and a node of the types
  // that frame the document or of an entry's type inside an entry is none
  // of its nodes. The new node must be one its parent takes, as an added
  // child must (a node of its own type takes no further place).
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  return entry && entry != node && element && !tIsSpecialElementID(element->GetID()) &&
         element->GetClass() != NODE_ENTRY &&
         (node->GetElement() == element || tStructureAllowsChild(node->GetParent(), element));
}

bool tDocumentHasRoot(const tcDocument* doc) { return doc && doc->GetDocumentRoot(); }

// True at the first sign of a change, either in one of the document-wide parts (structure, styles,
// users and so on) or in an entry that is new or changed. The flags are tested first because they
// cost nothing, while the entries need a walk through every section.
bool tHoldsUnsavedChanges(const tcDocument* doc) {
  if (!doc) return false;
  if (doc->m_cStructureChanged || doc->m_cStylesChanged || doc->m_cUsersChanged || doc->m_cRefTypesChanged ||
      doc->m_cBlocksChanged || doc->m_bSortMethodsChanged)
    return true;
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    const tcLanguage* section = doc->GetSection(i);
    for (int j = 0; j < section->GetNumEntries(); ++j) {
      const tcEntry* e = section->GetEntry(j);
      if (e && (e->IsNew() || e->HasChanged())) return true;
    }
  }
  return false;
}

// Lists entries alone, so an empty result does not mean that nothing is unsaved: a changed
// structure or style shows up in tHoldsUnsavedChanges and not here.
std::vector<const tcEntry*> tEntriesUnsaved(const tcDocument* doc) {
  std::vector<const tcEntry*> left;
  for (int i = 0; doc && i < doc->GetNumSections(); ++i) {
    const tcLanguage* section = doc->GetSection(i);
    for (int j = 0; j < section->GetNumEntries(); ++j) {
      const tcEntry* e = section->GetEntry(j);
      if (e && (e->IsNew() || e->HasChanged())) left.push_back(e);
    }
  }
  return left;
}

// Saves in the middle or at the end of a long run and tells the caller whether to go on: false
// means that the user has been given a message and the run should stop. Without an IO there is
// nothing to save, which counts as success. The batch may hold entries that have been destroyed
// since, so each one is looked up in the alive set before it is touched.
bool tSaveAsTheRunGoes(tcIO* io, const std::vector<tcEntry*>& batch, const tcNodeSet& alive, const std::wstring& name,
                       int done, int total, bool atEnd) {
  if (!io) return true;
  std::vector<tcEntry*> saved;
  const int result = io->Save(saved);
  // A shared document's save leaves in it what it may not or could not
  // store, still marked changed (another storage's marks tell nothing).
  std::vector<std::wstring> left;
  if (tSharedStorage(io))
    for (const tcEntry* e : batch)
      if (alive.NodeInSet(e) && (e->IsNew() || e->HasChanged())) left.push_back(tEntryNameForUser(e));
  // Nothing left behind anywhere in the document by the IO that keeps it:
  // the document is stored whole (what waits for its save hears so).
  tcDocument* doc = io->GetDoc();
  // Four things must hold before the document counts as stored whole: the save did not fail, it
  // has a document, this IO is the one that keeps that document (not, say, an export), and for
  // shared storage no change is left anywhere, including outside the batch.
  if (result >= 0 && doc && tDocumentIO(doc) == io && !(tSharedStorage(io) && tHoldsUnsavedChanges(doc)))
    tNoteStoredWhole(doc);
  if (result >= 0 && left.empty()) return true;
  const std::wstring doneText = std::to_wstring(done), totalText = std::to_wstring(total);
  tiReporter& reporter = tReporterOf(io);
  if (result < 0) {
    // The wording depends on when the save happened: during the run it gives the progress, such as
    // 200 of 500, while at the end only the name is needed.
    std::wstring text = atEnd ? loc::TrFill("RUN_SAVE_FAILED_END", {name})
                              : loc::TrFill("RUN_SAVE_FAILED_STOPPED", {name, doneText, totalText});
    std::wstring reasons;
    // The reasons are copied into the message before the IO's list is cleared below.
    for (const std::wstring& e : io->GetSaveErrors()) reasons += L"\n" + e;
    if (!reasons.empty()) text += L"\n" + reasons;
    io->ClearSaveErrors();
    kwLogWarning(L"%ls", text.c_str());
    reporter.Message(teReportSeverity::Error, text, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
    return false;
  }
  // Reached when the save itself went through but entries of the batch are still marked changed;
  // that is reported as a warning with their names, not as an error.
  const std::wstring count = std::to_wstring(left.size()), names = tEntryNamesListed(left);
  const std::wstring text = atEnd ? loc::TrFill("RUN_SAVE_LEFT_END", {name, count, names})
                                  : loc::TrFill("RUN_SAVE_LEFT_STOPPED", {name, doneText, totalText, count, names});
  kwLogWarning(L"%ls", text.c_str());
  reporter.Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  return false;
}

// Flattens the document's properties and those of its sections into one list of strings, so that
// two states can be compared position by position. There are six strings for the dictionary and
// six for each section, so two sections give 18. Adding or dropping a value shifts everything
// after it, so lists made by different layouts do not compare.
std::vector<std::wstring> tDocumentRecordOf(const tcDocument* doc) {
  std::vector<std::wstring> r;
  const tcDictionary* dic = doc ? doc->GetDictionary() : nullptr;
  if (!dic) return r;
  r = {dic->GetName(), dic->GetDescription(), dic->GetCreator(), dic->GetCopyright(), dic->GetURL(), dic->GetSoundPath()};
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    const tcLanguage* sec = doc->GetSection(i);
    r.push_back(std::to_wstring(sec->GetID()));
    r.push_back(sec->GetName());
    r.push_back(std::to_wstring(sec->GetOptions()));
    r.push_back(sec->GetAlphabetQuicklinks());
    r.push_back(sec->GetClickScript());
    r.push_back(sec->GetSearchScript());
  }
  return r;
}

// Adds whichever of the two tracking attributes the entry element lacks, each with a style that
// shows it in small type within brackets. They are recognised by definition type and not by name,
// so one that has been renamed still counts as present and is not added twice. False means that
// nothing was needed or that there is no entry element to extend.
bool tCreateUserTrackingAttributesIfNotExist(tcDocument* doc) {
  tcDebugInfo scope("tCreateUserTrackingAttributesIfNotExist");
  if (!doc)
    return false;
  tcElement* entry = doc->GetDTD()->FindElementByID(4);
  if (!entry)
    return false;
  const bool hasCreated = entry->FindAttributeByDefType(ATTRDEF_USERCREATED) != nullptr;
  const bool hasChanged = entry->FindAttributeByDefType(ATTRDEF_USERCHANGED) != nullptr;
  if (hasCreated && hasChanged)
    return false;
  if (!hasChanged) {
    if (tcAttribute* a = AddElementAttribute(doc, entry, L"ModifiedBy", 1, ATTRDEF_USERCHANGED, nullptr, 0, 0, true, true)) {
      tsStyleValues v;
      v.fSize = 9;
      v.sBeforeI = L"%n[";
      v.sAfterI = L"]";
      tAddStyleAttribute(doc, entry, a, v);
    }
  }
  if (!hasCreated) {
    if (tcAttribute* a = AddElementAttribute(doc, entry, L"CreatedBy", 1, ATTRDEF_USERCREATED, nullptr, 0, 0, true, true)) {
      tsStyleValues v;
      v.fSize = 9;
      v.nI = 1;
      v.sBeforeI = L" [";
      v.sAfterI = L"]";
      tAddStyleAttribute(doc, entry, a, v);
    }
  }
  // Triggered once after both additions, so listeners see the finished attribute list.
  Evt_ElementAttributesChanged.Trigger(nullptr, entry);
  return true;
}

// A null entry gives false; tHomonymNumberRefusal therefore tests for null separately to avoid
// reporting a refusal about no entry.
bool tMayRenumberHomonym(const tcEntry* entry) {
  return entry && !tEntryFieldLockedForUser(entry, kHomNumAttributeID);
}

namespace {
// The entry's homonym-number field as the refusals name it, "Lemma/HomNum".
std::wstring HomNumFieldName(const tcEntry* entry) {
  const tcElement* element = entry->GetElement();
  const tcAttribute* field = element ? element->FindAttributeByID(kHomNumAttributeID) : nullptr;
  return field ? element->GetName() + L"/" + field->GetName() : std::wstring();
}
}  // namespace

// An empty result means that there is no refusal to show, either because the user may change the
// number or because there is no entry.
std::wstring tHomonymNumberRefusal(const tcEntry* entry, const std::wstring& what) {
  if (tMayRenumberHomonym(entry) || !entry) return std::wstring();
  return loc::TrFill("FIELD_EDIT_REFUSED", {what, HomNumFieldName(entry)});
}

// Explains why one entry keeps its number, giving the first reason that applies: the number field
// is locked for this user, someone else holds the entry, or the check-out was refused without a
// known holder. The entry is named with its number when that is shown to the user, as “bank” 2,
// and otherwise as “bank”.
std::wstring tHomonymKeptText(const tcEntry* entry, const std::wstring& holder) {
  if (!entry) return std::wstring();
  const int shown = tHomNumShownToUser(entry);
  const std::wstring name =
      L"\u201C" + tEntryNameForUser(entry) + L"\u201D" + (shown > 0 ? L" " + std::to_wstring(shown) : std::wstring());
  if (!tMayRenumberHomonym(entry)) return loc::TrFill("HOMONYM_KEPT_FIELD_LOCKED", {name, HomNumFieldName(entry)});
  if (!holder.empty()) return loc::TrFill("HOMONYM_KEPT_HELD", {name, holder});
  return loc::TrFill("HOMONYM_KEPT_REFUSED", {name});
}

// Numbers the group 1, 2, 3 and so on in the order given, or 0 when it has a single entry, and
// returns how many entries refused. With the numbers 1, 3, 4 the first entry is already right, and
// the other two are checked out to become 2 and 3. If one of those is refused, the result is 1,
// neither number changes and the reporter gets one message for the whole group.
int tRenumberHomonyms(const std::vector<tcEntry*>& group, tiReportMessages& reporter) {
  // A check-out may read an entry again (or find it deleted elsewhere):
  // only entries still alive are touched.
  tcNodeSet alive;
  for (tcEntry* e : group) alive.AddNode(e);
  // Taken before the first check-out, since that may destroy the front entry whose name the
  // message needs.
  const std::wstring headword = group.empty() ? std::wstring() : tEntryNameForUser(group.front());
  // Every entry whose number changes is asked for first, and the numbers
  // change all or none: a part renumbered would give two homonyms one
  // number.
  std::vector<std::pair<tcEntry*, int>> renumbered;
  int refused = 0;
  std::wstring kept;
  for (size_t i = 0; i < group.size(); ++i) {
    tcEntry* e = group[i];
    const int want = group.size() == 1 ? 0 : static_cast<int>(i) + 1;
    // An entry whose number is already right is not checked out, which avoids needless locks and
    // refusals.
    if (alive.NodeNotInSet(e) || e->GetHomNum() == want) continue;
    // The number is a field of the entry like any other: a user who may
    // edit the entry but not that field leaves it as it is, unasked.
    const bool mayNumber = tMayRenumberHomonym(e);
    // The alive test is repeated because the request itself may have removed the entry. When the
    // field is locked the check-out is not even attempted.
    if (mayNumber && tRequestModify(e, 1, nullptr) && alive.NodeInSet(e)) {
      renumbered.emplace_back(e, want);
      continue;
    }
    ++refused;
    if (alive.NodeInSet(e)) {
      tcDocument* doc = e->GetDoc();
      // The holder is looked up only if the field right was there; without it the locked field is
      // the reason given.
      const std::wstring holder = mayNumber ? tEntryHeldBy(doc, tDocumentIO(doc), e) : std::wstring();
      kept += (kept.empty() ? L"" : L"; ") + tHomonymKeptText(e, holder);
    }
  }
  if (refused > 0) {
    // Empty when each refused entry has disappeared meanwhile. Then there is no entry to name and
    // no message, but the count still tells the caller that the numbers were not changed.
    if (!kept.empty())
      reporter.Message(teReportSeverity::Warning, loc::TrFill("HOMONYMS_NOT_RENUMBERED", {headword, kept}),
                       loc::Tr("MESSAGETITLE_WARNING"));
    return refused;
  }
  // The second pass runs only if nobody refused. An entry approved early may have been dropped by
  // a later check-out, so each one is tested once more.
  for (const auto& [e, want] : renumbered) {
    if (alive.NodeNotInSet(e)) continue;
    e->SetHomNum(want);
    e->SetChanged(true, false);
    if (tcDocument* doc = e->GetDoc()) doc->SetDirty();
    Evt_LemmaHomNumChanged.Trigger(nullptr, e);
  }
  return 0;
}

namespace {
// One headword's entries numbered after new ones joined them; the number
// of those that keep theirs.
int RenumberJoinedGroup(const std::vector<tcEntry*>& group, tiReportMessages& reporter, bool notify) {
  // A headword whose entries are all new changes no entry a store or a
  // file holds: it takes its numbers at once.
  if (std::all_of(group.begin(), group.end(), [](const tcEntry* e) { return e->IsNew(); })) {
    // No check-out and no changed mark here: a new entry already counts as unsaved by being new.
    // An empty group also arrives here and passes through without effect.
    for (size_t k = 0; k < group.size(); ++k) {
      const int want = group.size() == 1 ? 0 : static_cast<int>(k) + 1;
      if (group[k]->GetHomNum() == want) continue;
      group[k]->SetHomNum(want);
      if (notify) Evt_LemmaHomNumChanged.Trigger(nullptr, group[k]);
    }
    return 0;
  }
  // One beside an entry there already is renumbered as the window does,
  // whatever keeps the document: a file of its own holds its user at work
  // to the right on the number's field as a database does.
  return tRenumberHomonyms(group, reporter);
}
}  // namespace

// Works through the section's wrongly numbered groups and returns the sum of entries that kept
// their numbers. An empty filter takes every group. Groups made up of new entries alone are
// numbered without an event, so a caller whose windows already show them must refresh those
// itself; groups with stored entries trigger the event as usual.
int tRenumberSectionHomonyms(tcLanguage* section, tiReportMessages& reporter, const tHomonymGroupFilter& takes) {
  if (!section) return 0;
  int refused = 0;
  for (const std::vector<tcEntry*>& group : section->MisnumberedHomonymGroups())
    if (!takes || takes(group)) refused += RenumberJoinedGroup(group, reporter, false);
  return refused;
}

// Builds a filter that picks the groups touched by the given entries. With entries A and B, the
// group {A, C} is taken either way, {C, D} is not, and {A, B} is taken only with wholly set, since
// it consists of nothing else.
tHomonymGroupFilter tGroupsHoldingAnyOf(std::vector<tcEntry*> entries, bool wholly) {
  // Sorted by address for the binary search below. The filter owns its copy and merely compares
  // pointers, so it can outlive the caller's list.
  std::sort(entries.begin(), entries.end());
  return [entries = std::move(entries), wholly](const std::vector<tcEntry*>& group) {
    const auto ours = [&entries](tcEntry* e) { return std::binary_search(entries.begin(), entries.end(), e); };
    return std::any_of(group.begin(), group.end(), ours) && (wholly || !std::all_of(group.begin(), group.end(), ours));
  };
}

// Numbers the homonyms of one entry, for instance after it was added. The entry must already hang
// directly under its section; otherwise the search for its homonyms would not describe the
// section's list, and 0 is returned. Unlike the section-wide version this one announces changes to
// new entries too.
int tRenumberEntryHomonyms(tcEntry* entry, tiReportMessages& reporter) {
  tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
  if (!section || entry->GetParent() != section) return 0;
  std::vector<tcEntry*> group;
  section->FindAllExactHomonyms(entry, group);
  return RenumberJoinedGroup(group, reporter, true);
}

// Deletes one entry with all that goes with it: rights, check-out, announcement, reference cache
// and the numbers of the remaining homonyms. False means that it is still there. True means that
// it is gone and the pointer is dead, even if some homonyms could not be renumbered; the reporter
// hears about those.
bool tDeleteSectionEntry(tcLanguage* section, tcEntry* entry, bool announce, tiReportMessages& reporter) {
  tcDocument* doc = entry ? tGetNodeDoc(entry) : nullptr;
  if (!doc || !section || tGetNodeSection(entry) != section || entry->GetParent() != section) return false;
  // A stored entry goes only with the user's right to delete entries;
  // checked out first, then announced, then removed under the document's lock.
  if (!entry->IsNew() && !tCanDeleteEntries(doc)) return false;
  if (!tRequestModify(entry, 1, nullptr)) return false;
  std::vector<tcEntry*> homonyms;
  // Collected while the entry still exists, because the search starts from it. An entry with
  // number 0 has no numbered homonyms, so the search is skipped.
  if (entry->GetHomNum() > 0) section->FindAllExactHomonyms(entry, homonyms);
  // The entry itself must leave the list, or the renumbering after the deletion would use a freed
  // pointer.
  homonyms.erase(std::remove(homonyms.begin(), homonyms.end(), entry), homonyms.end());
  doc->SetDirty();
  // Announced while the entry can still be read, so that windows showing it can let go of it.
  if (announce) Evt_EntryPreDelete.Trigger(nullptr, entry);
  // The comments an interchange file had before the entry stay in the file.
  tKeepMarkupBeforeDelete(doc, entry);
  {
    // The lock covers just the removal and is released before the cache is rebuilt and the
    // homonyms are checked out.
    tcWriteLocker lock(doc->GetLock());
    doc->DeleteTreeFromDoc(entry);
    doc->DeleteTreeFromMem(entry);
  }
  section->RebuildRefCache(false);
  // The homonyms left take the numbers they have without it.
  tRenumberHomonyms(homonyms, reporter);
  return true;
}

// Removes empty nodes from the leaves upwards, so a branch whose children all turn out empty
// becomes empty itself and goes as well. The node passed in may be among those deleted, so the
// caller must not use it afterwards without checking.
void tPruneEmptyNodeBranches(tcDocument* doc, tcNode* node, tiReportMessages& reporter) {
  if (!doc || !node)
    return;
  // From last to first, since deleting a child shifts only the indexes after it, which are already
  // done.
  for (int i = node->GetNumChildren() - 1; i >= 0; --i)
    tPruneEmptyNodeBranches(doc, node->GetChild(i), reporter);
  if (!NodeIsEmpty(node))
    return;
  // A node can count as empty and still have children, for instance when the deletion of an entry
  // below it was refused. It stays, because removing it would take those children along.
  if (node->GetNumChildren() != 0) {
    tSOFTASSERT(node->GetNumChildren() == 0, L"pNode->GetNumChildren()==0");
    return;
  }
  if (node->IsKindOfClass(NODE_ENTRY)) {
    // Entries need the full deletion with its rights, check-out and renumbering; if it is refused,
    // the entry stays where it is.
    tDeleteSectionEntry(tGetNodeSection(node), static_cast<tcEntry*>(node), true, reporter);
    return;
  }
  doc->DeleteTreeFromDoc(node);
  doc->DeleteTreeFromMem(node);
}

// Collects both directions of reference: entries this one points to and entries that point to it,
// each listed once. The two entry lists are cleared first, while the optional node lists are
// merely added to, so a caller can gather over several entries.
void tGetRelatedReferences(tcEntry* entry, std::vector<tcEntry*>& referred, std::vector<tcEntry*>& referring,
                           std::vector<tcNode*>* referredSenses, std::vector<tcNode*>* referringNodes) {
  referred.clear();
  referring.clear();
  if (!entry)
    return;
  for (tcReferences* refs : ReferenceNodesUnder(entry)) {
    for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
      AddOnce(referred, refs->GetRefEntry(i));
      if (!referredSenses)
        continue;
      // Senses are filed under the ID of the entry they belong to, so the ID is needed beside the
      // entry pointer.
      const uint32_t id = refs->GetRefEntryID(i);
      for (int j = 0; j < refs->GetNumRefSenses(id); ++j) {
        tcNode* sense = refs->GetRefSense(id, j);
        if (sense != entry)
          AddOnce(*referredSenses, sense);
      }
    }
  }
  std::vector<tcReferences*> referrers;
  LemmaFindReferrers(entry, referrers);
  for (tcReferences* r : referrers) {
    if (referringNodes)
      AddOnce<tcNode>(*referringNodes, r);
    // One entry may refer through several reference nodes: those are listed separately in
    // referringNodes, but the entry appears once.
    AddOnce(referring, tGetNodeEntry(r));
  }
}

// The outgoing half alone, for any node and not just an entry, and without the search for
// referrers.
void tGetRelatedReferencesOutgoing(const tcNode* node, std::vector<tcEntry*>& referred) {
  referred.clear();
  if (!node)
    return;
  for (tcReferences* refs : ReferenceNodesUnder(node))
    for (int i = 0; i < refs->GetNumRefEntries(); ++i)
      AddOnce(referred, refs->GetRefEntry(i));
}

// Returns the value of the first attribute with this name. An empty result can mean that the
// attribute is absent or that it has no value.
std::wstring tGetAttributeAsStringByName(tcNode* node, const std::wstring& name) {
  if (!node)
    return std::wstring();
  if (node->GetElementTypeID() == 4)
    tRequestLoad(node);  // read what is there even when the load fails
  for (int i = 0; i < node->GetNumAttributes(); ++i) {
    const tcAttribute* a = node->GetAttrDesc(i);
    if (a && a->GetName() == name)
      return node->GetAttributeDeprecatedAsStringByIndex(i);
  }
  return std::wstring();
}

// The value is used directly as an index, so the keys must stay in the order of the ATTRDEF
// constants. With 13 keys, 0 to 12 are valid and anything else gives "?".
std::wstring tGetAttrDefaultTypeString(int defaultType) {
  static const char* const kKeys[] = {
      "DTD_ATTRIBUTE_TYPE_NORMAL",      "DTD_ATTRIBUTE_TYPE_REQUIRED",    "DTD_ATTRIBUTE_TYPE_OPTIONAL",
      "DTD_ATTRIBUTE_TYPE_FIXED",       "DTD_ATTRIBUTE_TYPE_AUTONUMBER",  "DTD_ATTRIBUTE_TYPE_SOUND",
      "DTD_ATTRIBUTE_TYPE_IMAGE",       "DTD_ATTRIBUTE_TYPE_VIDEO",       "DTD_ATTRIBUTE_TYPE_USERCREATED",
      "DTD_ATTRIBUTE_TYPE_USERCHANGED", "DTD_ATTRIBUTE_TYPE_DATECREATED", "DTD_ATTRIBUTE_TYPE_DATECHANGED",
      "DTD_ATTRIBUTE_TYPE_HYPERLINK"};
  if (defaultType < 0 || defaultType >= int(sizeof(kKeys) / sizeof(kKeys[0])))
    return L"?";
  return g_LocEngine.FindTranslation(kKeys[defaultType]);
}

bool tIsHeadword(const tcNode* node, const tcAttribute* attribute) {
  return node && attribute && node->GetClassType() == NODE_ENTRY && attribute->GetID() == 1;
}

// The headword's direction decides for the whole document, whatever the node. Only if it isn't
// right to left does the node's own attribute 2 count, by its bit of value 4: 6 says yes, 3 says
// no.
bool tShouldDisplayRTL(const tcDocument* doc, const tcNode* node) {
  if (doc) {
    if (const tcElement* entry = doc->GetDTD()->FindElementByID(4))
      if (const tcAttribute* headword = entry->FindAttributeByID(1))
        if (headword->GetDirection() < 0)
          return true;
  }
  return node && (node->GetAttributeIByID(2) & 4) != 0;
}

namespace {
// Applies fn to every item of the kind and target in the blocks chosen (one
// element's block, or all when blockElement is negative).
template <class F>
void ForOrderItems(tcDocument* doc, int32_t blockElement, int kind, int32_t target, void* window, F fn) {
  // Walks the current order, filtered by block and item kind. The kind must be ORDER_ELEMENT or
  // ORDER_ATTRIBUTE, since it also decides which type the item is cast to before its ID is read.
  if (!doc)
    return;
  tcOrder* order = doc->GetCurrentOrder();
  if (!order)
    return;
  for (int b = 0; b < order->GetNumElements(); ++b) {
    tcElementOrderItems* block = order->GetOrderElementByIndex(b);
    if (!block || (blockElement >= 0 && block->GetElementID() != blockElement))
      continue;
    for (int i = 0; i < block->GetNumOrderItems(); ++i) {
      tcOrderItem* item = block->GetOrderItem(i);
      if (!item || item->GetType() != kind)
        continue;
      const int32_t id = kind == ORDER_ELEMENT ? static_cast<tcOrderElement*>(item)->GetElementID()
                                               : static_cast<tcOrderAttribute*>(item)->GetAttributeID();
      if (id == target)
        fn(*item);
    }
  }
  // Told once after all items, whether or not one matched. Without a window the order event is
  // left out, so a caller making several changes can trigger it once itself.
  tStyleSetsChanged(doc, true, false);
  if (window)
    Evt_OutputOrderChanged.Trigger(window);
}
}  // namespace

// Reaches only the attribute's items in the parent's own block; the same attribute in other blocks
// keeps its setting.
void tSetAttributeStyleVisibility(const tcElement* parent, const tcAttribute* attribute, tcDocument* doc, bool visible,
                                  void* window) {
  if (!parent || !attribute)
    return;
  ForOrderItems(doc, int32_t(parent->GetID()), ORDER_ATTRIBUTE, int32_t(attribute->GetID()), window,
                [visible](tcOrderItem& item) { item.SetVisible(visible); });
}

void tSetElementStyleVisibility(const tcElement* parent, const tcElement* child, tcDocument* doc, bool visible,
                                void* window) {
  if (!parent || !child)
    return;
  ForOrderItems(doc, int32_t(parent->GetID()), ORDER_ELEMENT, int32_t(child->GetID()), window,
                [visible](tcOrderItem& item) { item.SetVisible(visible); });
}

// Passing -1 as the block applies the setting wherever the child appears, under any parent.
void tSetElementStyleVisibility(const tcElement* child, tcDocument* doc, bool visible, void* window) {
  if (!child)
    return;
  ForOrderItems(doc, -1, ORDER_ELEMENT, int32_t(child->GetID()), window,
                [visible](tcOrderItem& item) { item.SetVisible(visible); });
}

// Each item is flipped by its own state: a child visible under one parent and hidden under another
// ends up the other way round in both, not alike.
void tToggleElementStyleVisibility(const tcElement* child, tcDocument* doc, void* window) {
  if (!child)
    return;
  ForOrderItems(doc, -1, ORDER_ELEMENT, int32_t(child->GetID()), window,
                [](tcOrderItem& item) { item.SetVisible(!item.IsVisible()); });
}

namespace {
// Cuts the matched piece out of the same text the hit was found in: the attribute's value, the
// text node's text or the node's own text.
std::wstring ResultText(const tsSearchResult& r) {
  if (!r.pNode || r.nLength <= 0)
    return std::wstring();
  std::wstring value;
  if (r.pAttr)
    value = r.pNode->GetAttributeDisplayAsString(r.pAttr, L",");
  else if (r.pNode->GetClassType() == NODE_TEXTNODE)
    value = static_cast<const tcText*>(r.pNode)->GetTextW();
  else
    value = r.pNode->GetText();
  // A negative start turns into a huge unsigned number and is caught here as well. A length beyond
  // the end is cut by substr: in "lexicon", start 3 and length 4 give "icon", while start 5 and
  // length 10 give "on".
  if (size_t(r.nStart) >= value.size())
    return std::wstring();
  return value.substr(size_t(r.nStart), size_t(r.nLength));
}
}  // namespace

// Counts how often each distinct matching text occurs in the document. Texts are told apart
// exactly, so a search that ignores case may count "Cat" once and "cat" twice. False means no
// document or nothing loaded, and the counts are then empty.
bool genSearchMatches(tcDocument* doc, const std::wstring& text, const tsSearchContext& ctx, bool regex,
                      std::map<std::wstring, int>& counts) {
  tcDebugInfo scope("genSearchMatches");
  counts.clear();
  if (!doc)
    return false;
  // Entries may not have been read yet, and one not loaded would be missing from the counts, so
  // all are loaded before the walk.
  if (tRequestLoadAll(doc, nullptr, true) <= 0)
    return false;
  // A copy with its own settings: all hits, attributes included, and no resume point, since one
  // left by the user's last search would make the count start in the middle.
  tsSearchContext plain = ctx;
  plain.bAllHits = true;
  plain.bSearchAttributes = true;
  plain.ClearResumePoint();
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* section = doc->GetLanguage(s);
    if (!section)
      continue;
    for (int e = 0; e < section->GetNumEntries(); ++e) {
      tcEntry* entry = section->GetEntry(e);
      if (!entry)
        continue;
      if (regex) {
        // A regular expression runs over the XML of the entry's children, so it can match markup
        // too. Of the search settings, only case sensitivity applies to it.
        for (const tcMatch& m : tRegSearch(entry->GenerateXMLChildren(), text, ctx.bCaseSensitive))
          ++counts[m.GetStrW()];
      } else {
        std::vector<tsSearchResult> hits;
        tSearch(text, entry, hits, plain);
        for (const tsSearchResult& r : hits) {
          const std::wstring match = ResultText(r);
          if (!match.empty())
            ++counts[match];
        }
      }
    }
  }
  return true;
}

// Writes the counts to a temporary text file, one "count,match" line each as in "2,cat", and opens
// it in the system's viewer. The lines follow the map's order, by text and not by count. Returns
// the path, or an empty string when the search or the writing failed.
std::wstring genAndShowSearchMatches(tcDocument* doc, const std::wstring& text, const tsSearchContext& ctx,
                                     bool regex, tiReportMessages& to) {
  tcDebugInfo scope("genAndShowSearchMatches");
  std::map<std::wstring, int> counts;
  if (!doc || !genSearchMatches(doc, text, ctx, regex, counts))
    return std::wstring();
  // Field matches as the user reads them; XML matches as they stand.
  std::string lines;
  for (const auto& kv : counts)
    lines += std::to_string(kv.second) + "," +
             tToUTF8(regex ? kv.first : tMarkupToUserText(kv.first, teUserText::Line)) + "\n";
  // Starts with the message for a temporary file that could not be created; a failed write can put
  // its own reason in its place.
  std::wstring path, error = g_LocEngine.FindTranslation("SEARCHANDREPLACE_MATCHES_NO_TEMP_FILE");
  // Written whole or not at all: a cut list is no count of the matches.
  if (!tCreateTempFile(L"zvM", L".txt", path) || !tWriteFileAtomically(path, lines, error)) {
    // The file may exist already although writing it failed, so it is removed and no empty one is
    // left behind.
    if (!path.empty()) tRmFile(path);
    to.Message(teReportSeverity::Warning,
               tFormatCatalogText(g_LocEngine.FindTranslation("SEARCHANDREPLACE_MATCHES_NOT_SAVED"), {error}),
               g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
    return std::wstring();
  }
  // The file is left in place, because the viewer reads it after this call has returned.
  tShellExecute(path);
  return path;
}

// ---------------------------------------------------------------------------
// Document kinds, the index-by attribute, commands and scripts for the windows

// The index choice of each document a main window shows (its toolbar's),
// by document: each main window shows a document of its own. Main thread.
static std::map<const tcDocument*, tcAttribute*> s_aIndexBy;

bool tDocIsTMX(const tcDocument* doc) { return doc && doc->DocumentTypeIs(L"TMX"); }

bool tDocIsXLIFF(const tcDocument* doc) { return doc && doc->DocumentTypeIs(L"XLIFF"); }

// Tells whether a field holds an identifier. The name "xml:id" and the DTD name flag count in any
// document, even without one; a plain "id" counts only where the format gives it that meaning, as
// it may be an ordinary field elsewhere.
bool tIsIdentifierField(const tcDocument* doc, const tcAttribute* a) {
  if (!a) return false;
  const std::wstring& name = a->GetName();
  if (name == L"xml:id" || a->HasFlag(ATTRFLAG_DTD_NAME)) return true;
  if (!doc) return false;
  if (tDocIsTMX(doc)) return name == L"tuid";
  if (tDocIsXLIFF(doc)) return name == L"id";
  return (name == L"id" || name == kTBXLangSetIDAttribute) && tReadFromInterchangeFile(*doc, L"/TBX");
}

namespace {
// Gathers the units below a node in document order. A unit found is not searched further. For
// XLIFF, "trans-unit" is the unit of version 1 and "segment" that of version 2; headers and
// alternative translations are passed over, since what they hold is no unit of the text.
void CollectUnits(const tcNode* n, bool tmx, std::vector<const tcNode*>& out) {
  for (const tcNode* c : n->GetChildren()) {
    if (!c->GetElement()) continue;
    const std::wstring& name = c->GetElement()->GetName();
    if (tmx ? name == L"tu" : (name == L"trans-unit" || name == L"segment"))
      out.push_back(c);
    else if (tmx || (name != L"header" && name != L"alt-trans"))
      CollectUnits(c, tmx, out);
  }
}
}  // namespace

std::vector<const tcNode*> tTranslationUnits(const tcDocument* doc) {
  std::vector<const tcNode*> out;
  const bool tmx = tDocIsTMX(doc);
  if (!doc || (!tmx && !tDocIsXLIFF(doc))) return out;
  for (int s = 0; s < doc->GetNumSections(); ++s) CollectUnits(doc->GetSection(s), tmx, out);
  return out;
}

// Looks only below the given node: if that is a unit itself, it is not in the result.
std::vector<const tcNode*> tTranslationUnits(const tcDocument* doc, const tcNode* under) {
  std::vector<const tcNode*> out;
  const bool tmx = tDocIsTMX(doc);
  if (!doc || !under || (!tmx && !tDocIsXLIFF(doc))) return out;
  CollectUnits(under, tmx, out);
  return out;
}

// The text is built from the runs and not read separately, so the two agree.
tsLineInfo tSegmentLine(const tcNode* n, const std::wstring& label) {
  tsLineInfo l;
  l.runs = tSegmentReadingRuns(n);
  l.sText = tSegmentRunsText(l.runs);
  l.sLang = label;
  return l;
}

// Turns a unit into the lines shown for it: one for each language version and one for each note.
// Empty TMX segments are left out, whereas an XLIFF source or target gets a line even when empty,
// so an untranslated target stays visible.
std::vector<tsLineInfo> tUnitLines(const tcDocument* doc, const tcNode* unit) {
  std::vector<tsLineInfo> lines;
  if (!unit) return lines;
  auto notes = [&lines](const tcNode* holder) {
    for (const tcNode* c : holder->GetChildren())
      if (c->GetElement() && c->GetElementName() == L"note") lines.push_back(tSegmentLine(c, L"note"));
  };
  if (tDocIsTMX(doc)) {
    for (const tcNode* c : unit->GetChildren()) {
      if (!c->GetElement()) continue;
      if (c->GetElementName() == L"tuv") {
        const tcElement* tuv = c->GetElement();
        // TMX names the language in "xml:lang"; older files use "lang", which is tried second.
        // With neither, the line has no label.
        tcAttribute* lang = tuv->FindAttributeByName(L"xml:lang");
        if (!lang) lang = tuv->FindAttributeByName(L"lang");
        for (const tcNode* s : c->GetChildren()) {
          if (!s->GetElement() || s->GetElementName() != L"seg") continue;
          tsLineInfo line = tSegmentLine(s, lang ? c->GetAttributeDisplayAsString(lang, L",") : std::wstring());
          if (!line.sText.empty()) lines.push_back(std::move(line));
        }
      } else if (c->GetElementName() == L"note") {
        lines.push_back(tSegmentLine(c, L"note"));
      }
    }
    return lines;
  }
  for (const tcNode* c : unit->GetChildren()) {
    if (!c->GetElement()) continue;
    const std::wstring& name = c->GetElementName();
    if (name == L"source" || name == L"target")
      lines.push_back(tSegmentLine(c, tXLIFFLanguage(c, name == L"target")));
    else if (name == L"note")
      lines.push_back(tSegmentLine(c, L"note"));
  }
  // In XLIFF 2 the notes belong to the enclosing unit, not to the segment, so the parents are
  // climbed to the nearest "unit". Segments that share a unit each show its notes.
  if (unit->GetElement() && unit->GetElementName() == L"segment")
    for (const tcNode* whole = unit->GetParent(); whole; whole = whole->GetParent()) {
      if (!whole->GetElement() || whole->GetElementName() != L"unit") continue;
      for (const tcNode* c : whole->GetChildren())
        if (c->GetElement() && c->GetElementName() == L"notes") notes(c);
      break;
    }
  return lines;
}

bool tDocIsGenericXML(const tcDocument* doc) {
  return doc && (doc->DocumentTypeIs(L"XLIFF") || doc->DocumentTypeIs(L"TMX") || doc->DocumentTypeIs(L"XML"));
}

// Uses find and not the index operator, which would add an empty entry for each document asked
// about.
tcAttribute* tIndexByOf(const tcDocument* doc) {
  auto found = doc ? s_aIndexBy.find(doc) : s_aIndexBy.end();
  return found == s_aIndexBy.end() ? nullptr : found->second;
}

// Sets or, with null, removes one document's choice; the event comes only if the choice differs
// from before. Without a document all choices are dropped and a single event without sender or
// attribute follows. The map holds bare pointers, so a choice has to be removed before its
// document or attribute goes.
void tChangeIndexBy(const tcDocument* doc, tcAttribute* attribute) {
  if (!doc) {
    if (s_aIndexBy.empty()) return;
    s_aIndexBy.clear();
    Evt_ChangeIndexBy.Trigger(nullptr, nullptr);
    return;
  }
  // Read before the map is changed, or the comparison at the end would find no difference.
  tcAttribute* before = tIndexByOf(doc);
  if (attribute)
    s_aIndexBy[doc] = attribute;
  else
    s_aIndexBy.erase(doc);
  if (attribute != before) Evt_ChangeIndexBy.Trigger(const_cast<tcDocument*>(doc), attribute);
}

namespace {
// A script's run of a command: true when its handler ran, else logged; one
// its needs, rights or rules refused tells the user why.
bool ScriptCommandRan(const std::wstring& command, teCommandRun run, int id = 0,
                      const std::vector<std::wstring>& arguments = {}) {
  // No default label, so a compiler can point out an outcome added to the enumeration later.
  switch (run) {
    case teCommandRun::Ran:
      return true;
    case teCommandRun::Unknown:
      kwLog(L"Unknown command: %ls", command.c_str());
      return false;
    case teCommandRun::NotEnabled: {
      // Why, as the run judged it: by the rights as stored.
      const tcRightsAsStored stored(tCommands().Context().document);
      // Must run while the rights object above is in scope, so that the explanation rests on the
      // same rights as the refusal.
      tCommands().TellNotEnabled(tToUTF8(command), id, arguments);
      return false;
    }
    case teCommandRun::NoHandler:
      kwLog(L"Command without a handler: %ls", command.c_str());
      return false;
    case teCommandRun::TooFewArguments:  // the registry logged the counts,
    case teCommandRun::BadArgument:      // the argument it refused
    case teCommandRun::NoContext:        // and the missing context
    case teCommandRun::Refused:          // the user was told, or the handler said, why nothing was done
    case teCommandRun::NotDone:          // the handler did nothing: declined, cancelled or nothing there
      return false;
  }
  return false;
}
}  // namespace

const char* const kShowDocumentCommand = "window.show_document";

bool tDoCommand(const std::wstring& command) { return tRunScriptCommand(command) == teCommandRun::Ran; }

// Gives the exact outcome where tDoCommand says only whether the handler ran; logging and messages
// are the same for both.
teCommandRun tRunScriptCommand(const std::wstring& command) {
  const teCommandRun run = tCommands().RunForScript(tToUTF8(command));
  ScriptCommandRan(command, run);
  return run;
}

teCommandRun tRunScriptCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) {
  const teCommandRun run = tCommands().RunForScript(tToUTF8(command), arguments);
  ScriptCommandRan(command, run, 0, arguments);
  return run;
}

// Runs one command out of a block that shares a name. The place is added to the block's ID for the
// explanation of a refusal: a block at 500 and place 3 give 503. An unknown name has no ID and
// passes 0.
teCommandRun tRunScriptCommandAt(const std::wstring& command, int place, const std::vector<std::wstring>& arguments) {
  const std::string name = tToUTF8(command);
  const teCommandRun run = tCommands().RunForScript(name, place, arguments);
  const tsCommand* block = tCommands().Find(name);
  ScriptCommandRan(command, run, block ? block->id + place : 0);
  return run;
}

bool tDoCommand(const std::wstring& command, const std::wstring& argument) {
  return tDoCommand(command, std::vector<std::wstring>{argument});
}

bool tDoCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) {
  return ScriptCommandRan(command, tCommands().RunForScript(tToUTF8(command), arguments), 0, arguments);
}

std::wstring tExecJavascript(const tsScriptWindow& of, const std::wstring& script) {
  std::wstring result;
  // Whatever a failed run may have put into the result is dropped, so failure and an empty result
  // look the same to the caller.
  if (!tService<tiDocumentWindows>().ExecJavascript(of, script, result)) return std::wstring();
  return result;
}

std::wstring EscapeMenuString(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    out += c;
    if (c == L'&') out += L'&';
  }
  return out;
}

// Runs the export for a single entry, with the output going to a text generator instead of a
// stream. Incomplete entries are included but without their marker, and the export filter is off,
// so an entry that is asked for is not left out by those settings.
std::wstring tEntryToFormattedText(tcLanguage* section, const tcNode* node,
                                   const std::vector<const tcAttribute*>* exclude, bool notes,
                                   const std::vector<const tcAttribute*>* hiddenByRights) {
  tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc || !node->IsKindOfClass(NODE_ENTRY)) return std::wstring();
  SExportOptions options;
  options.bNoIdExport = true;
  options.bUseFilter = false;
  options.bIncludeIncomplete = true;
  options.bIncompleteMarker = false;
  options.bNotes = notes;
  if (exclude)
    for (const tcAttribute* a : *exclude) options.apExclude.push_back(const_cast<tcAttribute*>(a));
  // An error node's markup that may hold a field the user may not see stays
  // out too; fields left out by choice alone (an online export's unchecked
  // ones) keep it.
  for (const tcAttribute* a : tFieldsHiddenFromUser(doc)) options.apHiddenByRights.push_back(a);
  if (hiddenByRights)
    for (const tcAttribute* a : *hiddenByRights) options.apHiddenByRights.push_back(a);
  tcTextGenerator gen;
  tcExportFormatted* exporter = tAllocExporter(0);
  if (!exporter) return std::wstring();
  std::wstring text;
  // The section is set between Init and writing the article. If Init fails, the text stays empty,
  // but the exporter is still freed below.
  if (exporter->Init(doc, (wxOutputStream*)nullptr, options, &gen)) {
    if (section) exporter->SetLanguage(doc->GetSectionIndex(section));
    exporter->WriteArticle(static_cast<const tcEntry*>(node));
    // Copied out of the generator before the exporter that writes to it is deleted.
    text = tFromUTF8(gen.GetOutput());
  }
  tDelExporter(exporter);
  return text;
}

std::wstring tExpandTilde(tcDocument*, const std::wstring& text, const tcNode* node, bool) {
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry || text.find(L'~') == std::wstring::npos) return text;
  // A headword the user at work may not see is none.
  const std::wstring headword = tHeadwordShownToUser(entry);
  std::wstring out;
  out.reserve(text.size() + headword.size());
  // With the headword "cat", "~s" becomes "cats". The text is read once and inserted headwords are
  // not searched again, so a headword containing a tilde cannot cause a loop.
  for (wchar_t c : text) {
    if (c == L'~')
      out += headword;
    else
      out += c;
  }
  return out;
}

void tSetMainStatusText(const tcDocument* of, const std::wstring& text) {
  tService<tiDocumentWindows>().MainStatusText(of, text);
}

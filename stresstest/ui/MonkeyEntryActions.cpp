// The monkey's actions that change entries: new and deleted entries,
// attribute values (directly and through the F1 pane's controls),
// cross-references, text nodes, deletions of referenced entries and senses,
// shortened headwords. Every change asks for the entry first, as the user
// interface does, and a refusal ends the action with a log line.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <wx/textctrl.h>

#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/TestData.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/ui/FrameWindow.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"

namespace {

// A random index below n (n > 0).
int RandomBelow(size_t n) { return static_cast<int>(static_cast<size_t>(std::rand()) % n); }
// The draw runs from 0 to 99, so Chance(15) holds for the 15 values 0 to 14, Chance(0) never holds
// and Chance(100) always does.
bool Chance(int percent) { return std::rand() % 100 < percent; }

// After the monkey changed a node of entry: the editing protocol's notices.
void ReportEdit(tcNode* node, tcEntry* entry) {
  tcDocument* doc = tGetNodeDoc(node);
  // A node that yields no document falls back on its entry's, so the notice below still has one to
  // go to.
  if (!doc) doc = tGetNodeDoc(entry);
  tNodeModified(doc, node, true, true);
  if (entry) entry->SetChanged(true, true);
  // Triggered last, so that a listener already finds the node reported and the entry marked as
  // changed.
  Evt_EntryChanged.Trigger(nullptr, entry);
}

// The cast is unchecked, so IsSectionNode has to come first. Null stands for no window as well as
// for a window on some other node, and callers take it as nothing to do.
tcLanguage* WindowSection(CSection* w) {
  return w && w->IsSectionNode() ? static_cast<tcLanguage*>(w->GetSectionNode()) : nullptr;
}

// The limit of the new-entry actions: MaxEntries, at least 2.
unsigned MaxEntries() {
  unsigned limit = tOptions() ? tOptions()->GetInt(L"/StressTest", L"MaxEntries", 200000) : 200000;
  return limit < 2 ? 2 : limit;
}

// The count is compared before the command runs and whatever number of lines its text holds. With
// a limit of 2, a section of one entry passes and a section of two does not.
bool MayAddEntry(tcMonkeySection& s) {
  tcLanguage* section = WindowSection(s.m_pSectionWindow);
  return s.m_pDocument && section && static_cast<unsigned>(section->GetNumEntries()) < MaxEntries();
}

// The F1 pane rows the window shows while it is open.
const std::vector<tsAttrControl>* F1RowsOf(const CSection* window) {
  // The window is looked up among the open ones by comparing pointers, so one that has been closed
  // is not touched; a null window ends the loop at once. The rows returned belong to the pane, so
  // the pointer must be asked for again after anything that may rebuild it.
  for (int i = 0; window && i < tGetNumZVWindowsOfType(0); ++i)
    if (dynamic_cast<CSection*>(tGetZVWindowOfType(i, 0)) == window)
      if (CAttributes1* pane = tShownAttributePane(const_cast<CSection*>(window))) return &pane->GetRows();
  return nullptr;
}

bool TextUsable(const tsAttrControl& r) { return r.pText && r.pText->IsEditable() && r.pNode; }
// Unlike TextUsable this does not ask for a node, so a caller that needs the row's node must test
// pNode itself.
bool XMLUsable(const tsAttrControl& r) { return r.pXML && !r.pXML->GetFieldMode(); }

}  // namespace

// Null means there is no window to act on, and each caller must test for it. When no section
// window is selected every call draws anew, so two calls within one action can give different
// windows; an action that needs the same one keeps the pointer.
CSection* GetSectionWindowForAction() {
  // The selected one of the main window the tester drives, else one of
  // its windows; never another main window's.
  CFrameWindow* frame = tStressTestFrame();
  if (!frame) return nullptr;
  if (CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow())) return w;
  const std::vector<CSection*> windows = tStressTestSectionWindows();
  // RandomBelow divides by its argument, so an empty list must be turned away before the draw.
  if (windows.empty()) return nullptr;
  return windows[RandomBelow(windows.size())];
}

// ---- section actions -------------------------------------------------------

void tcMonkeySection::NewEntry() {
  tcDebugInfo scope("tcMonkeySection::NewEntry");
  tcLog::Log(L"tcMonkeySection::NewEntry");
  if (!MayAddEntry(*this)) return;
  std::wstring text = tGenFakeWord();
  if (Chance(15)) {
    // Draws 0 to 19 further words, so even this branch can leave the text at a single word.
    const int k = RandomBelow(20);
    for (int i = 0; i < k; ++i) {
      const std::wstring w = tGenFakeWord();
      text += L"\r\n" + w;
      // One word in twenty is written twice more and so stands three times in a row, which puts
      // duplicate headwords into the same command.
      if (Chance(5)) text += L"\r\n" + w + L"\r\n" + w;
    }
  }
  tTickRunCommand("entry.new", m_pSectionWindow, {text});
}

void tcMonkeySection::NewEntryComplex() {
  tcDebugInfo scope("tcMonkeySection::NewEntryComplex");
  tcLog::Log(L"tcMonkeySection::NewEntryComplex");
  if (!MayAddEntry(*this)) return;
  // A command that did not run ends the action here, because the entry read next is simply the
  // selected one and would then be an older entry.
  if (!tTickRunCommand("entry.new", m_pSectionWindow, {tGenFakeWord()})) return;
  tcEntry* e = m_pSectionWindow->Model().Selection().SelectedEntry();
  if (!e) return;
  tcLanguage* section = WindowSection(m_pSectionWindow);
  int index = section ? section->FindOurIndex() : 0;
  if (index < 0) index = 0;
  kwLog(L"[NEWENTRY_COMPLEX:Section=%d,EntryID=%u[ptr=%ls][%ls]", index, e->GetID(),
        tPointerToStringHex(e).c_str(), e->GetLemmaSignL().c_str());
}

// Draws one to four entries of the window's section first and deletes them afterwards, each
// through the same command as the user interface.
void tcMonkeySection::DeleteMulti() {
  tcDebugInfo scope("tcMonkeySection::DeleteMulti");
  tcLog::Log(L"tcMonkeySection::DeleteMulti");
  tcLanguage* section = WindowSection(m_pSectionWindow);
  if (!m_pDocument || !section) return;
  const int n = section->GetNumEntries();
  const int k = 1 + RandomBelow(4);
  tcNodeSet set;
  // In an empty section min(k, n) is 0, so the loop body and its division by n are never reached.
  // The draws are independent, so the same entry can come up twice.
  for (int i = 0; i < std::min(k, n); ++i) set.AddNode(section->GetEntry(RandomBelow(n)));
  const tcNodeSet members(set);
  for (int i = 0; i < members.GetNumNodes(); ++i) {
    tcNode* e = members.GetNode(i);
    // The loop walks a copy while the original set is asked about each entry before it is used. An
    // entry that is no longer in that set is skipped before its ID is read.
    if (set.NodeNotInSet(e)) continue;
    tcLog::LogStr("DeleteMulti:Calling EntryDelete");
    tTickRunCommand("entry.delete", m_pSectionWindow, {std::to_wstring(e->GetID()), L"1"});
    tcLog::LogStr("DeleteMulti:Calling EntryDelete:Done");
  }
}

// ---- monkey actions ----------------------------------------------------------

void tcMonkey::DeleteReferenced(tcDocument* doc, bool bEntry) {
  // Gathers the targets of all the dictionary's cross-references, picks one at random and deletes
  // it: a whole entry when bEntry is set, otherwise one referenced sense inside its entry. This
  // leaves references whose target has gone, which is the case being exercised.
  kwLog(L"DeleteReferenced:%ls", bEntry ? L"ENTRY" : L"NODE");
  if (!doc || !doc->GetDictionary()) return;
  std::vector<tcNode*> refNodes;
  doc->GetDictionary()->FindDescendantsOfClassKind(NODE_REFERENCES, refNodes);
  std::vector<tcEntry*> entries;
  std::vector<uint32_t> senses;
  for (tcNode* n : refNodes) {
    const tcReferences* refs = static_cast<const tcReferences*>(n);
    for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
      tcEntry* target = refs->GetRefEntry(i);
      if (!target) continue;
      // A target is added once for each reference to it, so an entry referenced three times is
      // three times as likely to be drawn as one referenced once.
      entries.push_back(target);
      if (!bEntry)
        for (int j = 0; j < refs->GetNumRefSenses(target->GetID()); ++j)
          senses.push_back(refs->GetRefSenseID(target->GetID(), j));
    }
  }
  tcEntry* entry = nullptr;
  tcNode* node = nullptr;
  if (bEntry) {
    if (entries.empty()) return;
    entry = entries[RandomBelow(entries.size())];
  } else {
    if (senses.empty()) return;
    // References hold senses by ID, and the ID may no longer lead to a node. Node and entry are
    // then null, and the test below ends the action.
    node = doc->GetDictionary()->FindDescendantByID(senses[RandomBelow(senses.size())]);
    entry = node ? tGetNodeEntry(node) : nullptr;
  }
  if (!entry) return;
  // An entry without a parent hangs in no section, so there is nothing to delete it from.
  if (!entry->GetParent()) {
    tAssert("StressTests", __LINE__, "pEntry->GetParent()!=NULL");
    return;
  }
  if (!tRequestModify(entry, 0, nullptr)) return;
  // Looked up before the deletion, because the way to the section leads through the entry, which
  // may be gone when the cache is rebuilt at the end.
  tcLanguage* section = tGetNodeSection(entry);
  if (!section) {
    if (bEntry) tSOFTASSERT(section != nullptr, L"pSection!=NULL");
    return;
  }
  if (bEntry) {
    kwLog(L"DelEntry[Section=%d,x%ls]", section->FindOurIndex(), tPointerToStringHex(section).c_str());
    const std::wstring sign = entry->GetLemmaSignL();
    kwLog(L"DelEntry:Section->EntryDelete:%u:%ls", entry->GetID(), sign.empty() ? L"(null)" : sign.c_str());
    CFrameWindow* frame = tFrameWindowHolding(section->GetDoc());
    if (CSection* w = frame ? dynamic_cast<CSection*>(frame->GetSectionWindow(section)) : nullptr)
      tTickRunCommand("entry.delete", w, {std::to_wstring(entry->GetID()), L"1"});
    tcLog::LogStr("DelEntry:Done");
  } else {
    // The tree's Delete takes no node holding a field the user at work may
    // not see or edit, itself or below it.
    if (tNodeHoldsLockedField(doc, node, true)) {
      tcLog::LogStr("DelEntry:DeleteNode refused: the node holds a field the user may not edit");
      return;
    }
    tcLog::LogStr("DelEntry:DeleteNode");
    Helper_DeleteTreeFromDoc(doc, node, entry);
    tcLog::LogStr("DelEntry:DeleteNode:Done");
  }
  doc->SetDirty();
  // The section's reference cache may still count the deleted target, so it is marked stale and
  // rebuilt at once.
  section->m_bRebuildRefCache = true;
  section->RebuildRefCache(true);
}

// Returns 0, for no type, on 11 of 100 draws (0 to 10), and also without a document, a DTD or any
// declared types. The count is tested before RandomBelow, which cannot take 0.
unsigned tMonkeyRandomRefType(tcDocument* doc) {
  const bool none = std::rand() % 100 <= 10;
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (none || !dtd || dtd->GetNumCrossRefTypes() <= 0) return 0;
  const tcRefType* t = dtd->GetCrossRefTypeByIndex(RandomBelow(dtd->GetNumCrossRefTypes()));
  return t ? static_cast<unsigned>(t->GetID()) : 0;
}

// Builds a references node for the selected entry, fills it with random targets, and with bSenses
// also with senses of those targets, and only then hangs it into the entry.
void Test_AddRef(tcDocument* doc, bool bSenses) {
  tcDebugInfo scope("Test_AddRef");
  tcLog::Log(L"Test_AddRef");
  CSection* w = GetSectionWindowForAction();
  tcLanguage* section = WindowSection(w);
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!doc || !section || !e) return;
  if (!tRequestModify(e, 0, nullptr)) {
    tcLog::LogStr("!ReqModify:ADDREF:MAINENTRY");
    return;
  }
  tcNode* node = doc->AllocateElementByID(6, true, false);
  tcReferences* r = tNodeCast<tcReferences>(node);
  if (!r) {
    // The node is in no tree yet, so nothing else would free it.
    if (node) doc->DeleteTreeFromMem(node);
    return;
  }
  kwLog(L"MONKEY:ADD_XREF_FROM_ENTRY:%u", r->GetID());
  // Holds for 85 of 100 draws (15 to 99). Otherwise the references node goes into the entry
  // without a target, which the program has to cope with too.
  if (std::rand() % 100 >= 15 && section->GetNumEntries() > 0) {
    const int count = 1 + RandomBelow(3);
    for (int c = 0; c < count; ++c) {
      tcEntry* t = section->GetEntry(RandomBelow(section->GetNumEntries()));
      // The target must be loaded before its descendants are searched for senses below. One that
      // fails is skipped and the remaining targets are still tried.
      if (!t || !tRequestLoadSafe(t)) {
        tcLog::LogStr("ADDREF:Failed to load potential target entry - skipping");
        continue;
      }
      r->AddRefEntry(t, tMonkeyRandomRefType(doc));
      kwLog(L"MONKEY: XREFTO: %ls", tPointerToStringHex(t).c_str());
      if (!bSenses) continue;
      tcLog::LogStr("REFSENSE");
      std::vector<tcNode*> senses;
      for (const tcAttributeDesc& d : section->m_aSenseDesc)
        if (doc->GetDTD()->GetElementByID(d.element_id)) t->FindDescendantsOfElementType(d.element_id, senses);
      if (senses.empty()) continue;
      const int picks = 1 + RandomBelow(3);
      for (int p = 0; p < picks; ++p) {
        // Drawn with repetition, so the same sense can be added more than once to one reference.
        tcNode* s = senses[RandomBelow(senses.size())];
        kwLog(L"AddRefSense/Node:%u", s->GetID());
        r->AddRefSense(t->GetID(), s->GetID(), tMonkeyRandomRefType(doc));
        tcLog::LogStr("AddRefSense/Node_Done");
      }
    }
  }
  // Attached only when complete, so the listeners told by ReportEdit see the reference with all
  // its targets.
  e->AddChildOrdered(r);
  ReportEdit(r, e);
  if (tcLanguage* rs = tGetNodeSection(r)) {
    rs->m_bRebuildRefCache = true;
    rs->RebuildRefCache(false);
  }
}

void tcMonkey::Test_AddTextNode() {
  tcDebugInfo scope("tcMonkey::Test_AddTextNode");
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e || !tRequestModify(e, 0, nullptr)) return;
  std::vector<tcNode*> all, hosts;
  e->GetAllDescendants(all);
  // The tree's Add text takes no node holding a field of its own the user
  // at work may not see or edit.
  tcDocument* doc = tGetNodeDoc(e);
  if (!doc) return;
  for (tcNode* n : all)
    if (n->GetElement() && n->GetElement()->AllowsPCDATA() && !tNodeHoldsLockedField(doc, n, false))
      hosts.push_back(n);
  if (hosts.empty()) return;
  tcNode* p = hosts[RandomBelow(hosts.size())];
  tcText* x = doc->AllocateTextNode();
  // 79 of 100 draws (21 to 99) give the node a text before it is attached; the others insert it
  // empty.
  if (std::rand() % 100 > 20) x->SetText(tGenFakeSentence(0, 5, false));
  // The test for children guards the draw below against a count of 0. That draw goes from 0 to the
  // count less one, and appending covers the end.
  if (p->GetNumChildren() > 0 && std::rand() % 100 <= 70)
    p->InsertChild(x, RandomBelow(p->GetNumChildren()));
  else
    p->AddChildLast(x);
  // In 19 of 100 draws the text is replaced once the node is in the tree, so changing an attached
  // node is exercised as well.
  if (std::rand() % 100 > 80) x->SetText(tGenFakeSentence(0, 5, true));
  ReportEdit(x, e);
}

// Writes a random value straight into a node's attribute, past the pane's controls; DoF1Attr is
// the counterpart that goes through them. It still runs only while the window shows its attributes
// pane.
void tcMonkey::DoSetAttr() {
  tcDebugInfo scope("tcMonkey::DoSetAttr");
  tcLog::Log(L"tcMonkey::DoSetAttr");
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w && tShownAttributePane(w) ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  if (!tRequestModify(e, 0, nullptr)) {
    tcLog::LogStr("!ReqModify");
    return;
  }
  if (!tCanEditEntries(w->GetDocument())) {
    tcLog::LogStr("!MayEditEntries");
    return;
  }
  std::vector<std::pair<tcNode*, tcAttribute*>> pairs;
  tFindSettableAttributes(e, pairs);
  // As the attributes pane: a field the user at work may not see or edit
  // takes no value from him.
  const tcDocument* doc = w->GetDocument();
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [doc](const std::pair<tcNode*, tcAttribute*>& p) {
                               return tFieldLockedForUser(doc, p.first->GetElement(), p.second);
                             }),
              pairs.end());
  if (pairs.empty()) return;
  const auto& [node, attr] = pairs[RandomBelow(pairs.size())];
  kwLog(L"Set:%ls::%ls", node->GetElement() ? node->GetElement()->GetName().c_str() : L"", attr->GetName().c_str());
  std::wstring text;
  // In 40 of 100 runs the random change starts from the present value, otherwise from an empty
  // text.
  if (Chance(40)) text = node->GetAttributeDisplayAsString(attr);
  tMonkeyRandomText(text, m_nMaxAttrLen);
  node->SetAttributeS(attr, text);
  ReportEdit(node, e);
  tcLog::LogStr("Set:Done");
}

void tcMonkey::DoF1Attr() {
  tcDebugInfo scope("tcMonkey::DoF1Attr");
  tcLog::Log(L"tcMonkey::DoF1Attr");
  CSection* w = GetSectionWindowForAction();
  CAttributes1* pane = w ? tShownAttributePane(w) : nullptr;
  tcEntry* e = pane ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  if (!tRequestModify(e, 0, nullptr)) {
    tcLog::LogStr("F1ATTR!ReqModify");
    return;
  }
  const std::vector<tsAttrControl>& rows = pane->GetRows();
  // Holds indices into the pane's rows, so they are good only until the first edit below.
  std::vector<int> usable;
  for (size_t i = 0; i < rows.size(); ++i)
    if (TextUsable(rows[i]) || XMLUsable(rows[i])) usable.push_back(static_cast<int>(i));
  if (usable.empty()) return;
  const int f = usable[RandomBelow(usable.size())];
  const tsAttrControl& r = rows[f];
  // The controls' own change handlers write the value into the document
  // and may rebuild the pane: the row is not read after the edit.
  if (r.pText) {
    kwLog(L"F1Edit:%d(SelEntry=%u) CTextCtrl", f, e->GetID());
    std::wstring text;
    if (Chance(40)) text = r.pText->GetValue().ToStdWstring();
    tMonkeyRandomText(text, m_nMaxAttrLen);
    r.pText->SetValue(text);
  } else {
    kwLog(L"F1Edit:%d(SelEntry=%u) XMLCtrl", f, e->GetID());
    // Control and node are copied out of the row, because SetText may rebuild the pane and leave r
    // referring to a row that is gone.
    ZVXMLEditor* xml = r.pXML;
    tcNode* key = r.pNode;
    std::wstring text;
    if (Chance(40)) text = xml->GetText().ToStdWstring();
    tMonkeyRandomText(text, m_nMaxAttrLen);
    xml->SetText(text);
    // The typing run needs the node as well as the control, since it finds its row by both. It
    // checks that the control is still there before each use, which matters right after SetText.
    if (std::rand() % 100 < 20 && key) XMLStressTestTick(key, w, xml);
  }
  kwLog(L"F1Edit:%d:Done", f);
}

void tcMonkey::Test_F1XML() {
  tcDebugInfo scope("tcMonkey::Test_F1XML");
  const std::vector<CSection*> windows = tStressTestSectionWindows();
  if (windows.empty()) return;
  const int i = RandomBelow(windows.size());
  kwLog(L"Test_F1XML:Section%d", i);
  CSection* w = windows[i];
  CAttributes1* pane = tShownAttributePane(w);
  if (!pane) return;
  std::vector<std::pair<tcNode*, ZVXMLEditor*>> fields;
  for (const tsAttrControl& r : pane->GetRows())
    if (XMLUsable(r) && r.pNode) fields.emplace_back(r.pNode, r.pXML);
  if (fields.empty()) return;
  // The pairs lie in a local list, not in the pane's rows, so key and control stay readable while
  // the typing rebuilds the pane.
  const auto& [key, control] = fields[RandomBelow(fields.size())];
  XMLStressTestTick(key, w, control);
}

// Types up to 299 random pieces of markup and letters into one control. The control may vanish
// between any two of them, so it is only compared as a pointer until a row of the open pane
// confirms it.
void tcMonkey::XMLStressTestTick(tcNode* key, CSection* window, ZVXMLEditor* control) {
  tcDebugInfo scope("tcMonkey::XMLStressTestTick");
  const int steps = RandomBelow(300);
  for (int step = 0; step < steps; ++step) {
    // The control must still be one of the pane's: a rebuild of the pane
    // or a remote deletion of the entry takes it away under us.
    const std::vector<tsAttrControl>* rows = F1RowsOf(window);
    bool found = false;
    for (size_t i = 0; rows && i < rows->size() && !found; ++i) {
      const tsAttrControl& r = (*rows)[i];
      // The pointer alone is not enough: the control must also still be usable and still stand for
      // the same node, or the typing would land in another field.
      found = r.pXML == control && XMLUsable(r) && r.pNode == key;
      for (const tsAttrControl& m : r.members)
        found = found || (m.pXML == control && XMLUsable(m) && m.pNode == key);
    }
    if (!found) {
      kwLogVisibleWarning(L"F1XML_StressTestTick:XML Control appears to have been deleted while we were busy "
                          L"[iteration %d], this may be the !m_bInTimer issue, or the entry has been remotely "
                          L"deleted",
                          step);
      return;
    }
    // Of 100 draws 2 give a tilde, 9 an opening and 9 a closing angle bracket, 5 the start of an
    // end tag, 5 a slash and 70 a capital letter. Much of the resulting markup is therefore broken
    // or left open.
    const int d = std::rand() % 100;
    if (d <= 1)
      control->AddText(wxT("~"));
    else if (d <= 10)
      control->AddText(wxT("<"));
    else if (d <= 19)
      control->AddText(wxT(">"));
    else if (d <= 24)
      control->AddText(wxT("</"));
    else if (d <= 29)
      control->AddText(wxT("/"));
    else
      control->AddText(wxString(wxUniChar(L'A' + RandomBelow(26))));
  }
}

void tcMonkey::TrimLongLemmaSigns() {
  tcDebugInfo scope("tcMonkey::TrimLongLemmaSigns");
  tcLog::Log(L"tcMonkey::TrimLongLemmaSigns");
  CSection* w = GetSectionWindowForAction();
  tcLanguage* section = w && tShownAttributePane(w) ? WindowSection(w) : nullptr;
  if (!section) return;
  if (!tCanEditEntries(w->GetDocument())) {
    tcLog::LogStr("!MayEditEntries");
    return;
  }
  const int n = section->GetNumEntries();
  tcNodeSet set;
  // Draws a quarter of the entries, at most 40: 100 entries give 25 draws, 160 or more give 40,
  // and fewer than 4 give none, which also keeps an empty section away from the division.
  for (int i = 0; i < std::min(n / 4, 40); ++i) set.AddNode(section->GetEntry(RandomBelow(n)));
  const tcNodeSet members(set);
  for (int i = 0; i < members.GetNumNodes(); ++i) {
    tcEntry* e = static_cast<tcEntry*>(members.GetNode(i));
    if (set.NodeNotInSet(e)) continue;
    // Each entry gets its own length, from 10 to 39 characters; shorter headwords are left as they
    // are.
    const size_t length = 10 + RandomBelow(30);
    const std::wstring old = e->GetLemmaSignL();
    if (old.size() < length) continue;
    // As the attributes pane: a headword the user at work may not see or
    // edit takes no change from him.
    if (tEntryFieldLockedForUser(e, kHeadwordAttributeID)) {
      tcLog::LogStr("!HeadwordLocked");
      continue;
    }
    // Asked for only once the length and the field's rights have let the entry through, so entries
    // that stay unchanged are not requested.
    if (!tRequestModify(e, 0, nullptr)) {
      tcLog::LogStr("!ReqModify");
      continue;
    }
    std::wstring cut = tStrLeft(old, length);
    // Where wchar_t has 16 bits, a cut can fall inside a surrogate pair. If the 12th of 12 units
    // is a high surrogate it is dropped and 11 remain, since half a pair is no valid character.
    if (!cut.empty() && tIsSurrogateHi(cut.back())) cut.pop_back();
    if (cut.empty()) continue;
    kwLog(L"TRIM_LEMMA_SIGN[id=%u]%ls=>%ls", e->GetID(), old.c_str(), cut.c_str());
    e->SetLemmaSign(cut);
    e->SetChanged(true, true);
    Evt_EntryChanged.Trigger(nullptr, e);
    // Comes after the new sign is set, because it announces a change that has already happened.
    tLemmaSignHasChanged(e, true);
  }
}

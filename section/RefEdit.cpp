/*
 * Turns one cross-reference node into the rows, texts and HTML preview that a window can show, and
 * applies the user's edits back to that node. The model is built from a section and the node; it
 * loads the type list and the entry list first, and later calls index into both. Rows built from
 * the node carry the IDs and positions that the edit methods take back, so they describe the node
 * only until its next edit. Edits that succeed end in Changed(), which flags the section's
 * reference cache and the document. The free functions before the class do the layout arithmetic
 * and the node texts, and leave out attributes that the user may not see.
 */
#include "section/RefEdit.h"

#include <algorithm>

#include "common/EntryList.h"
#include "common/PageHeader.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"

// The minimums win over the screen size: a 1920 x 1080 screen gives 1680 x 945, but one 700 wide
// gives 640, not 612.
void tGetRefEditDialogSize(int screenWidth, int screenHeight, int& width, int& height) {
  width = std::max(640, screenWidth * 7 / 8);
  height = std::max(440, screenHeight * 7 / 8);
}

// Sizes under 400 are laid out as 400. At 800 x 500 without the section choice, L is 250, B is
// 250, X is 518 and R is 258.
tsRefEditLayout tRefEditLayout(int width, int height, bool sectionChoice) {
  const int W = std::max(400, width), H = std::max(400, height);
  tsRefEditLayout l;
  // 41% of the width, kept within 120 to 250: a width of 500 gives 205 here, which the next step
  // cuts to 114 and then lifts back to 120.
  l.L = std::min(250, std::max(120, static_cast<int>(static_cast<float>(W) * 0.41f)));
  // The right column, as wide as the left, ends inside the window: on a
  // small screen the columns narrow (to 120 at the least) rather than run
  // the references list and its buttons past the right edge.
  l.L = std::max(120, std::min(l.L, (W - 268 - 4) / 2));
  l.T = sectionChoice ? 25 : 0;
  // The foot of the entry list: its top T + 25 plus its height H - 275. The senses list starts
  // exactly here, so these three figures must change together.
  l.B = H + l.T - 250;
  l.M = l.L + 4;
  l.X = l.L + 268;
  // Room left over beyond both columns and the 268 between them goes to the right column by a
  // quarter: a width of 1000 leaves 232, so R is 250 + 58 = 308.
  l.R = 2 * l.L + 268 < W ? l.L + static_cast<int>((W - 2 * l.L - 268) * 0.25) : l.L;
  // On a short window (an 800x600 screen's) the preview, B - 104 high,
  // showed the entry itself and little more: the "Refers to >>" heading
  // under it came into sight only when scrolled to. There the buttons and
  // the references list beside the senses move down into the room they
  // leave above the Close button (57 px less the section choice's row, a
  // margin kept), and the preview takes it; a taller window keeps them.
  const int lower = std::max(0, std::min(49 - l.T, 200 - (l.B - 104)));
  // Everything placed from b moves as one block, while the two lists at the left stay on l.B. At
  // height 500 without the section choice, l.B is 250 and lower is min(49, 54) = 49, so b is 299:
  // the preview grows from 146 to 195, and the move buttons end at 456, above the Close button at
  // 466.
  const int b = l.B + lower;
  using Rect = tsRefEditLayout::Rect;
  l.sections = Rect{0, 0, l.L, l.T};
  l.search = Rect{0, l.T, l.L, 25};
  l.entries = Rect{0, l.T + 25, l.L, H - 275};
  l.senses = Rect{0, l.B, l.L, 210};
  l.add = Rect{l.M, b - 76, 260, 32};
  l.remove = Rect{l.M, b - 32, 260, 32};
  l.addSense = Rect{l.M, b + 12, 260, 32};
  l.preview = Rect{l.M, 2, W - l.M - 2, b - 104};
  l.refs = Rect{l.X, b - 100, l.R, 195};
  l.types = Rect{l.X, b + 95, l.R, 30};
  l.hint = Rect{l.X + l.R, b + 95, W - l.R - l.X, 30};
  l.moveUp = Rect{l.X, b + 125, l.R / 2, 32};
  l.moveDown = Rect{l.X + l.R / 2, b + 125, l.R / 2, 32};
  // Its whole height above the foot of the window, a margin below it.
  l.close = Rect{W / 2 - 50, H - 34, 100, 32};
  return l;
}

// The list is created on the first call and shared by all callers through the reference. The model
// reads it only in its constructor, so a title added later has no effect on a model that already
// exists.
std::vector<std::wstring>& tRefEditAllSectionsTitles() {
  static std::vector<std::wstring> titles;
  return titles;
}

namespace {

// Whether the user at work may not see the node's field.
bool HiddenField(const tcNode* node, const tcAttribute* attribute) {
  // A missing node or attribute counts as not hidden, so callers can pass the result of a failed
  // lookup directly.
  return node && attribute && tFieldHiddenFromUser(tGetNodeDoc(node), node->GetElement(), attribute);
}

}  // namespace

std::wstring GetDefDefinition(const tcNode* node) {
  if (!node) return std::wstring();
  const tcElement* element = node->GetElement();
  // A hidden attribute is treated like an empty one, so the node's own text is what appears in its
  // place.
  const std::wstring v = HiddenField(node, element ? element->FindAttributeByID(1) : nullptr)
                             ? std::wstring()
                             : node->GetAttributeSByID(1);
  return v.empty() ? node->GetText() : v;
}

// Gives, for example, 3 Example Lang="en" some text    [children 2][ID 57]. The leading position
// counts from 1, and attributes without a value are left out.
std::wstring HelperNodeDataString(const tcNode* node) {
  if (!node) return std::wstring();
  std::wstring s = std::to_wstring(node->FindOurIndex() + 1) + L" ";
  if (const tcElement* e = node->GetElement()) {
    s += e->GetName();
    for (int i = 0; i < node->GetNumAttributes(); ++i) {
      if (HiddenField(node, node->GetAttributeDescriptor(i))) continue;
      const std::wstring v = node->GetAttributeDisplayAsStringByIndex(i, L"");
      if (!v.empty()) s += L" " + node->GetAttributeDescriptor(i)->GetName() + L"=\"" + v + L"\"";
    }
  }
  // Only a text node that is the very first child is shown; text after another child is not. The
  // class test must come before the cast.
  if (node->GetNumChildren() > 0 && node->GetChild(0)->IsClass(NODE_TEXTNODE))
    s += L" " + static_cast<const tcText*>(node->GetChild(0))->GetTextW();
  s += L"    ";
  if (node->GetNumChildren() > 0) s += L"[children " + std::to_wstring(node->GetNumChildren()) + L"]";
  s += L"[ID " + std::to_wstring(node->GetID()) + L"]";
  return s;
}

// ---------------------------------------------------------------- the model

tcRefEditModel::tcRefEditModel(tcLanguage* section, tcReferences* refs) : m_pSection(section), m_pRefs(refs) {
  // The section decides which document is used; the references node is asked only when there is no
  // section.
  tcDocument* doc = section ? tGetNodeDoc(section) : (refs ? tGetNodeDoc(refs) : nullptr);
  if (doc && doc->GetProperties()) {
    m_bAllNodeTypes = doc->GetProperties()->GetBool(L"References", L"AllowRefsToAllNodeTypes", false);
    m_bAllSections = doc->GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false);
  }
  const tcNode* root = doc ? doc->GetDictionary() : nullptr;
  const std::wstring title = root ? root->GetAttributeSByID(1) : std::wstring();
  for (const std::wstring& t : tRefEditAllSectionsTitles())
    if (!t.empty() && t == title) m_bAllSections = true;
  // Names and IDs are pushed in pairs, so one index serves both lists. The "-" entry with ID 0
  // must stay first: FormatRefsString tests for index 0, and DefaultType takes index 1 as the
  // first real type.
  m_typeNames.push_back(L"-");
  m_typeIDs.push_back(0);
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumCrossRefTypes(); ++i) {
    // A missing type still takes up a place, with an empty name and ID 0, which keeps the list
    // positions in step with the structure's own order.
    const tcRefType* t = dtd->GetCrossRefTypeByIndex(i);
    m_typeNames.push_back(t ? t->GetName() : std::wstring());
    m_typeIDs.push_back(t ? t->GetID() : 0);
  }
  // With all sections allowed, the dialog opens on the first target's.
  if (m_bAllSections && refs && refs->GetNumRefEntries() > 0)
    if (tcEntry* first = refs->GetRefEntry(0))
      if (tcLanguage* s = tGetNodeSection(first)) m_pSection = s;
  // Has to come last, because the step above may have replaced the section whose entries are
  // listed.
  ListEntries();
}

// Row numbers obtained before this call no longer apply, since EntryAt reads from the new list.
void tcRefEditModel::SetSection(tcLanguage* section) {
  m_pSection = section;
  ListEntries();
}

void tcRefEditModel::ListEntries() { m_entries = tSectionEntriesAsListed(m_pSection); }

tcEntry* tcRefEditModel::EntryAt(int row) const {
  return row >= 0 && row < NumEntries() ? m_entries[static_cast<size_t>(row)] : nullptr;
}

// The first match wins, so ID 0 gives the "-" at index 0 even if a later type also has ID 0. An ID
// the structure doesn't know gives -1.
int tcRefEditModel::GetTypeListIndexFromTypeID(int id) const {
  for (size_t i = 0; i < m_typeIDs.size(); ++i)
    if (m_typeIDs[i] == id) return static_cast<int>(i);
  return -1;
}

// The label is followed by the homonym number in brackets, as in "bank [2]". A number of 0 means
// there is nothing to show.
std::wstring tcRefEditModel::FormatLBString(const tcEntry* entry) const {
  if (!entry) return std::wstring();
  std::wstring s = tMarkupToUserText(tHeadwordLabelForUser(entry), teUserText::Line);
  const int hom = tHomNumShownToUser(entry);
  if (hom != 0) s += L" [" + std::to_wstring(hom) + L"]";
  return s;
}

std::wstring tcRefEditModel::EntryListText(int row) const {
  const tcEntry* e = EntryAt(row);
  // A row outside the list gives an empty text, while an entry that exists but has an empty label
  // gives "-", so its row stays visible.
  if (!e || !e->GetElement()) return std::wstring();
  const std::wstring s = FormatLBString(e);
  return s.empty() ? L"-" : s;
}

std::wstring tcRefEditModel::FormatRefsString(const tcEntry* entry) const {
  std::wstring s = FormatLBString(entry);
  if (!entry || !m_pRefs) return s;
  // A target without any referenced sense stands for the whole entry, and the row says so.
  if (m_pRefs->GetNumRefSenses(entry->GetID()) == 0)
    s += L" [" + g_LocEngine.FindTranslation("EDITREFERENCE_ALL_SENSES") + L"]";
  // The type ID is turned into a list position: 0 is shown as "-", and -1, for a type missing from
  // the structure, ends up as the error text.
  const int k = GetTypeListIndexFromTypeID(static_cast<int>(m_pRefs->GetRefTypeByEntry(entry->GetID())));
  std::wstring type;
  if (k == 0)
    type = L"-";
  else if (k >= 1 && k < static_cast<int>(m_typeNames.size()))
    type = m_typeNames[k];
  else
    type = L"Error: Invalid cross-reference type";
  return s + L" (" + type + L")";
}

const tcStyles* tcRefEditModel::Styles() const {
  const tcDocument* doc = tGetNodeDoc(m_pRefs);
  return doc ? doc->GetCurrentStyles() : nullptr;
}

std::wstring tcRefEditModel::GetSenseString(const tcNode* sense, const std::wstring& text) const {
  std::wstring s = text;
  const tcStyles* styles = Styles();
  // Climbs from the sense through its parent senses and puts each number in front, so the second
  // sense inside sense 1 reads "1 2 ". The climb stops at the first parent that isn't a sense.
  // Where the styles give no automatic number, the sense's plain number is used.
  for (const tcNode* n = sense; n; n = n->GetParent() && IsSenseNode(n->GetParent()) ? n->GetParent() : nullptr) {
    std::wstring number = tGetAutoNumbersString(n, styles, false);
    if (number.empty()) number = std::to_wstring(GetSenseNumber(n));
    s = number + L" " + s;
  }
  s += L": ";
  if (!sense) return s;
  std::vector<std::wstring> values;
  const tcDocument* own = tGetNodeDoc(sense);
  if (m_pSection && own) {
    // The element and attribute pairs come from the section being shown, but are looked up in the
    // structure of the sense's own document. Pairs that structure lacks, or that are hidden from
    // the user, add nothing.
    for (const tcAttributeDesc& d : m_pSection->m_aTEDesc) {
      const tcElement* e = own->GetDTD()->FindElementByID(d.element_id);
      const tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
      if (!a || tFieldHiddenFromUser(own, e, a)) continue;
      std::vector<tcNode*> found;
      sense->FindDescendantsOfElementType(d.element_id, found);
      for (const tcNode* f : found) values.push_back(f->GetAttributeSByID(d.attr_id));
    }
  }
  for (size_t i = 0; i < values.size(); ++i) s += (i ? L", " : L"") + values[i];
  std::vector<tcNode*> defs;
  sense->FindDescendantsOfElementType(10, defs);
  // Definitions continue the comma list begun by the values: values a and b with definition c read
  // "a, b, c". Only when there are no values does the first definition go without a comma.
  for (size_t i = 0; i < defs.size(); ++i) s += (i == 0 && values.empty() ? L"" : L", ") + GetDefDefinition(defs[i]);
  if (sense->GetElement() && sense->GetElement()->AllowsPCDATA()) {
    std::wstring own = tQueryS(sense, L"/");
    // Long text is cut to its first 150 characters, so one sense can't fill the list with its
    // content.
    if (own.size() > 150) own = own.substr(0, 150) + L"...";
    if (!own.empty()) s += L" " + own;
  }
  return s + HelperNodeDataString(sense);
}

// Rows follow the order of the node: each target entry, then its senses. Targets that can't be
// resolved still get a row, with a null node and the stored ID, so that the user can see and
// remove them.
std::vector<tsRefRow> tcRefEditModel::BuildRefRows() const {
  std::vector<tsRefRow> rows;
  if (!m_pRefs) return rows;
  tcLog::Log(L"CDlgRefEdit::RebuildRefs");
  for (int i = 0; i < m_pRefs->GetNumRefEntries(); ++i) {
    const uint32_t id = m_pRefs->GetRefEntryID(i);
    tcEntry* e = m_pRefs->GetRefEntry(i);
    if (!e) {
      rows.push_back(tsRefRow{L"[INVALID CROSS-REFERENCE]", nullptr, id, 0, false});
      continue;
    }
    rows.push_back(tsRefRow{FormatRefsString(e), e, id, 0, false});
    for (int j = 0; j < m_pRefs->GetNumRefSenses(id); ++j) {
      tcNode* sense = m_pRefs->GetRefSense(id, j);
      const std::wstring text = sense ? L"  " + GetSenseString(sense)
                                      : L"  UNKNOWN[ID=" + std::to_wstring(m_pRefs->GetRefSenseID(id, j)) + L"]";
      // The position j is kept because an unresolved sense is later removed by position. Removing
      // a sense can shift the ones after it, so rows should be built again after each edit.
      rows.push_back(tsRefRow{text, sense, id, static_cast<uint32_t>(j), true});
    }
  }
  return rows;
}

std::vector<tsSenseRow> tcRefEditModel::BuildSenseRows(tcEntry* entry) const {
  std::vector<tsSenseRow> rows;
  if (!entry) return rows;
  entry->ForAllNodes([&](tcNode* n) {
    // The heading has no node and so can't be added as a target. With all node types allowed, a
    // subentry that isn't itself a sense gets a second row below, which does carry its node.
    if (n->IsClass(NODE_SUBENTRY))
      rows.push_back(tsSenseRow{
          n->GetElementName() + L": " + tMarkupToUserText(tHeadwordLabelForUser(static_cast<tcEntry*>(n)), teUserText::Line),
          nullptr});
    if (IsSenseNode(n)) {
      rows.push_back(tsSenseRow{GetSenseString(n), n});
    } else if (m_bAllNodeTypes && n->GetElement() && n != entry) {
      // One space for each ancestor, so the depth in the tree shows as indentation.
      std::wstring indent;
      for (const tcNode* p = n->GetParent(); p; p = p->GetParent()) indent += L" ";
      rows.push_back(tsSenseRow{indent + HelperNodeDataString(n), n});
    }
    return true;
  });
  return rows;
}

int tcRefEditModel::Search(const std::wstring& text) const {
  const int count = NumEntries();
  if (count == 0 || !m_pSection) return -1;
  // The list shown to such a user need not follow the real headwords, so the binary search further
  // down can't be relied on here and each row is compared in turn.
  if (tUserManagementApplies(tGetNodeDoc(m_pSection))) {
    // The rows are matched one by one by what he sees of their headwords:
    // the first equal to the text, else the first that follows it. A
    // headword he may not see matches nothing but an empty text.
    int after = -1;
    for (int i = 0; i < count; ++i) {
      const std::wstring shown = tHeadwordShownToUser(EntryAt(i));
      if (shown.empty() && !text.empty()) continue;
      const int c = m_pSection->CmpLemmaSignsSS(shown, text);
      if (c == 0) return i;
      if (c > 0 && after < 0) after = i;
    }
    // When no visible headword equals or follows the text, the last row is chosen.
    return after >= 0 ? after : count - 1;
  }
  // Relies on the entries being sorted by the same comparison. With apple, bank, bank, cat in
  // plain alphabetical order, "bar" moves lo to 2, then 3, then hi to 2, and the answer is row 3,
  // cat: the first headword after the text.
  int lo = 0, hi = count - 1, found = -1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = m_pSection->CmpLemmaSignsSS(EntryAt(mid)->GetLemmaSignL(), text);
    if (c == 0) {
      // The probe may land on any of several equal headwords, so the search steps back to the
      // first of them.
      found = mid;
      while (found > 0 && m_pSection->CmpLemmaSignsSS(EntryAt(found - 1)->GetLemmaSignL(), text) == 0) --found;
      break;
    }
    if (c > 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  const int at = found >= 0 ? found : lo;
  // A text after every headword leaves lo one past the end, and it is brought back to the last
  // row.
  return at >= count ? count - 1 : at;
}

// Compares entry pointers, so the result is also -1 when the first target is unresolved or is not
// among the entries now listed.
int tcRefEditModel::FirstTargetRow() const {
  if (!m_pRefs || m_pRefs->GetNumRefEntries() == 0) return -1;
  const tcEntry* first = m_pRefs->GetRefEntry(0);
  for (int i = 0; first && i < NumEntries(); ++i)
    if (EntryAt(i) == first) return i;
  return -1;
}
// Called only after an edit has gone through; a refused edit leaves the document's state alone.
// The cache flag goes to the section holding the references, which may differ from the section
// being listed.
void tcRefEditModel::Changed() {
  m_bChangesMade = true;
  if (tcLanguage* s = tGetNodeSection(m_pRefs)) s->m_bRebuildRefCache = true;
  // The edited node's document, whichever document is current.
  if (tcDocument* doc = tGetNodeDoc(m_pRefs)) doc->SetDirty();
}

bool tcRefEditModel::AddEntry(tcEntry* entry) {
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL") || !m_pRefs) return false;
  // A target is held once: adding it again changes nothing and reports false.
  if (m_pRefs->HasRefEntry(entry->GetID())) return false;
  if (!m_pRefs->AddRefEntry(entry, static_cast<uint32_t>(DefaultType()))) return false;
  Changed();
  return true;
}

bool tcRefEditModel::AddSense(tcNode* sense) {
  tcEntry* entry = tGetNodeEntry(sense);
  if (!sense || !entry || !m_pRefs || m_pRefs->HasRefSense(entry->GetID(), sense->GetID())) return false;
  // A new target starts with the default type, but a sense of an entry already referenced takes
  // the type that entry has, so adding it doesn't alter the user's earlier choice.
  uint32_t type = static_cast<uint32_t>(DefaultType());
  if (m_pRefs->HasRefEntry(entry->GetID())) type = m_pRefs->GetRefTypeByEntry(entry->GetID());
  if (!m_pRefs->AddRefSense(entry->GetID(), sense->GetID(), type)) return false;
  Changed();
  return true;
}

bool tcRefEditModel::Remove(const tsRefRow& row) {
  if (!m_pRefs) return false;
  tcLog::Log(L"CDlgRefEdit::OnRemove");
  // A resolved row is removed by its node's ID, as an entry or as a sense. An unresolved row has
  // no node to ask and falls back on the entry ID and position stored when the rows were built.
  if (row.node && !row.isSense) {
    m_pRefs->RemoveRefEntry(row.node->GetID());
  } else if (row.node) {
    m_pRefs->RemoveRefSense(row.node->GetID());
  } else if (row.entryID != 0) {
    if (row.isSense) {
      kwLog(L"Removing invalid refsense entryid=%u,senserefindex=%d", row.entryID,
            static_cast<int>(row.senseIndex));
      m_pRefs->RemoveRefSenseByIndex(row.entryID, static_cast<int>(row.senseIndex));
    } else {
      kwLog(L"Removing invalid refentry entryid=%u", row.entryID);
      m_pRefs->RemoveRefEntry(row.entryID);
    }
  }
  Changed();
  return true;
}

bool tcRefEditModel::Move(const tsRefRow& row, bool up) {
  // Only resolved entry rows can be moved; sense rows are listed beneath their entry and have no
  // move of their own.
  if (!m_pRefs || !row.node || row.isSense) return false;
  // A result of -1 means that nothing moved, so the document isn't marked as changed.
  if ((up ? m_pRefs->MoveU(row.node->GetID()) : m_pRefs->MoveD(row.node->GetID())) == -1) return false;
  Changed();
  return true;
}

int tcRefEditModel::RowType(const tsRefRow& row) const {
  if (!m_pRefs || !row.node) return 0;
  return static_cast<int>(row.isSense ? m_pRefs->GetRefTypeBySense(row.node->GetID())
                                      : m_pRefs->GetRefTypeByEntry(row.node->GetID()));
}

// Takes a position in the type list, not a type ID. The type is set through the entry's ID, so a
// choice made on a sense row goes to the entry that the sense belongs to.
bool tcRefEditModel::SetType(const tsRefRow& row, int index) {
  if (!m_pRefs || !row.node || index < 0 || index >= static_cast<int>(m_typeIDs.size())) return false;
  kwLog(L"CDlgRefEdit::OnChoiceTypes : %d", index);
  const uint32_t entryID =
      row.isSense ? m_pRefs->GetRefEntryIDFromSenseID(row.node->GetID()) : row.node->GetID();
  m_pRefs->SetRefType(entryID, static_cast<uint32_t>(m_typeIDs[index]));
  Changed();
  return true;
}

// Builds three parts in order: the entry that holds the references, the targets, and the entries
// that refer to it. The header call opens the page and the last string closes body and html, so an
// early return between them would leave the page incomplete.
std::string tcRefEditModel::PreviewPage(const SFormat& format) const {
  tcLog::Log(L"CDlgRefEdit::UpdatePreview");
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr, Styles());
  tcLog::Log(L"Generating previews for entry");
  page +=
      "<div style=\"box-shadow:0.3em 0.3em 0.5em rgba(40,40,40,0.5); border:1px dotted #808080; padding:0.5em; "
      "margin:0.5em 5em 0.5em 0.5em\">";
  tcEntry* own = tGetNodeEntry(m_pRefs);
  // Adapted once to what the user may see and then used for every entry on the page; passing the
  // original format to one of the calls would bypass that.
  const SFormat shown = tFormatForUser(format, tGetNodeDoc(m_pRefs));
  if (own) Entry2HTML(page, own, &shown, nullptr, false, false, true, nullptr, nullptr);
  page += "</div>";
  tcLog::Log(L"Generating previews for lemmas that are referenced");
  page += "<p>&nbsp;</p><p><b>" + tToUTF8(tEscapeHTMLChars(g_LocEngine.FindTranslation("PREVIEW_REFERENCES_TO"))) +
          " &gt;&gt;</b><br>";
  for (int i = 0; m_pRefs && i < m_pRefs->GetNumRefEntries(); ++i) {
    if (tcEntry* target = m_pRefs->GetRefEntry(i)) {
      // Collects one mark for each resolved sense, giving it a dotted green border on all four
      // sides, so the referenced senses stand out within the full entry. With no senses the list
      // is empty and the entry appears unmarked.
      std::vector<tsHighlight> marks;
      const uint32_t id = m_pRefs->GetRefEntryID(i);
      for (int j = 0; j < m_pRefs->GetNumRefSenses(id); ++j) {
        tcNode* sense = m_pRefs->GetRefSense(id, j);
        if (!sense) continue;
        tsHighlight h;
        h.pNode = sense;
        for (tcBorder* b : {&h.style.BorderT, &h.style.BorderB, &h.style.BorderL, &h.style.BorderR}) {
          b->fWidth = 1.0f;
          b->sColour = L"00A000";
          b->nStyle = BORDER_DOTTED;
        }
        marks.push_back(h);
      }
      Entry2HTML(page, target, &shown, &marks, false, false, true, nullptr, nullptr);
    }
    page += "<br>";
  }
  tcLog::Log(L"Generating previews for entries that reference us");
  page += "<p><b>&gt;&gt; " + tToUTF8(tEscapeHTMLChars(g_LocEngine.FindTranslation("PREVIEW_REFERENCED_FROM"))) +
          "</b><br>";
  std::vector<tcReferences*> referrers;
  if (own) LemmaFindReferrers(own, referrers);
  // The list holds reference nodes rather than entries, so each one is traced to its entry before
  // rendering.
  for (tcReferences* r : referrers) {
    if (tcEntry* e = tGetNodeEntry(r)) Entry2HTML(page, e, &shown, nullptr, false, false, true, nullptr, nullptr);
    page += "<br>";
  }
  page += "<div style=\"margin:2em 0 0 0;padding:0.2em;font-size:0.8em;\">Settings:<br/>";
  // Shows the settings as the model applies them, so the second can read ON because of the
  // dictionary's title even when the property is off.
  page += std::string("AllowRefsToAllNodeTypes:") + (m_bAllNodeTypes ? "ON" : "OFF") +
          "; AllowRefsToAllSections:" + (m_bAllSections ? "ON" : "OFF") + "<br/><br/>";
  page +=
      "Add cross-references by selecting an entry (or entries) from the entry list (and/or sense list), then "
      "either double-clicking or using the buttons to add (or remove), then select the desired cross-reference "
      "type from the dropdown list</div></body></html>";
  return page;
}

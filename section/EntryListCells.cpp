#include "section/EntryListCells.h"
#include "fendcore/base/UserText.h"

#include <algorithm>

#include <cwchar>

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/SortedEntry.h"
#include "common/EntryList.h"
#include "common/EntrySets.h"

tsEntryListMarkers tEntryListMarkersFor(int osVersion) {
  tsEntryListMarkers m;
  if (osVersion <= 15) {
    m.checkedOut = L" \x2713";
    m.tagged = L" \x2666";
    m.snapshot = L" \x2318";
  } else {
    m.checkedOut = L" \x1F513";
    // U+FE0F after the label sign asks for its emoji form, so this marker has one code point more
    // than the others. The values above FFFF need a wchar_t wider than 16 bits.
    m.tagged = L" \x1F3F7\xFE0F";
    m.snapshot = L" \x1F4F7";
  }
  return m;
}

namespace {

// A new entry lives in memory only: its content is all there is.
bool NotLoaded(const tsEntryListCellContext& ctx, const tcEntry* e) {
  // Without an IO an entry counts as loaded, and the callers go on to read its content.
  return ctx.io && !e->IsNew() && !ctx.io->IsNodeLoaded(e);
}

std::wstring Cap(std::wstring s) {
  if (s.size() > kEntryListCellCap) s.resize(kEntryListCellCap);
  return s;
}

// The text in a right-to-left isolate (RLI ... PDI): what stands around it
// keeps its place.
std::wstring RightToLeftIsolate(const std::wstring& s) { return L"\x2067" + s + L"\x2069"; }

// Whether a value is set right to left: its field is marked so, or its
// first letter is a right-to-left one (a term of an Arabic or Hebrew
// language whose field bears no mark).
bool ReadsRightToLeft(const tcAttribute* a, const std::wstring& value) {
  return (a && a->HasFlag(ATTRFLAG_RTL)) || tFirstLetterDirection(value) > 0;
}

// A cell of a left-to-right list that holds a right-to-left isolate: the
// toolkit takes a line's direction from its first letter, an isolated one
// too, and would set the whole cell right to left (its brackets, commas and
// markers round the other way); a left-to-right mark first keeps the
// cell's own direction.
constexpr wchar_t kLeftToRightMark = 0x200E;

std::wstring TermColumn(const tsEntryListCellContext& ctx, tcSortedEntry* row) {
  tcEntry* e = row->GetEntry();
  if (!ctx.termbase || !e) return std::wstring();
  if (NotLoaded(ctx, e)) return L"...";
  const tcSpecialType* terms = ctx.doc ? static_cast<const tcDTD*>(ctx.doc->GetDTD())->FindSpecial(SPECIAL_TERM_TERM)
                                       : nullptr;
  if (!terms) return std::wstring();
  const bool skipIndexBy = ctx.indexBy && row->GetValAttr() == ctx.indexBy;
  std::wstring text;
  bool any = false, isolated = false;
  for (const tcAttributeDesc& d : terms->aDesc) {
    if (d.element_id == 0) continue;
    if (skipIndexBy && d.attr_id == ctx.indexBy->GetID()) continue;
    tcNode* child = e->GetNthChildOfElementType(d.element_id, 0);
    if (!child || !child->GetElement()) continue;
    tcAttribute* a = child->GetElement()->FindAttributeByID(d.attr_id);
    // A term the user at work may not see is none here.
    if (!a || tFieldHiddenFromUser(ctx.doc, child->GetElement(), a)) continue;
    // A right-to-left term in its own isolate: the brackets and commas
    // around it keep their places. A language without its term yet adds
    // nothing (no empty place between commas).
    const std::wstring term = tMarkupToUserText(child->GetAttributeDisplayAsString(a, L","), teUserText::Line);
    if (term.empty()) continue;
    if (any) text += L", ";
    const bool rtl = ReadsRightToLeft(a, term);
    text += rtl ? RightToLeftIsolate(term) : term;
    isolated = isolated || rtl;
    any = true;
  }
  if (!any) return std::wstring();
  return Cap((isolated ? std::wstring(1, kLeftToRightMark) : std::wstring()) + L"[" + text + L"]");
}

}  // namespace

std::wstring tXLIFFFileHeading(const tcNode* file) {
  if (!file) return std::wstring();
  std::wstring name = file->GetAttributeSByName(L"original");
  if (name.empty()) name = L"(no name)";
  std::wstring text = L"File: " + name;
  const std::wstring from = tXLIFFLanguage(file, false);
  const std::wstring to = tXLIFFLanguage(file, true);
  // A source without a target gives "(en)"; with neither, the parentheses are left out as well.
  if (!from.empty() || !to.empty()) text += L"  (" + from + (to.empty() ? L"" : L" \u2192 " + to) + L")";
  return Cap(tMarkupToUserText(text, teUserText::Line));
}

std::wstring tEntryListCellText(const tsEntryListCellContext& ctx, long item, long column) {
  tcSortedEntry* row = ctx.rows ? ctx.rows->GetRow(static_cast<int>(item)) : nullptr;
  if (!row || item < 0) return L"(?)";
  if (column == 1) return TermColumn(ctx, row);
  // An XLIFF file heads the rows of its units.
  if (const tcNode* file = ctx.rows->GetRowFile(static_cast<int>(item))) return tXLIFFFileHeading(file);

  std::wstring text;
  tcEntry* e = row->GetEntry();
  // The row's field (the headword where it has none of its own). A
  // headword the user at work may not see reads as the tree's label names
  // the entry (its id in brackets); another field he may not see, none.
  if (!tSortedEntryValueHidden(row))
    row->GetVal(text);
  else if (e && e->IsKindOfClass(NODE_ENTRY) &&
           (!row->GetValNode() || (row->GetValNode() == e && row->GetValAttr()->GetID() == kHeadwordAttributeID)))
    text = tHeadwordLabelForUser(e);
  // The value as one line of plain text: its percent markup resolved, line
  // breaks marked.
  text = Cap(tMarkupToUserText(text, teUserText::Line));
  const bool rtl = ctx.windowNode && (ctx.windowNode->GetAttributeIByID(2) & 4) != 0;
  tcNode* valNode = row->GetValNode();
  if (ctx.termbase && e && valNode && valNode->GetElement() && row->GetValAttr() &&
      row->GetValAttr() == ctx.indexBy) {
    tcNode* first = tGetFirstNodeOfTypeInTree(e, valNode->GetElementTypeID());
    if (first && first != valNode)
      text += L" => " + tMarkupToUserText(first->GetAttributeDeprecatedAsString(row->GetValAttr()), teUserText::Line);
  }
  if (text.empty()) text = L"\"\"";
  // A right-to-left value sits in its own directional isolate, so the
  // suffixes below stay after it and keep their brackets.
  if (rtl) {
    text = RightToLeftIsolate(text);
  } else if (ReadsRightToLeft(row->GetValAttr(), text)) {
    text = kLeftToRightMark + RightToLeftIsolate(text);
  }
  if (e && !e->IsKindOfClass(NODE_ENTRY)) {
    text += L"node " + e->GetElementName();
  } else if (e) {
    const int hom = tHomNumShownToUser(e);
    if (e->HasHomNumAttribute() && hom != 0) {
      wchar_t buf[48];
      std::swprintf(buf, 48, L" [%d]", hom);
      text += buf;
    }
    bool first = true;
    auto mark = [&](const std::wstring& m) {
      if (m.empty()) return;
      if (first) text += L"   ";
      first = false;
      text += m;
    };
    if (e->HasChanged()) mark(L"*");
    if (ctx.tags && ctx.tags->IsTagged(e)) mark(ctx.markers.tagged);
    if (ctx.checkouts && ctx.checkouts->count(e)) mark(ctx.markers.checkedOut);
    if (ctx.snapshots && ctx.snapshots->HaveSnapshot(e->GetID())) mark(ctx.markers.snapshot);
    if (!e->IsNew() && NotLoaded(ctx, e)) text += L" \x00B7";
  }
  return text;
}

bool tEntryListRowIsHeading(const tsEntryListCellContext& ctx, long item) {
  return ctx.rows && ctx.rows->GetRowFile(static_cast<int>(item)) != nullptr;
}

bool tEntryListRowChanged(const tsEntryListCellContext& ctx, long item) {
  tcSortedEntry* row = ctx.rows ? ctx.rows->GetRow(static_cast<int>(item)) : nullptr;
  if (!row) return false;
  tcNode* n = row->GetNode();
  // The kind test must come before the cast: it makes the downcast valid and rules out rows whose
  // node is not an entry.
  return n && n->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(n)->HasChanged();
}

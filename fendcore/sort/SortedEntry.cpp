#include "fendcore/sort/SortedEntry.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cwchar>

#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/words/StrSearch.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/collate/SortLocale.h"

int tcLemmaCmp::Cmp(const tcEntry* a, const tcEntry* b) const {
  // A null entry sorts before a real one and two nulls are equal, which keeps the order consistent
  // for sorting.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  if (m_pSection) return m_pSection->CmpLemmaSigns(a, b);
  int r = teStrcmp(a->GetLemmaSignL(), b->GetLemmaSignL());
  if (r) return r;
  return a->GetHomNum() < b->GetHomNum() ? -1 : (a->GetHomNum() > b->GetHomNum() ? 1 : 0);
}

void tcSortedEntryList::AddEntry(tcEntry* e, const tcLemmaCmp* cmp) {
  if (!cmp) {
    m_aEntries.push_back(e);
    return;
  }
  // upper_bound gives the place after the last equal entry: adding a second 2 to 1, 2, 3 inserts
  // at index 2. The list must already be ordered by the same comparison, so entries appended
  // without cmp have to arrive in that order.
  auto it = std::upper_bound(m_aEntries.begin(), m_aEntries.end(), e,
                             [cmp](const tcEntry* x, const tcEntry* y) { return cmp->Cmp(x, y) < 0; });
  m_aEntries.insert(it, e);
}

// ---------------------------------------------------------------------------

tcSortedEntry::tcSortedEntry() = default;
tcSortedEntry::tcSortedEntry(tcEntry* entry) : m_pEntry(entry) {}
tcSortedEntry::tcSortedEntry(tcEntry* entry, const std::wstring& value)
    : m_pEntry(entry), szCachedVal(value), m_bHasVal(true) {}
tcSortedEntry::~tcSortedEntry() = default;

bool tcSortedEntry::GetVal(std::wstring& value) {
  if (pValNode && pValAttr) {
    value = pValNode->GetAttributeDisplayAsString(pValAttr);
    return true;
  }
  // The headword is read afresh on each call and not stored, so the row follows later changes to
  // the entry.
  if (!m_bHasVal && m_pEntry) {
    value = m_pEntry->GetLemmaSignL();
    return true;
  }
  if (!m_bHasVal) return false;
  value = szCachedVal;
  return true;
}

bool tSortedEntryValueHidden(const tcSortedEntry* row) {
  if (!row) return false;
  if (const tcAttribute* a = row->GetValAttr()) {
    const tcNode* n = row->GetValNode();
    return n && tNodeValueHiddenFromUser(n, a);
  }
  const tcEntry* e = row->GetEntry();
  return e && !row->GetValNode() && e->IsKindOfClass(NODE_ENTRY) &&
         (tEntryFieldHiddenFromUser(e, kHeadwordAttributeID) || !tFoundByHeadwordShownToUser(e));
}

// Unlike GetVal, this never falls back to the headword: a row made from just an entry gives empty
// text.
std::wstring tcSortedEntry::HeldValue() const {
  if (pValNode && pValAttr) return pValNode->GetAttributeDisplayAsString(pValAttr);
  return m_bHasVal ? szCachedVal : std::wstring();
}

void tcSortedEntry::GetTextCommandStrings(std::vector<std::wstring>& texts, std::vector<std::wstring>&) {
  std::wstring v;
  if (GetVal(v) && !v.empty()) texts.push_back(v);
}

void tcSortedEntry::SetValAttr(tcNode* node, tcAttribute* attr) {
  pValNode = node;
  pValAttr = attr;
  idValNode = node ? node->GetID() : 0;
  idValAttr = attr ? attr->GetID() : 0;
}

void tcSortedEntry::SetValAttr(tcNode* node, uint32_t nodeID, tcAttribute* attr) {
  pValNode = node;
  pValAttr = attr;
  // The given ID is ignored without a node, so idValNode is 0 whenever pValNode is null.
  idValNode = node ? nodeID : 0;
  idValAttr = attr ? attr->GetID() : 0;
}

tcNode* tcSortedEntry::GetNode() const { return pValNode ? pValNode : m_pEntry; }

tcExperimentalXML::tcExperimentalXML(tcNode* node) { SetValAttr(node, nullptr); }

bool tcExperimentalXML::GetVal(std::wstring& value) {
  if (!pValNode) return false;
  value = pValNode->GetText();
  // Nodes without text show their element name, so the row is not blank.
  if (value.empty()) value = pValNode->GetElementName();
  return true;
}

namespace {
// Looks at direct children only. Null is accepted so that calls can be nested, and children
// without an element type are passed over before their name is asked for.
tcNode* FirstChildNamed(const tcNode* n, const wchar_t* name) {
  if (!n) return nullptr;
  for (tcNode* c : n->GetChildren())
    if (c->GetElement() && c->GetElementName() == name) return c;
  return nullptr;
}
std::wstring LangOf(const tcNode* n) {
  std::wstring l = n->GetAttributeSByName(L"xml:lang");
  return l.empty() ? n->GetAttributeSByName(L"lang") : l;
}
}  // namespace

tcExperimentalTMX::tcExperimentalTMX(tcDocument*, tcNode* tu) : m_pTU(tu) {
  tcNode* seg = FirstChildNamed(FirstChildNamed(tu, L"tuv"), L"seg");
  SetValAttr(seg, nullptr);
  szCachedVal = tSegmentReadingText(seg);
  m_bHasVal = seg != nullptr;
}

void tcExperimentalTMX::GetTextCommandStrings(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) {
  if (!m_pTU) return;
  for (tcNode* tuv : m_pTU->GetChildren()) {
    if (!tuv->GetElement() || tuv->GetElementName() != L"tuv") continue;
    tcNode* seg = FirstChildNamed(tuv, L"seg");
    // A "tuv" without a "seg" adds to neither list, so texts and languages keep matching indexes.
    if (!seg) continue;
    texts.push_back(tSegmentText(seg));
    languages.push_back(LangOf(tuv));
  }
}

tcExperimentalXLIFFFile::tcExperimentalXLIFFFile(tcNode* file) { SetValAttr(file, nullptr); }

bool tcExperimentalXLIFFFile::GetVal(std::wstring& value) {
  if (!pValNode) return false;
  value = pValNode->GetAttributeSByName(L"original");
  if (value.empty()) value = pValNode->GetElementName();
  return true;
}

tcExperimentalXLIFF::tcExperimentalXLIFF(tcNode* unit) : m_pUnit(unit) {
  SetValAttr(FirstChildNamed(unit, L"source"), nullptr);
}

bool tcExperimentalXLIFF::GetVal(std::wstring& value) {
  if (!pValNode) return false;
  value = tSegmentReadingText(pValNode);
  return true;
}

namespace {

// A segment's runs as they are gathered: text runs joined, each code's
// stand-in a run of its own; native codes (and XLIFF 1.2's empty codes)
// by their markers when codesAsMarkers.
struct tsRunsOut {
  bool codesAsMarkers = false;
  std::vector<tsSegmentRun> runs;
  void Text(const std::wstring& s, const tcNode* from) {
    if (s.empty()) return;
    if (runs.empty() || runs.back().IsCode()) runs.emplace_back();
    runs.back().sources.push_back({from, runs.back().text.size()});
    runs.back().text += s;
  }
  // A code's stand-in: a marker naming the code ("ph 2", read as "[ph 2]"),
  // or a text the file gives for it (read as it stands).
  void Code(const std::wstring& label, bool named) {
    tsSegmentRun run;
    run.text = named ? L"[" + label + L"]" : label;
    run.marker = label;
    runs.push_back(std::move(run));
  }
  std::wstring Joined() const { return tSegmentRunsText(runs); }
};

void AppendText(const tcNode* n, tsRunsOut& out);

// n's text as one string (a subflow's, an original data entry's).
std::wstring TextOf(const tcNode* n, bool codesAsMarkers) {
  tsRunsOut out;
  out.codesAsMarkers = codesAsMarkers;
  AppendText(n, out);
  return out.Joined();
}

bool NamedElement(const tcNode* n, const wchar_t* name) { return n->GetElement() && n->GetElementName() == name; }

// The text of the "data" of the code's unit ("originalData") whose id is
// ref; empty when there is none.
std::wstring OriginalData(const tcNode* code, const std::wstring& ref) {
  if (ref.empty()) return std::wstring();
  const tcNode* unit = code->GetParent();
  while (unit && !NamedElement(unit, L"unit")) unit = unit->GetParent();
  if (!unit) return std::wstring();
  for (const tcNode* held : unit->GetChildren()) {
    if (!NamedElement(held, L"originalData")) continue;
    for (const tcNode* data : held->GetChildren())
      if (NamedElement(data, L"data") && data->GetAttributeSByName(L"id") == ref) return TextOf(data, false);
  }
  return std::wstring();
}

// The stand-in of an XLIFF 2 code that holds no text of its own (a "ph",
// "sc" or "ec", or an end of a "pc", suffix "Start" or "End"): its "disp",
// else its "equiv", else the original data its "dataRef" names (the tool's
// native code: not for a reader, who sees the marker), else a marker
// naming the code ("[ph 1]", "[/pc 2]"). The attribute values are model
// text already, as the text nodes are.
void AppendStandIn(const tcNode* code, const std::wstring& suffix, tsRunsOut& out) {
  for (const wchar_t* name : {L"disp", L"equiv"}) {
    const std::wstring v = code->GetAttributeSByName(name + suffix);
    if (!v.empty()) return out.Code(v, false);
  }
  if (!out.codesAsMarkers) {
    const std::wstring data = OriginalData(code, code->GetAttributeSByName(L"dataRef" + suffix));
    if (!data.empty()) return out.Code(data, false);
  }
  std::wstring id = code->GetAttributeSByName(L"id");
  if (id.empty()) id = code->GetAttributeSByName(L"startRef");
  out.Code(std::wstring(suffix == L"End" ? L"/" : L"") + code->GetElementName() + (id.empty() ? L"" : L" " + id), true);
}

// Whether n is an XLIFF 2 code without text of its own: a "ph", "sc" or
// "ec" with no content (XLIFF 1.2's and TMX's "ph" hold their native code
// as text).
bool IsEmptyCode(const tcNode* n) {
  if (!n->GetElement() || !n->GetChildren().empty()) return false;
  const std::wstring& name = n->GetElementName();
  return name == L"ph" || name == L"sc" || name == L"ec";
}

// Whether n is a TMX or XLIFF 1.2 code that holds another tool's native
// code as its text: a "bpt", "ept", "it", "ut", or a "ph" with content.
bool IsNativeCode(const tcNode* n) {
  if (!n->GetElement() || n->GetChildren().empty()) return false;
  const std::wstring name = tLocalElementName(n);
  return name == L"bpt" || name == L"ept" || name == L"it" || name == L"ut" || name == L"ph";
}

// Whether n is one of XLIFF 1.2's empty codes: a placeholder ("x"), the
// beginning or end of a paired code ("bx", "ex"), which stand for the
// tool's code without holding it.
bool IsEmptyXLIFF12Code(const tcNode* n) {
  if (!n->GetElement() || !n->GetChildren().empty()) return false;
  const std::wstring name = tLocalElementName(n);
  return name == L"x" || name == L"bx" || name == L"ex";
}

// A code as the reader sees it: a marker naming the code and its number
// ("[bpt 1]", "[x 2]"), holding the text of its subflows ("sub") where it
// has any ("[bpt 1: https://example.org/terms]").
void AppendCodeMarker(const tcNode* code, tsRunsOut& out) {
  std::wstring id;
  for (const wchar_t* name : {L"id", L"i", L"x"})
    if (id.empty()) id = code->GetAttributeSByName(name);
  std::wstring subflows;
  for (const tcNode* c : code->GetChildren())
    if (c->GetElement() && tLocalElementName(c) == L"sub") {
      const std::wstring text = TextOf(c, true);
      if (text.empty()) continue;
      if (!subflows.empty()) subflows += L" ";
      subflows += text;
    }
  out.Code(tLocalElementName(code) + (id.empty() ? L"" : L" " + id) + (subflows.empty() ? L"" : L": " + subflows), true);
}

void AppendText(const tcNode* n, tsRunsOut& out) {
  if (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA)) {
    out.Text(static_cast<const tcText*>(n)->GetTextW(), n);
    return;
  }
  if (IsEmptyCode(n)) return AppendStandIn(n, L"", out);
  if (out.codesAsMarkers && (IsNativeCode(n) || IsEmptyXLIFF12Code(n))) return AppendCodeMarker(n, out);
  const bool paired = NamedElement(n, L"pc");
  if (paired) AppendStandIn(n, L"Start", out);
  for (const tcNode* c : n->GetChildren()) AppendText(c, out);
  if (paired) AppendStandIn(n, L"End", out);
}

}  // namespace

std::wstring tSegmentRunsText(const std::vector<tsSegmentRun>& runs) {
  std::wstring out;
  for (const tsSegmentRun& r : runs) out += r.text;
  return out;
}

std::wstring tSegmentRunsWords(const std::vector<tsSegmentRun>& runs) {
  std::wstring out;
  bool afterCode = false;
  for (const tsSegmentRun& r : runs) {
    if (r.IsCode()) {
      afterCode = true;
      continue;
    }
    // Where a code stood, the words keep one blank: none at their start,
    // none doubled ("within <ph/> days" reads "within days").
    size_t from = 0;
    if (afterCode)
      while (from < r.text.size() && r.text[from] == L' ' && (out.empty() || out.back() == L' ')) ++from;
    out.append(r.text, from, std::wstring::npos);
    afterCode = false;
  }
  if (afterCode)
    while (!out.empty() && out.back() == L' ') out.pop_back();
  return out;
}

std::wstring tSegmentText(const tcNode* n) { return n ? TextOf(n, false) : std::wstring(); }

std::vector<tsSegmentRun> tSegmentReadingRuns(const tcNode* n) {
  tsRunsOut out;
  out.codesAsMarkers = true;
  if (n) AppendText(n, out);
  return out.runs;
}

std::wstring tSegmentReadingText(const tcNode* n) {
  // Most segments hold words alone: their text, without a list of runs
  // (the entry list reads every unit's first segment).
  std::wstring text;
  if (!n || !n->GetElement()) return tSegmentRunsText(tSegmentReadingRuns(n));
  for (const tcNode* c : n->GetChildren()) {
    if (!c->IsClass(NODE_TEXTNODE) && !c->IsClass(NODE_CDATA)) return tSegmentRunsText(tSegmentReadingRuns(n));
    text += static_cast<const tcText*>(c)->GetTextW();
  }
  return text;
}

std::wstring tLocalElementName(const tcNode* n) {
  const std::wstring& name = n->GetElementName();
  const size_t colon = name.find(L':');
  return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

tcNode* tSegmentHolding(tcNode* node) {
  for (tcNode* n = node; n; n = n->GetParent()) {
    if (!n->GetElement()) continue;
    const std::wstring name = tLocalElementName(n);
    if (name == L"seg" || name == L"source" || name == L"target" || name == L"note" || name == L"prop" ||
        (name == L"mrk" && n->GetAttributeSByName(L"mtype") == L"seg"))
      return n;
  }
  return nullptr;
}

bool tIsSegmentCode(const tcNode* n) {
  return n && n->GetElement() && (IsEmptyCode(n) || IsNativeCode(n) || IsEmptyXLIFF12Code(n));
}

bool tSegmentCodeMarker(const tcNode* n, tsSegmentRun& run) {
  if (!tIsSegmentCode(n)) return false;
  const std::vector<tsSegmentRun> runs = tSegmentReadingRuns(n);
  if (runs.size() != 1 || !runs[0].IsCode()) return false;
  run = runs[0];
  return true;
}

bool tSegmentPairedCodeEnds(const tcNode* n, tsSegmentRun& start, tsSegmentRun& end) {
  if (!n || !NamedElement(n, L"pc")) return false;
  tsRunsOut out;
  out.codesAsMarkers = true;
  AppendStandIn(n, L"Start", out);
  AppendStandIn(n, L"End", out);
  start = out.runs[0];
  end = out.runs[1];
  return true;
}

namespace {

// Asked of every element a page shows: its name read in place.
bool IsTBXCode(const tcNode* n) {
  if (!n || !n->GetElement()) return false;
  const std::wstring& name = n->GetElementName();
  const size_t size = name.size();
  if (size < 3 || (size > 3 && name[size - 4] != L':')) return false;
  return name.compare(size - 3, 3, L"bpt") == 0 || name.compare(size - 3, 3, L"ept") == 0;
}

}  // namespace

bool tTBXCodeMarker(const tcNode* n, tsSegmentRun& run) {
  if (!IsTBXCode(n)) return false;
  tsRunsOut out;
  out.codesAsMarkers = true;
  AppendCodeMarker(n, out);
  run = out.runs[0];
  return true;
}

bool tAppendNativeCodeMarker(const tcNode* n, std::wstring& out) {
  if (!n || !IsNativeCode(n)) return false;
  tsRunsOut marker;
  marker.codesAsMarkers = true;
  AppendCodeMarker(n, marker);
  out += marker.Joined();
  return true;
}

std::wstring tValueOrDefault(const tcNode* n, const wchar_t* name) {
  if (!n) return std::wstring();
  std::wstring v = n->GetAttributeSByName(name);
  // An attribute that is present but empty is treated like a missing one and also gets the
  // default.
  if (v.empty() && n->GetElement())
    if (const tcAttribute* a = n->GetElement()->FindAttributeByName(name)) v = a->GetDefault();
  return v;
}

std::wstring tXLIFFLanguage(const tcNode* text, bool target) {
  if (!text) return std::wstring();
  std::wstring lang = tValueOrDefault(text, L"xml:lang");
  // The walk starts at the node itself, so a "file" can be passed directly, and ends at the first
  // language found. Other ancestors are skipped, even if they carry an "xml:lang". A "file" that
  // gives no language lets the search go on to "xliff".
  for (const tcNode* up = text; lang.empty() && up; up = up->GetParent()) {
    if (!up->GetElement()) continue;
    const std::wstring& name = up->GetElementName();
    if (name == L"file")
      lang = tValueOrDefault(up, target ? L"target-language" : L"source-language");
    else if (name == L"xliff")
      lang = tValueOrDefault(up, target ? L"trgLang" : L"srcLang");
  }
  return lang;
}

void tcExperimentalXLIFF::GetTextCommandStrings(std::vector<std::wstring>& texts,
                                                std::vector<std::wstring>& languages) {
  for (const wchar_t* part : {L"source", L"target"}) {
    tcNode* n = FirstChildNamed(m_pUnit, part);
    if (!n) continue;
    texts.push_back(tSegmentText(n));
    // The comparison goes through std::wstring to compare characters; two wide literals would be
    // compared by address.
    languages.push_back(tXLIFFLanguage(n, part == std::wstring(L"target")));
  }
}

// ---------------------------------------------------------------------------

namespace {

// User-created and user-changed attributes share the integer type but hold names, so they must
// compare as text.
bool IsNumeric(const tcAttribute* a) {
  return a && a->GetType() == ATTR_NDATA && a->GetDefType() != ATTRDEF_USERCREATED &&
         a->GetDefType() != ATTRDEF_USERCHANGED;
}

long ToNumber(const std::wstring& s) { return std::wcstol(s.c_str(), nullptr, 10); }

// A row of an entry's headword (no other value node).
bool IsPlain(const tcSortedEntry* r) {
  // Only rows that stand for the entry itself may be ordered by homonym number; rows showing some
  // inner node keep their order of arrival.
  return r->GetEntry() && (!r->GetValNode() || r->GetValNode() == r->GetEntry());
}

}  // namespace

int FindEntryInsertPosition(const tcLanguage* section, std::vector<tcSortedEntry*>& rows, tcSortedEntry* row,
                            const tcAttribute* attr) {
  const bool numeric = IsNumeric(attr);
  std::wstring value;
  // The result is not tested: a row without a value leaves the text empty and sorts as such, or as
  // 0 among numbers.
  row->GetVal(value);
  const long number = numeric ? ToNumber(value) : 0;
  // Row values are read once per comparison; lists are kept sorted, so a
  // binary search finds the place after the last equal row.
  auto less = [&](tcSortedEntry* other) {
    std::wstring v;
    other->GetVal(v);
    int r;
    if (numeric) {
      const long n = ToNumber(v);
      r = number < n ? -1 : (number > n ? 1 : 0);
    } else {
      // The new row's value is the left operand, so a negative r means that it belongs before
      // other.
      r = section ? section->CmpLemmaSignsSS(value, v) : teStrcmp(value, v);
    }
    if (r == 0 && IsPlain(row) && IsPlain(other)) {
      const int a = row->GetEntry()->GetHomNum(), b = other->GetEntry()->GetHomNum();
      r = a < b ? -1 : (a > b ? 1 : 0);
    }
    return r < 0;
  };
  size_t lo = 0, hi = rows.size();
  // Rows before lo do not sort after the new row, and rows from hi on do. Inserting 20 into 10,
  // 20, 20, 30 tests index 2 (equal, lo becomes 3), then index 3 (greater, hi becomes 3), and
  // inserts at 3. This holds only if rows were sorted with the same section and attribute.
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (less(rows[mid]))
      hi = mid;
    else
      lo = mid + 1;
  }
  rows.insert(rows.begin() + static_cast<long>(lo), row);
  return static_cast<int>(lo);
}

#include "search/FindReplace.h"
#include "fendcore/dtd/Bookkeeping.h"

#include <wx/defs.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/LanguageSets.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/UserText.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/words/StrSearch.h"
#include "fendcore/work/Locks.h"
#include "search/SectionSearch.h"

const wchar_t* const kFindReplacedColour = L"73D69B";
const wchar_t* const kFindNextColour = L"FFFF00";

namespace {

using loc::Tr;

bool UserInteraction() { return !tApp()->GetNoUserInteraction(); }

std::wstring ReplaceUnsupported() { return Tr("REPLACE_NOT_SUPPORTED_IN_MODE"); }

// Gives null for a null node and for nodes other than text and CDATA, so a caller can test the
// result instead of the class.
tcText* AsText(tcNode* node) {
  return node && (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) ? static_cast<tcText*>(node) : nullptr;
}

}  // namespace

// Adds the boundary only on a side that lacks it: "cat" becomes "\bcat\b", and "\bcat" gains just
// the one at its end.
std::wstring tAddWordBoundaries(const std::wstring& pattern) {
  std::wstring out = pattern;
  if (out.compare(0, 2, L"\\b") != 0) out.insert(0, L"\\b");
  if (out.size() < 2 || out.compare(out.size() - 2, 2, L"\\b") != 0) out += L"\\b";
  return out;
}

// Pairs the items of both texts by position. An empty find item is skipped together with the
// replacement at its index, so later pairs stay aligned: finds a, (empty), c with replacements 1,
// 2, 3 give (a,1) and (c,3). A find item without a partner gets an empty replacement and so
// deletes its matches.
std::vector<tsBulkPair> tMakeBulkPairs(const std::wstring& find, const std::wstring& replace) {
  std::vector<std::wstring> finds, replaces;
  tStrTokW(find, finds, L"%n");
  tStrTokW(replace, replaces, L"%n");
  std::vector<tsBulkPair> pairs;
  for (size_t i = 0; i < finds.size(); ++i) {
    std::wstring f = finds[i];
    // A carriage return left over from a Windows line end would otherwise become part of the
    // searched text.
    if (!f.empty() && f.back() == L'\r') f.pop_back();
    if (f.empty()) continue;
    std::wstring r = i < replaces.size() ? replaces[i] : std::wstring();
    if (!r.empty() && r.back() == L'\r') r.pop_back();
    pairs.push_back({f, r});
  }
  return pairs;
}

// Moves the text to the front, without a duplicate, and drops the oldest beyond kFindRecentTexts.
// The text must not be a reference into the list itself, because the erase shifts the elements.
void tAddRecentFindText(std::vector<std::wstring>& recent, const std::wstring& text) {
  recent.erase(std::remove(recent.begin(), recent.end(), text), recent.end());
  recent.insert(recent.begin(), text);
  if (recent.size() > kFindRecentTexts) recent.resize(kFindRecentTexts);
}

tcStyle tFindCurrentMatchStyle() {
  tcStyle s;
  s.sColourF = L"3C331C";
  s.sColourB = L"FF9473";
  s.BorderB.fWidth = 1.0f;
  s.BorderB.nStyle = BORDER_DOTTED;
  s.BorderB.sColour = L"FFFF00";
  return s;
}

tcStyle tFindFurtherMatchStyle() {
  tcStyle s;
  s.BorderB.fWidth = 1.0f;
  s.BorderB.nStyle = BORDER_DOTTED;
  s.BorderB.sColour = L"70B020";
  // The other three sides copy the bottom border, so it has to be complete before this line.
  s.BorderT = s.BorderL = s.BorderR = s.BorderB;
  s.fIndentL = s.fIndentR = s.fSpaceA = s.fSpaceB = -1.0f;
  return s;
}

// ---------------------------------------------------------------- state

tcFindReplace::tcFindReplace(tcDocument* doc) : m_pDoc(doc) {
  ctx.bCaseSensitive = true;
  ctx.bLists = true;  // the dialog always searches list values
  ctx.bAllHits = true;
}

// Defaulted here, where tcRegEx is a complete type, which the owning pointers to the expressions
// need for deleting them.
tcFindReplace::~tcFindReplace() = default;

void tcFindReplace::ClearMatch() {
  m_nMatchPair = -1;
  pMatchEntry = nullptr;
  pMatchNode = nullptr;
  nMatchNodeID = 0;
  pMatchAttr = nullptr;
  nMatchPos = -1;
  nMatchLen = -1;
}

namespace {
bool HoldsNode(const tcNode* tree, const tcNode* node) {
  if (tree == node) return true;
  for (const tcNode* c : tree->GetChildren())
    if (HoldsNode(c, node)) return true;
  return false;
}
}  // namespace

bool tcFindReplace::MatchStillThere() const {
  bool entryThere = !m_pDoc;
  for (int i = 0; m_pDoc && i < m_pDoc->GetNumSections() && !entryThere; ++i)
    for (const tcNode* e : m_pDoc->GetSection(i)->GetChildren())
      if (e == pMatchEntry) {
        entryThere = true;
        break;
      }
  if (!entryThere || !HoldsNode(pMatchEntry, pMatchNode)) return false;
  return nMatchNodeID == 0 || pMatchNode->GetID() == nMatchNodeID;
}

// Goes further than ClearMatch: the highlights go too, and the negative section and entry make the
// next DoFind start again at the first section.
void tcFindReplace::ResetMatch() {
  tFindHighlights().clear();
  ClearMatch();
  bReplaced = false;
  nSection = -1;
  nEntry = -1;
}

void tcFindReplace::AddRecentText(const std::wstring& text) { tAddRecentFindText(aRecent, text); }

void tcFindReplace::ResetBulkConfig() {
  m_Bulk.clear();
  m_BulkRegEx.clear();
}

// The caller owns the result and has to check it: it may be null, and an expression with a syntax
// error is still returned, with IsCompiled() false.
tcRegEx* tcFindReplace::CompilePattern(const std::wstring& pattern) {
  return tAllocRegEx(bWholeWord ? tAddWordBoundaries(pattern) : pattern, bCaseSensitive);
}

bool tcFindReplace::InitSearchContext() {
  bool valid = true;
  ctx.aExcludedAttributes.clear();
  ctx.aTextElements.clear();
  ctx.aSkippedTextElements.clear();
  ctx.fSkipsTextOf = nullptr;
  ctx.fJoinsTextOf = nullptr;
  ctx.fCodeText = nullptr;
  ctx.bSearchAllText = true;
  if (fillFields) fillFields(ctx);
  // A field the user at work may not see is not searched: a match there
  // would tell him its text.
  for (const tcAttribute* a : tFieldsHiddenFromUser(m_pDoc))
    if (std::find(ctx.aExcludedAttributes.begin(), ctx.aExcludedAttributes.end(), a) == ctx.aExcludedAttributes.end())
      ctx.aExcludedAttributes.push_back(const_cast<tcAttribute*>(a));
  ctx.bCaseSensitive = bCaseSensitive;
  ctx.bWholeWordOnly = bWholeWord;
  ctx.bLists = true;
  ctx.pRegEx = nullptr;
  m_pRegEx.reset();
  ctx.bRegEx = bRegEx;
  ResetBulkConfig();
  if (bBulk) m_Bulk = tMakeBulkPairs(sFind, sReplace);
  if (bRegEx) {
    m_pRegEx.reset(CompilePattern(sFind));
    if (!m_pRegEx) {
      ctx.bRegEx = false;
    } else if (!m_pRegEx->IsCompiled()) {
      // Shown once per search; the search then runs as a literal one. The
      // bulk pairs are patterns each on its own, a bad one named below: the
      // lines together are no pattern the user wrote, nor a reason to stop
      // the good pairs.
      if (m_Bulk.empty()) {
        tMessageBox(tStrFormat(L"%ls", m_pRegEx->GetErrorText().c_str()), Tr("MESSAGETITLE_ERROR"),
                    wxOK | wxICON_ERROR);
        valid = false;
      }
      m_pRegEx.reset();
      ctx.bRegEx = false;
    } else {
      ctx.pRegEx = m_pRegEx.get();
    }
  }
  // Bulk pairs.
  if (!m_Bulk.empty() && bRegEx) {
    // A pair whose pattern does not compile replaces nothing: told, all
    // such pairs in one message.
    const tcLostWorkWarnings::tcHold hold(m_NotDone);
    for (const tsBulkPair& p : m_Bulk) {
      std::unique_ptr<tcRegEx> re(CompilePattern(p.sFind));
      if (re && !re->IsCompiled()) {
        m_NotDone.Warn(loc::TrFill("REPLACE_BAD_REGULAR_EXPRESSION", {p.sFind}));
        re.reset();
      }
      m_BulkRegEx.push_back(std::move(re));
    }
  }
  return valid;
}

// An expression is used as typed; literal text is converted to the markup of the stored text, so
// "100%" is searched as "100%%". The choice follows ctx.bRegEx, not bRegEx, because an expression
// that failed to compile is searched literally.
std::wstring tcFindReplace::FieldText(const std::wstring& typed) const {
  return ctx.bRegEx ? typed : tUserTextToMarkup(typed);
}

// True when matches must lie in particular nodes instead of anywhere in an accepted entry. This
// exists only for the field search, as the XML and formatted-text searches report no nodes.
bool tcFindReplace::UsesNodeRestriction() const {
  return nSearchMode == FINDMODE_FIELDS && ((bUseFilters && nFilterMode == 2) || bUseMasks);
}

// Says whether the entry is to be searched. Without a node restriction the filter judges the entry
// as a whole, and no filter accepts it. With one, the highlighted nodes of mask and filter become
// aAllowed, and an entry with no allowed node is refused. The set holds for this entry only, so
// callers clear it once they are done with the entry.
bool tcFindReplace::DoFilterOrMaskCheck(tcFilter* filter, tcEntry* entry) {
  if (!entry) return false;
  if (!UsesNodeRestriction()) {
    if (!bUseFilters || !filter) return true;
    return filter->Pass(entry, nullptr);
  }
  std::set<tcNode*> maskSet, filterSet;
  if (bUseMasks) {
    tcFilterMaskVisible mask(m_pDoc);
    std::vector<tsHighlight> lights;
    if (mask.Pass(entry, &lights))
      for (const tsHighlight& h : lights)
        if (h.pNode) maskSet.insert(h.pNode);
  }
  const bool nodeFilter = bUseFilters && nFilterMode == 2;
  if (nodeFilter && filter) {
    std::vector<tsHighlight> lights;
    if (filter->Pass(entry, &lights))
      for (const tsHighlight& h : lights)
        if (h.pNode) filterSet.insert(h.pNode);
  }
  aAllowed.clear();
  if (bUseMasks && nodeFilter) {
    // Both inputs are std::set, hence sorted the same way, as the algorithm requires. Mask nodes
    // A, B and filter nodes B, C leave only B.
    std::set_intersection(maskSet.begin(), maskSet.end(), filterSet.begin(), filterSet.end(),
                          std::inserter(aAllowed, aAllowed.begin()));
  } else if (bUseMasks) {
    aAllowed = maskSet;
  } else {
    aAllowed = filterSet;
  }
  return !aAllowed.empty();
}

// A null node is never allowed, since null pointers are not put into the set.
bool tcFindReplace::IsAllowed(const tcNode* node) const {
  tcNode* n = const_cast<tcNode*>(node);
  if (aAllowed.count(n)) return true;
  // Filters and masks pass elements; a text counts with its element.
  return n && (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA)) && aAllowed.count(n->GetParent());
}

// Results that name no node are kept, as there is nothing to test them against.
void tcFindReplace::KeepAllowedResults(std::vector<tsSearchResult>& results) const {
  results.erase(std::remove_if(results.begin(), results.end(),
                               [this](const tsSearchResult& r) { return r.pNode && !IsAllowed(r.pNode); }),
                results.end());
}

namespace {

// The XML mode's match: the expression in the entry's markup. The XML of
// an entry that holds a field the user may not see is not shown to him
// (the XML editor and the preview's XML views leave it out), nor searched.
bool MarkupHasMatch(const tcDocument* doc, const tcEntry* entry, const std::wstring& find, bool caseSensitive) {
  if (tNodeHoldsHiddenField(doc, entry, true)) return false;
  return tRegContains(entry->GenerateXMLChildren(false, true), find, caseSensitive);
}

// The formatted mode's match: the text or expression in the entry as
// formatted plain text, without the fields the user may not see.
bool FormattedTextHasMatch(const tcDocument* doc, const tcEntry* entry, const std::wstring& find, bool regEx,
                           bool caseSensitive) {
  const std::vector<const tcAttribute*> hidden = tFieldsHiddenFromUser(doc);
  const std::wstring text = tEntryToFormattedText(tGetNodeSection(entry), entry, &hidden, false);
  return regEx ? tRegContains(text, find, caseSensitive) : tStrContainsW(text, find);
}

// Filter + and Filter - of the dialog where the field search of one text
// is not the mode's: the entries any bulk line's field search finds, or
// the XML or formatted mode (mode) finds the text in; with keep off those
// it finds nothing in. Its label is the field searches' alternatives (as
// the filter pane writes them), or the mode's search.
class tcFilterFindModeMatches : public tcFilter {
 public:
  tcFilterFindModeMatches(const tcDocument* doc, int mode, const std::wstring& find, bool regEx, bool caseSensitive,
                          bool keep)
      : m_pDoc(doc), m_nMode(mode), m_sFind(find), m_bRegEx(regEx), m_bCaseSensitive(caseSensitive), m_bKeep(keep) {}
  void AddLine(tcFilterSearchSection* line) { m_Lines.emplace_back(line); }

  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override {
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    bool found = false;
    if (!m_Lines.empty()) {
      for (size_t i = 0; i < m_Lines.size() && !found; ++i) found = m_Lines[i]->Pass(node, m_bKeep ? highlights : nullptr);
    } else if (entry && m_nMode == FINDMODE_XML) {
      found = MarkupHasMatch(m_pDoc, entry, m_sFind, m_bCaseSensitive);
    } else if (entry && m_nMode == FINDMODE_FORMATTED) {
      found = FormattedTextHasMatch(m_pDoc, entry, m_sFind, m_bRegEx, m_bCaseSensitive);
    }
    return found == m_bKeep;
  }

  std::wstring GetFilterString() override {
    std::wstring label;
    if (!m_Lines.empty()) {
      tcFilterOr any;
      for (const auto& l : m_Lines) any.AddFilter(l.get());
      label = any.GetFilterString();
    } else {
      const std::wstring options = std::wstring(m_bCaseSensitive ? L"c" : L"") + (m_bRegEx ? L"r" : L"");
      label = std::wstring(m_nMode == FINDMODE_XML ? L"[SearchXML:" : L"[SearchFormatted:") + options + L":" + m_sFind + L"]";
    }
    return m_bKeep ? label : L"Not(" + label + L")";
  }

 private:
  const tcDocument* m_pDoc;
  int m_nMode;
  std::wstring m_sFind;
  bool m_bRegEx, m_bCaseSensitive, m_bKeep;
  std::vector<std::unique_ptr<tcFilterSearchSection>> m_Lines;
};

}  // namespace

bool tcFindReplace::GetEntryMatches(tcEntry* entry, std::vector<tsSearchResult>& results) {
  if (!entry) return false;
  tcReadLocker lock(m_pDoc->GetLock());
  switch (nSearchMode) {
    case FINDMODE_FIELDS:
      if (!tSearch(FieldText(sFind), entry, results, ctx)) return false;
      if (UsesNodeRestriction()) KeepAllowedResults(results);
      return !results.empty();
    case FINDMODE_XML: return MarkupHasMatch(m_pDoc, entry, sFind, bCaseSensitive);
    case FINDMODE_FORMATTED: return FormattedTextHasMatch(m_pDoc, entry, sFind, bRegEx, bCaseSensitive);
    case FINDMODE_COMPARE: {
      // A comparison of a field the user may not see finds nothing.
      for (const tcAttribute* a : {compare.m_pAttr1, compare.m_pAttr2})
        if (a && tFieldHiddenFromUser(m_pDoc, a->GetOwnerElement(), a)) return false;
      if (bCompareChanged) {
        compare.CompileConfig();
        bCompareChanged = false;
      }
      tcOperandCompareQuery query(compare);
      return query.FindMatches(entry, results);
    }
    default:
      return false;
  }
}

bool tcFindReplace::GetBulkMatches(tcEntry* entry, std::vector<tsSearchResult>& results, std::vector<int>& pairs) {
  results.clear();
  pairs.clear();
  if (!entry) return false;
  tcReadLocker lock(m_pDoc->GetLock());
  tcRegEx* const saved = ctx.pRegEx;
  const bool savedRegEx = ctx.bRegEx;
  std::vector<std::pair<tsSearchResult, int>> hits;
  for (size_t i = 0; i < m_Bulk.size(); ++i) {
    tcRegEx* re = i < m_BulkRegEx.size() ? m_BulkRegEx[i].get() : nullptr;
    ctx.pRegEx = re;
    ctx.bRegEx = bRegEx && re;
    std::vector<tsSearchResult> found;
    tSearch(FieldText(m_Bulk[i].sFind), entry, found, ctx);
    if (UsesNodeRestriction()) KeepAllowedResults(found);
    for (const tsSearchResult& r : found) hits.emplace_back(r, static_cast<int>(i));
  }
  ctx.pRegEx = saved;
  ctx.bRegEx = savedRegEx;
  if (hits.empty()) return false;
  // Document order, as the search walks the entry: the nodes depth first,
  // a node's text or its attributes in the element's order, then the
  // position; at one place the earlier line first.
  std::map<const tcNode*, size_t> order;
  std::vector<tcNode*> stack{entry};
  while (!stack.empty()) {
    tcNode* n = stack.back();
    stack.pop_back();
    order.emplace(n, order.size());
    const tcChildList& children = n->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  auto key = [&order](const std::pair<tsSearchResult, int>& h) {
    const tsSearchResult& r = h.first;
    const auto at = order.find(r.pNode);
    const tcElement* e = r.pNode ? r.pNode->GetElement() : nullptr;
    const int attr = r.pAttr && e ? e->FindAttributeIndex(r.pAttr) : -1;
    return std::make_tuple(at == order.end() ? order.size() : at->second, attr, r.nStart, h.second);
  };
  std::stable_sort(hits.begin(), hits.end(), [&key](const auto& a, const auto& b) { return key(a) < key(b); });
  for (const auto& h : hits) {
    results.push_back(h.first);
    pairs.push_back(h.second);
  }
  return true;
}

// Loads the entry, then asks whether anything in it matches. With bulk pairs one matching pair is
// enough, and the loop stops there.
bool tcFindReplace::EntryHasMatch(tcEntry* entry) {
  if (!entry) return false;
  tRequestLoadSafe(entry);
  if (nSearchMode == FINDMODE_FIELDS && !m_Bulk.empty()) {
    tcReadLocker lock(m_pDoc->GetLock());
    // Each pair is searched through the shared context, so its expression is swapped in and the
    // former values are put back afterwards. ctx.bRegEx has to be set before FieldText is called,
    // because that reads it to choose between the typed text and its markup.
    tcRegEx* const saved = ctx.pRegEx;
    const bool savedRegEx = ctx.bRegEx;
    bool found = false;
    for (size_t i = 0; i < m_Bulk.size() && !found; ++i) {
      tcRegEx* re = i < m_BulkRegEx.size() ? m_BulkRegEx[i].get() : nullptr;
      ctx.pRegEx = re;
      ctx.bRegEx = bRegEx && re;
      std::vector<tsSearchResult> results;
      found = tSearch(FieldText(m_Bulk[i].sFind), entry, results, ctx);
    }
    ctx.pRegEx = saved;
    ctx.bRegEx = savedRegEx;
    return found;
  }
  std::vector<tsSearchResult> results;
  return GetEntryMatches(entry, results);
}

void tcFindReplace::AddHighlights(const std::vector<tsSearchResult>& results) {
  for (size_t i = 0; i < results.size(); ++i) {
    tsHighlight h;
    h.pNode = results[i].pNode;
    h.pAttr = results[i].pAttr;
    h.nStart = results[i].nStart;
    h.nLength = results[i].nLength;
    h.style = i == 0 ? tFindCurrentMatchStyle() : tFindFurtherMatchStyle();
    tFindHighlights().push_back(h);
    // The rest of a phrase found across inline codes, in the same style.
    for (const tsSearchResult::tsPiece& more : results[i].aMore) {
      h.pNode = more.pNode;
      h.pAttr = nullptr;
      h.nStart = more.nStart;
      h.nLength = more.nLength;
      tFindHighlights().push_back(h);
    }
  }
}

// ---------------------------------------------------------------- find next

bool tcFindReplace::DoFind() {
  kwLog(L"CDlgSearchAndReplace::DoFind");
  bReplaced = false;
  tFindHighlights().clear();
  aAllowed.clear();
  pFoundEntry = nullptr;
  if (sLiveFind.empty() || !m_pDoc) return false;
  sFind = sLiveFind;
  AddRecentText(sLiveFind);
  if (beforeLoad) beforeLoad();
  if (tRequestLoadAll(m_pDoc, nullptr, true) <= 0) return false;
  const int numSections = m_pDoc->GetNumSections();
  if (nEntry < 0 || nSection >= numSections || nSection < 0) {
    nSection = 0;
    nEntry = 0;
    ClearMatch();
  }
  InitSearchContext();
  LeaveOutWhatReplaceLeaves();
  aAllowed.clear();
  bool found = false;
  while (!found && nSection < numSections) {
    tcLanguage* section = m_pDoc->GetSection(nSection);
    tcFilter* filter = m_pDoc->GetCurrentFilter(nSection);
    while (!found && section && nEntry < section->GetNumChildren()) {
      tcNode* child = section->GetChild(nEntry);
      tcEntry* entry = child && child->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(child) : nullptr;
      if (entry) tRequestLoadSafe(entry);
      if (!entry || !DoFilterOrMaskCheck(filter, entry)) {
        ClearMatch();
      } else {
        int len = nMatchLen < 0 ? 0 : nMatchLen;
        int offset = nMatchPos + len;
        if (nMatchPos >= 0 && len == 0) offset += 1;
        ctx.pResumeNode = pMatchNode;
        ctx.pResumeAttr = pMatchAttr;
        ctx.nResumeOffset = pMatchNode ? std::max(0, offset) : 0;
        std::vector<tsSearchResult> results;
        std::vector<int> pairs;
        const bool bulk = nSearchMode == FINDMODE_FIELDS && !m_Bulk.empty();
        if (bulk ? GetBulkMatches(entry, results, pairs) : GetEntryMatches(entry, results)) {
          if (nSearchMode == FINDMODE_FIELDS || nSearchMode == FINDMODE_COMPARE) {
            m_nMatchPair = pairs.empty() ? -1 : pairs[0];
            pMatchEntry = entry;
            pMatchNode = results.empty() ? nullptr : results[0].pNode;
            nMatchNodeID = pMatchNode ? pMatchNode->GetID() : 0;
            pMatchAttr = results.empty() ? nullptr : results[0].pAttr;
            nMatchPos = results.empty() ? -1 : results[0].nStart;
            nMatchLen = results.empty() ? -1 : results[0].nLength;
            AddHighlights(results);
          } else {
            pMatchEntry = nullptr;
            nMatchPos = -1;
          }
          found = true;
          pFoundEntry = entry;
        } else {
          ClearMatch();
        }
        aAllowed.clear();
      }
      if (nMatchPos < 0) ++nEntry;
    }
    if (!found) {
      nEntry = 0;
      ++nSection;
    }
  }
  ctx.ClearResumePoint();
  return found;
}

bool tcFindReplace::CollectMatchingEntries(std::vector<std::pair<int, tcEntry*>>& out) {
  if (!m_pDoc) return false;
  if (tRequestLoadAll(m_pDoc, nullptr, true) <= 0) return false;
  if (beforeLoad) beforeLoad();
  InitSearchContext();
  LeaveOutWhatReplaceLeaves();
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
    tcLanguage* section = m_pDoc->GetSection(s);
    tcFilter* filter = m_pDoc->GetCurrentFilter(s);
    for (int e = 0; section && e < section->GetNumEntries(); ++e) {
      tcEntry* entry = section->GetEntry(e);
      if (!entry) continue;
      tRequestLoadSafe(entry);
      if (DoFilterOrMaskCheck(filter, entry)) {
        // With bulk pairs each line is a text of its own, as for Find next:
        // the lines taken together, line breaks and all, match no field.
        std::vector<tsSearchResult> results;
        std::vector<int> pairs;
        const bool bulk = nSearchMode == FINDMODE_FIELDS && !m_Bulk.empty();
        if (bulk ? GetBulkMatches(entry, results, pairs) : GetEntryMatches(entry, results)) out.emplace_back(s, entry);
        aAllowed.clear();
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------- replacing

bool tcFindReplace::IsReplaceableAttribute(const tcAttribute* a) {
  wxASSERT_MSG(a != nullptr, "pAttribute!=NULL");
  if (!a) return false;
  if (a->GetDefaultType() == ATTRDEF_FIXED || tIsKeptFileAttribute(a)) return false;
  switch (a->GetType()) {
    case ATTR_CDATA:
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS: return true;
    case ATTR_NDATA: return a->GetDefaultType() != ATTRDEF_AUTONUMBER;
    default: return false;
  }
}

namespace {

// Whether the element type is another vocabulary's in a termbase read from
// TBX: the importer names TBX's own elements by their local names, and the
// data categories of a TBX module (http://www.tbxinfo.net/ns/basic, ...) by
// the file's prefix for the module; any other prefix is another tool's.
bool IsOtherToolsTBXElement(const tcDocument& doc, const tcElement& e) {
  const std::wstring& name = e.GetName();
  const size_t colon = name.find(L':');
  if (colon == std::wstring::npos) return false;
  const std::map<std::wstring, std::wstring> declared = tDocumentNamespaces(doc);
  const auto found = declared.find(name.substr(0, colon));
  if (found == declared.end()) return true;
  const std::wstring& uri = found->second;
  const auto startsWith = [&uri](std::wstring_view head) { return std::wstring_view(uri).substr(0, head.size()) == head; };
  return !startsWith(L"urn:iso:std:iso:30042") && !startsWith(L"http://www.tbxinfo.net/ns/");
}

// Whether the format of the file the document was read from fixes the
// attribute's value, so that a replace in the fields must leave it: the
// xml: attributes (xml:space, xml:lang, xml:id) and namespace declarations
// everywhere; every attribute of a TMX or XLIFF document (its ids and the
// links of its codes, states, languages, code types: the texts users
// replace there are the segments, notes and props); the attributes an XML
// file's DTD declares with a list of values (read as lists); in a generic
// XML document and a termbase read from TBX alike, those its DTD declares
// as an id, a reference or the name of an entity or notation (the import's
// ATTRFLAG_DTD_NAME); and in a termbase read from TBX the ids and links of
// its elements and their data categories, and the attributes another tool
// wrote: those of a namespace of its own (x:status="approved") and those of
// an element of its vocabulary (<okp:usage status="approved">), which are
// that tool's values, read back by it. A TBX attribute its DTD declares
// with a list of values is a list field: a replace there takes only the
// items of its list.
bool FormatFixesValue(const tcDocument* doc, const tcElement* element, const tcAttribute* a) {
  const std::wstring& name = a->GetName();
  if (name.compare(0, 4, L"xml:") == 0 || tIsXMLMachineryAttribute(a)) return true;
  if (!doc) return false;
  if (tDocIsTMX(doc) || tDocIsXLIFF(doc)) return true;
  if (tDocIsGenericXML(doc)) return a->IsList() || a->HasFlag(ATTRFLAG_DTD_NAME);
  if (!tReadFromInterchangeFile(*doc, L"/TBX")) return false;
  if (a->HasFlag(ATTRFLAG_DTD_NAME)) return true;
  // The ids and links, and the language codes as the file spelled them (a
  // language set's, a term's own xml:lang), kept without a field to type in.
  static const wchar_t* const kTBXLinked[] = {L"id",   kTBXLangSetIDAttribute, kTBXLangSetSpellingAttribute,
                                              kTBXTermLangAttribute, L"target", L"type", L"datatype"};
  for (const wchar_t* n : kTBXLinked)
    if (name == n) return true;
  return name.find(L':') != std::wstring::npos || (element && IsOtherToolsTBXElement(*doc, *element));
}

// The inline codes of an interchange format whose own content is the native
// code they stand for, and the format's namespaces (none for TMX).
struct tsFormatCodes {
  std::vector<const wchar_t*> codes;
  std::vector<const wchar_t*> namespaces;
};

// The codes of the format the document was read from; null for a document
// read from none of them. TMX's and XLIFF 1.2's bpt, ept, ph, it and ut hold
// the code (XLIFF 2's ph, sc and ec hold none, and its unit's original
// data, the "data" its codes name, is the code); TBX's bpt, ept and ph (TBX
// has no it or ut, and a termbase names a language's element type by the
// language's code: "it" is Italian's).
const tsFormatCodes* CodesOfFormat(const tcDocument* doc) {
  static const tsFormatCodes kTMX{{L"bpt", L"ept", L"ph", L"it", L"ut"}, {}};
  static const tsFormatCodes kXLIFF{{L"bpt", L"ept", L"ph", L"it", L"ut", L"data"},
                                    {L"urn:oasis:names:tc:xliff:document:1.1",
                                     L"urn:oasis:names:tc:xliff:document:1.2",
                                     L"urn:oasis:names:tc:xliff:document:2.0"}};
  static const tsFormatCodes kTBX{{L"bpt", L"ept", L"ph"}, {L"urn:iso:std:iso:30042:ed-2"}};
  if (!doc) return nullptr;
  if (tDocIsTMX(doc)) return &kTMX;
  if (tDocIsXLIFF(doc)) return &kXLIFF;
  if (tReadFromInterchangeFile(*doc, L"/TBX")) return &kTBX;
  return nullptr;
}

// Whether elements of the type may be inline codes of the document's
// interchange format: its name, without a prefix, is a code's.
bool NamedAsFormatCode(const tcDocument* doc, const tcElement* e) {
  const tsFormatCodes* format = e ? CodesOfFormat(doc) : nullptr;
  if (!format) return false;
  const std::wstring& name = e->GetName();
  const size_t colon = name.find(L':');
  const std::wstring local = colon == std::wstring::npos ? name : name.substr(colon + 1);
  return std::any_of(format->codes.begin(), format->codes.end(), [&local](const wchar_t* c) { return local == c; });
}

// Whether the element node is an inline code of the document's interchange
// format whose own content is the native code it stands for (a TMX or XLIFF
// 1.2 <ph>{0}</ph>, the "<a href=...>" of a <bpt>, an XLIFF 2 unit's
// <data>): other tools read that text back as the code, so a replace in the
// fields leaves it. Their <sub> holds text of its own and is replaced like
// any other. A code goes by its namespace (tNamespaceAt): the importers
// name the format's own elements by their local names (one the file wrote
// under a prefix of its own keeps it in kXMLElementPrefixAttribute) and
// another vocabulary's by the names the file gives them, and keep the
// namespace declarations of the elements inside. So an element of a prefix
// (a tool's "x:it", "okp:ph") is a code only where its prefix stands for
// the format's namespace, and one without a prefix is one unless a default
// namespace declared on it or above it is another (<ph
// xmlns="urn:example:cms"> in an XLIFF file, xmlns="" there; TMX has none).
bool FormatFixesTextAt(const tcDocument* doc, const tcNode* node, const std::map<std::wstring, std::wstring>& declared) {
  const tcElement* e = node ? node->GetElement() : nullptr;
  if (!NamedAsFormatCode(doc, e)) return false;
  const tsFormatCodes* format = CodesOfFormat(doc);
  const std::wstring& name = e->GetName();
  const size_t colon = name.find(L':');
  if (colon == std::wstring::npos)
    if (const tcAttribute* own = e->FindAttributeByName(kXMLElementPrefixAttribute); own && node->HasAttribute(own))
      return true;
  std::wstring uri;
  if (!tNamespaceAt(node, colon == std::wstring::npos ? std::wstring() : name.substr(0, colon), declared, uri))
    return colon == std::wstring::npos;
  if (format->namespaces.empty()) return uri.empty();
  return std::any_of(format->namespaces.begin(), format->namespaces.end(),
                     [&uri](const wchar_t* ns) { return uri == ns; });
}

bool FormatFixesTextAt(const tcDocument* doc, const tcNode* node) {
  return doc && FormatFixesTextAt(doc, node, tDocumentNamespaces(*doc));
}

}  // namespace

bool tcFindReplace::MayReplaceIn(const tcNode* node, const tcAttribute* a) const {
  return MayReplaceInField(node ? node->GetElement() : nullptr, a);
}

bool tcFindReplace::MayReplaceInField(const tcElement* element, const tcAttribute* a) const {
  if (!IsReplaceableAttribute(a) || FormatFixesValue(m_pDoc, element, a)) return false;
  // The field rights of the attributes pane: a field the user may not see
  // or edit keeps its text.
  if (!tFieldTakesRights(element, a)) return true;
  return tHasAttrPrivileges(m_pDoc, element->GetID(), a->GetID(), ATTRRIGHT_SHOW) &&
         tHasAttrPrivileges(m_pDoc, element->GetID(), a->GetID(), ATTRRIGHT_EDIT);
}

// Gives the text that a replacement works on: numbers in decimal, lists joined with commas.
// WriteAttributeText splits with the same comma, so the two have to be changed together.
std::wstring tcFindReplace::GetAttributeText(const tcNode* node, const tcAttribute* a) {
  if (!node || !a) return std::wstring();
  if (a->GetType() == ATTR_NDATA) return tStrFormat(L"%d", node->GetAttributeIIntValue(a));
  return node->GetAttributeDeprecatedAsString(a, L",");
}

// Replaces in one field's text: every occurrence with all set, otherwise the one at nMatchPos. It
// works with sFind, sReplace and m_pActiveRegEx, which ReplaceInText sets for each pair; without a
// compiled active expression the search is literal. The text is left as it was when the result is
// false.
bool tcFindReplace::ReplaceText(std::wstring& text, bool all) {
  tcRegEx* re = m_pActiveRegEx;
  const bool useRegEx = re && re->IsCompiled();
  // The field holds model text: the typed texts in its markup, so that a
  // typed "100%" meets a stored "100%%" and goes in as one.
  const std::wstring find = useRegEx ? sFind : tUserTextToMarkup(sFind);
  const std::wstring replace = tUserTextToMarkup(sReplace);
  if (all && useRegEx) {
    std::wstring out = boost::regex_replace(text, static_cast<const boost::wregex&>(*re), replace,
                                            boost::format_default);
    // An expression whose replacement reproduces the same text counts as no change, so the entry
    // is not marked as modified for it.
    if (out == text) return false;
    text = out;
    return true;
  }
  if (all) {
    // Every accepted occurrence, replaced from the last to the first.
    std::vector<size_t> found;
    size_t pos = 0;
    // Positions are gathered in the original text without overlap: "aa" in "aaa" is found once, at
    // 0. With whole words, "cat" in "concat cat" is refused at 3, the scan goes on from 4 and
    // accepts 7. An empty search text ends the loop at once.
    while (pos <= text.size()) {
      size_t at = bCaseSensitive ? teStrstr(text, find, pos) : kwStrIStrU(text, find, pos);
      if (at == std::wstring::npos || find.empty()) break;
      if (!bWholeWord || CheckWholeWordOnlyU(text, at, find.size())) {
        found.push_back(at);
        pos = at + find.size();
      } else {
        pos = at + 1;  // a failed occurrence does not end the scan
      }
    }
    // Going backwards keeps the earlier positions valid. With X replaced by YY in "aXbX", position
    // 3 is changed first, giving "aXbYY", and position 1 still points at its X.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
      text = text.substr(0, *it) + replace + text.substr(*it + find.size());
    return !found.empty();
  }
  // A position equal to the length is accepted, since an expression can match the empty string at
  // the end of the text.
  if (nMatchPos < 0 || static_cast<size_t>(nMatchPos) > text.size()) return false;
  const size_t from = static_cast<size_t>(nMatchPos);
  if (useRegEx) {
    // From the match position, with the text before it as left context.
    const boost::wregex& rx = *re;
    boost::match_flag_type flags = boost::match_default;
    // Tells Boost that the character before the start may be read. Without it the start would
    // count as the beginning of the text, and "\bcat" would match inside "concat" at 3. At
    // position 0 there is no such character, so the flag stays off.
    if (from > 0) flags |= boost::match_prev_avail;
    boost::wsmatch m;
    if (!boost::regex_search(text.cbegin() + from, text.cend(), m, rx, flags)) return false;
    std::wstring tail;
    // Only the first match is replaced and the rest is copied, so the tail is the complete new
    // text from the start position on.
    boost::regex_replace(std::back_inserter(tail), text.cbegin() + from, text.cend(), rx, replace,
                         flags | boost::format_first_only);
    text = text.substr(0, from) + tail;
    return true;
  }
  // The search begins at the match position and takes the first occurrence from there. If that one
  // fails the whole-word test, nothing is replaced, rather than a later occurrence the user was
  // not shown.
  size_t at = bCaseSensitive ? teStrstr(text, find, from) : kwStrIStrU(text, find, from);
  if (at == std::wstring::npos || find.empty()) return false;
  if (bWholeWord && !CheckWholeWordOnlyU(text, at, find.size())) return false;
  text = text.substr(0, at) + replace + text.substr(at + find.size());
  return true;
}

bool tcFindReplace::ReplaceInText(std::wstring& text, bool all) {
  if (m_Bulk.empty()) {
    m_pActiveRegEx = ctx.bRegEx ? m_pRegEx.get() : nullptr;
    const bool r = ReplaceText(text, all);
    m_pActiveRegEx = nullptr;
    return r;
  }
  bool any = false;
  for (size_t i = 0; i < m_Bulk.size(); ++i)
    if (ReplaceWithPair(text, i, all)) any = true;
  return any;
}

bool tcFindReplace::ReplaceWithPair(std::wstring& text, size_t pair, bool all) {
  if (pair >= m_Bulk.size()) return false;
  const std::wstring savedFind = sFind, savedReplace = sReplace;
  sFind = m_Bulk[pair].sFind;
  sReplace = m_Bulk[pair].sReplace;
  m_pActiveRegEx = bRegEx && pair < m_BulkRegEx.size() ? m_BulkRegEx[pair].get() : nullptr;
  const bool replaced = ReplaceText(text, all);
  sFind = savedFind;
  sReplace = savedReplace;
  m_pActiveRegEx = nullptr;
  return replaced;
}

void tcFindReplace::ChangedEntry(tcEntry* entry) {
  if (!entry) return;
  entry->SetChanged(true, bUpdateTimestamps);
  // Listeners see pSender as the source when one is set, otherwise this object.
  Evt_EntryChanged.Trigger(pSender ? pSender : this, entry);
}

bool tcFindReplace::ReplacementHoldsMarkup() const {
  if (m_Bulk.empty()) return sReplace.find(L'<') != std::wstring::npos;
  for (const tsBulkPair& p : m_Bulk)
    if (p.sReplace.find(L'<') != std::wstring::npos) return true;
  return false;
}

bool tcFindReplace::ReplaceAsNodeXML(const std::wstring& text, std::wstring& xml) {
  // The text's markup characters stand in private-use characters while the
  // replacement runs (a find text names none of them, so it meets what it
  // met in the text and never the inside of an entity), then go out as
  // their entities; the replacement's markup stays as typed.
  static const wchar_t kStandIns[] = {0xF8F0, 0xF8F1, 0xF8F2};
  static const wchar_t* const kEntities[] = {L"&amp;", L"&lt;", L"&gt;"};
  static const wchar_t kMarkup[] = L"&<>";
  std::wstring masked;
  masked.reserve(text.size());
  for (wchar_t c : text) {
    if (std::find(std::begin(kStandIns), std::end(kStandIns), c) != std::end(kStandIns)) return false;
    const wchar_t* m = std::wcschr(kMarkup, c);
    masked += m && c ? kStandIns[m - kMarkup] : c;
  }
  if (!ReplaceInText(masked, true)) return false;
  xml.clear();
  xml.reserve(masked.size());
  for (wchar_t c : masked) {
    const wchar_t* s = std::find(std::begin(kStandIns), std::end(kStandIns), c);
    if (s != std::end(kStandIns))
      xml += kEntities[s - std::begin(kStandIns)];
    else
      xml += c;
  }
  return true;
}

namespace {

// Why markup parsed as node's content (from firstChild on) may not be: it
// would change, add or remove a value of a field the user at work may not
// see or edit, or make a node where the tree has no place for its kind (an
// entry inside an entry); empty when it may, as for the XML editor's text.
std::wstring MarkupRefusal(const tcNode* node, tcDocument* doc, int firstChild, const std::wstring& markup) {
  const std::wstring field = tMarkupChangesLockedField(node, doc, firstChild, markup);
  if (!field.empty()) return L"the field " + field + L" may not be changed by the user";
  return tMarkupPlacementRefusal(node, doc, markup);
}

// Writes an attribute's new value text (list kinds lose their items first).
// A list value takes only items of its list (tListTextNamesOnlyItems was
// asked before): a replace never adds an item to the list.
void WriteAttributeText(tcNode* node, const tcAttribute* a, const std::wstring& text) {
  if (a->GetType() == ATTR_LISTN || a->GetType() == ATTR_LISTNS) {
    for (uint32_t id : node->GetAttributeListN(a)) node->RemoveAttributeListID(a, id);
    node->SetAttributeDisplayByString(a, text, false, L",");
  } else if (a->IsList()) {
    node->SetAttributeDisplayByString(a, text, false, L",");
  } else {
    node->SetAttributeDeprecatedByString(a, text, false, L",");
  }
}

}  // namespace

int tcFindReplace::Replace(wxWindow* parent) {
  kwLog(L"CDlgSearchAndReplace::OnReplace");
  if (!pMatchNode || !pMatchEntry || bReplaced || !bReplaceMode) return REPLACE_FIND;
  if (nSearchMode == FINDMODE_FORMATTED || nSearchMode == FINDMODE_COMPARE) {
    m_NotDone.Warn(ReplaceUnsupported());
    return REPLACE_UNSUPPORTED;
  }
  if (nMatchPos < 0) {
    kwLog(L"Assertion failed: m_nMatchPos>=0");
    ResetMatch();
    return REPLACE_RESET;
  }
  auto dangling = [this](const wchar_t* when) {
    // Found by address alone, from the document down: a match whose entry
    // or node went meanwhile (deleted, parsed back by a replace) is never
    // read; one whose place another node took since holds another ID.
    if (MatchStillThere()) return false;
    kwLog(L"S&R:Dangling matchnode on matchEntry %ls", when);
    ResetMatch();
    m_NotDone.Warn(Tr("REPLACE_MATCH_GONE"));
    return true;
  };
  if (dangling(L"before checkout")) return REPLACE_RESET;
  // Refused for want of the right, the user is told that, not that the
  // entry may be held elsewhere.
  if (m_pDoc && !tUserHasPrivilege(PRIV_EDITENTRIES, m_pDoc)) {
    ResetMatch();
    m_NotDone.Warn(tEntryEditRefusalText(g_LocEngine.FindTranslation("REFUSED_NOTHING_REPLACED")));
    return REPLACE_RESET;
  }
  // The match's field's text as it is and what the replace makes of it:
  // false when the field takes no replace or the replace finds nothing.
  tcText* textNode = pMatchAttr ? nullptr : AsText(pMatchNode);
  std::wstring was, text;
  auto replacement = [&] {
    if (pMatchAttr) {
      if (!MayReplaceIn(pMatchNode, pMatchAttr)) return false;
      was = GetAttributeText(pMatchNode, pMatchAttr);
    } else if (textNode) {
      if (nSearchMode != FINDMODE_XML && FormatFixesTextAt(m_pDoc, textNode->GetParent()))
        return false;
      was = textNode->GetTextW();
    } else {
      return false;
    }
    text = was;
    // A match of a bulk find line is replaced by its own line's replacement.
    return m_nMatchPair >= 0 && static_cast<size_t>(m_nMatchPair) < m_Bulk.size()
               ? ReplaceWithPair(text, static_cast<size_t>(m_nMatchPair), false)
               : ReplaceInText(text, false);
  };
  // The highlights once the match is replaced, diff the change of the
  // field's length: later ones in the same field move; the next one there
  // becomes the next target.
  auto settle = [&](int diff, int newLength) {
    bool nextInField = false;
    for (size_t i = 1; i < tFindHighlights().size(); ++i) {
      tsHighlight& h = tFindHighlights()[i];
      if (h.pNode != pMatchNode || h.pAttr != pMatchAttr) continue;
      h.nStart += diff;
      if (i == 1) {
        h.style.sColourB = kFindNextColour;
        nextInField = true;
      }
    }
    if (!tFindHighlights().empty()) {
      tFindHighlights()[0].nLength += diff;
      tFindHighlights()[0].style.sColourB = kFindReplacedColour;
    }
    if (nextInField) {
      nMatchPos = tFindHighlights()[0].nStart;
      nMatchLen = tFindHighlights()[0].nLength;
    } else {
      nMatchPos = newLength;
      nMatchLen = -1;
    }
    bReplaced = true;
  };
  // A replacement that gives the text back as it was (the match replaced by
  // itself) changes nothing: the entry is neither taken out for editing nor
  // marked, and the next press goes on to the next match.
  auto givenBack = [&] {
    settle(0, static_cast<int>(was.size()));
    return REPLACE_NONE;
  };
  // A list field takes only the items of its list: a replacement naming
  // another value is refused and told, and the next press moves on.
  auto outsideList = [&] {
    if (!pMatchAttr || tListTextNamesOnlyItems(pMatchAttr, text)) return false;
    m_NotDone.Warn(loc::TrFill("REPLACE_NOT_IN_FIELDS_LIST", {tMarkupToUserText(text), pMatchAttr->GetName()}));
    settle(0, static_cast<int>(was.size()));
    return true;
  };
  InitSearchContext();
  if (replacement() && text == was) return givenBack();
  if (outsideList()) return REPLACE_NONE;
  teChangedStatus status{};
  if (!tRequestModify(pMatchEntry, status, 1, parent)) {
    ResetMatch();
    if (UserInteraction())
      tMessageBox(Tr("REPLACE_ENTRY_NOT_CHECKED_OUT"),
                  Tr("MESSAGETITLE_ERROR"), wxOK, parent);
    return REPLACE_RESET;
  }
  if (dangling(L"after checkout")) return REPLACE_RESET;

  // Again: the checkout may have brought a newer copy of the entry.
  textNode = pMatchAttr ? nullptr : AsText(pMatchNode);
  if (!replacement()) return REPLACE_NONE;
  if (text == was) return givenBack();
  if (outsideList()) return REPLACE_NONE;
  const int oldLength = static_cast<int>(was.size());
  tcEntry* entry = pMatchEntry;
  const tsConceptHeadword headwordBefore = tConceptHeadwordOf(entry);
  int newLength = 0;
  {
    tcWriteLocker lock(m_pDoc->GetLock());
    if (pMatchAttr) {
      WriteAttributeText(pMatchNode, pMatchAttr, text);
      newLength = static_cast<int>(GetAttributeText(pMatchNode, pMatchAttr).size());
    } else {
      textNode->SetText(text);
      newLength = static_cast<int>(text.size());
    }
  }
  settle(newLength - oldLength, newLength);
  tNodeModified(m_pDoc, pMatchNode, bUpdateTimestamps, bUpdateModifiedBy);
  m_pDoc->SetDirty();
  ChangedEntry(tGetNodeEntry(pMatchNode));
  if (tIsHeadword(pMatchNode, pMatchAttr))
    tLemmaSignHasChanged(entry, false);
  else
    tConceptHeadwordFollows(m_pDoc, entry, headwordBefore);
  return REPLACE_DONE;
}

void tcFindReplace::DoReplaceAll(tcEntry* entry, tcNode* node, bool& changed) {
  tcDebugInfo scope("DoReplaceAll");
  const bool restricted = UsesNodeRestriction();
  bool changedHere = false;
  bool headword = false;
  if (!restricted || IsAllowed(node)) {
    if (node->IsClass(NODE_CDATA)) {
      tcText* cdata = static_cast<tcText*>(node);
      std::wstring text = cdata->GetTextW();
      const std::wstring was = text;
      // A replacement that gives the text back as it was changes nothing.
      if (ReplaceInText(text, true) && text != was) {
        cdata->SetText(text);
        changedHere = true;
      }
    }
    for (int i = 0; i < node->GetNumAttributes(); ++i) {
      tcAttribute* a = node->GetAttributeDescriptor(i);
      if (!a || !MayReplaceIn(node, a)) continue;
      if (std::find(ctx.aExcludedAttributes.begin(), ctx.aExcludedAttributes.end(), a) !=
          ctx.aExcludedAttributes.end())
        continue;
      std::wstring text = GetAttributeText(node, a);
      const std::wstring was = text;
      if (!ReplaceInText(text, true) || text == was) continue;
      // A value outside a list field's list is left, and counted.
      if (!tListTextNamesOnlyItems(a, text)) {
        ++m_nNotInList;
        continue;
      }
      WriteAttributeText(node, a, text);
      changedHere = true;
      if (tIsHeadword(node, a)) headword = true;
    }
  }
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    tcNode* child = node->GetChild(i);
    if (!child->IsClass(NODE_TEXTNODE)) {
      DoReplaceAll(entry, child, changed);
      continue;
    }
    if (restricted && !IsAllowed(child)) continue;
    if (std::find(ctx.aSkippedTextElements.begin(), ctx.aSkippedTextElements.end(), node->GetElement()) !=
            ctx.aSkippedTextElements.end() &&
        (!ctx.fSkipsTextOf || ctx.fSkipsTextOf(node)))
      continue;
    if (!ctx.bSearchAllText &&
        std::find(ctx.aTextElements.begin(), ctx.aTextElements.end(), node->GetElement()) == ctx.aTextElements.end())
      continue;
    tcText* textNode = static_cast<tcText*>(child);
    const std::wstring before = textNode->GetTextW();
    std::wstring text = before;
    // The same text again changes nothing, unless the replacement's markup
    // is to be read as markup.
    if (!ReplaceInText(text, true) || (text == before && !ReplacementHoldsMarkup())) continue;
    // The text is plain text: its "<" and "&" are characters (a file's
    // "&lt;b&gt;", "&amp;amp;"). Only markup the replacement brings is read
    // as markup.
    std::wstring xml;
    const bool markup = (!text.empty() || child->GetNumChildren() > 0) && ReplacementHoldsMarkup() &&
                        ReplaceAsNodeXML(before, xml);
    // Markup that would make a node where the tree has no place for it, or
    // give a field the user may not edit a value, leaves the text as it is,
    // and the entry is counted as skipped.
    const std::wstring refusal = markup ? MarkupRefusal(child, m_pDoc, 0, xml) : std::wstring();
    if (!refusal.empty()) {
      kwLog(L"Replace refused in entry %u: %ls", entry->GetID(), refusal.c_str());
      m_bMarkupRefused = true;
      continue;
    }
    changedHere = true;
    if ((!text.empty() || child->GetNumChildren() > 0) && !markup) {
      textNode->SetText(text);  // plain text: nothing to parse
    } else if (markup) {
      // The replacement holds markup: parsed once, its new nodes follow it.
      std::vector<tcNode*> added;
      child->ParseXML(xml, m_pDoc, 0, &added);
      if (!added.empty()) {
        kwLog(L"[%d] New nodes added by text replace", static_cast<int>(added.size()));
        i += static_cast<int>(added.size());
      }
    } else {
      // The emptied text node goes and is freed; the current match and its
      // highlights lie in this entry and may name it, so they go first, as
      // does its place among the allowed nodes.
      if (entry == pMatchEntry) ResetMatch();
      aAllowed.erase(child);
      m_pDoc->DeleteTree(child);
      --i;  // the next sibling took its place
    }
  }
  if (changedHere) {
    changed = true;
    tNodeModified(m_pDoc, node, bUpdateTimestamps, bUpdateModifiedBy);
    if (headword) tLemmaSignHasChanged(entry, false);
  }
}

namespace {

// What the node XML read back differs in from the XML the XML mode shows
// and searches (indented, no node IDs): an ID written after an element's
// name (insert, at the name's end) or an indentation the shown text puts
// before a tag (remove characters, from at on).
struct tsXMLFormEdit {
  size_t at = 0;
  size_t remove = 0;
  std::wstring insert;
};

// The node IDs of tagged (the node XML with IDs, indented) taken out:
// shown receives the text without them, edits each, in text order. A "<"
// of text or a value is written as a reference, so each "<" outside a
// CDATA section opens a tag.
void TakeOutNodeIDs(const std::wstring& tagged, std::wstring& shown, std::vector<tsXMLFormEdit>& edits) {
  static const std::wstring kCDATA = L"<![CDATA[", kID = L" id=\"";
  shown.clear();
  shown.reserve(tagged.size());
  size_t i = 0;
  while (i < tagged.size()) {
    const wchar_t c = tagged[i];
    if (c == L'<' && tagged.compare(i, kCDATA.size(), kCDATA) == 0) {
      const size_t end = tagged.find(L"]]>", i);
      const size_t to = end == std::wstring::npos ? tagged.size() : end + 3;
      shown.append(tagged, i, to - i);
      i = to;
      continue;
    }
    shown += c;
    ++i;
    if (c != L'<' || i >= tagged.size() || tagged[i] == L'/') continue;
    while (i < tagged.size() && tagged[i] != L' ' && tagged[i] != L'>') shown += tagged[i++];
    if (tagged.compare(i, kID.size(), kID) != 0) continue;
    size_t to = i + kID.size();
    while (to < tagged.size() && tagged[to] >= L'0' && tagged[to] <= L'9') ++to;
    if (to >= tagged.size() || tagged[to] != L'"') continue;
    edits.push_back({shown.size(), 0, tagged.substr(i, to + 1 - i)});
    i = to + 1;
  }
}

// The indentation runs of shown (indented) that plain (the same XML laid
// out on one line) lacks, added to edits in text order. The indentation is
// a line feed and blanks before a tag of an element holding no text, where
// plain goes on with the tag.
bool FindIndentation(const std::wstring& shown, const std::wstring& plain, std::vector<tsXMLFormEdit>& runs) {
  size_t i = 0, j = 0;
  while (i < shown.size()) {
    if (j < plain.size() && shown[i] == plain[j]) {
      ++i;
      ++j;
      continue;
    }
    if (shown[i] != L'\n') return false;
    size_t to = i + 1;
    while (to < shown.size() && shown[to] == L' ') ++to;
    runs.push_back({i, to - i, std::wstring()});
    i = to;
  }
  return j == plain.size();
}

// edits (in the text before a replacement) moved into the text it made;
// an edit a match touched goes, as the replacement made that place anew.
// An ID belongs to the name before it, an indentation to the tag after it.
void MoveEdits(std::vector<tsXMLFormEdit>& edits, const std::vector<tsRegReplaced>& spans) {
  std::vector<tsXMLFormEdit> moved;
  moved.reserve(edits.size());
  size_t k = 0;
  ptrdiff_t shift = 0;
  for (const tsXMLFormEdit& e : edits) {
    const size_t end = e.at + e.remove;
    // The spans wholly before the edit's place.
    while (k < spans.size() &&
           (spans[k].to < e.at || (spans[k].to == e.at && (e.remove > 0 || spans[k].from == spans[k].to)))) {
      if (e.remove == 0 && spans[k].from == e.at && spans[k].to == e.at) break;
      shift += static_cast<ptrdiff_t>(spans[k].length) - static_cast<ptrdiff_t>(spans[k].to - spans[k].from);
      ++k;
    }
    bool touched = false;
    for (size_t m = k; m < spans.size() && spans[m].from <= end && !touched; ++m) {
      if (e.remove == 0)
        touched = spans[m].from < e.at && spans[m].to >= e.at;
      else
        touched = spans[m].from < end && spans[m].to > e.at;
    }
    if (touched) continue;
    tsXMLFormEdit n = e;
    n.at = static_cast<size_t>(static_cast<ptrdiff_t>(e.at) + shift);
    moved.push_back(std::move(n));
  }
  edits.swap(moved);
}

std::wstring ApplyEdits(const std::wstring& text, const std::vector<tsXMLFormEdit>& edits) {
  // One pass from the front into a new text: a memory's XML has an edit
  // at every element, and each made in place would move all after it.
  // Edits come in text order; one that would reach past the end or into
  // the text an earlier one replaced is left out.
  std::wstring out;
  size_t grows = 0;
  for (const tsXMLFormEdit& e : edits) grows += e.insert.size();
  out.reserve(text.size() + grows);
  size_t from = 0;
  for (const tsXMLFormEdit& e : edits) {
    if (e.at < from || e.at + e.remove > text.size()) continue;
    out.append(text, from, e.at - from);
    out += e.insert;
    from = e.at + e.remove;
  }
  out.append(text, from, std::wstring::npos);
  return out;
}

// An element of the shown XML: where its content begins (past its start
// tag) and ends (at its end tag), the element it stands in (-1: none), and
// its node's ID (0: none written).
struct tsShownElement {
  size_t contentStart = 0, contentEnd = 0;
  int parent = -1;
  uint32_t id = 0;
};

// The elements of shown that have content (not those written as an empty
// tag), in text order; ids: the ID edits of shown, by the place after
// each element's name. False when shown does not nest.
bool ShownElements(const std::wstring& shown, const std::vector<tsXMLFormEdit>& edits,
                   std::vector<tsShownElement>& elements) {
  std::unordered_map<size_t, uint32_t> ids;
  for (const tsXMLFormEdit& e : edits)
    if (e.remove == 0 && e.insert.size() > 5) ids.emplace(e.at, static_cast<uint32_t>(std::wcstoul(e.insert.c_str() + 5, nullptr, 10)));
  std::vector<int> open;
  for (size_t i = shown.find(L'<'); i != std::wstring::npos; i = shown.find(L'<', i)) {
    const wchar_t* close = shown.compare(i, 9, L"<![CDATA[") == 0 ? L"]]>"
                           : shown.compare(i, 4, L"<!--") == 0    ? L"-->"
                           : shown.compare(i, 2, L"<?") == 0      ? L"?>"
                                                                  : nullptr;
    if (close) {
      const size_t end = shown.find(close, i);
      if (end == std::wstring::npos) return false;
      i = end + std::wcslen(close);
      continue;
    }
    // A tag: a ">" in a value is written as a reference.
    const size_t end = shown.find(L'>', i);
    if (end == std::wstring::npos) return false;
    if (i + 1 < shown.size() && shown[i + 1] == L'/') {
      if (open.empty()) return false;
      elements[static_cast<size_t>(open.back())].contentEnd = i;
      open.pop_back();
    } else if (shown[end - 1] != L'/') {
      tsShownElement e;
      e.contentStart = end + 1;
      e.parent = open.empty() ? -1 : open.back();
      const size_t name = shown.find_first_of(L" \t\n/>", i + 1);
      const auto id = ids.find(name);
      if (id != ids.end()) e.id = id->second;
      open.push_back(static_cast<int>(elements.size()));
      elements.push_back(e);
    }
    i = end + 1;
  }
  return open.empty();
}

// The element whose content holds each span of the replacement (the
// deepest one, so that only what the match changed is parsed again), none
// of them in another; empty when a span stands outside every element
// whose node is known (between the entry's own children, or across one's
// tags): the entry is parsed again whole.
std::vector<int> ReplacedElements(const std::vector<tsShownElement>& elements, const std::vector<tsRegReplaced>& spans) {
  std::vector<int> found;
  for (const tsRegReplaced& span : spans) {
    // The last element begun before the span, then out to the one that
    // holds all of it.
    auto after = std::upper_bound(elements.begin(), elements.end(), span.from,
                                  [](size_t at, const tsShownElement& e) { return at < e.contentStart; });
    int e = static_cast<int>(after - elements.begin()) - 1;
    while (e >= 0 && elements[static_cast<size_t>(e)].contentEnd < span.to) e = elements[static_cast<size_t>(e)].parent;
    if (e < 0 || !elements[static_cast<size_t>(e)].id) return {};
    if (found.empty() || found.back() != e) found.push_back(e);
  }
  // An element inside another found goes with that one.
  std::vector<char> taken(elements.size(), 0);
  for (int e : found) taken[static_cast<size_t>(e)] = 1;
  std::vector<int> outer;
  for (int e : found) {
    bool inside = false;
    for (int p = elements[static_cast<size_t>(e)].parent; p >= 0 && !inside; p = elements[static_cast<size_t>(p)].parent)
      inside = taken[static_cast<size_t>(p)] != 0;
    if (!inside && (outer.empty() || outer.back() != e)) outer.push_back(e);
  }
  std::sort(outer.begin(), outer.end());
  outer.erase(std::unique(outer.begin(), outer.end()), outer.end());
  return outer;
}

// Where places of the text before a replacement (in no span) stand in the
// text it made.
class tcMovedPlaces {
 public:
  explicit tcMovedPlaces(const std::vector<tsRegReplaced>& spans) : m_Spans(spans), m_Shift(spans.size() + 1, 0) {
    for (size_t k = 0; k < spans.size(); ++k)
      m_Shift[k + 1] = m_Shift[k] + static_cast<ptrdiff_t>(spans[k].length) -
                       static_cast<ptrdiff_t>(spans[k].to - spans[k].from);
  }
  // An element's content's start: a span that begins there is in it.
  size_t Start(size_t at) const { return Moved(at, Before(at, false)); }
  // Its end: a span that ends there (an empty one too) is in it.
  size_t End(size_t at) const { return Moved(at, Before(at, true)); }

 private:
  size_t Before(size_t at, bool ending) const {
    const auto past = ending ? std::upper_bound(m_Spans.begin(), m_Spans.end(), at,
                                                [](size_t a, const tsRegReplaced& s) { return a < s.from; })
                             : std::lower_bound(m_Spans.begin(), m_Spans.end(), at,
                                                [](const tsRegReplaced& s, size_t a) { return s.from < a; });
    return static_cast<size_t>(past - m_Spans.begin());
  }
  size_t Moved(size_t at, size_t before) const { return static_cast<size_t>(static_cast<ptrdiff_t>(at) + m_Shift[before]); }
  const std::vector<tsRegReplaced>& m_Spans;
  std::vector<ptrdiff_t> m_Shift;
};

// The new content of each element replaced (ReplacedElements) in the text
// after the replacement, as the node XML its node reads back (its edits
// applied); false when an element's node is not the entry's.
bool ReplacedContents(tcDocument* doc, const tcNode* node, const std::wstring& after, std::vector<tsXMLFormEdit> edits,
                      const std::vector<tsRegReplaced>& spans, const std::vector<tsShownElement>& elements,
                      const std::vector<int>& replaced, std::vector<std::pair<tcNode*, std::wstring>>& contents) {
  MoveEdits(edits, spans);
  const tcMovedPlaces places(spans);
  contents.reserve(replaced.size());
  size_t k = 0;
  for (const int index : replaced) {
    const tsShownElement& e = elements[static_cast<size_t>(index)];
    tcNode* element = doc->FindNodeByID(e.id);
    if (!element || !element->IsDescendantOf(node)) return false;
    const size_t from = places.Start(e.contentStart), to = places.End(e.contentEnd);
    // Its edits, in the text of its content.
    while (k < edits.size() && edits[k].at < from) ++k;
    std::vector<tsXMLFormEdit> own;
    for (; k < edits.size() && edits[k].at + edits[k].remove <= to; ++k) {
      own.push_back(edits[k]);
      own.back().at -= from;
    }
    contents.emplace_back(element, ApplyEdits(after.substr(from, to - from), own));
  }
  return true;
}

// What the passes of a Replace all put in, in the text a pass made: what
// earlier passes put in (kept) that this pass left, and what this pass put
// in (spans, in the text the pass was given). A later pass replaces a
// match that takes such a piece whole, joining it with the text around it
// (the blanks a pass left beside blanks), or that lies apart from all; a
// match inside one or cutting into one is the replacement's own text
// ("colours" for "colour", the "aa" of "aaa" for "aa"), an occurrence
// replaced once already. So a span takes each kept piece whole or none of
// it, and every pass leaves fewer pieces or less of the text as it was:
// the passes come to an end.
std::vector<std::pair<size_t, size_t>> KeptAfterPass(const std::vector<std::pair<size_t, size_t>>& kept,
                                                     const std::vector<tsRegReplaced>& spans) {
  std::vector<std::pair<size_t, size_t>> out;
  out.reserve(kept.size() + spans.size());
  std::ptrdiff_t shift = 0;  // of the spans before the place reached
  size_t k = 0;
  auto putIn = [&](const tsRegReplaced& s) {
    const size_t start = static_cast<size_t>(static_cast<std::ptrdiff_t>(s.from) + shift);
    if (s.length > 0) out.emplace_back(start, start + s.length);
    shift += static_cast<std::ptrdiff_t>(s.length) - static_cast<std::ptrdiff_t>(s.to - s.from);
  };
  for (const auto& r : kept) {
    while (k < spans.size() && spans[k].to <= r.first) putIn(spans[k++]);
    if (k < spans.size() && spans[k].from <= r.first) continue;  // taken whole
    out.emplace_back(static_cast<size_t>(static_cast<std::ptrdiff_t>(r.first) + shift),
                     static_cast<size_t>(static_cast<std::ptrdiff_t>(r.second) + shift));
  }
  while (k < spans.size()) putIn(spans[k++]);
  return out;
}

}  // namespace

int tcFindReplace::DoReplaceAllXMLSearch(tcEntry* entry, tcNode* node) {
  tcDebugInfo scope("DoReplaceAllXMLSearch");
  // The pattern is matched in the XML the XML mode shows; what the parse
  // reads back is that text with each node's ID, so that the elements keep
  // theirs (an interchange file's element the one it was read with: its
  // attributes in its file's order, its layout and kept markup as its
  // file's), and without the indentation, which would be text in an
  // element of mixed content.
  std::wstring before;
  std::vector<tsXMLFormEdit> edits;
  TakeOutNodeIDs(node->GenerateXMLChildren(true, true), before, edits);
  {
    std::vector<tsXMLFormEdit> runs;
    std::wstring plain;
    std::vector<tsXMLFormEdit> unused;
    TakeOutNodeIDs(node->GenerateXMLChildren(true, false), plain, unused);
    if (FindIndentation(before, plain, runs)) {
      std::vector<tsXMLFormEdit> all;
      all.reserve(edits.size() + runs.size());
      std::merge(edits.begin(), edits.end(), runs.begin(), runs.end(), std::back_inserter(all),
                 [](const tsXMLFormEdit& a, const tsXMLFormEdit& b) { return a.at < b.at; });
      edits.swap(all);
    } else {
      kwLog(L"XML replace of entry %u: the indented XML does not follow the plain one", entry->GetID());
    }
  }
  const std::unique_ptr<tcRegEx> re(tAllocRegEx(sFind, bCaseSensitive));
  {
    // One pass, as nearly every replacement is (its text does not match
    // again): only the elements that hold a match are parsed again, each
    // the innermost that holds all of one, and the rest of the entry
    // (a memory's other units) stays as it is.
    std::vector<tsRegReplaced> spans;
    const std::wstring once = tRegReplaceW(before, *re, sReplace, spans);
    // Matches replaced by what they were (every further match lies inside
    // them) change nothing.
    if (spans.empty() || once == before) return 0;
    std::vector<tsShownElement> elements;
    std::vector<tsRegReplaced> further;
    tRegReplaceOutsideW(once, *re, sReplace, KeptAfterPass({}, spans), further);
    const bool again = !further.empty();
    if (!again && ShownElements(before, edits, elements)) {
      const std::vector<int> replaced = ReplacedElements(elements, spans);
      std::vector<std::pair<tcNode*, std::wstring>> contents;
      if (!replaced.empty() && ReplacedContents(m_pDoc, node, once, edits, spans, elements, replaced, contents)) {
        // Text that the parser cannot read fully would leave error nodes
        // in the entry: nothing of it is replaced.
        for (const auto& c : contents)
          if (c.first->CheckXML(c.second, m_pDoc) > 0) {
            kwLog(L"XML replace refused for entry %u: the new text of element %u does not parse", entry->GetID(),
                  c.first->GetID());
            return -1;
          }
        // Nor is anything of it replaced where the text would give a field
        // the user may not edit another value, or make a node where the
        // tree has no place for it.
        for (const auto& c : contents) {
          const std::wstring refusal = MarkupRefusal(c.first, m_pDoc, 0, c.second);
          if (refusal.empty()) continue;
          kwLog(L"XML replace refused for entry %u: %ls", entry->GetID(), refusal.c_str());
          return -1;
        }
        for (const auto& c : contents) c.first->ParseXML(c.second, m_pDoc, 0);
        tNodeModified(m_pDoc, node, bUpdateTimestamps, bUpdateModifiedBy);
        ChangedEntry(entry);
        m_pDoc->SetDirty();
        return 1;
      }
    }
  }
  std::wstring after = before;
  int passes = 0;
  // A pass can bring text together into a new match (two blanks that a
  // pass made of three, where the search collapses blanks): the passes go
  // on while such matches appear. A replacement that holds the search text
  // ("colour" by "colours") replaces each occurrence once, as the field
  // search does: a match inside what a pass put in, or cutting into it, is
  // left, while the passes go on for the new matches elsewhere in the
  // entry (KeptAfterPass). At most 200 passes, and no pass once the text
  // has grown out of bounds.
  const size_t limit = before.size() * 16 + 65536;
  bool broken = false;
  std::vector<std::pair<size_t, size_t>> kept;
  std::vector<tsRegReplaced> spans;
  for (;;) {
    // Past the bounds the pass only tells whether anything is left to
    // replace: with an empty replacement, which makes no text bigger.
    const bool bounded = passes == 200 || after.size() > limit;
    std::wstring made = passes == 0 ? tRegReplaceW(after, *re, sReplace, spans)
                                    : tRegReplaceOutsideW(after, *re, bounded ? std::wstring() : sReplace, kept, spans);
    if (spans.empty()) break;
    if (bounded) {
      broken = true;
      break;
    }
    kept = KeptAfterPass(kept, spans);
    MoveEdits(edits, spans);
    after.swap(made);
    ++passes;
  }
  if (broken) m_NotDone.Warn(loc::Tr("REPLACE_INFINITE_BROKEN"));
  if (after == before) return 0;
  const std::wstring read = ApplyEdits(after, edits);
  // Text that the parser cannot read fully would leave error nodes in the
  // entry.
  if (node->CheckXML(read, m_pDoc) > 0) {
    kwLog(L"XML replace refused for entry %u: the new text does not parse", entry->GetID());
    return -1;
  }
  if (const std::wstring refusal = MarkupRefusal(node, m_pDoc, 0, read); !refusal.empty()) {
    kwLog(L"XML replace refused for entry %u: %ls", entry->GetID(), refusal.c_str());
    return -1;
  }
  node->ParseXML(read, m_pDoc, 0);
  tNodeModified(m_pDoc, node, bUpdateTimestamps, bUpdateModifiedBy);
  ChangedEntry(entry);
  m_pDoc->SetDirty();
  return 1;
}

std::unique_ptr<tcFilter> tcFindReplace::NewFilterOfMatches(bool keep) const {
  const bool bulk = nSearchMode == FINDMODE_FIELDS && !m_Bulk.empty();
  if (nSearchMode != FINDMODE_XML && nSearchMode != FINDMODE_FORMATTED && !bulk)
    return std::unique_ptr<tcFilter>(tNewSearchFilter(FieldText(sFind), ctx, keep));
  auto filter = std::make_unique<tcFilterFindModeMatches>(m_pDoc, nSearchMode, sFind, bRegEx, bCaseSensitive, keep);
  // Each line on its own, as GetBulkMatches searches it: its own pattern,
  // or its text where the pattern does not compile.
  for (size_t i = 0; bulk && i < m_Bulk.size(); ++i) {
    tsSearchContext line = ctx;
    line.bRegEx = bRegEx && i < m_BulkRegEx.size() && m_BulkRegEx[i];
    line.pRegEx = nullptr;
    filter->AddLine(tNewSearchFilter(line.bRegEx ? m_Bulk[i].sFind : tUserTextToMarkup(m_Bulk[i].sFind), line, true));
  }
  return filter;
}

void tcFindReplace::LeaveOutWhatReplaceLeaves() {
  if (nSearchMode != FINDMODE_FIELDS) return;
  if (bReplaceMode) {
    ExcludeUnreplaceableAttributes();
    return;
  }
  // The find dialog finds a phrase across the inline codes of a segment or
  // field of an interchange file ("Sie Start" in "Drücken Sie <bpt/>Start"):
  // the words either side of a tag, without the native code it holds.
  // Replace leaves them alone: what it would do to the codes is not known.
  if (!CodesOfFormat(m_pDoc)) return;
  auto declared = std::make_shared<const std::map<std::wstring, std::wstring>>(tDocumentNamespaces(*m_pDoc));
  const tcDocument* doc = m_pDoc;
  ctx.fCodeText = [doc, declared](const tcNode* n) { return FormatFixesTextAt(doc, n, *declared); };
  ctx.fJoinsTextOf = [](const tcNode* n) {
    bool text = false, element = false;
    for (const tcNode* c : n->GetChildren()) {
      if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA))
        text = text || static_cast<const tcText*>(c)->GetTextW().find_first_not_of(L" \t\r\n") != std::wstring::npos;
      else if (c->GetElement())
        element = true;
    }
    return text && element;
  };
}

void tcFindReplace::ExcludeUnreplaceableAttributes() {
  tcDTD* dtd = m_pDoc->GetDTD();
  // The types named as codes, then the code's namespace node by node.
  if (CodesOfFormat(m_pDoc)) {
    auto declared = std::make_shared<const std::map<std::wstring, std::wstring>>(tDocumentNamespaces(*m_pDoc));
    const tcDocument* doc = m_pDoc;
    ctx.fSkipsTextOf = [doc, declared](const tcNode* n) { return FormatFixesTextAt(doc, n, *declared); };
  }
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (!e || tIsSpecialElementID(e->GetID())) continue;
    if (nSearchMode != FINDMODE_XML && NamedAsFormatCode(m_pDoc, e) &&
        std::find(ctx.aSkippedTextElements.begin(), ctx.aSkippedTextElements.end(), e) == ctx.aSkippedTextElements.end())
      ctx.aSkippedTextElements.push_back(e);
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      tcAttribute* a = e->GetAttribute(k);
      if (a && !MayReplaceInField(e, a) &&
          std::find(ctx.aExcludedAttributes.begin(), ctx.aExcludedAttributes.end(), a) ==
              ctx.aExcludedAttributes.end())
        ctx.aExcludedAttributes.push_back(a);
    }
  }
}

std::vector<tcEntry*> tcFindReplace::CollectReplaceEntries() {
  std::vector<tcEntry*> entries;
  aAllowed.clear();
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
    tcLanguage* section = m_pDoc->GetSection(s);
    tcFilter* filter = m_pDoc->GetCurrentFilter(s);
    // Entries are loaded ahead of the filter only if the filter needs their content. Otherwise
    // loading waits for EntryHasMatch, which is reached only by entries that passed.
    const bool load = filter && filter->RequiresLoadedEntries();
    for (int e = 0; section && e < section->GetNumEntries(); ++e) {
      tcEntry* entry = section->GetEntry(e);
      if (!entry) continue;
      if (load) tRequestLoadSafe(entry);
      // The order matters: the first call fills aAllowed for this entry and the second may read
      // it.
      if (DoFilterOrMaskCheck(filter, entry) && EntryHasMatch(entry)) entries.push_back(entry);
      aAllowed.clear();
    }
  }
  return entries;
}

bool tcFindReplace::ConfirmReplaceAll(size_t entries, int saveEvery, wxWindow* parent) {
  std::wstring question = entries == 1 ? Tr("SEARCHANDREPLACE_CONFIRM1")
                                       : tFormatCatalogText(Tr("SEARCHANDREPLACE_CONFIRM"), {std::to_wstring(entries)});
  if (!tAskYesNo(question, Tr("MESSAGETITLE_CONFIRM"), parent)) {
    kwLog(L"User abandoned replace at 'are you sure' prompt.");
    return false;
  }
  if (saveEvery > 0 && saveEvery < static_cast<int>(entries) &&
      !tAskYesNo(Tr("SEARCHANDREPLACE_CONFIRM_SAVED_AS_MADE"), Tr("MESSAGETITLE_CONFIRM"), parent)) {
    kwLog(L"User abandoned replace at 'irreversible changes for large' data prompt.");
    return false;
  }
  return true;
}

void tcFindReplace::ReplaceAllInEntry(tcEntry* entry, const tcNodeSet& held, wxWindow* parent,
                                      tsReplaceAllResult& result) {
  if (held.NodeNotInSet(entry)) {
    ++result.nSkipped;
    kwLog(L"Skipped entry due to checkout problems");
    return;
  }
  tRequestLoadSafe(entry);
  teChangedStatus status{};
  if (held.NodeNotInSet(entry) || !tRequestModify(entry, status, 1, parent)) {
    ++result.nSkipped;
    return;
  }
  const tsConceptHeadword headwordBefore = tConceptHeadwordOf(entry);
  if (nSearchMode == FINDMODE_XML) {
    const int r = DoReplaceAllXMLSearch(entry, entry);
    if (r < 0) ++result.nSkipped;
    if (r > 0) {
      ++result.nChanged;
      HeadwordFollows(entry, headwordBefore, false);
    }
    return;
  }
  tcLanguage* section = tGetNodeSection(entry);
  if (!section) {
    // An entry that left its section meanwhile is skipped and counted.
    ++result.nSkipped;
    kwLog(L"Skipped entry without a section");
    return;
  }
  bool changed = false;
  m_bMarkupRefused = false;
  m_nNotInList = 0;
  {
    tcWriteLocker lock(m_pDoc->GetLock());
    if (!UsesNodeRestriction()) {
      DoReplaceAll(entry, entry, changed);
    } else {
      aAllowed.clear();
      int index = -1;
      for (int s = 0; s < m_pDoc->GetNumSections(); ++s)
        if (m_pDoc->GetSection(s) == section) index = s;
      if (DoFilterOrMaskCheck(m_pDoc->GetCurrentFilter(index), entry)) DoReplaceAll(entry, entry, changed);
      aAllowed.clear();
    }
  }
  if (m_bMarkupRefused) ++result.nSkipped;
  result.nNotInList += m_nNotInList;
  if (changed) {
    ++result.nChanged;
    ChangedEntry(entry);
    HeadwordFollows(entry, headwordBefore, true);
  }
}

void tcFindReplace::HeadwordFollows(tcEntry* entry, const tsConceptHeadword& before, bool replacedHeadwordTold) {
  if (entry->GetLemmaSignL() != before.headword) {
    if (!replacedHeadwordTold) tLemmaSignHasChanged(entry, false);
    return;
  }
  tConceptHeadwordFollows(m_pDoc, entry, before);
}

void tcFindReplace::ReportReplaceAll(const tsReplaceAllResult& result, int count, wxWindow* parent) {
  if (result.bCancelled) tMessageBox(Tr("MERGE_BATCH_CANCELLED"), Tr("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, parent);
  // What was done: the count of entries changed.
  std::wstring done = result.nChanged == 1 ? Tr("REPLACE_ALL_ONE_ENTRY_CHANGED")
                                           : loc::TrFill("REPLACE_ALL_ENTRIES_CHANGED", {std::to_wstring(result.nChanged)});
  // The values a list field's list refused are told with the count.
  const std::wstring notInList =
      result.nNotInList <= 0 ? std::wstring()
      : result.nNotInList == 1
          ? Tr("REPLACE_ALL_ONE_VALUE_NOT_IN_LIST")
          : loc::TrFill("REPLACE_ALL_VALUES_NOT_IN_LIST", {std::to_wstring(result.nNotInList)});
  if (!UserInteraction()) {
    kwLog(L"%ls", done.c_str());
    if (!notInList.empty()) kwLogVisibleWarning(L"%ls", notInList.c_str());
  } else if (notInList.empty()) {
    tMessageBox(done, Tr("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, parent);
  } else {
    tMessageBox(done + L"\n" + notInList, Tr("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, parent);
  }
  if (result.nSkipped <= 0) return;
  const std::wstring text = loc::TrFill("REPLACE_ALL_ENTRIES_SKIPPED", {std::to_wstring(result.nSkipped),
                                                                      std::to_wstring(count - result.nSkipped)});
  if (!UserInteraction())
    kwLogVisibleWarning(L"%ls", text.c_str());
  else
    tMessageBox(text, Tr("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING);
}

tcFindReplace::tsReplaceAllResult tcFindReplace::ReplaceAll(wxWindow* parent) {
  tsReplaceAllResult result;
  tcLogIndentHelper indent("CDlgSearchAndReplace::OnReplaceAll");
  if (!bReplaceMode) return result;
  if (nSearchMode == FINDMODE_FORMATTED || nSearchMode == FINDMODE_COMPARE) {
    m_NotDone.Warn(ReplaceUnsupported());
    return result;
  }
  if (sLiveFind.empty() || !m_pDoc) return result;
  // A user whose rights do not let him edit the entries is told so before
  // anything is loaded, collected or asked: each entry's check-out would
  // refuse him without saying why.
  if (!tUserHasPrivilege(PRIV_EDITENTRIES, m_pDoc)) {
    m_NotDone.Warn(tEntryEditRefusalText(g_LocEngine.FindTranslation("REFUSED_NOTHING_REPLACED")));
    return result;
  }
  sFind = sLiveFind;
  AddRecentText(sLiveFind);
  if (tRequestLoadAll(m_pDoc, nullptr, true) <= 0) return result;
  // An expression that does not compile replaces nothing (its error was shown).
  if (!InitSearchContext()) return result;
  ExcludeUnreplaceableAttributes();
  // Collect first, so that the question names the exact count.
  std::vector<tcEntry*> entries = CollectReplaceEntries();
  result.nCollected = static_cast<int>(entries.size());
  if (entries.empty()) {
    const std::wstring text = Tr("SEARCHANDREPLACE_NO_OCCURRENCES");
    tMessageBox(text, text, wxOK | wxICON_INFORMATION, parent);
    return result;
  }
  // A storage with a limit of entries in memory saves every n entries; one
  // without (0) keeps everything in memory: no saves.
  tcIO* io = tDocumentIO(m_pDoc);
  int n = io ? io->GetMaximumEntriesAllowedInMemory() : -1;
  if (!io || n <= 0) n = -1;
  // The set notices an entry deleted meanwhile (while a question is open too).
  tcNodeSet held;
  for (tcEntry* e : entries) held.AddNode(e);
  if (!ConfirmReplaceAll(entries.size(), n, parent)) {
    result.bDeclined = true;
    return result;
  }
  const int count = static_cast<int>(entries.size());
  tcProgressDialog progress;
  progress.Init(L"Busy", tStrFormat(L"0/%d                                        ", count), count, 15);
  {
    // The entries' warnings are told when the last is done, each once and
    // never with the document's lock held, before the count of changes.
    const tcLostWorkWarnings::tcHold hold(m_NotDone);
    // The entries changed since the last save.
    std::vector<tcEntry*> batch;
    for (int k = 0; k < count; ++k) {
      const int changedBefore = result.nChanged;
      ReplaceAllInEntry(entries[k], held, parent, result);
      if (result.nChanged > changedBefore) batch.push_back(entries[k]);
      if ((k == count - 1 || progress.ShouldUpdate()) && !progress.Update(k + 1, tStrFormat(L"%d/%d", k + 1, count)))
        result.bCancelled = true;
      if (n > 0 && k % n == 0 && io) {
        ++result.nSaves;
        // A save that failed or stored only part stops the run: what it
        // left stays in the document, unsaved, and the user is told.
        const bool stored = tSaveAsTheRunGoes(io, batch, held, Tr("SEARCHANDREPLACE_COMMAND_REPLACE_ALL"), k + 1, count);
        batch.clear();
        if (!stored) {
          result.bStoppedBySave = true;
          break;
        }
      }
      if (result.bCancelled) break;
    }
  }
  // Marked changed only where an entry changed: a run whose every entry
  // was refused leaves nothing to save.
  if (result.nChanged > 0) m_pDoc->SetDirty();
  ReportReplaceAll(result, count, parent);
  return result;
}

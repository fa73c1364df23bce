/*
 * Finds the entries of a termbase that share a term. A search turns each visible term line into a
 * normalised match string, collects pairs of string and entry handle in the one shared result
 * object, and groups them once the walk is over. The filter and the result table then read those
 * groups, so they show the latest search until it is cleared. Entries are kept as handles, not
 * pointers, so one deleted after the search is noticed when its handle is resolved. Field rights
 * are applied both when searching and when building the table.
 */
#include "terminology/DupFinder.h"

#include "terminology/TermbaseWalk.h"

#include <algorithm>

#include "common/Services.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/work/Locks.h"

namespace {

void StripFront(std::wstring& s, wchar_t c) {
  size_t n = 0;
  while (n < s.size() && s[n] == c) ++n;
  s.erase(0, n);
}

void StripEnd(std::wstring& s, wchar_t c) {
  while (!s.empty() && s.back() == c) s.pop_back();
}

std::wstring Trimmed(std::wstring s) { return tStrTrim(s); }

// The second name is tried only when the first isn't found. Null when there is no element or
// neither name fits.
const tcAttribute* AttributeOf(const tcElement* e, const wchar_t* name, const wchar_t* other = nullptr) {
  if (!e) return nullptr;
  const tcAttribute* a = e->FindAttributeByName(name);
  if (!a && other) a = e->FindAttributeByName(other);
  return a;
}

// The termbase's term fields the user at work may see: a term hidden from
// him is neither compared nor shown, nor is a definition or a part of
// speech (null for such a field).
std::vector<const tcAttribute*> ShownTerms(const tcDocument* doc) {
  std::vector<const tcAttribute*> terms = tTermAttributes(doc);
  terms.erase(std::remove_if(terms.begin(), terms.end(),
                             [doc](const tcAttribute* a) { return tFieldHiddenFromUser(doc, a->GetOwnerElement(), a); }),
              terms.end());
  return terms;
}

// A missing field and a hidden one both come out as null, so the search treats them alike.
const tcAttribute* ShownField(const tcDocument* doc, const tcAttribute* a) {
  return a && !tFieldHiddenFromUser(doc, a->GetOwnerElement(), a) ? a : nullptr;
}

}  // namespace

// Without a store the struct's own initial values stand; the defaults given below serve for
// settings that the store lacks.
tsDupFinderSettings tsDupFinderSettings::Read(tcProperties* store) {
  tsDupFinderSettings s;
  if (!store) return s;
  const wchar_t* g = L"/DuplicateFinder";
  s.bCaseSensitive = store->GetBool(g, L"CaseSensitive", false);
  s.bIgnorePunctuationFront = store->GetBool(g, L"IgnorePunctuationFront", true);
  s.bIgnorePunctuationEnd = store->GetBool(g, L"IgnorePunctuationEnd", true);
  s.bIncludeDefinitions = store->GetBool(g, L"IncludeDefinitions", false);
  s.bIncludePartOfSpeech = store->GetBool(g, L"IncludePartOfSpeech", false);
  return s;
}

// With default settings " ..Bank, " is trimmed to "..Bank,", stripped to "Bank" and lowered to
// "bank". With both extra fields on, the definition "Money" and the part of speech "Noun" make it
// "bank|money(noun)".
std::wstring tDupMatchString(const std::wstring& term, const std::wstring* definition, const std::wstring* partOfSpeech,
                             const tsDupFinderSettings& settings) {
  std::wstring s = Trimmed(term);
  // A blank term ends here, before a definition could be added, so that entries without a term
  // aren't grouped by their definitions.
  if (s.empty()) return s;
  // Each pass removes a whole run of one mark, and the second round catches marks laid bare by the
  // first: in ",:x" the comma goes in the first round and the colon in the second.
  const wchar_t passes[] = {L':', L',', L'.', L':', L',', L'.'};
  if (settings.bIgnorePunctuationFront)
    for (wchar_t c : passes) StripFront(s, c);
  if (settings.bIgnorePunctuationEnd)
    for (wchar_t c : passes) StripEnd(s, c);
  // Null means the field is absent or hidden and adds nothing; an empty definition still adds the
  // "|".
  if (settings.bIncludeDefinitions && definition) s += L"|" + Trimmed(*definition);
  if (settings.bIncludePartOfSpeech && partOfSpeech) s += L"(" + Trimmed(*partOfSpeech) + L")";
  // Lowered last, so that case is ignored in the added fields too.
  if (!settings.bCaseSensitive) s = tStrToLower(s);
  return s;
}

tcDupResults& tcDupResults::Get() {
  static tcDupResults results;
  return results;
}

// The last entry must be forgotten as well: a new node at the same address would otherwise be
// filed under the old handle.
void tcDupResults::Clear() {
  m_MatchEntries.clear();
  m_Pending.clear();
  m_Seen.clear();
  m_Passing.clear();
  m_pLastEntry = nullptr;
  m_nLastHandle = 0;
  m_pDoc = nullptr;
}

void tcDupResults::Add(const std::wstring& match, tcNode* entry) {
  if (!entry || match.empty()) return;
  // An entry's lines come one after the other: register it once.
  if (entry != m_pLastEntry) {
    m_pLastEntry = entry;
    m_nLastHandle = tcLiveObjects::Register(entry, tLiveNode);
  }
  // A zero handle stands for no registration; such an entry is left out.
  if (m_nLastHandle) m_Pending.emplace_back(match, m_nLastHandle);
}

// Must run after the last Add, since the groups are built only here. Pending pairs (bank, 7),
// (bank, 7), (bank, 9), (cat, 8) give bank: 7, 9 and cat: 8; the entries 7, 8 and 9 are seen, but
// only 7 and 9 pass.
void tcDupResults::Finish() {
  std::sort(m_Pending.begin(), m_Pending.end());
  // An entry with the same term on two lines counts once, or it would be a duplicate of itself.
  m_Pending.erase(std::unique(m_Pending.begin(), m_Pending.end()), m_Pending.end());
  m_MatchEntries.clear();
  for (size_t i = 0; i < m_Pending.size();) {
    size_t j = i;
    std::vector<uint64_t> entries;
    while (j < m_Pending.size() && m_Pending[j].first == m_Pending[i].first) entries.push_back(m_Pending[j++].second);
    for (uint64_t h : entries) m_Seen.insert(h);
    if (entries.size() > 1) m_Passing.insert(entries.begin(), entries.end());
    // The pairs are sorted, so each new key belongs at the end. The string and the list are moved
    // away, which is why the sets are filled first.
    m_MatchEntries.emplace_hint(m_MatchEntries.end(), std::move(m_Pending[i].first), std::move(entries));
    i = j;
  }
  m_Pending.clear();
  m_Pending.shrink_to_fit();
  m_pLastEntry = nullptr;
}

tcNode* tcDupResults::Resolve(uint64_t handle) { return tcLiveObjects::ResolveAs<tcNode>(handle, tLiveNode); }

// True for an entry that gave a match string, even a unique one; Pass asks for a partner too.
// Resolving the handle back confirms that it still stands for this very node.
bool tcDupResults::Contains(const tcNode* entry) const {
  const uint64_t h = tcLiveObjects::GetHandle(entry, tLiveNode);
  return h && m_Seen.count(h) && Resolve(h) == entry;
}

bool tcDupResults::Pass(const tcNode* entry) const {
  const uint64_t h = tcLiveObjects::GetHandle(entry, tLiveNode);
  return h && m_Passing.count(h) && Resolve(h) == entry;
}

bool tcFilterDuplicates::Pass(tcNode* node, std::vector<tsHighlight>*) { return tcDupResults::Get().Pass(node); }

// The old results are cleared before any check, so a search that is refused leaves no earlier
// groups behind.
teDupFindResult tDupFind(tcDocument* doc, const tcAttribute* indexBy, const tsDupFinderSettings& settings,
                         const std::function<int()>& loadAll) {
  tcLog::Log(L"CDupFinderController::DoFind");
  tcDupResults& results = tcDupResults::Get();
  results.Clear();
  if (!doc || !tIsTermDocument(doc)) {
    tTellWarning(loc::Tr("DUPFINDER_NOT_A_TERMBASE"));
    return tDupNotTermbase;
  }
  const std::vector<const tcAttribute*> terms = ShownTerms(doc);
  const tcAttribute* searched = nullptr;
  // The wanted field counts only when the user may see it; otherwise, or when none is given, the
  // first visible term field is searched.
  for (const tcAttribute* a : terms)
    if (a == indexBy) searched = a;
  if (!searched && !terms.empty()) searched = terms.front();
  if (!searched || !searched->GetOwnerElement()) {
    // Asks for the unfiltered term fields, to tell a termbase without any from one whose terms are
    // hidden from this user.
    tTellWarning(loc::Tr(tTermAttributes(doc).empty() ? "DUPFINDER_NO_TERM_TYPE" : "DUPFINDER_TERMS_HIDDEN"));
    return tDupNoTermType;
  }
  const tcElement* language = searched->GetOwnerElement();
  const tcAttribute* definition = ShownField(doc, AttributeOf(language, L"Definition", L"definition"));
  const tcAttribute* pos = ShownField(doc, AttributeOf(language, L"PartOfSpeech"));
  // Loading comes before the read lock is taken. A missing loader, or a result of zero or less,
  // ends the search with empty results.
  if (!loadAll || loadAll() <= 0) return tDupLoadRefused;
  results.SetDocument(doc);
  tcReadLocker lock(doc->GetLock());
  std::vector<tcNode*> lines;
  tForEachEntry(doc, [&](int, tcNode* entry) {
    lines.clear();
    entry->FindDescendantsOfElementType(language->GetID(), lines);
    for (const tcNode* line : lines) {
      const std::wstring def = definition ? line->GetAttributeDisplayAsString(definition, L",") : std::wstring();
      const std::wstring ps = pos ? line->GetAttributeDisplayAsString(pos, L",") : std::wstring();
      const std::wstring match = tDupMatchString(line->GetAttributeDisplayAsString(searched, L","),
                                                 definition ? &def : nullptr, pos ? &ps : nullptr, settings);
      if (!match.empty()) results.Add(match, entry);
    }
  });
  results.Finish();
  return tDupDone;
}

// Same fields in the same order as the cells of tDupResultRows, so headings and cells match by
// index.
std::vector<std::wstring> tDupLanguageColumns(const tcDocument* doc) {
  std::vector<std::wstring> out;
  if (!doc) return out;
  for (const tcAttribute* a : ShownTerms(doc)) out.push_back(a->GetOwnerElement()->GetName());
  return out;
}

// Gives one row per entry of each group, in the order of the match strings. A group of three has
// the positions 1/3, 2/3 and 3/3, and only its first row carries the group number and the match.
std::vector<tsDupRow> tDupResultRows(const tcDocument* doc) {
  std::vector<tsDupRow> rows;
  const tcDupResults& results = tcDupResults::Get();
  const std::vector<const tcAttribute*> terms = doc ? ShownTerms(doc) : std::vector<const tcAttribute*>();
  int group = 0;
  std::vector<tcNode*> lines;
  for (const auto& m : results.m_MatchEntries) {
    // Skipped before counting, so the group numbers have no gaps and the shading alternates
    // between the groups shown.
    if (m.second.size() < 2) continue;
    ++group;
    int j = 0;
    const int n = static_cast<int>(m.second.size());
    for (uint64_t h : m.second) {
      ++j;
      tsDupRow r;
      r.nEntry = h;
      r.bShaded = group % 2 == 1;
      if (j == 1) {
        r.sGroup = tStrFormat(L"%d", group);
        r.sMatch = tMarkupToUserText(m.first, teUserText::Line);
      }
      r.sPosition = tStrFormat(L"%d/%d", j, n);
      const tcNode* entry = tcDupResults::Resolve(h);
      // A deleted entry keeps its row and its place in the count, but has no date or language
      // cells.
      if (!entry) {
        r.sEntryID = L"<deleted>";
        rows.push_back(r);
        continue;
      }
      r.sEntryID = std::to_wstring(entry->GetID());
      if (const tcElement* e = entry->GetElement())
        for (int i = 0; i < e->GetNumAttributes(); ++i)
          if (e->GetAttribute(i)->GetDefaultType() == ATTRDEF_DATECREATED) {
            r.sCreated = entry->GetAttributeDisplayAsString(e->GetAttribute(i), L",");
            break;
          }
      for (const tcAttribute* a : terms) {
        lines.clear();
        entry->FindDescendantsOfElementType(a->GetOwnerElement()->GetID(), lines);
        std::wstring joined;
        for (const tcNode* line : lines) {
          const std::wstring v = tMarkupToUserText(line->GetAttributeDisplayAsString(a, L","), teUserText::Line);
          if (v.empty()) continue;
          if (!joined.empty()) joined += L",";
          joined += v;
        }
        // Added even when empty, to keep later cells under their headings.
        r.aLanguages.push_back(joined);
      }
      rows.push_back(r);
    }
  }
  return rows;
}

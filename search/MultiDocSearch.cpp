#include "search/MultiDocSearch.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/search/Search.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/work/Locks.h"

namespace {

// A segment's line of a match: its text as the file has it, the codes'
// texts included (what the line's commands and a new entry take), shown
// as its reader reads it, each code by its marker.
tsLineInfo SegmentLine(const tcNode* segment, const std::wstring& lang, int index) {
  tsLineInfo line;
  line.sText = tSegmentText(segment);
  line.runs = tSegmentReadingRuns(segment);
  line.sLang = lang;
  line.nIndex = index;
  return line;
}

// What a search of a segment's line looks in: the words its reader reads,
// not the codes' texts nor their markers.
std::wstring ReadWords(const tsLineInfo& line) { return tMarkupToUserText(tSegmentRunsWords(line.runs)); }

// A unit's text as its heading shows it: its first line as the line reads.
std::wstring HeadingText(const std::vector<tsLineInfo>& lines) {
  return lines.empty() ? std::wstring() : tSegmentRunsText(lines[0].runs);
}

tcNode* ChildNamed(const tcNode* n, const wchar_t* name) {
  if (!n) return nullptr;
  for (tcNode* c : n->GetChildren())
    if (c->IsElementNode() && c->GetElementName() == name) return c;
  return nullptr;
}

// The "body" of the TMX document's one entry (null when there is none).
// The caller holds the read lock.
tcNode* TMXBody(tcDocument* doc) {
  tcLanguage* section = doc ? doc->GetSection(0) : nullptr;
  tcNode* root = section ? section->GetEntry(0) : nullptr;
  return ChildNamed(root, L"body");
}

// One TMX unit as a match: every variant's segment as a line.
tsMatchInfo TMXUnit(tcDocument* doc, const tcNode* tu) {
  tsMatchInfo m;
  m.pDoc = doc;
  for (const tcNode* tuv : tu->GetChildren()) {
    if (!tuv->IsElementNode() || tuv->GetElementName() != L"tuv") continue;
    std::wstring lang = tValueOrDefault(tuv, L"xml:lang");
    if (lang.empty()) lang = tValueOrDefault(tuv, L"lang");
    m.aLines.push_back(SegmentLine(ChildNamed(tuv, L"seg"), lang, static_cast<int>(m.aLines.size())));
  }
  m.sText = HeadingText(m.aLines);
  return m;
}

// Calls fn(unit) for each "tu" of the TMX document, holding the read lock
// per unit only.
template <class F>
void ForEachTMXUnit(tcDocument* doc, F fn) {
  if (!doc) return;
  for (int i = 0;; ++i) {
    tcReadersWriterReadLock lock(doc->GetLock());
    // The lock was released since the last pass, so the body and its child count are read afresh.
    tcNode* body = TMXBody(doc);
    if (!body || i >= body->GetNumChildren()) return;
    tcNode* tu = body->GetChild(i);
    if (tu->IsElementNode() && tu->GetElementName() == L"tu") fn(tu);
  }
}

// The XLIFF units: for each "file" entry, each "trans-unit" (XLIFF 1.2) or
// "segment" of a "unit" (XLIFF 2) below it (groups included), holding the
// read lock per file entry.
template <class F>
void ForEachXLIFFUnit(tcDocument* doc, F fn) {
  if (!doc) return;
  for (int s = 0;; ++s) {
    int numEntries = 0;
    {
      tcReadersWriterReadLock lock(doc->GetLock());
      if (s >= doc->GetNumSections()) return;
      numEntries = doc->GetSection(s)->GetNumEntries();
    }
    for (int e = 0; e < numEntries; ++e) {
      tcReadersWriterReadLock lock(doc->GetLock());
      tcLanguage* section = doc->GetSection(s);
      tcEntry* file = section ? section->GetEntry(e) : nullptr;
      if (!file) break;
      std::vector<tcNode*> all;
      file->GetAllDescendants(all);
      for (tcNode* n : all) {
        if (!n->IsElementNode() || (n->GetElementName() != L"trans-unit" && n->GetElementName() != L"segment"))
          continue;
        tsMatchInfo m;
        m.pDoc = doc;
        const tcNode* source = ChildNamed(n, L"source");
        const tcNode* target = ChildNamed(n, L"target");
        m.aLines.push_back(SegmentLine(source, tXLIFFLanguage(source, false), 0));
        if (target) m.aLines.push_back(SegmentLine(target, tXLIFFLanguage(target, true), 1));
        m.sText = HeadingText(m.aLines);
        fn(m);
      }
    }
  }
}

}  // namespace

tcSearchContextTest::tcSearchContextTest(const std::wstring& query) : m_sQuery(query), m_sFolded(tStrToLower(query)) {}

// Compares lower-cased texts. Query "Cat" is found in "Concatenate" when partial is set, since
// "cat" lies in "concatenate"; otherwise the whole text must equal it. An empty query matches
// nothing, though a substring search would find it everywhere.
bool tcSearchContextTest::Matches(const std::wstring& text, bool partial) const {
  if (m_sFolded.empty()) return false;
  const std::wstring folded = tStrToLower(text);
  return partial ? folded.find(m_sFolded) != std::wstring::npos : folded == m_sFolded;
}

std::vector<tsLineInfo> tGetTermLines(tcDocument* doc, tcNode* entry) {
  std::vector<tsLineInfo> lines;
  const tcSpecialType* terms = doc ? doc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
  if (!entry || !terms) return lines;
  std::vector<tcNode*> all;
  entry->GetAllDescendants(all);
  for (tcNode* n : all) {
    tcAttributeDesc d;
    if (!n->IsElementNode() || !n->GetElement() || !terms->FindElement(n->GetElement(), d)) continue;
    // A term the user at work may not see is no line of his results.
    if (tFieldHiddenFromUser(doc, n->GetElement(), n->GetElement()->FindAttributeByID(d.attr_id))) continue;
    tsLineInfo line;
    line.sText = n->GetAttributeSByID(d.attr_id);
    line.sLang = tValueOrDefault(n, L"xml:lang");
    if (line.sLang.empty()) line.sLang = tValueOrDefault(n, L"lang");
    line.nIndex = static_cast<int>(lines.size());
    lines.push_back(line);
  }
  return lines;
}

void DoSearchTMX(tcDocument* doc, const std::wstring& query, std::vector<tsMatchInfo>& matches,
                 const tcSearchContextTest& ctx) {
  (void)query;
  ForEachTMXUnit(doc, [&](const tcNode* tu) {
    tsMatchInfo m = TMXUnit(doc, tu);
    for (const tsLineInfo& l : m.aLines)
      if (ctx.Matches(ReadWords(l))) {
        matches.push_back(std::move(m));
        return;
      }
  });
}

void DoSearchXLIFF(tcDocument* doc, const std::wstring& query, std::vector<tsMatchInfo>& matches,
                   const tsSearchOptions& options) {
  const tcSearchContextTest ctx(query);
  ForEachXLIFFUnit(doc, [&](tsMatchInfo& m) {
    for (const tsLineInfo& l : m.aLines)
      if (ctx.Matches(ReadWords(l), options.bPartialTermMatches)) {
        matches.push_back(std::move(m));
        return;
      }
  });
}

void DoShowAllTMX(tcDocument* doc, std::vector<tsMatchInfo>& matches) {
  ForEachTMXUnit(doc, [&](const tcNode* tu) { matches.push_back(TMXUnit(doc, tu)); });
}

void DoShowAllXLIFF(tcDocument* doc, std::vector<tsMatchInfo>& matches) {
  ForEachXLIFFUnit(doc, [&](tsMatchInfo& m) { matches.push_back(std::move(m)); });
}

namespace {

// Calls fn(entry) for each entry of the section, with the read lock held
// per entry.
template <class F>
void ForEachEntry(tcDocument* doc, tcLanguage* section, F fn) {
  if (!doc || !section) return;
  for (int i = 0;; ++i) {
    tcReadersWriterReadLock lock(doc->GetLock());
    if (i >= section->GetNumEntries()) return;
    // fn cannot stop the walk: a return inside it just moves on to the next entry.
    if (tcEntry* e = section->GetEntry(i)) fn(e);
  }
}

void SearchTermSection(tcDocument* doc, tcLanguage* section, tsResultsTest& results, const tsSearchOptions& options,
                       const tcSearchContextTest& ctx) {
  ForEachEntry(doc, section, [&](tcEntry* e) {
    if (!options.bIncludeIncompleteEntries && e->IsIncomplete()) return;
    std::vector<tsLineInfo> lines = tGetTermLines(doc, e);
    int hits = 0;
    for (const tsLineInfo& l : lines)
      if (ctx.Matches(l.sText, options.bPartialTermMatches)) ++hits;
    if (!hits) return;
    tsMatchInfo m;
    m.pDoc = doc;
    m.pNode = e;
    m.sText = tHeadwordShownToUser(e);
    if (m.sText.empty())
      for (const tsLineInfo& l : lines)
        if (ctx.Matches(l.sText, options.bPartialTermMatches)) {
          m.sText = l.sText;
          break;
        }
    m.aLines = std::move(lines);
    results.aMatches.push_back(std::move(m));
    ++results.nEntries;
    results.nFieldMatches += hits;
  });
}

}  // namespace

void DoSearchNomyra(tcDocument* doc, const std::wstring& query, tsResultsTest& results, const tsSearchOptions& options,
                    const tcSearchContextTest& ctx) {
  (void)query;
  if (!doc) return;
  for (int s = 0;; ++s) {
    tcLanguage* section = nullptr;
    {
      // The lock covers the section lookup only; ForEachEntry takes it again for the entries.
      tcReadersWriterReadLock lock(doc->GetLock());
      if (s >= doc->GetNumSections()) return;
      section = doc->GetSection(s);
    }
    SearchTermSection(doc, section, results, options, ctx);
  }
}

void DoSearchPlov(tcDocument* doc, tcLanguage* section, const std::wstring& query, std::vector<tsMatchInfo>& matches,
                  bool includeIncomplete, bool subentrySearch, tsResultsTest* counters) {
  (void)subentrySearch;  // subentries lie inside their entry: searched with it
  if (query.empty()) return;
  tsSearchContext ctx;
  // A field the user at work may not see is not searched: a match there
  // would tell him its text.
  for (const tcAttribute* a : tFieldsHiddenFromUser(doc)) ctx.aExcludedAttributes.push_back(const_cast<tcAttribute*>(a));
  ForEachEntry(doc, section, [&](tcEntry* e) {
    if (!includeIncomplete && e->IsIncomplete()) return;
    std::vector<tsSearchResult> hits;
    if (!tSearch(query, e, hits, ctx)) return;
    tsMatchInfo m;
    m.pDoc = doc;
    m.pNode = e;
    m.sText = tHeadwordShownToUser(e);
    matches.push_back(std::move(m));
    if (counters) {
      ++counters->nEntries;
      counters->nFieldMatches += static_cast<int>(hits.size());
    }
  });
}

// Partial matching applies to term documents only: the other branch does not pass that option on.
void DoSearchHelper(tcDocument* doc, bool termDocument, tcLanguage* section, const std::wstring& query,
                    tsResultsTest& results, const tsSearchOptions& options) {
  if (!doc || !section || query.empty()) return;
  if (termDocument)
    SearchTermSection(doc, section, results, options, tcSearchContextTest(query));
  else
    DoSearchPlov(doc, section, query, results.aMatches, options.bIncludeIncompleteEntries, options.bSubentrySearch,
                 &results);
}

// The rows of one section: entry HTML, cross-reference pairs, search index,
// full text, entry list and reverse index.
#include <algorithm>
#include <memory>
#include <set>

#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "fendcore/render/Render.h"
#include "export/OnlineExporter.h"
#include "export/OnlineHTML.h"
#include "fendcore/io/Reporter.h"
#include "export/OnlineSearchKeys.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/search/NodeCondition.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"

// What the passes of one section share: the adjusted export options, the
// progress with its one position counter, and the included entries.
class tcOnlineSectionRun {
 public:
  // A copy for this section, so the adjustments made to it don't reach Options.ExportOptions.
  SExportOptions options;
  std::unique_ptr<tcProgress> progress;
  int position = 0;
  int sectionIndex = 0;
  // Filled once, before the first pass. The passes for references, search index, full text and
  // entry list build a set from it to test membership.
  std::vector<tcEntry*> included;  // in section order
  // The fields the user at work may not see: no published page, search key
  // or full text holds them.
  std::vector<const tcAttribute*> hidden;

  // Advances the counter; false once the user has cancelled.
  bool Step(const std::wstring& message) {
    // Counted on every call, even when no update is due, so the bar shows the true position at the
    // next update. Between updates only the cancel flag is asked.
    ++position;
    if (progress->ShouldUpdate()) return progress->Update(position, message);
    return !progress->IsCancelled();
  }
};

namespace {

// The search key and entry-list texts are VARCHAR(255): longer ones are
// cut to fit, as a server in strict mode refuses the whole statement.
const size_t kKeyColumnLength = 255;

// A progress text of the catalogue with how far the step is.
std::wstring Fmt(const char* key, int done, int total) {
  return loc::TrFill(key, {std::to_wstring(done), std::to_wstring(total)});
}

// Puts the entry element's background colour back on every path.
class tcColourGuard {
 public:
  // Works on the document's live style, not on a copy: the colour is blank for as long as the
  // guard exists. A missing style makes the guard do nothing.
  explicit tcColourGuard(tcStyles* styles) : m_pStyle(styles ? styles->FindElementStyleByID(4) : nullptr) {
    if (!m_pStyle) return;
    m_sColour = m_pStyle->GetColourB();
    m_pStyle->SetColourB(L"");
  }
  ~tcColourGuard() {
    if (m_pStyle) m_pStyle->SetColourB(m_sColour);
  }

 private:
  tcStyle* m_pStyle;
  std::wstring m_sColour;
};

// Descriptions whose element or attribute is not in the DTD are dropped, so the result can be
// shorter than the input. Neither pointer in a returned pair is null.
std::vector<std::pair<tcElement*, tcAttribute*>> Pairs(const tcDTD* dtd, const std::vector<tcAttributeDesc>& descs) {
  std::vector<std::pair<tcElement*, tcAttribute*>> out;
  for (const tcAttributeDesc& d : descs) {
    tcElement* e = dtd->GetElementByID(d.element_id);
    tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
    if (a) out.push_back({e, a});
  }
  return out;
}

std::vector<tcAttributeDesc> SpecialDescs(tcDocument* doc, int kind) {
  const tcSpecialType* t = doc->GetDTD()->FindSpecial(kind);
  return t ? t->aDesc : std::vector<tcAttributeDesc>();
}

// The entry's title on the site, of what the publisher may see: its
// terms, or its headword (its ID in brackets where he may not see it).
std::wstring EntryTitle(tcDocument* doc, const tcEntry* entry, bool termbase) {
  std::wstring title;
  // The non-empty terms are joined in field order, then in node order: "car" and "auto" give "car
  // / auto".
  if (termbase) {
    for (const auto& pa : Pairs(doc->GetDTD(), SpecialDescs(doc, SPECIAL_TERM_TERM))) {
      if (tFieldHiddenFromUser(doc, pa.first, pa.second)) continue;
      std::vector<tcNode*> nodes;
      entry->FindDescendantsOfElementType(pa.first->GetID(), nodes);
      for (const tcNode* n : nodes) {
        const std::wstring v = n->GetAttributeDisplayAsString(pa.second);
        if (v.empty()) continue;
        if (!title.empty()) title += L" / ";
        title += v;
      }
    }
  } else {
    title = tHeadwordLabelForUser(entry);
  }
  // Entities are expanded first, so that characters they stand for are also subject to the
  // removals below.
  doc->GetDTD()->ExpandEntities(title);
  title = tStripOnlineMarkupCodes(title);
  tStrReplace(title, L"+", L"");
  tStrReplace(title, L"\u00B7", L"");
  // The homonym number is added after the removals: "bank" with number 2 becomes "bank 2".
  if (tHomNumShownToUser(entry) > 0) title += L" " + std::to_wstring(entry->GetHomNum());
  tStrTrim(title);
  // Escaping comes last, once the text is final. The result is ready for a statement and must not
  // be escaped again by the caller.
  return EscapeSQLText(title);
}

}  // namespace

bool tcOnlineExporter::IsEntryIncluded(tcDocument* doc, int section, const tcEntry* entry,
                                      const SExportOptions& options) {
  if (!entry || !doc) return false;
  if (!SExportOptions::bShowMaskedEntries && tIsMasked(entry, doc->GetCurrentStyles())) return false;
  // The condition and the filter take a non-const entry, hence the cast.
  tcEntry* e = const_cast<tcEntry*>(entry);
  // The conditions name what to leave out: a match excludes the entry.
  if (options.pConditions && options.pConditions->ConditionMatch(e)) return false;
  if (!options.bIncludeIncomplete && entry->IsIncomplete()) return false;
  if (options.bUseFilter)
    if (tcFilter* f = doc->GetCurrentFilter(section))
      if (!f->Pass(e, nullptr)) return false;
  return true;
}

// With a query set, each entry supplies its own title ID as text, which is converted to a number.
// Otherwise the title of the whole run applies.
int32_t tcOnlineExporter::EntryTitleID(const tcEntry* entry) const {
  if (Options.sTitleIDQuery.empty()) return CurrentTitleID;
  return tStringToInt(tQueryS(entry, Options.sTitleIDQuery));
}

bool tcOnlineExporter::ExportSection(tcDocument* doc, tcLanguage* section) {
  // An empty section counts as exported, so it doesn't stop the run and none of the passes below
  // starts a file for it.
  if (!doc || !section || section->GetNumEntries() == 0) return true;
  Options.bGenerateTableFields = true;
  tcOnlineSectionRun run;
  run.sectionIndex = doc->GetSectionIndex(section);
  run.options = Options.ExportOptions;
  SExportOptions& x = run.options;
  run.hidden = tFieldsHiddenFromUser(doc);
  // Has to come before the entries are tested and the passes run, as they all work with these
  // options.
  tLeaveOutHiddenFields(x, doc);
  x.bHyperlink = x.bEntities = x.bUnderlineLinks = true;
  x.bNotes = x.bTimestamps = x.bUsernames = x.bIncompleteMarker = x.bFrequency = x.bNoTransforms = false;
  Options.LinkRules.clear();
  tcLog::LogStr("******>> Entries");
  const int n = section->GetNumEntries();
  // One step per entry for each language configuration, and one each for references, search index
  // and full text: 100 entries in two configurations make 200 + 300 = 500. The entry list takes no
  // steps of its own.
  run.progress = Reports().StartProgress(g_LocEngine.FindTranslation("DOC_SAVING"), L"",
                                         n * (int)NumLanguageConfigs + 3 * n, 239);
  for (int i = 0; i < n; ++i)
    if (IsEntryIncluded(doc, run.sectionIndex, section->GetEntry(i), run.options))
      run.included.push_back(section->GetEntry(i));

  // Each pass returns false only when the user cancelled, and the passes after it are then
  // skipped. Files already written are left as they are.
  if (!ExportSectionHTML(doc, section, run)) return false;
  if (!ExportReferences(doc, section, run)) return false;
  if (!ExportSearchIndex(doc, section, run)) return false;
  if (!ExportFullText(doc, section, run)) return false;
  if ((Options.bIsTermDocument || Options.bGenerateTableList) && !ExportEntryList(doc, section, run)) return false;
  if (Options.bGenerateTableReverseIndex) ExportReverseIndex();
  tcLog::LogStr("ExportSection: SUCCESS");
  return true;
}

bool tcOnlineExporter::ExportSectionHTML(tcDocument* doc, tcLanguage* section, tcOnlineSectionRun& run) {
  // One generator serves all entries and configurations. It is emptied before each entry, while
  // its settings stay.
  tcOnlineGenerator gen(Options);
  gen.SetCSSClassMode(Options.bUseCSS);
  // Only a pointer is kept, so IDs added to EntryIDMap during the loop are seen by later links.
  gen.SetEntryIDMap(&EntryIDMap);
  if (doc->GetDictionary()) gen.SetMediaFolder(doc->GetDictionary()->GetSoundPath());
  for (const SLinkRule& r : Options.LinkRules) gen.AddLinkRule(r);
  // Lives to the end of the method, so the colour also returns when the user cancels in mid-loop.
  tcColourGuard colour(doc->GetCurrentStyles());
  const int n = section->GetNumEntries();
  const bool termbase = tIsTermDocument(doc);
  for (uint32_t v = 0; v < NumLanguageConfigs; ++v) {
    const std::wstring name = Options.LanguageConfigs.empty() ? std::wstring() : std::to_wstring(v);
    const std::string label = EntryTableLabel(v);
    kwLog(L"******>> Entries: Language configuration %u (%ls)", v, name.c_str());
    // A fresh copy for each configuration, so that nothing of the one before carries over. Without
    // any configuration the run's own language settings stay in force.
    SExportOptions options = run.options;
    if (v < Options.LanguageConfigs.size()) {
      options.mapSections[0].LSMap = Options.LanguageConfigs[v].first;
      options.mapSections[0].nReferenceLabelSet = Options.LanguageConfigs[v].second;
      options.LSMap = Options.LanguageConfigs[v].first;
    }
    kwLog(L"Entries(%d)", n);
    Output.StartNextFile();
    for (int k = 0; k < n; ++k) {
      // Called before the entry is tested, so entries left out also count and the position agrees
      // with the total set in ExportSection.
      if (!run.Step(loc::TrFill("ONLINE_PROGRESS_ENTRIES",
                                {std::to_wstring(v + 1), std::to_wstring(NumLanguageConfigs),
                                 std::to_wstring(k + 1), std::to_wstring(n), L"0"})))
        return false;
      tcEntry* entry = section->GetEntry(k);
      if (!IsEntryIncluded(doc, run.sectionIndex, entry, options)) continue;
      tcOnlineExport exporter;
      gen.Clear();
      // No stream is given: the HTML gathers in gen and is fetched from there.
      exporter.Init(doc, (wxOutputStream*)nullptr, options, &gen);
      exporter.SetLanguage(run.sectionIndex);
      exporter.WriteArticle(entry);
      std::wstring html = tFromUTF8(gen.GetOutput());
      // Line breaks are deleted, not turned into spaces, so the HTML adds none to the INSERT
      // statement.
      html.erase(std::remove_if(html.begin(), html.end(), [](wchar_t c) { return c == L'\n' || c == L'\r'; }),
                 html.end());
      // The HTML is escaped here, while EntryTitle returns its text already escaped.
      Output.Printf("INSERT INTO `%se%s` VALUES (%u,'%s','%s');", TablePrefixUTF8.c_str(), label.c_str(),
                    PublishedID(entry->GetID()), tToUTF8(EscapeSQLText(html)).c_str(),
                    tToUTF8(EntryTitle(doc, entry, termbase)).c_str());
    }
  }
  return true;
}

bool tcOnlineExporter::ExportReferences(tcDocument* doc, tcLanguage* section, tcOnlineSectionRun& run) {
  (void)doc;
  Output.StartNextFile();
  if (!Options.bGenerateTableRefs) return true;
  const std::set<const tcEntry*> included(run.included.begin(), run.included.end());
  // A reference from a to b gives (a, b) from a's references and (b, a)
  // from b's referrers: both come from one scan of the references.
  std::set<std::pair<uint32_t, uint32_t>> pairs;
  const int n = section->GetNumEntries();
  for (int k = 0; k < n; ++k) {
    if (!run.Step(Fmt("ONLINE_PROGRESS_REFERENCES", k + 1, n))) return false;
    const tcEntry* entry = section->GetEntry(k);
    if (!included.count(entry)) continue;
    std::vector<tcNode*> refs;
    entry->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
    for (const tcNode* r : refs) {
      const tcReferences* refNode = static_cast<const tcReferences*>(r);
      for (int i = 0; i < refNode->GetNumRefEntries(); ++i) {
        const tcEntry* target = refNode->GetRefEntry(i);
        // Both ends must be included entries of this section, so a reference into another section
        // gives no pair.
        if (!target || !included.count(target)) continue;
        // If 5 refers to 9, the pairs are (5, 9) and (9, 5). The set keeps each pair once, however
        // often the two refer to each other; an entry that refers to itself gives a single pair.
        pairs.insert({entry->GetID(), target->GetID()});
        pairs.insert({target->GetID(), entry->GetID()});
      }
    }
  }
  Output.StartNextFile();
  tcLog::LogStr("References - write");
  const std::string head = "INSERT INTO " + GetQuotedTableName("r") + " VALUES(";
  for (const auto& pr : pairs) {
    // Pairs whose ends have no published ID are left out.
    auto a = EntryIDMap.find(pr.first), b = EntryIDMap.find(pr.second);
    if (a == EntryIDMap.end() || b == EntryIDMap.end()) continue;
    Output.WriteRaw(head + std::to_string(a->second) + "," + std::to_string(b->second) + ");\n");
  }
  return true;
}

bool tcOnlineExporter::ExportSearchIndex(tcDocument* doc, tcLanguage* section, tcOnlineSectionRun& run) {
  tcStopWordSet stopWords;
  std::vector<std::wstring> words;
  // The list is separated by commas, with the double quote as quoting character. Empty items are
  // skipped.
  tStrTok(Options.sStopWords, words, L",", L'"');
  for (const std::wstring& w : words)
    if (!w.empty()) stopWords.insert(w);
  tcLog::LogStr("Forward search index - generate");
  tcStopWatch watch;
  Output.StartNextFile();
  const std::string head = "INSERT INTO " + GetQuotedTableName("i") + " VALUES";
  const tcDTD* dtd = doc->GetDTD();
  std::vector<std::pair<tcElement*, tcAttribute*>> headwords;
  if (tIsTermDocument(doc)) {
    headwords = Pairs(dtd, SpecialDescs(doc, SPECIAL_TERM_TERM));
  } else {
    // A field that is both this pair and a lemma sign is read twice, which does no harm: the key
    // set drops keys that are equal in every member.
    headwords = Pairs(dtd, {tcAttributeDesc(4, 1)});
    for (const auto& pa : Pairs(dtd, SpecialDescs(doc, SPECIAL_LEX_LEMMASIGN))) headwords.push_back(pa);
  }
  // What the running text leaves out: the attributes excluded in the settings, then the hidden
  // ones not already among them. The headword loop below tests run.hidden alone.
  std::vector<const tcAttribute*> excluded(Options.ExcludedAttributes.begin(), Options.ExcludedAttributes.end());
  for (const tcAttribute* a : run.hidden)
    if (!Options.ExcludedAttributes.count(a)) excluded.push_back(a);
  std::string batch;
  batch.reserve(400);
  // Gathers rows into INSERT statements of fewer than 400 bytes. With a head of 30, a batch of 340
  // and a row of 40, the statement would take 30 + 340 + 1 + 40 + 1 = 412, so the batch is written
  // and the row starts the next one. A row too long by itself is never split: with an empty batch
  // it is written at once, otherwise it waits as the next batch and is written alone.
  auto add = [&](const std::string& row) {
    std::string candidate = head + (batch.empty() ? "" : batch + ",") + row + ";";
    if (candidate.size() < 400) {
      if (!batch.empty()) batch += ",";
      batch += row;
      return;
    }
    std::string rest = row;
    if (batch.empty()) {
      batch = row;
      rest.clear();
    }
    Output.WriteRaw(head + batch + ";\n");
    batch = rest;
  };
  const int n = section->GetNumEntries();
  const std::set<const tcEntry*> included(run.included.begin(), run.included.end());
  tcSearchKeySet keys;
  for (int j = 0; j < n; ++j) {
    if (!run.Step(Fmt("ONLINE_PROGRESS_FORWARD_INDEX", j + 1, n))) return false;
    tcEntry* entry = section->GetEntry(j);
    if (!included.count(entry)) continue;
    // Emptied for each entry, so duplicates are dropped within an entry and memory use doesn't
    // grow with the section.
    keys.clear();
    const int32_t title = EntryTitleID(entry);
    for (const auto& pa : headwords) {
      if (std::find(run.hidden.begin(), run.hidden.end(), pa.second) != run.hidden.end()) continue;
      std::vector<tcNode*> nodes;
      entry->FindDescendantsOfElementType(pa.first->GetID(), nodes);
      for (const tcNode* node : nodes)
        AddSearchKeys(doc, entry, title, node, pa.second, node->GetAttributeDisplayAsString(pa.second), keys,
                      Options, stopWords, true);
    }
    // The whole entry as text, for keys with frequency scores. Headwords have had their own keys
    // above, so a word can occur with both kinds of score.
    const std::wstring text = tEntryToFormattedText(section, entry, &excluded, true);
    if (!text.empty()) AddSearchKeys(doc, entry, title, nullptr, nullptr, text, keys, Options, stopWords, false);
    // The order of SearchKey puts the highest scores of the entry first.
    for (const SearchKey& key : keys) {
      if (key.sWord.empty()) continue;
      char numbers[96];
      // Two unsigned and two signed 32-bit numbers with their punctuation take at most 48
      // characters, so the buffer can't cut them off.
      std::snprintf(numbers, sizeof numbers, "',%u,%d,%d,%u)", PublishedID(key.nEntryID), key.nScore, key.nTitleID,
                    key.nNodeID);
      // Cut first, then escaped. The other way round, the cut could fall between the two halves of
      // a doubled quote, and the doubled characters would count towards a length that the column
      // measures without them.
      add("('" + tToUTF8(EscapeSQLText(tStrLeft(key.sWord, kKeyColumnLength))) + numbers);
    }
  }
  // The batch runs on from entry to entry, so the last rows are still waiting here.
  if (!batch.empty()) Output.WriteRaw(head + batch + ";\n");
  kwLog(L"TIME:GENERATE_INDEX:%d ms", (int)watch.Time());
  return true;
}

bool tcOnlineExporter::ExportFullText(tcDocument* doc, tcLanguage* section, tcOnlineSectionRun& run) {
  (void)doc;
  tcLog::LogStr("Generating full-text index");
  Output.StartNextFile();
  if (!Options.bGenerateTableFullText) return true;
  const std::string head = "INSERT INTO " + GetQuotedTableName("f") + " VALUES(";
  const int n = section->GetNumEntries();
  const std::set<const tcEntry*> included(run.included.begin(), run.included.end());
  for (int j = 0; j < n; ++j) {
    if (!run.Step(Fmt("ONLINE_PROGRESS_FULL_INDEX", j + 1, n))) return false;
    tcEntry* entry = section->GetEntry(j);
    if (!included.count(entry)) continue;
    // Only hidden fields are left out; the attributes excluded in the settings apply to the search
    // index, not to this text.
    const std::wstring text = tEntryToFormattedText(section, entry, &run.hidden, true);
    if (text.empty()) continue;
    Output.WriteRaw(head);
    // Normalising comes before escaping because it rewrites punctuation and would undo the
    // escapes.
    Output.Printf("%u,'%s',%d);", PublishedID(entry->GetID()),
                  tToUTF8(EscapeSQLText(tNormaliseFullText(text))).c_str(), CurrentTitleID);
  }
  Output.StartNextFile();
  return true;
}

bool tcOnlineExporter::ExportEntryList(tcDocument* doc, tcLanguage* section, tcOnlineSectionRun& run) {
  const std::string head = "INSERT INTO " + GetQuotedTableName("l") + " VALUES(";
  // A reference, so that the increments in write change the member itself.
  uint32_t& counter = NextListRow;
  const int n = section->GetNumEntries();
  const std::set<const tcEntry*> included(run.included.begin(), run.included.end());
  // Gives the included entries in section order, or false on cancel. It reports run.position
  // without advancing it, because the progress total has no share for the list.
  auto collect = [&](std::vector<tcEntry*>& out) {
    for (int k = 0; k < n; ++k) {
      if (run.progress->ShouldUpdate() && !run.progress->Update(run.position, Fmt("ONLINE_PROGRESS_ENTRY_LIST", k + 1, n)))
        return false;
      if (run.progress->IsCancelled()) return false;
      if (included.count(section->GetEntry(k))) out.push_back(section->GetEntry(k));
    }
    return true;
  };
  auto write = [&](const std::vector<std::pair<std::wstring, tcEntry*>>& items, int listNumber) {
    for (const auto& item : items) {
      Output.WriteRaw(head);
      Output.Printf("%u,%u,%d,'%s',%d);", counter++, PublishedID(item.second->GetID()), listNumber,
                    tToUTF8(EscapeSQLText(tStrLeft(item.first, kKeyColumnLength))).c_str(), EntryTitleID(item.second));
    }
  };
  const auto pairs = Pairs(doc->GetDTD(), SpecialDescs(doc, SPECIAL_TERM_TERM));
  // Decided by the term fields the DTD describes, not by Options.bIsTermDocument. If none of them
  // can be resolved, the loop is empty and no list is written.
  if (!SpecialDescs(doc, SPECIAL_TERM_TERM).empty()) {
    int listNumber = 0;
    for (const auto& pa : pairs) {
      // Hidden fields are counted too, so a field's number doesn't depend on who publishes: with
      // the second of three hidden, the rows carry list numbers 1 and 3.
      ++listNumber;
      // A term field the publisher may not see lists nothing.
      const bool hidden = tFieldHiddenFromUser(doc, pa.first, pa.second);
      Output.StartNextFile();
      std::vector<tcEntry*> entries;
      if (!collect(entries)) return false;
      std::vector<std::pair<std::wstring, tcEntry*>> items;
      for (tcEntry* e : entries) {
        if (hidden) break;
        std::vector<tcNode*> nodes;
        e->FindDescendantsOfElementType(pa.first->GetID(), nodes);
        for (const tcNode* node : nodes) {
          const std::wstring v = node->GetAttributeDisplayAsString(pa.second);
          // One row per filled term, so an entry with two terms in this field is listed twice.
          if (!v.empty()) items.push_back({v, e});
        }
      }
      // Sorted by the section's own comparison. The sort is stable, so terms that compare equal
      // stay in section order.
      std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        return section->CmpLemmaSignsSS(a.first, b.first) < 0;
      });
      write(items, listNumber);
    }
    return true;
  }
  // Without term fields there is one list per section, left unsorted in the order of its entries.
  std::vector<tcEntry*> entries;
  if (!collect(entries)) return false;
  std::vector<std::pair<std::wstring, tcEntry*>> items;
  // An entry whose headword the publisher may not see is listed by none.
  for (tcEntry* e : entries)
    if (tFoundByHeadwordShownToUser(e)) items.push_back({tHeadwordShownToUser(e), e});
  Output.StartNextFile();
  // The section index counts from 0 and list numbers from 1, so the first section is list 1.
  write(items, run.sectionIndex + 1);
  return true;
}

void tcOnlineExporter::ExportReverseIndex() {
  tcLog::LogStr("Inverse search index - write");
  // Nothing adds reverse-index records yet, so no row is written.
  Output.StartNextFile();
}

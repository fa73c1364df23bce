#include "network/ServerSearch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_set>

#include "common/HtmlPages.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/base/JsonWrite.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/search/NodeCondition.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/search/Search.h"
#include "fendcore/styles/Styles.h"
#include "network/DocServerMethods.h"
#include "fendcore/model/FieldRights.h"
#include "network/FieldRights.h"
#include "network/ServerLog.h"

// ---------------------------------------------------------------- mask conditions

tcMaskConditionElement::tcMaskConditionElement(tcElement* element) : m_pElement(element) {}

bool tcMaskConditionElement::NodeMatches(tcNode* node) {
  return node && node->GetElement() && node->GetElement() == m_pElement;
}

std::wstring tcMaskConditionElement::GetCondName() {
  return L"ELEM:" + (m_pElement ? m_pElement->GetName() : std::wstring());
}

// Collects the elements whose Status counts: the entry element, which has id 4, and in a term
// document the elements of its languages, each only if it has a Status attribute. Without a
// document the set stays empty and nothing is masked.
tcMaskConditionUnapproved::tcMaskConditionUnapproved(tcDocument* doc) {
  if (!doc) return;
  tcElement* entry = doc->GetDTD()->GetElementByID(4);
  if (entry && entry->FindAttributeByName(L"Status")) m_Elements.insert(entry);
  if (tIsTermDocument(doc))
    if (tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false))
      for (const tcAttributeDesc& d : terms->aDesc) {
        tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
        if (e && e->FindAttributeByName(L"Status")) m_Elements.insert(e);
      }
}

bool tcMaskConditionUnapproved::NodeMatches(tcNode* node) {
  if (!node || !node->GetElement() || !m_Elements.count(node->GetElement())) return false;
  tcAttribute* status = node->GetElement()->FindAttributeByName(L"Status");
  // Every display text but "Approved" counts as unapproved, an empty one included.
  return !status || node->GetAttributeDisplayAsString(status) != L"Approved";
}

std::wstring tcMaskConditionUnapproved::GetCondName() { return L"tcMaskConditionUnapproved"; }

// ---------------------------------------------------------------- helpers

namespace {

struct tsTermLanguage {
  tcElement* element = nullptr;
  tcAttribute* attribute = nullptr;
};

std::vector<tsTermLanguage> TermLanguages(tcDocument* doc) {
  std::vector<tsTermLanguage> out;
  if (!tIsTermDocument(doc)) return out;
  tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  if (!terms) return out;
  // Keeps a place for each description, even one whose element is missing: the position in the
  // list is the number in the request's switches, so Include2 and Show2 mean the third
  // description. Leaving out a gap would shift all later ones.
  for (const tcAttributeDesc& d : terms->aDesc) {
    tsTermLanguage t;
    t.element = doc->GetDTD()->GetElementByID(d.element_id);
    t.attribute = t.element ? t.element->FindAttributeByID(d.attr_id) : nullptr;
    out.push_back(t);
  }
  return out;
}

// The entry as the reader may see it: without the fields its limits hide.
bool Render(std::string& html, const tcEntry* entry, const tcFieldLimits& limits,
            std::vector<tsHighlight>* highlights, const tcNodeConditionSet* masks, bool expandTildes,
            const tcStyles* styles) {
  return tService<tiDocServerServices>().RenderEntry(html, entry, highlights, masks, expandTildes, styles,
                                                     limits.HiddenFields());
}

// "AttributeValue|Element/Attribute|ItemID" on a multi-value list attribute.
std::unique_ptr<tcFilterAttrListItem> ParseFilter(tcDocument* doc, const std::wstring& text) {
  if (text.empty()) return nullptr;
  // "AttributeValue|Term/Language|17" filters on one item, with the id read from "17", of Term's
  // attribute Language. Text that does not have this form, or names something other than a list
  // attribute with a list, gives null, and Find then filters nothing.
  std::vector<std::wstring> parts = tcStrTok::StrTokFast(text, L'|');
  if (parts.size() < 3 || parts[0] != L"AttributeValue") return nullptr;
  std::vector<std::wstring> names = tcStrTok::StrTokFast(parts[1], L'/');
  if (names.size() < 2) return nullptr;
  tcElement* e = doc->GetDTD()->FindElementByName(names[0]);
  tcAttribute* a = e ? e->FindAttributeByName(names[1]) : nullptr;
  if (!a || (a->GetType() != ATTR_LISTN && a->GetType() != ATTR_LISTNS) || !a->GetList()) return nullptr;
  return std::unique_ptr<tcFilterAttrListItem>(new tcFilterAttrListItem(e, a, (uint32_t)tStringToID(parts[2])));
}

// Moves the included languages' term lines to the front of the entry
// element's output order in a private copy of the style set.
std::unique_ptr<tcStyles> ReorderedStyles(tcDocument* doc, const std::vector<tcElement*>& included,
                                          const std::vector<tcElement*>& excluded) {
  if (included.empty() || !doc->GetCurrentStyles()) return nullptr;
  std::unique_ptr<tcStyles> copy(doc->GetCurrentStyles()->Clone(doc->GetCurrentStyles()->GetName()));
  copy->SetDTD(doc->GetDTD());
  tcElementOrderItems* items = copy->GetOrder().GetOrderElement(4);
  if (!items) return copy;
  auto isLanguage = [&](int32_t id) {
    for (auto* list : {&included, &excluded})
      for (tcElement* e : *list)
        if ((int32_t)e->GetID() == id) return true;
    return false;
  };
  // The first place held by any language, included or not; the items before it stay where they
  // are.
  int p = -1;
  for (int i = 0; i < items->GetNumOrderItems(); ++i) {
    tcOrderItem* it = items->GetOrderItem(i);
    if (it->GetType() == ORDER_ELEMENT && isLanguage(static_cast<tcOrderElement*>(it)->GetElementID())) {
      p = i;
      break;
    }
  }
  if (p < 0) return copy;
  for (size_t j = 0; j < included.size(); ++j) {
    int at = items->FindIndexElement((int32_t)included[j]->GetID());
    if (at < 0) continue;
    // Carries the item up one place at a time, so the others keep their order. With X A B C, where
    // B and C are included, p is 1: B goes to 1, giving X B A C, then C to 2, giving X B C A.
    for (int k = at; k > p + (int)j; --k) items->SwopItems(k, k - 1);
  }
  return copy;
}

}  // namespace

// ---------------------------------------------------------------- "Search"

namespace {

// What the pages show for an entry found that the server could not load.
std::string EntryNotLoadedHTML() {
  return "<p><i>" + tEscapeHTMLUTF8(loc::Tr("SERVER_PAGE_ENTRY_NOT_LOADED")) + "</i></p>";
}

// Every entry of the document read in, so that the search sees them all;
// those that could not be go into failed.
bool LoadEveryEntry(tcDocument* doc, std::unordered_set<uint32_t>& failed) {
  std::vector<uint32_t> all;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i)
        if (tcEntry* e = doc->GetSection(s)->GetEntry(i)) all.push_back(e->GetID());
  }
  return tServerEnsureLoaded(doc, all, &failed);
}

// One search of the served document, under its read lock: the conditions
// the request's switches set, the entries found (exact hits first, then
// the others by their score) and those sent, rendered.
class tcServerSearchRun {
 public:
  tcServerSearchRun(tcDocument* doc, const tcFieldLimits& limits, const tsServerSearchRequest& request,
                    const std::wstring& query)
      : m_pDoc(doc), m_Limits(limits), m_Request(request), m_sQuery(query), m_Languages(TermLanguages(doc)) {
    m_Context.bAllHits = true;
    m_Context.bCaseSensitive = request.caseSensitive;
    m_Context.bWholeWordOnly = request.wholeWordOnly;
    m_Context.bLists = false;
    m_Context.bRegEx = false;
    std::vector<tcElement*> included, excluded;
    for (size_t i = 0; i < m_Languages.size(); ++i) {
      if (!m_Languages[i].element) continue;
      if (SwitchOn(L"Include" + std::to_wstring(i))) {
        included.push_back(m_Languages[i].element);
      } else {
        excluded.push_back(m_Languages[i].element);
        m_Context.aMaskConditions.push_back(Own(new tcMaskConditionElement(m_Languages[i].element)));
      }
    }
    // A private copy of the output order: other readers see the document's.
    m_pStyles = ReorderedStyles(doc, included, excluded);
    if (!request.showUnapproved) {
      m_RenderMasks.AddCondition(Own(new tcMaskConditionUnapproved(doc)));
      m_Context.aMaskConditions.push_back(Own(new tcMaskConditionUnapproved(doc)));
    }
    m_pFilter = ParseFilter(doc, request.filter);
    // A filter by a field the caller may not see finds nothing, as if the
    // field were empty: which entries hold an item of it is not his to
    // learn.
    m_bFilterHidden = m_pFilter && m_Limits.Hidden(m_pFilter->m_pElement->GetID(), m_pFilter->m_pAttr->GetID());
    // The caller's limits judge the filter's field, not the rights of the
    // user at the server's window.
    if (m_pFilter)
      m_pFilter->m_fHidden = [&limits = m_Limits](const tcElement* e, const tcAttribute* a) {
        return limits.Hidden(e->GetID(), a->GetID());
      };
    m_Hidden.assign(m_Languages.size(), false);
  }

  // The hits first, without their HTML: only the ones sent are rendered.
  void Find(tcIO* io, const std::unordered_set<uint32_t>& failed) {
    if (m_bFilterHidden) return;
    std::vector<tsSearchResult> hits;
    for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
      tcLanguage* section = m_pDoc->GetSection(s);
      for (int i = 0; i < section->GetNumEntries(); ++i) {
        tcEntry* entry = section->GetEntry(i);
        if (!entry) continue;
        if (failed.count(entry->GetID()) || (io && !io->IsNodeLoaded(entry))) {
          // Not its headword alone, as if it were all the entry holds.
          ++m_nNotLoaded;
          continue;
        }
        if (m_pFilter && !m_pFilter->Pass(entry, nullptr)) continue;
        if (!HitsOf(entry, hits)) continue;
        tsServerSearchHit record = RecordOf(entry, hits);
        MaskLanguagesNotShown();
        (record.exact ? m_FoundExact : m_FoundInexact).push_back(tsFound{entry, record});
      }
    }
    std::stable_sort(m_FoundInexact.begin(), m_FoundInexact.end(),
                     [](const tsFound& a, const tsFound& b) { return a.record.score > b.record.score; });
  }

  // Exact hits first, then the best of the others, as many as one reply
  // carries; true when some were left out.
  bool RenderSent(std::vector<tsServerSearchHit>& exact, std::vector<tsServerSearchHit>& inexact) {
    size_t htmlBytes = 0;
    std::vector<tsSearchResult> hits;
    for (std::vector<tsFound>* found : {&m_FoundExact, &m_FoundInexact}) {
      for (tsFound& f : *found) {
        // Both limits are tested before an entry, so the last one may carry the HTML past its
        // limit, and true means that at least one entry found was not sent.
        if (m_nSent >= kMaxSearchResults || htmlBytes >= kMaxSearchHTMLBytes) return true;
        // Searched again for the highlights, so that Find need not hold the hits of entries that
        // are never sent.
        HitsOf(f.entry, hits);
        std::vector<tsHighlight> highlights;
        for (const tsSearchResult& hit : hits) highlights.push_back(tSearchHitHighlight(hit));
        std::string html;
        Render(html, f.entry, m_Limits, &highlights, &m_RenderMasks, true, m_pStyles.get());
        htmlBytes += html.size();
        ++m_nSent;
        f.record.html = tFromUTF8(html);
        (f.record.exact ? exact : inexact).push_back(std::move(f.record));
      }
    }
    return false;
  }

  size_t NumFound() const { return m_FoundExact.size() + m_FoundInexact.size(); }
  size_t NumNotLoaded() const { return m_nNotLoaded; }
  size_t NumSent() const { return m_nSent; }

 private:
  struct tsFound {
    tcEntry* entry;
    tsServerSearchHit record;
  };

  // The condition lists take plain pointers; m_Owned keeps the objects alive as long as the run.
  tcNodeConditionTest* Own(tcNodeConditionTest* c) {
    m_Owned.emplace_back(c);
    return c;
  }
  // A switch the request does not name is on.
  bool SwitchOn(const std::wstring& name) const {
    auto it = m_Request.switches.find(name);
    return it == m_Request.switches.end() || it->second;
  }
  // The entry's hits in fields the user may see; false without any.
  bool HitsOf(tcEntry* entry, std::vector<tsSearchResult>& hits) {
    hits.clear();
    if (!tSearch(m_sQuery, entry, hits, m_Context)) return false;
    // Has to come before the test for emptiness: an entry found only in hidden fields counts as
    // not found.
    m_Limits.DropHiddenHits(hits);
    return !hits.empty();
  }
  // Exact (score 100) where a hit is a whole term, else 90 where one is in
  // a term; 0 elsewhere.
  tsServerSearchHit RecordOf(tcEntry* entry, const std::vector<tsSearchResult>& hits) const {
    tsServerSearchHit record;
    record.idEntry = entry->GetID();
    for (const tsSearchResult& hit : hits) {
      for (const tsTermLanguage& t : m_Languages) {
        if (!t.element || !t.attribute || !hit.pNode || hit.pNode->GetElement() != t.element ||
            hit.pAttr != t.attribute)
          continue;
        // For the query "house", the term "house" has a hit at 0 of length 5, the whole of it, and
        // is exact with 100; in "greenhouse" the hit starts at 5 and gives 90.
        if (hit.nStart == 0 && hit.nLength == (int)hit.pNode->GetAttributeDisplayAsString(t.attribute).size()) {
          record.exact = true;
          record.score = 100;
          // Ends only the loop over the languages. Later hits are still looked at, and the test of
          // exact below keeps them from lowering 100 to 90.
          break;
        }
        if (!record.exact) record.score = 90;
      }
    }
    return record;
  }
  // The languages the request's "Show<n>" switches turn off, masked in
  // the rendering.
  void MaskLanguagesNotShown() {
    for (size_t m = 0; m < m_Languages.size(); ++m) {
      auto it = m_Request.switches.find(L"Show" + std::to_wstring(m));
      if (!m_Hidden[m] && m_Languages[m].element && it != m_Request.switches.end() && !it->second) {
        m_Hidden[m] = true;
        m_RenderMasks.AddCondition(Own(new tcMaskConditionElement(m_Languages[m].element)));
      }
    }
  }

  tcDocument* m_pDoc;
  const tcFieldLimits& m_Limits;
  const tsServerSearchRequest& m_Request;
  const std::wstring& m_sQuery;
  const std::vector<tsTermLanguage> m_Languages;
  tsSearchContext m_Context;
  std::vector<std::unique_ptr<tcNodeConditionTest>> m_Owned;
  std::unique_ptr<tcStyles> m_pStyles;
  tcNodeConditionSet m_RenderMasks;
  std::unique_ptr<tcFilterAttrListItem> m_pFilter;
  bool m_bFilterHidden = false;
  std::vector<bool> m_Hidden;
  std::vector<tsFound> m_FoundExact, m_FoundInexact;
  size_t m_nSent = 0;
  size_t m_nNotLoaded = 0;
};

}  // namespace

bool tcPlovServer::Search(const std::wstring& sessionID, const tsServerSearchRequest& request, std::wstring& query,
                          std::vector<tsServerSearchHit>& exact, std::vector<tsServerSearchHit>& inexact,
                          bool* truncated, size_t* notLoaded) {
  if (truncated) *truncated = false;
  if (notLoaded) *notLoaded = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return false;
  if (!ReadAllowed(doc, sessionID, false)) return false;
  std::unordered_set<uint32_t> failed;
  if (!LoadEveryEntry(doc, failed))
    tServerLog(L"WARNING: SEARCH: %u entries could not be loaded and are not searched", (unsigned)failed.size());
  tcIO* io = tDocumentIO(doc);
  tcReadersWriterReadLock lock(doc->GetLock());
  // Fields the user may not see neither find an entry nor show in it.
  const tcFieldLimits limits = FieldLimits(doc, sessionID);
  query = request.query;
  tStrTrim(query);
  tcServerSearchRun run(doc, limits, request, query);
  auto started = std::chrono::steady_clock::now();
  run.Find(io, failed);
  const bool full = run.RenderSent(exact, inexact);
  if (truncated) *truncated = full;
  if (notLoaded) *notLoaded = run.NumNotLoaded();
  long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  tServerLog(L"SEARCH[%ls]:TOOK:%lldms%ls", tServerLogCut(query).c_str(), ms,
             full ? (L" (" + std::to_wstring(run.NumFound()) + L" found, " + std::to_wstring(run.NumSent()) +
                     L" sent)").c_str()
                  : L"");
  return true;
}

std::wstring tcPlovServer::SearchByID(const std::wstring& sessionID, uint32_t id) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return std::wstring();
  if (!SearchByIDAllowed(doc, sessionID)) return std::wstring();
  if (!id) return std::wstring();
  if (!tServerEnsureLoaded(doc, {id})) return std::wstring();
  tcReadersWriterReadLock lock(doc->GetLock());
  tcEntry* entry = tServerFindEntry(doc, id);
  std::string html;
  if (!entry || !Render(html, entry, FieldLimits(doc, sessionID), nullptr, nullptr, false, nullptr))
    return std::wstring();
  return tFromUTF8(html);
}

// ---------------------------------------------------------------- method handlers

namespace {

void SearchMethod(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  tsServerSearchRequest request;
  request.query = tPTreeGetString(p, L"SearchQuery", L"");
  request.caseSensitive = tPTreeGetBool(p, L"CaseSensitive", false);
  request.wholeWordOnly = tPTreeGetBool(p, L"WholeWordOnly", false);
  request.showUnapproved = tPTreeGetBool(p, L"ShowUnapproved", false);
  request.filter = tPTreeGetString(p, L"Filter", L"");
  for (int i = 0; i <= 10; ++i)
    for (const wchar_t* kind : {L"Include", L"Show"}) {
      std::wstring name = kind + std::to_wstring(i);
      request.switches[name] = tPTreeGetBool(p, name, true);
    }
  std::wstring query;
  std::vector<tsServerSearchHit> exact, inexact;
  bool truncated = false;
  size_t notLoaded = 0;
  if (!m->m_pPlovServer->Search(tRequestSessionID(p), request, query, exact, inexact, &truncated, &notLoaded)) {
    tPutReadRefusal(*m->m_pPlovServer, tRequestSessionID(p), false, result);
    return;
  }
  // The counts are those of the lists sent; "truncated" says more were found.
  result.put(L"num_matches", std::to_wstring(exact.size() + inexact.size()));
  result.put(L"num_matches_exact", std::to_wstring(exact.size()));
  result.put(L"num_matches_inexact", std::to_wstring(inexact.size()));
  if (truncated) result.put(L"truncated", L"true");
  // The entries the server could not load were not searched.
  if (notLoaded) result.put(L"notloaded", std::to_wstring(notLoaded));
  auto list = [](const std::vector<tsServerSearchHit>& hits) {
    tcPTree out;
    for (const tsServerSearchHit& h : hits) {
      tcPTree item;
      item.put(L"HTML", h.html);
      item.put(L"idEntry", std::to_wstring(h.idEntry));
      out.push_back(std::make_pair(std::wstring(), item));
    }
    return out;
  };
  result.add_child(L"matches_exact", list(exact));
  result.add_child(L"matches_inexact", list(inexact));
}

void SearchByIDMethod(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  uint32_t id = (uint32_t)tStringToID(tPTreeRequire(p, L"id").data());
  std::wstring html = m->m_pPlovServer->SearchByID(tRequestSessionID(p), id);
  if (!html.empty())
    result.put(L"entryhtml", html);
  else if (const std::wstring why = m->m_pPlovServer->SearchByIDRefusal(tRequestSessionID(p)); !why.empty())
    result.put(L"refused", why);
}

// ---------------------------------------------------------------- pages

class tcServerRequestHandlerJSONSearch : public tcServerRequestHandler {
 public:
  explicit tcServerRequestHandlerJSONSearch(tcServerMethodMap* map) : m_pMap(map) {}
  bool handleRequest(const tsServerRequest& request, tcServerResponse* response) override {
    response->SetChunked(false);
    response->SetContentType("application/json");
    std::ostream& out = response->GetStream();
    const tcServedUse served(*m_pMap->m_pPlovServer);
    tcDocument* doc = served.Document();
    if (!doc) return out << "{}", true;
    const std::string& uri = request.target;
    std::string text;
    if (uri.compare(0, 4, "/?j=") == 0) {
      if (!tURLDecode(uri.substr(4), text)) return out << "{}", true;
    } else if (uri.compare(0, 11, "/search/?q=") == 0) {
      if (!tURLDecode(uri.substr(11), text)) return out << "{}", true;
    } else if (uri.compare(0, 8, "/search/") == 0) {
      text = uri.substr(8);
    } else {
      return out << "{}", true;
    }
    // The request carries the session id: only what was asked is logged.
    tcPTree d;
    if (tReadJSONTree(text, d, tRequestJSONLimits()) != teJSONRead::Ok || d.empty()) return out << "{}", true;
    auto q = d.find(L"query");
    if (q == d.not_found() || !q->second.empty()) return out << "{}", true;
    std::wstring query = q->second.data();
    kwLog(L"sQuery string:%ls", tServerLogCut(query).c_str());
    if (query.empty()) return out << "{}", true;
    std::wstring session = tRequestSessionID(&request, d);
    bool unread = false;
    if (!m_pMap->m_pPlovServer->ReadAllowed(doc, session, false, &unread)) {
      // Refused for the users the server could not read, it says so as the
      // methods' refusals do ("refused"); otherwise the empty object.
      if (!unread) return out << "{}", true;
      tcJSONWriter why;
      why.StartObject();
      why.Key(L"refused");
      why.String(loc::Tr("SERVER_USERS_UNREAD"));
      why.EndObject();
      return out << why.Utf8Text(), true;
    }
    tcFieldLimits limits;

    // By id: the entries are found again after the load, under another lock.
    std::vector<uint32_t> found;
    {
      tcReadersWriterReadLock lock(doc->GetLock());
      kwLog(L"Search");
      limits = m_pMap->m_pPlovServer->FieldLimits(doc, session);
      std::unordered_set<uint32_t> seen;
      // By headword first: not one the user may not see.
      for (int s = 0; s < doc->GetNumSections(); ++s)
        for (tcEntry* e : doc->GetSection(s)->FindEntries(query))
          if (!limits.HeadwordHidden(e) && seen.insert(e->GetID()).second)
            found.push_back(e->GetID());
      for (int s = 0; s < doc->GetNumSections(); ++s) {
        tcLanguage* section = doc->GetSection(s);
        tsSearchContext ctx;
        // Every hit where some are in fields the user may not see.
        ctx.bAllHits = !limits.HiddenFields().empty();
        ctx.bCaseSensitive = false;
        ctx.bWholeWordOnly = false;
        ctx.bLists = true;
        kwLog(L"Search:Searching entries:%d", section->GetNumEntries());
        for (int i = 0; i < section->GetNumEntries(); ++i) {
          tcEntry* e = section->GetEntry(i);
          std::vector<tsSearchResult> hits;
          if (!e || !tSearch(query, e, hits, ctx)) continue;
          limits.DropHiddenHits(hits);
          if (!hits.empty() && seen.insert(e->GetID()).second) {
            found.push_back(e->GetID());
            kwLog(L"Found entry: %ls", e->GetLemmaSignL().c_str());
          }
        }
      }
    }
    // As many as one reply carries, headword matches first.
    if (found.size() > kMaxSearchResults) found.resize(kMaxSearchResults);
    std::unordered_set<uint32_t> failed;
    tServerEnsureLoaded(doc, found, &failed);
    tcReadersWriterReadLock lock(doc->GetLock());
    size_t htmlBytes = 0;
    for (uint32_t id : found) {
      if (htmlBytes >= kMaxSearchHTMLBytes) break;
      tcEntry* e = tServerFindEntry(doc, id);
      if (!e) continue;  // gone meanwhile
      // Not its headword alone, shown as if it were the whole entry.
      if (failed.count(id)) {
        out << EntryNotLoadedHTML();
        continue;
      }
      std::string html;
      if (!Render(html, e, limits, nullptr, nullptr, false, nullptr)) continue;
      htmlBytes += html.size();
      out << "<div class=\"result\">" << html << "</div>";
    }
    return true;
  }

 private:
  tcServerMethodMap* m_pMap;
};

// The session a browser's page names where the request carries no
// "X-Nomyra-Session" header: the cookie "authsessionid". A session id in
// the address ("/?q=pear&authsessionid=...") is no session: browsers keep
// addresses in their history and proxies in their logs, so an id there is
// as good as told to them. It is cut off the query all the same, so the
// page neither searches for it nor shows it.
void PageSession(const tsServerRequest& request, bool hasQuery, std::string& query, tcPTree& params) {
  static const std::string kParam = "&authsessionid=";
  const size_t at = hasQuery ? query.rfind(kParam) : std::string::npos;
  if (at != std::string::npos) query.resize(at);
  if (const std::string* cookies = request.Header("cookie"))
    for (size_t from = 0; from < cookies->size();) {
      size_t end = cookies->find(';', from);
      if (end == std::string::npos) end = cookies->size();
      std::string pair = cookies->substr(from, end - from);
      pair.erase(0, pair.find_first_not_of(' '));
      if (pair.compare(0, 14, "authsessionid=") == 0) {
        params.put(L"authsessionid", tFromUTF8(pair.substr(14)));
        break;
      }
      from = end + 1;
    }
}

class tcServerRequestHandlerSearch : public tcServerRequestHandler {
 public:
  explicit tcServerRequestHandlerSearch(tcServerMethodMap* map) : m_pMap(map) {}
  // The catalogue's welcome, escaped, with the server's name linked to the
  // maker's site where it says "%ls" (after it where it does not).
  static std::string WelcomeLine() {
    const std::string link = "<a href=\"https://www.quennell.example/\">Plov/Nomyra/Dorvik Server</a>";
    const std::wstring text = loc::Tr("SERVER_PAGE_WELCOME");
    const size_t at = text.find(L"%ls");
    if (at == std::wstring::npos) return tEscapeHTMLUTF8(text) + " " + link;
    return tEscapeHTMLUTF8(text.substr(0, at)) + link + tEscapeHTMLUTF8(text.substr(at + 3));
  }
  // The entry list a visitor may read: each section's name, then the
  // labels of its entries (those whose headword he may see), escaped. The
  // entries of a termbase the server could not load are labelled by
  // nothing they hold: left out, and the page says how many were.
  static void EntryListPage(tcPlovServer& server, tcDocument* doc, const std::wstring& session, std::ostream& out) {
    std::vector<std::vector<tsEntryRow>> sections;
    size_t notLoaded = 0;
    server.EntryLists(session, sections, &notLoaded);
    if (notLoaded)
      out << "<p><i>"
          << tEscapeHTMLUTF8(loc::TrFill("SERVER_PAGE_ENTRIES_NOT_LISTED", {std::to_wstring(notLoaded)}))
          << "</i></p>";
    std::vector<std::wstring> names;
    {
      tcReadersWriterReadLock lock(doc->GetLock());
      for (int s = 0; s < doc->GetNumSections(); ++s) names.push_back(doc->GetSection(s)->GetName());
    }
    for (size_t s = 0; s < sections.size(); ++s) {
      out << "<p>" << tEscapeHTMLUTF8(s < names.size() ? names[s] : std::wstring()) << "</p><ul>";
      for (const tsEntryRow& row : sections[s])
        if (!row.label.empty()) out << "<li>" << tEscapeHTMLUTF8(row.label) << "</li>";
      out << "</ul>";
    }
  }
  static void ShowSearchForm(std::ostream& out) {
    out << "<form action=\"/\" method=\"GET\" name=\"search\">"
        << tEscapeHTMLUTF8(loc::Tr("SERVER_PAGE_SEARCH")) << "<br>\n"
        << "<input maxLength=40 size=20 name=\"q\" type=\"text\" value=\"\" id=\"search\">"
        << "</form>";
  }
  bool handleRequest(const tsServerRequest& request, tcServerResponse* response) override {
    response->SetChunked(false);
    response->SetContentType("text/html");
    std::ostream& out = response->GetStream();
    out << "<!DOCTYPE html>\n<html>\n<head>\n"
        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" >\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << tEscapeHTMLUTF8(loc::Tr("SERVER_PAGE_TITLE"))
        << "</title></head><body style=\"font-family:Arial;\">"
        << "<p><b>" << WelcomeLine() << "</b></p>";
    tcPlovServer& server = *m_pMap->m_pPlovServer;
    const tcServedUse served(server);
    tcDocument* doc = served.Document();
    std::string rest = request.target.size() > 1 ? request.target.substr(1) : std::string();
    bool hasQuery = rest.compare(0, 3, "?q=") == 0;
    std::string queryText = hasQuery ? rest.substr(3) : std::string();
    tcPTree params;
    PageSession(request, hasQuery, queryText, params);
    const std::wstring session = tRequestSessionID(&request, params);
    // The entry list is offered to a visitor who may read it (a guest only
    // where guests may list entries); one who follows its address all the
    // same is told why it is not shown.
    bool usersUnread = false;
    const bool lists = doc && server.ReadAllowed(doc, session, server.m_bGuestAllowEntryList, &usersUnread);
    if (lists) out << "<p><a href=\"/?c=entrylist\">" << tEscapeHTMLUTF8(loc::Tr("SERVER_PAGE_ENTRY_LIST")) << "</a></p>";
    const bool listPage = rest == "?c=entrylist";
    if (listPage && doc) {
      if (lists)
        EntryListPage(server, doc, session, out);
      else
        out << "<p>"
            << tEscapeHTMLUTF8(usersUnread       ? loc::Tr("SERVER_USERS_UNREAD")
                               : session.empty() ? loc::Tr("SERVER_PAGE_ENTRY_LIST_NOT_FOR_GUESTS")
                                                 : tNoSessionText(teSessionFor::Reading))
            << "</p>";
    }
    ShowSearchForm(out);
    out << "<p>";
    if (!doc) {
      out << tEscapeHTMLUTF8(loc::Tr("SERVER_PAGE_NO_DOCUMENT")) << "</p></body></html>";
      return true;
    }
    // The query as the page's own form sends it: URL-encoded ("+" for a
    // blank, "%C3%BC" for "\u00fc"); one that is not well-formed URL
    // encoding (a stray "%") is searched as it stands.
    std::string decoded;
    std::wstring query = tFromUTF8(tURLDecode(queryText, decoded) ? decoded : queryText);
    // The page repeats its address without the session id.
    const std::string shownTarget = hasQuery ? "/?q=" + queryText : request.target;
    // By id: the entries are found again after the load, under another lock.
    std::vector<std::vector<uint32_t>> perSection;
    std::vector<size_t> numFound;
    std::vector<uint32_t> toLoad;
    tcFieldLimits limits;
    // The users another session changed are read before the read lock
    // (the read needs the window's thread, which may wait for that lock).
    const bool usersRead = m_pMap->m_pPlovServer->TakeUsersChangesWhenDue(doc);
    {
      tcReadersWriterReadLock lock(doc->GetLock());
      // A document that needs a logon is read with a valid session only,
      // its name too, and shows what its user may see.
      const bool reads = usersRead && m_pMap->m_pPlovServer->ReadAllowed(doc, session, false);
      tcNode* root = doc->GetDocumentRoot();
      if (reads)
        out << "<br>"
            << tEscapeHTMLUTF8(
                   loc::TrFill("SERVER_PAGE_DOCUMENT_NAME", {root ? root->GetAttributeSByID(1) : std::wstring()}));
      out << "<br>" << tEscapeHTMLUTF8(loc::TrFill("SERVER_PAGE_URI", {tFromUTF8(shownTarget)})) << "</p>";
      if (!hasQuery) {
        out << "</body></html>";
        return true;
      }
      out << "<p>" << tEscapeHTMLUTF8(loc::Tr("SERVER_PAGE_SEARCH")) << tEscapeHTMLUTF8(query) << "</p>";
      if (!reads) {
        // Refused for the users the server could not read, the page says so.
        out << "<p>" << tEscapeHTMLUTF8(loc::Tr(usersRead ? "SERVER_PAGE_LOGON_REQUIRED" : "SERVER_USERS_UNREAD"))
            << "</p></body></html>";
        return true;
      }
      limits = m_pMap->m_pPlovServer->FieldLimits(doc, session);
      // The page shows as many entries as one reply carries; each section
      // says how many it found.
      for (int s = 0; s < doc->GetNumSections(); ++s) {
        perSection.emplace_back();
        for (tcEntry* e : doc->GetSection(s)->FindEntries(query))
          if (!limits.HeadwordHidden(e)) perSection.back().push_back(e->GetID());
        numFound.push_back(perSection.back().size());
        const size_t room = kMaxSearchResults - std::min(kMaxSearchResults, toLoad.size());
        if (perSection.back().size() > room) perSection.back().resize(room);
        toLoad.insert(toLoad.end(), perSection.back().begin(), perSection.back().end());
      }
    }
    std::unordered_set<uint32_t> failed;
    tServerEnsureLoaded(doc, toLoad, &failed);
    tcReadersWriterReadLock lock(doc->GetLock());
    size_t htmlBytes = 0;
    for (size_t s = 0; s < perSection.size(); ++s) {
      const auto& entries = perSection[s];
      out << "<p>" << tEscapeHTMLUTF8(loc::TrFill("SERVER_PAGE_RESULTS_IN_SECTION", {std::to_wstring(numFound[s])}))
          << "</p>";
      for (uint32_t id : entries) {
        if (htmlBytes >= kMaxSearchHTMLBytes) break;
        std::string html;
        tcEntry* e = tServerFindEntry(doc, id);
        // An entry the server could not load is not shown as its headword.
        if (failed.count(id)) e = nullptr;
        if (e && Render(html, e, limits, nullptr, nullptr, false, nullptr)) {
          htmlBytes += html.size();
          out << html;
        } else
          out << EntryNotLoadedHTML();
      }
    }
    out << "</body></html>";
    return true;
  }

 private:
  tcServerMethodMap* m_pMap;
};

}  // namespace

void tAddSearchMethods(tcServerMethodMap& table) {
  table.m_MethodMap[L"searchbyid"] = SearchByIDMethod;
  // tcZVServer::RequestCost lists this name among the heavy methods, so a change of the name has
  // to be made there too.
  table.m_MethodMap[L"Search"] = SearchMethod;
}

void tAddSearchRoutes(tcServer* server, tcServerMethodMap* table) {
  // The backslashes make the question mark a plain character in the pattern. Each route gets a
  // handler object of its own, but all share the one table, which must outlive them; the start of
  // the document server keeps it for the rest of the program.
  server->AddRequestHandler("^/\\?j=", new tcServerRequestHandlerJSONSearch(table));
  server->AddRequestHandler("^/search/", new tcServerRequestHandlerJSONSearch(table));
  // An empty pattern names no prefix, so it stands last, behind the specific routes.
  server->AddRequestHandler("", new tcServerRequestHandlerSearch(table));
}

// The sibling-patterns and child-values pages: the text around and inside
// the instances of an element type, as distinct values with their counts.
#include <memory>
#include <unordered_map>

#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "common/Privileges.h"
#include "common/TextUtils.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/work/Locks.h"
#include "statistics/StatsValuesPages.h"

namespace {

// Lists the distinct values found around or inside the instances of an element type, each with its
// count. The instances are gathered by type id, one text per instance goes into a tally, and the
// sorted tally becomes an HTML table. The two page writers hold the document's read lock
// throughout, since the gathered lists are plain node pointers into the document. They gather once
// and hand the result to statsSSP or statsSCV, which gather for themselves when given none. The
// child-values page can be limited to the entries that pass the filters; the sibling-patterns page
// has no such limit.
const wchar_t* const kNull = L"(_NULL_)";

// The piece of a sibling: an element as its tag, text and CDATA quoted.
std::wstring Piece(const tcNode* n, bool cdata, bool null) {
  // With null set, a missing sibling becomes a visible value of its own; without it the result is
  // empty. CDATA counts as text just when cdata is set.
  if (!n) return null ? kNull : L"";
  if (n->IsClass(NODE_TEXTNODE) || (cdata && n->IsClass(NODE_CDATA)))
    return tStatsQuoteNbsp(static_cast<const tcText*>(n)->GetTextW());
  if (n->GetElement()) return L"<" + n->GetElement()->GetName() + L">";
  return L"";
}

bool HasPiece(const tcNode* n, bool cdata) {
  // A missing sibling counts as a piece, so that "no sibling here" is tallied as a value too.
  return !n || n->IsClass(NODE_TEXTNODE) || (cdata && n->IsClass(NODE_CDATA)) || n->GetElement();
}

void WriteTally(std::string& out, const tcValueTally& tally) {
  // Also closes the table, which the caller has opened together with its heading row.
  for (const tsValueCount& v : tStatsSortedTally(tally))
    tStrAppend(out, "<tr><td>%u</td><td>%s</td></tr>", v.nCount, tEscapeHTMLUTF8(v.sValue).c_str());
  out += "</table>";
}

// Every instance of each element type below top, in document order, in one walk.
std::unordered_map<uint32_t, std::vector<tcNode*>> InstancesByType(const tcNode* top) {
  std::unordered_map<uint32_t, std::vector<tcNode*>> out;
  std::vector<tcNode*> order;
  top->GetAllDescendants(order);
  for (tcNode* n : order)
    if (n->GetElement()) out[n->GetElement()->GetID()].push_back(n);
  return out;
}

std::vector<tcElement*> PageElements(tcDocument* doc, int id) {
  tcDTD* dtd = doc->GetDTD();
  // A type asked for by a known id is returned even if the loop below would leave it out. An id of
  // 0 or less, or an unknown one, gives the list of types.
  if (tcElement* e = id > 0 ? dtd->GetElementByID(static_cast<uint32_t>(id)) : nullptr) return {e};
  std::vector<tcElement*> out;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (!tIsSpecialElementID(e->GetID()) && e->GetID() != 4) out.push_back(e);
  }
  return out;
}

// The node's children as XML, without the values of the fields the user
// may not see (hidden: tFieldsHiddenFromUser).
std::wstring ChildrenXML(const tcNode* n, const std::vector<const tcAttribute*>& hidden) {
  return tChildrenXMLLeavingOut(n, hidden, true);
}

std::wstring Tagged(const tcNode* n, bool withTags, const std::vector<const tcAttribute*>& hidden) {
  // The tags hold just the name, so the attributes of n itself are not shown. A node without an
  // element gets no tags even when they are asked for.
  if (withTags && n->GetElement()) {
    const std::wstring& name = n->GetElement()->GetName();
    return L"<" + name + L">" + ChildrenXML(n, hidden) + L"</" + name + L">";
  }
  return ChildrenXML(n, hidden);
}

}  // namespace

// Writes five tables from the same instances: the next sibling, the previous one, the one between
// two elements of this type, the next two, and both neighbours. given saves a search of the
// document when the caller already has the instances.
void statsSSP(tcDocument* doc, tcElement* element, std::string& out, const std::vector<tcNode*>* given) {
  if (!doc || !element || !doc->GetDocumentRoot()) return;
  std::vector<tcNode*> own;
  if (!given) doc->GetDocumentRoot()->FindDescendantsOfElementType(element->GetID(), own);
  const std::vector<tcNode*>& instances = given ? *given : own;
  const std::string name = tEscapeHTMLUTF8(element->GetName());
  const char* n = name.c_str();
  tcValueTally tally;
  // Clears the tally after writing it, so each table starts from nothing.
  auto table = [&](const char* open, const std::string& heading) {
    out += open;
    out += heading;
    WriteTally(out, tally);
    tally.clear();
  };
  for (const tcNode* i : instances) {
    const tcNode* next = i->GetNext();
    // CDATA is not asked for here, so a next sibling that is CDATA and has no element is left out
    // of this table.
    if (!next || next->IsClass(NODE_TEXTNODE) || next->GetElement()) tStatsTallyAdd(tally, Piece(next, false, true));
  }
  table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:blue\">",
        tStrFormat8("<tr><td>&nbsp;</td><td><b>&lt;%s&gt;(X)</b></td></tr>", n));
  tcLog::LogStr("Previous");
  for (const tcNode* i : instances) {
    const tcNode* prev = i->GetPrevious();
    if (HasPiece(prev, true)) tStatsTallyAdd(tally, Piece(prev, true, true));
  }
  table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:green\">",
        tStrFormat8("<tr><td>&nbsp;</td><td><b>(X)&lt;%s&gt;</b></td></tr>", n));
  tcLog::LogStr("Between");
  for (const tcNode* i : instances) {
    const tcNode* next = i->GetNext();
    const tcNode* after = next ? next->GetNext() : nullptr;
    // Counts where the sibling after the next one is of the same type. In <a>, text, <a> the text
    // is tallied for the first <a>. Three <a> in a row tally "<a>" once, for the first of them.
    if (after && after->GetElement() == element && next && (next->IsClass(NODE_TEXTNODE) || next->IsClass(NODE_CDATA) || next->GetElement()))
      tStatsTallyAdd(tally, Piece(next, true, false));
  }
  table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:red\">",
        tStrFormat8("<tr><td>&nbsp;</td><td><b>&lt;%s&gt;(X)&lt;%s&gt;</b></tr>", n, n));
  tcLog::LogStr("Elem (X) (Y)");
  for (const tcNode* i : instances) {
    const tcNode* next = i->GetNext();
    // The two pieces are joined without a separator. An instance with nothing after it gives
    // "(_NULL_)(_NULL_)", because the missing second sibling is shown as well.
    tStatsTallyAdd(tally, Piece(next, true, true) + Piece(next ? next->GetNext() : nullptr, true, true));
  }
  table("<table border=1 cellspacing=0 cellpadding=0>", tStrFormat8("<tr><td>&nbsp;</td><td><b>&lt;%s&gt;(X),(Y)</b></tr>", n));
  tcLog::LogStr("(X) Elem (Y)");
  // Every instance is tallied here; one without siblings gives "(_NULL_)", its tag and "(_NULL_)"
  // again.
  for (const tcNode* i : instances)
    tStatsTallyAdd(tally, Piece(i->GetPrevious(), true, true) + L"<" + element->GetName() + L">" +
                              Piece(i->GetNext(), true, true));
  table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:#700070\">",
        tStrFormat8("<tr><td>&nbsp;</td><td><b>(X)&lt;%s&gt;(Y)</b></tr>", n));
}

// Returns false when the user cancels, or when document, element or root is missing. Nothing is
// added to out until all instances are tallied, so a cancel leaves no half-written table for this
// element. When given is passed, filtered just decides whether the line with the entry numbers is
// written, so given must have been collected with the same setting.
bool statsSCV(bool filtered, tcDocument* doc, tcElement* element, std::string& out, int side, bool withTags,
              const std::wstring& query, int count, bool between, const tsStatsInstances* given) {
  if (!doc || !element || !doc->GetDocumentRoot()) return false;
  tsStatsInstances own;
  if (!given) {
    tStatsCollectInstances(doc, filtered, own, element);
    given = &own;
  }
  static const std::vector<tcNode*> kNone;
  // A type without instances may have no entry in the map, and its table then comes out with a
  // heading and no values.
  const auto found = given->byType.find(element->GetID());
  const std::vector<tcNode*>& instances = found == given->byType.end() ? kNone : found->second;
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), L"-", static_cast<int>(instances.size()), 239);
  tcLog::LogStr("Elem -> (X)");
  tcValueTally tally;
  std::unordered_map<std::wstring, std::wstring> copies;
  // Worked out once before the loop, as it depends on the document and not on the instance.
  const std::vector<const tcAttribute*> hidden = tFieldsHiddenFromUser(doc);
  const int total = static_cast<int>(instances.size());
  for (int i = 0; i < total; ++i) {
    if (progress.ShouldUpdate() &&
        !progress.Update(i + 1, tStrFormat(L"[%ls] %d/%d", element->GetName().c_str(), i + 1, total)))
      return false;
    const tcNode* node = instances[static_cast<size_t>(i)];
    std::wstring v, copy;
    if (between) {
      const tcNode* next = node->GetNext();
      // Added besides the value tallied at the end of the loop, so such an instance adds two and
      // the counts can exceed the number of instances.
      if (next && node->GetElement() && next->GetElement() == node->GetElement())
        tStatsTallyAdd(tally, L"(nil between; directly-adjacent)");
      const tcNode* after = next ? next->GetNext() : nullptr;
      if (next && after && node->GetElement() && after->GetElement() == node->GetElement())
        v = next->IsClass(NODE_TEXTNODE) ? L"[text:" + static_cast<const tcText*>(next)->GetTextW() + L"]"
                                         : Tagged(next, withTags, hidden);
      else
        v = L"(N/A)";
    } else if (side == 0) {
      v = ChildrenXML(node, hidden);
    } else {
      const tcNode* n = node;
      // Stops early when the siblings run out and keeps what it has, which may be nothing. The
      // empty value is tallied too and shown as a blank.
      for (int k = 0; k < count; ++k) {
        n = side < 0 ? n->GetPrevious() : n->GetNext();
        if (!n) break;
        std::wstring piece;
        if (!query.empty()) {
          piece = tQueryS(n, query);
        } else if (n->IsClass(NODE_TEXTNODE)) {
          const std::wstring& text = static_cast<const tcText*>(n)->GetTextW();
          piece = L"[text:" + text + L"]";
          // Built just for a single text in front of the element. The text is put in quotes if it
          // has a comma, since a comma also separates the parts of the first line: "x, y" before
          // element b gives "root=t,b" and then "t=textnode:" with the quoted text.
          if (side < 0 && count == 1) {
            copy = L"root=t," + element->GetName() + L"\rt=textnode:" +
                   (text.find(L',') != std::wstring::npos ? L"\"" + text + L"\"" : text);
          }
        } else {
          piece = Tagged(n, withTags, hidden);
        }
        // Going backwards the nearest sibling comes first, so each further one is put in front to
        // keep document order: for A, B, X with a count of 2, X gives B and then AB.
        v = side < 0 ? piece + v : v + piece;
      }
    }
    // HTML would show a run of spaces as one. This must come before the tally and before copies is
    // filled, as both use the changed text as their key; the text to copy was built earlier and
    // keeps its plain spaces.
    for (wchar_t& c : v)
      if (c == L' ') c = L'\u00A0';
    tStatsTallyAdd(tally, v);
    if (!copy.empty()) copies[v] = copy;
  }
  if (filtered) tStrAppend(out, "<div>USE FILTERS: %d/%d entries</div>", given->passed, given->total);
  tStrAppend(out, "\n<table border=1 cellspacing=0 cellpadding=0><tr><td>&nbsp;</td><td><b>&lt;%s&gt;-&gt;(X)</b></tr>",
             tEscapeHTMLUTF8(element->GetName()).c_str());
  for (const tsValueCount& vc : tStatsSortedTally(tally)) {
    std::string open, close;
    // The value copied as the text command does.
    const auto c = copies.find(vc.sValue);
    if (c != copies.end()) {
      open = "<a href=\"" + tCommandLink("text.copy", {c->second}) + "\">";
      close = "</a>";
    }
    tStrAppend(out,
               "<tr><td align=right style=\"padding:1px\">%u</td><td style=\"padding:1px;background-color:#FFFFFF\"\">"
               "<span style=\"background-color:#F6F6F6;border-right:1px dotted #A0A0A0\">%s%s%s</span></td></tr>",
               vc.nCount, open.c_str(), vc.sValue.empty() ? "&nbsp;" : tEscapeHTMLUTF8(vc.sValue).c_str(), close.c_str());
  }
  out += "</table><p>&nbsp;</p>";
  return true;
}

void tStatsCollectInstances(tcDocument* doc, bool filtered, tsStatsInstances& out, const tcElement* only) {
  // Drops whatever out held before, so the numbers and lists of an earlier call are not added to.
  out = tsStatsInstances();
  auto add = [&](const tcNode* top) {
    if (only) {
      // When filtering, this runs once per passing entry on the same list, so it relies on the
      // search adding to the list and not replacing it.
      std::vector<tcNode*>& v = out.byType[only->GetID()];
      top->FindDescendantsOfElementType(only->GetID(), v);
      return;
    }
    for (auto& [id, nodes] : InstancesByType(top)) {
      std::vector<tcNode*>& v = out.byType[id];
      v.insert(v.end(), nodes.begin(), nodes.end());
    }
  };
  // The whole document is taken in one go; passed and total are not counted in this case.
  if (!filtered) {
    add(doc->GetDocumentRoot());
    return;
  }
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* section = doc->GetSection(s);
    tcFilter* filter = doc->GetCurrentFilter(s);
    // Counts all entries of the section before any filter is applied: 10 entries of which 4 pass
    // add 10 to total and 4 to passed. A section without a filter passes all of them.
    out.total += section->GetNumEntries();
    for (int e = 0; e < section->GetNumEntries(); ++e) {
      tcEntry* entry = section->GetEntry(e);
      if (filter && !filter->Pass(entry, nullptr)) continue;
      ++out.passed;
      add(entry);
    }
  }
}

bool tStatsWriteSiblingPatternsPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page) {
  tcDocument* doc = view->m_pDoc;
  if (!doc) return true;
  tcReadLocker lock(doc->GetLock());
  tcDTD* dtd = doc->GetDTD();
  if (tcElement* e = link.elementID > 0 ? dtd->GetElementByID(static_cast<uint32_t>(link.elementID)) : nullptr) {
    statsSSP(doc, e, page);
    return true;
  }
  // One walk serves all types; a search per type would go through the whole document each time.
  const auto byType = InstancesByType(doc->GetDocumentRoot());
  static const std::vector<tcNode*> kNone;
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), L"-", dtd->GetNumElements(), 239);
  for (int k = 0; k < dtd->GetNumElements(); ++k) {
    tcElement* e = dtd->GetElement(k);
    if (tIsSpecialElementID(e->GetID()) || e->GetID() == 4) continue;
    page += "<p>&nbsp;</p>";
    const auto it = byType.find(e->GetID());
    // A type without instances gets an empty list and not null, because null would make statsSSP
    // search the document for it.
    statsSSP(doc, e, page, it == byType.end() ? &kNone : &it->second);
    // Asked after the type is written, so a cancel keeps the tables made so far, and the page
    // still counts as written.
    if (!progress.Update(k + 1, e->GetName())) break;
  }
  return true;
}

bool tStatsWriteChildValuesPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page) {
  tcDocument* doc = view->m_pDoc;
  if (!doc) return false;
  tcReadLocker lock(doc->GetLock());
  const std::vector<tcElement*> elements = PageElements(doc, link.elementID);
  tsStatsInstances instances;
  // With a single type just its own instances are gathered; otherwise all types are gathered once
  // and shared by the five sections.
  tStatsCollectInstances(doc, link.filtered, instances, elements.size() == 1 ? elements[0] : nullptr);
  auto nav = [&]() {
    page += "<div>";
    // The numbers 1 to 5 must match the h1 to h5 ids in the section headings below; a new section
    // needs both.
    for (int h = 1; h <= 5; ++h) tStrAppend(page, "<a href=\"#h%d\">_h%d_</a> ", h, h);
    page += "</div>";
  };
  nav();
  // An empty query means that the sibling's text or XML is shown, and count is how many siblings
  // are joined. statsSCV uses query and count just when link.side is not 0 and link.between is
  // off.
  struct tsSection {
    const char* heading;
    bool withTags;
    const wchar_t* query;
    int count;
  } sections[] = {
      {"<h2 id=\"h1\">--------------- (with element tags)</h2>", true, L"", 1},
      {"<h2 id=\"h2\">--------------- (without element tags)</h2>", false, L"", 1},
      {"<h2 id=\"h3\">--------------- tQuery:/</h2>", false, L"/", 1},
      {"<h2 id=\"h4\">--------------- tQuery:text()</h2>", false, L"text()", 1},
      {"<h2 id=\"h5\">--------------- tQuery:text() 2</h2>", false, L"text()", 2},
  };
  bool ok = true;
  for (const tsSection& s : sections) {
    page += s.heading;
    nav();
    for (tcElement* e : elements) {
      // After a cancel no more tables are made, but the outer loop still adds the remaining
      // headings; the false result tells the caller that the page is incomplete.
      if (!ok) break;
      ok = statsSCV(link.filtered, doc, e, page, link.side, s.withTags, s.query, s.count, link.between, &instances);
    }
  }
  return ok;
}

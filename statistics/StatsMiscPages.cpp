// Entity, font, Lua, memory, characters and values pages.
#include <map>
#include <memory>

#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/docstyles/FontInfo.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/unicode/UnicodeDB.h"
#include "fendcore/work/Locks.h"
#include "statistics/Details.h"
#include "statistics/StatsMiscPages.h"

namespace {

// Appends one table row. The first cell opens the row, each later cell first closes the one before
// it, and the last is closed after the loop, so the list needs at least one cell. cell and font
// are attribute text put inside the tags. The cells go in as they are, so the caller must have
// escaped them.
void Row(std::string& out, const char* cell, const char* font, std::initializer_list<std::string> cells) {
  bool first = true;
  for (const std::string& c : cells) {
    tStrAppend(out, first ? "<tr><td%s><font%s>" : "</font></td><td%s><font%s>", cell, font);
    out += c;
    first = false;
  }
  out += "</font></td></tr>";
}

// The caller owns the returned lock and holds it until its pointer goes out of scope, so the
// result must be kept in a variable. A null document gives a null pointer and locks nothing.
std::unique_ptr<tcReadLocker> MiscReadLock(const tcDocument* doc) {
  return doc ? std::unique_ptr<tcReadLocker>(new tcReadLocker(doc->GetLock())) : nullptr;
}

// The subject of a style: its element, or element::attribute.
std::wstring StyleSubject(const tcDocument* doc, const tcStyle* s) {
  // Style types other than these two, and IDs the DTD doesn't know, give an empty string, so a
  // caller gets a blank cell rather than an error.
  const tcDTD* dtd = doc->GetDTD();
  if (s->GetType() == STYLE_ELEMENT) {
    const tcElement* e = dtd->GetElementByID(static_cast<uint32_t>(static_cast<const tcStyleElement*>(s)->GetElementID()));
    return e ? e->GetName() : std::wstring();
  }
  if (s->GetType() == STYLE_ATTRIBUTE) {
    const auto* a = static_cast<const tcStyleAttribute*>(s);
    const tcAttribute* attr = dtd->FindAttribute(static_cast<uint32_t>(a->GetElementID()), static_cast<uint32_t>(a->GetAttributeID()));
    return attr ? attr->GetElement()->GetName() + L"::" + attr->GetName() : std::wstring();
  }
  return std::wstring();
}

// Stored scripts mark a line break as %n. This works on its own copy and has to run before Script,
// so that the escaping there sees real line breaks.
std::wstring Lines(std::wstring script) {
  tStrReplace(script, L"%n", L"\n");
  return script;
}

std::string Script(const std::wstring& s) { return tToUTF8(tStatsEscapeHTMLSpaces(s.c_str())); }

// Writes count, character, code point and name for each tally entry. The entry's text is taken to
// be one character, so only the code point at index 0 is read. An "A" met 12 times gives 12, A,
// x41 and its Unicode name.
void CharacterRows(std::string& out, const tcValueTally& tally) {
  for (const tsValueCount& v : tStatsSortedTally(tally)) {
    const uint32_t cp = tUTF16StringCharToUTF32(v.sValue, 0);
    tStrAppend(out, "<tr><td>%u</td><td>%s</td><td align=\"right\">x%X</td><td>%s</td></tr>", v.nCount,
               tEscapeHTMLUTF8(v.sValue).c_str(), cp, tEscapeHTMLUTF8(g_UnicodeDB.GetCharName(cp)).c_str());
  }
}

// The columns swap with the attribute's direction: right-to-left fields show the value first and
// the count after it, others the count first. The dotted right border marks one edge of the
// value's box. attr is read at once and must not be null.
void ValueRows(std::string& out, const tcValueTally& tally, const tcAttribute* attr) {
  const bool rtl = attr->HasFlag(ATTRFLAG_RTL);
  for (const tsValueCount& v : tStatsSortedTally(tally)) {
    if (rtl)
      tStrAppend(out,
                 "<tr><td align=\"right\"><bdo dir=\"RTL\"><span style=\"background-color:#F6F6F6;border-right:1px "
                 "dotted #A0A0A0\">%s</span></bdo></td><td>%u</td></tr>",
                 tEscapeHTMLUTF8(v.sValue).c_str(), v.nCount);
    else
      tStrAppend(out,
                 "<tr><td>%u</td><td><span style=\"background-color:#F6F6F6;border-right:1px dotted "
                 "#A0A0A0\">%s</span></td></tr>",
                 v.nCount, tEscapeHTMLUTF8(v.sValue).c_str());
  }
}

}  // namespace

void StatsViewAppendEntity(tcStatisticsView* view, std::string& html) {
  tcDocument* doc = view ? view->m_pDoc : nullptr;
  // Without a view, document or root nothing is appended, not even an empty table.
  if (!doc || !doc->GetDocumentRoot()) return;
  auto lock = MiscReadLock(doc);
  // Holds the count of each name used in the document. The map keeps names sorted, which is the
  // order of the first group of rows.
  std::map<std::wstring, int> names;
  tFindEntities(doc->GetDocumentRoot(), names);
  const tcDTD* dtd = doc->GetDTD();
  const char* cell = " style=\"font-size:1.1em;\"";
  html += "<table border=1 cellspacing=0 cellpadding=2>";
  // Gives a placeholder both for an entity the DTD lacks and for one whose value is empty. It
  // escapes the value itself, because Row doesn't.
  auto value = [](const tcEntity* e) { return e && !e->GetValue().empty() ? tEscapeHTMLUTF8(e->GetValue()) : std::string("&nbsp"); };
  for (const auto& [name, count] : names) {
    // A null result means the document uses a name that the DTD doesn't define; such a row is red
    // and its value is the placeholder.
    const tcEntity* e = dtd->GetEntityByName(name);
    Row(html, cell,
        e ? " color=\"#00B000\" style=\"font-size:1.1em;color:green\"" : " color=\"#B00000\"  style=\"font-size:1.1em;color:red;\"",
        {"&amp;" + tEscapeHTMLUTF8(name) + ";", std::to_string(count), value(e)});
  }
  for (int i = 0; i < dtd->GetNumEntities(); ++i) {
    const tcEntity* e = dtd->GetEntity(i);
    // emplace leaves an existing count alone and returns it, so one lookup tells used from unused.
    // A name counted 3 times stays at 3 and is skipped, as its row is already written; a new name
    // goes in with 0 and gets its row here, in DTD order.
    if (names.emplace(e->GetName(), 0).first->second == 0)
      Row(html, cell, " style=\"font-size:1.1em;\"", {"&amp;" + tEscapeHTMLUTF8(e->GetName()) + ";", "0", value(e)});
  }
  html += "</table>";
}

void tcStatisticsView::AppendFontStatistics(std::string& html) {
  tcLog::Log(L"tcStatisticsView::AppendFontStatistics");
  if (!m_pDoc) return;
  tcLog::LogStr("GetFontInfo");
  tsFontInfo info;
  tGetFontInfo(m_pDoc, info);
  tcLog::LogStr("DisplayFontInfo");
  std::map<std::wstring, unsigned> counts;
  // Seeding with 0 keeps fonts that are listed but have no use in the table. With fonts A and B
  // and two uses of A, the rows read A 2 and B 0. A use of a font outside the list adds its own
  // entry, starting at 1.
  for (const std::wstring& f : info.fonts) counts[f] = 0;
  for (const tsFontUse& u : info.uses) ++counts[u.sFont];
  tStrAppend(html, "<h2>%s</h2>", tEscapeHTMLUTF8(g_LocEngine.FindTranslation("GENERIC_FONTS")).c_str());
  html += "<table border=1 cellspacing=0 cellpadding=1 style=\"border:1px solid #808080\">\r\n";
  for (const auto& [font, n] : counts) tStrAppend(html, "<tr><td>%s</td><td>%u</td></tr>", tEscapeHTMLUTF8(font).c_str(), n);
  html += "</table><div>&nbsp;</div>";
  // One line for each use: style set, font and subject, parted by commas. A missing font turns the
  // line red. An unknown style set or a use without a style leaves its part blank, but the commas
  // stay.
  for (const tsFontUse& u : info.uses) {
    const tcStyles* set = m_pDoc->GetStyleSet(u.nStyleSet);
    html += info.missing.count(u.sFont) ? "<div style=\"color:red\">" : "<div>";
    html += tEscapeHTMLUTF8(set ? set->GetName() : std::wstring()) + "," + tEscapeHTMLUTF8(u.sFont) + "," +
            (u.pStyle ? tEscapeHTMLUTF8(StyleSubject(m_pDoc, u.pStyle)) : std::string()) + "</div>";
  }
  html += "<h2>Missing Fonts:</h2>";
  for (const std::wstring& f : info.missing) html += "<div>" + tEscapeHTMLUTF8(f) + "</div>";
}

void StatsViewAppendLua(tcStatisticsView* view, std::string& html) {
  tcDocument* doc = view ? view->m_pDoc : nullptr;
  if (!doc) return;
  const char* cell = " style=\"font-size:1em;\"";
  const char* font = " size=\"-1\" style=\"font-size:1em;\"";
  const char* code = " size=\"-1\" style=\"font-size:1em;font-family:Courier New\"";
  // Does the work of Row for three columns, but with a separate font for the third, so that
  // scripts show in a fixed-width face. The texts go in unescaped and must come ready for HTML.
  auto row = [&](const std::string& a, const std::string& b, const std::string& script) {
    tStrAppend(html, "<tr><td%s><font%s>", cell, font);
    html += a;
    tStrAppend(html, "</font></td><td%s><font%s>", cell, font);
    html += b;
    tStrAppend(html, "</font></td><td%s><font%s>", cell, code);
    html += script + "</font></td></tr>";
  };
  tcLog::LogStr("STATS_LUA:Styles");
  html += "<b>Lua Script Smart-Styles:</b><br><table border=1 cellspacing=0 cellpadding=2>";
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    const tcStyles* set = doc->GetStyleSet(i);
    // The test for a null set is part of the loop condition, so a missing style set has no rows
    // and the outer loop goes on to the next one.
    for (int j = 0; set && j < set->GetNumStyles(); ++j) {
      const tcStyle* s = set->GetStyle(j);
      if (s && !s->GetLuaModifier().empty())
        row(tEscapeHTMLUTF8(set->GetName()), tEscapeHTMLUTF8(StyleSubject(doc, s)), Script(s->GetLuaModifier()));
    }
  }
  html += "</table>";
  tcLog::LogStr("STATS_LUA:Attributes");
  html += "<br><b>Lua Script Attributes:</b><br><table border=1 cellspacing=0 cellpadding=2>";
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    for (int j = 0; j < e->GetNumAttributes(); ++j) {
      const tcAttribute* a = e->GetAttribute(j);
      if (a->GetType() != ATTR_LUASCRIPT) continue;
      // The script is the attribute's default value, and it is read just for fixed defaults. A
      // script attribute with another kind of default still gets a row, with its default type and
      // an empty script cell.
      const std::wstring script = a->GetDefaultType() == ATTRDEF_FIXED ? Lines(a->GetDefault()) : std::wstring();
      row(tEscapeHTMLUTF8(e->GetName() + L"::" + a->GetName()), tEscapeHTMLUTF8(tGetAttrDefaultTypeString(a->GetDefaultType())),
          script.empty() ? "&nbsp;" : Script(script));
    }
  }
  html += "</table>";
  tcLog::LogStr("STATS_LUA:DocProperties");
  html += "<br><b>Lua Scripts in Document Properties:</b><br><table border=1 cellspacing=0 cellpadding=2>";
  tcProperties* props = doc->GetProperties();
  // These five names are the ones looked up in the Lua group; a script property under a new name
  // shows up here once it is added to the list.
  for (const wchar_t* name : {L"OnDocumentOpen", L"OnDocumentClose", L"OnMergeImport", L"OnReverse", L"ExpandTilde"}) {
    // An absent property gets no row, while one that exists but is empty gets a row with a blank
    // cell.
    if (!props || !props->PropertyExists(L"Lua", name)) continue;
    const std::wstring script = Lines(props->GetStringS(L"Lua", name, L""));
    row("Lua", tEscapeHTMLUTF8(name), script.empty() ? "&nbsp;" : Script(script));
  }
  html += "</table>";
  tcLog::LogStr("STATS_LUA:Done");
}

void StatsViewAppendCharacterTable(tcDocument* doc, int pass, unsigned passes, unsigned expected,
                                   const tcElement* element, const tcAttribute* attr, bool& cancelled,
                                   tcProgressDialog* progress, const std::wstring& heading, std::string& html) {
  tcValueTally tally;
  // The flag is raised here but never cleared, so a caller can pass one flag through a run of
  // calls and test it between them. The heading and whatever was tallied are appended even after a
  // cancel; it is the caller's part to drop the page.
  if (!statsGAC(doc, pass, passes, expected, element, attr, tally, progress)) cancelled = true;
  tStrAppend(html, "<tr><td>&nbsp;</td><td><b>%s</b></td><td>Unicode U+</td></tr>", tEscapeHTMLUTF8(heading).c_str());
  CharacterRows(html, tally);
}

// ---------------------------------------------------------------- memory

void tStatsMemoryStatistics(const tcNode* root, tsMemStats& stats) {
  // A null root leaves stats as it is. Otherwise the figures are added to what stats already
  // holds, so a fresh count needs a fresh struct.
  if (!root) return;
  // The root is put in first so that it is counted with its descendants. The cast is needed
  // because the list holds pointers to non-const nodes; the nodes are just read below.
  std::vector<tcNode*> nodes{const_cast<tcNode*>(root)};
  root->GetAllDescendants(nodes);
  for (const tcNode* n : nodes) {
    // The totals are kept by class name, but the base size depends on one test alone: text nodes
    // count as tcText, all others as tcElementNode. A new node class with a size of its own would
    // need its own case.
    const std::wstring kind = n->GetClassName();
    // An element node carries its child and attribute lists; a text node its text.
    uint64_t bytes = (n->IsKindOfClass(NODE_TEXTNODE) ? sizeof(tcText) : sizeof(tcElementNode)) +
                     n->GetChildren().BlockBytes() +
                     n->GetAttributeValues().BlockBytes();
    // Values and texts are held packed; a short one lives inside its holder.
    for (const tsAttrValue& v : n->GetAttributeValues()) bytes += v.packed.BlockBytes();
    if (n->IsKindOfClass(NODE_TEXTNODE)) {
      const size_t text = static_cast<const tcText*>(n)->GetPackedText().size();
      // A packed text of exactly kInline still fits inside the node and adds nothing; one longer
      // adds the whole of its separate block, not just the excess.
      if (text > tcPackedValue::kInline) bytes += tcPackedValue::Room(text);
    }
    stats.bytes[kind] += bytes;
    // Each node is entered twice, under its class and under the total. A 100-byte and a 60-byte
    // node of one class give 160 bytes and 2 instances in both places. The bracket sorts before
    // letters, so the total comes ahead of class names that begin with a letter.
    stats.bytes[L"(all nodes)"] += bytes;
    ++stats.instances[kind];
    ++stats.instances[L"(all nodes)"];
  }
}

bool tStatsWriteMemoryPage(tcStatisticsView* view, const tsStatsLink&, std::string& page) {
  tcDocument* doc = view->m_pDoc;
  if (!doc) return true;
  tsMemStats stats;
  {
    // The lock is needed just while the nodes are walked. stats holds its own strings and numbers,
    // so the page is built after the lock is released.
    auto lock = MiscReadLock(doc);
    tStatsMemoryStatistics(doc->GetDocumentRoot(), stats);
  }
  page += "<div><div><strong><div>Document Memory Statistics<br></strong></div><div style=\"font-size:0.9em\">";
  for (const auto& [name, bytes] : stats.bytes)
    page += "<div>" + tEscapeHTMLUTF8(name) + ": " + tEscapeHTMLUTF8(tCommafyIntC(bytes)) + " bytes</div>";
  page += "</div><div><strong>Document Instance Statistics:</strong></div><div style=\"font-size:0.9em\">";
  for (const auto& [name, count] : stats.instances)
    page += "<div>" + tEscapeHTMLUTF8(name) + ": " + tEscapeHTMLUTF8(tIntToString(count)) + "</div>";
  page += "</div></div>";
  return true;
}

// ---------------------------------------------------------------- characters and values

namespace {
// The field a link names; a soft assertion and false when it names none.
bool Field(tcDocument* doc, const tsStatsLink& link, tcElement*& element, tcAttribute*& attr) {
  // element is set before it is checked, and attr is set only once the element was found, so the
  // caller may use both only after a true result.
  element = doc->GetDTD()->GetElementByID(static_cast<uint32_t>(link.elementID));
  // tSoftAssert answers true when its condition fails, hence the plain test here and the negated
  // one below.
  if (tSoftAssert(element != nullptr, __FILE__, __LINE__, "pElem")) return false;
  attr = element->FindAttributeByID(static_cast<uint32_t>(link.attributeID));
  return !tSoftAssert(attr != nullptr, __FILE__, __LINE__, "pAttr");
}

// Gives the elements that the pages for all fields go through, in DTD order, without those whose
// ID counts as special.
std::vector<tcElement*> NonSpecial(const tcDTD* dtd) {
  std::vector<tcElement*> out;
  for (int i = 0; i < dtd->GetNumElements(); ++i)
    if (!tIsSpecialElementID(dtd->GetElement(i)->GetID())) out.push_back(dtd->GetElement(i));
  return out;
}
}  // namespace

bool tStatsWriteCharactersPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page) {
  tcDocument* doc = view->m_pDoc;
  // A false result makes the caller drop the page, so it serves for "nothing to show" as well as
  // for a cancel.
  if (!doc || !doc->GetDocumentRoot()) return false;
  auto lock = MiscReadLock(doc);
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), L"-", 100, 239);
  // The tally is told how many nodes to expect, and the root counts too: a root with 9 descendants
  // gives 10.
  const unsigned nodes = static_cast<unsigned>(doc->GetDocumentRoot()->GetNumDescendants() + 1);
  page += "<p style=\"font-family: arial;font-size:1em;\"><table border=0>";
  bool cancelled = false;
  // Both IDs at zero ask for all fields. If either is set the link must name a real field, and
  // Field turns down a half-filled one.
  if (link.elementID != 0 || link.attributeID != 0) {
    tcElement* element = nullptr;
    tcAttribute* attr = nullptr;
    if (!Field(doc, link, element, attr)) return false;
    tcValueTally tally;
    cancelled = !statsGAC(doc, 0, 1, nodes, element, attr, tally, &progress);
    CharacterRows(page, tally);
  } else {
    const std::vector<tcElement*> elements = NonSpecial(doc->GetDTD());
    unsigned total = static_cast<unsigned>(doc->GetDocumentRoot()->GetNumDescendantsOfClassType(NODE_TEXTNODE));
    for (const tcElement* e : elements) total += static_cast<unsigned>(e->GetNumAttributes());
    if (total == 0) return false;
    // Numbers the passes across all elements. With two elements of 2 and 3 attributes, the
    // attribute passes are 0 to 4 and the text pass is 5.
    int index = 0;
    for (tcElement* e : elements)
      for (int j = 0; j < e->GetNumAttributes(); ++j, ++index)
        if (!cancelled)
          StatsViewAppendCharacterTable(doc, index, total, nodes, e, e->GetAttribute(j), cancelled, &progress,
                                        e->GetName() + L"::" + e->GetAttribute(j)->GetName(), page);
    // The text of the document comes last, with neither element nor attribute to narrow the tally.
    if (!cancelled)
      StatsViewAppendCharacterTable(doc, index, total, nodes, nullptr, nullptr, cancelled, &progress, L"text", page);
  }
  page += "</table>";
  return !cancelled;
}

bool tStatsWriteValuesPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page) {
  tcDocument* doc = view->m_pDoc;
  if (!doc || !doc->GetDocumentRoot()) return false;
  auto lock = MiscReadLock(doc);
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), L"-", 100, 239);
  const tcNode* root = doc->GetDocumentRoot();
  page += "<p style=\"font-family: arial;font-size:1em;\"><table border=0>";
  bool cancelled = false;
  if (link.elementID != 0 || link.attributeID != 0) {
    tcElement* element = nullptr;
    tcAttribute* attr = nullptr;
    if (!Field(doc, link, element, attr)) return false;
    // Nodes of this element are the ones that can carry the attribute, so their number is what the
    // tally expects. With none there is no tally, and the table stays empty without counting as
    // cancelled.
    const unsigned n = static_cast<unsigned>(root->GetNumDescendantsOfElementType(element->GetID()));
    tcValueTally tally;
    if (n > 0) cancelled = !statsGAV(doc, 0, 1, n, element, attr, tally, &progress);
    ValueRows(page, tally, attr);
  } else {
    const std::vector<tcElement*> elements = NonSpecial(doc->GetDTD());
    // Each attribute is one pass, so total is the number of passes: elements with 2 and 3
    // attributes give 5, and index runs from 0 to 4. With no attributes there is nothing to list
    // and the page is dropped.
    unsigned total = 0;
    for (const tcElement* e : elements) total += static_cast<unsigned>(e->GetNumAttributes());
    if (total == 0) return false;
    int index = 0;
    for (tcElement* e : elements) {
      const unsigned n = static_cast<unsigned>(root->GetNumDescendantsOfElementType(e->GetID()));
      for (int j = 0; j < e->GetNumAttributes(); ++j, ++index) {
        // After a cancel the loops run out without tallying or writing more; the false result at
        // the end then discards what the page holds.
        if (cancelled) continue;
        tcValueTally tally;
        cancelled = !statsGAV(doc, index, total, n, e, e->GetAttribute(j), tally, &progress);
        tStrAppend(page, "<tr><td>&nbsp;</td><td><b>%s</b></td></tr>",
                   tEscapeHTMLUTF8(e->GetName() + L"::" + e->GetAttribute(j)->GetName()).c_str());
        ValueRows(page, tally, e->GetAttribute(j));
      }
    }
  }
  page += "</table>";
  return !cancelled;
}

bool tStatsWriteEntitiesPage(tcStatisticsView* view, const tsStatsLink&, std::string& page) {
  // This writer has no way to be cancelled, so it reports true even when nothing was appended.
  StatsViewAppendEntity(view, page);
  return true;
}

bool tStatsWriteFontsPage(tcStatisticsView* view, const tsStatsLink&, std::string& page) {
  tcDebugContext scope("STATS_DOC_FONTS");
  view->AppendFontStatistics(page);
  return true;
}

bool tStatsWriteLuaPage(tcStatisticsView* view, const tsStatsLink&, std::string& page) {
  StatsViewAppendLua(view, page);
  return true;
}

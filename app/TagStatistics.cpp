/*
 * Walks subtrees of a document and tallies, per element name, its parents, its children and its
 * smallest depth, then renders the tallies as an HTML page for a popup. Counting and rendering
 * each take the document's read lock separately; the tallies hold names and numbers, not node
 * pointers, so nothing in them depends on the nodes in between.
 */
#include "app/TagStatistics.h"
#include "common/Services.h"

#include <cstring>
#include <memory>

#include "common/DocumentHelpers.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/work/Locks.h"

namespace {

// The parent comes from the node itself, so a top node's parent is counted even when it lies
// outside the counted subtrees; that parent gets no child count in return.
void CountNode(const tcNode* node, int d, tsTagStats& s) {
  const tcNode* p = node->GetParent();
  const std::string parent = p ? p->GetName8() : std::string("ROOT");
  const std::string name = node->GetName8();
  ++s.parents[name][parent];
  int& depth = s.depth[name];
  // A new map entry starts at 0, which can mean "not seen yet" because top nodes start at 1.
  // Depths 3, 2, 4 leave 2.
  if (depth == 0 || depth > d) depth = d;
  for (const tcNode* c : node->GetChildren()) {
    ++s.children[name][c->GetName8()];
    CountNode(c, d + 1, s);
  }
}

std::string Cell(const std::map<std::string, int>* m, bool counts) {
  std::string out;
  if (!m) return out;
  bool first = true;
  for (const auto& kv : *m) {
    if (!first) out += ", ";
    first = false;
    out += kv.first;
    if (counts) out += " (" + std::to_string(kv.second) + ")";
  }
  return out;
}

const char* const kTableHead =
    "<table border=\"1\"><tr><th>Occurring Elements</th><th>Occurring Parent Elements</th>"
    "<th>Occurring Child Elements</th></tr>";

// Rows follow the DTD's order, so a counted name the DTD lacks gets no row of its own.
void Rows(tcDocument* doc, const tsTagStats& s, bool counts, std::string& html) {
  if (!doc) return;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const std::string name = dtd->GetElement(i)->GetName8();
    auto p = s.parents.find(name);
    auto c = s.children.find(name);
    const bool hasP = p != s.parents.end() && !p->second.empty();
    const bool hasC = c != s.children.end() && !c->second.empty();
    if (!hasP && !hasC) continue;
    auto d = s.depth.find(name);
    std::string indent;
    // One step per level: smallest depth 2 gives eight non-breaking spaces.
    for (int k = 0; d != s.depth.end() && k < d->second; ++k) indent += "&nbsp;&nbsp;&nbsp;&nbsp;";
    html += "<tr><td>" + indent + name + "</td><td>" + Cell(hasP ? &p->second : nullptr, counts) + "</td><td>" +
            Cell(hasC ? &c->second : nullptr, counts) + "</td></tr>";
  }
}

}  // namespace

// Adds to what stats already holds; a top node nested under another is counted twice.
void tCountTagStats(tcDocument* doc, const std::vector<tcNode*>& tops, tsTagStats& stats) {
  std::unique_ptr<tcReadLocker> lock;
  if (doc) lock.reset(new tcReadLocker(doc->GetLock()));
  for (const tcNode* n : tops)
    if (n) CountNode(n, 1, stats);
}

std::string tTagStatsPage(tcDocument* doc, const tsTagStats& stats) {
  std::string html = "<html>\n<head>\n<title>Tag Statistics</title>\n</head>\n<body>\n";
  html += std::string("<h2>Overview Table</h2>") + kTableHead;
  {
    std::unique_ptr<tcReadLocker> lock;
    if (doc) lock.reset(new tcReadLocker(doc->GetLock()));
    Rows(doc, stats, false, html);
    html += "</table>";
    html += std::string("<h2>Overview Table (With Counts)</h2>") + kTableHead;
    Rows(doc, stats, true, html);
  }
  html += "</table></body>\n</html>\n";
  return html;
}

// The first node's document supplies the lock and the DTD for all. With no nodes, both tables show
// only their headings.
void tShowOccurringParentChild(const std::vector<tcNode*>& tops) {
  tcDocument* doc = tops.empty() ? nullptr : tGetNodeDoc(tops[0]);
  tsTagStats stats;
  tCountTagStats(doc, tops, stats);
  const std::string html = tTagStatsPage(doc, stats);
  tHtmlWindows().Popup(tFromUTF8(html), loc::Tr("TAGSTATS_OCCURRING_TITLE"), 800, 600);
}

/*
 * Turns a filter into one self-contained HTML page that shows it twice: as boxes drawn by script
 * and as nested lists. A single recursive walk over the filter produces both the script's add
 * calls and the list items, so the two views have the same nodes in the same order. The page text
 * is then put together in order: styles, drawing script, CreateTree with its settings and add
 * calls, and the body whose onload starts it. UpdateTree hides the list as its last step, so the
 * list stays visible wherever the script does not run to its end.
 */
#include "search/FilterVisualisation.h"

#include <functional>

#include "fendcore/base/StrUtil.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/render/Render.h"

namespace {

// A small tidy-tree drawer: nodes added by id and parent id, laid out with
// the root on the left (leaves one under the other, parents centred on
// their children), boxes of class econode joined by elbow links.
const wchar_t* const kTreeScript = LR"JS(
function HTree(name, target) {
  this.name = name; this.target = target; this.nodes = []; this.byId = {};
  this.config = {iRootOrientation: 3, defaultNodeWidth: 150, defaultNodeHeight: 40, iSubtreeSeparation: 20,
                 iSiblingSeparation: 10, linkType: 'B', useTarget: false, nodeFill: 1, colorStyle: 1,
                 levelColors: [], levelBorderColors: [], nodeColor: '#E5EBFF', nodeBorderColor: '#0066FF',
                 linkColor: '#0066FF', selectMode: 1};
}
HTree.RO_TOP = 0; HTree.RO_BOTTOM = 1; HTree.RO_RIGHT = 2; HTree.RO_LEFT = 3;
HTree.NJ_TOP = 0; HTree.NJ_CENTER = 1; HTree.NJ_BOTTOM = 2;
HTree.NF_GRADIENT = 0; HTree.NF_FLAT = 1; HTree.CS_NODE = 0; HTree.CS_LEVEL = 1;
HTree.SM_DSC = 0; HTree.SM_META = 1; HTree.SM_BOTH = 2;
HTree.SL_MULTIPLE = 0; HTree.SL_SINGLE = 1; HTree.SL_NONE = 2;
function HNode(id, pid, dsc) { this.id = id; this.pid = pid; this.dsc = dsc; this.children = []; this.x = 0; this.y = 0; }
HTree.prototype.add = function(id, pid, dsc) {
  var n = new HNode(id, pid, dsc); this.nodes.push(n); this.byId[id] = n;
  if (this.byId[pid]) this.byId[pid].children.push(n);
};
HTree.prototype.UpdateTree = function() {
  var c = this.config, main = document.getElementById(this.target), next = 0, self = this;
  function walk(n, level) {
    n.level = level; n.x = level * (c.defaultNodeWidth + c.iSubtreeSeparation) + 10;
    if (n.children.length == 0) { n.y = next; next += c.defaultNodeHeight + c.iSiblingSeparation; return; }
    for (var i = 0; i < n.children.length; i++) walk(n.children[i], level + 1);
    n.y = (n.children[0].y + n.children[n.children.length - 1].y) / 2;
  }
  var roots = this.nodes.filter(function(n) { return !self.byId[n.pid]; });
  for (var r = 0; r < roots.length; r++) walk(roots[r], 0);
  var svg = '<svg width="2000" height="2000" style="position:absolute;left:0;top:0">';
  var html = '';
  for (var i = 0; i < this.nodes.length; i++) {
    var n = this.nodes[i], fill = c.levelColors[n.level] || c.nodeColor;
    var border = c.levelBorderColors[n.level] || c.nodeBorderColor;
    html += '<div class="econode" style="left:' + n.x + 'px;top:' + (n.y + 10) + 'px;width:' + c.defaultNodeWidth +
            'px;height:' + c.defaultNodeHeight + 'px;background:' + fill + ';border:1px solid ' + border +
            ';border-radius:4px;overflow:hidden"></div>';
    var p = this.byId[n.pid];
    if (p) {
      var x1 = p.x + c.defaultNodeWidth, y1 = p.y + 10 + c.defaultNodeHeight / 2, x2 = n.x, y2 = n.y + 10 + c.defaultNodeHeight / 2;
      var xm = (x1 + x2) / 2;
      svg += '<path d="M' + x1 + ',' + y1 + ' H' + xm + ' V' + y2 + ' H' + x2 + '" fill="none" stroke="' + c.linkColor + '"/>';
    }
  }
  main.innerHTML = svg + '</svg>' + html;
  var boxes = main.getElementsByClassName('econode');
  for (var k = 0; k < boxes.length; k++) boxes[k].textContent = this.nodes[k].dsc;
  var plain = document.getElementById('plain');
  if (plain) plain.style.display = 'none';
};
)JS";

// The combining kinds get a fixed caption because their operands appear as nodes of their own;
// other filters show their filter string. A negation without an operand is captioned as all
// entries, which agrees with Operands returning nothing for it. The filter must not be null; the
// walk checks that first.
std::wstring NodeLabel(tcFilter* f) {
  if (dynamic_cast<tcFilterAnd*>(f)) return L"AND (all of)";
  if (dynamic_cast<tcFilterOr*>(f)) return L"OR (any of)";
  if (dynamic_cast<tcFilterNodeIntersection*>(f)) return L"SAME NODE (all on one node)";
  if (dynamic_cast<tcFilterNot*>(f)) return static_cast<tcFilterNot*>(f)->GetFilter() ? L"NOT" : L"[All entries]";
  return f->GetFilterString();
}

// Returns the direct children to draw: the members of a combination, or the one operand of a
// negation. An empty result makes the filter a leaf.
std::vector<tcFilter*> Operands(tcFilter* f) {
  if (auto* c = dynamic_cast<tcFilterCombination*>(f)) return c->GetFilters();
  if (auto* n = dynamic_cast<tcFilterNot*>(f))
    if (n->GetFilter()) return {n->GetFilter()};
  return {};
}

}  // namespace

std::wstring tFilterVisualisationPage(tcFilter* filter) {
  std::wstring adds, list;
  // Ids start at 1 and the root's parent is -1, an id no node gets, so the script finds no parent
  // for it and treats it as a root.
  int counter = 1;
  // Numbers each filter before its operands, so a parent's add call precedes those of its
  // children; HTree.add links a child only to a parent it already knows. An AND of two conditions
  // gives (1,-1), (2,1) and (3,1).
  std::function<void(tcFilter*, int, int)> walk = [&](tcFilter* f, int parent, int depth) {
    // A null operand is dropped without using up an id. The depth limit ends the recursion on very
    // deep nesting: levels 0 to 64 are drawn, deeper ones are left out of both views.
    if (!f || depth > 64) return;
    const int id = counter++;
    // The label is appended after formatting rather than passed through the format string, so a
    // percent sign in it stays as it is. It is escaped for a script string here and for HTML in
    // the list below, as each copy lands in a different context.
    adds += tStrFormat(L"\tt.add(%d,%d,'", id, parent) + tEscapeScriptString(NodeLabel(f)) + L"');\n";
    list += L"<li>" + tEscapeHTMLChars(NodeLabel(f));
    const std::vector<tcFilter*> operands = Operands(f);
    if (!operands.empty()) {
      list += L"<ul>";
      for (tcFilter* o : operands) walk(o, id, depth + 1);
      list += L"</ul>";
    }
    list += L"</li>";
  };
  walk(filter, -1, 0);
  std::wstring page = L"<html>\n<head>\n";
  page += L"<style>.econode {position: absolute;text-overflow: clip;font-family: Verdana, Geneva, Arial, Helvetica, "
          L"sans-serif;font-size: 6pt;padding: 2px;}</style>\n<script>\n";
  page += kTreeScript;
  page += L"function CreateTree()\n{\n\tt = new HTree('t','main');\n";
  page += L"\tt.config.iRootOrientation = HTree.RO_LEFT;\n\tt.config.defaultNodeWidth = 150;\n"
          L"\tt.config.defaultNodeHeight = 40;\n\tt.config.iSubtreeSeparation = 20;\n"
          L"\tt.config.iSiblingSeparation = 10;\n\tt.config.linkType = 'B';\n\tt.config.useTarget = false;\n"
          L"\tt.config.nodeFill = HTree.NF_FLAT;\n\tt.config.colorStyle = HTree.CS_LEVEL;\n";
  // Three shades for the top levels and 21 equal ones give 24 level colours. A deeper level has no
  // entry in the array, and the script falls back to nodeColor, the same shade as the last 21;
  // borders work alike.
  std::wstring colours = L"\"#85A3FF\",\"#B6C8FF\",\"#D3DEFF\"", borders;
  for (int i = 0; i < 21; ++i) colours += L",\"#E5EBFF\"";
  for (int i = 0; i < 23; ++i) borders += (i ? L"," : L"") + std::wstring(L"\"#0066FF\"");
  page += L"\tt.config.levelColors = [" + colours + L"];\n\tt.config.levelBorderColors = [" + borders + L"];\n";
  page += L"\tt.config.nodeColor = \"#E5EBFF\";\n\tt.config.nodeBorderColor = \"#0066FF\";\n"
          L"\tt.config.linkColor = \"#0066FF\";\n\tt.config.selectMode = HTree.SL_SINGLE;\n";
  page += adds;
  // gZoom gets its starting value here, on load, and the two zoom buttons change it in steps of 10
  // percent.
  page += L"\tt.UpdateTree();\n\tgZoom=100;\n}\n</script>\n</head>\n";
  page += L"<body onload='CreateTree();' style='-webkit-user-select: none;'><div id='main' "
          L"style='position:fixed;top:0px;left:0px;width:100%;height:100%;overflow:auto;'></div>\n";
  page += L"<div id='plain'><p>The drawing of the filter needs the web view; here it is as a list:</p><ul>" + list +
          L"</ul></div>\n";
  page += L"<div style='position:fixed;bottom:20px;left:0px'><button onclick=\"gZoom+=10;"
          L"document.getElementById('main').style.zoom=gZoom+'%';\">Zoom in</button></div>\n"
          L"<div style='position:fixed;bottom:20px;left:80px'><button onclick=\"gZoom-=10;"
          L"document.getElementById('main').style.zoom=gZoom+'%';\">Zoom out</button></div>\n";
  page += L"</body>\n</html>\n";
  return page;
}

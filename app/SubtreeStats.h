#pragma once
// Subtree shapes: the kind and element of a node with the shapes of its
// children in order. The similar-subtree filter passes entries holding a
// node of a given shape; the subtree statistics count the distinct shapes
// of every node of one element type.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"
#include "fendcore/model/Node.h"

class tcCommandRegistry;
class tcDocument;
class tcEvent;
class tiReportMessages;
class tiReporter;
struct tsCommandContext;

struct tsSubtreeShape {
  tcNodeTypeDescriptor descriptor;
  std::vector<tsSubtreeShape> children;
  // <= 0: every child is compared and the counts must be equal; n > 0:
  // only the first n children are compared.
  int maxChildren = -1;
};

tsSubtreeShape tBuildSubtreeShape(const tcNode* node);
bool tShapeMatch(const tcNode* node, const tsSubtreeShape& shape);
// Descriptors and children equal (maxChildren is not compared).
bool operator==(const tsSubtreeShape& a, const tsSubtreeShape& b);
// The order the statistics are sorted by.
bool tShapeLess(const tsSubtreeShape& a, const tsSubtreeShape& b);
// "<Sense><Definition/><Example>text</Example></Sense>"-like text.
std::wstring tShapeToString(const tsSubtreeShape& shape);

class tcFilterSimilar : public tcFilter {
 public:
  tcFilterSimilar() { m_Shape.descriptor = tcNodeTypeDescriptor(); }
  explicit tcFilterSimilar(const tsSubtreeShape& shape) : m_Shape(shape) {}
  ~tcFilterSimilar() override;
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  tsSubtreeShape& GetShape() { return m_Shape; }

 private:
  tsSubtreeShape m_Shape;
};

// A filter for the node's shape; with child2, any node whose first two
// children have the shapes of the node's first two children.
tcFilterSimilar* tNewFilterSimilar(const tcNode* node, bool child2);

struct tsShapeCount {
  tsSubtreeShape shape;
  int count = 0;
};

// Counts the shapes of the nodes, sorted by shape order.
std::vector<tsShapeCount> tCountSubtreeShapes(const std::vector<tcNode*>& nodes);
// The nodes of the element type: every one below the root, or (filtered)
// those in entries that pass their section's current filter, counting the
// passing entries and all entries.
std::vector<tcNode*> tCollectSubtreeNodes(tcDocument* doc, uint32_t elementID, bool filtered, int& passed,
                                          int& total);
// How the comma-separated copy beside the chosen file is written: not at
// all, as a new file only (nothing of its name was there when looked at),
// or replacing the one there (the user agreed).
enum class teSubtreeStatsCopy { None, New, Replace };
// "count\tshape\n" lines to path and, unless copy is None, "count,shape\n"
// lines to path + ".csv", each through the atomic write (a file replaced
// that had other names, hard links, is told of through messages). A copy
// written New that finds its name taken (a file made there since it was
// looked for) leaves what is there as it was and says so through messages
// as a warning. False with the file and the reason in error when one could
// not be written.
bool tWriteSubtreeStatsFiles(const std::wstring& path, const std::vector<tsShapeCount>& rows,
                             teSubtreeStatsCopy copy, std::wstring& error, tiReportMessages& messages);
// The statistics page (UTF-8). passed < 0: no filter line. Its "Filter"
// and "Filter-" links show the label and help of the section window's link
// words that run them (none where commands declares no such word).
std::string tSubtreeStatsPage(const tcCommandRegistry& commands, const std::vector<tsShapeCount>& rows, int passed,
                              int total);

// The page and the filters go to the section windows (tiSectionWindows):
// the one that shows the node, else the one the asking command's context
// names.

// "FilterSimilar" / "FilterSimilarChild2".
void tFilterSimilar(const tcNode* node, bool child2, const tsCommandContext& asking);

// The subtree statistics of one program: each run keeps the shapes it
// found, in table order, as its document's, for the filter links of the
// page it showed; a closed document (Evt_DeleteDoc) leaves none of its own
// behind. The controller holds the program's one
// (tcController::SubtreeStats()).
class tcSubtreeStats {
 public:
  tcSubtreeStats();
  ~tcSubtreeStats();
  tcSubtreeStats(const tcSubtreeStats&) = delete;
  tcSubtreeStats& operator=(const tcSubtreeStats&) = delete;

  // "SimilarSubtreeStats" / "SimilarSubtreeStatsFiltered", run for the
  // command's context: the question before the comma-separated copy
  // replaces a file and a save that failed go to its reporter, the page to
  // the window that shows the node (else the context's).
  // The page's links show the texts commands declares for them.
  void Run(tcNode* node, bool filtered, const tcCommandRegistry& commands, const tsCommandContext& context);
  // The "Filter" and "Filter-" links of doc's page: the shape at index of
  // the last run on doc (except: any other of its shapes) as a filter for
  // every section window of doc; nothing when doc had no run or no shape
  // of that index.
  void FilterTest(const tcDocument* doc, unsigned index, bool except);
  // The shapes found by the last run on doc (none: empty).
  const std::vector<tsShapeCount>& Shapes(const tcDocument* doc) const;

 private:
  static void OnDeleteDoc(tcEvent* event, void* owner, void* p1, void* p2);
  std::map<const tcDocument*, std::vector<tsShapeCount>> m_Shapes;
};

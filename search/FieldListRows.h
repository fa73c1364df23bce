#pragma once
// The rows of a field restriction list: which fields of a document's
// structure definition a search or an export includes. A row is the text of
// every element type, one element type, the text of one element type, or one
// attribute of one element type.
#include <string>
#include <vector>

class tcDTD;
class tcElement;
class tcAttribute;

enum { FIELDLIST_ELEMENT = 0, FIELDLIST_ATTRIBUTE = 1, FIELDLIST_TEXT = 2 };

struct tsFieldListItem {
  int nKind = FIELDLIST_ATTRIBUTE;
  tcElement* pElement = nullptr;  // null only for the all-text row
  tcAttribute* pAttribute = nullptr;
  bool bTicked = true;
};

// The dictionary and section elements frame the document and are never listed.
bool tIsFieldListSpecialElement(const tcElement* e);

// Rows (all ticked) and their labels, in definition order.
void tBuildFieldListRows(const tcDTD* dtd, bool showAllText, bool showElements, bool showElementText,
                         std::vector<tsFieldListItem>& rows, std::vector<std::wstring>& labels);

// Unticked attribute rows into excluded (emptied first); the all-text row's
// tick into allText (unchanged without one); unticked element rows into
// excludedElements and ticked element-text rows into textElements, when given.
void tFillInExcludesFromFieldList(const std::vector<tsFieldListItem>& rows,
                                  std::vector<const tcAttribute*>& excluded, bool& allText,
                                  std::vector<const tcElement*>* excludedElements,
                                  std::vector<const tcElement*>* textElements);

// Ticking an attribute row in a list with element rows also ticks its
// element's row. Returns the index of the row ticked with it, or -1.
int tFieldListTickElementOf(std::vector<tsFieldListItem>& rows, int index);

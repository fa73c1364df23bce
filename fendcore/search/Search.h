#pragma once
// Searching the text and attribute values of a node tree.
#include <functional>
#include <string>
#include <vector>

class tcNode;
class tcAttribute;
class tcElement;
class tcRegEx;
class tcNodeConditionTest;
struct tsHighlight;

// One hit: the node, the attribute whose value holds it (null for the text
// of a text or CDATA node), and its start and length in code points.
struct tsSearchResult {
  tcNode* pNode = nullptr;
  tcAttribute* pAttr = nullptr;
  int nStart = 0;
  int nLength = 0;
  // A phrase found across inline codes (fJoinsTextOf): the rest of it in
  // the text nodes after pNode's, each piece its node, start and length.
  struct tsPiece {
    tcNode* pNode = nullptr;
    int nStart = 0;
    int nLength = 0;
  };
  std::vector<tsPiece> aMore;
};

struct tsSearchContext {
  // Report every hit (true), or stop at the first one (false).
  bool bAllHits = true;
  // Search attribute values (text nodes are searched in either case).
  bool bSearchAttributes = true;
  bool bCaseSensitive = false;
  bool bWholeWordOnly = false;
  // Search the values of list attributes (their item texts).
  bool bLists = true;
  // The search text is a regular expression; pRegEx, when set and compiled,
  // is used (not owned), else the text is compiled for the call.
  bool bRegEx = false;
  tcRegEx* pRegEx = nullptr;
  std::vector<tcAttribute*> aExcludedAttributes;
  // Search the text nodes of every element type; when false only those
  // whose parent's element type is in aTextElements.
  bool bSearchAllText = true;
  std::vector<tcElement*> aTextElements;
  // Text nodes whose parent's element type is one of these are not
  // searched, whatever the above says (an inline code's own content).
  std::vector<tcElement*> aSkippedTextElements;
  // When set, of a parent of such a type: whether its text is skipped, told
  // node by node (an element of a code's name in another namespace than
  // the code's holds text of its own); unset, every such text is.
  std::function<bool(const tcNode*)> fSkipsTextOf;
  // When set, an element for which it is true whose content mixes text
  // with elements (a segment with its inline codes, a field with a
  // highlight) is searched as one text: its text nodes, those of its
  // inline elements among them, joined in document order, without the
  // text of the elements fCodeText names (the native code a code stands
  // for), so that a phrase runs across the codes. A match within one text
  // node is found as it is without it (its edges the node's); one that
  // runs across names its first node and the rest in aMore.
  std::function<bool(const tcNode*)> fJoinsTextOf;
  std::function<bool(const tcNode*)> fCodeText;
  // Nodes matching any of these conditions are skipped with their subtree.
  std::vector<tcNodeConditionTest*> aMaskConditions;
  // Resume point: only hits at or after offset nResumeOffset in the text
  // (pResumeAttr null) or value of pResumeAttr of pResumeNode, and hits in
  // later places, are reported. A resume node outside the searched tree is
  // ignored.
  tcNode* pResumeNode = nullptr;
  tcAttribute* pResumeAttr = nullptr;
  int nResumeOffset = 0;

  void ClearResumePoint() {
    pResumeNode = nullptr;
    pResumeAttr = nullptr;
    nResumeOffset = 0;
  }
};

// Searches node and its subtree in document order (a node's attribute
// values in the element's attribute order, then its children). Appends one
// result per hit; true when there was at least one. An empty text finds
// nothing.
bool tSearch(const std::wstring& text, tcNode* node, std::vector<tsSearchResult>& hits, const tsSearchContext& ctx);

// The highlight of one hit in the colours of every search results page:
// dark text on green with a dotted yellow underline.
tsHighlight tSearchHitHighlight(const tsSearchResult& hit);

// Hits of text in one string under the context's text options (case, whole
// word, regular expression), from offset `from` on.
void tFindInString(const std::wstring& text, const std::wstring& in, const tsSearchContext& ctx,
                   std::vector<std::pair<int, int>>& out, int from = 0);

// Search quick-sets. Each gives a search text (a regular expression) and
// three option changes: a positive value switches the option on, a negative
// one off, 0 leaves it as it is. The date quick-sets match ISO dates
// ("YYYY-MM-DD") of the days they cover, counted from today (local time).
enum {
  tSEARCH_SHORTCUT_TODAY = 0,
  tSEARCH_SHORTCUT_YESTERDAY = 1,
  tSEARCH_SHORTCUT_LAST_2_DAYS = 2,
  tSEARCH_SHORTCUT_LAST_3_DAYS = 3,
  tSEARCH_SHORTCUT_LAST_7_DAYS = 4,
  tSEARCH_SHORTCUT_LAST_10_DAYS = 5,
  tSEARCH_SHORTCUT_LAST_14_DAYS = 6,
  tSEARCH_SHORTCUT_LAST_30_DAYS = 7,
  tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR = 8,
  tSEARCH_SHORTCUT_LAST_MONTHS_2 = 9,
  tSEARCH_SHORTCUT_LAST_MONTHS_3 = 10,
  tSEARCH_SHORTCUT_LAST_MONTH = 11,
  tSEARCH_SHORTCUT_EMPTY_FIELD = 12,
  tSEARCH_SHORTCUT_NON_EMPTY_FIELD = 13,
  tSEARCH_SHORTCUT_WORDS_MULTI = 14,
  tSEARCH_SHORTCUT_WORDS_1 = 15,
  tSEARCH_SHORTCUT_WORDS_2 = 16,
  tSEARCH_SHORTCUT_WORDS_3 = 17,
  tSEARCH_SHORTCUT_WORDS_4 = 18,
  tSEARCH_SHORTCUT_WORDS_5 = 19,
  tSEARCH_SHORTCUT_WORDS_2_OR_MORE = 20,
  tSEARCH_SHORTCUT_WORDS_3_OR_MORE = 21,
  tSEARCH_SHORTCUT_STARTS_A = 22,
  tSEARCH_SHORTCUT_STARTS_UPPERCASE = 23,
  tSEARCH_SHORTCUT_STARTS_LOWERCASE = 24,
  tSEARCH_SHORTCUT_ENDS_FULLSTOP = 25,
  tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP = 26,
  tSEARCH_SHORTCUT_CLEAR_SETTINGS = 27,
  tSEARCH_SHORTCUT_CLEAR_MAX = 28
};
// False (nothing changed) for an index outside 0..27. "Reset settings" (27)
// switches the three options off and leaves the text alone.
bool tGetSearchShortcut(int n, std::wstring& text, int& regEx, int& wholeWord, int& caseSensitive);
// The same with today given (year, month 1-12, day), for the date quick-sets.
bool tGetSearchShortcutAt(int n, std::wstring& text, int& regEx, int& wholeWord, int& caseSensitive, int year,
                          int month, int day);

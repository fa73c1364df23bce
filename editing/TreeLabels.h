#pragma once
// What a row of the entry tree says about its node: the label, its
// markers (parser matches, clipboard, tag, masked), the text colour, and
// the tree settings behind them: the "/TreeView" preferences, the
// document's auto-collapse list and the per-element display rules of the
// title presets. No windows here: the tree control asks these functions.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class tcAttribute;
class tcDocDTDInfo;
class tcDocument;
class tcElement;
class tcNode;
class tcStyles;
struct tcTreeViewConfig;

// Labels are cut to this many characters; headwords and fixed attribute
// values to 1500 before they enter one.
constexpr size_t kTreeLabelMax = 3000;
constexpr size_t kTreeValueMax = 1500;

// One piece of an element's custom label.
class tcElemDisplayItem {
 public:
  virtual ~tcElemDisplayItem();
  virtual void GetText(const tcNode* node, std::wstring& out) const = 0;
};

// An attribute's value, optionally "name=" first. numbering: -1 never
// styles the number, 1 always, any other value when the configuration
// shows numbering as letters.
class tcElemDisplayItemAttr : public tcElemDisplayItem {
 public:
  tcElemDisplayItemAttr(tcDocument* doc, tcAttribute* attr, int showName, int numbering,
                        const tcTreeViewConfig* config);
  void GetText(const tcNode* node, std::wstring& out) const override;

  tcDocument* m_pDoc;
  tcAttribute* m_pAttr;
  int m_bShowName;
  int m_nNumbering;
  const tcTreeViewConfig* m_pConfig;
};

// A node query's result, cut to maxLength characters plus "..." (0: no cut).
class tcElemDisplayItemQuery : public tcElemDisplayItem {
 public:
  tcElemDisplayItemQuery(const std::wstring& query, int maxLength) : m_query(query), m_nMaxLength(maxLength) {}
  void GetText(const tcNode* node, std::wstring& out) const override;

  std::wstring m_query;
  int m_nMaxLength;
};

// A fixed text.
class tcElemDisplayText : public tcElemDisplayItem {
 public:
  explicit tcElemDisplayText(const std::wstring& text) : m_text(text) {}
  void GetText(const tcNode* node, std::wstring& out) const override;

  std::wstring m_text;
};

struct tcTreeViewConfig {
  tcTreeViewConfig() = default;
  ~tcTreeViewConfig();
  tcTreeViewConfig(const tcTreeViewConfig&) = delete;
  tcTreeViewConfig& operator=(const tcTreeViewConfig&) = delete;

  // Clears, then reads the preferences, the friendly names and, for a
  // document, its auto-collapse list and the title presets.
  void InitTreeConfig(tcDocument* doc);
  void ClearConfig();
  // Adds the named elements of an auto-collapse list (names separated by
  // line breaks, "," or ";"; blanks trimmed; unknown names skipped).
  void AddAutoCollapseList(tcDocument* doc, const std::wstring& list);

  std::unordered_set<const tcElement*> m_autoCollapseElements;
  std::unordered_set<const tcElement*> m_hiddenChildElements;
  std::unordered_map<const tcElement*, std::vector<std::unique_ptr<tcElemDisplayItem>>> m_displayItems;
  const tcDocDTDInfo* m_pDTDInfo = nullptr;
  bool m_bShowMaskedItemsBold = true;
  bool m_bNoIntelliCollapse = false;
  bool m_bShowNumberingAsLetters = false;
  std::wstring m_attributeSeparator = L", ";
};

// A title preset: documents whose title (text attribute 1 of the root)
// equals sTitle get the rules apply adds. None ship.
struct tsTreeViewPreset {
  std::wstring sTitle;
  std::function<void(tcTreeViewConfig&, tcDocument*)> apply;
};
std::vector<tsTreeViewPreset>& tTreeViewPresets();

// The marks of a row that come from outside the node.
struct tsTreeLabelMarks {
  bool tagged = false;
  bool parseMatched = false;                // in the analyzer's set of matched nodes
  std::vector<std::wstring> parseRules;     // rules matched at exactly this node
};

// The parser analyzer's marks of the node (the tree adds its tag).
tsTreeLabelMarks tTreeParseMarks(const tcNode* node);


// The row label with its markers, cut to kTreeLabelMax.
std::wstring tGenerateTreeLabel(const tcTreeViewConfig& config, const tcNode* node, const tsTreeLabelMarks& marks);
// The label without markers and without the cut.
std::wstring tGenerateTreeLabelBody(const tcTreeViewConfig& config, const tcNode* node);
// The referenced entries of a cross-reference node, as the label shows them.
void tAppendReferenceLabel(const tcNode* refs, std::wstring& out);
// The referenced senses of one entry in a cross-reference node: their
// numbers as the style set numbers them, joined by sep.
std::wstring tAppendRefSenseString(const tcNode* refs, uint32_t entryID, const std::wstring& sep,
                                   const tcStyles* styles);
// The numbering rule: the value of an integer attribute as the style set
// numbers it at the node's nesting depth; plain when no rule applies.
std::wstring tTreeNumberedValue(const tcNode* node, const tcAttribute* attr, const tcStyles* styles);
// The row's text colour as six hex digits ("" without a style set, where
// the style lookups give none).
std::string tTreeNodeColourHex(const tcNode* node);
// Whether the row is bold: the node is masked in the current style set.
bool tTreeNodeBold(const tcTreeViewConfig& config, const tcNode* node);
// Whether the node's children get rows, and which children do.
bool tTreeShowsChildren(const tcTreeViewConfig& config, const tcNode* node);
bool tTreeChildGetsRow(const tcNode* child);
// Whether a newly inserted row expands its parent row.
bool tTreeExpandsParent(const tcTreeViewConfig& config, const tcNode* node);
// Whether the element has an automatically numbered attribute.
bool tElementIsAutoNumbered(const tcElement* element);

#pragma once
// What the attribute pane reads besides the document: the "/AttrWindow"
// options, and per document the hidden attributes, elements edited as one
// XML field, new-box definitions (the document property "UserInterface"
// "AutoNewEditControls" and title presets), empty-text elements, heading
// items and field groups; also the row groups of text fields.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcAttribute;
class tcDocDTDInfo;
class tcDocument;
class tcElement;
class tcProperties;

// An absent child that gets a new box: a text box, or a choice when the
// attribute is a single-valued list.
struct tsNewBoxDef {
  tcElement* pElement = nullptr;
  tcAttribute* pAttribute = nullptr;
  bool operator==(const tsNewBoxDef& o) const { return pElement == o.pElement && pAttribute == o.pAttribute; }
};

// Attributes of one element that share a row, labelled with the name.
struct tsF1FieldGroup {
  std::wstring name;
  uint32_t idElem = 0;
  std::vector<std::pair<uint32_t, uint32_t>> fields;  // (element ID, attribute ID)
};

struct tsF1Options {
  bool bShowNewBoxes = true;
  bool bGroupFields = true;
  bool bBoldHeadings = true;
  bool bBoldLabels = false;
  bool bShowFixedAttributes = false;
  bool bShowFixedScriptAttributes = false;
  bool bEditNumberingAsLetters = false;
  bool bShowHeadingHierarchy = false;
  int nTextLabelWidth = 90;  // 30 to 500
};

class tcF1Config {
 public:
  // Empties the tables and, with a document, reads the options. The
  // show-hidden flag stays.
  void InitF1Config(tcDocument* doc);
  void GetAttrWindowOptions(tcProperties* store);

  tsF1Options options;
  bool bShowHidden = false;
  std::set<tcAttribute*> hidden;
  std::set<tcElement*> wholeContent;
  std::map<tcElement*, std::vector<tsNewBoxDef>> newBoxes;
  std::set<tcElement*> emptyText;
  // Attributes whose values follow the element's name in its heading.
  std::map<tcElement*, std::vector<tcAttribute*>> headingItems;
  std::vector<tsF1FieldGroup> fieldGroups;
  const tcDocDTDInfo* pFriendlyNames = nullptr;
};

// One definition line: "Parent/Child" or "Parent/Child:Attribute" (parent
// empty: the text names it). Ignored without a parent element, for a child
// the structure does not permit under it, or a child part with more than
// one ":"; an unknown attribute name gives a text box.
void Helper_AddAutoNewControls(tcF1Config& config, tcDocument* doc, const std::wstring& parentName,
                               const std::wstring& text);
void Helper_AddNewBoxesFor(tcF1Config& config, tcDocument* doc, const std::wstring& parentName,
                           const std::vector<std::wstring>& childNames);

// Fills the tables for the document: the title presets, then the
// document's own definitions (one per line of "AutoNewEditControls").
void tLoadF1Settings(tcF1Config& config, tcDocument* doc);

// A preset for documents with one title (attribute 1 of the root, compared
// exactly); applied before the document's own definitions, or after them.
struct tsF1Preset {
  std::wstring sTitle;
  bool bAfterDocumentDefinitions = false;
  std::function<void(tcF1Config&, tcDocument*)> apply;
};
// The built-in presets (none ship); tests and extensions add their own.
std::vector<tsF1Preset>& tF1Presets();

// A row group: text fields of the followers join the leading element's
// field on one row, under the label.
struct tsF1RowGroup {
  std::wstring sLeading;
  std::wstring sLabel;
  std::vector<std::wstring> followers;
};
// The built-in row groups (none ship).
std::vector<tsF1RowGroup>& tF1RowGroups();

// "MaxRebuildTime" as a rebuild reads it: 0, and above 60000 taken as an
// unsigned number (negative values too), become 60000.
int tF1MaxRebuildTime(int value);

#pragma once
// The rows of the attribute pane, decided without any window: the walk over
// the node shown (headings, attribute rows, text and CDATA fields, new
// boxes), the multi-valued lists that go to the F2 pane, its limits (time,
// height, 1200 rows), field groups and row groups; and the arithmetic of
// layout and scrolling, numbers shown as letters, list choices and the F2
// captions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/F1Config.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
class tcStyles;

// A row's browse button has the id of its field plus kF1BrowseOffset (the
// panes' ids come from a block of their own, editing/ui/AttrPanes.h).
enum { kF1MaxRows = 1200, kF1BrowseOffset = 1200, kF1MaxHeight = 16000 };
enum { kF2MaxColumns = 1200 };

// The data of a new box: the child to create under the parent (none for a
// "[text]" box, whose parent is the existing empty element).
struct tsOnTextChangeData {
  std::wstring name;
  tcEntry* pEntry = nullptr;
  tcNode* pParent = nullptr;
  tcElement* pChildElement = nullptr;
  tcAttribute* pAttribute = nullptr;
};

enum class teF1Row { Heading, Text, Combo, Choice, CDATA, XML, Group };

// One row of the pane.
struct tsF1Row {
  teF1Row kind = teF1Row::Heading;
  tcNode* pNode = nullptr;
  tcAttribute* pAttribute = nullptr;
  uint32_t idElem = 0;
  uint32_t idAttr = 0;
  int nFirstChild = 0;
  bool bReadOnly = false;
  bool bNewBox = false;
  bool bBrowse = false;  // media attribute with a browse button
  bool bNote = false;    // a heading that is a note across the pane (why the fields are read-only)
  bool bPlainText = false;  // an XML field of text only: what is typed is text (tPlainFieldEditorXML)
  std::shared_ptr<tsOnTextChangeData> pBox;
  std::wstring sText;  // a heading's text; a grouped row's label
  std::vector<tsF1Row> members;
};

// One column of the F2 pane.
struct tsF2Column {
  tcNode* pNode = nullptr;
  tcAttribute* pAttribute = nullptr;
  bool bReadOnly = false;
};

class tcF1Walker {
 public:
  tcF1Walker(const tcF1Config& config, tcDocument* doc) : m_Config(config), m_pDoc(doc) {}

  // What the walk asks: the user's right to edit entries, the field rights
  // (element, attribute, 1 edit / 2 view), the time since the rebuild
  // started and its limit, the row height.
  bool bCanEditEntries = true;
  std::function<bool(uint32_t, uint32_t, int)> fieldRight;
  std::function<long()> elapsedMs;
  int nMaxRebuildTime = 6000;
  int nRowHeight = 22;

  // Walks the node; false when a limit stopped it (the last row then says
  // which).
  bool AddTextCtrls(tcNode* node);

  std::vector<tsF1Row> rows;
  std::vector<tsF2Column> columns;

  // Whether the attribute gets a row; the number of such attributes.
  bool IsVisible(const tcAttribute* attr) const;
  int CountVisibleAttributes(const tcElement* element) const;
  std::wstring HeadingText(const tcNode* node) const;

 private:
  void AddAttribute(tcNode* node, tcAttribute* attr);
  void AddNewBoxes(tcNode* parent, const tcNode* child, size_t& cursor, const std::vector<tsNewBoxDef>& list);
  void AddNewTextBox(const std::wstring& name, tcNode* parent, tcElement* child);
  bool AddRow(tsF1Row row);
  void GroupControlIntoRow(size_t index, const std::wstring& label);
  void GroupFieldsIntoRows(size_t first);
  bool LimitHit();
  bool Right(uint32_t elem, uint32_t attr, int mode) const { return !fieldRight || fieldRight(elem, attr, mode); }

  const tcF1Config& m_Config;
  tcDocument* m_pDoc;
  uint32_t m_nLastElem = 0;
  uint32_t m_nLastAttr = 0;
};

// The element of a row for the row groups: its node's element, for a new
// box its child element, for a "[text]" box its parent's.
uint32_t tF1RowElementID(const tsF1Row& row);

// Labels: "&" doubled so that it shows.
std::wstring tF1EscapeLabel(const std::wstring& text);
// An attribute row's label: the name, with the friendly name in brackets.
std::wstring tF1AttributeLabel(const tcAttribute* attr, const std::wstring& friendlyName);
// An XML field's label: "°" and the box name for a new box, else the
// element's name (a text node's or a CDATA section's parent's, then
// "->[text]" but for a section that is its field's only child); then "#".
std::wstring tF1XMLLabel(const tsF1Row& row);

// The vertical scroll bar: content = rows x row height in a pane h high.
struct tsF1Scroll {
  int pos = 0;
  bool shown = false;
};
// Shows or hides the bar and clamps the position; true when the bar
// appeared or disappeared.
bool tF1UpdateScrollbar(tsF1Scroll& s, int rows, int rowHeight, int height, bool keepPosition);
enum class teScroll { Top, Bottom, LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbRelease };
int tF1ScrollAfter(teScroll kind, int old, int rows, int rowHeight, int height, int thumb = 0);
// The position that brings row i into view (to the middle; never 0 by
// this road, 1 instead), or old when it is visible.
int tF1ScrollToRow(int i, int old, int rows, int rowHeight, int height);
// The width of the labels' column in a pane `available` wide: the one
// configured, narrower where the pane has no room beside it for a field of
// 60 px and a browse button of 69, down to 30 px. The rows take the pane's
// width and it scrolls only down; a label cut short shows whole in its tip.
int tF1LabelWidth(int available, int configured);

// Places of one member of a grouped row.
struct tsF1MemberPlace {
  int labelX = 0, labelW = 0, controlX = 0, controlW = 0, buttonX = 0, buttonW = 0;
};
std::vector<tsF1MemberPlace> tF1GroupPlaces(int available, int x, const std::vector<bool>& browse, int labelWidth);

// Integer fields shown as letters: the numbering format of the attribute's
// style for the node's nesting level, 0 when none.
int tF1NumberingFormat(const tcNode* node, const tcAttribute* attr, const tcStyles* styles);
// The value typed: the first n of 1..199 whose letters match exactly, else
// the decimal reading (0 without leading digits).
int tF1ValueFromText(const std::wstring& text, int format);
// The text shown: "" for 0 in letters mode; a text value in the words the
// user reads and types (tMarkupToUserText, line breaks marked).
// A read-only field shows its text as the user reads it (a "%%" of the text
// as one "%"): nothing typed into it is read back.
std::wstring tF1DisplayedValue(const tcNode* node, const tcAttribute* attr, bool letters, const tcStyles* styles,
                               bool readOnly = false);
// Whether a field reads right to left: its attribute is marked so, or it
// holds words (a text or list value, a text node) of an element whose
// language, its own xml:lang or the nearest above it, is a right-to-left
// one. Numbers, dates, user names, file names, links and the language code
// itself never are. attr null: the text node itself.
bool tF1RightToLeft(const tcNode* node, const tcAttribute* attr);
// What typing into a new box makes: the typed text (as every field shows
// it, "&", "<" and ">" as text) in a new child of the box's element, or in the empty element of a
// "[text]" box; the node that holds it. Null, with the tree unchanged and
// the reason in *refusal, where that element's type takes no text (a term
// group of a TBX file: the file would get text where its format has none).
// A box of a text field (a text attribute of the child element) makes the
// child at the first text and sets that field to what is typed, as every
// field shows it; from then on the box writes the field of the child it
// made (box.pParent is that child), as long as the child is in the entry.
tcNode* tF1AddBoxText(tcDocument* doc, tsOnTextChangeData& box, const std::wstring& typed, std::wstring* refusal);
// A text field: an attribute of text data (not a list, number or script).
bool tF1IsTextAttribute(const tcAttribute* attr);
// Whether what is typed into the box goes into a text field of its child
// rather than the child's text.
bool tF1BoxWritesAttribute(const tsOnTextChangeData& box);
// What a text field typed as typed stores: the stored text when the field
// shows it unchanged, else the typed text in the model's markup.
std::wstring tF1StoredText(const tcNode* node, const tcAttribute* attr, const std::wstring& typed);

// The list value of choice index i (0 is "-").
uint32_t tF1ChoiceValueID(const tcAttribute* attr, int index);
// The choice index of the node's value (0 for none).
int tF1ChoiceIndex(const tcNode* node, const tcAttribute* attr);

// An F2 caption: "Element[n]:Attribute" with the element's autonumber, and
// in a termbase the term of the line in brackets, kept on one line.
std::wstring tF2Caption(const tcDocument* doc, const tcNode* node, const tcAttribute* attr);
// The column width the size handler sets, and the width the layout widens
// it to.
int tF2ColumnWidthOnSize(int paneWidth, bool wide);
int tF2LayoutColumnWidth(int columnWidth, int paneWidth, int columns);

// The name a chosen file is stored under: without its folder.
std::wstring tBareFileName(const std::wstring& path);

// A media file chosen for a field from outside the document's media folder
// (folder; nothing is asked without one, or for a file already in it) is
// offered a copy there, as the document looks for the bare name in it. A
// different file of that name already in the folder (which other entries
// may show) is replaced only when the user says so; declined, the field is
// not to be set, as it would name that other file. A copy that fails is
// told. True when the field takes the file's name.
class tiReporter;
bool tOfferMediaFileCopy(const std::wstring& file, const std::wstring& folder, tiReporter& reporter);

#pragma once
// The logic of the style pages of the structure editor: the rows of the
// styles list, the style of a row (added when the style set lacks it), the
// General tab's choices and texts, the signpost and the style-set actions.
// Every write goes into the style in place; the pages announce it.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/styles/Styles.h"

class tcAttribute;
class tcDocument;
class tcDTD;
class tcElement;

// One line of the styles list: an element type's own style (no attribute) or
// the style of one of its attributes.
struct tsStyleRow {
  tcElement* pElement = nullptr;
  tcAttribute* pAttribute = nullptr;
};

// The rows in structure order: each element type (classes 1 and 2 left out)
// followed by its attributes.
std::vector<tsStyleRow> tBuildStyleRows(const tcDTD* dtd);

// The row's style in the set. A missing style is added (with ", " between
// values and, for an attribute, an empty outer text before) and a visible
// warning logged. Null without a set or a row element.
tcStyle* tGetRowStyle(tcStyles* set, const tsStyleRow& row);

// The style set a refilled list selects: the remembered index, or the last
// set when it is -1 or past the end; -1 without sets.
int tStyleSetIndexToSelect(int remembered, int count);

// " <set>", then " / <element>" and "::<attribute>" for a row.
std::wstring tStyleSignpost(const tcStyles* set, const tsStyleRow* row);

// Darkens each channel by amount (0 at the least) and makes the colour
// opaque; a colour with no channel above the amount stays as it is.
void tDarkenColour(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a, int amount);

// The choices of the General tab.
enum teStyleChoice {
  STYLECHOICE_FONT,
  STYLECHOICE_FONTSIZE,
  STYLECHOICE_BOLD,
  STYLECHOICE_ITALIC,
  STYLECHOICE_UNDERLINE,
  STYLECHOICE_SUPERSCRIPT,
  STYLECHOICE_SUBSCRIPT,
  STYLECHOICE_SMALLCAPS,
  STYLECHOICE_CAPS,
  STYLECHOICE_COUNT
};

extern const wchar_t* const kStyleInherit;  // "<Inherit>"

// The entries of a choice: "<Inherit>" first. The font choice lists the
// document's fonts, then the installed faces.
std::vector<std::wstring> tStyleChoiceEntries(teStyleChoice choice, const std::vector<std::wstring>& documentFonts = {},
                                              const std::vector<std::wstring>& installedFonts = {});
// Stores the picked entry (its index and text) in the style.
void tApplyStyleChoice(tcStyle* style, teStyleChoice choice, int index, const std::wstring& text);
// The entry that shows the style's value; -1 when no entry has it (a font or
// size outside the list).
int tStyleChoiceIndex(const tcStyle* style, teStyleChoice choice, const std::vector<std::wstring>& entries);

// The texts of the General tab.
enum teStyleText {
  STYLETEXT_BEFOREI,
  STYLETEXT_AFTERI,
  STYLETEXT_BEFOREO,
  STYLETEXT_AFTERO,
  STYLETEXT_COLOURF,
  STYLETEXT_COLOURB,
  STYLETEXT_BEFOREG,
  STYLETEXT_AFTERG,
  STYLETEXT_BETWEEN,
  STYLETEXT_COUNT
};
std::wstring tGetStyleText(const tcStyle* style, teStyleText which);
void tSetStyleText(tcStyle* style, teStyleText which, const std::wstring& text);

// A colour swatch's label: the colour text when it has six characters, else "...".
std::wstring tColourSwatchLabel(const std::wstring& colour);

// Which of the General tab's controls a row may use.
struct tsStyleRowAbilities {
  bool bEditable = false;   // a set and a row
  bool bNumbering = false;  // an integer attribute
  bool bMultiple = false;   // an element, or an attribute with a value list
};
tsStyleRowAbilities tStyleRowAbilities(const tcStyles* set, const tsStyleRow* row);

// The style-sets dialog.
struct tsStyleSetButtons {
  bool bClone = false, bRename = false, bDelete = false, bMoveUp = false, bMoveDown = false;
};
tsStyleSetButtons tStyleSetButtonStates(int current, int count);
extern const wchar_t* const kDefaultStyleSetName;  // "Default styles"
// Clones the set at current under name, or (without sets) makes a set of the
// default styles named name ("Default styles" when empty); adds it to the
// document and announces it. The new set's index, -1 when nothing was made.
int tStyleSetAdd(tcDocument* doc, int current, const std::wstring& name, void* sender);
// Deletes the set (never the last one); the document's current index after.
int tStyleSetDelete(tcDocument* doc, int current);
bool tStyleSetRename(tcDocument* doc, int current, const std::wstring& name);
// Swaps the set with its neighbour; the set's new index, or current when it
// can't move.
int tStyleSetMove(tcDocument* doc, int current, bool up);

// The numbering-style dialog's working list of levels (level 1 first).
enum teNumberingFlag { NUMBERING_ALWAYS, NUMBERING_BREADTH, NUMBERING_DEPTH };
// Appends a level of the scheme, shown always; its index, -1 for no scheme.
int tNumberingAddLevel(std::vector<tcAutoNumber>& levels, int scheme);
// A new scheme for the level; its flags stay.
bool tNumberingReplaceLevel(std::vector<tcAutoNumber>& levels, int level, int scheme);
bool tNumberingRemoveLevel(std::vector<tcAutoNumber>& levels, int level);
bool tNumberingSetFlag(std::vector<tcAutoNumber>& levels, int level, teNumberingFlag flag, bool on);
// The scheme list's sample: 1, 2 and 3 in the scheme ("" for hiding).
std::wstring tNumberingSample(int scheme);

// The Indents tab.
enum teStyleNumber {
  STYLENUMBER_INDENTL,  // before the text
  STYLENUMBER_INDENTR,  // after the text
  STYLENUMBER_INDENT,   // first line
  STYLENUMBER_INDENTNESTED,
  STYLENUMBER_SPACEA,
  STYLENUMBER_SPACEB,
  STYLENUMBER_COUNT
};
float tGetStyleNumber(const tcStyle* style, teStyleNumber which);
// The number read from the text as typed (no range check).
void tSetStyleNumber(tcStyle* style, teStyleNumber which, const std::wstring& text);
// A number as the page shows it ("%.3f").
std::wstring tFormatStyleNumber(float value);
// The table-role choice: 0 none, 1 table, 2 row, 3 cell; a style with
// several flags shows the first of table, row, cell.
int tTableRoleIndex(const tcStyle* style);
// Clears the three flags and sets the one of the index.
void tApplyTableRole(tcStyle* style, int index);

// The Borders tab: the sides in the page's order.
enum teBorderSide { BORDERSIDE_LEFT, BORDERSIDE_RIGHT, BORDERSIDE_TOP, BORDERSIDE_BOTTOM, BORDERSIDE_COUNT };
tcBorder* tStyleBorder(tcStyle* style, teBorderSide side);
// A width or padding as the page shows it ("%f").
std::wstring tFormatBorderNumber(float value);
// The preview page of a style: the sample text in the style, on a page of
// the program's own header (UTF-8).
std::string tBorderPreviewPage(const tcStyle* style, const std::wstring& sample);

// The next (or previous) row after current whose style has a Lua modifier
// (a smart style); styles missing on the way are added. -1 when none.
// Next from no row starts at the first row; previous from no row finds none.
int tFindSmartStyleRow(tcStyles* set, const std::vector<tsStyleRow>& rows, int current, bool forward);

// The document's style sets as the Styles dialog found them when it opened
// (their stream form, their mark and the document's dirty state), so that
// the changes made in it stay only for a user who may still edit the
// structure and styles when it closes: another session may have taken the
// right away meanwhile, and the save would then keep every one of them
// back with a warning.
class tcStyleSetsAtOpening {
 public:
  explicit tcStyleSetsAtOpening(tcDocument* doc);
  // Whether the style sets differ from those at the opening.
  bool Changed() const;
  // Empty where nothing changed or the user at work, his rights read again
  // as a save reads them (tTakeUsersChanges), may edit the structure and
  // styles; else what he is told: the rights sentence, and that the
  // changes were not kept.
  std::wstring Refusal() const;
  // The style sets put back as they were at the opening, their mark and the
  // dirty state too, and the windows told (Evt_StylesChanged).
  void PutBack();

 private:
  tcDocument* m_pDoc;
  std::vector<uint8_t> m_Sets;
  uint8_t m_cMark = 0;
  bool m_bDirty = false;
};

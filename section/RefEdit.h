#pragma once
// The cross-reference editor without its window: the type list, the row
// texts (entry labels, reference rows, sense strings, node data strings),
// the references list's rows, the senses list's rows, the search in the
// entry list, the edits of the node and the preview page. The dialog
// (section/ui/RefEditDialog.h) shows what this model says.
#include <cstdint>
#include <string>
#include <vector>

#include "preview/Format.h"

class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcReferences;
class tcStyles;

// The initial size of the dialog for a screen: 7/8 of it, at least 640 x 440.
void tGetRefEditDialogSize(int screenWidth, int screenHeight, int& width, int& height);

// Control rectangles of the dialog for a client size (no sizers).
struct tsRefEditLayout {
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  int L = 0, T = 0, B = 0, M = 0, X = 0, R = 0;
  Rect sections, search, entries, senses, add, remove, addSense, preview, refs, types, hint, moveUp, moveDown, close;
};
tsRefEditLayout tRefEditLayout(int width, int height, bool sectionChoice);

// The text of a definition node: its first attribute, else its own text.
// Neither these nor the sense rows show a field the user at work may not
// see.
std::wstring GetDefDefinition(const tcNode* node);
// Position, element name, attributes, first text, children and ID.
std::wstring HelperNodeDataString(const tcNode* node);

// One row of the references list.
struct tsRefRow {
  std::wstring text;
  tcNode* node = nullptr;  // the entry or the sense; null for an unresolved one
  uint32_t entryID = 0;
  uint32_t senseIndex = 0;
  bool isSense = false;
};

// One row of the senses list.
struct tsSenseRow {
  std::wstring text;
  tcNode* node = nullptr;  // null for a subentry's heading
};

class tcRefEditModel {
 public:
  tcRefEditModel(tcLanguage* section, tcReferences* refs);

  tcReferences* GetReferences() const { return m_pRefs; }
  tcLanguage* GetSection() const { return m_pSection; }
  // The section whose entries the entry list shows; they are listed anew.
  void SetSection(tcLanguage* section);
  // The entry list's entries, as the window's plain entry list orders
  // them for the user at work (tSectionEntriesAsListed): never in an order
  // that follows headwords he may not see. ListEntries takes them anew
  // from the section (an entry went meanwhile).
  void ListEntries();
  int NumEntries() const { return static_cast<int>(m_entries.size()); }
  // Null outside the list.
  tcEntry* EntryAt(int row) const;
  bool AllowRefsToAllNodeTypes() const { return m_bAllNodeTypes; }
  bool AllowRefsToAllSections() const { return m_bAllSections; }
  bool ChangesMade() const { return m_bChangesMade; }

  // Type list: "-" (ID 0), then the structure's types.
  const std::vector<std::wstring>& TypeNames() const { return m_typeNames; }
  const std::vector<int>& TypeIDs() const { return m_typeIDs; }
  int GetTypeListIndexFromTypeID(int id) const;
  int DefaultType() const { return m_typeIDs.size() > 1 ? m_typeIDs[1] : 0; }

  std::wstring FormatLBString(const tcEntry* entry) const;
  // The entry list's row text: the label, "-" when empty.
  std::wstring EntryListText(int row) const;
  std::wstring FormatRefsString(const tcEntry* entry) const;
  std::wstring GetSenseString(const tcNode* sense, const std::wstring& text = std::wstring()) const;

  std::vector<tsRefRow> BuildRefRows() const;
  std::vector<tsSenseRow> BuildSenseRows(tcEntry* entry) const;
  // The entry-list row the typed text leads to (the section's collation),
  // by the headwords the user at work may see; -1 for an empty list.
  int Search(const std::wstring& text) const;
  // The row of the first target's entry in the entry list, or -1.
  int FirstTargetRow() const;

  // Edits; each returns whether it changed the node (and then marks it).
  bool AddEntry(tcEntry* entry);
  bool AddSense(tcNode* sense);
  bool Remove(const tsRefRow& row);
  bool Move(const tsRefRow& row, bool up);
  bool SetType(const tsRefRow& row, int typeIndex);
  // The type of the row's target, 0 for a row without a node.
  int RowType(const tsRefRow& row) const;

  // The preview page (UTF-8 HTML).
  std::string PreviewPage(const SFormat& format) const;

 private:
  void Changed();
  // The current style set of the document the references are in.
  const tcStyles* Styles() const;
  tcLanguage* m_pSection;
  tcReferences* m_pRefs;
  bool m_bAllNodeTypes = false;
  bool m_bAllSections = false;
  bool m_bChangesMade = false;
  std::vector<std::wstring> m_typeNames;
  std::vector<int> m_typeIDs;
  std::vector<tcEntry*> m_entries;
};

// Title presets that turn "AllowRefsToAllSections" on; none ship.
std::vector<std::wstring>& tRefEditAllSectionsTitles();

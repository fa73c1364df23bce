#pragma once
// One run of the CSV and word-list importer, below its dialog: the settings
// of a run, resolving a column's field description, splitting a line into
// fields and applying them to the target section, and resolving the
// cross-reference texts collected over the run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "fendcore/props/Properties.h"

class tcDTD;
class tcElement;
class tcAttribute;
class tcLanguage;
class tcEntry;
class tcNode;
class tcReferences;

// Names of the advanced options (empty group path).
extern const wchar_t* const kCSVOptRowNumberColumn;        // TreatRowNumberAsExtraFirstColumn
extern const wchar_t* const kCSVOptRowNumberOffset;        // RowNumberAsExtraFirstColumnOffset
extern const wchar_t* const kCSVOptRescueDiscarded;        // RescueDiscardedValues
extern const wchar_t* const kCSVOptRescueIntoAttributes;   // RescueIntoAttributes
extern const wchar_t* const kCSVOptOverflowListItems;      // OverflowUnknownListItems
extern const wchar_t* const kCSVOptFirstRowFieldNames;     // UseFirstRowForAutoFieldNames

// The description of the column that matches entries by ID.
extern const wchar_t* const kCSVEntryIDField;  // "{Entry ID}"

struct tsCSVColumn {
  std::wstring sField;  // field description
  int32_t nFlag = 0;    // 0 inherit "always create children", 1 always create for this column
};

struct tsCSVImportSettings {
  tsCSVImportSettings();
  tsCSVImportSettings(const tsCSVImportSettings& o);
  tsCSVImportSettings& operator=(const tsCSVImportSettings& o);
  ~tsCSVImportSettings();

  bool bSkipEmptyValues = false;
  bool bLeaveMarkup = false;
  bool bSplitIntoFields = false;
  std::wstring sNotes;
  bool bApplyToAll = false;
  bool bAlwaysCreateEntries = false;
  bool bAlwaysCreateChildren = false;
  bool bMarkIncomplete = true;
  std::vector<tsCSVColumn> aColumns;
  bool bFirstRowIsHeader = false;
  bool bRescueDiscarded = true;
  bool bRescueIntoAttributes = true;
  bool bFirstRowAsFieldNames = true;
  bool bOverflowUnknownListItems = true;
  // The advanced options, edited in the dialog's property panel.
  std::unique_ptr<tcProperties> pAdvanced;

  // Reads the advanced options into the mirror flags above.
  void ReadAdvancedOptions(bool& rowNumberColumn, int& rowNumberOffset);
};

// The run's state across lines.
struct tsCSVRunState {
  int nLines = 0;                        // lines seen, empty ones included
  std::vector<std::wstring> aColumnNames;  // from a header row
  int nRefused = 0;                      // entries refused by the last line
};

// Cross-reference node -> texts collected for it, in the order met.
typedef std::map<tcReferences*, std::vector<std::wstring>> tcCSVPendingRefs;

// Resolves a field description against the structure: the element path
// (entry element first) and the attribute, or none when the last name is a
// cross-reference element. False when it does not resolve.
bool csvGEAA(const tcDTD* dtd, const std::wstring& spec, std::vector<tcElement*>& path, tcAttribute*& attribute);

// The column whose description resolves to the headword (attribute 1 on a
// path ending at the entry element), -1 when none.
int csvFindHeadwordColumn(const tcDTD* dtd, const tsCSVImportSettings& settings);

// The separator as typed: "\t" stands for a tab, "\\" for one backslash.
std::wstring csvTranslateSeparator(const std::wstring& typed);

// Applies one line's fields to the section.
void csvProcessLine(tsCSVRunState& state, int lineNumber, const std::vector<std::wstring>& fields,
                    tcLanguage* section, const tsCSVImportSettings& settings, int headwordColumn, int& entries,
                    tcCSVPendingRefs& pending);

// Splits a line (CSV or word-list mode) and applies it. separator is the
// already translated separator.
void csvSplitLine(tsCSVRunState& state, int lineNumber, const std::wstring& line, tcLanguage* section,
                  const tsCSVImportSettings& settings, const std::wstring& separator, wchar_t qualifier,
                  int headwordColumn, int& entries, tcCSVPendingRefs& pending);

// Resolves the collected texts to entries of the section; returns the
// number of texts that stayed unresolved (kept in the node's "Error"
// attribute).
int csvResolveCrossReferences(tcLanguage* section, tcCSVPendingRefs& pending);

// Notes of an entry: the section's first notes field, else the structure's
// "Notes" element under the entry. False when the entry has nowhere to put
// them.
bool tSetNotes(tcEntry* entry, tcLanguage* section, const std::wstring& notes);

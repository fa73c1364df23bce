#pragma once
// One run of the CSV and word-list importer, below its dialog: the settings
// of a run, resolving a column's field description, splitting a line into
// fields and applying them to the target section, and resolving the
// cross-reference texts collected over the run.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fendcore/props/Properties.h"

class tcDTD;
class tcIO;
class tcElement;
class tcAttribute;
class tcLanguage;
class tcEntry;
class tcNode;
class tcReferences;
class tcTextFileLineReader;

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

// What a CSV import reads: a delimited text file the user chose, or the
// copy the spreadsheet importer made of a workbook's sheets (UTF-8, fields
// split at "," and quoted with '"': nothing of its form is the user's to
// choose, and the import dialog asks only for the columns and the options).
enum class teCSVImportSource { TextFile, Workbook };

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
  // The file's encoding (kwENCODING_UTF8, kwENCODING_LATIN1,
  // kwENCODING_UTF16LE, kwENCODING_UTF16BE); 0 detects it from a byte-order
  // mark, else UTF-8 when the bytes are valid UTF-8, else Latin-1.
  int nEncoding = 0;
  // The advanced options, edited in the dialog's property panel.
  std::unique_ptr<tcProperties> pAdvanced;

  // Reads the advanced options into the mirror flags above.
  void ReadAdvancedOptions(bool& rowNumberColumn, int& rowNumberOffset);
};

// The run's state across lines.
struct tsCSVRunState {
  int nLines = 0;                        // lines seen, empty ones included
  std::vector<std::wstring> aColumnNames;  // from a header row
  // The entries the lines would have updated but could not (refused by the
  // rights, held by another session), by name as the user reads it, each
  // once: told once, at the end of the run (csvTellRefused).
  std::vector<std::wstring> aRefused;
  std::set<const tcEntry*> aRefusedEntries;
  // Whether the user may edit the entries a line updates, judged by the
  // rights as stored when the first one is met (-1: not yet asked); a
  // refusal is told once per run.
  int nMayEdit = -1;
  // The importer: what the lines tell the user are its load problems, and
  // its reporter is the run's (null: the windows' reporter).
  tcIO* pIO = nullptr;
  std::vector<bool> aColumnReported;  // columns whose missing field was reported
  // Each rescue element made a child of the structure's element types: how
  // many types the structure had then and the last of them, so that a value
  // rescued into it again makes it a child only of the types made since.
  struct tsRescueParents {
    int types = 0;
    const tcElement* last = nullptr;
  };
  std::unordered_map<const tcElement*, tsRescueParents> aRescueParents;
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

// Opens the file to import in the chosen encoding (0: detected, which reads
// the whole file); encoding receives the one used. Null when the file can't
// be opened.
FILE* csvOpenFile(const std::wstring& path, int chosen, int& encoding);

// The next record into record: one line of any length, or in CSV mode with
// a qualifier the lines a quoted field spans (a field may hold line breaks);
// NUL characters, which no text holds, are left out. lineNumber grows by
// the lines read. A quoted field still open at the end of the file takes
// the rest of it: unclosed (when given) says so. False at the end of the
// file.
bool csvReadRecord(tcTextFileLineReader& lines, bool csvMode, wchar_t qualifier, std::wstring& record,
                   int& lineNumber, bool* unclosed = nullptr);

// The first non-empty records of a file split as the import splits them
// (trimmed fields; a word list gives one field a row). Empty when the file
// can't be read.
std::vector<std::vector<std::wstring>> csvPreviewRows(const std::wstring& path, int encoding, bool csvMode,
                                                      const std::wstring& typedSeparator,
                                                      const std::wstring& qualifier, size_t maxRows);

// Applies one line's fields to the section. A line that updates entries
// already there (one, or every entry of its headword with "apply to all")
// takes them all for the change first, by the rights as stored and their
// check-outs: where any is refused the line changes nothing, none of its
// entries and no new one, and the refused entries are noted for
// csvTellRefused.
void csvProcessLine(tsCSVRunState& state, int lineNumber, const std::vector<std::wstring>& fields,
                    tcLanguage* section, const tsCSVImportSettings& settings, int headwordColumn, int& entries,
                    tcCSVPendingRefs& pending);

// Tells the user, once, of the entries the run's lines could not update
// (their count and names, a bounded list), through the importer's
// reporter; nothing when there were none.
void csvTellRefused(const tsCSVRunState& state);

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

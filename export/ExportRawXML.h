#pragma once
// Raw XML export: entries in the document's own XML form (the node model's
// XML, without styles), one file per entry into an export target, all in one
// file, or the selected entry.
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcExportTarget;
class tcExportTargetDisk;
class tiReporter;
struct SExportOptions;

// Each reports its progress and problems to the reporter given, or where
// the document's IO calls tell (tReporterOf, common/Reporters.h: the window
// that holds it, else the windows' one).
//
// The entries that the export's data options let out, in document order;
// false when the user cancelled.
bool tGatherRawXMLEntries(tcDocument* doc, const SExportOptions& options, std::vector<tcEntry*>& entries,
                          tiReporter* reporter = nullptr);

// One file per entry. With a target the caller has prepared it and keeps it;
// without one the worker asks for one. Quiet: no progress and no report.
// True when the loop over the entries ran to its end.
bool tExport_RawXMLEntries(tcDocument* doc, const std::vector<tcEntry*>& entries, tcExportTargetDisk* target,
                           bool quiet, tiReporter* reporter = nullptr);
// All entries in one file: 0 when it was written; -1 without document, path
// or dictionary, when an entry could not be loaded, when the user cancelled
// or the file could not be written (said in an error message): the file is
// then as it was, never half written.
int tExport_RawXMLEntriesAsOneFile(const std::wstring& path, tcDocument* doc, const std::vector<tcEntry*>& entries,
                                   tiReporter* reporter = nullptr);

// The closing report of the per-entry export.
std::wstring tRawXMLExportReport(tcExportTarget* target, int written, int failed);

// The registered export functions of "xml_tree", "xml_tree_file" and
// "xml_tree_entry", telling and asking through reporter.
int tExport_RawXML(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
int tExport_RawXMLAsOneFile(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
int tExport_RawXMLEntry(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);

#pragma once
// Raw XML export: entries in the document's own XML form (the node model's
// XML, without styles), one file per entry into an export target, all in one
// file, or the selected entry.
#include <string>
#include <vector>

#include "export/ExportCommon.h"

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
// without one the worker asks for one. Quiet: no progress and no closing
// report (files that could not be written are told all the same). Done when
// every entry's file was written or kept as the user chose; Cancelled when
// the user chose no folder or cancelled the progress (the folder is then as
// it was); Failed, said in an error message or warning, when the target
// could not be set up, there is no dictionary, an entry could not be
// loaded, a file could not be written or the files not put in place.
teExportResult tExport_RawXMLEntries(tcDocument* doc, const std::vector<tcEntry*>& entries,
                                     tcExportTargetDisk* target, bool quiet, tiReporter* reporter = nullptr);
// All entries in one file: Done when it was written; Cancelled when the
// user cancelled the progress (nothing said); Failed, said in an error
// message, without document, path or dictionary, when an entry could not
// be loaded or the file could not be written. Unless Done the file is as it
// was, never half written.
teExportResult tExport_RawXMLEntriesAsOneFile(const std::wstring& path, tcDocument* doc,
                                              const std::vector<tcEntry*>& entries, tiReporter* reporter = nullptr);

// The closing report of the per-entry export.
std::wstring tRawXMLExportReport(tcExportTarget* target, int written, int failed);

// The registered export functions of "xml_tree", "xml_tree_file" and
// "xml_tree_entry", telling and asking through reporter; each returns its
// teExportResult's code (a load of the entries or a choice of file
// cancelled: 0; no entry selected for "xml_tree_entry", told: -1).
int tExport_RawXML(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
int tExport_RawXMLAsOneFile(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
int tExport_RawXMLEntry(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);

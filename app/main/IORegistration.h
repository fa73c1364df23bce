#pragma once
// Registration of the sort plug-ins, the formatted exporters and every IO
// type and exporter of the program, in the fixed order that gives each IO
// type its menu position, and their removal at shut-down.
//
// Back-ends that are not part of this build yet are registered under their
// real identity (GUID, tag, display name, flags) with a stand-in: the IO
// refuses to open with the load error "<name>: not available yet", the
// export procedure logs the same and returns -1, and the sort plug-in makes
// no instance (a document's method then keeps its GUID and block and
// compares by code point).
#include <string>

#include "fendcore/base/Guid.h"

class tcDocument;
class tiReporter;

// Sort plug-ins, then formatted exporters, then IO types and exporters.
void tRegisterAllIOTypes();
// IO types and exporters, formatted exporters, then sort plug-ins.
void tUnregisterAllIOTypes();

void tRegisterSortPlugins();
void tUnregisterSortPlugins();
// Formatted exporters, then the IO types and exporters.
void tRegisterIOTypes();
// IO types and exporters, then every formatted exporter.
void tUnregisterIOTypes();

// The GUID "TBXImpIATE" got in this run (a new one at every start; the null
// GUID while it is not registered). Never store it: the tag is its identity.
const tGUID& tGetIATEImporterGUID();

// The core's file exporters (HTML, RTF, text, lemma signs, index, the own
// XML) write to a file asked with the file-chooser service in the project
// folder. The HTML, RTF, text, lemma-sign and index exports answer one of
// these (the registry's Export hands it to the script that called it): 0
// written, as ever; -1 failed (no document, a file the export must not
// replace, a write that failed; each told with its reason through the
// export's reporter); -2 cancelled, the user chose no file (nothing said).
// Both answers of nothing written are below 0, as before, when both were -1.
constexpr int kFileExportDone = 0;
constexpr int kFileExportFailed = -1;
constexpr int kFileExportCancelled = -2;
// The own XML exporter's file for doc, asked through the same chooser; ""
// when cancelled or refused (told through reporter).
std::wstring tChooseOwnXMLExportFile(const tcDocument& doc, tiReporter& reporter);

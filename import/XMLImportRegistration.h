#pragma once
// The IO types of the XML importers: registration, factories and file
// choosers. The dialogs come through the importers' window hooks
// (ImportUIHooks.h); without them (tests, runs without a display) the
// factories read the stored options and the choosers choose nothing.
#include <string>

#include "fendcore/base/Guid.h"

class tcIO;
class tcDocument;
class tiReporter;

extern const tGUID kGuidXMLImporter;         // {794103D5-7166-4158-8BA6-3526FA38508C} "XMLImporter"
extern const tGUID kGuidGenericXMLImporter;  // {951E0CE3-15E9-430D-A791-7932B5F77F58} "xmlgeneric"
extern const tGUID kGuidTMXImporter;         // {0B1E062C-F1ED-4482-ABAC-5875EB90D436} "TMXImporter"
extern const tGUID kGuidXLIFFImporter;       // {22D0245C-B96F-41A8-BD82-D327D199011C} "XLIFFImporter"

// Whether a file of the type merged into an open document grows the
// document's structure whatever it holds: a translation file (TMX, XLIFF)
// comes in as a section of its own, its elements and their attributes
// added to the structure. Such a merge takes the right to edit the
// structure beside the right to add entries (tMergeRefusal).
bool tMergeAddsStructure(const tGUID& type);

void Init_XMLImporter();
void Done_XMLImporter();
void Init_GenericXMLImporter();
void Done_GenericXMLImporter();
void Init_TMXImporter();
void Done_TMXImporter();
void Init_XLIFFImporter();
void Done_XLIFFImporter();

// Factories: the options dialog first (unless there is no user
// interaction), then the stored options are read.
tcIO* XMLImportOptions();
tcIO* XMLImportGenericOptions();
tcIO* AllocateIO_TMXImporter();
tcIO* AllocateIO_XLIFFImporter();

// Choosers: fill the caller's buffer (kIODatasourceBufferSize wide
// characters) with the chosen path; false when none was chosen.
bool SelectDataSource_XMLImporter(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
bool SelectDataSource_XMLImporterGeneric(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
bool SelectDataSource_TMXImporter(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
bool SelectDataSource_XLIFFImporter(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);

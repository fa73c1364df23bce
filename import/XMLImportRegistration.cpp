/*
 * Registers four importers with g_pIORegistry, each under its own GUID, with capability flags, a
 * label, a factory and a file chooser. An Init function hands over function pointers only, so no
 * dialog opens and no importer is built until one of them is called. The matching Done function
 * unregisters by the same GUID. g_pIORegistry must be set before either runs.
 */
#include "import/XMLImportRegistration.h"

#include <algorithm>

#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "import/GenericXMLImporter.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "import/InterchangeSave.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLImporter.h"

// The included header declares these constants extern, which gives them external linkage; a
// namespace-scope const would otherwise be private to this file.
const tGUID kGuidXMLImporter = tGUIDFromString(L"{794103D5-7166-4158-8BA6-3526FA38508C}");
const tGUID kGuidGenericXMLImporter = tGUIDFromString(L"{951E0CE3-15E9-430D-A791-7932B5F77F58}");
const tGUID kGuidTMXImporter = tGUIDFromString(L"{0B1E062C-F1ED-4482-ABAC-5875EB90D436}");
const tGUID kGuidXLIFFImporter = tGUIDFromString(L"{22D0245C-B96F-41A8-BD82-D327D199011C}");

namespace {

bool ChooseFile(const std::wstring& filter, wchar_t* buffer) {
  return tImportCopyDatasource(tImportFileOpen(filter), buffer);
}

// The filter is a list of label and pattern pairs split by "|". Here there are two pairs, one for
// *.xml and one for *.*, and the labels are looked up on each call.
std::wstring XMLFilter() {
  return g_LocEngine.FindTranslation("FILETYPE_XML") + L" (*.xml)|*.xml|" +
         g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
}

// The importer after its options dialog; none when the user cancelled it.
template <class T>
tcIO* WithOptions() {
  // When tAskImportOptions gives false, the && skips the dialog and the import goes on with the
  // stored options. Only a dialog that returns false leads to nullptr, so callers must expect a
  // null importer.
  if (tAskImportOptions(tPreferenceStore(), XMLIMPORT_OPTIONS_PATH) &&
      !tService<tiImportWindows>().PropertiesDialog(tPreferenceStore(), loc::Tr("IMPORT_XML_OPTIONS_TITLE"),
                                                    XMLIMPORT_OPTIONS_PATH, L""))
    return nullptr;
  T* io = new T();
  // Must come after the dialog, which is given the same preference store and path that are read
  // here. The call first resets the options to their defaults, so anything set on them earlier
  // would be lost.
  tReadXMLImportOptions(io->Options());
  return io;
}

}  // namespace

tcIO* XMLImportOptions() { return WithOptions<tcXMLImporter>(); }
tcIO* XMLImportGenericOptions() { return WithOptions<tcGenericXMLImporterTest>(); }
bool tMergeAddsStructure(const tGUID& type) { return type == kGuidTMXImporter || type == kGuidXLIFFImporter; }

// Unlike the two XML factories, this one and the next show no dialog and read no stored options,
// and they do not return null for a cancel.
tcIO* AllocateIO_TMXImporter() { return new tcTMXImporter(); }
tcIO* AllocateIO_XLIFFImporter() { return new tcXLIFFImporter(); }

bool SelectDataSource_XMLImporter(const tcDocument*, tiReporter&, wchar_t* buffer) { return ChooseFile(XMLFilter(), buffer); }
bool SelectDataSource_XMLImporterGeneric(const tcDocument*, tiReporter&, wchar_t* buffer) { return ChooseFile(XMLFilter(), buffer); }
bool SelectDataSource_TMXImporter(const tcDocument*, tiReporter&, wchar_t* buffer) {
  return ChooseFile(loc::Tr("FILETYPE_TMX") + L" (*.tmx)|*.tmx|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*", buffer);
}
bool SelectDataSource_XLIFFImporter(const tcDocument*, tiReporter&, wchar_t* buffer) {
  // One label can cover several patterns, split by ";": the first choice lists both *.xlf and
  // *.xliff files.
  return ChooseFile(
      loc::Tr("FILETYPE_XLIFF") + L" (*.xlf;*.xliff)|*.xlf;*.xliff|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*", buffer);
}

void Init_XMLImporter() {
  // These flags offer import and merge but no saving, so no save chooser is passed.
  g_pIORegistry->RegisterIO(kGuidXMLImporter, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"XMLImporter",
                            g_LocEngine.FindTranslation("DATASOURCE_XML"), XMLImportOptions,
                            SelectDataSource_XMLImporter);
}
void Done_XMLImporter() { g_pIORegistry->Unregister(kGuidXMLImporter); }

void Init_GenericXMLImporter() {
  g_pIORegistry->RegisterIO(kGuidGenericXMLImporter, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"xmlgeneric",
                            L"Generic XML-mode XML importer [beta]", XMLImportGenericOptions,
                            SelectDataSource_XMLImporterGeneric);
}
void Done_GenericXMLImporter() { g_pIORegistry->Unregister(kGuidGenericXMLImporter); }

void Init_TMXImporter() {
  // The save flags go with the additional last argument, the chooser for the target file.
  g_pIORegistry->RegisterIO(kGuidTMXImporter, IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_OPEN, L"TMXImporter",
                            L"TMX (Translation Memory eXchange) in TMX mode [beta]", AllocateIO_TMXImporter,
                            SelectDataSource_TMXImporter, SelectSaveDataSource_TMX);
}
void Done_TMXImporter() { g_pIORegistry->Unregister(kGuidTMXImporter); }

void Init_XLIFFImporter() {
  // Written back as it was read (a file's tree): saving as XLIFF is for
  // documents read from XLIFF.
  g_pIORegistry->RegisterIO(kGuidXLIFFImporter, IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_OPEN, L"XLIFFImporter",
                            L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]",
                            AllocateIO_XLIFFImporter, SelectDataSource_XLIFFImporter, SelectSaveDataSource_XLIFF);
}
void Done_XLIFFImporter() { g_pIORegistry->Unregister(kGuidXLIFFImporter); }

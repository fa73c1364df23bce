#pragma once
// The registry of IO types and exporters. Each registration has a GUID, a
// mask of IO flags, a tag (the stable short name used in links, recent-file
// entries and scripts), a display name and either a factory of a tcIO (with
// an optional data-source chooser) or an export procedure. The index of a
// registration is its place in registration order, which is also the order
// of the menus built from it.
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"

class tcIO;
class tcDocument;
class tcExportFormatted;
class tiReporter;
struct SExportOptions;

enum {
  IOFLAG_SAVE = 0x001,
  IOFLAG_SAVEACOPY = 0x002,
  IOFLAG_SAVEAS = 0x004,
  IOFLAG_EXPORT = 0x008,
  IOFLAG_OPEN = 0x010,
  IOFLAG_IMPORT = 0x020,
  IOFLAG_CANMERGE = 0x040,
  IOFLAG_MERGEONLY = 0x080,
  IOFLAG_NETWORK = 0x100,
  IOFLAG_FORMATTED = 0x200,
  IOFLAG_EXPORTENTRY = 0x400,
  IOFLAG_FILEBASED = 0x800,
};

typedef tcIO* (*IO_ALLOCATER)();
// An export procedure: what it tells, asks or shows of its progress goes to
// the reporter its caller hands in (the window's for the Export command, a
// script's for a script's export).
typedef int (*IO_REPORTINGEXPORTPROC)(tcDocument* doc, const SExportOptions& options, void* context,
                                      tiReporter& reporter);
// The export procedure of plug-ins and scripts that register one without a
// reporter: it tells what it tells its own way, and is handed none.
typedef int (*IO_EXPORTPROC)(tcDocument* doc, const SExportOptions& options, void* context);
// Fills the buffer (kIODatasourceBufferSize wide characters) with the chosen
// data source; false when the user chose none. doc is the document it is
// chosen for: the one exported, saved or merged into (a chooser may propose
// a name from it); null when a new document is opened from it. reporter is
// the asking window's (or script's): the chooser asks its questions (a
// form, a message) through it, so they show over the window that asked.
typedef bool (*IO_SELECTDATASOURCE)(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
// The save chooser of a type that writes one section of the document (the
// CSV export): section is the one the asking window shows (the export's),
// which the chooser may name its proposal after; one the document lacks is
// its first.
typedef bool (*IO_SELECTSECTIONDATASOURCE)(const tcDocument* doc, int section, tiReporter& reporter, wchar_t* buffer);

class tcIORegistry {
 public:
  tcIORegistry();
  ~tcIORegistry();
  tcIORegistry(const tcIORegistry&) = delete;
  tcIORegistry& operator=(const tcIORegistry&) = delete;

  // Registering a GUID that is registered already replaces that
  // registration in place (its index stays). chooser picks a data source to
  // read (open, import, merge); saveChooser, for a type that writes files,
  // one to write (save as, save a copy, export): a save dialog that asks
  // before it replaces a file. A type without one (a database, a server)
  // chooses the same way both times.
  void RegisterIO(const tGUID& guid, int flags, const std::wstring& tag, const std::wstring& name,
                  IO_ALLOCATER factory, IO_SELECTDATASOURCE chooser = nullptr,
                  IO_SELECTDATASOURCE saveChooser = nullptr);
  void RegisterExporter(const tGUID& guid, int flags, const std::wstring& tag, const std::wstring& name,
                        IO_REPORTINGEXPORTPROC exportproc, IO_SELECTDATASOURCE chooser = nullptr);
  void RegisterExporter(const tGUID& guid, int flags, const std::wstring& tag, const std::wstring& name,
                        IO_EXPORTPROC exportproc, IO_SELECTDATASOURCE chooser = nullptr);
  // False when the GUID is not registered.
  bool Unregister(const tGUID& guid);

  unsigned GetNumIO() const { return (unsigned)m_Types.size(); }
  // The GUID at an index (a copy); the null GUID outside the range.
  tGUID GetIOType(int index) const;
  // Index of a GUID, -1 when not registered.
  int GetIOIndex(const tGUID& guid) const;
  // 0 for an unknown GUID or a null IO.
  int GetIOFlags(const tGUID& guid) const;
  int GetIOFlags(const tcIO* io) const;
  // Empty for an unknown GUID.
  std::wstring GetIOName(const tGUID& guid) const;
  std::wstring GetIOTag(const tGUID& guid) const;
  // The first registration with that tag (compared exactly); false and the
  // GUID left as it was when none has it.
  bool GetIOTypeFromTag(const std::wstring& tag, tGUID& guid) const;
  // A new IO of the type (its data-source type set to the GUID), null for
  // an unknown GUID or an exporter.
  tcIO* AllocateIO(const tGUID& guid) const;
  // Runs the type's chooser for doc (see IO_SELECTDATASOURCE) on a buffer of
  // kIODatasourceBufferSize wide characters; false without a chooser or when
  // the user chose nothing.
  bool SelectDatasource(const tGUID& guid, const tcDocument* doc, tiReporter& reporter, wchar_t* buffer) const;
  // The same for a data source to write doc to: the type's save chooser,
  // else its chooser. A type that writes one section is handed the section
  // the asking window shows (the first, where the caller names none).
  bool SelectSaveDatasource(const tGUID& guid, const tcDocument* doc, tiReporter& reporter, wchar_t* buffer) const;
  bool SelectSaveDatasource(const tGUID& guid, const tcDocument* doc, int section, tiReporter& reporter,
                            wchar_t* buffer) const;
  // Gives a registered type the save chooser of a type that writes one
  // section; false when the GUID is not registered.
  bool SetSectionChooser(const tGUID& guid, IO_SELECTSECTIONDATASOURCE chooser);
  bool IsProcExporter(const tGUID& guid) const;
  // Runs the export procedure, handing it reporter (a procedure registered
  // without a reporter is run without); -1 when the GUID has none. Callers
  // on the user's behalf first limit the options to the fields he may see
  // (tLimitExportToShownFields, common/Privileges.h).
  int Export(const tGUID& guid, tcDocument* doc, const SExportOptions& options, void* context,
             tiReporter& reporter) const;

  // Export procedures note the files they wrote, so the one who started the
  // export can tell the user where they went; Take hands them over and
  // forgets them.
  void NoteExportedFile(const std::wstring& path) { m_Exported.push_back(path); }
  std::vector<std::wstring> TakeExportedFiles() {
    std::vector<std::wstring> files;
    files.swap(m_Exported);
    return files;
  }

 private:
  struct tsIOType {
    tGUID guid;
    int flags = 0;
    std::wstring tag;
    std::wstring name;
    IO_ALLOCATER factory = nullptr;
    IO_EXPORTPROC exportproc = nullptr;
    IO_SELECTDATASOURCE chooser = nullptr;
    IO_SELECTDATASOURCE saveChooser = nullptr;
    IO_REPORTINGEXPORTPROC reportingproc = nullptr;
    IO_SELECTSECTIONDATASOURCE sectionChooser = nullptr;
  };
  const tsIOType* Find(const tGUID& guid) const;
  void Put(const tsIOType& t);
  std::vector<tsIOType> m_Types;
  std::vector<std::wstring> m_Exported;
};

extern tcIORegistry* g_pIORegistry;

// The core's line-by-line XML IO types. None are registered, so the IO
// indexes behind the menu IDs stay as the application lays them out.
void Init_XMLLineByLine();
void Done_XMLLineByLine();

// Formatted exporters by index: 0 default, 1 terminology multiple-columns,
// 2 terminology termbase.
typedef tcExportFormatted* (*FORMATTEDEXPORTER_ALLOCATER)();
class tcFormattedExporterRegistry {
 public:
  // Registering an index again replaces it.
  static void RegisterFormattedExporter(int index, const std::wstring& name, FORMATTEDEXPORTER_ALLOCATER factory);
  static void UnregisterAll();
  static bool IsValidExporterID(int index);
  // Empty for an unknown index.
  static std::wstring GetFormattedExporterName(int index);
  // Null for an unknown index.
  static tcExportFormatted* AllocateFormattedExporter(int index);
};

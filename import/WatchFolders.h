#pragma once
// Watch folders: a document names folders whose incoming files are merged
// into it at an interval, then moved away or deleted, with failed files
// moved to a folder of their own, and the document saved. The settings are
// properties of the document under "WatchFolders". The step runs on the GUI
// thread from the main window's main timer.
//
// Folders and move or delete actions arrive inside a document, so the step
// runs only for a document whose data source the user trusts (the same
// trust as the scripts a document carries), and it moves or deletes files
// only inside the watched folder: a done or failed folder outside it (or a
// relative one that climbs out of it) is not used.
#include <cstdint>
#include <string>

#include "fendcore/app/Service.h"
#include "fendcore/base/Guid.h"

class tcDocument;
class tcProperties;

// What the step needs of the main window: a service (fendcore/app/Service.h)
// that the composition root installs. Its own bodies are the answers
// without a main window: no data source (so no document is trusted and no
// folder is read), nothing merged, nothing saved.
class tiWatchFolderWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "watch_folder_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Merges the data source with the IO type into the open document, quietly
  // and without user interaction: <0 failed, 0 not opened, >0 done.
  virtual int MergeDatasource(const std::wstring& path, const tGUID& ioType) { return 0; }
  // Saves the open document (File, Save).
  virtual void Save() {}
  // The data source the document was opened from (its trust is asked for);
  // empty for a document that is not the open one.
  virtual std::wstring Datasource(tcDocument* doc) { return std::wstring(); }
};

// The process-wide clock: milliseconds gathered since the last check.
uint32_t* tGetWatchFolderManagerClock();

// The eight properties under "WatchFolders" with their defaults and
// descriptions (the main window declares them after loading a document).
void tDeclareWatchFolderProperties(tcProperties* properties);

// One timer tick: clock, the current document (or null) and the timer's
// interval in milliseconds.
void WatchFolderManager_Update(uint32_t* clock, tcDocument* doc, uint32_t elapsedMs);

// The XML importer's IO type, which the step merges with.
extern const wchar_t* const kGuidWatchFolderImporter;  // {794103D5-7166-4158-8BA6-3526FA38508C}

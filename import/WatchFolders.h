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

#include "fendcore/base/Guid.h"

class tcDocument;
class tcProperties;

// Services of the main window the step uses.
struct tsWatchFolderServices {
  // Merges the data source with the IO type: <0 failed, 0 not opened, >0 done.
  int (*pfnMergeDatasource)(const std::wstring& path, const tGUID& ioType, bool quiet) = nullptr;
  // Saves the open document (File, Save).
  void (*pfnSave)() = nullptr;
  // The data source the document was opened from (its trust is asked for).
  std::wstring (*pfnDatasource)(tcDocument* doc) = nullptr;
};
extern tsWatchFolderServices g_WatchFolderServices;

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

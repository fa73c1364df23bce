#pragma once
// Watch folders: folders whose incoming files are merged into the document
// that names them at an interval, then moved away or deleted, with failed files
// moved to a folder of their own, and the document saved. The step runs on
// the GUI thread from the main window's main timer; its merges and save ask
// nobody, and what it tells of them is told once they are over.
//
// The settings name folders of this computer and what is done with their
// files, so they are the user's own:
//  - a document the user keeps in a file of their own holds them as its
//    properties under "WatchFolders", and the step reads them only while
//    the user trusts the document as it is now (the same trust as the
//    scripts a document carries, fendcore/io/DocumentTrust.h: the settings
//    are part of what is trusted);
//  - a shared document (a database or a served document) never decides
//    them: they are the user's local settings for its data source
//    (common/DatasourceSettings.h), and whatever the database holds under
//    "WatchFolders" is neither read nor stored.
// Files are moved or deleted only inside the watched folder: a done or
// failed folder outside it (or a relative one that climbs out of it) is not
// used. A file counts as imported only when its merge read it whole and
// reported no problem; one whose merge failed or stopped part-way is moved
// to the failed folder when there is one and otherwise stays, never
// deleted, and is not merged again until it changes. A file whose merge
// the document refused before reading it (a memory or an XLIFF document
// takes no other file, a user without the right to add) is handled once
// the same way: moved to the failed folder, else not merged into that
// document again until it changes; the user is told the reason and what
// became of the file in one warning. A file merged whole
// is moved or deleted only once the document's save after the merge stored
// it; where that save failed (or stored only part) the file stays where it
// is, the user is told, it is not merged into that document again, and it
// is done with once a save stores the document whole (told at the save, or
// found at a check or at the close; a changed mark only cleared stores
// nothing). The merges' load
// reports and the save's reasons are told with the step's messages. The document's own
// file and any document file open in this program or in another (a live
// document lock) is neither merged, moved nor deleted; the user is told
// once while it stays open.
#include <cstdint>
#include <string>

#include "fendcore/app/Service.h"
#include "fendcore/base/Guid.h"

class tcDocument;
class tcIO;
class tcProperties;
class tiReporter;

// What the step needs of the main window that holds the watched document: a
// service (fendcore/app/Service.h) that the composition root installs. Each
// call names the document, and acts on it through the window that holds it,
// whichever window or document is the selected one; for a document no
// window holds, none does anything. Its own bodies are the answers without
// a main window: no IO (so no folder is read), nothing merged, nothing
// saved.
class tiWatchFolderWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "watch_folder_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Merges the data source with the IO type into the document, quietly and
  // without user interaction: <0 failed or read only in part (what was
  // merged stays), 0 not opened (or no window holds the document), 1 read
  // whole without a problem, 2 read whole with problems reported, kRefused
  // refused before anything was read (the document takes no merge of
  // another file, or the user may not add to it). Its load report and
  // refusals go to the reporter.
  static constexpr int kRefused = 3;
  virtual int MergeDatasource(tcDocument* doc, const std::wstring& path, const tGUID& ioType,
                              tiReporter& reporter) {
    return 0;
  }
  // Saves the document through its own IO (File, Save of its window): true
  // when the save answered saved. (The step also asks that the document is
  // no longer changed: a save in part leaves it so.) Why it failed, and
  // what it could not store, go to the reporter.
  virtual bool Save(tcDocument* doc, tiReporter& reporter) { return false; }
  // The IO the document was opened through (its data source names the
  // local settings or is asked to be trusted); null for a document no
  // window holds.
  virtual tcIO* DocumentIO(tcDocument* doc) { return nullptr; }
};

// The process-wide clock: milliseconds gathered since the last check.
uint32_t* tGetWatchFolderManagerClock();

// The eight properties under "WatchFolders" with their defaults and
// descriptions (the main window declares them after loading a document).
void tDeclareWatchFolderProperties(tcProperties* properties);

// One timer tick: clock, the document of the window whose timer ticks (or
// null) and the timer's interval in milliseconds. A document no window
// holds (closed meanwhile) is skipped, and the log says so.
void WatchFolderManager_Update(uint32_t* clock, tcDocument* doc, uint32_t elapsedMs);

// The document was just stored whole where it is kept (tNoteStoredWhole,
// common/WholeSaves.h, already raised): the watched files whose content it
// held unsaved go to the done folder or are deleted now, as the settings
// said when they were merged; what could not be done is told to the
// reporter. The roads that save the document call it: the main window's
// Save, Save As and untitled save, a script's io:Save and io:SaveAs by the
// IO that keeps the document. A save in part, or only the changed mark
// cleared, lets nothing go.
void tWatchFolderDocumentStored(const tcDocument* doc, tiReporter& reporter);

// The document is closing: the watched files whose content a whole save
// stored since they began to wait (by a road that told nobody) are done
// with now, as at a check; the others' content goes with the document, and
// they are merged again into the next document that watches their folder.
void tWatchFolderDocumentClosing(const tcDocument* doc, tiReporter& reporter);

// The XML importer's IO type, which the step merges with.
extern const wchar_t* const kGuidWatchFolderImporter;  // {794103D5-7166-4158-8BA6-3526FA38508C}

/*
 * Runs the loading calls of a document's IO under one protocol. Each request finds the IO, refuses
 * re-entry, then sets the thread's in-load flag and takes the background lock for the span of the
 * IO call. The IO's success, invalidated and cancelled answers become one result after both are
 * given back.
 */
#include "common/RequestLoad.h"

#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/work/Locks.h"

namespace {
// Sets the flag for the span of the IO call; the lock is taken after it and
// released before it is cleared.
class tcInRequestLoad {
 public:
  tcInRequestLoad() { tApp()->SetInRequestLoad(true); }
  ~tcInRequestLoad() { tApp()->SetInRequestLoad(false); }
};

// Flag and lock last only for this call, so tRequestLoadSafe shows its warning after both are
// released and no message box waits with the lock held.
bool LoadOne(tcIO* io, tcNode* entry, bool checkUpToDate, bool& invalidated) {
  tcInRequestLoad inLoad;
  tcBackgroundProcessingLocker lock;
  invalidated = false;
  return io->LoadEntry(entry, invalidated, checkUpToDate);
}
}  // namespace

bool tRequestLoad(tcNode* entry) {
  if (!entry)
    return false;
  tcIO* io = tDocumentIO(tGetNodeDoc(entry));
  if (!io)
    return true;
  // This must be tested before LoadOne: the destructor of tcInRequestLoad clears the flag
  // unconditionally, so a nested one would end the outer request's mark too early.
  if (tApp()->IsInRequestLoad()) {
    kwLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestLoad");
    return false;
  }
  bool invalidated = false;
  const bool ok = LoadOne(io, entry, true, invalidated);
  // A load that worked but replaced the entry still counts as failed, because the caller's pointer
  // no longer stands for the entry in memory.
  return ok && !invalidated;
}

// The checks run in order: a protected entry succeeds even during another request, since it never
// reaches the re-entry test. The qualified IsProtected call binds to tcAppContext's own version,
// bypassing any override.
bool tRequestLoadSafe(tcNode* entry) {
  if (!entry)
    return false;
  tcIO* io = tDocumentIO(tGetNodeDoc(entry));
  if (!io)
    return true;
  // Only the explicit protected stack, not the sections' selected entries.
  if (tApp()->tcAppContext::IsProtected(entry))
    return true;
  if (tApp()->IsInRequestLoad()) {
    kwLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestLoad");
    return false;
  }
  bool invalidated = false;
  const bool ok = LoadOne(io, entry, false, invalidated);
  if (invalidated) {
    // The caller's work on the entry stops: the user is told, through the
    // reporter the IO was handed.
    const std::wstring text = g_LocEngine.FindTranslation("ENTRY_INVALIDATED_IN_LOAD");
    kwLogVisibleWarning(L"%ls", text.c_str());
    tReporterOf(io).Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
    return false;
  }
  return ok;
}

int tRequestLoadAll(tcDocument* doc, tcLanguage* section, bool force, tcNode* node, bool* nodeInvalidated) {
  tcDebugInfo outer("tRequestLoadAll");
  tcDebugInfo inner("tRequestLoadAll");
  // A given section decides the document; doc is then not looked at.
  tcIO* io = tDocumentIO(section ? tGetNodeDoc(section) : doc);
  if (!io)
    return 1;
  if (tApp()->IsInRequestLoad()) {
    kwLogVisibleWarning(L"tRequestLoad[All] re-entry occurred");
    return -1;
  }
  bool localInvalidated = false;
  bool& invalidated = nodeInvalidated ? *nodeInvalidated : localInvalidated;
  bool cancelled = false;
  bool ok;
  {
    tcInRequestLoad inLoad;
    tcBackgroundProcessingLocker lock;
    ok = io->LoadAll(section, force, node, invalidated, cancelled);
  }
  // Cancellation is tested first, so it gives 0 whatever the IO returned in ok.
  if (cancelled)
    return 0;
  return ok ? 1 : -1;
}

int tRequestLoadHoldersOf(tcDocument* doc, const tcElement* type) {
  tcDebugInfo scope("tRequestLoadHoldersOf");
  tcIO* io = tDocumentIO(doc);
  if (!io || !type) return 1;
  if (tApp()->IsInRequestLoad()) {
    kwLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestLoadHoldersOf");
    return -1;
  }
  bool invalidated = false, cancelled = false, ok = false;
  {
    // The store's search and the load that follows it share one flag and one lock, so no other
    // holder of the lock comes between them.
    tcInRequestLoad inLoad;
    tcBackgroundProcessingLocker lock;
    std::vector<uint32_t> ids;
    switch (io->FindEntriesHoldingElementType(type->GetID(), ids, true)) {
      // ok is still false here, so a failed search ends as -1 and nothing is loaded.
      case tcIO::kFailed:
        break;
      case tcIO::kUnknown:
        ok = io->LoadAll(nullptr, false, nullptr, invalidated, cancelled);
        break;
      case tcIO::kAnswered: {
        // An entry this session no longer has (deleted here, or by another
        // session since) holds nothing of its document.
        std::vector<tcNode*> entries;
        for (const uint32_t id : ids) {
          tcNode* entry = doc->FindNodeInTree(id);
          if (entry && entry->IsKindOfClass(NODE_ENTRY) && !io->IsNodeLoaded(entry)) entries.push_back(entry);
        }
        // With no entry left to load the request succeeds without calling the IO. Of three IDs,
        // one deleted and one already loaded, a single entry is passed on.
        ok = entries.empty() || io->LoadEntries(entries, false, nullptr, invalidated, cancelled, true);
        break;
      }
    }
  }
  if (cancelled) return 0;
  return ok ? 1 : -1;
}

tcIO::teStoreAnswer tRequestStoreHolders(tcDocument* doc, uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                         bool checkUpToDate) {
  // Cleared before any early return, so a refused request leaves no IDs of an earlier search
  // behind.
  entryIDs.clear();
  tcIO* io = tDocumentIO(doc);
  if (!io) return tcIO::kUnknown;
  if (tApp()->IsInRequestLoad()) {
    kwLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestStoreHolders");
    return tcIO::kFailed;
  }
  tcInRequestLoad inLoad;
  tcBackgroundProcessingLocker lock;
  return io->FindEntriesHoldingElementType(elementTypeID, entryIDs, checkUpToDate);
}

std::wstring tEntriesNotLoadedText(const std::wstring& notDone) {
  return loc::TrFill("ENTRIES_NOT_ALL_LOADED", {notDone});
}

std::wstring tHoldersNotLoadedText(const std::wstring& name) {
  return loc::TrFill("ELEMENT_TYPE_HOLDERS_NOT_LOADED", {name});
}

#include "common/RequestLoad.h"

#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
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
  if (tApp()->IsInRequestLoad()) {
    kwLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestLoad");
    return false;
  }
  bool invalidated = false;
  const bool ok = LoadOne(io, entry, true, invalidated);
  return ok && !invalidated;
}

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
    const wchar_t* const text =
        L"Entry invalidated inside 'tRequestLoadSafe' - This is dangerous and should not happen, please notify an "
        L"administrator immediately";
    kwLogVisibleWarning(L"%ls", text);
    tReporterOf(io).Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
    return false;
  }
  return ok;
}

int tRequestLoadAll(tcDocument* doc, tcLanguage* section, bool force, tcNode* node, bool* nodeInvalidated) {
  tcDebugInfo outer("tRequestLoadAll");
  tcDebugInfo inner("tRequestLoadAll");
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
  if (cancelled)
    return 0;
  return ok ? 1 : -1;
}

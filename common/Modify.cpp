#include "common/Modify.h"

#include <set>
#include <vector>

#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"


bool tMayEditEntries(const tcDocument* doc) {
  if (!doc) return true;
  if (tDocIsGenericXML(doc)) return false;
  const tcUserManager* users = doc->GetUserManager();
  if (!users || !users->IsEnabled() || users->GetActiveUserCount() == 0) return true;
  return users->GetCurrentUser() && users->CurrentUserHasPrivilege(PRIV_EDITENTRIES);
}

bool tRequestModifyHelper(tcDocument* doc, tcIO* io, tcNode* node, teChangedStatus& changed, int flag,
                          void* parentWindow, void* extra) {
  tcDebugInfo scope("tRequestModifyHelper");
  changed = CHANGED_NONE;
  if (!node) return false;
  if (!io || !doc) return true;
  const int requestFlag = flag | (tApp()->Switches().bRequestModifyAutoCheckout ? 1 : 0);
  if (!tMayEditEntries(doc)) return false;
  tcCheckoutController* controller = tFindCheckoutController(doc);
  if (!controller) return true;
  return controller->RequestModify(node, changed, requestFlag, parentWindow, extra);
}

bool tRequestModifyNoOut(tcDocument* doc, tcIO* io, tcNode* node, int flag, void* parentWindow, void* extra) {
  teChangedStatus changed = CHANGED_NONE;
  return tRequestModifyHelper(doc, io, node, changed, flag, parentWindow, extra);
}

bool tRequestModify(tcNode* node, teChangedStatus& changed, int flag, void* parentWindow) {
  changed = CHANGED_NONE;
  if (!node) return false;
  tcIO* io = tApp()->GetCurrentIO();
  if (!io) return true;
  // A node of another open document (several documents' results in one
  // window) is asked for through its own document's rights and check-outs,
  // not the current one's, which would check out another entry of that id.
  tcDocument* doc = node->GetDoc() ? node->GetDoc() : io->GetDoc();
  return tRequestModifyHelper(doc, io, node, changed, flag, parentWindow, nullptr);
}

bool tRequestModify(tcNode* node, int flag, void* parentWindow) {
  teChangedStatus changed = CHANGED_NONE;
  return tRequestModify(node, changed, flag, parentWindow);
}

bool tRequestModifyEntriesOf(tcDocument* doc, const std::vector<tcNode*>& nodes) {
  tcIO* io = tApp()->GetCurrentIO();
  if (!io) return true;
  std::set<tcEntry*> asked;
  for (tcNode* n : nodes) {
    tcEntry* entry = tGetNodeEntry(n);
    if (!entry || !asked.insert(entry).second) continue;
    teChangedStatus changed = CHANGED_NONE;
    if (!tRequestModifyHelper(doc, io, entry, changed, 0, nullptr, nullptr)) return false;
  }
  return true;
}

void tLemmaSignHasChanged(tcEntry* entry, bool quiet) {
  tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
  if (!section) {
    kwLog(L"Warning: tLemmaSignHasChanged called on Entry that is not part of a Section.");
    return;
  }
  std::vector<tcEntry*> affected;
  section->OnLemmaSignChanged(entry, affected, !quiet);
  tService<tiDocumentWindows>().LemmaSignHasChanged(entry, affected, quiet);
}

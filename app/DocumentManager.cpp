#include "app/DocumentManager.h"
#include "common/CommandRegistry.h"

#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"

tcDocument* tcDocumentManager::CreateEmptyDocument(const std::wstring& kind, tcWriteLocker** lock) {
  tcDebugInfo scope("CreateEmptyDocument");
  tcLog::LogStr("CreateEmptyDocument", true);
  if (lock) *lock = nullptr;
  tcDocument* doc = new tcDocument;
  // Taken before the document is set up and before any listener sees it.
  if (lock) *lock = new tcWriteLocker(doc->GetLock());
  doc->CreateDoc(kind);
  Evt_CreateDoc.Trigger(this, doc);
  return doc;
}

void tcDocumentManager::DeleteDocument(tcDocument* doc) {
  if (!doc) return;
  tcDebugInfo scope("tcDocumentManager::DeleteDocument");
  tcLog::Log(L"tcDocumentManager::DeleteDocument");
  tcUserManager* users = doc->GetUserManager();
  if (users && users->GetActingUser()) users->Logoff();
  doc->DeleteDoc();
  tApp()->AppForgetDoc(doc);
  // No script works on it any longer, also one whose run was handed it,
  // and no command run in a scope that named it.
  tForgetScriptDocument(doc);
  tForgetCommandsDocument(doc);
  tcLog::Log(L"tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger");
  Evt_DeleteDoc.Trigger(this, doc);
  tcLog::Log(L"tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger returned");
  tcLog::Log(L"DEL:document");
  delete doc;
}

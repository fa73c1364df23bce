// Save as: the first save of a document into a database, through the
// export of the whole document into it (tcNewDatabase).
#include <functional>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Hex.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "storage/NewDatabase.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"


int tcODBC::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDebugInfo scope("ODBCExport");
  if (!m_pDoc) return -1;
  return tcNewDatabase(*this, options).Export(path, progress);
}

int tcODBC::SaveAs(const std::wstring& name, tcProgress* progress) {
  tcLog::LogStr("ODBCSaveAs");
  if (!m_pDoc) return -1;
  SetStamp(&tcODBC::tsStamps::document, wxDateTime::Now());
  tcUserManager* users = m_pDoc->GetUserManager();
  // The first save into a database: the users (the first administrator
  // among them) are set up in the users dialog. There is no built-in
  // account; a document still without users asks for its first
  // administrator when the users are written (WriteUsers).
  if (users->GetNumUsers() == 0) tService<tiStorageWindows>().SetUpUsers(m_pDoc);
  users->SetEnabled(true);
  users->SetAllowWithoutLogon(false);
  // The database document is worked on by a logged-on user.
  if (users->GetNumUsers() > 0 && !users->GetCurrentUser()) {
    std::wstring user = GetAuthUser(), password = GetAuthPassword();
    bool done = !user.empty() && users->Logon(user, password);
    while (!done && !(tApp() && tApp()->GetNoUserInteraction())) {
      if (!tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), user, password)) break;
      done = users->Logon(user, password);
    }
    std::fill(password.begin(), password.end(), L'D');
    if (!done) {
      AddSaveProblem(teReportSeverity::Error,
                     L"A user of the document must log on before it is saved into a database.");
      return -1;
    }
  }
  const int result = ExportDictionary(name, SExportOptions(), progress);
  if (result == -1) return result;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    tcLanguage* s = m_pDoc->GetSection(i);
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (!MarkNodeAsLoaded(e)) {
        tTerminateOnCacheError(this, "MarkNodeAsLoaded", __LINE__);
        return 0;
      }
      e->ClearEditedFlags();
    }
  }
  m_pDoc->m_cUsersChanged = m_pDoc->m_cStylesChanged = m_pDoc->m_cStructureChanged = 0;
  m_pDoc->m_cBlocksChanged = m_pDoc->m_cSortOrdersChanged = m_pDoc->m_cDocumentChanged = 0;
  m_pDoc->m_cRefTypesChanged = 0;
  m_pDoc->m_bPropertiesChanged = false;
  // From now on the document lives here, with its user logged on (and
  // logged off again when this IO goes).
  if (tcUser* me = users->GetCurrentUser()) {
    m_Users.Sessions().Open(me->GetID(), 0);
    m_Users.ChangeLoggedOnCount(me->GetID(), 1);
    m_Users.NoteLoggedOn(me->GetID(), false);
  }
  return result;
}

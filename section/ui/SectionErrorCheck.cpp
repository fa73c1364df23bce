// The document error check of a section window.
#include <wx/utils.h>

#include "app/Options.h"
#include "common/Privileges.h"
#include "common/StyleLookups.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/Progress.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Colours.h"
#include "preview/Format.h"
#include "section/ErrorCheckReport.h"
#include "section/ui/SearchPane.h"
#include "section/SectionModel.h"
#include "section/ui/SectionSearch.h"
#include "section/ui/SectionErrorCheck.h"

bool CErrorCheckPart::FixesStructureOf(const tcDocument* doc) {
  return doc && (GetIOFlags(tDocumentIO(doc)) & IOFLAG_NETWORK) == 0;
}

bool CErrorCheckPart::DoErrorCheck() {
  tcLanguage* section = tNodeCast<tcLanguage>(Model().WindowNode());
  tcDocument* doc = Model().Document();
  if (!section || !doc) return false;
  m_ShowSearchPage();
  wxBusyCursor busy;
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("ERRORCHECK_PROGRESS_TITLE"),
                g_LocEngine.FindTranslation("ERRORCHECK_PROGRESS_MESSAGE") + std::wstring(81, L' '), 100, 239);
  tsErrCheckResults results;
  tRunErrorChecks(doc, section, &progress, results);

  tsErrCheckReportOptions options;
  // Entries are rendered with their timestamps for the report only.
  SFormat format = Model().Settings().Format();
  format.bTimestamps = true;
  options.format = &format;
  options.bClickToSelect = tInterfaceOptions().ClickToSelect;
  options.bCanFix = FixesStructureOf(doc) && tUserHasPrivilege(PRIV_STRUCTURE, doc);
  const std::wstring colour = tGetColourF(doc->GetCurrentStyles());
  if (!colour.empty()) options.sLinkColour = colour;
  const std::string page = tErrCheckReport(doc, section, results, options);
  kwLog(L"ErrCheck:GenerateHTML:SetPage");
  m_Search.ShowPageInResults(page);
  progress.Update(100, std::wstring(18, L' '));
  kwLog(L"ErrCheck:DONE");
  return true;
}

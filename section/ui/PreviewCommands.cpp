// The preview's commands of its view: the preview-area commands that print
// the page and show the document's information (the section toolbar's
// tools, the page's preview-area links and the window's preview interface).
// The switches of the toolbar and the configuration menu are the preview
// tools' (PreviewTools.cpp).
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Log.h"
#include "preview/PreviewPage.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/SectionPreview.h"

void CPreviewPart::DeclareCommands(tcCommandDeclarations& d) {
  tDeclarePreviewAreaCommand<CPreviewPart>(d, "ShowDocumentInfo", [](CPreviewPart& p) { p.ShowDocumentInfo(); });
  tDeclarePreviewAreaCommand<CPreviewPart>(d, "print", [](CPreviewPart& p) { p.Print(); })
      .Usage("cmd,PREVIEW_PRINT")  // the usage line the collected logs have carried
      .Popup();                    // the print dialog waits for the user
}

void CPreviewPart::Print() {
  kwLog(L"CSection::Preview_Print");
  // The web view's print dialog waits for a user: without one (a script, a
  // test) it would stop the program.
  if (tAppUnattended()) {
    kwLog(L"Preview print: no user to answer the print dialog");
    return;
  }
  if (PrintPage()) return;
  // Nothing was printed: the user is told.
  tTellWarning(L"The Preview Area print command requires the web view: please select 'wxWebView' in the "
               L"'View/Preview engine' menu",
               Window());
}

void CPreviewPart::ShowDocumentInfo() {
  kwLog(L"CSection::ShowDocumentInfo");
  if (!HasView()) return;
  // The page of the document as with no entry selected.
  tsPreviewContext context = MakePreviewContext();
  context.selectedEntry = nullptr;
  context.selectedNode = nullptr;
  std::string page;
  if (tCreatePreviewHtml(context, false, false, page)) DisplayHTML(page);
}

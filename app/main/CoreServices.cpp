#include "app/main/CoreServices.h"

#include <wx/defs.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/main/IORegistration.h"
#include "editing/EditQueue.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/search/SearchIndex.h"
#include "search/MultiDocManager.h"
#include "common/Modify.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CrashReport.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/model/Node.h"
#include "import/InterchangeSave.h"
#include "fendcore/script/Trust.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/base/Threads.h"

namespace {

// Asks before an entry is checked out, unless nobody is there to answer: a
// run without user interaction, a stress test, or a call from another
// thread check the entry out as before.
class tcCheckoutQuestion : public tiCheckoutQuestion {
 public:
  const char* ImplementationName() const override { return "window"; }
  // True means "go ahead with the check-out", also for a null entry. Once the question is asked,
  // only Yes gives true; any other way out of the box refuses.
  bool AskCheckout(tcEntry* entry, void*) override {
    if (!entry || tApp()->GetNoUserInteraction() || tIsStressTestRunning() || !tcThreads::IsMainThread())
      return true;
    return tMessages().Ask(tCheckoutQuestion(tEntryNameForUser(entry)),
                           g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                           wxYES_NO | tMB_ICON_QUESTION, nullptr) == wxYES;
  }
};

class tcOwnXMLExportFile : public tiOwnXMLExportFile {
 public:
  const char* ImplementationName() const override { return "window"; }
  std::wstring Choose(const tcDocument& doc, tiReporter& reporter) override {
    return tChooseOwnXMLExportFile(doc, reporter);
  }
};

class tcProgressWindows : public tiProgressWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  tcProgressWindow* Make() override { return tProgress().MakeProgressWindow(); }
};

class tcScriptTrustQuestion : public tiScriptTrustQuestion {
 public:
  const char* ImplementationName() const override { return "window"; }
  int Ask(const tsTrustQuestion& question) override {
    std::wstring text, details;
    tcLuaTrust::QuestionTexts(question, text, details);
    return tMessages().AskWithDetails(text, details, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"),
                                      wxYES_NO | wxNO_DEFAULT | tMB_ICON_WARNING, nullptr) == wxYES
               ? tcLuaTrust::ANSWER_YES
               : tcLuaTrust::ANSWER_NO;
  }
  void TellNotKept(const std::wstring& warning) override {
    tMessageBox(warning, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), tMB_ICON_WARNING);
  }
};

// The last message of a run that met a fatal error. The error path may run
// on the thread that failed; a window is shown only on the GUI thread (the
// report is in the log either way).
class tcCrashReportWindow : public tiCrashReportWindow {
 public:
  const char* ImplementationName() const override { return "window"; }
  void Show(const std::wstring& text, const std::wstring& caption, bool fatal) override {
    if (!tcThreads::IsMainThread()) return;
    // The fatal flag only picks the icon; ending the run is not done here.
    tMessages().Message(text, caption, fatal ? tMB_ICON_ERROR : tMB_ICON_WARNING, nullptr);
  }
};

// The locale a locale sort method sorts by, from the list of every locale
// with collation rules.
class tcSortLocaleChooser : public tiSortLocaleChooser {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool Choose(std::wstring& locale) override {
    const std::vector<tsSortLocale> all = tSortLocales();
    std::vector<std::wstring> labels;
    labels.reserve(all.size());
    for (const tsSortLocale& l : all) labels.push_back(l.id.empty() ? l.name : l.name + L" [" + l.id + L"]");
    std::wstring text = loc::Tr("SORT_LOCALE_CHOOSE_QUESTION");
    for (const tsSortLocale& l : all)
      if (l.id == locale) text += L"\n" + loc::TrFill("SORT_LOCALE_CHOOSE_NOW", {l.name});
    const int chosen = tMessages().AskChoice(text, loc::Tr("SORT_LOCALE_CHOOSE_TITLE"), labels, nullptr);
    if (chosen < 0 || chosen >= static_cast<int>(all.size())) return false;
    locale = all[static_cast<size_t>(chosen)].id;
    return true;
  }
};

}  // namespace

std::wstring tCheckoutQuestion(const std::wstring& headword) {
  return loc::TrFill("CHECKOUT_ASK_TO_EDIT", {headword});
}

// Each call makes new objects, and nothing gathered in earlier ones, such as queued edits or
// search indexes, is carried over to them.
void tInstallProgramState() {
  tInstallService<tcInterfaceOptions>(std::make_shared<tcInterfaceOptions>());
  tInstallService<tcEditController>(std::make_shared<tcEditController>());
  tInstallService<tcMultiDocumentManager>(std::make_shared<tcMultiDocumentManager>());
  tInstallService<tcSearchIndexManager>(std::make_shared<tcSearchIndexManager>());
  tInstallService<tsFindHighlights>(std::make_shared<tsFindHighlights>());
}

void tInstallCoreServices() {
  tInstallService<tiCheckoutQuestion>(std::make_shared<tcCheckoutQuestion>());
  tInstallService<tiOwnXMLExportFile>(std::make_shared<tcOwnXMLExportFile>());
  tInstallService<tiProgressWindows>(std::make_shared<tcProgressWindows>());
  tInstallService<tiScriptTrustQuestion>(std::make_shared<tcScriptTrustQuestion>());
  tInstallService<tiCrashReportWindow>(std::make_shared<tcCrashReportWindow>());
  tInstallService<tiSortLocaleChooser>(std::make_shared<tcSortLocaleChooser>());
  // The interchange formats' keeper of what a file had before a node that
  // is deleted: the program's own, the same in every run.
  tInstallService<tiMarkupBeforeLeaving>(tInterchangeMarkupKeeper());
}

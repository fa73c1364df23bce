#include "app/main/CoreServices.h"

#include <wx/defs.h>

#include <memory>

#include "app/main/IORegistration.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Node.h"
#include "fendcore/script/Trust.h"
#include "fendcore/work/Threads.h"

namespace {

// Asks before an entry is checked out, unless nobody is there to answer: a
// run without user interaction, a stress test, or a call from another
// thread check the entry out as before.
class tcCheckoutQuestion : public tiCheckoutQuestion {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool AskCheckout(tcEntry* entry, void*) override {
    if (!entry || tApp()->GetNoUserInteraction() || tIsStressTestRunning() || !tcThreads::IsMainThread())
      return true;
    return tMessages().Ask(tCheckoutQuestion(entry->GetLemmaSignL()),
                           g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                           wxYES_NO | tMB_ICON_QUESTION, nullptr) == wxYES;
  }
};

class tcOwnXMLExportFile : public tiOwnXMLExportFile {
 public:
  const char* ImplementationName() const override { return "window"; }
  std::wstring Choose() override { return tChooseOwnXMLExportFile(); }
};

class tcProgressWindows : public tiProgressWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  tcProgressWindow* Make() override { return tProgress().MakeProgressWindow(); }
};

class tcScriptTrustQuestion : public tiScriptTrustQuestion {
 public:
  const char* ImplementationName() const override { return "window"; }
  int Ask(const std::wstring& source) override {
    return tMessages().Ask(tScriptTrustQuestion(source), g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"),
                           wxYES_NO | wxNO_DEFAULT | tMB_ICON_WARNING, nullptr) == wxYES
               ? tcLuaTrust::ANSWER_YES
               : tcLuaTrust::ANSWER_NO;
  }
};

const char* const kNames[] = {tiCheckoutQuestion::kServiceName, tiOwnXMLExportFile::kServiceName,
                              tiProgressWindows::kServiceName, tiScriptTrustQuestion::kServiceName, nullptr};

}  // namespace

std::wstring tScriptTrustQuestion(const std::wstring& source) {
  return L"This document carries scripts:\n" + source +
         L"\n\nScripts can change the document and files on this computer. Run them?\n"
         L"(Your answer is remembered for this document.)";
}

std::wstring tCheckoutQuestion(const std::wstring& headword) {
  return L"The entry \"" + headword +
         L"\" is not checked out to you. Check it out now to edit it?\n"
         L"(Other users cannot change it while it is checked out to you.)";
}

void tInstallCoreServices() {
  tInstallService<tiCheckoutQuestion>(std::make_shared<tcCheckoutQuestion>());
  tInstallService<tiOwnXMLExportFile>(std::make_shared<tcOwnXMLExportFile>());
  tInstallService<tiProgressWindows>(std::make_shared<tcProgressWindows>());
  tInstallService<tiScriptTrustQuestion>(std::make_shared<tcScriptTrustQuestion>());
}

const char* const* tCoreServiceNames() { return kNames; }

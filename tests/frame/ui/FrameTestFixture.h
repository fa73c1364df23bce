#pragma once
// The ground every main-window test stands on: an in-memory settings store,
// the English catalog, every IO type, the controller, a copy of the sample
// termbase in a temporary folder, visible warnings collected, the program
// running unattended, test doubles of the services, and a shown main window. Tear-down undoes it all,
// also after a test has closed the window.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/main/IORegistration.h"
#include "app/main/WindowServices.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/ToolWindowsPart.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "frame/ExportImport.h"
#include "import/WatchFolders.h"

// A fault for the error check to find in a document of the sample's shape:
// a redundant space in its first concept's English note. The English node,
// or null (the test failing) where the document has no such note.
inline tcNode* tPutRedundantSpaceInFirstNote(tcDocument* doc) {
  tcEntry* e = doc && doc->GetNumSections() > 0 ? doc->GetSection(0)->GetEntry(0) : nullptr;
  tcNode* english = e ? e->GetChild(0) : nullptr;
  tcAttribute* note = english ? english->GetElement()->FindAttributeByName(L"Note") : nullptr;
  EXPECT_NE(note, nullptr) << "the document has no note in its first concept";
  if (!note) return nullptr;
  english->SetAttributeS(note, L"two  spaces");
  return english;
}

// The sample termbase open in the main window, trusted, watching a folder
// of its own (import/WatchFolders.h) with what it merged whole moved into
// "done" inside it, and saved so (saved: its document is there too); a check comes only when the test runs the step
// with the interval (1,000,000 ms) set here. The trust and the missing-fonts
// warning are put back when it goes.
class tcWatchedSample {
 public:
  tcWatchedSample(CFrameWindow* frame, const std::wstring& sample) {
    tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
    tcLuaTrust::SetTrustAllDocuments(true);
    frame->Documents().OpenDocument(sample, true, true);
    doc = frame->Documents().Document();
    if (!doc) return;
    tcProperties* props = doc->GetProperties();
    tDeclareWatchFolderProperties(props);
    props->SetString(L"WatchFolders", L"WatchFolders", folder.wpath());
    props->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
    props->SetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 1000000);
    saved = frame->Documents().Save();
  }
  ~tcWatchedSample() {
    tcLuaTrust::SetTrustAllDocuments(false);
    tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false);
  }
  tcWatchedSample(const tcWatchedSample&) = delete;
  tcWatchedSample& operator=(const tcWatchedSample&) = delete;
  testsupport::TempDir folder;  // the watched one
  tcDocument* doc = nullptr;
  bool saved = false;
};
// A check of the document's watch folders as the program's timer runs it,
// while the user may be asked (the fixture's tests run without user
// interaction): what the step gives while nobody may be asked is recorded
// as given unattended, which the program's message service only logs.
inline void CheckWatchFoldersAttended(tcDocument* doc) {
  const bool before = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  *tGetWatchFolderManagerClock() = 0;
  tWatchFolderStep(doc, 1000000);
  tApp()->SetNoUserInteraction(before);
}
// A file of the program's own XML format with one English entry of the
// headword, as another program drops it into a watched folder.
inline void tWriteDroppedEntry(const std::string& path, const std::string& headword) {
  testsupport::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halvorlexicon><Dictionary id=\"1\">"
                               "<Language Name=\"English\"><Lemma LemmaSign=\"" + headword +
                                   "\"/></Language></Dictionary></halvorlexicon>\n");
}

// The find options as a new user finds them (case-sensitive, not whole
// words only, no expressions, the plain search mode), for the scope: every
// "/Find" option, those the find dialog sets meanwhile too, is put back as
// it was when the scope ends, however the test ends (the options live for
// the whole run).
class tcNewUsersFindOptions {
 public:
  tcNewUsersFindOptions() {
    tcProperties* options = tOptions();
    for (uint32_t i = 0; options && i < options->GetNumProperties(); ++i) {
      const tcProperty p = options->GetProperty(i);
      if (p.GetVar().GetPath() == L"/Find") m_before.push_back(p);
    }
    options->SetBool(L"/Find", L"CaseSensitive", true);
    options->SetBool(L"/Find", L"WholeWordOnly", false);
    options->SetBool(L"/Find", L"RegularExpression", false);
    options->SetInt(L"/Find", L"SearchMode", 0);
  }
  ~tcNewUsersFindOptions() {
    if (tcProperties* options = tOptions())
      for (const tcProperty& p : m_before)
        options->SetProperty(p.GetVar().GetType(), p.GetVar().GetPath(), p.GetVar().GetName(), p.GetValue());
  }
  tcNewUsersFindOptions(const tcNewUsersFindOptions&) = delete;
  tcNewUsersFindOptions& operator=(const tcNewUsersFindOptions&) = delete;

 private:
  std::vector<tcProperty> m_before;
};

class FrameTestFixture : public ::testing::Test, public tsCollectedWarnings {
 protected:
  void SetUp() override {
    m_context.UseSettings();
    // What the program keeps beside itself by default (error reports,
    // projects) goes into the test's folder too.
    m_context.UseAppFolder(m_dir.wpath() + L"/");
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    tRegisterAllIOTypes();
    m_controller = tStartController(tOptions());
    tInterfaceOptions().BackupFolder = m_dir.wpath() + L"/Backups";
    tInterfaceOptions().ProjectFolder = m_dir.wpath();
    tApp()->SetNoUserInteraction(true);
    StartCollecting();
    sample = m_dir.wpath() + L"/" + m_sampleName;
    wxCopyFile(wxString(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra"))), wxString(sample));
    services.reset(new tcServiceDoubles);
    frame = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(900, 600));
    frame->Show();
  }
  void TearDown() override {
    tApp()->SetNoUserInteraction(true);
    if (tFrameWindow()) delete frame;
    StopCollecting();
    tStopController(m_controller);
    tUnregisterAllIOTypes();
    tApp()->SetNoUserInteraction(false);
    services.reset();
  }

  // The document's users managed, a user of that name (password "pw")
  // added with every privilege or none and logged on; null when he could
  // not be.
  static tcUser* LogOnNewUser(tcDocument* doc, const wchar_t* name, bool allPrivileges) {
    tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    if (!users) return nullptr;
    users->SetEnabled(true);
    tcUser* user = users->AddUser(name, L"pw");
    if (!user) return nullptr;
    user->SetAllPrivileges(allPrivileges);
    return users->Logon(name, L"pw") ? user : nullptr;
  }

  int IOIndex(const wchar_t* tag) {
    tGUID g;
    EXPECT_TRUE(g_pIORegistry->GetIOTypeFromTag(tag, g));
    return g_pIORegistry->GetIOIndex(g);
  }

  // The windows a command opened, closed as the user closes them (a tool
  // window may only hide).
  void CloseOtherWindows() {
    // The word-processor integration window ignores the window manager's
    // close: its command (or its page's "Close") ends it.
    if (frame->ToolWindows().GetWordWindow()) frame->ToolWindows().ToggleWordIntegration();
    std::set<wxWindow*> closing;
    for (wxWindow* w : wxTopLevelWindows)
      if (w != frame && w->IsShown()) closing.insert(w);
    for (wxWindow* w : closing) w->Close(true);
    ASSERT_TRUE(uitest::PumpUntil(
        [&closing] {
          for (wxWindow* w : wxTopLevelWindows)
            if (closing.count(w) && w->IsShown()) return false;
          return true;
        },
        5000))
        << "a window a command opened did not close";
  }

  // The doubles of the services with the program's own message boxes in
  // place of the messages' double: what a user is told, as he sees it.
  tsServices WithRealMessageBoxes() const {
    const tsServices windows = tWindowServices();
    return tsServices{windows.messages, services->progress, services->clipboard, services->html, services->files,
                      services->windows};
  }

  // The user's answers and file choices (test doubles of the services).
  std::unique_ptr<tcServiceDoubles> services;
  testsupport::TempDir m_dir;
  tcTestContext m_context;
  tcController* m_controller = nullptr;
  CFrameWindow* frame = nullptr;
  std::wstring sample;
  // The copy's file name; a test may set another one in its constructor.
  std::wstring m_sampleName = L"Sample.nomyra";
};

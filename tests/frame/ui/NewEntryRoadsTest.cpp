// The roads that make an entry with a headword past the Entry menu (a text
// command's call of the launch interface, the linked program's request, the
// word window's Add, the stress tester's new entry) run Entry > New entry:
// its needs, rights and rule judge each, and a refusal is told to the user
// with the registry's sentence, where nothing may be added (a user who may
// only read, a TMX memory's read-only texts) and where there is no document
// window to add it to.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchInterfaces.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/LaunchWindows.h"
#include "frame/ui/TerminologyWiring.h"
#include "network/LinkedMode.h"
#include "stresstest/ActionTable.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "support/WxTestEnvironment.h"
#include "terminology/ui/DlgWord.h"

namespace {

class NewEntryRoadsTest : public FrameTestFixture {
 protected:
  int Entries() const {
    int n = 0;
    if (const tcDocument* doc = frame->Documents().Document())
      for (int i = 0; i < doc->GetNumSections(); ++i) n += doc->GetSection(i)->GetNumEntries();
    return n;
  }
  void Close() {
    if (tcDocument* doc = frame->Documents().Document()) {
      doc->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
  }
};

const wchar_t* const kReaderRefused =
    L"Your user account may not add entries to this document: \"New entry\" was not run.";
const wchar_t* const kNotAvailable = L"\"New entry\" is not available now.";

}  // namespace

TEST_F(NewEntryRoadsTest, EachRoadIsEntryNewUnderItsRule) {
  std::shared_ptr<tiLaunchWindows> launch = tFrameLaunchWindows();
  std::shared_ptr<tiLinkedModeWindows> linked = tFrameLinkedModeWindows();
  std::shared_ptr<tiWordWindowLinks> word = tFrameWordWindowLinks();
  tInitActionTable();
  const struct {
    const char* road;
    std::function<void(const std::wstring&)> add;
    bool everywhere;  // false: it acts only in a section of entries
  } roads[] = {
      {"a text command's new entry", [&](const std::wstring& h) { launch->SectionNewEntry(nullptr, h); }, true},
      {"the linked program's new entry", [&](const std::wstring& h) { linked->NewEntry(h, true); }, true},
      {"the word window's Add", [&](const std::wstring& h) { word->AddNew(frame, h); }, true},
      // (It picks its own headword, and acts only in a section of entries:
      // a termbase's.)
      {"the stress tester's new entry",
       [&](const std::wstring&) {
         tSetStressTestRunning(true);
         tPerformMonkeyAction(frame->Documents().Document(), MA_NEWENTRY);
         tSetStressTestRunning(false);
       },
       false},
  };
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(NOMYRA_SOURCE_DIR "/tests/data/import/sample.tmx", wxString(tmx)));
  const struct {
    const char* state;
    std::function<void()> enter;
    const wchar_t* told;  // null: the entry is made, nothing told
    bool termbase;
  } states[] = {
      {"a user who may add entries", [&] { frame->Documents().OpenDocument(sample, true, true); }, nullptr, true},
      {"a reader",
       [&] {
         frame->Documents().OpenDocument(sample, true, true);
         ASSERT_NE(nullptr, LogOnNewUser(frame->Documents().Document(), L"reader", false));
       },
       kReaderRefused, true},
      {"a TMX memory's read-only texts", [&] { frame->Documents().OpenDocument(tmx, true, true); }, kNotAvailable,
       false},
      {"no document", [] {}, kNotAvailable, false},
  };
  for (const auto& s : states) {
    for (const auto& r : roads) {
      if (!s.termbase && !r.everywhere) continue;
      SCOPED_TRACE(std::string(r.road) + ", " + s.state);
      ASSERT_NO_FATAL_FAILURE(Close());
      ASSERT_NO_FATAL_FAILURE(s.enter());
      const int before = Entries();
      const size_t toldBefore = services->messages->shown.size();
      r.add(L"pressure gauge");
      uitest::RunPosted(1000);
      const std::vector<std::wstring> all = services->messages->Texts();
      const std::vector<std::wstring> told(all.begin() + static_cast<long>(toldBefore), all.end());
      if (!s.told) {
        EXPECT_EQ(before + 1, Entries()) << "no entry was made";
        EXPECT_TRUE(told.empty()) << tToUTF8(told.front());
        continue;
      }
      EXPECT_EQ(before, Entries()) << "an entry was made";
      EXPECT_EQ(std::vector<std::wstring>{s.told}, told) << "the user was not told the refusal once";
    }
  }
  ASSERT_NO_FATAL_FAILURE(Close());
}

// The entry tree's "Copy to Clipboard: Generate XMLChildren" (and its
// forms with IDs and of the node itself with its children) on a section of
// a database document opened as a large one is opened: only the headwords
// read, each entry loaded when it is wanted. What goes to the clipboard is
// every entry as stored, never the headword stubs of the entries nobody
// looked at; where the entries cannot be loaded nothing is copied and the
// user is told.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/NodeCommands.h"
#include "common/CommandRegistry.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/LiveObjects.h"
#include "SensesStore.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

class SQLiteSectionCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  static std::wstring Handle(tcNode* n) {
    tcLiveObjects::Register(n, tLiveNode);
    return tPointerToStringDec(n);
  }
  testsupport::TempDir dir;
  tcServiceDoubles services;
  std::shared_ptr<tcCommandRegistry> commands = [] {
    auto r = std::make_shared<tcCommandRegistry>();
    tRegisterNodeCommands(*r);
    return r;
  }();
  tcScopedService<tcCommandRegistry> commandsScope{commands};
};

TEST_F(SQLiteSectionCopy, CopiesTheContentOfEveryEntryOfTheSection) {
  dbtest::ScopedSettings settings;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/copy.sqlite|cp_";
  ASSERT_NO_FATAL_FAILURE(dbtest::StoreThreeSenses(ds));
  // What each command copies of the section: its children, or the section
  // with them.
  const struct {
    const char* command;
    bool withIDs;
  } cases[] = {
      {"node.copy_xml_children", false},
      {"node.copy_xml_children_with_ids", true},
      {"node.copy_xml", false},
      {"node.copy_xml_with_ids", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    dbtest::tsOnDemandSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcLanguage* section = anna.doc.GetLanguage(0);
    ASSERT_EQ(3, section->GetNumEntries());
    // The user looked at one entry only: the others are stubs.
    ASSERT_TRUE(tRequestLoad(section->FindEntries(L"cat").at(0)));
    ASSERT_FALSE(anna.io.IsNodeLoaded(section->FindEntries(L"bank").at(0))) << "the document loads entries on demand";
    services.clipboard->text.clear();
    services.messages->shown.clear();
    EXPECT_EQ(teCommandRun::Ran, commands->Run(c.command, {Handle(section)}, false));
    const std::wstring copied = services.clipboard->text;
    for (const wchar_t* headword : {L"bank", L"cat", L"dog"})
      EXPECT_NE(std::wstring::npos, copied.find(std::wstring(L"a sense of ") + headword))
          << tToUTF8(headword) << " in\n" << tToUTF8(copied);
    EXPECT_EQ(c.withIDs, copied.find(L" id=\"") != std::wstring::npos) << tToUTF8(copied);
    EXPECT_TRUE(services.messages->shown.empty());
    // What was copied is what the section holds now, every entry loaded.
    for (int i = 0; i < section->GetNumEntries(); ++i) EXPECT_TRUE(anna.io.IsNodeLoaded(section->GetEntry(i)));
  }
}

// A load that cannot run (another load of this session is under way)
// copies nothing: the clipboard keeps what it held, and the user is told
// that the entries could not be loaded and nothing was copied.
TEST_F(SQLiteSectionCopy, CopiesNothingWhenTheEntriesCannotBeLoaded) {
  dbtest::ScopedSettings settings;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/refused.sqlite|cr_";
  ASSERT_NO_FATAL_FAILURE(dbtest::StoreThreeSenses(ds));
  dbtest::tsOnDemandSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  tcLanguage* section = anna.doc.GetLanguage(0);
  const std::wstring handle = Handle(section);
  for (const char* command :
       {"node.copy_xml_children", "node.copy_xml_children_with_ids", "node.copy_xml", "node.copy_xml_with_ids"}) {
    SCOPED_TRACE(command);
    services.clipboard->text = L"held before";
    services.messages->shown.clear();
    tApp()->SetInRequestLoad(true);
    const teCommandRun run = commands->Run(command, {handle}, false);
    tApp()->SetInRequestLoad(false);
    EXPECT_NE(teCommandRun::Ran, run);
    EXPECT_EQ(L"held before", services.clipboard->text);
    ASSERT_EQ(1u, services.messages->shown.size());
    EXPECT_EQ(L"The document's entries could not all be loaded. Nothing was copied.",
              services.messages->shown[0].text);
  }
}

}  // namespace

// The node commands' script methods hold to the field rights of the user at
// work on a shared database document, as the entry tree's menu does: a
// SQLite database opened through ODBC by two accounts, bob, who may not see
// the headwords and may only read the senses' notes, and anna, who may do
// everything. Each method a script (or a page's command list) calls by name
// on a node either does for bob what it does for anna, or answers false,
// tells him why and leaves his document and his clipboard as they were;
// nothing he is shown carries a headword.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/NodeCommands.h"
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

// Named after the file, not anonymous: a unity batch joins the anonymous
// namespaces of its files, where another file's tsSession would clash.
namespace scriptmethodrights {

// One program session's open of the database as a user, entries 100 and
// 101 read whole.
struct tsSession : dbtest::tsUserSession {
  tsSession(const std::wstring& ds, const wchar_t* user, const wchar_t* password) : tsUserSession(ds, user, password) {
    bool invalidated = false;
    ok = ok && io.LoadEntry(Entry(100), invalidated) && io.LoadEntry(Entry(101), invalidated);
  }
  tcNode* Node(uint32_t id) { return doc.FindNodeInTree(id); }
  // The node's live handle, as a page or a script names it.
  std::wstring Handle(tcNode* node) {
    tcLiveObjects::Register(node, tLiveNode);
    return tPointerToStringDec(node);
  }
};

class ScriptMethodRights : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|nm_";
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    // bob may edit entries, but not see headwords (Lemma/LemmaSign) nor
    // edit the senses' notes (Sense/Note).
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"100"));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetFieldRights(ds, 2, L"4:1:0;5:3:2"));
    tApp()->SetNoUserInteraction(true);
  }
  void TearDown() override { tApp()->SetNoUserInteraction(false); }
  testsupport::TempDir dir;
  dbtest::ScopedSettings settings;
  tcServiceDoubles doubles;
  // The registry the scripts' method calls reach, with the node commands.
  std::shared_ptr<tcCommandRegistry> commands = [] {
    auto r = std::make_shared<tcCommandRegistry>();
    tRegisterNodeCommands(*r);
    return r;
  }();
  tcScopedService<tcCommandRegistry> commandsScope{commands};
  std::wstring ds;
};

// Entry 100 "bank": senses 110 (text "the side of a river", note
// "geography") and 111, references 120; entry 101 "bank" 2.
TEST_F(ScriptMethodRights, NodeMethodsKeepToTheFieldRights) {
  const std::wstring kHeadwordHidden = L"The XML was not copied: it holds a field your user account may not see.";
  struct tsCase {
    const char* interface;
    const char* method;
    std::function<std::vector<std::wstring>(tsSession&)> arguments;
    bool bobRuns;             // what the method answers bob (anna's always runs)
    std::wstring bobTold;     // a message bob is shown (part of it; empty: none asked for)
    std::wstring annaCopies;  // what anna's clipboard then holds (part of it; empty: nothing)
  } const cases[] = {
      {"NodeCommand", "ShowNodeInfo", [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(100))}; },
       true, L"Name: (100)", L""},
      {"NodeCommand", "Copy:GenerateXML", [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(100))}; },
       false, kHeadwordHidden, L"bank"},
      {"NodeCommand", "Copy:GenerateXMLWithIDs",
       [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(101))}; }, false, kHeadwordHidden, L"bank"},
      {"NodeCommand", "Copy:GenerateXMLChildren",
       [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(10))}; }, false, kHeadwordHidden, L"bank"},
      // The senses' notes he may read: their XML is his to copy.
      {"NodeCommand", "Copy:GenerateXMLChildrenWithIDs",
       [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(100))}; }, true, L"", L"geography"},
      {"NodeCommand", "DoNodeAction",
       [](tsSession& s) {
         return std::vector<std::wstring>{s.Handle(s.Node(110)->GetChild(0)), L"InsertParent", L"Sense"};
       },
       false, L"The node action was not carried out: the node holds the field Sense/Note", L""},
      {"NodeCommand", "AddChildRugInsert",
       [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(110)), L"Sense"}; }, false,
       L"No child was inserted: the node holds the field Sense/Note", L""},
      {"NodeAction", "ReplaceWith",
       [](tsSession& s) { return std::vector<std::wstring>{s.Handle(s.Node(110)), L"6"}; }, false,
       L"The node was not replaced", L""},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.method);
    for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
      SCOPED_TRACE(std::wstring(a.user));
      tsSession u(ds, a.user, a.password);
      ASSERT_TRUE(u.ok);
      const std::wstring before = u.Node(100)->GenerateXML(true, true, true);
      doubles.clipboard->text.clear();
      doubles.messages->shown.clear();
      const bool ran = ICallMethodInNamedInterface(c.interface, c.method, c.arguments(u));
      const std::vector<std::wstring> told = doubles.messages->Texts();
      if (a.everyRight) {
        EXPECT_TRUE(ran);
        if (!c.annaCopies.empty())
          EXPECT_NE(std::wstring::npos, doubles.clipboard->text.find(c.annaCopies)) << tToUTF8(doubles.clipboard->text);
        continue;
      }
      EXPECT_EQ(c.bobRuns, ran);
      if (!c.bobTold.empty()) {
        bool found = false;
        for (const std::wstring& t : told) found = found || t.find(c.bobTold) != std::wstring::npos;
        EXPECT_TRUE(found) << "bob is told: " << tToUTF8(c.bobTold);
      }
      for (const std::wstring& t : told) EXPECT_EQ(std::wstring::npos, t.find(L"bank")) << tToUTF8(t);
      EXPECT_EQ(std::wstring::npos, doubles.clipboard->text.find(L"bank"));
      if (!c.bobRuns) {
        EXPECT_TRUE(doubles.clipboard->text.empty()) << "nothing copied";
        EXPECT_EQ(before, u.Node(100)->GenerateXML(true, true, true)) << "entry 100 as stored";
        EXPECT_FALSE(u.doc.IsDirty());
      }
    }
  }
}

// A copy of XML on the clipboard takes the right to export, as an export
// does: bob, who may see every field but may not export, is refused each
// copy with the export's sentence and his clipboard stays empty, while
// anna copies; with a document open the rule greys the commands for a
// user without the right.
TEST_F(ScriptMethodRights, ACopyOfXMLTakesTheRightToExport) {
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"400"));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetFieldRights(ds, 2, L""));
  const std::wstring noRight = loc::Tr("EXPORT_NO_PRIVILEGE");
  const struct {
    const char* command;
    const char* method;
    uint32_t node;
  } cases[] = {{"node.copy_xml", "Copy:GenerateXML", 100},
               {"node.copy_xml_with_ids", "Copy:GenerateXMLWithIDs", 101},
               {"node.copy_xml_children", "Copy:GenerateXMLChildren", 10},
               {"node.copy_xml_children_with_ids", "Copy:GenerateXMLChildrenWithIDs", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
      SCOPED_TRACE(std::wstring(a.user));
      tsSession u(ds, a.user, a.password);
      ASSERT_TRUE(u.ok);
      doubles.clipboard->text.clear();
      doubles.messages->shown.clear();
      const bool ran = ICallMethodInNamedInterface("NodeCommand", c.method, {u.Handle(u.Node(c.node))});
      EXPECT_EQ(a.everyRight, ran);
      if (a.everyRight) {
        EXPECT_NE(std::wstring::npos, doubles.clipboard->text.find(L"<")) << "anna's copy holds the XML";
        continue;
      }
      EXPECT_TRUE(doubles.clipboard->text.empty()) << tToUTF8(doubles.clipboard->text);
      bool told = false;
      for (const std::wstring& t : doubles.messages->Texts()) told = told || t.find(noRight) != std::wstring::npos;
      EXPECT_TRUE(told) << "bob is told the export's sentence";
    }
    const tsCommand* command = commands->Find(c.command);
    ASSERT_TRUE(command);
    for (const unsigned rights : {0u, unsigned(kRightExport)}) {
      commands->SetStateSource(this, [rights] {
        tsCommandState state;
        state.document = true;
        state.rights = rights;
        return state;
      });
      EXPECT_EQ(rights != 0, commands->Enabled(*command)) << "rights " << rights;
    }
    commands->SetStateSource(this, nullptr);
  }
}

}  // namespace scriptmethodrights

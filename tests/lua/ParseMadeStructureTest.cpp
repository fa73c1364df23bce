// Markup a script parses into an entry while the quick settings'
// "auto-create" switch is on: the element types and fields it names and
// the structure lacks are made where the parse needs them, for a user with
// the right to edit the structure, and are the structure's as any other
// (saved, read again by a second session); a user without the right is
// told why and gets the error nodes the parse makes with the switch off,
// which is the parse as it always was. On a database document (SQLite over
// ODBC) and on a local file, each with bob lacking the right and given it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

const wchar_t kMarkup[] =
    L"<Usage register=\"formal\">at the <Hi>bank</Hi></Usage><Sense Style=\"plain\">a shore</Sense>";
const wchar_t kRefused[] =
    L"The element types and fields the XML names were not added to the structure (Usage, Hi, Sense/Style): "
    L"Your user account may not edit the structure and styles of this document.";

// The switch as the quick settings set it, put back as it was.
struct tsAutoCreate {
  explicit tsAutoCreate(bool on) : was(tApp()->Switches().bParseAutoCreateElements) {
    tApp()->Switches().bParseAutoCreateElements = on;
  }
  ~tsAutoCreate() { tApp()->Switches().bParseAutoCreateElements = was; }
  bool was;
};

// One program session on the document as a user (none: no one logged on),
// a database's or a local file's: its scripts work on it, and its entries
// are checked out before they change, as in the program's window.
struct tsSession {
  tcDocument doc;
  std::unique_ptr<tcIO> io;
  std::unique_ptr<tcCheckoutControllerIO> gate;
  bool ok = false;
  tsSession(bool database, const std::wstring& source, const wchar_t* user, const wchar_t* password) {
    if (database) {
      auto odbc = std::make_unique<tcODBC>();
      ok = dbtest::OpenSession(*odbc, doc, source, user, password);
      io = std::move(odbc);
    } else {
      io = std::make_unique<tcHalvorFile>();
      io->AttachDoc(&doc);
      if (io->OpenDatasource(source) > 0) {
        int step = 0, r = 0;
        do r = io->LoadDictionary(step);
        while (r > 0);
        ok = r == 0 && (!user || doc.GetUserManager()->Logon(user, password));
      }
    }
    gate = std::make_unique<tcCheckoutControllerIO>(&doc, io.get());
    tSetScriptsDocument(&doc);
  }
  ~tsSession() {
    tSetScriptsDocument(nullptr);
    doc.SetModifyGate(nullptr);
    gate.reset();
    io->DetachDoc();
  }
  tsSession(const tsSession&) = delete;
  tsSession& operator=(const tsSession&) = delete;
  std::wstring Run(const std::wstring& script) {
    std::wstring result;
    return tLuaExecuteScriptFromString(script, result, "main", 0) ? L"error: " + result : result;
  }
  // Entry 100's content as node XML without IDs, loaded first.
  std::wstring Bank() {
    tcNode* n = doc.FindNodeInTree(100);
    bool invalidated = false;
    if (!n || !io->LoadEntry(n, invalidated)) return L"unread";
    return doc.FindNodeInTree(100)->GenerateXMLChildren(false);
  }
  // The structure the parse needs, as it stands: each of the types and
  // fields, and where the new types go.
  std::wstring Structure() const {
    const tcDTD* dtd = doc.GetDTD();
    const tcElement* usage = dtd->FindElementByName(L"Usage");
    const tcElement* hi = dtd->FindElementByName(L"Hi");
    const tcElement* lemma = dtd->FindElementByName(L"Lemma");
    const tcElement* sense = dtd->FindElementByName(L"Sense");
    std::wstring out;
    if (usage)
      out += std::wstring(L"Usage") + (usage->AllowsPCDATA() ? L" text" : L"") +
             (usage->FindAttributeByName(L"register") ? L" @register" : L"") + (lemma->HasChild(usage) ? L" in Lemma" : L"") + L";";
    if (hi) out += std::wstring(L"Hi") + (hi->AllowsPCDATA() ? L" text" : L"") + (usage && usage->HasChild(hi) ? L" in Usage" : L"") + L";";
    if (sense->FindAttributeByName(L"Style")) out += L"Sense/@Style;";
    return out;
  }
};

class ParseMadeStructure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(1, tInitLuaAPI()); }
  void SetUp() override {
    if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  // A fresh document of the fixture for one case, bob lacking the rights
  // given: the database under its own prefix, or a local file written
  // from one (its users and their rights those of the database).
  std::wstring FreshDocument(bool database, const std::wstring& name, const wchar_t* lacking) {
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + name + L"_";
    dbtest::WriteFixture(ds);
    dbtest::SetLackingPrivileges(ds, 2, lacking);
    if (database) return ds;
    const std::wstring path = m_dir.wpath() + L"/" + name + L".nomyra";
    tsSession anna(true, ds, L"anna", L"secret");
    EXPECT_TRUE(anna.ok);
    bool invalidated = false;
    for (int s = 0; s < anna.doc.GetNumSections(); ++s)
      for (int e = 0; e < anna.doc.GetSection(s)->GetNumEntries(); ++e)
        EXPECT_TRUE(anna.io->LoadEntry(anna.doc.GetSection(s)->GetEntry(e), invalidated));
    anna.doc.GetUserManager()->Logoff();
    std::wstring error;
    EXPECT_TRUE(tHalvorFileSave(anna.doc, path, error)) << tToUTF8(error);
    return path;
  }
  testsupport::TempDir m_dir;
  dbtest::ScopedSettings m_settings;
};

TEST_F(ParseMadeStructure, AScriptsMarkupMakesWhatTheStructureLacksForAUserWithTheRight) {
  std::map<std::string, std::wstring> parsed;  // bob's entry after the parse, by case
  int number = 0;
  for (const bool database : {true, false})
    for (const bool on : {false, true})
      for (const bool right : {false, true}) {
        const std::string name = std::string(database ? "database" : "file") + (on ? ", switch on" : ", switch off") +
                                 (right ? ", with the right" : ", without the right");
        SCOPED_TRACE(name);
        const std::wstring source = FreshDocument(database, L"d" + std::to_wstring(number++), right ? L"" : L"100");
        ASSERT_FALSE(HasFailure());
        tcServiceDoubles doubles;
        const tsAutoCreate autoCreate(on);
        {
          tsSession bob(database, source, L"bob", L"pw");
          ASSERT_TRUE(bob.ok);
          ASSERT_EQ(L"", bob.Structure());
          const std::wstring stored = bob.Bank();
          ASSERT_NE(std::wstring::npos, stored.find(L"the side of a river")) << tToUTF8(stored);
          const std::wstring result =
              bob.Run(L"local e = g_pDoc:GetSection(0):FindEntryByID(100)\n"
                      L"return tostring(e:ParseXML('" + std::wstring(kMarkup) + L"', g_pDoc, e:GetNumChildren()))");
          const bool made = on && right;
          EXPECT_EQ(made ? L"true" : L"false", result) << "whether the parse made no error nodes";
          EXPECT_EQ(made ? L"Usage text @register in Lemma;Hi text in Usage;Sense/@Style;" : L"", bob.Structure());
          std::wstring told;
          for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
          EXPECT_EQ(on && !right ? std::wstring(kRefused) + L"\n" : L"", told);
          parsed[name] = bob.Bank();
          EXPECT_EQ(0u, parsed[name].find(stored)) << "the entry's own content stays before the markup";
          if (made)
            EXPECT_EQ(stored + L"<Usage register=\"formal\">at the <Hi>bank</Hi></Usage><Sense Style=\"plain\">a shore</Sense>",
                      parsed[name]);
          std::vector<tcEntry*> saved;
          EXPECT_EQ(0, bob.io->Save(saved));
          for (const std::wstring& e : bob.io->GetSaveErrors()) ADD_FAILURE() << "save error: " << tToUTF8(e);
        }
        // A second session reads what bob's save stored.
        tsSession reader(database, source, database ? L"anna" : nullptr, database ? L"secret" : nullptr);
        ASSERT_TRUE(reader.ok);
        EXPECT_EQ(on && right ? L"Usage text @register in Lemma;Hi text in Usage;Sense/@Style;" : L"", reader.Structure());
        // (A database keeps of an error node its kind alone.)
        if (on && right) EXPECT_EQ(parsed[name], reader.Bank());
        if (!database) EXPECT_EQ(parsed[name], reader.Bank());
      }
  // Refused, the parse is the one without the switch: the same error nodes.
  for (const char* kind : {"database", "file"}) {
    const std::string k(kind);
    EXPECT_EQ(parsed[k + ", switch off, without the right"], parsed[k + ", switch on, without the right"]) << kind;
    EXPECT_EQ(parsed[k + ", switch off, without the right"], parsed[k + ", switch off, with the right"]) << kind;
    EXPECT_NE(parsed[k + ", switch off, with the right"], parsed[k + ", switch on, with the right"]) << kind;
  }
}

}  // namespace

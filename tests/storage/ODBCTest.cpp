// The database IO's rules that need no server: data source texts, the
// thread count, schema versions, privilege texts and the chooser.
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "fendcore/base/Threads.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "common/Reporters.h"
#include "support/TestContext.h"

namespace {

// Runs the storage helpers on tables of literal texts, settings and version numbers and compares
// the results with the expected values; no data source is opened. ScopedConfig puts a settings
// text in force while it lives, so code that reads the settings without being passed them, such as
// ReadThreadCount, sees that text. The ODBCChooser fixture answers the chooser's form through a
// lambda that records what was offered and replies from the fixture's fields. The last test gives
// the chooser other reporters and uses the same lambda to show that the common form stays unasked.
class ScopedConfig {
 public:
  explicit ScopedConfig(const std::wstring& text) : m_config(m_context.UseSettings(text)) {}
  tcConfig* get() { return &m_config; }

 private:
  // Must stay above m_config: members are initialised in declaration order, and m_config is bound
  // to the result of a call on this context.
  tcTestContext m_context;
  tcConfig& m_config;
};

// A bar in first place does not split, so "|x" stays whole as the name and the prefix is empty. In
// the braced case "}}" is a literal brace, so the value runs on over "|c" to the single "}", and
// only the third bar divides the text.
TEST(ODBCDatasource, SplitsAtTheFirstBar) {
  struct {
    std::wstring text, name, prefix;
  } const cases[] = {
      {L"name|pre", L"name", L"pre"},
      {L"name", L"name", L""},
      {L"|x", L"|x", L""},
      {L"a|b|c", L"a", L"b|c"},
      // A bar inside a value in braces (a password) is the value's.
      {L"Driver=X;PWD={a|b}}|c}|zv_", L"Driver=X;PWD={a|b}}|c}", L"zv_"},
  };
  for (const auto& c : cases) {
    std::wstring name, prefix;
    tcODBCConnection::SplitDatasource(c.text, name, prefix);
    EXPECT_EQ(c.name, name) << wxString(c.text);
    EXPECT_EQ(c.prefix, prefix) << wxString(c.text);
  }
  // A prefix may have 32 characters but not 33. The other refused samples hold spaces and
  // punctuation, or a letter outside ASCII.
  EXPECT_TRUE(tcODBCConnection::IsValidPrefix(L"zv_"));
  EXPECT_TRUE(tcODBCConnection::IsValidPrefix(std::wstring(32, L'a')));
  EXPECT_FALSE(tcODBCConnection::IsValidPrefix(std::wstring(33, L'a')));
  EXPECT_FALSE(tcODBCConnection::IsValidPrefix(L"zv; DROP TABLE x; --"));
  EXPECT_FALSE(tcODBCConnection::IsValidPrefix(L"z\u00e9"));
}

TEST(ODBCDatasource, BadPrefixIsRefusedBeforeConnecting) {
  tcODBC io;
  EXPECT_EQ(-1, io.OpenDatasource(L"NoSuchSource|a b"));
  EXPECT_EQ(nullptr, io.GetMainConnection());
}

TEST(ODBCDatasource, ConnectionStringPasswordsAreMaskedInTheLog) {
  // Only the value is replaced: the key keeps its spelling, case and spaces, as in "; pwd =***",
  // and later attributes stay. The semicolon in "{a;b}" lies inside braces and does not end the
  // password. A plain source name comes back unchanged.
  EXPECT_EQ(L"Driver=X;UID=u;PWD=***;Database=d", tMaskConnectionString(L"Driver=X;UID=u;PWD=s3cret;Database=d"));
  EXPECT_EQ(L"Driver=X;Password=***", tMaskConnectionString(L"Driver=X;Password={a;b}"));
  EXPECT_EQ(L"MyDSN", tMaskConnectionString(L"MyDSN"));
  // A "}" inside braces is written "}}": the rest is still the password's.
  EXPECT_EQ(L"Driver=X; pwd =***;UID=u", tMaskConnectionString(L"Driver=X; pwd ={a}};b=c}};d};UID=u"));
}

// The password of a connection string leaves the data source: split off,
// quoted back the same, and the rest keeps every other attribute.
TEST(ODBCDatasource, ConnectionStringSecretSplitsOff) {
  // The attribute goes together with one separator, so no ";;" is left in the rest. The secret
  // comes out unquoted: "{p w/:@%;x}}y}" loses its outer braces and "}}" becomes "}", which gives
  // "p w/:@%;x}y".
  struct {
    std::wstring text, rest, secret;
  } const cases[] = {
      {L"Driver=X;UID=u;PWD=s3cret;Database=d", L"Driver=X;UID=u;Database=d", L"s3cret"},
      {L"Driver=X;User=u;Password={p w/:@%;x}}y}", L"Driver=X;User=u", L"p w/:@%;x}y"},
      {L"Driver=X;Database=d", L"Driver=X;Database=d", L""},
      {L"MyDSN", L"MyDSN", L""},
  };
  for (const auto& c : cases) {
    std::wstring rest, secret;
    EXPECT_EQ(!c.secret.empty(), tSplitConnectionSecret(c.text, rest, secret)) << wxString(c.text);
    EXPECT_EQ(c.rest, rest) << wxString(c.text);
    EXPECT_EQ(c.secret, secret) << wxString(c.text);
    // Quoted again, the secret comes back the same.
    std::wstring again, back;
    // The last two cases have an empty secret, and the call must return true for them here too:
    // the result tells that a password attribute is present, even one with an empty value.
    ASSERT_TRUE(tSplitConnectionSecret(L"Driver=X;PWD=" + tQuoteConnectionValue(c.secret), again, back));
    EXPECT_EQ(c.secret, back);
  }
  // The keys are alternative names for one attribute: "UID" is not in the text, so the value of
  // "User" is returned. With neither present the result is empty.
  EXPECT_EQ(L"u", tConnectionStringValue(L"Driver=X;User=u;Password=p", L"UID", L"User"));
  EXPECT_EQ(L"", tConnectionStringValue(L"Driver=X", L"UID", L"User"));
}

// A value added to a connection string is one attribute whatever it
// holds, and stays as it stands where nothing in it needs braces (drivers
// that take a user name literally then get it unchanged).
TEST(ODBCDatasource, AValueAddedToAConnectionStringIsOneAttribute) {
  // In these cases a semicolon, a brace or a space at either end calls for quoting. An inner
  // space, a backslash, an equals sign and an accented letter do not.
  const struct {
    std::wstring value;
    bool asItStands;
  } cases[] = {
      {L"anna", true},
      {L"anna b\u00e9rg", true},
      {L"dom\\anna", true},
      {L"a=b", true},
      {L"anna;Database=other", false},
      {L"anna;PWD=x;", false},
      {L"{anna}", false},
      {L"an}na", false},
      {L" anna", false},
      {L"anna ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wxString(c.value));
    const std::wstring added = tConnectionValue(c.value);
    EXPECT_EQ(c.asItStands, added == c.value);
    // The value stands between other attributes so that a leak shows. Unquoted,
    // "anna;Database=other" would end at the semicolon and bring in a second Database, and
    // "anna;PWD=x;" would add a password, which the checks on Database and PWD would notice.
    const std::wstring cs = L"Driver=X;Database=d;UID=" + added + L";Port=1";
    EXPECT_EQ(c.value, tConnectionStringValue(cs, L"UID"));
    EXPECT_EQ(L"d", tConnectionStringValue(cs, L"Database"));
    EXPECT_EQ(L"1", tConnectionStringValue(cs, L"Port"));
    EXPECT_EQ(L"", tConnectionStringValue(cs, L"PWD"));
  }
}

TEST(ODBCThreads, CountFromTheSetting) {
  // The default is two more than the usable processors, so 8 of them give 10. A setting of zero or
  // less counts as 1.
  const int usable = tUsableProcessors() + 2;
  struct {
    std::wstring settings;
    int expected;
  } const cases[] = {
      {L"", usable},
      {L"[Settings]\nODBCNumThreads=0\n", 1},
      {L"[Settings]\nODBCNumThreads=-3\n", 1},
      {L"[Settings]\nODBCNumThreads=4\n", 4},
  };
  for (const auto& c : cases) {
    ScopedConfig config(c.settings);
    EXPECT_EQ(c.expected, tcODBCConnection::ReadThreadCount()) << wxString(c.settings);
    tcODBC io;
    EXPECT_EQ(c.expected, io.Connection().ThreadCount());
  }
}

// Held to one processor (as on a one-processor machine), the program makes
// three worker connections unless the setting says otherwise, however many
// the machine has.
TEST(ODBCThreads, CountFollowsTheProcessorsTheProgramMayRunOn) {
  cpu_set_t all, one;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
  // Processor 0 may be outside the allowed set, so the first permitted one is looked up; pinning
  // to a forbidden one could fail.
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  // The counts are stored here and compared only after the old mask is back, so a failed check
  // cannot leave this thread pinned for the tests that follow.
  int held = 0, set = 0;
  {
    ScopedConfig config(L"");
    held = tcODBCConnection::ReadThreadCount();
  }
  {
    ScopedConfig config(L"[Settings]\nODBCNumThreads=6\n");
    set = tcODBCConnection::ReadThreadCount();
  }
  ASSERT_EQ(0, sched_setaffinity(0, sizeof all, &all));
  // One usable processor plus two gives 3. The explicit 6 is not capped by the number of
  // processors.
  EXPECT_EQ(3, held);
  EXPECT_EQ(6, set);
}

TEST(SchemaVersion, ToleranceAndRules) {
  // Versions 0.03 apart count as equal, while 0.05 apart they differ: 3.1 is greater than 3.05 but
  // not greater than 3.07.
  EXPECT_TRUE(tVersionEqual(3.1f, 3.13f));
  EXPECT_TRUE(tVersionGreater(3.1f, 3.05f));
  EXPECT_FALSE(tVersionGreater(3.1f, 3.07f));
  EXPECT_TRUE(tVersionLess(3.0f, 3.1f));
  // The columns do not all switch once as versions rise: 2.5 has the current layouts, 3.0 does not
  // and 3.05 does again. Likewise 2.0 is accepted outright while 2.5 to 3.05 are accepted as
  // older. By the tolerance 3.13 is treated as 3.1, but 3.2 is refused as newer.
  struct {
    float v;
    bool layouts, textRows, cdataRows, oldText;
    teSchemaAcceptance acceptance;
  } const cases[] = {
      {0.0f, false, false, false, true, SCHEMA_REFUSE_DEPRECATED},
      {1.0f, false, false, false, true, SCHEMA_REFUSE_DEPRECATED},
      {2.0f, false, false, false, true, SCHEMA_ACCEPT},
      {2.5f, true, false, false, true, SCHEMA_ACCEPT_OLDER},
      {3.0f, false, true, false, false, SCHEMA_ACCEPT_OLDER},
      {3.05f, true, true, false, false, SCHEMA_ACCEPT_OLDER},
      {3.1f, true, true, true, false, SCHEMA_ACCEPT},
      {3.13f, true, true, true, false, SCHEMA_ACCEPT},
      {3.2f, true, true, true, false, SCHEMA_REFUSE_NEWER},
      {4.0f, true, true, true, false, SCHEMA_REFUSE_NEWER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(c.layouts, tSchemaUsesCurrentLayouts(c.v));
    EXPECT_EQ(c.textRows, tSchemaHasTextRows(c.v));
    EXPECT_EQ(c.cdataRows, tSchemaHasCDATARows(c.v));
    EXPECT_EQ(c.oldText, tSchemaHasOldTextHandling(c.v));
    EXPECT_EQ(c.acceptance, tSchemaAcceptance(c.v));
  }
}

TEST(ODBCPrivileges, TextsBothWays) {
  // Pieces that are not numbers, empty ones included, are dropped without failing the rest of the
  // list.
  EXPECT_EQ((std::vector<int>{100, 302}), tParseIntList(L"100,abc,302"));
  EXPECT_EQ((std::vector<int>{}), tParseIntList(L""));
  EXPECT_EQ((std::vector<int>{7}), tParseIntList(L"x,,7,"));
  tcUserManager users;
  tcUser* u = users.AddUser(L"u", L"p");
  // The text lists the privileges a user lacks, not those held: a new user gives an empty text,
  // and taking two away gives two numbers.
  EXPECT_EQ(L"", tPrivilegesToText(nullptr, u));
  u->RemovePrivilege(PRIV_DELETEENTRIES);
  u->RemovePrivilege(PRIV_STRUCTURE);
  EXPECT_EQ(L"100,302", tPrivilegesToText(nullptr, u)) << "in the manager's order";
  tSetUserPrivilegesFromText(nullptr, u, L"100,abc,302");
  for (int p : tcUserManager::GetPrivilegeTypes())
    EXPECT_EQ(p != PRIV_STRUCTURE && p != PRIV_DELETEENTRIES, u->HasPrivilege(p)) << p;
}

class ODBCChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    services.messages->formAnswer = [this](std::vector<tcTextInputField>& fields, const std::wstring& note,
                                           const std::wstring&, const std::wstring&) {
      // Copied before the answers are filled in and before a cancel returns, so a test can inspect
      // the offered defaults in both cases.
      shown = fields;
      this->note = note;
      if (!answer) return false;
      fields[0].m_sResult = name;
      fields[1].m_sResult = prefix;
      return true;
    };
  }
  tcServiceDoubles services;
  // An empty result also stands for a preference that was never stored, which the cancel test
  // relies on.
  std::wstring Pref(const char* key) {
    wxString v;
    config.get()->Read(wxString("/ODBC/") + key, &v);
    return v.ToStdWstring();
  }
  ScopedConfig config{L""};
  std::vector<tcTextInputField> shown;
  std::wstring note, name, prefix;
  bool answer = true;
  wchar_t buffer[kIODatasourceBufferSize] = {0};
};

TEST_F(ODBCChooser, OffersTheLocalDatabaseAndRemembersTheAnswer) {
  name = L"Team";
  prefix = L"tb_";
  ASSERT_TRUE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(tDefaultODBCDatasource(), shown[0].m_sDefault.ToStdWstring());
  EXPECT_NE(std::wstring::npos, tDefaultODBCDatasource().find(L"Driver=SQLite3;Database="));
  EXPECT_EQ(L"zv_", shown[1].m_sDefault.ToStdWstring());
  EXPECT_NE(std::wstring::npos, note.find(L"odbc.ini")) << "the unixODBC tip";
  // Name and prefix are joined by a bar, the form that SplitDatasource takes apart.
  EXPECT_EQ(std::wstring(L"Team|tb_"), buffer);
  EXPECT_EQ(L"Team", Pref("LastDatasource"));
  EXPECT_EQ(L"tb_", Pref("LastPrefix"));
  ASSERT_TRUE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(L"Team", shown[0].m_sDefault.ToStdWstring()) << "the last data source next time";
}

TEST_F(ODBCChooser, EmptyPrefixOrCancelChoosesNothing) {
  name = L"Team";
  prefix = L"";
  // The form itself is accepted here, yet the empty prefix makes the choice fail. Neither this nor
  // the cancel below may store a preference.
  EXPECT_FALSE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  answer = false;
  EXPECT_FALSE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(L"", Pref("LastDatasource"));
  answer = true;
  name = L"";
  prefix = L"p_";
  // An empty name is allowed as long as there is a prefix.
  ASSERT_TRUE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(std::wstring(L"|p_"), buffer);
}

}  // namespace

namespace {

TEST(ODBCNodes, ClearNodeFreesTheChildren) {
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  tNodePtr<tcEntry> entry(new tcEntry);
  tcNode* child = new tcNode;
  // A grandchild makes the cleared tree two levels deep. The entry itself must survive Clear,
  // since it is queried afterwards and its tNodePtr still holds it.
  child->AddChildLast(new tcNode);
  entry->AddChildLast(child);
  entry->AddChildLast(new tcNode);
  io.Loaded().Clear(entry.get());
  EXPECT_EQ(0, entry->GetNumChildren());
  io.DetachDoc();
}

// With two documents open, the chooser for one asks through the reporter
// its caller hands in (that document's window's): the form and a prefix
// refused, neither shown by the windows' message service nor the other's.
TEST_F(ODBCChooser, AsksThroughTheReporterItIsHanded) {
  // One open document with its own IO, controller and reporter. Both sets live through all the
  // cases, so the reporters' records add up and have to be compared with counts taken before each
  // call.
  struct tsKept {
    tcDocument doc;
    tcIO io;
    std::unique_ptr<tcCheckoutController> controller;
    tcTestReporter reporter;
  } kept[2];
  for (tsKept& k : kept) {
    k.doc.CreateEmptyPlovDTD();
    ASSERT_TRUE(k.doc.CreateDoc(L"Doc"));
    k.io.AttachDoc(&k.doc);
    k.controller = std::make_unique<tcCheckoutController>(&k.doc);
    k.controller->SetIO(&k.io);
    k.io.SetReporter(&k.reporter);
  }
  const struct {
    const char* what;
    int doc;
    std::vector<std::wstring> form;
    bool chosen;
    std::wstring buffer;
  } cases[] = {
      {"the first document's form", 0, {L"First", L"a_"}, true, L"First|a_"},
      {"the second document's form", 1, {L"Second", L"b_"}, true, L"Second|b_"},
      {"a prefix refused", 1, {L"Second", L"no spaces"}, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsKept& asked = kept[c.doc];
    tsKept& other = kept[1 - c.doc];
    asked.reporter.form = c.form;
    const size_t askedBefore = asked.reporter.answered.size(), otherBefore = other.reporter.answered.size();
    const size_t errorsBefore = asked.reporter.Texts(teReportSeverity::Error).size();
    // Emptied so that the refused case cannot pass or fail on "Second|b_" left by the case before
    // it.
    buffer[0] = 0;
    EXPECT_EQ(tSelectDatasource_ODBC(&asked.doc, asked.reporter, buffer), c.chosen);
    EXPECT_EQ(std::wstring(buffer), c.buffer);
    EXPECT_EQ(asked.reporter.answered.size(), askedBefore + 1);
    EXPECT_EQ(other.reporter.answered.size(), otherBefore);
    // A refusal adds exactly one error, on the asked reporter; a successful choice adds none.
    EXPECT_EQ(asked.reporter.Texts(teReportSeverity::Error).size(), errorsBefore + (c.chosen ? 0 : 1));
    // The fixture's lambda fills this list whenever the common form is asked, so an empty list
    // proves that the form went to the reporter passed in.
    EXPECT_TRUE(shown.empty()) << "the windows' form was shown";
    EXPECT_TRUE(services.messages->shown.empty());
  }
  for (tsKept& k : kept) {
    // Members are destroyed in reverse order, the reporter first, so the IO has to drop its
    // pointer beforehand. The controller then goes while the document and IO it was given still
    // exist.
    k.io.SetReporter(nullptr);
    k.controller.reset();
    k.io.DetachDoc();
  }
}

}  // namespace

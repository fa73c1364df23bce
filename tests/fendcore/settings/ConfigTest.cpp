#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"
#include "fendcore/settings/Keyring.h"
#include "support/HardLinks.h"
#include "support/ScopedTranslation.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// Gives 0 when the file cannot be examined, so a comparison with 0600 also fails for a missing
// file.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A private XDG_CONFIG_HOME and defaults folder for each test.
class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() : m_env("XDG_CONFIG_HOME", m_home.path()) {
    tSetSystemConfigFolder(m_system.wpath());
    // Four entries in three top-level groups. The counts in the defaults test build on exactly
    // these, so a key added here changes them.
    testsupport::WriteFile(m_system.file("Nomyra.conf"),
                           "[Window]\nwidth=780\nmaximized=1\n[WebLayoutEngine]\n"
                           "SelectedBrowserComponent=2\n[Defaults/Only]\nName=System\n");
  }
  // The folder is set through a free function and outlasts the fixture object, so it must not stay
  // pointed at a finished test's folder.
  ~ConfigTest() override { tSetSystemConfigFolder(L"/etc/xdg/Quennell/"); }
  std::string UserFile() const { return m_home.path() + "/Quennell/Nomyra.conf"; }
  // Makes the folder first because no config has been flushed yet when a test calls this. A
  // failing mkdir, as when the folder exists, is ignored.
  void WriteUserFile(const std::string& text) {
    ::mkdir((m_home.path() + "/Quennell").c_str(), 0700);
    testsupport::WriteFile(UserFile(), text);
  }

  // The folders have to be declared before m_env: members are built in this order, and m_env takes
  // its value from m_home.
  testsupport::TempDir m_home, m_system;
  testsupport::ScopedEnv m_env;
};

TEST_F(ConfigTest, ValuesRoundTripThroughTheUserFileOnFlush) {
  {
    // The block ends this object before the second is created. Without it the late key, left to
    // the destructor, would not be in the file yet.
    auto cfg = tCreateConfig(L"Nomyra");
    cfg->SetPath(wxS("/UserInterface/Section"));
    EXPECT_TRUE(cfg->Write(wxS("Count"), 42L));
    EXPECT_TRUE(cfg->Write(wxS("Ratio"), 0.55));
    EXPECT_TRUE(cfg->Write(wxS("On"), true));
    EXPECT_TRUE(cfg->Write(wxS("Text"), wxString::FromUTF8("Grüße = \"x\"\t$HOME;#not a comment")));
    // Relative to /UserInterface/Section this resolves to /UserInterface/Other/Key, the absolute
    // path it is read back by below.
    EXPECT_TRUE(cfg->Write(wxS("../Other/Key"), wxS("rel")));
    EXPECT_TRUE(cfg->Write(wxS("/Abs/Key"), wxS("abs")));
    EXPECT_TRUE(cfg->IsDirty());
    EXPECT_FALSE(testsupport::ReadFile(UserFile()).size());  // batched: nothing written yet
    ASSERT_TRUE(cfg->Flush());
    EXPECT_FALSE(cfg->IsDirty());
    EXPECT_EQ(ModeOf(UserFile()), 0600u);
    cfg->Write(wxS("/Late/Key"), 7L);  // written by the destructor
  }
  auto cfg = tCreateConfig(L"Nomyra");
  cfg->SetPath(wxS("/UserInterface/Section"));
  // The start values differ from the expected ones, so a read that reports success without storing
  // anything is noticed.
  long l = 0;
  double d = 0;
  bool b = false;
  wxString s;
  EXPECT_TRUE(cfg->Read(wxS("Count"), &l));
  EXPECT_EQ(l, 42);
  EXPECT_TRUE(cfg->Read(wxS("Ratio"), &d));
  EXPECT_DOUBLE_EQ(d, 0.55);
  EXPECT_TRUE(cfg->Read(wxS("On"), &b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(cfg->Read(wxS("Text"), &s));
  EXPECT_EQ(s, wxString::FromUTF8("Grüße = \"x\"\t$HOME;#not a comment"));  // no expansion
  EXPECT_EQ(cfg->Read(wxS("/UserInterface/Other/Key"), wxS("")), wxS("rel"));
  EXPECT_EQ(cfg->Read(wxS("/Abs/Key"), wxS("")), wxS("abs"));
  EXPECT_EQ(cfg->ReadLong(wxS("/Late/Key"), 0), 7);
  EXPECT_EQ(cfg->GetPath(), wxS("/UserInterface/Section"));
}

TEST_F(ConfigTest, AStrayBadByteInTheUserFileCostsOneCharacterNotTheFile) {
  // The byte order mark must not become part of the first line, or the group Keep would not be
  // found. The byte FF cannot occur in UTF-8 and is read as U+FFFD.
  WriteUserFile("\xEF\xBB\xBF[Keep]\nme=1\nbad=a\xFFz\n");
  {
    auto cfg = tCreateConfig(L"Nomyra");
    EXPECT_TRUE(cfg->IsWritable());
    EXPECT_EQ(cfg->ReadLong(wxS("/Keep/me"), 0), 1);
    EXPECT_EQ(cfg->Read(wxS("/Keep/bad"), wxS("")), wxString(L"a\uFFFDz"));
    // This write makes the destructor rewrite the whole file; the second object then checks that
    // the old key survived next to the new one.
    cfg->Write(wxS("/Keep/new"), 2L);
  }
  auto cfg = tCreateConfig(L"Nomyra");
  EXPECT_EQ(cfg->ReadLong(wxS("/Keep/me"), 0), 1);
  EXPECT_EQ(cfg->ReadLong(wxS("/Keep/new"), 0), 2);
}

// A file a tool saved with its byte order mark twice: the second mark is
// no part of the first setting's name (it was, so the program did not find
// that setting, and the file written back lost the mark from it again).
TEST_F(ConfigTest, AUserFileWithTwoByteOrderMarksKeepsItsFirstSetting) {
  WriteUserFile("\xEF\xBB\xBF\xEF\xBB\xBF" "first=1\n[Keep]\nme=2\n");
  {
    auto cfg = tCreateConfig(L"Nomyra");
    EXPECT_EQ(cfg->ReadLong(wxS("/first"), 0), 1);
    EXPECT_EQ(cfg->ReadLong(wxS("/Keep/me"), 0), 2);
    cfg->Write(wxS("/Keep/new"), 3L);
  }
  auto cfg = tCreateConfig(L"Nomyra");
  EXPECT_EQ(cfg->ReadLong(wxS("/first"), 0), 1);
  EXPECT_EQ(cfg->ReadLong(wxS("/Keep/new"), 0), 3);
  wxString name;
  long index = 0;
  cfg->SetPath(wxS("/"));
  ASSERT_TRUE(cfg->GetFirstEntry(name, index));
  EXPECT_EQ(wxString("first"), name);
}

// A setting whose name begins with U+FEFF below the file's first line: the
// file written back keeps it (written first, it was read back as the
// file's mark, and the setting lost the character from its name).
TEST_F(ConfigTest, ASettingWhoseNameBeginsWithAMarkKeepsItsName) {
  WriteUserFile("\n\xEF\xBB\xBF" "name=1\n");
  const wxString name = wxString::FromUTF8("\xEF\xBB\xBF" "name");
  {
    auto cfg = tCreateConfig(L"Nomyra");
    EXPECT_EQ(cfg->ReadLong(wxS("/") + name, 0), 1);
    cfg->Write(wxS("/Keep/new"), 2L);
  }
  auto cfg = tCreateConfig(L"Nomyra");
  EXPECT_EQ(cfg->ReadLong(wxS("/") + name, 0), 1);
  EXPECT_EQ(cfg->ReadLong(wxS("/Keep/new"), 0), 2);
}

TEST_F(ConfigTest, DefaultsFileFillsInAndIsNeverWritten) {
  auto cfg = tCreateConfig(L"Nomyra");
  EXPECT_EQ(cfg->ReadLong(wxS("/Window/width"), 0), 780);
  cfg->SetPath(wxS("/Window"));
  EXPECT_TRUE(cfg->Write(wxS("width"), 1024L));
  EXPECT_TRUE(cfg->Write(wxS("height"), 585L));
  EXPECT_EQ(cfg->ReadLong(wxS("width"), 0), 1024);
  EXPECT_TRUE(cfg->HasEntry(wxS("maximized")));
  EXPECT_TRUE(cfg->HasGroup(wxS("/Defaults/Only")));

  // Enumeration merges both layers, sorted and without repeats.
  wxString name;
  // GetFirstEntry sets this cursor and GetNextEntry moves it on, so it needs no start value.
  long i;
  std::vector<std::string> entries;
  for (bool ok = cfg->GetFirstEntry(name, i); ok; ok = cfg->GetNextEntry(name, i))
    entries.push_back(name.utf8_string());
  EXPECT_EQ(entries, (std::vector<std::string>{"height", "maximized", "width"}));
  cfg->SetPath(wxS("/"));
  EXPECT_EQ(cfg->GetNumberOfGroups(), 3u);           // Defaults, WebLayoutEngine, Window
  EXPECT_EQ(cfg->GetNumberOfGroups(true), 4u);       // + Defaults/Only
  // Window holds height, maximized and width, and the other two groups add one entry each. The
  // width is in both layers but counts once.
  EXPECT_EQ(cfg->GetNumberOfEntries(true), 5u);

  EXPECT_TRUE(cfg->DeleteEntry(wxS("/Window/width")));
  EXPECT_EQ(cfg->ReadLong(wxS("/Window/width"), 0), 780);  // the default shows through
  EXPECT_FALSE(cfg->DeleteEntry(wxS("/Defaults/Only/Name")));  // defaults are read-only
  ASSERT_TRUE(cfg->Flush());
  const std::string written = testsupport::ReadFile(UserFile());
  EXPECT_EQ(written.find("780"), std::string::npos);
  EXPECT_EQ(written.find("System"), std::string::npos);
  EXPECT_NE(written.find("height=585"), std::string::npos);
}

TEST_F(ConfigTest, TypedReadsFailWhenAbsentOrUnreadable) {
  auto cfg = tcConfig::CreateInMemory(
      L"[T]\nword=abc\nnumtail=12x\nreal=1.5\nempty=\nspaced= 17 \nbig=99999999999999999999\n"
      L"yes=true\nmaybe=maybe\n");
  cfg->SetPath(wxS("/T"));
  // A number must use up the whole value, so 12x fails as a long and as a double. 17 with blanks
  // around it passes all three reads, being nonzero for the bool. Twenty nines overflow a long but
  // still fit a double.
  const struct {
    const char* key;
    bool asLong, asDouble, asBool;
  } cases[] = {
      {"missing", false, false, false}, {"word", false, false, false},
      {"numtail", false, false, false}, {"real", false, true, false},
      {"empty", false, false, false},   {"spaced", true, true, true},
      {"big", false, true, false},      {"yes", false, false, true},
      {"maybe", false, false, false},
  };
  for (const auto& c : cases) {
    long l = -5;
    double d = -5;
    bool b = false;
    EXPECT_EQ(cfg->Read(c.key, &l), c.asLong) << c.key;
    EXPECT_EQ(cfg->Read(c.key, &d), c.asDouble) << c.key;
    EXPECT_EQ(cfg->Read(c.key, &b), c.asBool) << c.key;
    if (!c.asLong) EXPECT_EQ(l, -5) << c.key;  // a failed read leaves the value alone
  }
  long l = 0;
  // With a default given, the read still reports failure but stores the default, unlike the
  // two-argument form above.
  EXPECT_FALSE(cfg->Read(wxS("word"), &l, 33L));
  EXPECT_EQ(l, 33);  // the caller's default
  EXPECT_TRUE(cfg->Flush());  // in memory: nothing to write, never an error
}

TEST_F(ConfigTest, AnUnreadableUserFileIsNeverOverwritten) {
  // Without read permission, or (for root, who reads everything) a folder
  // standing where the file should be.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mkdir((m_home.path() + "/Quennell").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(UserFile().c_str(), 0700), 0);
  } else {
    WriteUserFile("[Keep]\nme=1\n");
    ::chmod(UserFile().c_str(), 0);
  }
  {
    // This object is gone before the file is examined, so whatever its destructor tries to write
    // is covered by the checks as well.
    auto cfg = tCreateConfig(L"Nomyra");
    EXPECT_FALSE(cfg->IsWritable());
    cfg->Write(wxS("/New/Value"), 1L);
    EXPECT_EQ(cfg->ReadLong(wxS("/New/Value"), 0), 1);  // still usable in memory
    EXPECT_FALSE(cfg->Flush());
  }
  if (!root) {
    ::chmod(UserFile().c_str(), 0600);
    EXPECT_EQ(testsupport::ReadFile(UserFile()), "[Keep]\nme=1\n");
  } else {
    struct stat st;
    ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
}

// A flush the disk can't take is told the user once, not at every idle
// moment that tries again; the changes stay and reach the file once it can
// be written, and the file is whole meanwhile.
TEST_F(ConfigTest, AFlushTheDiskCannotTakeIsToldOnceAndTriedAgain) {
  WriteUserFile("[Keep]\nme=1\n");
  auto cfg = tCreateConfig(L"Nomyra");
  cfg->Write(wxS("/New/Value"), wxString(std::string(4000, 'v')));
  const size_t firstWarning = kwVisibleWarningCount();
  {
    testsupport::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(cfg->Flush());
    EXPECT_FALSE(cfg->Flush());
  }
  const std::vector<std::wstring> warned = kwVisibleWarnings(firstWarning);
  ASSERT_EQ(1u, warned.size());
  EXPECT_NE(std::wstring::npos, warned[0].find(tFromUTF8(UserFile()))) << tToUTF8(warned[0]);
  EXPECT_EQ(testsupport::ReadFile(UserFile()), "[Keep]\nme=1\n");
  EXPECT_TRUE(cfg->IsDirty());
  ASSERT_TRUE(cfg->Flush());
  EXPECT_NE(testsupport::ReadFile(UserFile()).find(std::string(4000, 'v')), std::string::npos);
  EXPECT_EQ(1u, kwVisibleWarnings(firstWarning).size());
}

// The settings file replaced at a flush while it has another name (a hard
// link) leaves that name the old settings, and the user is told once,
// through what the program handed in, as a failed flush is.
TEST_F(ConfigTest, AFlushTellsWhatWasHandedInOfTheFilesOtherNames) {
  WriteUserFile("[Keep]\nme=1\n");
  const testsupport::tsHardLinkedTarget linked(UserFile(), m_home.file("other name"), "[Keep]\nme=1\n");
  auto cfg = tCreateConfig(L"Nomyra");
  tcTestReporter reporter;
  cfg->SetTell([&](const std::wstring& text) { reporter.Message(teReportSeverity::Warning, text, L""); });
  cfg->Write(wxS("/New/Value"), wxS("1"));
  ASSERT_TRUE(cfg->Flush());
  cfg->Write(wxS("/New/Value"), wxS("2"));
  ASSERT_TRUE(cfg->Flush());
  linked.ExpectLeftAndTold(reporter);
  {
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    cfg->Write(wxS("/New/Value"), wxS("3"));
    EXPECT_FALSE(cfg->Flush());
  }
  ASSERT_EQ(reporter.Reports().size(), 2u);
  EXPECT_NE(reporter.Reports()[1].text.find(L"The settings could not be saved to "), std::wstring::npos);
}

// The warning that the settings were not saved, and the write's reason in
// it, are the catalogue's.
TEST_F(ConfigTest, ASettingsSaveFailureIsToldInTheCataloguesWords) {
  testsupport::tcScopedTranslation german({
      {"SETTINGS_NOT_SAVED", L"Einstellungen nicht in %ls gespeichert (%ls)."},
      {"FILE_NOT_WRITTEN", L"Datei nicht geschrieben: %ls"},
  });
  auto cfg = tCreateConfig(L"Nomyra");
  tcTestReporter reporter;
  cfg->SetTell([&](const std::wstring& text) { reporter.Message(teReportSeverity::Warning, text, L""); });
  {
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    cfg->Write(wxS("/New/Value"), wxS("a value longer than the limit"));
    EXPECT_FALSE(cfg->Flush());
  }
  ASSERT_EQ(reporter.Reports().size(), 1u);
  EXPECT_EQ(reporter.Reports()[0].text, L"Einstellungen nicht in " + tFromUTF8(UserFile()) +
                                            L" gespeichert (Datei nicht geschrieben: " + tFromUTF8(strerror(EFBIG)) +
                                            L").");
}

// Threads reading and writing one store at once, as the error-report
// sender and the network's transfers do beside the windows, each get what
// they wrote and see the others' values whole, while a fourth thread
// flushes; the file written at the end holds every value.
TEST_F(ConfigTest, ThreadsReadingAndWritingAtOnceEachGetTheirValues) {
  auto cfg = tCreateConfig(L"Nomyra");
  cfg->Write(wxS("/Endpoints/Shared"), wxS("https://example.invalid/upload"));
  constexpr int kThreads = 3, kRounds = 3000;
  std::atomic<int> wrong{0};
  std::atomic<bool> writing{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const wxString group = wxString::Format(wxS("/Thread%d/"), t);
      for (int i = 0; i < kRounds; ++i) {
        const wxString key = group + wxString::Format(wxS("Key%d"), i % 50);
        cfg->Write(key, static_cast<long>(i));
        long back = -1;
        if (!cfg->Read(key, &back) || back != i) ++wrong;
        wxString shared;
        if (!cfg->Read(wxS("/Endpoints/Shared"), &shared) || shared != wxS("https://example.invalid/upload")) ++wrong;
      }
    });
  }
  std::thread flusher([&] {
    while (writing) cfg->Flush();
  });
  for (std::thread& t : threads) t.join();
  writing = false;
  flusher.join();
  EXPECT_EQ(0, wrong.load());
  ASSERT_TRUE(cfg->Flush());
  auto again = tCreateConfig(L"Nomyra");
  for (int t = 0; t < kThreads; ++t) {
    long last = -1;
    EXPECT_TRUE(again->Read(wxString::Format(wxS("/Thread%d/Key49"), t), &last));
    EXPECT_EQ(kRounds - 1, last);
  }
}

// What a flush tells the user is told once the store is free again: another
// thread that reads the settings while the warning is up is not kept waiting
// on it.
TEST_F(ConfigTest, AFlushsWarningLeavesTheStoreFreeForOtherThreads) {
  auto cfg = tCreateConfig(L"Nomyra");
  cfg->Write(wxS("/Endpoints/Shared"), wxS("x"));
  cfg->Write(wxS("/New/Value"), wxString(std::string(4000, 'v')));
  bool readWhileTold = false;
  std::promise<bool> read;
  std::future<bool> got = read.get_future();
  std::thread other;
  cfg->SetTell([&](const std::wstring&) {
    other = std::thread([&] {
      wxString v;
      read.set_value(cfg->Read(wxS("/Endpoints/Shared"), &v) && v == wxS("x"));
    });
    // Bounded: a store still held by the flush keeps the other thread
    // waiting until the flush is over.
    if (got.wait_for(std::chrono::seconds(20)) == std::future_status::ready) readWhileTold = got.get();
  });
  {
    testsupport::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(cfg->Flush());
  }
  if (other.joinable()) other.join();
  EXPECT_TRUE(readWhileTold) << "the other thread could not read the settings while the warning was told";
}

TEST(PerDatasourcePathTest, EveryOtherCharacterBecomesAnUnderscore) {
  const struct {
    const wchar_t* name;
    const wchar_t* path;
  } cases[] = {
      {L"Termbase1", L"/PerDatasource/Termbase1"},
      {L"My Data-Source.zvdb", L"/PerDatasource/My_Data_Source_zvdb"},
      {L"C:\\Data\\Dict/x", L"/PerDatasource/C__Data_Dict_x"},
      {L"Wörterbuch", L"/PerDatasource/W_rterbuch"},
      {L"../..", L"/PerDatasource/_____"},
      {L"", L"/PerDatasource/"},
  };
  for (const auto& c : cases) EXPECT_EQ(tGetPerDatasourcePath(c.name), c.path) << tToUTF8(c.name);
}

TEST_F(ConfigTest, CredentialsStayOutOfTheSettingsInAPrivateFile) {
  // Without the desktop keyring (no Secret Service here, or switched off).
  tSetKeyringAllowed(false);
  EXPECT_EQ(tGetCredentialStore(), L"the file " + tGetCredentialFile());
  // Slash, colon, line break, tab and non-ASCII letters would upset a plain line-based key and
  // value file, in the name as well as in the secret.
  const std::wstring name = L"/OpenAI:APIKey\nü", secret = L"sk-123:\n\tgeheim ü";
  ASSERT_TRUE(tSetCredential(name, secret));
  ASSERT_TRUE(tSetCredential(L"other", L""));
  EXPECT_EQ(ModeOf(tToUTF8(tGetCredentialFile())), 0600u);
  std::wstring got;
  ASSERT_TRUE(tGetCredential(name, got));
  EXPECT_EQ(got, secret);
  // An empty secret counts as stored, which the return value tells apart from a missing one.
  ASSERT_TRUE(tGetCredential(L"other", got));
  EXPECT_EQ(got, L"");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(tGetCredentialFile())).find("geheim"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(UserFile()), "");  // the settings file is untouched
  EXPECT_TRUE(tDeleteCredential(name));
  EXPECT_FALSE(tDeleteCredential(name));
  EXPECT_FALSE(tGetCredential(name, got));
  EXPECT_TRUE(tGetCredential(L"other", got));
  // The switch is not tied to the fixture, so it is put back for tests that run later in the same
  // process.
  tSetKeyringAllowed(true);
}

// Two programs (two instances, or a program and its helper) storing
// passwords at once: each reads the file, adds its own and writes it whole;
// neither may lose the other's.
TEST_F(ConfigTest, TwoProgramsStoringCredentialsAtOnceKeepEvery) {
  tSetKeyringAllowed(false);
  const int kEach = 40;
  auto nameOf = [](const wchar_t* who, int i) { return std::wstring(who) + std::to_wstring(i); };
  const bool childStored = testsupport::AlongsideAChildProcess(
      [&] {
        bool ok = true;
        for (int i = 0; i < kEach; ++i) ok = tSetCredential(nameOf(L"child", i), L"c") && ok;
        return ok;
      },
      [&] {
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(tSetCredential(nameOf(L"parent", i), L"p"));
      },
      60);
  ASSERT_TRUE(childStored) << "the other program's stores failed or did not end within a minute";
  int lost = 0;
  std::wstring got;
  for (const wchar_t* who : {L"parent", L"child"})
    for (int i = 0; i < kEach; ++i) lost += tGetCredential(nameOf(who, i), got) ? 0 : 1;
  EXPECT_EQ(lost, 0) << "credentials lost of " << 2 * kEach;
  tSetKeyringAllowed(true);
}

}  // namespace

// The decisions of the export, import and merge commands: export defaults
// and privilege, the options dialog's note and size, online-publishing
// profiles and their passwords, the import road, merges that succeed, fail
// part-way or are cancelled, the watch folders' road, and the Database
// menu's dialog sizes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "export/OnlineExportOptions.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Trust.h"
#include "fendcore/settings/Config.h"
#include "fendcore/settings/Keyring.h"
#include "frame/ExportImport.h"
#include "frame/SampleTermbase.h"
#include "import/ImportCSV.h"
#include "import/TBXImporter.h"
#include "import/XMLImporter.h"
#include "import/WatchFolders.h"
#include "preview/Format.h"
#include "support/ImportDoubles.h"
#include "support/TestSupport.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {


// An importer that merges by adding one concept per call, with a scripted
// result for its open step and for each merge call.
class ScriptedMergeIO : public tcIO {
 public:
  // Result handed back by the open step. The merge table below uses 1 to go on, 0 for a cancelled
  // open and -1 for a failed one.
  int openResult = 1;
  // One result per LoadMerge call: positive asks for another call, 0 ends the merge, negative
  // fails it. The last value repeats for further calls. The list must hold at least one value,
  // since an empty one would give index -1.
  std::vector<int> steps{0};
  bool addEntries = true;
  int calls = 0;

  // Keeps the path and touches no file, so the tests can pass paths that do not exist.
  int OpenDatasource(const std::wstring& source) override {
    m_sDatasource = source;
    return openResult;
  }
  // Each call adds its concept before the result is acted on, so a failing call leaves its entry
  // behind as well. With steps {1, -1} the document ends up with two new entries.
  int LoadMerge(int& counter) override {
    ++counter;
    ReportProgress(L"merging");
    const int result = steps[(size_t)std::min<int>(calls, (int)steps.size() - 1)];
    ++calls;
    if (addEntries && m_pDoc) {
      // The concept element is looked up by its ID 4 in the document's own DTD, so this works only
      // on a document whose DTD has that element, such as the sample termbase.
      tcElement* concept = m_pDoc->GetDTD()->GetElementByID(4);
      m_pDoc->GetSection(0)->InsertEntry(static_cast<tcEntry*>(m_pDoc->AllocateElement(concept)));
    }
    // Only a negative result leaves a load problem; the 0 that ends a merge does not.
    if (result < 0) AddLoadProblem(teReportSeverity::Error, L"line 12: broken record");
    return result;
  }
};

// Counts the first section only, which is the one ScriptedMergeIO inserts into.
int Entries(const tcDocument& doc) { return doc.GetSection(0)->GetNumEntries(); }

}  // namespace

// ---------------------------------------------------------------- export

TEST(ExportDefaults, FixedFlagsFrameStateAndSectionFormats) {
  tcDocument doc;
  tBuildSampleTermbase(&doc);
  // The attribute belongs to the document's DTD and the options keep just the pointer, so the
  // document has to outlive them.
  const tcAttribute* sortBy = doc.GetDTD()->FindElementByName(L"German")->FindAttributeByName(L"Term");
  SFormat first, third;
  first.ExportOptions.bNotes = true;
  first.nReferenceLabelSet = 2;
  third.ExportOptions.bNotes = false;
  third.nReferenceLabelSet = 1;
  SExportOptions options;
  // Every flag starts at the opposite of the value expected below, so one that the call forgot to
  // set makes the test fail.
  options.bUseFilter = options.bIncludeIncomplete = options.bHyperlink = options.bFrequency = true;
  options.bIncompleteMarker = options.bEntities = false;
  options.bNoTransforms = true;
  // Three sections, the second without a window.
  tPrepareExportOptions(options, {&first, nullptr, &third}, true, 2, sortBy);
  EXPECT_TRUE(options.bShowAll);
  EXPECT_FALSE(options.bUseFilter);
  EXPECT_FALSE(options.bIncludeIncomplete);
  EXPECT_FALSE(options.bHyperlink);
  EXPECT_TRUE(options.bIncompleteMarker);
  EXPECT_FALSE(options.bFrequency);
  EXPECT_TRUE(options.bEntities);
  EXPECT_FALSE(options.bNoTransforms);
  EXPECT_EQ(options.nHTMLProvider, 2);
  EXPECT_EQ(options.pAttrSortBy, sortBy);
  // The last window in section order gives the notes flag.
  EXPECT_FALSE(options.bNotes);
  // The map is keyed by section index, not by position among the open windows: sections 0 and 2
  // have entries and the windowless section 1 has none.
  ASSERT_EQ(options.mapSections.size(), 2u);
  EXPECT_EQ(options.mapSections.at(0).nReferenceLabelSet, 2);
  EXPECT_EQ(options.mapSections.at(2).nReferenceLabelSet, 1);
  EXPECT_EQ(options.mapSections.count(1), 0u);

  // The same options are filled a second time. Ending with one map entry shows that the earlier
  // entry for section 2 is dropped, and the notes flag comes from section 0 because the null
  // window after it is skipped.
  tPrepareExportOptions(options, {&first, nullptr}, false, 0, nullptr);
  EXPECT_TRUE(options.bNotes);
  EXPECT_FALSE(options.bShowAll);
  EXPECT_EQ(options.pAttrSortBy, nullptr);
  EXPECT_EQ(options.mapSections.size(), 1u);
}

TEST(ExportPrivilege, MissingPrivilegeWarnsOnlyWithInteractionAndAlwaysLogs) {
  tcDocument doc;
  tBuildSampleTermbase(&doc);
  tcTestReporter none;
  EXPECT_TRUE(tCheckExportPrivilege(&doc, true, none));  // no user management
  EXPECT_TRUE(none.Reports().empty());
  tcUserManager* users = doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  users->SetEnabled(true);
  tcUser* reader = users->AddUser(L"reader", L"pw");
  ASSERT_NE(reader, nullptr);
  reader->RemovePrivilege(400);
  ASSERT_TRUE(users->Logon(L"reader", L"pw"));

  // The refusal is told to the user where there is one, as a warning.
  tcTestReporter told;
  EXPECT_FALSE(tCheckExportPrivilege(&doc, true, told));
  EXPECT_EQ(told.Texts(teReportSeverity::Warning), std::vector<std::wstring>{tExportNoPrivilegeMessage()});
  EXPECT_EQ(tExportNoPrivilegeMessage().rfind(L"Export: Insufficient privileges to export;", 0), 0u);
  tcTestReporter quiet;
  EXPECT_FALSE(tCheckExportPrivilege(&doc, false, quiet));
  EXPECT_TRUE(quiet.Reports().empty());
  reader->SetPrivilege(400);
  EXPECT_TRUE(tCheckExportPrivilege(&doc, true, told));
  EXPECT_EQ(told.Reports().size(), 1u);
  EXPECT_FALSE(tCheckExportPrivilege(nullptr, false, quiet));
}

TEST(ExportDialog, NoteByTagAndSize) {
  const std::wstring xml = tExportNote(L"xml");
  EXPECT_EQ(xml.rfind(L"Please note there are two different XML exporters", 0), 0u);
  EXPECT_EQ(tExportNote(L"exportxmlf"), xml);
  const std::wstring web = tExportNote(L"online");
  EXPECT_EQ(tExportNote(L"html"), web);
  EXPECT_NE(web.find(L"not to be confused.\r\n\r\nThe 'HTML (Web Page)' exporter"), std::wstring::npos);
  for (const wchar_t* tag : {L"rtf", L"text", L"xml_tree", L"exportcsv", L""}) EXPECT_TRUE(tExportNote(tag).empty()) << tag;

  struct {
    int sw, sh, w, h;
  } cases[] = {{1920, 1080, 1175, 820}, {800, 500, 760, 450}, {1024, 768, 835, 583}, {1000, 2000, 950, 1520}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    tExportDialogSize(c.sw, c.sh, w, h);
    EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh;
  }
}

// ---------------------------------------------------------------- online publishing

class OnlineProfilesTest : public ::testing::Test {
 protected:
  // Points the configuration folder at a temporary directory, so that the credential file the
  // tests write and read is not the user's own.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    m_oldConfig = old ? old : "";
    // Remembers whether the variable existed at all, since unset and empty have to be restored
    // differently.
    m_hadConfig = old != nullptr;
    setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (m_hadConfig)
      setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // Two profiles: 1 for "Print", 2 for "Web".
  void TwoProfiles(tcProperties& p) {
    p.SetInt(L"OnlinePublishing", L"NumProfiles", 2);
    p.SetString(L"OnlinePublishing/1", L"StyleSet", L"Print");
    // The blanks around this URL, and around the table prefix below, are there to be trimmed when
    // the profile is read.
    p.SetString(L"OnlinePublishing/1", L"PublishURL", L" https://print.example.org/upload ");
    p.SetString(L"OnlinePublishing/2", L"StyleSet", L"Web");
    p.SetString(L"OnlinePublishing/2", L"PublishURL", L"https://web.example.org/upload");
    p.SetString(L"OnlinePublishing/2", L"TablePrefix", L" w_ ");
    p.SetInt(L"OnlinePublishing/2", L"EntryIDBase", 5000);
    p.SetInt(L"OnlinePublishing/2", L"TitleID", 7);
    p.SetString(L"OnlinePublishing/2/IndexGen", L"Prefixes", L"un,re");
  }
  // The test framework builds a new fixture object for each test, so every test starts with an
  // empty folder and no passwords from another.
  testsupport::TempDir m_dir;
  std::string m_oldConfig;
  bool m_hadConfig = false;
};

TEST_F(OnlineProfilesTest, ProfileChoiceAndSearchRange) {
  tcProperties props;
  TwoProfiles(props);
  // A profile is picked by its style set. A name that matches none, or null properties, falls back
  // to profile 1.
  EXPECT_EQ(tChooseOnlineProfile(&props, L"Web"), 2);
  EXPECT_EQ(tChooseOnlineProfile(&props, L"Print"), 1);
  EXPECT_EQ(tChooseOnlineProfile(&props, L"Other"), 1);
  EXPECT_EQ(tChooseOnlineProfile(nullptr, L"Web"), 1);
  struct {
    // Up to 63 the stored number is used as it is. Beyond that only the remainder of a division by
    // 64 counts, so 64 gives 0 and 70 gives 6. Negative numbers give 0 instead of wrapping: the
    // low six bits of -3 would be 61.
    int stored, searched;
  } ranges[] = {{0, 0}, {2, 2}, {63, 63}, {64, 0}, {70, 6}, {-3, 0}};
  for (const auto& r : ranges) EXPECT_EQ(tOnlineProfilesToSearch(r.stored), r.searched) << r.stored;
  // Reading profiles declares nothing in the document.
  const uint32_t before = props.GetNumProperties();
  tListOnlineProfiles(&props);
  tChooseOnlineProfile(&props, L"Nothing");
  EXPECT_EQ(props.GetNumProperties(), before);
  const std::vector<tsOnlineProfile> list = tListOnlineProfiles(&props);
  // Stops the test before the list is indexed. Entry 0 is profile 1 and entry 1 is profile 2.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].sPublishURL, L"https://print.example.org/upload");
  EXPECT_EQ(list[1].sStyleSet, L"Web");
}

TEST_F(OnlineProfilesTest, RecordTakesTheChosenProfileAndItsOwnPassword) {
  tcProperties doc, prefs;
  TwoProfiles(doc);
  // An older document still carries profile 1's password in its properties.
  doc.SetString(L"OnlinePublishing/1", L"PublishURLPassword", L"print-secret");
  // Stored passwords are found by document path and profile number together, which the lookups
  // below rely on.
  ASSERT_TRUE(tSetOnlineProfilePassword(L"/data/terms.nomyra", 2, L"web-secret"));
  SOnlineExportOptions r;
  // Fills the record and also writes the chosen profile's values into the preferences, which is
  // why both are checked.
  tFillOnlineExportOptions(r, &prefs, &doc, L"Web", L"/data/terms.nomyra", L"/home/u/Documents");
  EXPECT_EQ(r.nProfile, 2);
  EXPECT_EQ(r.sPassword, L"web-secret");
  EXPECT_EQ(r.sPublishURL, L"https://web.example.org/upload");
  EXPECT_EQ(r.sTablePrefix, L"w_");
  EXPECT_EQ(r.nEntryIDBase, 5000);
  // The range reaches 9999999 past the base, here 10004999.
  EXPECT_EQ(r.nEntryIDMax, 5000 + 9999999);
  EXPECT_EQ(r.nTitleID, 7);
  EXPECT_EQ(r.sOutputFolder, L"/home/u/Documents/_zvOnlinePublishExport_");
  EXPECT_EQ(prefs.GetString(kOnlinePublishingGroup, L"TablePrefix", L""), L"w_");
  EXPECT_EQ(prefs.GetInt(kOnlinePublishingGroup, L"EntryIDMax", 0), 5000u + 9999999u);
  EXPECT_EQ(prefs.GetString(std::wstring(kOnlinePublishingGroup) + L"/IndexGen", L"Prefixes", L""), L"un,re");
  // The password never reaches the preferences.
  for (uint32_t i = 0; i < prefs.GetNumProperties(); ++i)
    EXPECT_EQ(prefs.GetPropertyValue(i).find(L"secret"), std::wstring::npos);

  // Profile 1: the stored password wins over the one in the document.
  SOnlineExportOptions print;
  tFillOnlineExportOptions(print, &prefs, &doc, L"Print", L"/data/terms.nomyra", L"/home/u/Documents");
  // Nothing is stored for profile 1 yet, so the value in the document's properties is used.
  EXPECT_EQ(print.sPassword, L"print-secret");
  ASSERT_TRUE(tSetOnlineProfilePassword(L"/data/terms.nomyra", 1, L"stored"));
  tFillOnlineExportOptions(print, &prefs, &doc, L"Print", L"/data/terms.nomyra", L"/home/u/Documents");
  EXPECT_EQ(print.sPassword, L"stored");
  // Another document's profile 2 has no password of its own.
  SOnlineExportOptions other;
  tFillOnlineExportOptions(other, &prefs, &doc, L"Web", L"/data/other.nomyra", L"/home/u/Documents");
  // The properties are the same as before, but profile 2 carries no password in them and nothing
  // is stored under this path, so the record gets an empty one.
  EXPECT_EQ(other.sPassword, L"");
}

TEST_F(OnlineProfilesTest, OnlyAProfilesPasswordPropertyNamesItsProfile) {
  const struct {
    const wchar_t* path;
    const wchar_t* name;
    // 0 means that the property is not a profile's password. The group must be a whole number
    // directly under OnlinePublishing: 12 is accepted, while a missing number, a letter, a deeper
    // group or a number too large for an int gives 0.
    int profile;
  } cases[] = {
      {L"OnlinePublishing/1", L"PublishURLPassword", 1},
      {L"OnlinePublishing/12", L"PublishURLPassword", 12},
      {L"OnlinePublishing/1", L"PublishURL", 0},
      {L"OnlinePublishing", L"PublishURLPassword", 0},
      {L"OnlinePublishing/", L"PublishURLPassword", 0},
      {L"OnlinePublishing/1/IndexGen", L"PublishURLPassword", 0},
      {L"OnlinePublishing/x", L"PublishURLPassword", 0},
      {L"OnlinePublishing/99999999999", L"PublishURLPassword", 0},
      {L"/Other/1", L"PublishURLPassword", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tOnlineProfileOfPasswordProperty(c.path, c.name), c.profile) << c.path << " " << c.name;
}

// A password typed into the document's properties leaves the document for
// the credential store, whatever it holds, and a publishing run finds it.
TEST_F(OnlineProfilesTest, APasswordInTheDocumentMovesToTheCredentialStore) {
  const std::wstring passwords[] = {
      L"Zq7!secret-pw",
      L"a;b}c{=d\"e'f\\g",
      L"\u043f\u0430\u0440\u043e\u043b\u044c \u00fc \u5bc6\u7801",
      L"***",
      L"DDDD",
      std::wstring(300, L'x') + L"Zq7!",
  };
  // The credential file, not the desktop keyring, so that its bytes can be
  // read here.
  tSetKeyringAllowed(false);
  tcTestReporter told;
  for (const std::wstring& password : passwords) {
    tcProperties doc, prefs;
    TwoProfiles(doc);
    doc.AddProperty(tTYPE_STRING, L"OnlinePublishing/2", L"PublishURLPassword", L"", L"", tMETATYPE_PASSWORD);
    doc.SetString(L"OnlinePublishing/2", L"PublishURLPassword", password);
    EXPECT_TRUE(tStoreOnlineProfilePassword(&doc, L"/data/terms.nomyra", 2, told));
    for (uint32_t i = 0; i < doc.GetNumProperties(); ++i)
      EXPECT_EQ(doc.GetPropertyValue(i).find(password), std::wstring::npos) << doc.GetPropertyVar(i).GetName();
    EXPECT_EQ(doc.GetValue(L"OnlinePublishing/2", L"PublishURLPassword", L"x"), L"");
    SOnlineExportOptions r;
    tFillOnlineExportOptions(r, &prefs, &doc, L"Web", L"/data/terms.nomyra", L"/home/u/Documents");
    EXPECT_EQ(r.sPassword, password);
    // The store's file is the user's alone and does not show it either.
    const std::string stored = testsupport::ReadFile(tToUTF8(tGetCredentialFile()));
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(tToUTF8(password)), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(tToUTF8(tGetCredentialFile()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Emptied in the document: nothing is kept, publishing asks again.
  tcProperties doc;
  TwoProfiles(doc);
  doc.SetString(L"OnlinePublishing/2", L"PublishURLPassword", L"");
  EXPECT_TRUE(tStoreOnlineProfilePassword(&doc, L"/data/terms.nomyra", 2, told));
  EXPECT_EQ(tGetOnlineProfilePassword(&doc, L"/data/terms.nomyra", 2), L"");
  EXPECT_TRUE(told.Reports().empty()) << "stored: nothing to tell";
  tSetKeyringAllowed(true);
}

// A store that can't keep a password (its file can't be written): the
// document's copy goes all the same, and the user hears that publishing
// will ask for it, from the properties as from a save.
TEST_F(OnlineProfilesTest, APasswordTheStoreCannotKeepIsTold) {
  tSetKeyringAllowed(false);
  // A folder where the file goes.
  ASSERT_TRUE(wxFileName::Mkdir(tGetCredentialFile(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  tcDocument document;
  tcProperties* props = document.GetProperties();
  ASSERT_NE(props, nullptr);
  TwoProfiles(*props);
  props->SetString(L"OnlinePublishing/2", L"PublishURLPassword", L"web-clear");
  tcTestReporter told;
  EXPECT_FALSE(tStoreOnlineProfilePassword(props, L"/data/terms.nomyra", 2, told));
  EXPECT_EQ(props->GetValue(L"OnlinePublishing/2", L"PublishURLPassword", L"x"), L"") << "not kept in the clear";
  const std::vector<std::wstring> warned = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0], loc::TrFill("PUBLISH_PASSWORD_NOT_STORED", {L"2"}));

  // Before a save: the profiles are named for the caller to tell once.
  props->SetString(L"OnlinePublishing/1", L"PublishURLPassword", L"print-clear");
  props->SetString(L"OnlinePublishing/2", L"PublishURLPassword", L"web-clear");
  std::vector<int> notStored;
  EXPECT_EQ(tMoveOnlineProfilePasswordsToStore(&document, L"/data/terms.nomyra", notStored), 2);
  EXPECT_EQ(notStored, (std::vector<int>{1, 2}));
  tcTestReporter atSave;
  tTellOnlineProfilePasswordsNotStored(notStored, atSave);
  EXPECT_EQ(atSave.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{loc::TrFill("PUBLISH_PASSWORD_NOT_STORED", {L"1, 2"})});
  tcTestReporter none;
  tTellOnlineProfilePasswordsNotStored({}, none);
  EXPECT_TRUE(none.Reports().empty());
  EXPECT_TRUE(wxRmdir(tGetCredentialFile()));
  tSetKeyringAllowed(true);
}

// Before a save every profile's password an older document carries leaves
// it for the store; after a save under another name the stored ones follow.
TEST_F(OnlineProfilesTest, PasswordsLeaveOlderDocumentsAndFollowANewName) {
  tSetKeyringAllowed(false);
  tcDocument doc;
  tcProperties* props = doc.GetProperties();
  ASSERT_NE(props, nullptr);
  TwoProfiles(*props);
  std::vector<int> notStored;
  EXPECT_EQ(tMoveOnlineProfilePasswordsToStore(&doc, L"/data/old.nomyra", notStored), 0);
  EXPECT_FALSE(doc.m_bPropertiesChanged);
  props->SetString(L"OnlinePublishing/1", L"PublishURLPassword", L"print-clear");
  props->SetString(L"OnlinePublishing/2", L"PublishURLPassword", L"web-clear");
  EXPECT_EQ(tMoveOnlineProfilePasswordsToStore(&doc, L"/data/old.nomyra", notStored), 2);
  EXPECT_TRUE(notStored.empty());
  EXPECT_TRUE(doc.m_bPropertiesChanged);
  // Nor stays as the default the property was declared with (set before
  // it was declared), which a saved document writes too.
  for (uint32_t i = 0; i < props->GetNumProperties(); ++i) {
    EXPECT_EQ(props->GetPropertyValue(i).find(L"clear"), std::wstring::npos) << props->GetPropertyVar(i).GetName();
    EXPECT_EQ(props->GetPropertyVar(i).GetDefault().find(L"clear"), std::wstring::npos)
        << props->GetPropertyVar(i).GetName();
  }
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"/data/old.nomyra", 1), L"print-clear");
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"/data/old.nomyra", 2), L"web-clear");

  // Save As: the old name keeps them, the new one has them too.
  EXPECT_EQ(tCopyOnlineProfilePasswords(props, L"/data/old.nomyra", L"/data/copy.nomyra"), 2);
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"/data/copy.nomyra", 2), L"web-clear");
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"/data/old.nomyra", 2), L"web-clear");
  EXPECT_EQ(tCopyOnlineProfilePasswords(props, L"/data/copy.nomyra", L"/data/copy.nomyra"), 0);
  EXPECT_EQ(tCopyOnlineProfilePasswords(props, L"/data/none.nomyra", L"/data/x.nomyra"), 0);
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"/data/x.nomyra", 1), L"");

  // An untitled document's first save moves them: the next untitled
  // document does not find them.
  ASSERT_TRUE(tSetOnlineProfilePassword(L"", 1, L"untitled-secret"));
  EXPECT_EQ(tCopyOnlineProfilePasswords(props, L"", L"/data/new.nomyra"), 1);
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"/data/new.nomyra", 1), L"untitled-secret");
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"", 1), L"");
  tSetKeyringAllowed(true);
}

TEST_F(OnlineProfilesTest, WithoutProfilesThePreferencesStay) {
  tcProperties doc, prefs;
  prefs.SetString(kOnlinePublishingGroup, L"PublishURL", L"https://prefs.example.org");
  prefs.SetString(kOnlinePublishingGroup, L"TablePrefix", L"p");
  prefs.SetString(kOnlinePublishingGroup, L"EntryIDQuery", L"select 1");
  SOnlineExportOptions r;
  tFillOnlineExportOptions(r, &prefs, &doc, L"Web", L"", L"/docs");
  EXPECT_EQ(r.nProfile, 1);
  EXPECT_EQ(r.sPublishURL, L"https://prefs.example.org");
  EXPECT_EQ(r.sTablePrefix, L"p");
  // Neither the preferences nor the document sets stop words, so these are the defaults. The
  // twelve characters compared are exactly the length of the expected start.
  EXPECT_EQ(r.sStopWords.substr(0, 12), L"a,an,the,to,");
  EXPECT_EQ(r.sCharset, L"utf8mb4");
  EXPECT_EQ(r.sTableCollation, L"utf8mb4_general_ci");
  // The queries start empty on every export.
  EXPECT_EQ(r.sEntryIDQuery, L"");
  // The old query is overwritten in the preferences too. The fallback "x" would show up if the
  // property had been removed instead.
  EXPECT_EQ(prefs.GetString(kOnlinePublishingGroup, L"EntryIDQuery", L"x"), L"");
}

// ---------------------------------------------------------------- import and merge

TEST(ImportRoad, ByDocumentAndMergeOnly) {
  struct {
    bool open, mergeOnly;
    teImportRoad road;
  } cases[] = {{true, false, tIMPORT_ASK_THEN_MERGE},
               {true, true, tIMPORT_ASK_THEN_MERGE},
               {false, true, tIMPORT_NEW_THEN_MERGE},
               {false, false, tIMPORT_OPEN_AS_NEW}};
  // An open document decides the road by itself; the merge-only flag makes a difference only when
  // none is open.
  for (const auto& c : cases) EXPECT_EQ(tImportRoad(c.open, c.mergeOnly), c.road) << c.open << c.mergeOnly;
}

TEST(Merge, ResultsDirtinessAndCalls) {
  struct Case {
    const char* name;
    int open;
    std::vector<int> steps;
    bool adds;
    int result;
    bool dirty;
    int calls;
    int added;
    bool after;  // the entry lists are told and the merge script runs
  } cases[] = {
      {"merged in three calls", 1, {1, 1, 0}, true, 1, true, 3, 3, true},
      {"merged without changes is a merge that leaves the document clean", 1, {0}, false, 1, false, 1, 0, false},
      {"failed part-way keeps and marks what came in", 1, {1, -1}, true, -1, true, 2, 2, false},
      {"failed before anything came in", 1, {-2}, false, -2, false, 1, 0, false},
      {"cancelled at the open step", 0, {0}, true, 0, false, 0, 0, false},
      {"open failed", -1, {0}, true, -1, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    tcDocument doc;
    tBuildSampleTermbase(&doc);
    ASSERT_FALSE(doc.IsDirty());
    const int before = Entries(doc);
    ScriptedMergeIO io;
    io.openResult = c.open;
    io.steps = c.steps;
    io.addEntries = c.adds;
    const tsMergeOutcome out = tMergeIntoDocument(&doc, &io, L"/in/terms.tbx");
    EXPECT_EQ(out.nResult, c.result) << c.name;
    EXPECT_EQ(doc.IsDirty(), c.dirty) << c.name;
    EXPECT_EQ(io.calls, c.calls) << c.name;
    EXPECT_EQ(Entries(doc) - before, c.added) << c.name;
    EXPECT_EQ(out.bChanged, c.added > 0) << c.name;
    EXPECT_EQ(out.nSectionsBefore, out.nSectionsAfter) << c.name;
    EXPECT_EQ(tMergeMergedSomething(out), c.after) << c.name;
    io.DetachDoc();
  }
}

// The CSV run merged as the window merges it: the document is marked
// changed only when the run changed it. Declined at its confirmation, the
// run is the user's own choice and leaves it clean; where no import dialog
// can be shown, it fails and says what the user must do.
TEST(Merge, ACSVRunMarksTheDocumentOnlyWhenItChangedIt) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  testsupport::TempDir dir;
  const std::string path = dir.file("words.csv");
  testsupport::WriteFile(path, "apple\npear\n");
  const struct {
    const char* name;
    bool dialog;   // the import dialog is shown and confirmed
    bool confirm;  // the answer to "lines will be imported"
    int result;
    bool dirty;
    int added;
    const wchar_t* told;  // a part of the one problem told; null: none
    bool after;           // the entry lists are told and the merge script runs
  } cases[] = {
      {"confirmed", true, true, 1, true, 2, nullptr, true},
      {"declined at the confirmation", true, false, 1, false, 0, nullptr, false},
      {"no import dialog to show", false, true, -1, false, 0, L"a CSV import needs its settings", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The import windows: the test's dialog, or the unattended ones.
    std::optional<tcImportDialogsDouble> dialogs;
    std::optional<tcScopedService<tiImportWindows>> unattended;
    if (!c.dialog) unattended.emplace(std::make_shared<tiImportWindows>());
    if (c.dialog)
      dialogs.emplace().windows->csv = [](tcDocument*, const std::wstring&, tsCSVImportSettings& settings,
                                std::wstring& separator, std::wstring& qualifier) {
        settings.bSplitIntoFields = true;
        settings.aColumns = {{L"Lemma::LemmaSign", 0}};
        separator = L",";
        qualifier = L"\"";
        return true;
      };
    std::unique_ptr<tcDocument> dictionary = importtest::MakeDictionary();
    tcDocument& doc = *dictionary;
    doc.SetDirty(false);
    const int before = Entries(doc);
    tcImporterCSV io;
    tcTestReporter reporter;
    reporter.yesNo = c.confirm;
    io.SetReporter(&reporter);
    const tsMergeOutcome out = tMergeIntoDocument(&doc, &io, tFromUTF8(path));
    io.DetachDoc();
    io.SetReporter(nullptr);
    EXPECT_EQ(c.result, out.nResult);
    EXPECT_EQ(c.dirty, doc.IsDirty());
    EXPECT_EQ(c.added, Entries(doc) - before);
    EXPECT_EQ(c.added > 0, out.bChanged);
    EXPECT_EQ(c.after, tMergeMergedSomething(out));
    std::vector<std::wstring> problems;
    for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
      if (r.problem) problems.push_back(r.text);
    if (!c.told) {
      EXPECT_TRUE(problems.empty()) << tToUTF8(problems.empty() ? L"" : problems[0]);
      continue;
    }
    ASSERT_EQ(1u, problems.size());
    EXPECT_NE(std::wstring::npos, problems[0].find(c.told)) << tToUTF8(problems[0]);
    EXPECT_NE(std::wstring::npos, problems[0].find(tFromUTF8(path))) << "the user's file is named";
  }
  EXPECT_TRUE(services.messages->asked.empty() && services.messages->shown.empty());
}

// A merge brings the file's entries; the document keeps its own name,
// description, creator, copyright, address and sound folder, whatever the
// merged file says of its own (an own-XML dictionary's attributes, a TBX
// file's header, a CSV file's nothing), but for a namespace declaration it
// lacks. Loaded as a document of its own,
// the own-XML file gives its header (the file does carry one).
TEST(Merge, TheDocumentKeepsItsOwnHeader) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  tcImportDialogsDouble dialogs;
  dialogs.AnswerCSVWithHeadwords();
  testsupport::TempDir dir;
  const std::string glossary = dir.file("glossary.xml"), csv = dir.file("words.csv");
  testsupport::WriteFile(glossary,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halvorlexicon>\n"
                         "  <Dictionary id=\"1\" Name=\"Travel glossary\" Description=\"Words of the road\" "
                         "CreatedBy=\"The second team\" Copyright=\"(c) Them\" URL=\"http://example.org/g\" "
                         "SoundPath=\"sounds\" Edition=\"3\" xmlns:x=\"urn:example:x\">\n"
                         "    <Language Name=\"English\">\n"
                         "      <Lemma LemmaSign=\"arrival\"/>\n      <Lemma LemmaSign=\"departure\"/>\n"
                         "    </Language>\n  </Dictionary>\n</halvorlexicon>\n");
  testsupport::WriteFile(csv, "apple\npear\n");
  const std::string tbx = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/merge/second.tbx";
  struct tsHeader {
    std::wstring name, description, creator, copyright, url, sounds, edition;
    bool operator==(const tsHeader& o) const {
      return name == o.name && description == o.description && creator == o.creator && copyright == o.copyright &&
             url == o.url && sounds == o.sounds && edition == o.edition;
    }
  };
  const auto headerOf = [](const tcDocument& doc) {
    const tcDictionary* d = doc.GetDictionary();
    return tsHeader{d->GetDatabaseName(), d->GetDescription(), d->GetCreator(), d->GetCopyright(),
                    d->GetURL(),          d->GetSoundPath(),   d->GetAttributeSByName(L"Edition")};
  };
  const struct {
    const char* name;
    bool termbase;  // merged into a termbase, else into a dictionary
    std::string path;
    std::function<std::unique_ptr<tcIO>()> io;
  } cases[] = {
      {"own XML into a dictionary", false, glossary, [] { return std::make_unique<tcXMLImporter>(); }},
      {"own XML into a termbase", true, glossary, [] { return std::make_unique<tcXMLImporter>(); }},
      {"TBX into a termbase", true, tbx, [] { return std::make_unique<tcTBXImporter>(); }},
      {"CSV into a dictionary", false, csv, [] { return std::make_unique<tcImporterCSV>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<tcDocument> doc;
    if (c.termbase) {
      doc = std::make_unique<tcDocument>();
      tBuildSampleTermbase(doc.get());
    } else {
      doc = importtest::MakeDictionary();
    }
    tcDictionary* d = doc->GetDictionary();
    d->SetDatabaseName(L"Our words");
    d->SetDescription(L"What we say");
    d->SetCreator(L"Us");
    d->SetCopyright(L"(c) Us");
    d->SetURL(L"http://example.org/ours");
    d->SetSoundPath(L"ours");
    const tsHeader before = headerOf(*doc);
    const int entries = Entries(*doc);
    std::unique_ptr<tcIO> io = c.io();
    tcTestReporter reporter;
    reporter.yesNo = true;  // "lines will be imported"
    io->SetReporter(&reporter);
    const tsMergeOutcome out = tMergeIntoDocument(doc.get(), io.get(), tFromUTF8(c.path));
    io->DetachDoc();
    EXPECT_EQ(1, out.nResult);
    EXPECT_GT(out.nEntriesAfter, out.nEntriesBefore) << "nothing merged";
    EXPECT_GE(Entries(*doc), entries);
    const tsHeader after = headerOf(*doc);
    EXPECT_TRUE(before == after) << "now named " << tToUTF8(after.name) << ", described as "
                                 << tToUTF8(after.description) << ", made by " << tToUTF8(after.creator) << ", "
                                 << tToUTF8(after.copyright) << ", " << tToUTF8(after.url) << ", sounds in "
                                 << tToUTF8(after.sounds) << ", edition " << tToUTF8(after.edition);
    // A namespace declaration the document lacks comes with the entries,
    // which may be named under it.
    if (c.path == glossary)
      EXPECT_EQ(L"urn:example:x", doc->GetDictionary()->GetAttributeSByName(L"xmlns:x"));
  }
  // The glossary as a document of its own: its header.
  tcDocument own;
  tcXMLImporter io;
  io.AttachDoc(&own);
  ASSERT_GT(io.OpenDatasource(tFromUTF8(glossary)), 0);
  int counter = 0;
  ASSERT_EQ(0, io.LoadDictionary(counter));
  io.DetachDoc();
  const tsHeader file = headerOf(own);
  EXPECT_TRUE((tsHeader{L"Travel glossary", L"Words of the road", L"The second team", L"(c) Them",
                        L"http://example.org/g", L"sounds", L"3"} == file))
      << tToUTF8(file.name) << ", " << tToUTF8(file.description) << ", " << tToUTF8(file.edition);
}

// What a merge that stopped part-way left in the document, as its message
// ends: one entry is told as one, several by their number.
TEST(Merge, WhatAStoppedMergeLeftIsToldInWords) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  const struct {
    int added;
    bool changed;
    std::wstring told;
  } cases[] = {
      {1, true, L"One entry of the file was added to the open document before the error; it stays in it."},
      {3, true, L"3 entries of the file were added to the open document before the error; they stay in it."},
      {0, true, g_LocEngine.FindTranslation("DOC_MERGE_ADDED_STRUCTURE")},
      {0, false, g_LocEngine.FindTranslation("DOC_MERGE_ADDED_NOTHING")},
  };
  for (const auto& c : cases) {
    tsMergeOutcome out;
    out.nEntriesBefore = 5;
    out.nEntriesAfter = 5 + c.added;
    out.bChanged = c.changed;
    EXPECT_EQ(tToUTF8(tMergeLeftText(out)), tToUTF8(c.told)) << c.added;
  }
  g_LocEngine.Clear();
}

TEST(Merge, SnapshotSeesStructureAndSectionChanges) {
  tcDocument doc;
  tBuildSampleTermbase(&doc);
  const tsMergeSnapshot before = tTakeMergeSnapshot(&doc);
  EXPECT_FALSE(tMergeChangedDocument(before, tTakeMergeSnapshot(&doc)));
  // The structure counter alone is enough to count as a change, with no entry or section added.
  doc.m_cStructureChanged++;
  EXPECT_TRUE(tMergeChangedDocument(before, tTakeMergeSnapshot(&doc)));
  tsMergeSnapshot more = before;
  more.nSections++;
  EXPECT_TRUE(tMergeChangedDocument(before, more));
  // A document dirty before the merge is not a change by the merge.
  tsMergeSnapshot dirty = before;
  dirty.bDirty = true;
  EXPECT_FALSE(tMergeChangedDocument(dirty, dirty));
  // A null document and importer give the same result as a cancelled merge.
  EXPECT_EQ(tMergeIntoDocument(nullptr, nullptr, L"x").nResult, 0);
}

// ---------------------------------------------------------------- watch folders

TEST(WatchFolderStep, TickMergesDroppedFilesThroughTheMainWindowsServiceAndSaves) {
  testsupport::TempDir dir;
  const std::wstring watched = dir.wpath();
  testsupport::WriteFile(dir.file("incoming.xml"), "<halvorlexicon/>");
  tcDocument doc;
  tBuildSampleTermbase(&doc);
  tDeclareWatchFolderProperties(doc.GetProperties());
  doc.GetProperties()->SetString(L"WatchFolders", L"WatchFolders", watched);
  doc.GetProperties()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
  doc.GetProperties()->SetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 200);
  const std::wstring source = watched + L"/terms.nomyra";
  tcLuaTrust::SetTrustAllDocuments(true);

  // The main window's side as the composition root's service gives it.
  struct tcRecordingWindows : tiWatchFolderWindows {
    tcDocument* pDoc = nullptr;
    tcIO io;
    std::vector<std::wstring> merged;
    tGUID mergedType;
    int saves = 0;
    const char* ImplementationName() const override { return "test"; }
    int MergeDatasource(tcDocument* d, const std::wstring& path, const tGUID& type, tiReporter&) override {
      EXPECT_EQ(pDoc, d);
      merged.push_back(path);
      mergedType = type;
      return 1;
    }
    bool Save(tcDocument* d, tiReporter&) override {
      EXPECT_EQ(pDoc, d);
      ++saves;
      return true;
    }
    tcIO* DocumentIO(tcDocument* d) override { return d == pDoc ? &io : nullptr; }
  };
  auto windows = std::make_shared<tcRecordingWindows>();
  windows->pDoc = &doc;
  windows->io.OpenDatasource(source);
  *tGetWatchFolderManagerClock() = 0;
  {
    tcScopedService<tiWatchFolderWindows> scoped(windows);
    // The main tick's watch-folder step counts time until the interval is up.
    tWatchFolderStep(&doc, 100);
    EXPECT_TRUE(windows->merged.empty());
    tWatchFolderStep(&doc, 100);
    ASSERT_EQ(windows->merged.size(), 1u);
    EXPECT_EQ(windows->merged[0], watched + L"/incoming.xml");
    EXPECT_TRUE(windows->mergedType == tGUIDFromString(kGuidWatchFolderImporter));
    EXPECT_EQ(windows->saves, 1);
    EXPECT_TRUE(wxFileExists(wxString(watched + L"/done/incoming.xml")));
  }

  // Without a main window (the service's own bodies) the document has no
  // IO: its folders are not read and the file stays.
  tcScopedService<tiWatchFolderWindows> unattended(std::make_shared<tiWatchFolderWindows>());
  testsupport::WriteFile(dir.file("later.xml"), "<halvorlexicon/>");
  tWatchFolderStep(&doc, 200);
  EXPECT_TRUE(wxFileExists(wxString(watched + L"/later.xml")));
  EXPECT_FALSE(wxFileExists(wxString(watched + L"/done/later.xml")));
  EXPECT_EQ(windows->merged.size(), 1u);
  tcLuaTrust::SetTrustAllDocuments(false);
}

// ---------------------------------------------------------------- Database menu

TEST(DatabaseMenuSizes, FiveSixthsAndEightNinthsWithMinimum) {
  struct {
    // Fractions are cut off and each side has its own minimum, 620 wide and 440 high. For 1200 by
    // 900, eight ninths of the width is 1066.67 and becomes 1066. For 900 by 480, five sixths
    // gives 750 by 400, and only the height is raised, to 440.
    int w, h, w56, h56, w89, h89;
  } cases[] = {{600, 400, 620, 440, 620, 440}, {1200, 900, 1000, 750, 1066, 800}, {900, 480, 750, 440, 800, 440}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    tFiveSixthsSize(c.w, c.h, w, h);
    EXPECT_EQ(w, c.w56);
    EXPECT_EQ(h, c.h56);
    tEightNinthsSize(c.w, c.h, w, h);
    EXPECT_EQ(w, c.w89);
    EXPECT_EQ(h, c.h89);
  }
}

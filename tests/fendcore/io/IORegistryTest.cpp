#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "fendcore/io/IO.h"
#include "support/TestReporter.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/model/Document.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/Render.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/io/SharedStorage.h"
#include "support/SharedStorageDouble.h"

namespace {

// Adds nothing, so a test that uses it sees the base class's own answers. It can be created at all
// only while tcIO has no pure virtual method.
class tcTestIO : public tcIO {};
// The object is on the heap and belongs to whoever called AllocateIO; the test that allocates one
// deletes it.
tcIO* AllocTestIO() { return new tcTestIO; }
// Counts the runs of TestExport alone. The value survives from one test to the next, so a test
// sets it to 0 before it counts.
int g_nExports = 0;
void* g_pLastContext = nullptr;
int TestExport(tcDocument*, const SExportOptions&, void* ctx) {
  ++g_nExports;
  g_pLastContext = ctx;
  // 7 here, 3 from TellingExport and -1 from the registry when nothing ran: the result alone tells
  // which path an export took.
  return 7;
}
// A procedure of the reporting form tells the reporter it is handed.
int TellingExport(tcDocument*, const SExportOptions&, void*, tiReporter& reporter) {
  reporter.Message(teReportSeverity::Info, L"told");
  return 3;
}
// The chooser is not told how long the buffer is, so callers must bring one large enough; the
// tests allocate kIODatasourceBufferSize characters.
bool ChooseSomething(const tcDocument*, tiReporter&, wchar_t* buffer) {
  wcscpy(buffer, L"/tmp/chosen.nomyra");
  return true;
}
// Returns false and leaves the buffer as it was, so after a refusal the buffer may still hold an
// earlier choice.
bool ChooseNothing(const tcDocument*, tiReporter&, wchar_t*) { return false; }
// Names its choice after the section it is handed.
bool ChooseForSection(const tcDocument*, int section, tiReporter&, wchar_t* buffer) {
  wcscpy(buffer, (L"/tmp/section " + std::to_wstring(section) + L".csv").c_str());
  return true;
}

// A fresh registry per test, so the global one is left alone.
class IORegistryTest : public ::testing::Test {
 protected:
  tcIORegistry reg;
  const tGUID gFile = tGUIDFromString(L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}");
  const tGUID gCsv = tGUIDFromString(L"{A5435A3E-15DD-404E-8B52-C10BE63226DC}");
  const tGUID gXml = tGUIDFromString(L"{BD21346A-D449-4E96-B4A9-E1E1D9F12D97}");
  const tGUID gHw1 = tGUIDFromString(L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}");
  const tGUID gHw2 = tGUIDFromString(L"{AE05EB97-7180-4C18-A007-807728FA1059}");
  // The order here fixes the indexes the tests expect: gFile 0, gCsv 1, gXml 2, gHw1 3, gHw2 4. A
  // registration added in between shifts them.
  void SetUp() override {
    reg.RegisterIO(gFile, 0x817, L"zvdict", L"Native file", AllocTestIO, nullptr);
    reg.RegisterIO(gCsv, IOFLAG_EXPORT, L"exportcsv", L"CSV", AllocTestIO, ChooseSomething);
    reg.RegisterExporter(gXml, IOFLAG_EXPORT, L"xml", L"XML", TestExport);
    // This type and the next share the tag "hw" on purpose, so that a lookup by tag has two
    // candidates and must settle for the earlier one.
    reg.RegisterExporter(gHw1, IOFLAG_EXPORT, L"hw", L"Headwords", TestExport);
    reg.RegisterExporter(gHw2, IOFLAG_EXPORT, L"hw", L"Index", TestExport);
  }
};

TEST_F(IORegistryTest, IndexesFollowRegistrationOrderAndLookupsAgree) {
  ASSERT_EQ(reg.GetNumIO(), 5u);
  const tGUID order[] = {gFile, gCsv, gXml, gHw1, gHw2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(reg.GetIOType(i), order[i]) << i;
    EXPECT_EQ(reg.GetIOIndex(order[i]), i);
  }
  // With five types the valid indexes are 0 to 4; one past the end and a negative index both give
  // the null GUID.
  EXPECT_TRUE(reg.GetIOType(5).IsNull());
  EXPECT_TRUE(reg.GetIOType(-1).IsNull());

  // The 0x008 rows were registered with IOFLAG_EXPORT, so the literal pins that constant's value
  // too. gCsv has the flag but came in through RegisterIO, so it is no procedure exporter: the way
  // of registering decides, not the flag. The last row is a GUID nobody registered, which answers
  // 0, empty texts and false.
  struct Row {
    tGUID g;
    int flags;
    const wchar_t* tag;
    const wchar_t* name;
    bool proc;
  } rows[] = {
      {gFile, 0x817, L"zvdict", L"Native file", false},
      {gCsv, 0x008, L"exportcsv", L"CSV", false},
      {gXml, 0x008, L"xml", L"XML", true},
      {tGUIDFromString(L"{00000000-0000-0000-0000-000000000001}"), 0, L"", L"", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(reg.GetIOFlags(r.g), r.flags);
    EXPECT_EQ(reg.GetIOTag(r.g), r.tag);
    EXPECT_EQ(reg.GetIOName(r.g), r.name);
    EXPECT_EQ(reg.IsProcExporter(r.g), r.proc);
  }
}

TEST_F(IORegistryTest, TagLookupTakesTheFirstAndLeavesGuidAloneWhenUnknown) {
  // The expect field counts only where found is true. "ZVDICT" fails although "zvdict" is
  // registered, so tags are compared with their case.
  struct Row {
    const wchar_t* tag;
    bool found;
    tGUID expect;
  } rows[] = {
      {L"zvdict", true, gFile}, {L"hw", true, gHw1},    {L"ZVDICT", false, tGUID()},
      {L"", false, tGUID()},    {L"odbc", false, tGUID()},
  };
  for (const Row& r : rows) {
    // Starts from a GUID that is neither null nor registered, so a failed lookup that cleared or
    // overwrote it would show.
    tGUID g = tGUIDFromString(L"{11111111-2222-3333-4444-555555555555}");
    const tGUID before = g;
    EXPECT_EQ(reg.GetIOTypeFromTag(r.tag, g), r.found) << r.tag;
    EXPECT_EQ(g, r.found ? r.expect : before);
  }
}

TEST_F(IORegistryTest, AllocateSelectExportAndUnregister) {
  tcIO* io = reg.AllocateIO(gFile);
  ASSERT_NE(io, nullptr);
  // AllocTestIO takes no argument and cannot know the GUID, so AllocateIO has to give the new
  // object its type.
  EXPECT_EQ(io->GetDatasourceType(), gFile);
  EXPECT_EQ(reg.GetIOFlags(io), 0x817);
  // The cast picks the overload that takes an IO pointer; a null one has no flags.
  EXPECT_EQ(reg.GetIOFlags(static_cast<const tcIO*>(nullptr)), 0);
  delete io;
  EXPECT_EQ(reg.AllocateIO(gXml), nullptr);  // an exporter has no factory

  std::vector<wchar_t> buf(kIODatasourceBufferSize, 0);
  tcUnattendedReporter quiet;
  EXPECT_TRUE(reg.SelectDatasource(gCsv, nullptr, quiet, buf.data()));
  EXPECT_STREQ(buf.data(), L"/tmp/chosen.nomyra");
  EXPECT_FALSE(reg.SelectDatasource(gFile, nullptr, quiet, buf.data()));  // no chooser
  // Registering a known GUID again replaces its entry in place: the chooser is now ChooseNothing,
  // yet the index stays 1 and the number of types does not grow.
  reg.RegisterIO(gCsv, IOFLAG_EXPORT, L"exportcsv", L"CSV", AllocTestIO, ChooseNothing);
  EXPECT_FALSE(reg.SelectDatasource(gCsv, nullptr, quiet, buf.data()));
  EXPECT_EQ(reg.GetIOIndex(gCsv), 1) << "registering again keeps the place";

  g_nExports = 0;
  int ctx = 0;
  // The registry asks the document which fields its user may see; the
  // procedure reads neither it nor the options.
  tcDocument doc;
  const SExportOptions opts;
  tcTestReporter reporter;
  EXPECT_EQ(reg.Export(gXml, &doc, opts, &ctx, reporter), 7);
  // The context pointer reaches the procedure unchanged, and the procedure's 7 comes back as the
  // result of Export.
  EXPECT_EQ(g_pLastContext, &ctx);
  EXPECT_EQ(reg.Export(gFile, &doc, opts, &ctx, reporter), -1);
  EXPECT_EQ(g_nExports, 1);
  // The older form (above) is still taken; the reporting one is handed the
  // caller's reporter, and registering it again replaces the older one.
  reg.RegisterExporter(gXml, IOFLAG_EXPORT, L"xml", L"XML", TellingExport);
  EXPECT_TRUE(reg.IsProcExporter(gXml));
  EXPECT_EQ(reg.Export(gXml, &doc, opts, &ctx, reporter), 3);
  // Still 1 from the first export, which shows that TestExport was really replaced and not called
  // alongside the new procedure.
  EXPECT_EQ(g_nExports, 1);
  EXPECT_EQ(reporter.Texts(teReportSeverity::Info), std::vector<std::wstring>{L"told"});

  EXPECT_TRUE(reg.Unregister(gCsv));
  EXPECT_FALSE(reg.Unregister(gCsv));
  // Five types, none added by the repeated registrations, one removed: four are left, and gXml
  // moves from index 2 to 1. An index kept across Unregister may therefore name another type.
  EXPECT_EQ(reg.GetNumIO(), 4u);
  EXPECT_EQ(reg.GetIOType(1), gXml) << "later types move up";
  EXPECT_EQ(reg.GetIOFlags(gCsv), 0);
}

// An export that cannot begin (no document, a type the program does not
// know, or one that has no export) says so through the reporter it was
// handed, once, and runs no procedure.
TEST_F(IORegistryTest, AnExportThatCannotBeginIsTold) {
  // Gives gHw1 the reporting form while gXml keeps the older one, so the case without a document
  // is tried with both forms.
  reg.RegisterExporter(gHw1, IOFLAG_EXPORT, L"hw", L"Headwords", TellingExport);
  tcDocument doc;
  const tGUID unknown = tGUIDFromString(L"{00000000-0000-0000-0000-0000000000AB}");
  struct {
    const char* name;
    tGUID type;
    tcDocument* doc;
    const char* told;
  } cases[] = {
      {"no document, an older procedure", gXml, nullptr, "EXPORT_NO_DOCUMENT"},
      {"no document, a reporting procedure", gHw1, nullptr, "EXPORT_NO_DOCUMENT"},
      {"a type nobody registered", unknown, &doc, "EXPORT_NO_EXPORTER"},
      {"a type without an export", gFile, &doc, "EXPORT_NO_EXPORTER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_nExports = 0;
    tcTestReporter reporter;
    EXPECT_EQ(-1, reg.Export(c.type, c.doc, SExportOptions(), nullptr, reporter));
    EXPECT_EQ(0, g_nExports);
    // TellingExport leaves an Info message whenever it runs and TestExport raises the counter, so
    // between them the two checks cover both forms.
    EXPECT_TRUE(reporter.Texts(teReportSeverity::Info).empty()) << "no procedure ran";
    const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
    // Must stop the test on failure, as errors[0] is read next.
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(g_LocEngine.FindTranslation(c.told), errors[0]);
    EXPECT_EQ(0u, errors[0].find(L"Nothing was exported: ")) << tToUTF8(errors[0]);
  }
}

// A type that writes one section is handed the section of the window that
// asks (the first where the caller names none); the others choose as they
// did, and an unknown type takes no section chooser.
TEST_F(IORegistryTest, ASectionChooserIsHandedTheAskingWindowsSection) {
  EXPECT_TRUE(reg.SetSectionChooser(gCsv, ChooseForSection));
  EXPECT_FALSE(reg.SetSectionChooser(tGUIDFromString(L"{00000000-0000-0000-0000-0000000000AA}"), ChooseForSection));
  tcTestReporter reporter;
  tcDocument doc;
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
  // The section number goes through to the chooser: 2 becomes "/tmp/section 2.csv". The overload
  // without a number, used next, passes 0.
  ASSERT_TRUE(reg.SelectSaveDatasource(gCsv, &doc, 2, reporter, buffer.data()));
  EXPECT_EQ(std::wstring(L"/tmp/section 2.csv"), buffer.data());
  ASSERT_TRUE(reg.SelectSaveDatasource(gCsv, &doc, reporter, buffer.data()));
  EXPECT_EQ(std::wstring(L"/tmp/section 0.csv"), buffer.data());
  // Opening and importing choose with the type's own chooser.
  ASSERT_TRUE(reg.SelectDatasource(gCsv, &doc, reporter, buffer.data()));
  EXPECT_EQ(std::wstring(L"/tmp/chosen.nomyra"), buffer.data());
}

TEST(IORegistryGlobal, LineByLineTypesRegisterNothing) {
  ASSERT_NE(g_pIORegistry, nullptr);
  // The global registry may already hold types, so the test compares with the count it found and
  // not with a fixed number.
  unsigned before = g_pIORegistry->GetNumIO();
  Init_XMLLineByLine();
  EXPECT_EQ(g_pIORegistry->GetNumIO(), before);
  Done_XMLLineByLine();
  EXPECT_EQ(g_pIORegistry->GetNumIO(), before);
}

TEST(FormattedExporterRegistry, KnowsRegisteredIndexesOnly) {
  // The table is static and outlives the test, so it is emptied before and after. IDs 0 and 2
  // leave a gap at 1, which shows that validity means registered and not merely below the highest
  // ID.
  tcFormattedExporterRegistry::UnregisterAll();
  tcFormattedExporterRegistry::RegisterFormattedExporter(0, L"Default formatted exporter", nullptr);
  tcFormattedExporterRegistry::RegisterFormattedExporter(2, L"Terminology termbase exporter", nullptr);
  EXPECT_TRUE(tcFormattedExporterRegistry::IsValidExporterID(0));
  EXPECT_FALSE(tcFormattedExporterRegistry::IsValidExporterID(1));
  EXPECT_TRUE(tcFormattedExporterRegistry::IsValidExporterID(2));
  EXPECT_FALSE(tcFormattedExporterRegistry::IsValidExporterID(-1));
  EXPECT_EQ(tcFormattedExporterRegistry::GetFormattedExporterName(2), L"Terminology termbase exporter");
  EXPECT_EQ(tcFormattedExporterRegistry::AllocateFormattedExporter(1), nullptr);
  tcFormattedExporterRegistry::UnregisterAll();
  EXPECT_FALSE(tcFormattedExporterRegistry::IsValidExporterID(0));
}

TEST(IOBase, NeutralDefaults) {
  tcTestIO io;
  int percent = 0;
  EXPECT_EQ(io.LoadDictionary(percent), 0) << "nothing more to load";
  int counter = 0;
  EXPECT_EQ(io.LoadMerge(counter), 0);
  EXPECT_GT(io.OpenDatasource(L"/some/file"), 0);
  EXPECT_EQ(io.GetDatasource(), L"/some/file");
  // Both start as true, so the checks for false prove that the calls write their output arguments.
  bool inval = true, cancelled = true;
  EXPECT_TRUE(io.LoadEntry(nullptr, inval));
  EXPECT_FALSE(inval);
  EXPECT_TRUE(io.LoadAll(nullptr, false, nullptr, inval, cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(io.IsNodeLoaded(nullptr));
  EXPECT_EQ(io.GetDictionary(), nullptr);
  io.SetDictionary(nullptr);  // no document: nothing happens
  EXPECT_EQ(io.GetMaximumEntriesAllowedInMemory(), 0);
  EXPECT_FALSE(io.CanRestore());
  // Its document is its own: no shared storage, the whole document this
  // session's to change.
  EXPECT_EQ(nullptr, io.SharedStorage());
  EXPECT_EQ(nullptr, tSharedStorage(nullptr));
  EXPECT_TRUE(tHoldsDocumentLock(&io));
  EXPECT_TRUE(tRequestDocumentLock(&io));
  EXPECT_TRUE(tReleaseDocumentLock(&io));

  tcCheckout co;
  teChangedStatus changed = CHANGED_UNKNOWN;
  EXPECT_TRUE(io.RequestCheckout(nullptr, co, changed));
  EXPECT_EQ(co.nStatus, CHECKOUT_MINE);
  EXPECT_EQ(changed, CHANGED_NONE);

  EXPECT_LT(io.SaveAs(L"/x"), 0);
  EXPECT_EQ(io.GetNumSaveErrors(), 1) << "a refused save says why";
}

TEST(IOBase, ErrorListsCredentialsAndProgress) {
  tcTestIO io;
  // The problem list takes narrow and wide format strings alike, and both come out as wide text.
  io.AddLoadProblemF(teReportSeverity::Error, "Error in file %s at line %lld , column %lld : %s", "a.xml", 3LL, 9LL,
                     "bad");
  io.AddLoadProblemF(teReportSeverity::Warning, L"Warning: Duplicate reference. %ls(id=%d)->(id=%d)", L"bank", 4, 9);
  io.AddSaveProblemF(teReportSeverity::Error, L"Error writing %ls", L"styles table");
  ASSERT_EQ(io.GetNumLoadErrors(), 2);
  EXPECT_EQ(io.GetLoadError(0), L"Error in file a.xml at line 3 , column 9 : bad");
  EXPECT_EQ(io.GetLoadError(1), L"Warning: Duplicate reference. bank(id=4)->(id=9)");
  // Two errors have the indexes 0 and 1; an index past the end gives an empty text. After the long
  // message is added below, index 2 is valid.
  EXPECT_EQ(io.GetLoadError(2), L"");
  EXPECT_EQ(io.GetSaveError(0), L"Error writing styles table");
  std::wstring huge(10000, L'y');
  io.AddLoadProblemF(teReportSeverity::Error, L"%ls", huge.c_str());
  EXPECT_EQ(io.GetLoadError(2), huge) << "long messages are kept whole";
  io.ClearLoadErrors();
  io.ClearSaveErrors();
  EXPECT_EQ(io.GetNumLoadErrors() + io.GetNumSaveErrors(), 0);

  io.SetAuthCredentials(L"anna", L"secret");
  EXPECT_EQ(io.GetAuthUser(), L"anna");
  io.ClearAuthCredentials();
  EXPECT_EQ(io.GetAuthUser(), L"");
  EXPECT_EQ(io.GetAuthPassword(), L"");

  EXPECT_TRUE(io.ReportProgress(L"no reporter: go on"));
  EXPECT_FALSE(io.IsCancelledByReporter());
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  EXPECT_TRUE(io.ReportProgress(L"Loaded 10 entries"));
  reporter.Cancel();
  // A cancelled reporter still receives the text, as the list of status texts shows; only the
  // return value tells the caller to stop.
  EXPECT_FALSE(io.ReportProgress(L"Loaded 20 entries"));
  EXPECT_TRUE(io.IsCancelledByReporter());
  EXPECT_EQ(reporter.statusTexts, (std::vector<std::wstring>{L"Loaded 10 entries", L"Loaded 20 entries"}));
  const std::wstring longStatus(10000, L'a');
  reporter.cancelAtProgress = 0;
  io.ReportProgress(longStatus);
  EXPECT_EQ(reporter.LastStatus(), longStatus) << "a status text reaches the reporter whole";
  // The reporter was declared after the IO and is destroyed before it, so the IO must let go of
  // the pointer first.
  io.SetReporter(nullptr);
}

// A load that drops what it read takes its problems back out of the list:
// the range given, the ones before and after kept in their order; a range
// that reaches past the end stops there, an empty or reversed one takes
// nothing.
TEST(IOBase, DroppedLoadProblemsLeaveTheRestInOrder) {
  // The range is half open: 1 to 3 drops indexes 1 and 2 ("b" and "c") and leaves "a" and "d". A
  // start of 4 is already the end of a list of four, so nothing goes.
  struct {
    size_t first, last;
    std::vector<std::wstring> left;
  } cases[] = {
      {1, 3, {L"a", L"d"}},           {0, 4, {}},
      {2, 99, {L"a", L"b"}},          {4, 9, {L"a", L"b", L"c", L"d"}},
      {2, 2, {L"a", L"b", L"c", L"d"}}, {3, 1, {L"a", L"b", L"c", L"d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    tcTestIO io;
    tcTestReporter reporter;
    io.SetReporter(&reporter);
    for (const wchar_t* text : {L"a", L"b", L"c", L"d"}) io.AddLoadProblem(teReportSeverity::Error, text);
    io.AddSaveProblem(teReportSeverity::Error, L"kept");
    // Taken after all five problems were added, so any report made by the drop itself would raise
    // the number.
    const size_t told = reporter.Reports().size();
    io.DropLoadProblems(c.first, c.last);
    EXPECT_EQ(c.left, io.GetLoadErrors());
    EXPECT_EQ(1, io.GetNumSaveErrors()) << "the save problems are not the load's";
    EXPECT_EQ(told, reporter.Reports().size()) << "nothing is told again";
    io.SetReporter(nullptr);
  }
}

}  // namespace

// An IO of a shared document offers its storage: the whole document is this
// session's to change only while it holds the lock, and a refused request
// leaves it so.
TEST(IOBase, ASharedDocumentIsChangedAsAWholeOnlyUnderItsLock) {
  // Being both the IO and its storage, one object lets the test switch grantLock and watch the
  // helper functions follow it.
  struct tcSharedIO : tcIO, tcSharedStorageDouble {
    tiSharedStorage* SharedStorage() override { return this; }
  } io;
  EXPECT_EQ(static_cast<tiSharedStorage*>(&io), tSharedStorage(&io));
  EXPECT_FALSE(tHoldsDocumentLock(&io));
  io.grantLock = false;
  EXPECT_FALSE(tRequestDocumentLock(&io)) << "refused";
  EXPECT_FALSE(tHoldsDocumentLock(&io));
  io.grantLock = true;
  EXPECT_TRUE(tRequestDocumentLock(&io));
  EXPECT_TRUE(tHoldsDocumentLock(&io));
  EXPECT_TRUE(tReleaseDocumentLock(&io));
  EXPECT_FALSE(tHoldsDocumentLock(&io));
}

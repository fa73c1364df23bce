#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include "common/Reporters.h"
#include "ExportFixture.h"
#include "common/PreferenceStore.h"
#include "export/EntryXMLView.h"
#include "export/ExportCommon.h"
#include "export/ExportRawXML.h"
#include "support/ProgressWindowsDouble.h"
#include "export/ExportTarget.h"
#include "export/XSLTTransforms.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Trust.h"
#include "support/ScopedTranslation.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// Every folder choice answers with a temporary folder.
struct tsChosenFolder {
  // Declared before the services, so the folder is made first and removed last, after the service
  // doubles are gone.
  testsupport::TempDir dir;
  tcServiceDoubles services;
  tsChosenFolder() {
    // The lambda holds its own copy of the path and so does not depend on this struct. A test that
    // wants a cancelled choice sets answerWith to nullptr.
    std::string p = dir.path();
    services.files->answerWith = [p](const std::wstring&, const std::wstring&) { return tFromUTF8(p); };
  }
};

TEST(RawXMLExport, OneFilePerEntryOfTheDataOptions) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank", L"noun", L"money");
  tcEntry* draft = f.Add(f.en, L"bail");
  draft->SetAttributeSByID(8, L"1");
  tcEntry* bank2 = f.Add(f.de, L"Bank");
  tsChosenFolder chosen;

  SExportOptions o;
  o.bIncludeIncomplete = false;
  std::vector<tcEntry*> entries;
  ASSERT_TRUE(tGatherRawXMLEntries(&f.doc, o, entries));
  EXPECT_EQ(entries, (std::vector<tcEntry*>{bank, bank2}));
  EXPECT_EQ(tExport_RawXML(&f.doc, o, nullptr, tMessagesReporter()), 1);
  std::string file = chosen.dir.file(std::to_string(bank->GetID()) + ".xml");
  EXPECT_EQ(testsupport::ReadFile(file), tToUTF8(bank->GenerateXML(false, true, true)));
  EXPECT_NE(testsupport::ReadFile(file).find("LemmaSign=\"bank\""), std::string::npos);
  EXPECT_TRUE(tFileExists(tFromUTF8(chosen.dir.file(std::to_string(bank2->GetID()) + ".xml"))));
  EXPECT_FALSE(tFileExists(tFromUTF8(chosen.dir.file(std::to_string(draft->GetID()) + ".xml"))));

  // OutputEntryID puts the node IDs in (the file there replaced as agreed).
  chosen.services.messages->answer = wxYES;
  tPreferenceStore()->SetBool(L"/Exporters/Options", L"OutputEntryID", true);
  EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank}, nullptr, true));
  tPreferenceStore()->SetBool(L"/Exporters/Options", L"OutputEntryID", false);
  EXPECT_NE(testsupport::ReadFile(file).find("id=\"" + std::to_string(bank->GetID()) + "\""), std::string::npos);

  // No folder chosen: a cancel; nothing is written, and nothing said.
  chosen.services.files->answerWith = nullptr;
  chosen.services.messages->shown.clear();
  EXPECT_EQ(tExport_RawXML(&f.doc, o, nullptr, tMessagesReporter()), 0);
  EXPECT_TRUE(chosen.services.messages->Texts().empty()) << tToUTF8(chosen.services.messages->Texts()[0]);
  EXPECT_EQ(tGetExportInfo()->GetProperty(L"type"), L"");
}

// Files of the names an export writes that are in the chosen folder already
// are replaced only when the user says so, asked once; declined, they stay
// as they were, the others are written and the report says how many stayed.
TEST(RawXMLExport, FilesAlreadyInTheFolderAreReplacedOnlyWhenTheUserAgrees) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* bond = f.Add(f.en, L"bond");
  tcEntry* fund = f.Add(f.en, L"fund");
  const std::string bankXML = tToUTF8(bank->GenerateXML(false, true, true));
  for (const int answer : {wxNO, wxYES}) {
    SCOPED_TRACE(answer == wxYES ? "agreed" : "declined");
    tsChosenFolder chosen;
    auto name = [&](const tcEntry* e) { return chosen.dir.file(std::to_string(e->GetID()) + ".xml"); };
    testsupport::WriteFile(name(bank), "someone's own bank");
    testsupport::WriteFile(name(fund), "someone's own fund");
    chosen.services.messages->answer = answer;
    EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank, bond, fund}, nullptr, false));
    ASSERT_EQ(chosen.services.messages->asked.size(), 1u);
    EXPECT_NE(chosen.services.messages->asked[0].text.find(
                  L"2 files this export writes into " + chosen.dir.wpath() + L" are there already (" +
                  std::to_wstring(bank->GetID()) + L".xml, " + std::to_wstring(fund->GetID()) + L".xml). "),
              std::wstring::npos)
        << tToUTF8(chosen.services.messages->asked[0].text);
    EXPECT_EQ(testsupport::ReadFile(name(bank)), answer == wxYES ? bankXML : "someone's own bank");
    EXPECT_EQ(testsupport::ReadFile(name(fund)) == "someone's own fund", answer == wxNO);
    EXPECT_EQ(testsupport::ReadFile(name(bond)), tToUTF8(bond->GenerateXML(false, true, true)));
    const std::vector<std::wstring> shown = chosen.services.messages->Texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], answer == wxYES ? L"Exported 3 entries."
                                        : L"Exported 1 entry.\n2 files that were there already were left as they were.");
  }
}

// A symbolic link in the chosen folder at an entry's name, whether it leads
// nowhere or to a file outside the folder, is a file there: asked about;
// agreed to, the link itself is replaced by the entry's file and what it
// leads to is neither made nor written; declined, the link stays as it was.
TEST(RawXMLExport, ALinkAtAnEntrysNameIsAskedAboutAndReplacedAsALink) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* bond = f.Add(f.en, L"bond");
  const std::string bankXML = tToUTF8(bank->GenerateXML(false, true, true));
  for (const bool leadsNowhere : {true, false}) {
    for (const int answer : {wxNO, wxYES}) {
      SCOPED_TRACE(std::string(leadsNowhere ? "a link leading nowhere" : "a link to a file outside") +
                   (answer == wxYES ? ", agreed" : ", declined"));
      testsupport::TempDir outside;
      const std::string led = outside.file("elsewhere.xml");
      if (!leadsNowhere) testsupport::WriteFile(led, "a file outside the folder");
      tsChosenFolder chosen;
      const std::string at = chosen.dir.file(std::to_string(bank->GetID()) + ".xml");
      ASSERT_EQ(::symlink(led.c_str(), at.c_str()), 0);
      chosen.services.messages->answer = answer;
      EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank, bond}, nullptr, true));
      ASSERT_EQ(chosen.services.messages->asked.size(), 1u) << "the link was not asked about";
      EXPECT_NE(chosen.services.messages->asked[0].text.find(L"(" + std::to_wstring(bank->GetID()) + L".xml)"),
                std::wstring::npos)
          << tToUTF8(chosen.services.messages->asked[0].text);
      struct stat st;
      ASSERT_EQ(::lstat(at.c_str(), &st), 0);
      if (answer == wxYES) {
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was not replaced itself";
        EXPECT_EQ(testsupport::ReadFile(at), bankXML);
      } else {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
      }
      // What the link leads to is as it was, whatever the answer.
      if (leadsNowhere)
        EXPECT_NE(::lstat(led.c_str(), &st), 0) << "a file was made where the link leads";
      else
        EXPECT_EQ(testsupport::ReadFile(led), "a file outside the folder");
      EXPECT_EQ(testsupport::FolderNames(outside.path()),
                leadsNowhere ? std::vector<std::string>{} : std::vector<std::string>{"elsewhere.xml"});
      EXPECT_EQ(testsupport::ReadFile(chosen.dir.file(std::to_string(bond->GetID()) + ".xml")),
                tToUTF8(bond->GenerateXML(false, true, true)));
    }
  }
}

// The one question before a file-per-entry export names what it replaces:
// how many files are there and the first three, asked before any is
// written, whichever entry's file comes first.
TEST(RawXMLExport, TheReplaceQuestionNamesTheFilesThere) {
  tsTermbaseFixture f;
  std::vector<tcEntry*> entries;
  for (const wchar_t* w : {L"bank", L"bond", L"fund", L"loan", L"rate"}) entries.push_back(f.Add(f.en, w));
  auto file = [](const tcEntry* e) { return std::to_wstring(e->GetID()) + L".xml"; };
  const struct {
    std::vector<int> there;  // the entries whose files are in the folder
    std::wstring named;      // what the question says of them
  } cases[] = {
      {{4}, L"1 file this export writes into %1 is there already (" + file(entries[4]) + L")."},
      {{1, 3}, L"2 files this export writes into %1 are there already (" + file(entries[1]) + L", " + file(entries[3]) +
                   L")."},
      {{0, 1, 2, 4}, L"4 files this export writes into %1 are there already (" + file(entries[0]) + L", " +
                         file(entries[1]) + L", " + file(entries[2]) + L", ...)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.there));
    tsChosenFolder chosen;
    for (const int i : c.there) testsupport::WriteFile(chosen.dir.file(tToUTF8(file(entries[i]))), "someone's own");
    chosen.services.messages->answer = wxNO;
    EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, entries, nullptr, true));
    ASSERT_EQ(chosen.services.messages->asked.size(), 1u);
    std::wstring named = c.named;
    tStrReplace(named, L"%1", chosen.dir.wpath());
    EXPECT_EQ(chosen.services.messages->asked[0].text.find(named), 0u) << tToUTF8(chosen.services.messages->asked[0].text);
    for (size_t i = 0; i < entries.size(); ++i) {
      const bool theirs = std::find(c.there.begin(), c.there.end(), (int)i) != c.there.end();
      EXPECT_EQ(testsupport::ReadFile(chosen.dir.file(tToUTF8(file(entries[i])))) == "someone's own", theirs) << i;
    }
  }
}

// A file-per-entry export stopped part way (here by an entry that can't be
// loaded; a cancel ends the same way) leaves the folder as it was: the
// files it had replaced keep their bytes and the new files it had made go
// again.
TEST(RawXMLExport, AnExportStoppedPartWayLeavesTheFolderAsItWas) {
  class tcFailingLoadIO : public tcIO {
   public:
    const tcNode* failing = nullptr;
    bool LoadEntry(tcNode* entry, bool& invalidated, bool) override {
      invalidated = false;
      return entry != failing;
    }
  };
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* bond = f.Add(f.en, L"bond");
  tcEntry* fund = f.Add(f.en, L"fund");
  tcEntry* gold = f.Add(f.en, L"gold");
  tcFailingLoadIO io;
  io.failing = gold;
  tcCheckoutControllerIO keeper(&f.doc, &io);
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier export's files" : "a fresh folder");
    tsChosenFolder chosen;
    if (earlier)
      for (const tcEntry* e : {bank, fund})
        testsupport::WriteFile(chosen.dir.file(std::to_string(e->GetID()) + ".xml"), "earlier export");
    const std::vector<std::string> before = testsupport::FolderNames(chosen.dir.path());
    tcTestReporter reporter;
    reporter.yesNo = true;  // replace the earlier export's files
    EXPECT_EQ(teExportResult::Failed, tExport_RawXMLEntries(&f.doc, {bank, bond, fund, gold}, nullptr, true, &reporter));
    // Every entry is named before the files there are asked about: the
    // entry that fails to load ends the export before the question.
    EXPECT_TRUE(reporter.answered.empty()) << "asked about the files there for an export that failed";
    EXPECT_EQ(testsupport::FolderNames(chosen.dir.path()), before);
    for (const std::string& name : before) EXPECT_EQ(testsupport::ReadFile(chosen.dir.file(name)), "earlier export");
    const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"There was a problem loading the current entry. Please try again.");
  }
  // Cancelled, the user is told that the folder is as it was.
  tsChosenFolder chosen;
  tcTestReporter reporter;
  reporter.Cancel();
  EXPECT_EQ(teExportResult::Cancelled, tExport_RawXMLEntries(&f.doc, {bank, bond}, nullptr, false, &reporter));
  EXPECT_TRUE(testsupport::FolderNames(chosen.dir.path()).empty());
  EXPECT_EQ(reporter.Texts(teReportSeverity::Info),
            (std::vector<std::wstring>{L"The export was cancelled: nothing was written to " +
                                       tFromUTF8(chosen.dir.path()) + L", and the files there are as they were."}));
}

TEST(RawXMLExport, ClosingReport) {
  testsupport::tcScopedTranslation german("EXPORT_TARGET_SETTINGS", L"Einstellungen:\nOrdner:%ls");
  tcExportTargetDisk t;
  t.SetFolder("/nonexistent-folder");
  EXPECT_EQ(tRawXMLExportReport(&t, 0, 0), L"");
  EXPECT_EQ(tRawXMLExportReport(&t, 1, 0), L"Exported 1 entry.");
  EXPECT_EQ(tRawXMLExportReport(&t, 2, 0), L"Exported 2 entries.");
  t.WriteFileInFolder("a.xml", "x", false);
  EXPECT_EQ(tRawXMLExportReport(&t, 2, 1),
            L"There were 1 errors during the export\n\nFailed to create file [/nonexistent-folder/a.xml]: Could not "
            L"create a file in the folder: No such file or directory\n\n"
            L"Einstellungen:\nOrdner:/nonexistent-folder"
            L"Exported 2 entries.\n1 Entries failed to export.");
}

TEST(RawXMLExport, NamingScriptPlacesFilesInSubfolders) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* bond = f.Add(f.en, L"bond");
  tsChosenFolder chosen;
  tcProperties* props = f.doc.GetProperties();
  props->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua",
                   L"function GetFileOutputName(s) if gCurrentEntry == nil then return 'x.xml' end "
                   L"return 'a/b/c.xml' end");
  // The script comes with the document: an untrusted document keeps the node-id names.
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank}, nullptr, true));
  EXPECT_TRUE(tFileExists(tFromUTF8(chosen.dir.file(std::to_string(bank->GetID()) + ".xml"))));

  tcLuaTrust::SetTrustAllDocuments(true);
  EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank, bond}, nullptr, true));
  // The script names both alike: each keeps a file of its own.
  EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("a/b/c.xml")), tToUTF8(bank->GenerateXML(false, true, true)));
  EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("a/b/c_" + std::to_string(bond->GetID()) + ".xml")),
            tToUTF8(bond->GenerateXML(false, true, true)));

  // A name that leaves the target folder is not taken.
  props->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua",
                   L"function GetFileOutputName(s) return '../escape.xml' end");
  EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bond}, nullptr, true));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_FALSE(tFileExists(tFromUTF8(chosen.dir.path() + "/../escape.xml")));
  EXPECT_TRUE(tFileExists(tFromUTF8(chosen.dir.file(std::to_string(bond->GetID()) + ".xml"))));
}

// A folder in a naming script's name that is a symbolic link in the chosen
// folder is not gone through, wherever it leads: out of the folder, or to
// another folder inside it. The entry's file is refused, and the report
// says why; nothing is made or changed where the link leads, and a file
// there is not asked about. A folder of the chosen one itself is used.
TEST(RawXMLExport, ANamesFolderThatIsALinkIsNotWrittenThrough) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  const std::string bankXML = tToUTF8(bank->GenerateXML(false, true, true));
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::AtScopeEnd untrust([&] {
    tcLuaTrust::SetTrustAllDocuments(false);
    f.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", L"");
  });
  struct tsCase {
    const char* what;
    std::wstring name;  // what the naming script gives
    std::string link;   // made in the chosen folder: leading out ("out") or to its folder "real" ("in")
    bool written;
  } const cases[] = {
      {"a link out of the folder", L"out/bank.xml", "out", false},
      {"a link out, with a folder to make beyond it", L"out/new/bank.xml", "out", false},
      {"a link out, deeper down", L"real/out/bank.xml", "real/out", false},
      {"a link to a folder inside", L"in/bank.xml", "in", false},
      {"a folder of the chosen one", L"real/bank.xml", "", true},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tsChosenFolder chosen;
    testsupport::TempDir outside;
    testsupport::WriteFile(outside.file("bank.xml"), "a file outside the folder");
    ASSERT_EQ(::mkdir(chosen.dir.file("real").c_str(), 0700), 0);
    const bool in = c.link == "in";
    if (!c.link.empty())
      ASSERT_EQ(::symlink((in ? chosen.dir.file("real") : outside.path()).c_str(), chosen.dir.file(c.link).c_str()), 0);
    f.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua",
                                     L"function GetFileOutputName(s) return '" + c.name + L"' end");
    chosen.services.messages->answer = wxYES;
    tcTestReporter reporter;
    EXPECT_EQ(c.written ? teExportResult::Done : teExportResult::Failed,
              tExport_RawXMLEntries(&f.doc, {bank}, nullptr, true, &reporter));
    EXPECT_TRUE(chosen.services.messages->asked.empty()) << "a file beyond the link was asked about";
    EXPECT_EQ(testsupport::FolderNames(outside.path()), std::vector<std::string>{"bank.xml"});
    EXPECT_EQ(testsupport::ReadFile(outside.file("bank.xml")), "a file outside the folder");
    if (c.written) {
      EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("real/bank.xml")), bankXML);
      continue;
    }
    EXPECT_EQ(testsupport::FolderNames(chosen.dir.file("real")),
              c.link == "real/out" ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    const std::wstring link = chosen.dir.wpath() + L"/" + tFromUTF8(c.link);
    const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"\nFailed to create file [" + chosen.dir.wpath() + L"/" + c.name + L"]: " + link +
                             L" is a symbolic link, and an export writes only into folders inside " +
                             chosen.dir.wpath() + L" itself, never through a link to somewhere else\n"),
              std::wstring::npos)
        << tToUTF8(errors[0]);
    EXPECT_NE(errors[0].find(L"1 Entries failed to export."), std::wstring::npos) << tToUTF8(errors[0]);
  }
}

// A folder of an entry's name that is replaced by a link after the export
// looked at the names (as another program might, between the look and the
// write) is not gone through either, for a file the user agreed to replace
// or a new one: the entry is told as not written, the link named, and
// nothing is written where it leads. A folder that can't be made (a file
// has its name) is told as that, named, and counted in the closing report,
// not as a failed write.
TEST(RawXMLExport, AFolderLinkedOrNotMadeAfterTheLookIsToldAndNotWrittenThrough) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::AtScopeEnd untrust([&] {
    tcLuaTrust::SetTrustAllDocuments(false);
    f.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", L"");
    tSetBeforeFolderWalk(nullptr);
  });
  f.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua",
                                   L"function GetFileOutputName(s) return 'sub/bank.xml' end");
  struct tsCase {
    const char* what;
    bool replaceThere;  // a file of the name is there and the user agrees to replace it
    bool linkMeanwhile; // else "sub" is a file, so no folder can be made there
  } const cases[] = {
      {"a new file, the link made meanwhile", false, true},
      {"a file agreed to replace, the link made meanwhile", true, true},
      {"a folder that can't be made", false, false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tsChosenFolder chosen;
    testsupport::TempDir outside;
    const std::string sub = chosen.dir.file("sub");
    if (c.linkMeanwhile) {
      ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
      if (c.replaceThere) testsupport::WriteFile(sub + "/bank.xml", "the user's");
      // The look is done once the names are asked about; every walk after
      // it finds the link.
      tSetBeforeFolderWalk([&] {
        struct stat st;
        if (::lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return;
        std::filesystem::rename(sub, chosen.dir.file("moved"));
        ASSERT_EQ(::symlink(outside.path().c_str(), sub.c_str()), 0);
      });
    } else {
      testsupport::WriteFile(sub, "a file where a folder is to be");
    }
    tcTestReporter reporter;
    reporter.yesNo = true;
    EXPECT_EQ(teExportResult::Failed, tExport_RawXMLEntries(&f.doc, {bank}, nullptr, true, &reporter));
    tSetBeforeFolderWalk(nullptr);
    EXPECT_EQ(reporter.answered.size(), c.replaceThere ? 1u : 0u);
    EXPECT_TRUE(testsupport::FolderNames(outside.path()).empty()) << "written through the link made meanwhile";
    const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    const std::wstring file = chosen.dir.wpath() + L"/sub/bank.xml";
    const std::wstring why = c.linkMeanwhile ? tFromUTF8(sub) + L" is a symbolic link, and a file written into "
                                             : L"The folder " + tFromUTF8(sub) + L" could not be made: ";
    EXPECT_NE(errors[0].find(L"\nFailed to create file [" + file + L"]: " + why), std::wstring::npos)
        << tToUTF8(errors[0]);
    EXPECT_NE(errors[0].find(L"There were 1 errors during the export"), std::wstring::npos) << tToUTF8(errors[0]);
    EXPECT_NE(errors[0].find(L"1 Entries failed to export."), std::wstring::npos) << tToUTF8(errors[0]);
    if (c.replaceThere) EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("moved/bank.xml")), "the user's");
    if (!c.linkMeanwhile) EXPECT_EQ(testsupport::ReadFile(sub), "a file where a folder is to be");
  }
}

// A naming script that gives two entries one name (by headword, say, with
// two homographs) wrote the second entry over the first and counted both
// as exported. Each entry now has a file of its own: a name given before
// gets the entry's ID added, and a number too where that is taken, and the
// closing report says how many were written under such a name. A file of
// the user's at the name made so is asked about as any other.
TEST(RawXMLExport, EntriesNamedAlikeEachKeepAFileOfTheirOwn) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* bank2 = f.Add(f.en, L"bank");
  tcEntry* bond = f.Add(f.en, L"bond");
  const std::string id2 = std::to_string(bank2->GetID()), id3 = std::to_string(bond->GetID());
  auto xml = [](const tcEntry* e) { return tToUTF8(e->GenerateXML(false, true, true)); };
  const std::wstring one = L"Exported 2 entries.\n1 entry was given the file name of an earlier entry of this export: "
                           L"it was written under that name with its entry ID added.";
  const std::wstring two = L"Exported 3 entries.\n2 entries were given the file name of an earlier entry of this "
                           L"export: each was written under that name with its entry ID added.";
  struct tsCase {
    const char* what;
    const wchar_t* name;  // what the script names every entry
    std::vector<tcEntry*> entries;
    std::vector<std::pair<std::string, const tcEntry*>> files;
    std::wstring report;
  } const cases[] = {
      {"one name for all", L"bank.xml", {bank, bank2, bond},
       {{"bank.xml", bank}, {"bank_" + id2 + ".xml", bank2}, {"bank_" + id3 + ".xml", bond}}, two},
      {"no extension, in a subfolder", L"all/same", {bank, bank2, bond},
       {{"all/same", bank}, {"all/same_" + id2, bank2}, {"all/same_" + id3, bond}}, two},
      // An entry handed in twice: the name with its ID is taken as well.
      {"the name with the ID taken too", L"bank.xml", {bank, bank2, bank2},
       {{"bank.xml", bank}, {"bank_" + id2 + ".xml", bank2}, {"bank_" + id2 + "_2.xml", bank2}}, two},
      {"two entries", L"x.xml", {bank, bank2}, {{"x.xml", bank}, {"x_" + id2 + ".xml", bank2}}, one},
  };
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::AtScopeEnd untrust([&] {
    tcLuaTrust::SetTrustAllDocuments(false);
    f.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", L"");
  });
  auto nameAll = [&](const std::wstring& name) {
    f.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua",
                                     L"function GetFileOutputName(s) return '" + name + L"' end");
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    nameAll(c.name);
    tsChosenFolder chosen;
    tcTestReporter reporter;
    EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, c.entries, nullptr, true, &reporter));
    std::vector<std::string> wanted, there;
    for (const auto& file : c.files) {
      wanted.push_back(file.first);
      EXPECT_EQ(testsupport::ReadFile(chosen.dir.file(file.first)), xml(file.second)) << file.first;
    }
    for (const std::string& name : testsupport::FolderNames(chosen.dir.path())) {
      const std::string path = chosen.dir.file(name);
      if (!tFolderExists(tFromUTF8(path)))
        there.push_back(name);
      else
        for (const std::string& inner : testsupport::FolderNames(path)) there.push_back(name + "/" + inner);
    }
    std::sort(wanted.begin(), wanted.end());
    std::sort(there.begin(), there.end());
    EXPECT_EQ(there, wanted);
    EXPECT_EQ(reporter.Texts(teReportSeverity::Plain), (std::vector<std::wstring>{c.report}));
  }

  // The user's own file at the name made for the second bank: kept on No,
  // replaced on Yes.
  nameAll(L"bank.xml");
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agreed" : "declined");
    tsChosenFolder chosen;
    testsupport::WriteFile(chosen.dir.file("bank_" + id2 + ".xml"), "someone's own");
    tcTestReporter reporter;
    reporter.yesNo = agree;
    EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank, bank2, bond}, nullptr, true, &reporter));
    ASSERT_EQ(reporter.answered.size(), 1u);
    EXPECT_NE(reporter.answered[0].second.find(L"1 file this export writes into " + chosen.dir.wpath() +
                                               L" is there already (bank_" + tFromUTF8(id2) + L".xml)."),
              std::wstring::npos)
        << tToUTF8(reporter.answered[0].second);
    EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("bank.xml")), xml(bank));
    EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("bank_" + id2 + ".xml")), agree ? xml(bank2) : "someone's own");
    EXPECT_EQ(testsupport::ReadFile(chosen.dir.file("bank_" + id3 + ".xml")), xml(bond));
    EXPECT_EQ(reporter.Texts(teReportSeverity::Plain),
              (std::vector<std::wstring>{agree ? two
                                               : L"Exported 2 entries.\n1 file that was there already was left as it "
                                                 L"was.\n2 entries were given the file name of an earlier entry of "
                                                 L"this export: each was written under that name with its entry ID "
                                                 L"added."}));
  }
}

TEST(RawXMLExport, AllEntriesInOneFile) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank", L"noun");
  tcEntry* bond = f.Add(f.de, L"Bond");
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("all.xml"));
  ASSERT_EQ(tExport_RawXMLEntriesAsOneFile(path, &f.doc, {bank, bond}), teExportResult::Done);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dictionary>\n<Language>\n" +
                tToUTF8(bank->GenerateXML(false, true, true)) + "\n" + tToUTF8(bond->GenerateXML(false, true, true)) +
                "\n</Language>\n</Dictionary>\n");
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--noout", tToUTF8(path)}, 30), 0);
  EXPECT_TRUE(tPreferenceStore()->PropertyExists(L"/Exporters/XML", L"IndentWhitespace"));
  EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(L"", &f.doc, {bank}), teExportResult::Failed);
  EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(path, nullptr, {bank}), teExportResult::Failed);
  EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(L"/nonexistent-folder/x.xml", &f.doc, {bank}), teExportResult::Failed);

  // Through the export's own chooser: a file chosen is written; none
  // chosen is a cancel, not a failure, and writes nothing.
  tcServiceDoubles services;
  const std::wstring chosen = tFromUTF8(dir.file("chosen.xml"));
  services.files->answerWith = [chosen](const std::wstring&, const std::wstring&) { return chosen; };
  EXPECT_EQ(tExport_RawXMLAsOneFile(&f.doc, SExportOptions(), nullptr, tMessagesReporter()), 1);
  EXPECT_NE(testsupport::ReadFile(tToUTF8(chosen)).find("Bond"), std::string::npos);
  services.files->answerWith = nullptr;
  services.messages->shown.clear();
  EXPECT_EQ(tExport_RawXMLAsOneFile(&f.doc, SExportOptions(), nullptr, tMessagesReporter()), 0);
  EXPECT_TRUE(services.messages->Texts().empty());
}

// Each of the XML settings changes the file as it says: the entry's ID,
// the IDs of every element, the indentation inside an entry, one top-level
// element for the dictionary and its section. Every file stays well-formed.
TEST(RawXMLExport, EachXMLSettingChangesTheFile) {
  tsTermbaseFixture f;
  tcElement* example = f.doc.GetDTD()->AddElement(L"Example");
  tcAttribute* text = example->AddAttribute(L"Text");
  f.lemma->AddChildElement(example, CHILD_ZEROORMORE);
  tcEntry* bank = f.Add(f.en, L"bank", L"noun");
  tcNode* first = nullptr;
  for (const wchar_t* t : {L"a river bank", L"a savings bank"}) {
    tcNode* n = f.doc.AllocateElement(example);
    n->SetAttributeS(text, t);
    bank->AddChildLast(n);
    if (!first) first = n;
  }
  const std::string lemma = tToUTF8(f.lemma->GetName());
  const std::string entryID = "<" + lemma + " id=\"" + std::to_string(bank->GetID()) + "\"";
  const std::string childID = "<Example id=\"" + std::to_string(first->GetID()) + "\"";
  tcProperties* prefs = tPreferenceStore();
  testsupport::TempDir dir;
  auto file = [&](const char* group, const char* key, bool on) {
    const std::wstring g = tFromUTF8(group), k = tFromUTF8(key);
    const bool before = prefs->GetBool(g, k, !on);
    prefs->SetBool(g, k, on);
    const std::string path = dir.file(std::string(key) + ".xml");
    EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntriesAsOneFile(tFromUTF8(path), &f.doc, {bank})) << key;
    prefs->SetBool(g, k, before);
    EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--noout", path}, 30), 0) << key;
    return testsupport::ReadFile(path);
  };
  const std::string plain = file("/Exporters/XML", "OutputElementIDs", false);
  EXPECT_EQ(std::string::npos, plain.find(" id=\"")) << plain;
  EXPECT_NE(std::string::npos, plain.find("\n  <Example Text=\"a river bank\"")) << "indented by default:\n" << plain;
  EXPECT_NE(std::string::npos, plain.find("<Dictionary>\n<Language>\n<" + lemma)) << plain;

  const std::string withEntryID = file("/Exporters/Options", "OutputEntryID", true);
  EXPECT_NE(std::string::npos, withEntryID.find(entryID)) << withEntryID;
  EXPECT_EQ(std::string::npos, withEntryID.find("<Example id=")) << "the entry's ID alone";

  const std::string withElementIDs = file("/Exporters/XML", "OutputElementIDs", true);
  EXPECT_NE(std::string::npos, withElementIDs.find(entryID)) << withElementIDs;
  EXPECT_NE(std::string::npos, withElementIDs.find(childID)) << withElementIDs;

  const std::string unindented = file("/Exporters/XML", "IndentWhitespace", false);
  EXPECT_EQ(std::string::npos, unindented.find("\n  <Example")) << unindented;
  EXPECT_NE(std::string::npos, unindented.find("><Example Text=\"a river bank\"")) << unindented;

  const std::string single = file("/Exporters/XML", "SingleCombinedTopLevelElement", true);
  EXPECT_EQ(std::string::npos, single.find("<Language>")) << single;
  EXPECT_NE(std::string::npos, single.find("<Dictionary>\n<" + lemma)) << single;
  EXPECT_NE(std::string::npos, single.find("</" + lemma + ">\n</Dictionary>\n")) << single;
}

// The one-file export reports to the reporter it is handed: its progress
// entry by entry, which can stop it, and a file it could not write as an
// error; nothing goes past it to a window.
TEST(RawXMLExport, ProgressAndAFailureToWriteReachTheReporterHandedIn) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank", L"noun");
  tcEntry* bond = f.Add(f.de, L"Bond");
  testsupport::TempDir dir;
  tcServiceDoubles services;
  tcRecordingProgressWindows windows;
  const std::wstring path = tFromUTF8(dir.file("all.xml"));
  {
    tcTestReporter reporter;
    ASSERT_EQ(tExport_RawXMLEntriesAsOneFile(path, &f.doc, {bank, bond}, &reporter), teExportResult::Done);
    EXPECT_EQ(reporter.statusTexts, (std::vector<std::wstring>{L"-", L"Entry 0 of 2 [bank]"}));
    EXPECT_TRUE(reporter.Reports().empty());
  }
  {
    // In the catalogue's words.
    testsupport::tcScopedTranslation german("EXPORT_RAWXML_PROGRESS_ENTRY", L"Eintrag %ls von %ls [%ls]");
    tcTestReporter reporter;
    ASSERT_EQ(tExport_RawXMLEntriesAsOneFile(path, &f.doc, {bank, bond}, &reporter), teExportResult::Done);
    EXPECT_EQ(reporter.statusTexts, (std::vector<std::wstring>{L"-", L"Eintrag 0 von 2 [bank]"}));
  }
  {
    tcTestReporter reporter;
    reporter.cancelAtProgress = 2;  // at the first entry
    testsupport::WriteFile(tToUTF8(path), "<old/>\n");
    EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(path, &f.doc, {bank, bond}, &reporter), teExportResult::Cancelled);
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)), "<old/>\n") << "a stopped export leaves the file as it was";
    EXPECT_TRUE(reporter.Reports().empty()) << "a cancel is not told";
  }
  {
    tcTestReporter reporter;
    EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(L"/nonexistent-folder/x.xml", &f.doc, {bank, bond}, &reporter), teExportResult::Failed);
    const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find(L"The export could not be written: "), 0u) << tToUTF8(errors[0]);
  }
  EXPECT_TRUE(services.messages->shown.empty());
  EXPECT_TRUE(windows.Calls().shown.empty());
}

namespace {
// Cancels the export when the progress text names its entry.
std::wstring g_sRawXMLCancelOn;
class tcRawXMLCancellingWindow : public tcProgressWindow {
 public:
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring& message) override {
    // Returning false stops the export. The empty text needs its own test because find on an empty
    // string matches at position 0, which would cancel at the first update.
    return g_sRawXMLCancelOn.empty() || message.find(g_sRawXMLCancelOn) == std::wstring::npos;
  }
};
}  // namespace

// A one-file export that does not run to its end leaves the file as it was
// and says it was cancelled: a file that was there keeps what it held, and
// none is made where there was none. It left the entries before the cancel
// in a file that was no longer well-formed, and answered as if written.
TEST(RawXMLExport, OneFileNotWrittenToTheEndLeavesTheFileAsItWas) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank", L"noun");
  tcEntry* bond = f.Add(f.de, L"Bond");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("all.xml"), "<old/>\n");
  const struct {
    const char* label;
    std::string path;
    bool existed;
  } cases[] = {
      {"over a file", dir.file("all.xml"), true},
      {"into a new file", dir.file("new.xml"), false},
  };
  tcScopedProgressWindows windows([] { return new tcRawXMLCancellingWindow; });
  tcServiceDoubles services;
  g_sRawXMLCancelOn = L"Entry 0 of 2";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(tFromUTF8(c.path), &f.doc, {bank, bond}), teExportResult::Cancelled);
    if (c.existed)
      EXPECT_EQ(testsupport::ReadFile(c.path), "<old/>\n");
    else
      EXPECT_FALSE(tFileExists(tFromUTF8(c.path)));
  }
  g_sRawXMLCancelOn.clear();
}

namespace {
// A Xerces string as text (UTF-16 to UTF-8 to wide, astral characters whole).
std::wstring FromXerces(const XMLCh* s) {
  if (!s) return std::wstring();
  // XMLCh is a UTF-16 unit, while wchar_t may be wider, so copying unit by unit would split astral
  // characters. U+1F375 arrives as D83C DF75, becomes the four bytes F0 9F 8D B5 and is then
  // decoded as one character. The transcoder owns the bytes and must live until the string is
  // built.
  xercesc::TranscodeToStr utf8(s, "UTF-8");
  return tFromUTF8(std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length()));
}
std::wstring XercesAttribute(const xercesc::DOMElement* e, const char* name) {
  // transcode allocates the name, so it is released once getAttribute has used it. An attribute
  // that is absent reads as empty text, the same as one that is empty.
  XMLCh* n = xercesc::XMLString::transcode(name);
  std::wstring v = FromXerces(e->getAttribute(n));
  xercesc::XMLString::release(&n);
  return v;
}
}  // namespace

// The exported file is for other XML programs: Xerces reads it without a
// fault and gets each entry's texts back as they went in, carriage returns
// included, less only the characters XML cannot hold.
TEST(RawXMLExport, XercesReadsBackEveryEntry) {
  auto ch = [](uint32_t v) { return std::wstring(1, static_cast<wchar_t>(v)); };
  struct Case {
    std::wstring text, read;
  } cases[] = {
      {L"plain", L"plain"},
      {L"a & <b> \"q\" 'x' ]]>", L"a & <b> \"q\" 'x' ]]>"},
      {L"cr\rlf\ncrlf\r\ntab\t", L"cr\rlf\ncrlf\r\ntab\t"},
      {L"a" + ch(0x01) + L"b" + ch(0x1F) + ch(0x0B) + L"c" + ch(0), L"abc"},
      {ch(0xFFFE) + L"x" + ch(0xFFFF) + ch(0xD800), L"x"},
      {L"]]" + ch(0x02) + L">", L"]]>"},
      {L"\U0001F375 \U00010348 \u00E9", L"\U0001F375 \U00010348 \u00E9"},
  };
  tsTermbaseFixture f;
  tcElement* notes = f.doc.GetDTD()->GetElementByID(14);
  ASSERT_TRUE(notes && notes->AllowsPCDATA());
  std::vector<tcEntry*> entries;
  for (const Case& c : cases) {
    tcEntry* e = f.Add(f.en, L"w" + std::to_wstring(entries.size()), nullptr, c.text.c_str());
    tcNode* text = f.doc.AllocateElement(notes);
    e->AddChildLast(text);
    text->AddChildLast(f.doc.AllocateTextNodeWithValue(c.text));
    tcNode* cdata = f.doc.AllocateElement(notes);
    e->AddChildLast(cdata);
    cdata->AddChildLast(f.doc.AllocateCDataNode(c.text));
    entries.push_back(e);
  }
  testsupport::TempDir dir;
  const std::string path = dir.file("all.xml");
  ASSERT_EQ(tExport_RawXMLEntriesAsOneFile(tFromUTF8(path), &f.doc, entries), teExportResult::Done);

  {
    struct tsXercesOn {
      tsXercesOn() { xercesc::XMLPlatformUtils::Initialize(); }
      ~tsXercesOn() { xercesc::XMLPlatformUtils::Terminate(); }
    } xerces;
    xercesc::XercesDOMParser parser;
    xercesc::HandlerBase errors;  // throws on the first fault
    parser.setErrorHandler(&errors);
    parser.setLoadExternalDTD(false);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    std::string fault;
    try {
      parser.parse(path.c_str());
    } catch (const xercesc::SAXParseException& e) {
      fault = tToUTF8(FromXerces(e.getMessage())) + " at line " + std::to_string(e.getLineNumber());
    }
    EXPECT_EQ(fault, "") << testsupport::ReadFile(path);
    const xercesc::DOMDocument* doc = parser.getDocument();
    XMLCh* lemmaName = xercesc::XMLString::transcode("Lemma");
    const xercesc::DOMNodeList* lemmas = doc ? doc->getElementsByTagName(lemmaName) : nullptr;
    xercesc::XMLString::release(&lemmaName);
    ASSERT_TRUE(fault.empty() && lemmas);
    ASSERT_EQ(lemmas->getLength(), std::size(cases));
    for (XMLSize_t i = 0; i < lemmas->getLength(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE("entry " + std::to_string(i));
      const auto* lemma = static_cast<const xercesc::DOMElement*>(lemmas->item(i));
      EXPECT_EQ(XercesAttribute(lemma, "LemmaSign"), L"w" + std::to_wstring(i));
      EXPECT_EQ(XercesAttribute(lemma, "Definition"), c.read);
      std::vector<std::wstring> texts;
      for (const xercesc::DOMElement* n = lemma->getFirstElementChild(); n; n = n->getNextElementSibling())
        texts.push_back(FromXerces(n->getTextContent()));
      EXPECT_EQ(texts, (std::vector<std::wstring>{c.read, c.read}));
    }
  }
}

// The entry the window the export runs from has selected goes out; with
// none, or one of another document (the one the main window shows, selected
// there), nothing is written.
TEST(RawXMLExport, SelectedEntry) {
  tsTermbaseFixture f, shown(L"Shown");
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* other = shown.Add(shown.en, L"other");
  tsChosenFolder chosen;
  tApp()->AppSetDoc(&shown.doc);
  tApp()->aSections.resize(1);
  tApp()->aSections[0].pLanguage = shown.en;
  tApp()->aSections[0].pSelectedEntry = other;
  tApp()->SetSelectedSection(0);
  SExportOptions options;
  EXPECT_EQ(tExport_RawXMLEntry(&f.doc, options, nullptr, tMessagesReporter()), -1);  // no entry selected
  options.pSelectedEntry = other;
  EXPECT_EQ(tExport_RawXMLEntry(&f.doc, options, nullptr, tMessagesReporter()), -1);  // not the document's
  EXPECT_TRUE(testsupport::FolderNames(chosen.dir.path()).empty());
  options.nSection = 0;
  options.pSelectedEntry = bank;
  EXPECT_EQ(tExport_RawXMLEntry(&f.doc, options, nullptr, tMessagesReporter()), 1);
  EXPECT_TRUE(tFileExists(tFromUTF8(chosen.dir.file(std::to_string(bank->GetID()) + ".xml"))));
  tApp()->AppSetDoc(nullptr);
}

TEST(EntryXMLView, RawXMLAsLiteralHTML) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank", nullptr, L"a & b");
  std::string html;
  tGenerateEntryXMLViewTree(&f.doc, bank, html);
  std::string expected = tToUTF8(bank->GenerateXML(false, true, true));
  // The order counts: line breaks come last, because the angle brackets of "<br/>" would otherwise
  // be escaped too. Each search goes on after the text just put in. Ampersands are left as
  // GenerateXML wrote them, so "a & b" is "a &amp; b" in the XML and "a&nbsp;&amp;&nbsp;b" in the
  // view.
  for (auto r : std::vector<std::pair<std::string, std::string>>{
           {"<", "&lt;"}, {">", "&gt;"}, {" ", "&nbsp;"}, {"\n", "<br/>"}})
    for (size_t p = expected.find(r.first); p != std::string::npos; p = expected.find(r.first, p + r.second.size()))
      expected.replace(p, r.first.size(), r.second);
  EXPECT_EQ(html, expected);
  EXPECT_NE(html.find("&lt;Lemma&nbsp;LemmaSign=\"bank\"&nbsp;Definition=\"a&nbsp;&amp;&nbsp;b\"&gt;"),
            std::string::npos)
      << html;
}

// A transform's result that can't be written (past the file-size limit)
// leaves the file of its name as it was, and the user is told: the export
// itself was written.
// The transforms' warnings are the catalogue's texts: the English one in
// force, loaded anew (a test before may have left translations).
void UseEnglishCatalogue() {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

TEST(XSLTTransforms, AResultNotWrittenLeavesTheFileOfItsName) {
  UseEnglishCatalogue();
  tsTermbaseFixture f;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("copy.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><copied><xsl:value-of select=\"Lemma/@LemmaSign\"/></copied>"
                         "</xsl:template></xsl:stylesheet>");
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir.file("copy.xsl")));
  testsupport::WriteFile(dir.file("in.xml"), "<Lemma LemmaSign=\"a long enough headword\"/>");
  testsupport::WriteFile(dir.file("in.xml_transformed.xml"), "old");
  tcLuaTrust::SetTrustAllDocuments(true);
  int done = -1;
  tcTestReporter failed;
  failed.yesNo = true;  // the file of the result's name may be replaced
  {
    testsupport::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    done = tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(dir.file("in.xml")), failed);
  }
  EXPECT_EQ(done, 0);
  EXPECT_EQ(testsupport::ReadFile(dir.file("in.xml_transformed.xml")), "old");
  ASSERT_EQ(1u, failed.Reports().size());
  EXPECT_EQ(teReportSeverity::Warning, failed.Reports()[0].severity);
  EXPECT_NE(std::wstring::npos, failed.Reports()[0].text.find(tFromUTF8(dir.file("in.xml_transformed.xml"))))
      << tToUTF8(failed.Reports()[0].text);
  tcTestReporter written;
  written.yesNo = true;
  EXPECT_EQ(tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(dir.file("in.xml")), written), 1);
  EXPECT_TRUE(written.Reports().empty());
  // A sheet that xsltproc can't run stops the chain, and says so.
  testsupport::WriteFile(dir.file("broken.xsl"), "<xsl:stylesheet");
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir.file("broken.xsl")));
  tcTestReporter broken;
  broken.yesNo = true;
  EXPECT_EQ(tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(dir.file("in.xml")), broken), 0);
  ASSERT_EQ(1u, broken.Reports().size());
  EXPECT_NE(std::wstring::npos, broken.Reports()[0].text.find(L"broken.xsl")) << tToUTF8(broken.Reports()[0].text);
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_NE(testsupport::ReadFile(dir.file("in.xml_transformed.xml")).find("<copied>a long enough headword</copied>"),
            std::string::npos);
}

// A link there that leads nowhere yet is a file there like any other: asked
// about, and declined it is never written through; what is there is kept
// and told. The transform's result of such a name is asked about first.
TEST(RawXMLExport, WhatIsAtANameNotAskedAboutIsKept) {
  UseEnglishCatalogue();
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  tcEntry* bond = f.Add(f.en, L"bond");
  tsChosenFolder chosen;
  const std::string bankFile = chosen.dir.file(std::to_string(bank->GetID()) + ".xml");
  const std::string elsewhere = chosen.dir.file("elsewhere.xml");
  ASSERT_EQ(0, ::symlink(elsewhere.c_str(), bankFile.c_str()));
  EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {bank, bond}, nullptr, false));
  EXPECT_FALSE(tFileExists(tFromUTF8(elsewhere))) << "written through the link";
  EXPECT_EQ(chosen.services.messages->asked.size(), 1u) << "the link was not asked about";
  EXPECT_EQ(chosen.services.messages->Texts(),
            std::vector<std::wstring>{L"Exported 1 entry.\n1 file that was there already was left as it was."});

  testsupport::WriteFile(chosen.dir.file("copy.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><copied/></xsl:template></xsl:stylesheet>");
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(chosen.dir.file("copy.xsl")));
  tcLuaTrust::SetTrustAllDocuments(true);
  const std::string in = chosen.dir.file("in.xml");
  testsupport::WriteFile(in, "<Lemma LemmaSign=\"bank\"/>");
  ASSERT_EQ(0, ::symlink(elsewhere.c_str(), (in + "_transformed.xml").c_str()));
  tcTestReporter told;
  EXPECT_EQ(0, tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(in), told));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_FALSE(tFileExists(tFromUTF8(elsewhere))) << "written through the link";
  const std::vector<std::wstring> warned = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(1u, warned.size());
  // The link is a file of the result's name there: asked about (nobody
  // answers here), the transform does not run and says so.
  EXPECT_NE(std::wstring::npos, warned[0].find(tFromUTF8(in + "_transformed.xml") + L" is there already"))
      << tToUTF8(warned[0]);
  // Agreed to, the link itself is replaced by the result.
  tcTestReporter agreed;
  agreed.yesNo = true;
  tcLuaTrust::SetTrustAllDocuments(true);
  EXPECT_EQ(1, tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(in), agreed));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_EQ(agreed.answered.size(), 1u);
  EXPECT_FALSE(tFileExists(tFromUTF8(elsewhere))) << "written through the link";
  struct stat st;
  ASSERT_EQ(::lstat((in + "_transformed.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was not replaced itself";
  EXPECT_NE(testsupport::ReadFile(in + "_transformed.xml").find("<copied/>"), std::string::npos);
}

// The results' names are the program's choice, not the user's: a file of
// one of them there already is replaced only when the user says so, asked
// once for the chain; declined (or nobody to ask) no transform runs. The
// program's own temporary files are replaced unasked.
TEST(XSLTTransforms, FilesOfTheResultsNamesAreReplacedOnlyWhenTheUserAgrees) {
  UseEnglishCatalogue();
  tsTermbaseFixture f;
  testsupport::TempDir dir;
  const std::string copy =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"/\"><copied><xsl:value-of select=\"Lemma/@LemmaSign\"/></copied>"
      "</xsl:template></xsl:stylesheet>";
  testsupport::WriteFile(dir.file("copy.xsl"), copy);
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms",
                                   tFromUTF8(dir.file("copy.xsl") + ";" + dir.file("copy.xsl")));
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::WriteFile(dir.file("in.xml"), "<Lemma LemmaSign=\"bank\"/>");
  const std::string second = dir.file("in.xml_transformed.xml_transformed.xml");
  struct {
    const char* name;
    std::optional<bool> answer;  // none: nobody to ask
    int done;
  } cases[] = {{"declined", false, 0}, {"unattended", std::nullopt, 0}, {"agreed", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(second, "the user's own");  // only the second result's name is taken
    tcTestReporter told;
    told.yesNo = c.answer;
    EXPECT_EQ(c.done, tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(dir.file("in.xml")), told));
    if (c.done == 0) {
      EXPECT_EQ("the user's own", testsupport::ReadFile(second));
      EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("in.xml_transformed.xml"))));  // the first does not run either
      const std::vector<std::wstring> warned = told.Texts(teReportSeverity::Warning);
      ASSERT_EQ(1u, warned.size());
      EXPECT_NE(std::wstring::npos, warned[0].find(tFromUTF8(second))) << tToUTF8(warned[0]);
    } else {
      EXPECT_NE(std::string::npos, testsupport::ReadFile(second).find("<copied")) << testsupport::ReadFile(second);
      EXPECT_TRUE(told.Texts(teReportSeverity::Warning).empty());
    }
    const size_t asked = c.answer ? told.answered.size() : told.Unanswered(teReportQuestion::YesNo).size();
    EXPECT_EQ(1u, asked);
  }
  // A link that leads nowhere under the second result's name is a file of
  // that name there too: asked about, declined, nothing made where it leads.
  std::remove(second.c_str());
  std::remove(dir.file("in.xml_transformed.xml").c_str());
  const std::string nowhere = dir.file("nowhere.xml");
  ASSERT_EQ(0, ::symlink(nowhere.c_str(), second.c_str()));
  {
    tcTestReporter told;
    told.yesNo = false;
    EXPECT_EQ(0, tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(dir.file("in.xml")), told));
    EXPECT_EQ(1u, told.answered.size());
    EXPECT_FALSE(tFileExists(tFromUTF8(nowhere)));
  }
  std::remove(second.c_str());
  // A file of the private temporary folder: the results of an earlier run
  // there are the program's, replaced without a question.
  const std::wstring temp = tGetPrivateTempFolder() + L"xslt-view.xml";
  testsupport::WriteFile(tToUTF8(temp), "<Lemma LemmaSign=\"bank\"/>");
  testsupport::WriteFile(tToUTF8(temp + L"_transformed.xml"), "earlier");
  tcTestReporter quiet;
  EXPECT_EQ(2, tOptionallyDoXSLTTransforms(&f.doc, temp, quiet));
  EXPECT_TRUE(quiet.Reports().empty());
  for (const std::wstring& p : {temp, temp + L"_transformed.xml", temp + L"_transformed.xml_transformed.xml"})
    tRmFile(p);
  tcLuaTrust::SetTrustAllDocuments(false);
}

// A style sheet "copy.xsl" in dir whose result is <copied/>.
void WriteCopiedSheet(testsupport::TempDir& dir) {
  testsupport::WriteFile(dir.file("copy.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><copied/></xsl:template></xsl:stylesheet>");
}

// More results there than one: the question gives how many, the export
// beside which they are, and the first three of them by name, as the other
// questions about many files there do.
TEST(XSLTTransforms, TheQuestionNamesTheResultsThere) {
  UseEnglishCatalogue();
  tsTermbaseFixture f;
  testsupport::TempDir dir;
  WriteCopiedSheet(dir);
  const std::string sheet = dir.file("copy.xsl");
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms",
                                   tFromUTF8(sheet + ";" + sheet + ";" + sheet + ";" + sheet));
  testsupport::WriteFile(dir.file("in.xml"), "<Lemma LemmaSign=\"bank\"/>");
  const std::wstring in = tFromUTF8(dir.file("in.xml"));
  std::vector<std::wstring> results;
  for (std::wstring name = L"in.xml"; results.size() < 4;) results.push_back(name += L"_transformed.xml");
  struct {
    size_t there;
    std::wstring named;  // empty: the question for one file
  } cases[] = {
      {1, L""},
      {2, results[0] + L", " + results[1]},
      {4, results[0] + L", " + results[1] + L", " + results[2] + L", ..."},
  };
  tcLuaTrust::SetTrustAllDocuments(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.there);
    for (size_t i = 0; i < results.size(); ++i) {
      const std::string p = dir.file(tToUTF8(results[i]));
      if (i < c.there) testsupport::WriteFile(p, "the user's own");
      else std::remove(p.c_str());
    }
    tcTestReporter told;
    told.yesNo = false;
    EXPECT_EQ(0, tOptionallyDoXSLTTransforms(&f.doc, in, told));
    ASSERT_EQ(1u, told.answered.size());
    const std::wstring& asked = told.answered[0].second;
    if (c.named.empty())
      EXPECT_NE(std::wstring::npos, asked.find(tFromUTF8(dir.file(tToUTF8(results[0]))))) << tToUTF8(asked);
    else
      EXPECT_EQ(std::to_wstring(c.there) + L" files that the document's XSLT transforms write beside " + in +
                    L" are there already:\n" + c.named + L"\n\nDo you want to replace them? No runs no transform.",
                asked);
    for (size_t i = 0; i < c.there; ++i)
      EXPECT_EQ("the user's own", testsupport::ReadFile(dir.file(tToUTF8(results[i]))));
  }
  tcLuaTrust::SetTrustAllDocuments(false);
}

// Under a chosen catalogue the question and the warnings are its texts,
// the names filled in where its markers stand; one whose markers differ
// from the English text's is held back for the English one.
TEST(XSLTTransforms, QuestionAndWarningsAreTheChosenCataloguesTexts) {
  UseEnglishCatalogue();
  tsTermbaseFixture f;
  testsupport::TempDir dir;
  WriteCopiedSheet(dir);
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir.file("copy.xsl")));
  testsupport::WriteFile(dir.file("in.xml"), "<Lemma LemmaSign=\"bank\"/>");
  const std::wstring in = tFromUTF8(dir.file("in.xml")), taken = in + L"_transformed.xml";
  testsupport::WriteFile(tToUTF8(taken), "the user's own");
  testsupport::tcScopedTranslation localised({
      {"XSLT_RESULT_THERE_ALREADY", L"Die Datei %ls gibt es schon. Ersetzen?"},
      {"XSLT_NOT_RUN_RESULT_KEPT", L"Nicht auf %ls angewandt: %ls bleibt, wie sie ist."},
  });
  tcLuaTrust::SetTrustAllDocuments(true);
  tcTestReporter told;
  told.yesNo = false;
  EXPECT_EQ(0, tOptionallyDoXSLTTransforms(&f.doc, in, told));
  ASSERT_EQ(1u, told.answered.size());
  EXPECT_EQ(L"Die Datei " + taken + L" gibt es schon. Ersetzen?", told.answered[0].second);
  EXPECT_EQ(std::vector<std::wstring>{L"Nicht auf " + in + L" angewandt: " + taken + L" bleibt, wie sie ist."},
            told.Texts(teReportSeverity::Warning));
  // A number where the English text has a name: the English text shows.
  localised.Set("XSLT_NOT_RUN_RESULT_KEPT", L"%d nicht angewandt: %ls");
  tcTestReporter english;
  english.yesNo = false;
  EXPECT_EQ(0, tOptionallyDoXSLTTransforms(&f.doc, in, english));
  EXPECT_EQ(std::vector<std::wstring>{L"The document's XSLT transforms were not run on " + in + L": the file " + taken +
                                      L" is there already."},
            english.Texts(teReportSeverity::Warning));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_EQ("the user's own", testsupport::ReadFile(tToUTF8(taken)));
  UseEnglishCatalogue();
}

TEST(EntryXMLView, TransformResultsComeFirstAndAreRemoved) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("one.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:output method=\"xml\"/>"
                         "<xsl:template match=\"/\"><t><xsl:text>\t</xsl:text><h><xsl:text>  </xsl:text><xsl:value-of select=\"Lemma/@LemmaSign\"/>"
                         " &amp; \u00A9</h></t></xsl:template></xsl:stylesheet>");
  // Selects t/h, elements that only the output of one.xsl has, so text after "second:" depends on
  // the transforms being chained. The check on the order below looks for the label alone.
  testsupport::WriteFile(dir.file("two.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:output method=\"text\"/>"
                         "<xsl:template match=\"/\">second:<xsl:value-of select=\"t/h\"/></xsl:template>"
                         "</xsl:stylesheet>");
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms",
                                   tFromUTF8(dir.file("one.xsl")) + L" ; " + tFromUTF8(dir.file("two.xsl")));
  // The style sheets a document names run only while it is trusted.
  std::string untrusted;
  tGenerateEntryXMLViewTree(&f.doc, bank, untrusted);
  EXPECT_EQ(untrusted.find("XSLT("), std::string::npos) << untrusted;
  std::string html;
  tcLuaTrust::SetTrustAllDocuments(true);
  tGenerateEntryXMLViewTree(&f.doc, bank, html);
  tcLuaTrust::SetTrustAllDocuments(false);
  size_t second = html.find("<b>XSLT(2):</b><br/>second:");
  size_t first = html.find("<b>XSLT(1):</b><br/>");
  size_t raw = html.find("&lt;Lemma");
  ASSERT_NE(second, std::string::npos) << html;
  ASSERT_NE(first, std::string::npos) << html;
  // The latest result stands at the top: transform 2, then transform 1, then the entry's own XML.
  EXPECT_LT(second, first);
  EXPECT_LT(first, raw);
  // The declaration line is dropped, blanks halved, tabs removed, © and & shown as text.
  EXPECT_EQ(html.find("?xml"), std::string::npos) << html;
  // The two blanks before "bank" come out as one and the tab before <h> is gone. The ampersand is
  // already "&amp;" in the transform's result and is escaped once more, giving "&amp;amp;", so the
  // reader sees the markup as it was written.
  EXPECT_NE(html.find("&lt;t&gt;&lt;h&gt;&nbsp;bank&nbsp;&amp;amp;&nbsp;&amp;copy;&lt;/h&gt;&lt;/t&gt;<br/><br/>"),
            std::string::npos)
      << html;
  std::vector<std::wstring> left;
  // Looks for files left in the plovExport folder after both views, the untrusted and the trusted
  // one; none may remain.
  tFindAllFilesW(left, tGetPrivateTempFolder() + L"plovExport", L"*", true);
  EXPECT_TRUE(left.empty());
}

}  // namespace

#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Reporters.h"
#include "ExportFixture.h"
#include "export/ExportCSV.h"
#include "fendcore/base/Guid.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/IO.h"

#include "common/FileTargets.h"
#include "export/ExportCommon.h"
#include "export/ExportTarget.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// Records the folders it is asked to make, in order.
class tcRecordingTarget : public tcExportTargetDisk {
 public:
  // The path is recorded before the outcome is decided, so a refused folder is also the last item
  // in made.
  bool EnsureFolder(const std::wstring& folder) override {
    made.push_back(folder);
    return folder != failAt && tcExportTargetDisk::EnsureFolder(folder);
  }
  std::vector<std::wstring> made;
  std::wstring failAt;
};

TEST(ExportTarget, FoldersAreMadeOutermostFirstAndOnce) {
  testsupport::TempDir dir;
  tcRecordingTarget t;
  t.SetFolder(dir.path() + "/F");
  std::wstring F = tFromUTF8(dir.path()) + L"/F";
  ASSERT_TRUE(t.EnsureFoldersForFile(L"a/b/c.xml"));
  // The target folder's own ancestors are ensured as well.
  ASSERT_GE(t.made.size(), 3u);
  // Compares just the last three requests, because the number of ancestors before them depends on
  // where the temporary directory lies.
  std::vector<std::wstring> tail(t.made.end() - 3, t.made.end());
  EXPECT_EQ(tail, (std::vector<std::wstring>{F, F + L"/a", F + L"/a/b"}));
  EXPECT_TRUE(tFolderExists(F + L"/a/b"));
  EXPECT_FALSE(tFolderExists(F + L"/a/b/c.xml"));
  t.made.clear();
  ASSERT_TRUE(t.EnsureFoldersForFile(L"a/b/d.xml"));
  EXPECT_TRUE(t.made.empty());
  ASSERT_TRUE(t.EnsureFoldersForFile(L"plain.xml"));
  EXPECT_TRUE(t.made.empty());

  // Without a folder a bare file name makes nothing.
  tcRecordingTarget none;
  EXPECT_TRUE(none.EnsureFoldersForFile(L"x.xml"));
  EXPECT_TRUE(none.made.empty());
  EXPECT_EQ(none.GetSettings(), L"Settings:\nFolder:");

  // A folder that cannot be made stops the walk; only earlier ones count as made.
  tcRecordingTarget failing;
  failing.SetFolder(dir.path());
  failing.failAt = tFromUTF8(dir.path()) + L"/p/q";
  EXPECT_FALSE(failing.EnsureFoldersForFile(L"p/q/r/s.xml"));
  std::wstring D = tFromUTF8(dir.path());
  ASSERT_GE(failing.made.size(), 2u);
  EXPECT_EQ(failing.made.back(), D + L"/p/q");
  // The retry starts at p/q: p was ensured the first time and is not asked for again, while the
  // refused p/q is, followed by p/q/r.
  failing.made.clear();
  failing.failAt.clear();
  EXPECT_TRUE(failing.EnsureFoldersForFile(L"p/q/r/s.xml"));
  EXPECT_EQ(failing.made, (std::vector<std::wstring>{D + L"/p/q", D + L"/p/q/r"}));
}

// Staged, a target replaces nothing until the commit, which puts every file
// in place; dropped without one, it removes the files and folders it made
// and leaves the file it would have replaced as it was.
TEST(ExportTarget, StagedFilesGoInPlaceOnlyAtTheCommit) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("old.xml"), "earlier");
    {
      tcExportTargetDisk t;
      t.SetFolder(dir.path());
      t.BeginStaged();
      ASSERT_TRUE(t.EnsureFoldersForFile(L"a/b/new.xml"));
      ASSERT_TRUE(t.WriteFileInFolder("old.xml", "replaced", false));
      bool existed = false;
      ASSERT_TRUE(t.WriteNewFileInFolder("a/b/new.xml", "made", existed));
      EXPECT_EQ(testsupport::ReadFile(dir.file("old.xml")), "earlier") << "before the commit";
      std::wstring error;
      if (commit) EXPECT_TRUE(t.CommitStaged(error)) << tToUTF8(error);
    }
    EXPECT_EQ(testsupport::ReadFile(dir.file("old.xml")), commit ? "replaced" : "earlier");
    EXPECT_EQ(testsupport::FolderNames(dir.path()),
              commit ? (std::vector<std::string>{"a", "old.xml"}) : (std::vector<std::string>{"old.xml"}));
    if (commit) EXPECT_EQ(testsupport::ReadFile(dir.file("a/b/new.xml")), "made");
  }
}

// An append to a file of the target's folder stays inside it as every
// other write does: a folder of the name made a symbolic link after the
// target's look (through the seam before the write's walk) is not gone
// through, and a link at the name itself is neither read nor written
// through; each is an error of the target naming the link, and nothing
// outside changes. Without a link the old bytes and the new ones are the
// file, also in a folder of the name, and a file not there is made.
TEST(ExportTarget, AnAppendFollowsNoLinkMadeAfterTheLook) {
  struct tsCase {
    const char* what;
    const char* name;
    bool linkMeanwhile;   // sub becomes a link out once the target has looked
    const char* refusal;  // the part of the error that names why, "" when appended
  } const cases[] = {
      {"a file in a folder of the name", "sub/log.xml", false, ""},
      {"a file not there yet", "sub/new.xml", false, ""},
      {"a folder made a link meanwhile", "sub/log.xml", true, "/sub is a symbolic link"},
      {"a link at the name", "sub/linked.xml", false, "/sub/linked.xml is a symbolic link"},
  };
  testsupport::AtScopeEnd unhook([] { tSetBeforeFolderWalk(nullptr); });
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir, outside;
    const std::string sub = dir.file("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    testsupport::WriteFile(sub + "/log.xml", "<old/>");
    testsupport::WriteFile(outside.file("log.xml"), "theirs");
    testsupport::WriteFile(outside.file("linked.xml"), "theirs");
    ASSERT_EQ(::symlink(outside.file("linked.xml").c_str(), (sub + "/linked.xml").c_str()), 0);
    if (c.linkMeanwhile)
      tSetBeforeFolderWalk([&] {
        struct stat st;
        if (::lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return;
        std::filesystem::rename(sub, dir.file("moved"));
        ASSERT_EQ(::symlink(outside.path().c_str(), sub.c_str()), 0);
      });
    tcExportTargetDisk t;
    t.SetFolder(dir.path());
    const bool appended = t.WriteFileInFolder(c.name, "<more/>", true);
    tSetBeforeFolderWalk(nullptr);
    EXPECT_EQ(!*c.refusal, appended);
    if (*c.refusal) {
      ASSERT_EQ(t.GetNumErrors(), 1);
      EXPECT_EQ(t.GetError(0).rfind("Failed to create file [" + dir.file(c.name) + "]: ", 0), 0u) << t.GetError(0);
      EXPECT_NE(t.GetError(0).find(c.refusal), std::string::npos) << t.GetError(0);
    } else {
      EXPECT_EQ(t.GetNumErrors(), 0);
      const bool old = std::string(c.name) == "sub/log.xml";
      EXPECT_EQ(testsupport::ReadFile(dir.file(c.name)), old ? "<old/><more/>" : "<more/>");
    }
    EXPECT_EQ(testsupport::FolderNames(outside.path()), (std::vector<std::string>{"linked.xml", "log.xml"}));
    EXPECT_EQ(testsupport::ReadFile(outside.file("log.xml")), "theirs");
    EXPECT_EQ(testsupport::ReadFile(outside.file("linked.xml")), "theirs");
    if (c.linkMeanwhile) EXPECT_EQ(testsupport::ReadFile(dir.file("moved/log.xml")), "<old/>");
  }
}

TEST(ExportTarget, WritesCountErrorsAndDescribeTheTarget) {
  testsupport::TempDir dir;
  tcExportTargetDisk t;
  t.SetFolder(dir.path());
  EXPECT_TRUE(t.WriteFileInFolder("one.xml", "caf\xC3\xA9", false));
  EXPECT_TRUE(t.WriteFileInFolder("one.xml", "+more", true));
  EXPECT_EQ(testsupport::ReadFile(dir.file("one.xml")), "caf\xC3\xA9+more");
  EXPECT_FALSE(t.WriteFileInFolder("missing/two.xml", "x", false));
  EXPECT_FALSE(t.WriteFile("/nonexistent-folder/three.xml", "x", false));
  ASSERT_EQ(t.GetNumErrors(), 2);
  // Each with the writer's reason.
  EXPECT_EQ(t.GetError(0), "Failed to create file [" + dir.path() +
                               "/missing/two.xml]: Could not create a file in the folder: No such file or directory");
  EXPECT_EQ(t.GetError(1),
            "Failed to create file [/nonexistent-folder/three.xml]: Could not create a file in the folder: No such "
            "file or directory");
  EXPECT_EQ(t.GetSettings(), L"Settings:\nFolder:" + tFromUTF8(dir.path()));
  EXPECT_EQ(t.GetDefaultFolderStructureLua(), L"");
  // In the chosen catalogue's words.
  const testsupport::tcScopedTranslation localised("EXPORT_FILE_NOT_CREATED", L"Datei %ls nicht angelegt (%ls)");
  EXPECT_FALSE(t.WriteFile("/nonexistent-folder/four.xml", "x", false));
  ASSERT_EQ(t.GetNumErrors(), 3);
  EXPECT_EQ(t.GetError(2), "Datei /nonexistent-folder/four.xml nicht angelegt (Could not create a file in the folder: No "
                           "such file or directory)");
}

// A file of the chosen folder that is a document open in this program or in
// another is no file of the export's: written, appended or staged, it is
// refused with the reason among the target's errors and stays as it was,
// and a staged run's other files still go in place at the commit.
TEST(ExportTarget, ADocumentOpenHereOrElsewhereIsNotWritten) {
  testsupport::TempDir dir;
  tcDocumentLock here;
  testsupport::WriteFile(dir.file("here.xml"), "open here");
  ASSERT_TRUE(here.Acquire(tFromUTF8(dir.file("here.xml"))));
  testsupport::WriteFile(dir.file("elsewhere.xml"), "open elsewhere");
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(dir.file("elsewhere.xml")))),
                         "elsewhere.example\n4242\nanna\n");
  const struct {
    const char* name;
    std::string before, refusal;  // after "The file <path> is "
  } docs[] = {
      {"here.xml", "open here", "a document open in this program."},
      {"elsewhere.xml", "open elsewhere", "a document open in another program (anna on elsewhere.example"},
  };
  for (const char* way : {"written", "appended", "staged"}) {
    SCOPED_TRACE(way);
    tcExportTargetDisk t;
    t.SetFolder(dir.path());
    const bool staged = std::string(way) == "staged";
    if (staged) t.BeginStaged();
    for (const auto& d : docs) EXPECT_FALSE(t.WriteFileInFolder(d.name, "entry", std::string(way) == "appended"));
    EXPECT_TRUE(t.WriteFileInFolder("entry.xml", way, false));
    std::wstring error;
    if (staged) EXPECT_TRUE(t.CommitStaged(error)) << tToUTF8(error);
    ASSERT_EQ(t.GetNumErrors(), 2);
    for (int i = 0; i < 2; ++i) {
      const std::string path = dir.file(docs[i].name);
      EXPECT_EQ(testsupport::ReadFile(path), docs[i].before);
      // The run's own sentence: nobody chose this name, so none is asked for.
      const std::string error = t.GetError(i);
      EXPECT_EQ(0u, error.find("The file " + path + " is " + docs[i].refusal)) << error;
      const std::string tail = " The export leaves it as it is and writes the other files.";
      EXPECT_TRUE(error.size() > tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0)
          << error;
    }
    EXPECT_EQ(testsupport::ReadFile(dir.file("entry.xml")), way);
  }
}

TEST(ExportTarget, DiskTargetAsksForItsFolder) {
  tcExportTargetDisk t;
  tcServiceDoubles services;
  EXPECT_FALSE(t.ChooseTarget());  // cancelled
  services.files->answers = {L"/tmp/caf\u00E9"};
  EXPECT_TRUE(t.ChooseTarget());
  EXPECT_EQ(services.files->titles.back(), L"Choose target directory");
  EXPECT_EQ(t.GetFolder(), "/tmp/caf\xC3\xA9");
  EXPECT_FALSE(t.ChooseTarget());
  EXPECT_EQ(t.GetFolder(), "/tmp/caf\xC3\xA9");
  // The chooser's title in the chosen catalogue's words.
  testsupport::tcScopedTranslation localised("EXPORT_CHOOSE_TARGET_FOLDER", L"Zielordner w\u00E4hlen");
  services.files->answers = {L"/tmp/other"};
  EXPECT_TRUE(t.ChooseTarget());
  EXPECT_EQ(services.files->titles.back(), L"Zielordner w\u00E4hlen");

  // One kind of target: no question asked.
  tcTestReporter asked;
  tcExportTargetDisk* chosen = tChooseExportTarget(asked);
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(asked.Reports().empty());
  delete chosen;
}

// The kind is picked by its place in the list, so a label in another
// language picks the same kind as the English one.
TEST(ExportTarget, ChoiceOfKindsPicksByPlaceInAnyLanguage) {
  struct tcChoiceReporter : tcTestReporter {
    std::vector<std::wstring> shown;
    std::wstring prompt, title;
    int AskChoice(const std::wstring& text, const std::wstring& caption,
                  const std::vector<std::wstring>& choices) override {
      shown = choices;
      prompt = text;
      title = caption;
      return tcTestReporter::AskChoice(text, caption, choices);
    }
  };
  const std::vector<tsExportTargetKind> kinds = {
      {"EXPORT_TARGET_LOCAL_DISK", [] { return new tcExportTargetDisk; }},
      {"EXPORT_CHOOSE_TARGET_FOLDER", [] { return new tcExportTargetDiskTemp; }},
  };
  const testsupport::tcScopedTranslation localised({{"EXPORT_TARGET_LOCAL_DISK", L"Lokale Festplatte"},
                                                    {"EXPORT_TARGET_CHOICE_PROMPT", L"Wohin exportieren?"},
                                                    {"EXPORT_TARGET_CHOICE_TITLE", L"Ziel w\u00E4hlen"}});
  struct tsCase {
    std::optional<int> answer;
    bool made, temporary;
  };
  for (const tsCase& c : {tsCase{0, true, false}, tsCase{1, true, true}, tsCase{std::nullopt, false, false},
                          tsCase{2, false, false}}) {
    SCOPED_TRACE(c.answer ? *c.answer : -1);
    tcChoiceReporter asked;
    asked.choice = c.answer;
    std::unique_ptr<tcExportTargetDisk> chosen(tChooseExportTargetOf(kinds, asked));
    EXPECT_EQ(chosen != nullptr, c.made);
    if (chosen) EXPECT_EQ(dynamic_cast<tcExportTargetDiskTemp*>(chosen.get()) != nullptr, c.temporary);
    ASSERT_EQ(asked.shown.size(), 2u);
    EXPECT_EQ(asked.shown[0], L"Lokale Festplatte");
    EXPECT_EQ(asked.prompt, L"Wohin exportieren?");
    EXPECT_EQ(asked.title, L"Ziel w\u00E4hlen");
  }
  // The program's own list: the local disk under the translated label too.
  tcTestReporter none;
  std::unique_ptr<tcExportTargetDisk> own(tChooseExportTarget(none));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(dynamic_cast<tcExportTargetDiskTemp*>(own.get()), nullptr);
}

TEST(ExportTarget, TemporaryTargetIsPrivateAndCleansUp) {
  // Declared outside the block so that the path outlives the target, whose end is expected to
  // remove the file.
  std::wstring last;
  {
    tcExportTargetDiskTemp t;
    ASSERT_TRUE(t.ChooseTarget());
    ASSERT_TRUE(t.IsReady());
    std::wstring folder = tFromUTF8(t.GetFolder());
    EXPECT_EQ(folder.find(tGetPrivateTempFolder()), 0u);
    EXPECT_NE(folder.find(L"plovExport"), std::wstring::npos);
    ASSERT_TRUE(t.EnsureFoldersForFile(L"e.xml"));
    struct stat st;
    ASSERT_EQ(stat(tToUTF8(tGetPrivateTempFolder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else can look in

    ASSERT_TRUE(t.WriteFileInFolder("e.xml", "<a>", false));
    ASSERT_TRUE(t.WriteFileInFolder("e.xml", "</a>", true));
    // The remembered text covers the whole file: appending extends it, and the fresh write further
    // down replaces it.
    EXPECT_EQ(t.m_sLastText, "<a></a>");
    last = t.m_sLastFile;
    EXPECT_EQ(last, folder + L"/e.xml");
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(last)), "<a></a>");
    ASSERT_TRUE(t.WriteFileInFolder("e.xml", "<b/>", false));
    EXPECT_EQ(t.m_sLastText, "<b/>");
  }
  EXPECT_FALSE(tFileExists(last));
}

// Neither an export nor Save As replaces a document file open in this
// program or in another one; an export does not replace the exported
// document's own file (also reached through a link) either, while Save As
// onto it is a Save, unless another program has it open. A lock left by a
// program that is gone, and any other file, are no reason.
TEST(ExportTargetRefusal, OwnFileAndOpenDocumentsAreRefused) {
  testsupport::TempDir dir;
  const std::wstring own = tFromUTF8(dir.file("own.nomyra"));
  testsupport::WriteFile(dir.file("own.nomyra"), "the document");
  ASSERT_EQ(symlink("own.nomyra", dir.file("link.xml").c_str()), 0);
  tcDocumentLock ownLock;
  ASSERT_TRUE(ownLock.Acquire(own));
  testsupport::WriteFile(dir.file("here.nomyra"), "open here");
  tcDocumentLock here;
  ASSERT_TRUE(here.Acquire(tFromUTF8(dir.file("here.nomyra"))));
  const tsDocumentLockOwner self = tcDocumentLock::Self();
  auto lockBy = [&](const std::string& name, const std::wstring& host, long pid) {
    testsupport::WriteFile(dir.file(name), "x");
    testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(dir.file(name)))),
                           tToUTF8(host) + "\n" + std::to_string(pid) + "\nanna\n");
  };
  lockBy("elsewhere.nomyra", L"elsewhere.example", 4242);
  lockBy("stale.nomyra", self.sHost, 999999999);
  testsupport::WriteFile(dir.file("other.csv"), "x");
  const std::wstring ownFile = L"the exported document's own file.";
  const std::wstring openHere = L"a document open in this program.";
  const std::wstring openElsewhere = L"a document open in another program (anna on elsewhere.example";
  const struct {
    const char* name;
    // What the reason starts with after "The file <path> is ", per use.
    std::wstring exportRefusal, saveAsRefusal;
  } cases[] = {
      {"own.nomyra", ownFile, L""},
      {"link.xml", ownFile, L""},
      {"here.nomyra", openHere, openHere},
      {"elsewhere.nomyra", openElsewhere, openElsewhere},
      {"stale.nomyra", L"", L""},
      {"other.csv", L"", L""},
      {"new.csv", L"", L""},
  };
  for (const auto& c : cases) {
    for (const teFileTargetUse use : {teFileTargetUse::Export, teFileTargetUse::SaveAs}) {
      const bool exporting = use == teFileTargetUse::Export;
      SCOPED_TRACE(std::string(c.name) + (exporting ? " exported" : " saved as"));
      const std::wstring& refusal = exporting ? c.exportRefusal : c.saveAsRefusal;
      const std::wstring path = tFromUTF8(dir.file(c.name));
      const std::wstring why = tFileTargetRefusal(use, own, path);
      if (refusal.empty()) {
        EXPECT_EQ(why, L"") << tToUTF8(why);
      } else {
        EXPECT_EQ(why.find(L"The file " + path + L" is " + refusal), 0u) << tToUTF8(why);
        EXPECT_NE(why.find(exporting ? L"An export can't replace it" : L"Save As can't replace it"), std::wstring::npos)
            << tToUTF8(why);
      }
    }
  }
  // The document's own file while another program has it open (opened here
  // read-only): Save As onto it is refused too.
  const std::wstring held = tFromUTF8(dir.file("elsewhere.nomyra"));
  EXPECT_EQ(tFileTargetRefusal(teFileTargetUse::SaveAs, held, held).find(L"The file " + held + L" is " + openElsewhere),
            0u);
}

// The refusals and the question about files there already are the
// interface's texts: a translated catalogue speaks them, the names filled
// in, singular or plural as the files are.
TEST(ExportTargetRefusal, TheRefusalsAndTheQuestionSpeakTheCatalogue) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("own.nomyra"), "the document");
  testsupport::WriteFile(dir.file("a.html"), "x");
  testsupport::WriteFile(dir.file("b.html"), "x");
  const std::wstring own = tFromUTF8(dir.file("own.nomyra"));
  const std::wstring folder = dir.wpath();
  // Each with the markers of its English text.
  const std::pair<const char*, const wchar_t*> translated[] = {
      {"FILETARGET_EXPORT_CANT_REPLACE", L"<kein Ersetzen>"},
      {"FILETARGET_EXPORTED_DOCUMENTS_OWN", L"<eigene: %ls>"},
      {"FILETARGET_REPLACED_ONLY_WHEN_ASKED", L"<nur auf Wunsch: %ls>"},
      {"FILETARGET_REPLACE_ONE_QUESTION", L"<eine? %ls|%ls|%ls>"},
      {"FILETARGET_REPLACE_MANY_QUESTION", L"<viele? %ls|%ls|%ls|%ls>"},
      {"FILETARGET_REPLACE_ONE_REFUSED", L"<eine nicht: %ls|%ls|%ls>"},
      {"FILETARGET_REPLACE_MANY_REFUSED", L"<viele nicht: %ls|%ls|%ls|%ls>"}};
  const testsupport::tcScopedTranslation localised(translated);
  EXPECT_EQ(L"<eigene: " + own + L"> <kein Ersetzen>", tFileTargetRefusal(teFileTargetUse::Export, own, own));
  EXPECT_EQ(L"<nur auf Wunsch: " + own + L">", tUnaskedReplaceRefusal(own, false));
  const struct {
    std::vector<std::wstring> there;
    std::wstring question, refusal;
  } cases[] = {
      {{folder + L"/a.html"},
       L"<eine? The run|" + folder + L"|a.html>", L"<eine nicht: The run|" + folder + L"|a.html>"},
      {{folder + L"/a.html", folder + L"/b.html"},
       L"<viele? The run|2|" + folder + L"|a.html, b.html>",
       L"<viele nicht: The run|2|" + folder + L"|a.html, b.html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.there.size());
    tcTestReporter reporter;
    reporter.yesNo = false;
    EXPECT_FALSE(tMayReplaceFiles(c.there, L"The run", folder, false, reporter));
    ASSERT_EQ(1u, reporter.answered.size());
    EXPECT_EQ(c.question, reporter.answered[0].second);
    EXPECT_EQ(std::vector<std::wstring>{c.refusal}, reporter.Texts(teReportSeverity::Warning));
  }
}

// A file at a script's Save As is replaced only when the script asks, but
// for the document's own file in its own format, which is its Save: the
// own file in another format (a TBX saved as a Nomyra file, as TMX) would
// be replaced by another kind of file, and is asked for as any file is.
TEST(ExportTargetRefusal, AScriptsSaveAsInAnotherFormatOntoItsOwnFileIsAskedFor) {
  class tcFileIO : public tcIO {
   public:
    tcFileIO(const std::wstring& path, const tGUID& type) {
      m_sDatasource = path;
      SetDatasourceType(type);
    }
  };
  testsupport::TempDir dir;
  const std::wstring own = tFromUTF8(dir.file("terms.tbx"));
  testsupport::WriteFile(dir.file("terms.tbx"), "<martif/>");
  const tGUID tbx = tGUIDFromString(L"{0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF}"),
              native = tGUIDFromString(L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}");
  tcDocument doc;
  tcFileIO io(own, tbx);
  tcCheckoutControllerIO keeper(&doc, &io);
  const std::wstring asked = L"the file " + own + L" exists; it is replaced only when asked for (true as the replace argument)";
  const struct {
    const char* what;
    const tGUID* format;
    bool replace;
    std::wstring refusal;
  } cases[] = {
      {"in its own format: its Save", &tbx, false, L""},
      {"as a Nomyra file", &native, false, asked},
      {"as a Nomyra file, replace asked for", &native, true, L""},
      {"in no format named", nullptr, false, asked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tUnaskedReplaceRefusal(own, c.replace, tOwnDatasourceInFormat(&doc, c.format)), c.refusal);
  }
  EXPECT_EQ(tOwnDatasourceInFormat(nullptr, &tbx), L"");
}

// The CSV export's file choice refuses a document open here: the user is
// told and nothing is chosen, so the file stays as it was.
TEST(ExportTargetRefusal, TheExportChoiceTellsAndChoosesNothing) {
  tsTermbaseFixture f;
  testsupport::TempDir dir;
  const std::string file = dir.file("open.nomyra");
  testsupport::WriteFile(file, "open here");
  tcDocumentLock here;
  ASSERT_TRUE(here.Acquire(tFromUTF8(file)));
  tcServiceDoubles services;
  services.files->answers = {tFromUTF8(file)};
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
  EXPECT_FALSE(tSelectExportCSVFile(&f.doc, tMessagesReporter(), buffer.data()));
  EXPECT_EQ(std::wstring(buffer.data()), L"");
  ASSERT_EQ(services.messages->Texts().size(), 1u);
  EXPECT_NE(services.messages->Texts()[0].find(L"is a document open in this program"), std::wstring::npos);
  EXPECT_EQ(testsupport::ReadFile(file), "open here");

  // Of a document a window's IO keeps, the refusal is told in that window
  // (the IO's owner's reporter), not in the program's boxes.
  tcIO io;
  tcTestReporter window;
  io.AttachDoc(&f.doc);
  tcCheckoutController keeper(&f.doc);
  keeper.SetIO(&io);
  io.SetOwnerReporter(&window);
  services.messages->shown.clear();
  services.files->answers = {tFromUTF8(file)};
  EXPECT_FALSE(tSelectExportCSVFile(&f.doc, tMessagesReporter(), buffer.data()));
  EXPECT_TRUE(services.messages->Texts().empty());
  const std::vector<std::wstring> told = window.Texts(teReportSeverity::Error);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(L"is a document open in this program"), std::wstring::npos);
  EXPECT_EQ(testsupport::ReadFile(file), "open here");
  io.DetachDoc();
}

}  // namespace

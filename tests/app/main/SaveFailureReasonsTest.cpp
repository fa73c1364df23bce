// The saves of the program's own small files (the statistics text, the
// colour scheme, the structure file, a list's items and a label set, the
// entities, a sort method, the corpus word list, a translation catalog)
// each hand back why a file could not be written, and the message the
// window shows names the file and gives that reason, for each way a chosen
// name can fail: a folder there, a folder that is missing, a read-only
// file, a folder that can't be written to. What was at the name stays.
// None of them, nor the other writers of a file of no document the user
// names (the subtree statistics and their comma-separated copy, the
// keyboard shortcuts, the entry actions' files), replaces a document file
// open in this program or in another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/FileTargets.h"
#include "app/Options.h"
#include "app/SubtreeStats.h"
#include "common/LocaliseCatalog.h"
#include "corpus/CorpusOptions.h"
#include "docconfig/SortingConfig.h"
#include "docconfig/EntityEdit.h"
#include "docconfig/ListEdit.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/RenderFixture.h"
#include "fendcore/sort/SortFile.h"
#include "section/EntryActions.h"
#include "statistics/Statistics.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

using tWriter = std::function<bool(const std::wstring& path, std::wstring* why)>;
struct tsWriter {
  const char* what;
  tWriter write;
};

// A document's parts and the writers both tests ask, each of a part of it:
// the statistics, a list's items, a label set, the entities, a word list.
class tcDocumentWriters {
 public:
  tcDocumentWriters() {
    labels = f.doc.GetDTD()->AddLabelSet(f.posList, L"de");
    method.SetName(L"by hand");
    writers = {
        {"statistics",
         [this](const std::wstring& p, std::wstring* why) {
           return tStatsSaveText(f.doc.GetDictionary(), f.sec, true, p, reporter, why);
         }},
        {"list items",
         [this](const std::wstring& p, std::wstring* why) { return tSaveListItemsFile(f.posList, p, nullptr, why); }},
        {"labels", [this](const std::wstring& p, std::wstring* why) { return tSaveLabelsFile(labels, p, nullptr, why); }},
        {"entities",
         [this](const std::wstring& p, std::wstring* why) { return tSaveEntitiesFile(f.doc.GetDTD(), p, reporter, why); }},
        {"word list", [this](const std::wstring& p, std::wstring* why) { return tSaveWordlist(words, p, reporter, why); }},
    };
  }
  tcDocumentWriters(const tcDocumentWriters&) = delete;
  tcDocumentWriters& operator=(const tcDocumentWriters&) = delete;

  tsRenderFixture f;
  tcLabelSet* labels = nullptr;
  tcSortMethod method;
  tCorpusWordList words{{L"apple", 2}, {L"zed", 1}};
  tcTestReporter reporter;
  std::vector<tsWriter> writers;
};

TEST(SaveFailureReasons, EveryWriterTellsWhichFileAndWhy) {
  tcDocumentWriters d;
  ASSERT_NE(d.labels, nullptr);
  tsRenderFixture& f = d.f;
  tcLocalisationEngine catalog;
  catalog.SetLocString("A_KEY", L"Ouvrir");
  std::vector<tsWriter> writers = d.writers;
  writers.push_back(
      {"colours", [&](const std::wstring& p, std::wstring* why) { return tSaveColours(&f.doc, p, nullptr, why); }});
  writers.push_back({"structure", [&](const std::wstring& p, std::wstring* why) {
                       return tSaveDTDAndStylesFile(&f.doc, p, nullptr, why);
                     }});
  writers.push_back({"sort method", [&](const std::wstring& p, std::wstring* why) {
                       return tSaveSortPlugin(p, &d.method, nullptr, nullptr, why);
                     }});
  writers.push_back({"catalog", [&](const std::wstring& p, std::wstring* why) {
                       return catalog.SaveLocStrings(p, false, nullptr, why);
                     }});
  testsupport::TempDir dir;
  const std::string folder = dir.file("a folder"), readOnly = dir.file("read-only.txt"),
                    lockedFolder = dir.file("locked");
  std::filesystem::create_directory(folder);
  testsupport::WriteFile(folder + "/inside", "kept");
  testsupport::WriteFile(readOnly, "the user's");
  ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
  std::filesystem::create_directory(lockedFolder);
  ASSERT_EQ(0, chmod(lockedFolder.c_str(), 0555));
  const bool root = geteuid() == 0;  // root writes into any folder
  const struct {
    const char* what;
    std::string path;
    std::wstring reason;  // a part of the writer's reason
  } targets[] = {
      {"a folder at the name", folder, L"is a folder, not a file"},
      {"a missing folder", dir.file("no/such/folder/x.txt"), tFromUTF8(strerror(ENOENT))},
      {"a read-only file", readOnly, L"is read-only"},
      {"a folder that can't be written to", lockedFolder + "/x.txt", tFromUTF8(strerror(EACCES))},
  };
  for (const auto& t : targets) {
    if (root && t.path.rfind(lockedFolder, 0) == 0) continue;
    for (const auto& w : writers) {
      SCOPED_TRACE(std::string(w.what) + " into " + t.what);
      const std::wstring path = tFromUTF8(t.path);
      std::wstring why;
      EXPECT_FALSE(w.write(path, &why));
      EXPECT_NE(std::wstring::npos, why.find(t.reason)) << tToUTF8(why);
      const std::wstring told = tCouldNotSaveText(path, why);
      EXPECT_EQ(0u, told.find(tCouldNotSaveText(std::wstring(), std::wstring()))) << tToUTF8(told);
      EXPECT_NE(std::wstring::npos, told.find(path)) << tToUTF8(told);
      EXPECT_NE(std::wstring::npos, told.find(why)) << tToUTF8(told);
      // And nothing without a reason is told as a reason.
      EXPECT_FALSE(why.empty());
    }
  }
  EXPECT_EQ("kept", testsupport::ReadFile(folder + "/inside"));
  EXPECT_EQ("the user's", testsupport::ReadFile(readOnly));
  EXPECT_TRUE(std::filesystem::is_empty(lockedFolder));
  // The writers still write where they may, and leave no reason then.
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    std::wstring why;
    EXPECT_TRUE(w.write(tFromUTF8(dir.file(std::string(w.what) + ".out")), &why)) << tToUTF8(why);
    EXPECT_TRUE(why.empty()) << tToUTF8(why);
  }
  chmod(lockedFolder.c_str(), 0755);
}

// A file chosen for a report, a list, a settings file and the like that is
// a document open in this program (another window's, held by its lock
// here) or in another program (a live lock) is refused with the reason
// told as the failure's, replace asked for or not, and stays as it was; a
// lock whose program is gone is no reason, and so is a file beside an open
// document.
TEST(SaveFailureReasons, NoWriterReplacesADocumentOpenHereOrElsewhere) {
  tcDocumentWriters d;
  ASSERT_NE(d.labels, nullptr);
  tcInterfaceOptions shortcuts;
  tcTestReporter& reporter = d.reporter;
  tcServiceDoubles services;  // the sort method's and the entry action's failures are told there
  std::vector<tsWriter> writers = d.writers;
  const std::vector<tsWriter> more = {
      {"sort method",
       [&](const std::wstring& p, std::wstring* why) {
         const size_t told = services.messages->shown.size();
         const bool ok = tSortSaveMethodFile(&d.method, p, nullptr, reporter);
         for (size_t i = told; i < services.messages->shown.size(); ++i) *why += services.messages->shown[i].text;
         return ok;
       }},
      {"catalog",
       [&](const std::wstring& p, std::wstring* why) {
         tcLocaliseCatalog catalog;
         catalog.SetFileName(p);
         return catalog.Save(reporter, why) == tcLocaliseCatalog::SAVE_OK;
       }},
      {"subtree statistics",
       [&](const std::wstring& p, std::wstring* why) {
         return tWriteSubtreeStatsFiles(p, {}, teSubtreeStatsCopy::None, *why, reporter);
       }},
      {"subtree statistics' copy, replace agreed",
       [&](const std::wstring& p, std::wstring* why) {
         // The copy goes beside the file chosen, at the open document.
         const std::wstring chosen = p.substr(0, p.size() - 4);
         return tWriteSubtreeStatsFiles(chosen, {}, teSubtreeStatsCopy::Replace, *why, reporter);
       }},
      {"keyboard shortcuts",
       [&](const std::wstring& p, std::wstring* why) { return shortcuts.SaveKeyboardSettings(p, why); }},
      {"entry action file",
       [&](const std::wstring& p, std::wstring* why) {
         // Told through the document's reporter: here, without an IO, the messages.
         const size_t told = services.messages->shown.size();
         const bool ok = tWriteEntryActionFile(&d.f.doc, p, "1\n", L"The tag set");
         for (size_t i = told; i < services.messages->shown.size(); ++i) *why += services.messages->shown[i].text;
         return ok;
       }},
  };
  writers.insert(writers.end(), more.begin(), more.end());
  testsupport::TempDir dir;
  const std::string original = "the open document";
  const tsDocumentLockOwner self = tcDocumentLock::Self();
  const struct {
    const char* name;
    const wchar_t* refusal;  // after "The file <path> is "; null: written
  } targets[] = {
      {"here.csv", L"a document open in this program."},
      {"elsewhere.csv", L"a document open in another program (anna on elsewhere.example (process 4242))."},
      {"stale.csv", nullptr},
  };
  for (const auto& w : writers) {
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(w.what) + " onto " + t.name);
      const std::wstring path = tFromUTF8(dir.file(t.name));
      testsupport::WriteFile(dir.file(t.name), original);
      tcDocumentLock here;
      if (std::string(t.name) == "here.csv") ASSERT_TRUE(here.Acquire(path));
      const std::string lock = tToUTF8(tcDocumentLock::LockPathFor(path));
      if (std::string(t.name) == "elsewhere.csv") testsupport::WriteFile(lock, "elsewhere.example\n4242\nanna\n");
      if (std::string(t.name) == "stale.csv")
        testsupport::WriteFile(lock, tToUTF8(self.sHost) + "\n999999999\nanna\n");
      std::wstring why;
      const bool written = w.write(path, &why);
      if (t.refusal) {
        EXPECT_FALSE(written);
        EXPECT_EQ(original, testsupport::ReadFile(dir.file(t.name))) << "the open document's file was written";
        EXPECT_NE(std::wstring::npos, why.find(L"The file " + path + L" is " + t.refusal +
                                               L" It can't be replaced by this file: choose another name."))
            << tToUTF8(why);
      } else {
        EXPECT_TRUE(written) << tToUTF8(why);
        EXPECT_NE(original, testsupport::ReadFile(dir.file(t.name))) << "not written over a stale lock";
      }
      here.Release();
      tRmFile(tFromUTF8(lock));
    }
  }
  // Beside an open document is no reason.
  const std::wstring beside = tFromUTF8(dir.file("beside.txt"));
  tcDocumentLock open;
  ASSERT_TRUE(open.Acquire(tFromUTF8(dir.file("doc.nomyra"))));
  for (const auto& w : writers) {
    if (std::string(w.what).find("copy") != std::string::npos) continue;
    SCOPED_TRACE(std::string(w.what) + " beside an open document");
    std::wstring why;
    EXPECT_TRUE(w.write(beside, &why)) << tToUTF8(why);
  }
}

}  // namespace

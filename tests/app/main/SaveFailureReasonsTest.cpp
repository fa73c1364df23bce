// The saves of the program's own small files (the statistics text, the
// colour scheme, the structure file, a list's items and a label set, the
// entities, a sort method, the corpus word list, a translation catalog)
// each hand back why a file could not be written, and the message the
// window shows names the file and gives that reason, for each way a chosen
// name can fail: a folder there, a folder that is missing, a read-only
// file, a folder that can't be written to. What was at the name stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/FileTargets.h"
#include "corpus/CorpusOptions.h"
#include "docconfig/EntityEdit.h"
#include "docconfig/ListEdit.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/RenderFixture.h"
#include "fendcore/sort/SortFile.h"
#include "statistics/Statistics.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

TEST(SaveFailureReasons, EveryWriterTellsWhichFileAndWhy) {
  tsRenderFixture f;
  tcAttrList* list = f.posList;
  tcLabelSet* labels = f.doc.GetDTD()->AddLabelSet(list, L"de");
  ASSERT_NE(labels, nullptr);
  tcSortMethod method;
  method.SetName(L"by hand");
  tCorpusWordList words{{L"apple", 2}, {L"zed", 1}};
  tcLocalisationEngine catalog;
  catalog.SetLocString("A_KEY", L"Ouvrir");
  tcTestReporter reporter;
  using tWriter = std::function<bool(const std::wstring& path, std::wstring* why)>;
  const struct {
    const char* what;
    tWriter write;
  } writers[] = {
      {"statistics",
       [&](const std::wstring& p, std::wstring* why) {
         return tStatsSaveText(f.doc.GetDictionary(), f.sec, true, p, reporter, why);
       }},
      {"colours", [&](const std::wstring& p, std::wstring* why) { return tSaveColours(&f.doc, p, nullptr, why); }},
      {"structure",
       [&](const std::wstring& p, std::wstring* why) { return tSaveDTDAndStylesFile(&f.doc, p, nullptr, why); }},
      {"list items", [&](const std::wstring& p, std::wstring* why) { return tSaveListItemsFile(list, p, nullptr, why); }},
      {"labels", [&](const std::wstring& p, std::wstring* why) { return tSaveLabelsFile(labels, p, nullptr, why); }},
      {"entities",
       [&](const std::wstring& p, std::wstring* why) { return tSaveEntitiesFile(f.doc.GetDTD(), p, reporter, why); }},
      {"sort method",
       [&](const std::wstring& p, std::wstring* why) { return tSaveSortPlugin(p, &method, nullptr, nullptr, why); }},
      {"word list", [&](const std::wstring& p, std::wstring* why) { return tSaveWordlist(words, p, reporter, why); }},
      {"catalog", [&](const std::wstring& p, std::wstring* why) { return catalog.SaveLocStrings(p, false, nullptr, why); }},
  };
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

}  // namespace

// Every interface-text key the program's sources name has an English text in
// the shipped catalog, so no raw key ever reaches the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"

namespace {

namespace fs = std::filesystem;

// Key-shaped literals that are not interface texts: environment variables,
// key names, usage-log command names, log-file stems and SQL words.
bool NotAnInterfaceText(const std::string& s) {
  if (s == "CURRENT_TIMESTAMP") return true;
  static const char* const kPrefixes[] = {"NOMYRA_", "XDG_", "NUMPAD_", "TAG_ALLSECTIONS_", "TAG_CURRENTSECTION_",
                                          "USAGELOG"};
  for (const char* p : kPrefixes)
    if (s.rfind(p, 0) == 0) return true;
  return false;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every key-shaped string literal ("ABC_DEF", L"ABC_DEF") of the program's
// sources, with the first file that names it; menu items built from a key
// also need the key + "2" (their help text).
std::map<std::string, std::string> KeysInSources() {
  const fs::path root(NOMYRA_SOURCE_DIR);
  const std::set<std::string> skip = {"tests", "bench", "build", "Data", "docs", "scripts", "cmake", ".git", ".ci"};
  const std::regex literal("L?\"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)\"");
  const std::regex menuItem("\\b(?:Item|Check)\\([A-Za-z_]+, [A-Za-z0-9_+ ]+, \"([A-Z0-9_]+)\"|\\bTr2\\(\"([A-Z0-9_]+)\"\\)");
  std::map<std::string, std::string> keys;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || skip.count(top.path().filename().string())) continue;
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = f.path().extension().string();
      if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string text = ReadAll(f.path());
      const std::string where = fs::relative(f.path(), root).string();
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
        if (!NotAnInterfaceText((*it)[1])) keys.emplace((*it)[1], where);
      for (std::sregex_iterator it(text.begin(), text.end(), menuItem), end; it != end; ++it)
        keys.emplace(std::string((*it)[1].matched ? (*it)[1] : (*it)[2]) + "2", where);
    }
  }
  return keys;
}

TEST(CatalogCoverage, EveryKeyInTheSourcesHasAnEnglishText) {
  tcLocalisationEngine engine;
  const std::string catalog = std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Languages/English.lang";
  ASSERT_TRUE(engine.LoadLocStrings(tFromUTF8(catalog), true, true)) << catalog;
  std::set<std::string> english;
  for (const tsLocEntry& e : engine.GetEntries())
    if (!e.english.empty()) english.insert(e.key);

  const std::map<std::string, std::string> keys = KeysInSources();
  // The scan must find the keys it is meant to find, or it proves nothing.
  ASSERT_GT(keys.size(), 300u);
  for (const char* known : {"MENU_FILE_SAVE", "DOC_WINDOWTITLE_UNTITLED", "ABOUT_TITLE", "MENU_FILE_SAVE2"})
    EXPECT_TRUE(keys.count(known)) << known;

  std::string missing;
  for (const auto& k : keys)
    if (!english.count(k.first)) missing += "\n  " + k.first + " (" + k.second + ")";
  EXPECT_TRUE(missing.empty()) << "keys without an English text in " << catalog << ":" << missing;
}

}  // namespace

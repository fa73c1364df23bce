// Every interface-text key the program's sources name has an English text in
// the shipped catalog, so no raw key ever reaches the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Key-shaped literals that are not interface texts: environment variables,
// key names, usage-log command names, log-file stems, SQL words and ODBC
// drivers' connection attributes.
bool NotAnInterfaceText(const std::string& s) {
  for (const char* word : {"CURRENT_TIMESTAMP", "READ_TIMEOUT", "WRITE_TIMEOUT", "CONN_TIMEOUT", "USE_MYCNF"})
    if (s == word) return true;
  // Environment variables (the program's, the desktop's and the office runtime's) are names, not texts.
  static const char* const kPrefixes[] = {"NOMYRA_", "XDG_", "DBUS_", "GDK_", "GTK_", "URE_", "NUMPAD_",
                                          "TAG_ALLSECTIONS_", "TAG_CURRENTSECTION_", "USAGELOG", "ODBCTIMING"};
  for (const char* p : kPrefixes)
    if (s.rfind(p, 0) == 0) return true;
  return false;
}

// The program's own sources (.cpp, .h) relative to root, outside the
// folders that hold no program code. Those git tracks when root is a
// checkout, so build folders and other untracked files are never read;
// else a walk of the tree that leaves out build folders.
std::vector<std::string> ProgramSources(const fs::path& root) {
  const std::set<std::string> skip = {"tests", "bench", "Data", "docs", "scripts", "cmake"};
  auto wanted = [&](const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    const size_t slash = path.find('/');
    return (ext == ".cpp" || ext == ".h") && slash != std::string::npos && !skip.count(path.substr(0, slash));
  };
  std::vector<std::string> files;
  if (fs::exists(root / ".git")) {
    const std::string command = "git -C '" + root.string() + "' ls-files -z -- '*.cpp' '*.h' 2>/dev/null";
    if (FILE* git = popen(command.c_str(), "r")) {
      std::string path;
      for (int c; (c = fgetc(git)) != EOF;) {
        if (c != 0) {
          path += static_cast<char>(c);
          continue;
        }
        if (wanted(path)) files.push_back(path);
        path.clear();
      }
      if (pclose(git) == 0 && !files.empty()) return files;
      files.clear();
    }
  }
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name[0] == '.' || name.rfind("build", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string path = fs::relative(it->path(), root).string();
    if (it->is_regular_file() && wanted(path)) files.push_back(path);
  }
  return files;
}

// Every key-shaped string literal ("ABC_DEF", L"ABC_DEF") of the program's
// sources, with the first file that names it; menu items built from a key
// also need the key + "2" (their help text).
std::map<std::string, std::string> KeysInSources() {
  const fs::path root(NOMYRA_SOURCE_DIR);
  const std::regex literal("L?\"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)\"");
  // A command's label key gives its help too: the key with "2".
  const std::regex menuItem(
      "\\b(?:Item|Check)\\([A-Za-z_]+, [A-Za-z0-9_+ ]+, \"([A-Z0-9_]+)\"|\\bTr2\\(\"([A-Z0-9_]+)\"\\)|\\.Label\\(\"([A-Z0-9_]+)\"\\)");
  // The words of page links ("plov://FILTER_CHILD:...") are key-shaped but
  // are a link language, not texts: the dispatchers' tables list them (the
  // section window's).
  std::set<std::string> linkWords;
  {
    const std::string table = testsupport::ReadFile((root / "section/LinkWords.cpp").string());
    const std::regex row("\\{LINK_[A-Z0-9_]+, L\"([A-Z][A-Z0-9_]*)");
    for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) linkWords.insert((*it)[1]);
    // The words the pages' links are declared with in the command registry:
    // `.Link(page, L"WORD")`, or a table's row pairing a word with its command's
    // name ({L"WORD", "page.command"} or {"page.command", L"WORD"}).
    const std::regex declared(
        "\\.Link\\([^,()]+, L\"([A-Z][A-Z0-9_]*)\"\\)|\\{L\"([A-Z][A-Z0-9_]*)\", \"[a-z_]+\\.[a-z_.]+\"|"
        "\\{\"[a-z_]+\\.[a-z_.]+\", L\"([A-Z][A-Z0-9_]*)\"");
    for (const std::string& where : ProgramSources(root)) {
      const std::string text = testsupport::ReadFile((root / where).string());
      for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it)
        for (int g = 1; g <= 3; ++g)
          if ((*it)[g].matched) linkWords.insert((*it)[g]);
    }
  }
  auto isLinkWord = [&](const std::string& s) {
    for (const std::string& w : linkWords)
      if (s == w || (w.find('_') != std::string::npos && s.rfind(w + "_", 0) == 0)) return true;
    return false;
  };
  // A literal handed straight to a lookup is a key whatever its shape
  // (lower case, one word), in every folder, the core's lowest folder's
  // lookup too: unknown, it would show as it stands in every language.
  const std::regex lookup(
      "\\b(?:Tr|TrFill|TrPlatform|TrHtml|FindTranslation|FindEnglish|tLocLabel|tCatalogueText)\\(\\s*L?\"([^\"\\\\]*)\"");
  std::map<std::string, std::string> keys;
  for (const std::string& where : ProgramSources(root)) {
    const std::string text = testsupport::ReadFile((root / where).string());
    for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it)
      keys.emplace((*it)[1], where);
  }
  for (const std::string& where : ProgramSources(root)) {
    // The stress tester's names (its actions, the commands and links it
    // sends) are a vocabulary of its log and configuration file, not texts.
    if (where.rfind("stresstest/", 0) == 0) continue;
    const std::string text = testsupport::ReadFile((root / where).string());
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
      if (!NotAnInterfaceText((*it)[1]) && !isLinkWord((*it)[1])) keys.emplace((*it)[1], where);
    for (std::sregex_iterator it(text.begin(), text.end(), menuItem), end; it != end; ++it)
      keys.emplace(std::string((*it)[1].matched ? (*it)[1] : (*it)[2].matched ? (*it)[2] : (*it)[3]) + "2", where);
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
  // The windows' keys and the core's, its lowest folder's (through
  // tCatalogueText) and those of its tables of keys too.
  for (const char* known : {"MENU_FILE_SAVE", "DOC_WINDOWTITLE_UNTITLED", "ABOUT_TITLE", "MENU_FILE_SAVE2", "CDATA",
                            "FILE_IS_NO_FILE", "REGEX_INVALID", "XML_ERROR_BAD_TAG_FIX", "NUMBERING_ROMANL_ABOUT"})
    EXPECT_TRUE(keys.count(known)) << known;
  for (const char* linkWord : {"COMMANDS_HEX", "FILTER_CHILD", "FILTER_CHILD_PATTERN_SUB", "STATS_LUA",
                               "SHOW_CHILD_VALUES_BETWEEN"})
    EXPECT_FALSE(keys.count(linkWord)) << linkWord;

  std::string missing;
  for (const auto& k : keys)
    if (!english.count(k.first)) missing += "\n  " + k.first + " (" + k.second + ")";
  EXPECT_TRUE(missing.empty()) << "keys without an English text in " << catalog << ":" << missing;
}

// Every line of the shipped catalog is a comment, blank, or a key, a tab
// and its text, each key once: a text's line end written as a real one
// (not as \n) would leave a line the engine takes for a key of its own and
// cut the text short.
TEST(CatalogCoverage, EveryLineIsAKeyATabAndItsText) {
  const std::string catalog = std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Languages/English.lang";
  const std::string text = testsupport::ReadFile(catalog);
  ASSERT_FALSE(text.empty()) << catalog;
  const std::regex line("[A-Za-z0-9_.]+\t.*");
  std::set<std::string> seen;
  std::string bad;
  size_t number = 0, start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (l.empty() || l[0] == '#') continue;
    if (!std::regex_match(l, line))
      bad += "\n  line " + std::to_string(number) + ": " + l.substr(0, 60);
    else if (!seen.insert(l.substr(0, l.find('\t'))).second)
      bad += "\n  line " + std::to_string(number) + ": a key given again: " + l.substr(0, l.find('\t'));
  }
  EXPECT_GT(seen.size(), 1000u);
  EXPECT_TRUE(bad.empty()) << catalog << ":" << bad;
}

}  // namespace

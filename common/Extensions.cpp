/*
 * Builds the extensions page and copies dictionaries into the "Spell" folder. The page function
 * without arguments collects the running program's checkers and tools and hands them to the other,
 * which writes the HTML from its parameters. tInstallExtensions takes the files one by one through
 * an extension check, a question about a differing installed file, and the copy, so a file that
 * fails does not stop the rest. Two small lookups find the corpus tool and the web page's address.
 */
#include "common/Extensions.h"

#include "common/HtmlPages.h"
#include "common/Http.h"
#include "common/PageHeader.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/ExternalTools.h"
#include "fendcore/spell/Spellchecker.h"

namespace {

// fmt must hold all three placeholders: a missing one makes find return npos, and replace then
// throws std::out_of_range.
std::string Printf(const char* fmt, int n, const std::string& a, const std::string& b) {
  std::string out = fmt;
  // The formats here hold "%d" then two "%s".
  out.replace(out.find("%d"), 2, std::to_string(n));
  // The second search starts behind the inserted text, so a "%s" inside a is left alone. For "1.
  // %s : %s" and a = "en", at is 3, the search resumes at 5 and finds the second placeholder at 8.
  size_t at = out.find("%s");
  out.replace(at, 2, a);
  out.replace(out.find("%s", at + a.size()), 2, b);
  return out;
}
}  // namespace

std::string tExtensionsPageHTML(const std::vector<std::pair<std::wstring, std::wstring>>& loaded,
                                const std::map<std::wstring, std::wstring>& installed,
                                const std::map<std::wstring, std::wstring>& tools) {
  std::string page;
  tHTMLPageHeader(page, "-", false, "style=\"font-family: Arial,Verdana;font-size:1em\"", "000000",
                            "FFFFFF", nullptr, nullptr, nullptr);
  page += "<b>Number of spellcheckers loaded:</b> " + std::to_string(loaded.size()) + "<br>";
  int n = 0;
  for (const auto& c : loaded) page += Printf("%d. %s : %s", ++n, tEscapeHTMLUTF8(c.first), tEscapeHTMLUTF8(c.second)) + "<br>";
  page += "<br><b>Number of spellcheckers installed:</b> " + std::to_string(installed.size()) + "<br>";
  n = 0;
  for (const auto& c : installed) page += Printf("%d. <b>%s</b> : %s", ++n, tEscapeHTMLUTF8(c.first), tEscapeHTMLUTF8(c.second)) + "<br>";
  kwLog(L"External tools");
  page += "<h2>Optional External Tools</h2><p>";
  for (const auto& t : tools) page += "<b>" + tEscapeHTMLUTF8(t.first) + "</b> : " + tEscapeHTMLUTF8(t.second) + "<br>";
  page += "</p></body></html>";
  return page;
}

std::string tExtensionsPageHTML() {
  std::vector<std::pair<std::wstring, std::wstring>> loaded;
  // A checker entry with a null pointer is still listed and counted, with an empty language.
  for (const auto& c : g_CheckerManager.GetCheckers())
    loaded.emplace_back(c.first, c.second ? c.second->GetLang() : std::wstring());
  return tExtensionsPageHTML(loaded, g_CheckerManager.GetInstalledCheckers(), g_ExternalTools);
}

std::vector<std::wstring> tInstallExtensions(const std::wstring& pluginsFolder, const std::vector<std::wstring>& files,
                                             std::vector<std::wstring>* failed,
                                             const std::function<bool(const std::wstring& name)>& replace) {
  tcDebugInfo scope("tInstallExtensions");
  std::vector<std::wstring> names;
  const std::wstring spell = tPathCombine(pluginsFolder, L"Spell");
  for (const std::wstring& file : files) {
    // Lower-cased for the comparison below, so "EN.DIC" is accepted as well.
    const std::wstring ext = tMakeLower(tFilenameGetExt(file));
    // Either separator ends the folder part: "dicts\en.aff" and "dicts/en.aff" both give "en.aff".
    // A path without a separator is the name itself.
    const size_t slash = file.find_last_of(L"/\\");
    const std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
    if (ext != L"aff" && ext != L"dic") {
      kwLog(L"tInstallExtensions: not an extension file: \"%ls\"", file.c_str());
      if (failed) failed->push_back(file + L": " + loc::Tr("EXTENSION_NOT_A_DICTIONARY"));
      continue;
    }
    const std::wstring target = tPathCombine(spell, name);
    // Remembered from before the question, since it also decides below whether the copy must find
    // the name still free.
    const bool there = tFileExists(target);
    // The tests run from left to right, so the user is asked last, and only about an existing file
    // whose content differs. An identical file is copied again without a question and counts as
    // installed.
    if (replace && there && !tFilesHaveSameContent(file, target) && !replace(name)) {
      kwLog(L"tInstallExtensions: kept the installed \"%ls\"", target.c_str());
      continue;
    }
    // Asked about what was there: a dictionary installed meanwhile under a
    // name that was free is kept.
    tcNewFileOnly fresh(replace && !there ? target : std::wstring());
    // Preset for the folder failure: when the folder cannot be made, || skips the copy and this
    // text is what gets reported.
    std::wstring why = loc::TrFill("EXTENSION_FOLDER_NOT_MADE", {spell});
    if (!tEnsureFolderTreeExists(spell) || !tCopyFileAtomically(file, target, why)) {
      // A refusal because the name was taken meanwhile gets its own text in place of whatever the
      // copy left in why.
      if (fresh.Refused()) why = loc::Tr("EXTENSION_INSTALLED_MEANWHILE");
      kwLogError(L"tInstallExtensions: could not install \"%ls\": %ls", file.c_str(), why.c_str());
      if (failed) failed->push_back(file + L": " + why);
      continue;
    }
    names.push_back(name);
  }
  return names;
}

std::wstring FindPath_Sarvio(const std::wstring& appFolder) {
  tcDebugInfo scope("FindPath_Sarvio");
  // Order matters: a file next to the application wins over one in the sibling folder.
  for (const wchar_t* rel : {L"Sarvio", L"../Sarvio/Sarvio"}) {
    std::wstring candidate = tPathCombine(appFolder, rel);
    if (tFileExists(candidate)) return candidate;
  }
  return std::wstring();
}

std::wstring FindPath_Sarvio() { return FindPath_Sarvio(g_AppFolders.sAppPath); }

std::wstring tExtensionsPageAddress() { return tGetEndpointSetting(L"Extensions", L"Tools_GetExtensions"); }

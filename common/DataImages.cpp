/*
 * Finds the file to show for a picture, falling back to an icon theme on disk. A request tries the
 * picture's own path first; failing that, its lower-cased base name is turned into an icon name by
 * a fixed table and searched for under the theme folder. Search results, misses included, stay in
 * a map under the same mutex as the theme folder, so a change of folder and the clearing of old
 * results happen as one step.
 */
#include "common/DataImages.h"

#include <wx/filename.h>

#include <cwctype>
#include <map>
#include <mutex>

#include "fendcore/base/Files.h"

namespace {

// Reached only with g_FoundMutex held, since the reference returned is read and written without a
// lock of its own.
std::wstring& ThemeFolder() {
  static std::wstring folder = L"/usr/share/icons/Adwaita";
  return folder;
}

// Picture name (lower case, no folder or extension) -> freedesktop icon name.
const std::map<std::wstring, std::wstring>& Meanings() {
  // Keys must be lower case, because the lookup lower-cases the name first and a key with a
  // capital would never match.
  static const std::map<std::wstring, std::wstring> table = {
      {L"new window", L"document-new"},
      {L"newentry", L"document-new"},
      {L"project_open", L"document-open"},
      {L"opendocument", L"document-open"},
      {L"help", L"help-browser"},
      {L"help_32x32", L"help-browser"},
      {L"info", L"dialog-information"},
      {L"info32", L"dialog-information"},
      {L"samples", L"folder"},
      {L"video", L"video-x-generic"},
      {L"agt_support", L"help-faq"},
      {L"checkforupdates", L"software-update-available"},
      {L"whatsnew", L"starred"},
      {L"multidocument", L"edit-find"},
      {L"searchicon", L"edit-find"},
      {L"sarvio", L"accessories-dictionary"},
      {L"tag", L"bookmark-new"},
      {L"filter", L"edit-find"},
      {L"next", L"go-next"},
      {L"previous", L"go-previous"},
      {L"first", L"go-first"},
      {L"last", L"go-last"},
      {L"columns", L"view-dual"},
      {L"fullscreen", L"view-fullscreen"},
      {L"users", L"system-users"},
      {L"edit_user", L"system-users"},
      {L"useradd", L"list-add"},
      {L"useredit", L"document-properties"},
      {L"userdelete", L"list-remove"},
      {L"userpurge", L"user-trash"},
      {L"userpassword", L"dialog-password"},
      {L"password", L"dialog-password"},
      {L"database", L"drive-harddisk"},
      {L"options", L"preferences-system"},
      {L"optionsgeneral", L"preferences-system"},
      {L"optionskeyboardshortcuts", L"input-keyboard"},
      {L"optionsfonts", L"preferences-desktop-font"},
      {L"optionsproperties", L"document-properties"},
      {L"treeconfig", L"preferences-system"},
      {L"f1config", L"preferences-system"},
      {L"character", L"accessories-character-map"},
      {L"up", L"go-up"},
      {L"down", L"go-down"},
      {L"dustbin", L"user-trash"},
      {L"checkedin", L"emblem-default"},
      {L"checkedoutself", L"document-edit"},
      {L"checkedoutother", L"changes-prevent"},
  };
  return table;
}

// The theme's file for an icon name, "" when it has none.
std::wstring FindThemeIcon(const std::wstring& iconName) {
  // A miss tries every place: 2 sizes x 9 contexts, then 9 scalable files, 27 file checks in all.
  static const wchar_t* const kContexts[] = {L"legacy", L"actions", L"apps", L"categories", L"devices",
                                             L"emblems", L"mimetypes", L"places", L"status"};
  // Size is the outer loop, so a 48x48 file in the last context wins over a 32x32 one in the
  // first.
  for (const wchar_t* size : {L"48x48", L"32x32"})
    for (const wchar_t* context : kContexts) {
      const std::wstring path = ThemeFolder() + L"/" + size + L"/" + context + L"/" + iconName + L".png";
      if (tFileExists(path)) return path;
    }
  for (const wchar_t* context : kContexts) {
    const std::wstring path = ThemeFolder() + L"/scalable/" + context + L"/" + iconName + L"-symbolic.svg";
    if (tFileExists(path)) return path;
  }
  return L"";
}

// Icon name -> the file found (or ""): pages rebuilt often look each up once.
std::mutex g_FoundMutex;
// An empty value is a remembered miss: an icon installed later is not seen until the theme folder
// is set again.
std::map<std::wstring, std::wstring> g_Found;

}  // namespace

void tSetIconThemeFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_FoundMutex);
  ThemeFolder() = folder;
  // The kept paths lie under the former folder, so they must go with it.
  g_Found.clear();
}

std::wstring tThemeIconFile(const std::wstring& iconName) {
  // A slash could lead the path out of the context folders.
  if (iconName.empty() || iconName.find(L'/') != std::wstring::npos) return L"";
  // Held through the disk search too, so FindThemeIcon must not lock it again: std::mutex is not
  // recursive.
  std::lock_guard<std::mutex> lock(g_FoundMutex);
  const auto it = g_Found.find(iconName);
  if (it != g_Found.end()) return it->second;
  return g_Found[iconName] = FindThemeIcon(iconName);
}

std::wstring tDataImageFile(const std::wstring& dataFolder, const std::wstring& relative) {
  const std::wstring own = tPathCombine(dataFolder, relative);
  if (tFileExists(own)) return own;
  // "Images/Menu/Help.png" gives "Help", then "help", which the table maps to "help-browser".
  std::wstring name = wxFileName(relative).GetName().ToStdWstring();
  for (wchar_t& c : name) c = (wchar_t)std::towlower(c);
  const auto it = Meanings().find(name);
  return it == Meanings().end() ? L"" : tThemeIconFile(it->second);
}

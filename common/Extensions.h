#pragma once
// Extensions: the page listing the loaded and installed spell checkers and
// the optional external tools found, installing extension files into the
// user's Plugins folder, and finding the corpus tool's executable.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The extensions page (UTF-8): loaded checkers as (name, language), installed
// checkers as name -> text, external tools as name -> path. Every text is
// HTML-escaped.
std::string tExtensionsPageHTML(const std::vector<std::pair<std::wstring, std::wstring>>& loaded,
                                const std::map<std::wstring, std::wstring>& installed,
                                const std::map<std::wstring, std::wstring>& tools);
// The same from the running checker manager and external tools.
std::string tExtensionsPageHTML();

// Installs extension files into the Plugins folder: spell-checker
// dictionaries (".aff" and ".dic") go into its "Spell" folder, which is
// created when missing. Other files are not installed: failed, when given,
// gets "<file>: not a spell-checker dictionary (.aff or .dic)" for each. A
// dictionary installed already with other content is replaced only when
// replace, asked with its name, says so (without replace it is replaced),
// and then whole or not at all; one the user keeps is not in the answer.
// With replace, one installed by another program at a name that was free
// while the copy was written is kept, and failed says so.
// Returns the names of the files installed; failed gets "<file>: <why>" for
// each dictionary that could not be installed.
std::vector<std::wstring> tInstallExtensions(const std::wstring& pluginsFolder, const std::vector<std::wstring>& files,
                                             std::vector<std::wstring>* failed = nullptr,
                                             const std::function<bool(const std::wstring& name)>& replace = {});

// The corpus tool next to the application, else in the sibling folder
// "../Sarvio"; "" when neither exists.
std::wstring FindPath_Sarvio(const std::wstring& appFolder);
std::wstring FindPath_Sarvio();

// The address of the extensions web page (setting "/Network/Endpoints"
// "Extensions", empty by default).
std::wstring tExtensionsPageAddress();

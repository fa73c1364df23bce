#pragma once
// The Help menu's operations and pages: the maker's web pages (addresses
// are settings in "/Network/Endpoints", empty by default: an unset page is
// not opened), the local user guide, the check-for-updates address, the
// help window's place, and the replace-as-you-type reference table.
#include <string>
#include <vector>

#include "section/SectionLayout.h"  // tsRect

struct RAYTEntry;

// Setting keys of the maker's pages.
extern const wchar_t* const kHelpPageFAQ;           // "FAQ"
extern const wchar_t* const kHelpPageVideos;        // "HelpVideos"
extern const wchar_t* const kHelpPageSupport;       // "Support"
extern const wchar_t* const kHelpPageWebsite;       // "Website"
extern const wchar_t* const kHelpPageUpdates;       // "CheckForUpdatesPage"
extern const wchar_t* const kHelpPageChangeLog;     // "ChangeLog"
extern const wchar_t* const kHelpPageAIArticle;     // "AIArticle"
extern const wchar_t* const kHelpPageLua;           // "LuaScripting"
extern const wchar_t* const kHelpPageLuaSamples;    // "LuaSamples"

// The address of a maker page ("" when unset).
std::wstring tHelpPageAddress(const wchar_t* key);

// The user guide, relative to the application folder.
extern const wchar_t* const kUserGuidePath;  // "Documentation/Plov Suite User Guide.pdf"

// Each records "cmd," and its name in the usage log, then opens its page
// with the system's viewer or browser.
void tOnUserGuide();
void tOnFAQ();
void tOnHelpVideos();
void tOnSupport();
// Opens a maker page by setting key; false when the address is unset.
bool tOpenHelpPage(const wchar_t* key);

// The application name sent by Check for updates: the application property
// "BrowserCheckForUpdatesName" (default "UNKNOWN"), "_" and the major
// version.
std::wstring tCheckForUpdatesName(const std::wstring& property, int majorVersion);
// base?app=<name>&v1=..&v2=..&v3=..&v4=.. from the "."-separated version
// text; missing parts are "0".
std::wstring tCheckForUpdatesURL(const std::wstring& base, const std::wstring& name, const std::wstring& version);

// The help window's place for a main window of that size: each side raised
// to at least 200, then (w/2 + 10, h/2 - 40) with size (w/2 - 20, h/2 + 20).
tsRect tHelpWindowRect(int frameWidth, int frameHeight);

// What the help window loads for a topic: an http(s) or file address, or
// an existing local file, as it is; else "Help/<topic>.html" of the data
// folder when that exists; else "" (the window then says there is no page).
std::wstring tHelpTopicTarget(const std::wstring& topic, const std::wstring& dataPath);
// The page shown for a topic without a help page.
std::string tNoHelpPage(const std::wstring& topic);

// The replace-as-you-type reference table (UTF-8): one row per entry in
// list order, a group row each time the group changes. faces is the font
// list; printHint adds the line about printing (the web view can print).
// Without entries the page says so, and names ownFolder, the folder of the
// user's own list files.
std::string tRAYTHelpPage(const std::vector<RAYTEntry>& entries, const std::wstring& appName,
                          const std::wstring& faces, bool printHint, const std::wstring& ownFolder);

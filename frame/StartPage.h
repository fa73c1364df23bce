#pragma once
// The start page shown while no document is open: the page text for each
// tab and the handling of its links. The panel that shows it (CStartPage)
// gathers the facts below and carries out the actions; everything here runs
// without a display.
#include <functional>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/base/Guid.h"

class tcBackupManager;

// The tabs, by selected page index.
enum teStartPageTab {
  START_TASKS = 0,
  START_SAMPLES = 1,
  START_BACKUPS = 2,
  START_EXTENSIONS = 3,
  START_HELP = 4,
};

// Most recent documents listed on the Tasks tab.
constexpr int kStartPageRecentRows = 12;

// One IO type that can open documents: display name and GUID.
struct tsStartPageOpenType {
  std::wstring sName;
  tGUID guid;
};

// One web item of the Help tab; the item is left out while its address is
// not set. It shows the label and help of the main window's command that
// opens the same page where one does (command), else the catalogue text of
// labelKey, with the key's "2" text as its help.
struct tsStartPageWebItem {
  std::wstring sAddress;
  std::string labelKey;
  std::string command;
};

// Everything the page shows besides localised texts.
struct tsStartPageData {
  int nSelected = START_TASKS;
  std::wstring sDataPath;     // data folder, ends with "/"
  std::wstring sAppDataPath;  // product data folder, ends with "/"
  // The IO types whose flags allow opening, in registry order.
  std::vector<tsStartPageOpenType> openTypes;
  // The recent-documents entries ("IO tag|data source"), most recent first.
  std::vector<std::wstring> recent;
  // Sample documents (full paths), in the order found.
  std::vector<std::wstring> samples;
  // The Backups tab's body (built by the backups manager).
  std::string sBackupsPage;
  // The change log, home page, AI article, Lua page and Lua samples.
  std::vector<tsStartPageWebItem> webItems;
};

// The whole page (UTF-8) for the selected tab. Each link shows the label
// and help of the command it runs, as the registry declares them (the main
// window's for its commands, the page's own for its words); a command the
// registry does not declare gets no link.
std::string tStartPageHTML(const tsStartPageData& data, const tcCommandRegistry& commands);

// The start page's link words.
extern const wchar_t* const kLinkNew;              // "plov://NEW/"
extern const wchar_t* const kLinkCallInterface;    // "plov://CALLMETHOD_NAMED_INTERFACE/"
extern const wchar_t* const kLinkUICommand;        // "plov://UI_CMD": a stored page's, by number
extern const wchar_t* const kLinkOpenType;         // "plov://OPEN/"
extern const wchar_t* const kLinkOpenRecent;       // "plov://OPEN_RECENT/"

// A recent-documents entry as written into a link: every "|\\" (a network
// path after the bar) becomes "|smb:\\".
std::wstring tRecentEntryForLink(const std::wstring& entry);
// The entry a link hands back: "%20" -> " ", "%7C" -> "|", "smb://" -> "\\",
// "smb:\\" -> "\\", in that order.
std::wstring tDecodeDocumentLink(const std::wstring& text);

// The GUID of 32 upper-case hex digits (as tGUIDToHex writes them). Any
// other length is a programming error: reported, and the null GUID returned.
tGUID tHexToGUID(const std::wstring& text);

// The sample documents: "*.zvdict", then "*.nomyra", then "*.dorvik" files
// of "Projects/Samples" under each folder in turn.
std::vector<std::wstring> tFindSampleDocuments(const std::vector<std::wstring>& folders);

// What the start page's links do; the panel fills these in.
struct tsStartPageActions {
  std::function<bool(const std::wstring& link)> commonLink;  // the links every HTML view knows
  std::function<void(const std::string& name)> runCommand;   // a command of the main window, by name
  std::function<void(int number)> runStored;                 // the command a stored number names
  std::function<void(const std::string& iface, const std::string& method)> callInterface;
  std::function<void(const tGUID& type)> openType;           // File > Open for the IO type
  std::function<void(const std::wstring& entry)> openRecent; // open and add to the recent documents
  std::function<void()> userGuide, faq, videos, support;
  std::function<void(const std::wstring& url)> openBrowser;
};

// The start page as what its links' commands act on: the tab it shows,
// whether it must be built again, what its links do and its Backups tab.
class tcStartPageLinks : public tiCommandTarget {
 public:
  tcStartPageLinks(int& selected, bool& rebuild, const tsStartPageActions& actions, tcBackupManager& backups)
      : selected(selected), rebuild(rebuild), actions(actions), backups(backups) {}
  tiCommandTarget* OwningWindow() override { return nullptr; }
  void Select(int tab) {
    selected = tab;
    rebuild = true;
  }

  int& selected;
  bool& rebuild;
  const tsStartPageActions& actions;
  tcBackupManager& backups;
};

// Declares the commands of the start page's links, each under the link's
// word (once): they run on a start page (tcStartPageLinks) alone.
void tDeclareStartPageLinks(tcCommandRegistry& commands);

// The command a start page link's word names ("startpage.select_tab" for
// "plov://SP_SELECT_PAGE/3"), with the link's argument text; false for a
// link that is no word of the page, or that gives an argument to a word
// that takes none. RUN_COMMAND and UI_CMD name their command themselves.
bool tStartPageLinkCommand(const std::wstring& link, std::string& command, std::wstring& argument);

// Handles a clicked link: true when it is the page's (a link the common
// handler takes, a web address, a command by name or stored number, or a
// word of the page, whose command runs on the page: a bad argument is
// refused there). Tab links change selected; rebuild is set when the page
// must be built again.
bool tStartPageLink(const std::wstring& link, int& selected, bool& rebuild, const tsStartPageActions& actions,
                    tcBackupManager& backups);

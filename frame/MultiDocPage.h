#pragma once
// What the multi-document search shows and does to the open document: the
// results page, the command interface its tag and filter links call, the
// answers to the page's internal links, and copying units of loaded
// translation memories and localisation files into the open termbase.
// GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "common/CommandInterface.h"
#include "common/CommandRegistry.h"
#include "search/MultiDocSearch.h"

class wxWindow;
class tcDocument;
class tcLanguage;
class tcEntry;
class tcStyles;

// Acts on the matches of the last search: its methods "TagAllMatches",
// "UntagAllMatches" and "QuickFilterMatches" are the commands
// "multidoc.tag_all_matches", ".untag_all_matches" and
// ".filter_matches" (tDeclareMultiDocResultsCommands), run on it. The
// page's links name it by its live-object handle; it is not registered by
// name and lives as long as its search panel.
class tcSearchInterface : public tcCommandInterface, public tiCommandTarget {
 public:
  tcSearchInterface();
  // The page is part of no document window: what its links run acts on
  // the main window's selected one.
  tiCommandTarget* OwningWindow() override { return nullptr; }
  void SetMatches(const std::vector<tsMatchInfo>& matches) { m_Matches = matches; }
  const std::vector<tsMatchInfo>& GetMatches() const { return m_Matches; }

  // Tags or untags each match's entry in the section window that shows it;
  // matches of loaded documents have none and are passed over.
  void TagAll(bool tag);
  // Gives each section window an entry-set filter of the matches that are
  // entries of its own document and section (by entry ID); a window with
  // none gets no filter.
  void QuickFilter();

 private:
  std::vector<tsMatchInfo> m_Matches;
};

// Declares the commands of the results' interface (once).
void tDeclareMultiDocResultsCommands(tcCommandRegistry& commands);

// Appends the results section of a page (UTF-8): the header with the query,
// the document count (loaded documents, plus the open one: null for none)
// and the counts, the tag and filter links (with an interface), up to 200
// result blocks, the partial-matches line (with options) and the timing
// table.
void tGenerateResultsHTMLHelper(std::string& page, const tsResultsTest& results, const std::wstring& query,
                                const tsSearchOptions* options, tcSearchInterface* iface, const tcDocument* open);
// A whole page around it, in the colours of the open document's current
// styles (black on white without one).
std::string tMultiDocResultsPage(const tsResultsTest& results, const std::wstring& query,
                                 const tsSearchOptions* options, tcSearchInterface* iface, const tcDocument* open);
// Answers a link of a results page (without "plov://"): its own words,
// "TEXT_COMMAND_MENU/<result>[/<line>]",
// "MULTIDOC_CREATE_ENTRY_ALL_LINES/<result>" and
// "TEXT_COMMAND_MENU_SEARCHSTRING/" (the text commands of the query the
// page shows, refused when it shows none), each a command of the page
// "multidoc" ("multidoc.link.text_commands", "multidoc.link.create_entry",
// "multidoc.link.query_text_commands") run on the page; a command's link ("RUN_COMMAND/...", run on the results: the page's
// results' commands and the text commands' menu of a field) and a stored
// page's "COMMANDS_HEX/..."; false for any other link. An index that is not
// a number, negative or past the end is refused and does nothing. The
// text-commands menu of the window that shows the page shows a text;
// creating an entry in the open document (null: none, nothing is created)
// is refused to a user at work who may not add entries or change the
// structure, and asks the user first (without user interaction it goes on).
bool DoMultiDocTextCommandMenuHelper(const std::wstring& link, const std::vector<tsMatchInfo>& matches,
                                     const std::function<void(const std::wstring& text)>& showTextCommands,
                                     tcDocument* open, wxWindow* parent = nullptr,
                                     tiCommandTarget* results = nullptr, const std::wstring& query = std::wstring());

// A new entry of the document from the lines of one match (in a termbase
// one term per line; elsewhere the first line as headword), inserted into
// the section handed in (the section of the window the command ran on)
// when it is one of the document's, else its first. Null without the
// add-entries privilege, sections or lines.
tcEntry* tAddAllLines(tcDocument* doc, tcLanguage* section, const tsMatchInfo& match);
// Copies every unit of a loaded TMX or XLIFF document into the target as
// new entries (other kinds have no units): the source read-locked, the
// target write-locked, entry events held and the entry lists refreshed
// once; the last new entry is selected. The entries go into the section
// handed in when it is one of the target's, else its first. Returns the
// number of entries made.
int tAutoAddAllEntriesFromDocument(tcDocument* target, tcLanguage* section, tcDocument* source);

// A language code that may create a termbase language: letters, digits and
// "-" or "_" between parts of 1 to 8 letters or digits, the first part 2 to
// 8 letters (such as "en", "de-AT" or "zh_Hant_TW").
bool tIsWellFormedLanguageCode(const std::wstring& code);

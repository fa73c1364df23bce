#pragma once
// The vocabulary of the internal links that a section window's pages carry
// ("plov://" followed by a command word and its arguments), without the
// window: normalising a link, finding its word in the fixed order of the
// table, splitting arguments, and the checks of the links that leave the
// program (media files, web addresses).
#include <functional>
#include <string>
#include <vector>

// The link words, in the order they are tested. A longer word is tested
// before a shorter one that begins it.
enum teLinkWord {
  LINK_FILTERED,  // whole text
  LINK_FILTER_UNAPPLY,  // whole text
  LINK_LUA_CMD,
  LINK_UI_CMD,
  LINK_RUN_COMMAND,
  LINK_DOC_CMD,
  LINK_ELEMENT_COLLAPSED,
  LINK_ELEMENT,
  LINK_ATTR,
  LINK_SELECTTEXT,
  LINK_PCATTR,
  LINK_SEARCH_SHOW_FIELDS,
  LINK_SEARCH_AS_FILTER_HIDE,
  LINK_SEARCH_TAG_ENTRY,
  LINK_SEARCH_RESULTS_PAGE,
  LINK_SEARCH_TAG_ALL,
  LINK_SEARCH_UNTAG_ALL,
  LINK_SEARCH_AS_FILTER,
  LINK_FILTER_CHILD,
  LINK_FILTER_PARSEERRORTYPE,
  LINK_FILTER_CHILD_NUM,
  LINK_FILTER_ELEMENT,
  LINK_FILTER_NUM_LIST_ITEMS_COUNT,
  LINK_FILTER_LIST_ITEM,
  LINK_FILTER_NUMREFSCOUNT,
  LINK_FILTER_REFTYPE,
  LINK_FILTER_LIST,
  LINK_FILTER_SIBLING_PATTERN_ADJACENT,
  LINK_FILTER_SIBLING_PATTERN,
  LINK_FILTER_CHILD_PATTERN_MULTI,
  LINK_FILTER_CHILD_PATTERN_SUB,
  LINK_FILTER_CHILD_PATTERN,
  LINK_FILTER_ATTRIBUTE_PATTERN,
  LINK_FILTER_ATTRIBUTE,
  LINK_FIX_REDUNDANTWHITESPACE,
  LINK_FILTER_CLASS,  // FILTER/<class name>
  LINK_FIX_MISSINGCHILDRELATIONINDTD,
  LINK_FIX_ELEMENTORDERINDTD,
  LINK_SEARCH_SHOW_UNIT,  // SEARCH_SHOW_UNIT:<node ID>, a unit of the search results
  LINK_ENTRY,  // first character L
  LINK_SEARCH_STRING,  // first character A
  // The statistics part's words (the view's page words are their
  // commands' own: statistics/StatsPages.cpp).
  LINK_STATS_FILTER_SUBTREE_EXCEPT,
  LINK_STATS_FILTER_SUBTREE,
  LINK_STATS_SAVE,
  LINK_STATS_EXTENDED,
  LINK_STATS,
  LINK_COMMANDS_HEX,
  LINK_COMMAND_LAYOUT,
  LINK_COMMAND_PREVIEW_AREA,
  LINK_MEDIA,
  LINK_ANCHOR,  // contains "#": the view follows it
  LINK_FILE,  // begins "file://": the view loads it
  LINK_UNKNOWN  // no word: an outside address, or an internal word nobody knows
};

struct tsLink {
  teLinkWord word = LINK_UNKNOWN;
  // The link had the "plov://" prefix.
  bool internal = false;
  // The text without the prefix and without one trailing "/".
  std::wstring text;
  // The text after the word's separator (":" or "/"), or after the word
  // for the single-letter words (from the third character on).
  std::wstring args;
};

// Normalises the link and finds its word of the table, matched whole
// (LINK_UNKNOWN for "STATSX:1"). A word no entry of the table names, a
// statistics page's, is LINK_UNKNOWN here: its command's declaration owns
// it, and the window's dispatcher finds it in the registry.
tsLink tParseLink(const std::wstring& link);

// Whether the table holds the word (as tLinkWordName names it): a link of
// that word is the table's to match, whatever follows the word, and no
// other owner's.
bool tIsTableLinkWord(const std::wstring& word);

// Whether it is a word of the table: a link of the window's own, which a
// command of that word carries out (not a media file, an anchor, a file or
// no word).
inline bool tIsLinkWord(teLinkWord word) { return word < LINK_MEDIA; }

// The word as the table names it ("FILTER_CHILD", "L", ...).
const wchar_t* tLinkWordName(teLinkWord word);

// Splits an argument list at ",".
std::vector<std::wstring> tSplitLinkArgs(const std::wstring& args);

// <entry>.<node>[,<rest>]: the two IDs and the text after the first ",".
void tParseEntryNodeArg(const std::wstring& args, uint32_t& entryID, uint32_t& nodeID, std::wstring& rest);

// The file a media link opens: the link text inside the sound folder, ".."
// and "." resolved. Empty when the folder is empty, the path leaves the
// folder, no such file exists or its ending is not a sound's, a video's or
// a picture's.
std::wstring tMediaLinkPath(const std::wstring& soundFolder, const std::wstring& linkText);
// What the desktop is handed to open for a media link: the file
// tMediaLinkPath names, opened once (never through a link at its name) and
// judged by that descriptor (a regular file of a media ending, the path the
// system holds for it inside the sound folder), copied whole to a new file
// in the private temporary folder under its own name and ending, so that a
// link or another file put at its name after the check is neither opened
// nor copied. Empty when it is refused or can't be copied.
std::wstring tMediaLinkFileToOpen(const std::wstring& soundFolder, const std::wstring& linkText);
// Tests: hook, when set, runs between tMediaLinkFileToOpen's check of the
// path and its open, as another program making a link there might. Empty
// takes it off.
void tSetBeforeMediaOpen(std::function<void()> hook);

// The two structure fixes' arguments: "<parent>,<child>" and
// "<parent>-<after>,<move>". False when the text has not that shape.
bool tParseChildRelationArgs(const std::wstring& args, int& parent, int& child);
bool tParseElementOrderArgs(const std::wstring& args, int& parent, int& after, int& move);

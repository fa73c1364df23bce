#pragma once
// What the corpus search page and its configuration dialog do without
// their windows.
#include <array>
#include <string>
#include <vector>

// The query an automatic search of an entry uses: the entry's text matched
// literally, a leading hyphen standing for any beginning and a trailing one
// for any ending ("-fix" gives ".*fix").
std::wstring tCorpusAutoSearchQuery(const std::wstring& entryText);
// The text the page copies for result rows: a line feed, then each row's
// cells joined by tabs, each row followed by a line feed.
std::wstring tCorpusCopyText(const std::vector<std::vector<std::wstring>>& rows);

// The widths of the result columns (left context, keyword, right context,
// file) in room pixels, keyword and file the widths their widest values
// need: the keyword whole, up to two fifths of the room; the file's name as
// far as the contexts keep half of the room (shown shortened), and none
// where that leaves it less than 40 pixels (a page as narrow as a tiled
// window's, where the contexts would be cut to a few letters); the contexts
// share the rest, the left one leftShare of it (0 to 1), each at least 10.
std::array<int, 4> tCorpusColumnWidths(int room, int keyword, int file, double leftShare);

class tcCorpus;

// Removes the texts at the rows (in any order, repeats allowed), from the
// highest row down so that the others keep their places.
void tRemoveCorpusTexts(tcCorpus* corpus, std::vector<int> rows);
// Replaces the texts at the indexes by encrypted copies (the path with
// ".tecrypt" appended; already encrypted texts are skipped). A text whose
// copy can't be written stays as it is and its path goes to failed. The
// plain files stay on disk. Returns the number encrypted.
int tEncryptCorpusTexts(tcCorpus* corpus, const std::vector<int>& indexes, const std::wstring& password,
                        std::vector<std::wstring>& failed);
// Adds one file; a ".tecrypt" file needs the password, and a wrong one
// removes the text again (wrongPassword set). Null when nothing was added.
class tcCorpusText;
tcCorpusText* tAddCorpusFile(tcCorpus* corpus, const std::wstring& path, const std::wstring& password, bool& wrongPassword);

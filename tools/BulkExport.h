#pragma once
// The bulk export test: every document file below an input folder is opened
// in turn and exported as text, as HTML (one file per section) and, when
// asked, as the text of its Lua scripts, for every style set and every
// distinct combination of seven export options that a bit mask selects.
// Output names carry the style set and the combination. The process runs at
// a lower priority meanwhile and stops when its memory grows too large.
#include <string>
#include <vector>

class tcDocument;

struct SExportOptions;

// The option letters of a flag value, in the order user names, tildes,
// timestamps, notes, entities, no transforms, show all ("u-dnexa" for 0).
std::wstring tBulkExportLetters(int flags);
// The distinct values of (0..127 AND mask), in order of first appearance.
std::vector<int> tBulkExportFlagValues(int mask);
// The export options a flag value sets (the others as default).
void tBulkExportOptions(int flags, SExportOptions& options);
// The input file's name relative to the input folder (letter case ignored
// for the prefix), each of its parts made a valid file name and its
// subfolders kept ("sub/a.xml"); a file outside the folder gives its whole
// path made one valid file name.
std::wstring tBulkExportRelativeName(const std::wstring& path, const std::wstring& inFolder);
// What the user is told of the files a run did not write since a file of
// the name was there (made before its look or between its look and its
// write) and replacing was off: how many, the first few by name ("" for
// none).
std::wstring tBulkExportKeptText(const std::vector<std::wstring>& kept, const std::wstring& outFolder);
// R + "_" + "(n)" (only with several style sets) + "_#%08x#_" + letters.
std::wstring tBulkExportBaseName(const std::wstring& relative, int styleSet, int numStyleSets, int flags);
// relative (tBulkExportRelativeName) + tail as it stands where its file
// name fits in 255 bytes; else the file name's stem is cut and given "~" and
// the CRC-32 of the whole relative name in hex before the tail, which stays
// whole, so that two long inputs cut alike still get names of their own.
std::wstring tBulkExportFileName(const std::wstring& relative, const std::wstring& tail);

// Tools menu: "[TEST] BULK EXPORT".
void tBulkExportTest(tcDocument* open);
// Tools menu: "[Advanced] BEFORE/AFTER TESTS": every document below the test
// root's "testNEW" folder exported as text per style set into its "after"
// folder.
void tBeforeAfterTests(tcDocument* open);

#pragma once
// Developer tests and benchmarks of the Tools menu: built-in checks of two
// string functions and the word counter, a random document mutator, a soft
// assertion on demand, a memory waster, benchmarks, the GUID generator, the
// experimental cross-reference switch and the stress-test configuration
// shortcut. Files they read or write live below one test root.
#include <string>

class tcDocument;
class tcNode;
class wxDateTime;
struct tGUID;

// The folder below which the developer tests read and write: the setting
// "/InternalTests" "TestRoot", by default "NomyraTests" in the documents
// folder. Ends with "/".
std::wstring tToolTestRoot();

// The checks of tUnitTests: every case logged as a visible warning, then
// "TESTS:DONE [TOTAL=%d Passed=%d Failed=%d]". Returns the failed count.
int tRunUnitTests(int* total = nullptr, int* passed = nullptr);
// Logs the words of the text as the word counter counts them.
void TestCountWords(const wchar_t* text);
// "{ 0x…, 0x…, 0x…, { 0x.., … } } | {registry form}".
std::wstring tGUIDClipboardText(const tGUID& g);
// "<app>_screenshot_2025-03-02 14h05-09.png".
std::wstring tScreenshotName(const wxDateTime& when);
// Adds 1000 random elements below the entry's element nodes (not the entry
// element, not special ones), unchecked against the structure. Stops at
// once when there is nothing to add to or nothing to add. Returns the
// number added.
int tRandomlyAddElements(tcDocument* doc, tcNode* entry, unsigned seed);
// Writes one text export per style set into the test root's "local" folder
// ("delmeExportBenchmarkTest_<n>.txt").
void tBenchmark_ExportText(tcDocument* doc);

// Tools menu handlers.
void tUnitTests();
void tTestSoftAssert();
void tWasteRAM();
void tRandomlyAddElementsToCurrentEntry(tcDocument* doc);
void tBenchmark_DocumentBenchmarks(tcDocument* doc);
void tBenchmark_System();
void Tools_EditMonkeyConfig();
void Tool_EnableExperimentalXRefs();
void Tools_GenerateGUID();

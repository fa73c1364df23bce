#include "tools/DevTests.h"

#include <wx/datetime.h>
#include <wx/stopwatch.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Clipboard.h"
#include "common/PreferenceStore.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Guid.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/words/WordParser.h"
#include "tools/TextNodeTools.h"
#include "tools/ToolCommon.h"

namespace {

const wchar_t* B(bool b) { return b ? L"true" : L"false"; }
// Log text for a string that may be null, since a null pointer must not reach %ls. The temporary
// string lives until the end of the kwLog call that uses its c_str().
std::wstring Shown(const wchar_t* s) { return s ? s : L"(null)"; }

struct tsTrueCase {
  const wchar_t* text;
  bool expected;
};
struct tsPrefixCase {
  const wchar_t *text, *prefix;
  bool expected;
};

// The memory the waster keeps until the process ends.
std::vector<std::unique_ptr<char[]>>& Wasted() {
  static std::vector<std::unique_ptr<char[]>> blocks;
  return blocks;
}

}  // namespace

std::wstring tToolTestRoot() {
  tcProperties* store = tPreferenceStore();
  std::wstring def = tToolHost().DocumentsFolder();
  tStrPathAppend(def, L"NomyraTests");
  store->AddProperty(2, L"/InternalTests", L"TestRoot", def,
                     L"Folder below which the developer tests read their files and write their results", tMETATYPE_FOLDER);
  std::wstring root = store->GetString(L"/InternalTests", L"TestRoot", def);
  // Callers append a subfolder name directly, as in root + "local/", so the separator is added
  // here. An empty setting stays empty.
  if (!root.empty() && root.back() != L'/') root += L'/';
  return root;
}

// Runs both case tables and returns the number of failures, so 0 means success. The word counter
// calls at the end are just logged: they have no expected value and don't enter the totals. Either
// output pointer may be null.
int tRunUnitTests(int* totalOut, int* passedOut) {
  kwLog(L"TESTS:START");
  int total = 0, passed = 0;
  kwLog(L"TEST:tStrIsTrueHelper");
  // Of the single digits only 1 is expected to be true, while "on", "yes" and "true" are true in
  // every mix of upper and lower case. Near misses such as "tru", "yess" and "105" must fail, as
  // must null and empty text.
  const tsTrueCase trueCases[] = {
      {nullptr, false}, {L"", false}, {L"0", false}, {L"1", true}, {L"2", false}, {L"3", false}, {L"4", false},
      {L"5", false}, {L"6", false}, {L"7", false}, {L"8", false}, {L"9", false}, {L"y", true}, {L"y", true},
      {L"t", true}, {L"T", true}, {L"f", false}, {L"F", false}, {L"a", false}, {L"A", false},
      {L"on", true}, {L"On", true}, {L"oN", true}, {L"ON", true},
      {L"off", false}, {L"ofF", false}, {L"oFf", false}, {L"oFF", false},
      {L"Off", false}, {L"OfF", false}, {L"OFf", false}, {L"OFF", false},
      {L"yes", true}, {L"yeS", true}, {L"yEs", true}, {L"yES", true},
      {L"Yes", true}, {L"YeS", true}, {L"YEs", true}, {L"YES", true},
      {L"true", true}, {L"truE", true}, {L"trUe", true}, {L"trUE", true},
      {L"tRue", true}, {L"tRuE", true}, {L"tRUe", true}, {L"tRUE", true},
      {L"True", true}, {L"TruE", true}, {L"TrUe", true}, {L"TrUE", true},
      {L"TRue", true}, {L"TRuE", true}, {L"TRUe", true}, {L"TRUE", true},
      {L"yess", false}, {L"tru", false}, {L"o", false}, {L"onn", false}, {L"offf", false},
      {L"Ilvarn", false}, {L"VeltrisHub", false}, {L"105", false}, {L"-1", false}};
  for (const tsTrueCase& c : trueCases) {
    const bool got = tStrIsTrueHelper(c.text);
    ++total;
    if (got == c.expected) ++passed;
    kwLog(L"%ls: tStrIsTrueHelper(\"%ls\") => %ls, expected %ls", got == c.expected ? L"PASS" : L"FAIL",
          Shown(c.text).c_str(), B(got), B(c.expected));
  }
  kwLog(L"TEST:tStrStartsWithC");
  // The empty prefix is the odd case: it is expected to match empty text but not "VeltrisHub".
  // Null on either side is expected to give false, and the comparison is case-sensitive.
  const tsPrefixCase prefixCases[] = {{nullptr, nullptr, false},
                                      {L"", L"", true},
                                      {L"a", nullptr, false},
                                      {nullptr, L"b", false},
                                      {L"VeltrisHub", L"", false},
                                      {L"VeltrisHub", L"Veltri", true},
                                      {L"VeltrisHub", L"veltri", false},
                                      {L"VeltrisHub", L"VeltrisHub", true},
                                      {L"", L"VeltrisHub", false},
                                      {L"Veltri", L"VeltrisHub", false},
                                      {L"http://example.org/", L"http://", true},
                                      {L"https://example.org/", L"https://", true}};
  for (const tsPrefixCase& c : prefixCases) {
    const bool got = tStrStartsWithC(c.text, c.prefix);
    ++total;
    if (got == c.expected) ++passed;
    kwLog(L"%ls: tStrStartsWithC(\"%ls\",\"%ls\") => %ls, expected %ls", got == c.expected ? L"PASS" : L"FAIL",
          Shown(c.text).c_str(), Shown(c.prefix).c_str(), B(got), B(c.expected));
  }
  kwLog(L"TESTS:DONE [TOTAL=%d Passed=%d Failed=%d]", total, passed, total - passed);
  for (const wchar_t* text : {L"", L"a", L"a ", L" a", L" a ", L"a b", L"a b ", L" a b", L" a b "}) TestCountWords(text);
  if (totalOut) *totalOut = total;
  if (passedOut) *passedOut = passed;
  return total - passed;
}

void TestCountWords(const wchar_t* text) {
  tcLog::LogStr("TestCountWords");
  tcWordCounter counter;
  counter.CountWords(std::wstring(text ? text : L""), true);
  kwLog(L"WORDCOUNT_TEST: %d WORD(S) [%ls]", static_cast<int>(counter.GetTotalNumWords()), text ? text : L"");
  for (const auto& w : counter.GetMapWordCount()) kwLog(L"    [%ls,%d]", w.first.c_str(), static_cast<int>(w.second));
}

// Cuts fixed positions out of the braced form, so it depends on tGUIDToString2 giving 38
// characters with hyphens at 9, 14, 19 and 24. For {01234567-89AB-CDEF-0123-456789ABCDEF} it takes
// "01234567", "89AB" and "CDEF", then the byte pairs 01, 23, 45 and so on up to EF.
std::wstring tGUIDClipboardText(const tGUID& g) {
  const std::wstring s = tGUIDToString2(g);
  std::wstring c = L"{ 0x" + s.substr(1, 8) + L", 0x" + s.substr(10, 4) + L", 0x" + s.substr(15, 4) + L", { ";
  // The step from 22 to 25 jumps over the hyphen at 24.
  const int pairs[] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) c += (i ? L", 0x" : L"0x") + s.substr(pairs[i], 2);
  return c + L" } } | " + s;
}

std::wstring tScreenshotName(const wxDateTime& t) {
  wchar_t buf[64];
  // wxDateTime counts months from 0, so March comes as 2 and is written as 03.
  swprintf(buf, 64, L"_screenshot_%04d-%02d-%02d %02dh%02d-%02d.png", t.GetYear(), t.GetMonth() + 1, t.GetDay(),
           t.GetHour(), t.GetMinute(), t.GetSecond());
  return g_AppFolders.sAppName + buf;
}

// Grows the tree by random insertion. The same seed on the same document repeats the same choices,
// which makes a failure reproducible.
int tRandomlyAddElements(tcDocument* doc, tcNode* entry, unsigned seed) {
  if (!doc || !entry || !doc->GetDTD()) return 0;
  const tcDTD* dtd = doc->GetDTD();
  std::vector<tcElement*> addable;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (e && !tIsSpecialElementID(e->GetID()) && e->GetID() != 4) addable.push_back(e);
  }
  if (addable.empty()) return 0;
  // Reseeds the process-wide generator, so later rand() calls elsewhere are affected too.
  srand(seed);
  int added = 0;
  for (int k = 0; k < 1000; ++k) {
    std::vector<tcNode*> nodes;
    // Collected anew on each round so that elements added earlier can become parents themselves;
    // this also makes the work grow with the tree.
    entry->GetAllDescendants(nodes);
    std::vector<tcNode*> elements;
    for (tcNode* n : nodes)
      if (n->GetElement()) elements.push_back(n);
    if (elements.empty()) break;
    tcNode* parent = elements[static_cast<size_t>(rand()) % elements.size()];
    parent->AddChildLast(doc->AllocateElement(addable[static_cast<size_t>(rand()) % addable.size()], true, false));
    ++added;
  }
  return added;
}

void tBenchmark_ExportText(tcDocument* doc) {
  if (!doc) return;
  const std::wstring folder = tToolTestRoot() + L"local/";
  tEnsureFolderTreeExists(folder);
  // Each export needs its style set to be the current one, so the selection is remembered here and
  // restored after the loop.
  const int current = doc->GetCurrentStyleSet();
  const SExportOptions options;
  for (int k = 0; k < doc->GetNumStyleSets(); ++k) {
    doc->SetCurrentStyleSet(k);
    Export_Text(doc, folder + tMakeValidFilenameW(L"delmeExportBenchmarkTest_" + std::to_wstring(k + 1) + L".txt"),
                -1, options);
  }
  doc->SetCurrentStyleSet(current);
}

void tUnitTests() {
  tcLog::LogStr("tUnitTests");
  tRunUnitTests();
}

void tTestSoftAssert() {
  tcLog::LogStr("tTestSoftAssert");
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS"), "MESSAGETITLE_WARNING")) return;
  tSoftAssert(false, "Tests", 846, "nPurposelyTestSoftAssert==0");
}

void tWasteRAM() {
  tcLog::LogStr("tWasteRAM");
  std::wstring answer = L"250";
  // Without a user the default stands.
  std::vector<tsReportField> field{{loc::Tr("TOOL_DEV_WASTE_MEMORY"), answer, false}};
  if (!tToolNoUserInteraction() &&
      !tToolReporter().AskForm(field, std::wstring(), loc::Tr("TOOL_DEV_WASTE_MEMORY"), std::wstring()))
    return;
  answer = field[0].value;
  const int n = tStringToInt(answer);
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<char[]> block(new char[1048576]);
    std::memset(block.get(), 0, 1048576);
    Wasted().push_back(std::move(block));
  }
}

void tRandomlyAddElementsToCurrentEntry(tcDocument* doc) {
  tcLog::LogStr("tRandomlyAddElementsToCurrentEntry");
  const tsToolWindow w = tToolHost().SelectedWindow(doc);
  if (!doc || !w.window || !w.currentEntry) return;
  tRandomlyAddElements(doc, w.currentEntry, static_cast<unsigned>(rand()));
}

namespace {
struct tsBenchmark {
  void (*run)(tcDocument*);
  const wchar_t* name;
  int calls;
};
}  // namespace

void tBenchmark_DocumentBenchmarks(tcDocument* doc) {
  tcLog::LogStr("tBenchmark_DocumentBenchmarks");
  if (!doc) return;
  // Remembered and put back at the end; a return added in between would leave the application
  // without user interaction.
  const bool saved = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(true);
  if (tRequestLoadAll(doc, nullptr, true) > 0) {
    // Ten timed passes follow for each row, so the export runs 100 times and the reparse 1000
    // times. A logged time covers one whole pass, not one call.
    const tsBenchmark list[] = {{&tBenchmark_ExportText, L"Export document to text file", 10},
                                {&tParseAllTextNodes, L"Reparse all text nodes", 100}};
    for (const tsBenchmark& b : list) {
      kwLog(L"BENCHMARK: %ls", b.name);
      long total = 0;
      for (int pass = 0; pass < 10; ++pass) {
        wxStopWatch watch;
        for (int c = 0; c < b.calls; ++c) b.run(doc);
        const long ms = watch.Time();
        kwLog(L"Benchmark (%ls): %dms", b.name, static_cast<int>(ms));
        total += ms;
      }
      kwLog(L"Benchmark (%ls): Average: %dms (Total: %dms)", b.name, static_cast<int>(total / 10.0),
            static_cast<int>(total));
    }
  }
  tApp()->SetNoUserInteraction(saved);
}

// Times creating and deleting 24,000,000 style objects, 2,000,000 in each of 12 passes. The
// average is per pass and loses its fraction: a total of 100 ms is logged as 8.
void tBenchmark_System() {
  tcLog::LogStr("tBenchmark_System");
  long total = 0;
  for (int pass = 0; pass < 12; ++pass) {
    wxStopWatch watch;
    for (int i = 0; i < 2000000; ++i) {
      tcStyle* s = new tcStyle();
      delete s;
    }
    const long ms = watch.Time();
    kwLog(L"tBenchmark_System: %dms", static_cast<int>(ms));
    total += ms;
  }
  kwLog(L"tBenchmark_System: Average: %dms (Total: %dms InnerLoops:%d)", static_cast<int>(total / 12.0),
        static_cast<int>(total), 2000000);
}

void Tools_EditMonkeyConfig() {
  const std::wstring path = tPathCombine(g_AppFolders.sAppPath, L"Monkey.txt");
  // Does nothing, without a message, when the configuration file is absent.
  if (tFileExists(path)) tShellExecute(path);
}

void Tool_EnableExperimentalXRefs() {
  tcLog::LogStr("Tool_EnableExperimentalXRefs");
  tApp()->Switches().bEnableExperimentalXRefs = true;
  tToolMessage(teReportSeverity::Plain, loc::Tr("TOOL_DEV_EXPERIMENTAL_XREFS"));
}

void Tools_GenerateGUID() {
  const tGUID g = tCreateGUID();
  if (g.IsNull()) return;
  const std::wstring text = tGUIDClipboardText(g);
  kwLog(L"%ls", text.c_str());
  tCopyTextToClipboard(text);
  tToolMessage(teReportSeverity::Plain, loc::TrFill("TOOL_COPIED_TO_CLIPBOARD", {text}));
}

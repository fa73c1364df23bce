// The reasons, parse errors, notes and questions the core words for the user
// come from the interface's catalogue: with a translation in place each
// comes out translated, with its names and numbers in their places, also
// where it is shown inside a message of the window that called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fendcore/app/CrashReport.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/filter/Parser.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/RenderFixture.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/Numbering.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

// The separator goes in only once something has been gathered, so one text comes back unchanged
// and an empty list gives an empty string. This lets a case check several messages and their order
// in a single comparison.
std::wstring Joined(const std::vector<std::wstring>& texts) {
  std::wstring all;
  for (const std::wstring& t : texts) all += (all.empty() ? L"" : L" | ") + t;
  return all;
}

// Everything the cases need is set up first, and their lambdas run only in the loop at the end.
// They capture these locals by reference, so fixture, store path, service and translation must all
// live to the end of the test.
TEST(CoreTexts, ComeOutInTheInterfaceLanguage) {
  const testsupport::TempDir dir;
  // A real folder standing where a file is expected. The append case and the script file case both
  // use it to get a failure that needs no special permissions.
  const std::string folder = dir.file("a folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  tsRenderFixture f;
  tcEntry* entry = f.NewEntry(L"word");
  tcMask* mask = new tcMask(static_cast<int32_t>(f.posList->GetID()), false);
  // One valid item and one unknown make the repair remove exactly one value, the 1 in the expected
  // note.
  mask->aItems = {f.noun, 424242};  // the second is no item of the list
  f.set->GetMasks().push_back(mask);
  tsTrustSubject scripts;
  // The percent sign is deliberate: the path is filled into a %ls template, and a result used as a
  // format once more would garble it.
  scripts.source = L"/data/a 100%.nomyra";
  // Nobody to ask whether the document's scripts may run: they do not.
  ASSERT_TRUE(tLuaInit());
  tcLuaTrust::SetStorePath(tFromUTF8(dir.file("trust.txt")));
  // A destructor resets the path, so it also happens when a later ASSERT leaves the test early.
  // Being declared after the temporary directory, this object is destroyed before it.
  const struct tsStoreBack {
    ~tsStoreBack() { tcLuaTrust::SetStorePath(L""); }
  } storeBack;
  tcScopedService<tiScriptTrustQuestion> unattended(std::make_shared<tiScriptTrustQuestion>());

  // Counts and positions are filled in through %ls like names, so a template has no %d even where
  // a number is expected. The object must stay in scope until the loop below has run.
  testsupport::tcScopedTranslation german({
      {"FILE_IS_NO_FILE", L"das ist keine Datei"},
      {"XML_ERROR_UNCLOSED_ELEMENT", L"Element nicht geschlossen"},
      {"XML_ERROR_UNCLOSED_ELEMENT_FIX", L"F\u00FCgen Sie das fehlende End-Tag an."},
      {"XML_ERROR_UNKNOWN", L"Unbekannter Fehler"},
      {"TRUST_DOCUMENT_CARRIES_SCRIPTS", L"Dieses Dokument enth\u00E4lt Skripte:\n%ls"},
      {"TRUST_CHANGED_SINCE_NO", L"Die Skripte haben sich seit Ihrem Nein ge\u00E4ndert:\n%ls"},
      {"TRUST_RUN_THEM", L"Ausf\u00FChren?"},
      {"STYLES_MASKED_VALUES_REMOVED", L"%ls maskierte Werte entfernt, die keine Listeneintr\u00E4ge mehr sind"},
      {"VALUES_NOT_COPIED_NO_FIELD", L"Nicht kopiert, kein passendes Feld: %ls."},
      {"REGEX_ERROR_AT_POSITION", L"%ls (an Stelle %ls)"},
      {"PARSE_RULES_LINE_NO_EQUALS", L"Zeile %ls: kein \u201E=\u201C"},
      {"PARSE_RULES_NEITHER_RULE_NOR_ELEMENT", L"\u201E%ls\u201C ist weder Regel noch Element"},
      {"PARSE_RULES_RULE_ERROR", L"Regel \u201E%ls\u201C: %ls"},
      {"SCRIPT_NOT_RUN_UNTRUSTED", L"Skript nicht ausgef\u00FChrt: dem Dokument wird nicht vertraut"},
      {"SCRIPT_FILE_NOT_OPENED", L"Skriptdatei %ls nicht ge\u00F6ffnet: %ls"},
      {"FILTER_EXPRESSION_ERROR_AT", L"%ls bei Zeichen %ls"},
      {"FILTER_EXPRESSION_UNKNOWN_CONDITION", L"unbekannte Bedingung \u201E%ls\u201C"},
      {"NUMBERING_CIRCLEDDIGIT", L"1,2,3 ... 20 (eingekreist)"},
      {"NUMBERING_CIRCLEDDIGIT_ABOUT", L"Eingekreiste Ziffer"},
      {"SORT_LOCALE_SYSTEM", L"Die Sprache des Systems (%ls)"},
      {"ERROR_REPORT_LOG_SAVED_AS", L"Das Fehlerprotokoll liegt in:\n%ls"},
  });

  // Each row holds a name for the failure trace, a function that produces the text and the exact
  // text expected. The function is stored rather than called here, so its own expectations also
  // run under that row's trace.
  const struct {
    const char* what;
    std::function<std::wstring()> made;
    std::wstring expected;
  } cases[] = {
      {"an append to a folder",
       [&] {
         std::wstring error;
         EXPECT_FALSE(tAppendFileAtomically(tFromUTF8(folder), "more", 4, error));
         return error;
       },
       L"das ist keine Datei"},
      {"a parse error of node XML and how to mend it",
       [&] {
         tsXMLParseProblem problem;
         // Only an opening tag is passed, so the element stays unclosed. The problem's code then
         // selects both the error text and the remedy, which are joined with one space.
         entry->CheckXML(L"<" + f.sense->GetName() + L">", &f.doc, &problem);  // never closed
         return tGetErrorText(problem.code) + L" " + tParseErrorSuggestion(problem.code);
       },
       L"Element nicht geschlossen F\u00FCgen Sie das fehlende End-Tag an."},
      {"an error code the parser does not give", [] { return tGetErrorText(PARSEERROR_MAXIMUM); },
       L"Unbekannter Fehler"},
      {"the question before a document's scripts run",
       [&] {
         tsTrustQuestion q;
         q.subject = &scripts;
         return tcLuaTrust::QuestionText(q);
       },
       L"Dieses Dokument enth\u00E4lt Skripte:\n/data/a 100%.nomyra\n\nAusf\u00FChren?"},
      {"the question again after a No, the scripts changed",
       [&] {
         tsTrustQuestion q;
         q.subject = &scripts;
         // With both flags set the question opens with the text about changed scripts instead of
         // the one about a document carrying scripts. The path and the closing question stay the
         // same.
         q.answeredBefore = q.digestsKnown = true;
         return tcLuaTrust::QuestionText(q);
       },
       L"Die Skripte haben sich seit Ihrem Nein ge\u00E4ndert:\n/data/a 100%.nomyra\n\nAusf\u00FChren?"},
      {"the note of a style set's repair",
       [&] {
         std::vector<std::wstring> notes;
         EXPECT_EQ(tCheckLabelSets(&f.doc, &notes), 1);
         return Joined(notes);
       },
       L"1 maskierte Werte entfernt, die keine Listeneintr\u00E4ge mehr sind"},
      {"the warning of values a copy left out",
       [] {
         tcCloneContext copy;
         copy.NoteNotCopied(L"Entry/Note");
         // The two paths are expected in the order they were noted, with a comma between them.
         copy.NoteNotCopied(L"Sense/Gram");
         return copy.NotCopiedWarning();
       },
       L"Nicht kopiert, kein passendes Feld: Entry/Note, Sense/Gram."},
      {"where a regular expression went wrong (the library's words before it)",
       [] {
         // The closing bracket has no partner. It stands at index 2 counted from zero, which is
         // the position expected in the message.
         const tcRegEx re(L"ab)", true);
         EXPECT_FALSE(re.IsCompiled());
         const std::wstring error = re.GetErrorText();
         // The library's own wording is not pinned down, so only the part from the last opening
         // bracket on is compared. If there is none, the whole text is returned and shows up in
         // the failure.
         const size_t at = error.rfind(L" (");
         return at == std::wstring::npos || at == 0 ? error : error.substr(at);
       },
       L" (an Stelle 2)"},
      {"the parse rules' errors",
       [&] {
         tcFilterParser filter;
         std::vector<std::wstring> errors, log;
         tcParserRulesLoader().LoadRulesFromMultiLineString(L"root=nowhere\nno rule here", &filter, &f.doc, errors,
                                                            log);
         filter.GetParser()->PrepParseGraph(errors);
         return Joined(errors);
       },
       L"Zeile 2: kein \u201E=\u201C | Regel \u201Eroot\u201C: \u201Enowhere\u201C ist weder Regel noch Element"},
      {"a document's script that is not run",
       [] {
         tsTrustSubject untrusted = tSourceTrustSubject(L"/data/b.nomyra");
         tAddTrustItem(untrusted, L"Document property Lua/OnDocumentOpen", L"ran = true");
         std::wstring result;
         // With nobody to ask, the call must return nonzero and put the reason in the result
         // string.
         EXPECT_NE(tLuaExecuteDocumentScript(untrusted, L"ran = true", result, "main", 0), 0);
         return result;
       },
       L"Skript nicht ausgef\u00FChrt: dem Dokument wird nicht vertraut"},
      {"a script file that is a folder",
       [&] {
         std::wstring result;
         // The reason after the colon is expected to be the system's own text for EISDIR, so the
         // row asks strerror for it instead of spelling it out.
         EXPECT_NE(tLuaExecuteScriptFromFile(tFromUTF8(folder), result, "main", 0), 0);
         return result;
       },
       L"Skriptdatei " + tFromUTF8(folder) + L" nicht ge\u00F6ffnet: " + tFromUTF8(strerror(EISDIR))},
      {"a filter expression that names no condition",
       [&] {
         std::vector<tcFilter*> made;
         std::wstring error;
         // The lookup returns null for every name, so the condition cannot be resolved. Counted
         // from zero, the quoted name fills characters 4 to 14, and the reported 15 is the bracket
         // following it. No filter may be left in the vector after the failure.
         EXPECT_EQ(tParseFilterExpression(L"AND(\"[Nowhere]\")", [](const std::wstring&) { return nullptr; }, made,
                                          &error),
                   nullptr);
         EXPECT_TRUE(made.empty());
         return error;
       },
       L"unbekannte Bedingung \u201E[Nowhere]\u201C bei Zeichen 15"},  // after it
      {"a numbering scheme in the structure's window",
       [] {
         return tGetAutoNumberStyleName(AUTONUMBER_CIRCLEDDIGIT) + L" | " +
                tGetAutoNumberStyleDescription(AUTONUMBER_CIRCLEDDIGIT);
       },
       L"1,2,3 ... 20 (eingekreist) | Eingekreiste Ziffer"},
      {"the sort order of the system's language, first of the choice",
       [] {
         const std::wstring first = tSortLocales().front().name;
         // The bracket holds the system's language, which differs between machines, so the text is
         // cut before it. The space ahead of the bracket remains, hence the trailing space in the
         // expected text.
         return first.substr(0, first.find(L'('));
       },
       L"Die Sprache des Systems "},
      {"the error report's note of its log", [] { return tCrashReportText(L"Es ging schief.", L"/tmp/a.log"); },
       L"Es ging schief.\n\nDas Fehlerprotokoll liegt in:\n/tmp/a.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(c.made(), c.expected);
  }
}

// Without a translation every text reads as the English catalogue words it,
// a key never showing in its place: each parse error has a text and, but
// for "no error", a way to mend it.
TEST(CoreTexts, EveryParseErrorHasItsEnglishTextAndRemedy) {
  EXPECT_EQ(tGetErrorText(PARSEERROR_NONE), L"No error");
  EXPECT_EQ(tParseErrorSuggestion(PARSEERROR_NONE), L"");
  // A code below the range falls back to the general text and has no remedy.
  EXPECT_EQ(tGetErrorText(-1), L"Unknown error");
  EXPECT_EQ(tParseErrorSuggestion(-1), L"");
  std::vector<std::wstring> texts;
  // The loop leaves out both ends: the code for no error is checked above, and the maximum is only
  // the upper bound. A code added between them is covered without touching this test.
  for (int code = PARSEERROR_NONE + 1; code < PARSEERROR_MAXIMUM; ++code) {
    SCOPED_TRACE(code);
    const std::wstring text = tGetErrorText(code), remedy = tParseErrorSuggestion(code);
    // A key without an English text would show as itself, so its prefix in the result gives it
    // away.
    EXPECT_EQ(text.find(L"XML_ERROR_"), std::wstring::npos) << tToUTF8(text);
    EXPECT_EQ(remedy.find(L"XML_ERROR_"), std::wstring::npos) << tToUTF8(remedy);
    EXPECT_FALSE(remedy.empty());
    // Error texts must differ from one another so that the user can tell the errors apart;
    // remedies may repeat.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << tToUTF8(text);
    texts.push_back(text);
  }
  // The loop accepts any wording, so these two lines pin one text and one remedy exactly.
  EXPECT_EQ(tGetErrorText(PARSEERROR_BAD_TAG), L"Malformed tag");
  EXPECT_EQ(tParseErrorSuggestion(PARSEERROR_UNCLOSED_ELEMENT), L"Add the missing end tag.");
}

}  // namespace

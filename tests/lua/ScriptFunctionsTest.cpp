// The global script functions and the fields of the bound records, called
// from scripts on the embedded state: results, the values handed back, the
// argument errors, and what field reads and assignments do to the records.
#include <gtest/gtest.h>

#include <string>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/styles/Styles.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"

namespace {

// These live at file scope so that the pointers TestRecord pushes stay valid whichever test a
// script value came from. Their contents carry over from one test to the next, so a test that
// relies on starting values assigns a fresh record first.
tcRef g_ref;
tcSortedEntry g_sorted;
tcTableCell g_cell;
tcCloneContext::tcField g_field;
tcCompareHighlight g_highlight;

// Records scripts can't make themselves, handed out borrowed.
int TestRecord(lua_State* L) {
  const std::string kind = lua_tostring(L, 1);
  if (kind == "tcRef") tlPushUserType(L, &g_ref, "tcRef");
  if (kind == "tcSortedEntry") tlPushUserType(L, &g_sorted, "tcSortedEntry");
  // Read at the time of the call, so a script gets the style of the test that is running. SetUp
  // points gCurrentStyle there and TearDown clears it.
  if (kind == "tcStyleElement") tlPushUserType(L, gCurrentStyle, "tcStyleElement");
  if (kind == "tcTableCell") tlPushUserType(L, &g_cell, "tcTableCell");
  // The type name is the qualified one the binding knows, while the kind the script passes is the
  // short "tcField".
  if (kind == "tcField") tlPushUserType(L, &g_field, "tcCloneContext::tcField");
  if (kind == "tcCompareHighlight") tlPushUserType(L, &g_highlight, "tcCompareHighlight");
  // One kind matches at most, so there is one record to return. A name that matches none pushes
  // nothing, and a call with just that name gets the name itself back, as it is the top of the
  // stack.
  return 1;
}

// The script state is set up once for the suite, while the document and the style are new for each
// test. Both are members that the program's globals point to during a test, so SetUp and TearDown
// have to set and clear those globals in step with the members' lifetime.
class ScriptFunctions : public ::testing::Test {
 protected:
  tcDocument doc;
  tcStyleElement style;

  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    // A module without a name is the global table, which is why scripts call TestRecord without a
    // prefix. The state has to be initialised before anything is bound to it.
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "TestRecord", TestRecord);
    tlEndModule(g_pLua);
  }
  void SetUp() override {
    // The structure comes before the document, and the tests lean on it: they look up the element
    // with ID 4, its attribute 1 and the element named Sense.
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"test");
    // From here on g_pDoc in a script is this test's document.
    tSetScriptsDocument(&doc);
    gCurrentStyle = &style;
  }
  void TearDown() override {
    // The globals are cleared before the members they point to are destroyed.
    gCurrentStyle = nullptr;
    tSetScriptsDocument(nullptr);
    // Script objects left by the test are collected now, while the document still exists, since it
    // is destroyed only after TearDown returns. In Lua one full cycle runs the finalizers and the
    // next one frees the objects that had them, hence two calls.
    Run(L"collectgarbage() collectgarbage()");
  }

  static std::wstring Run(const std::wstring& script, int* rc = nullptr) { return scripttest::Run(script, rc); }
  // A script that fails gives its message as text after "error: ", so a failure is compared just
  // like a result.
  static std::wstring Outcome(const std::wstring& script) { return scripttest::Outcome(script); }
  static void Expect(std::initializer_list<scripttest::tsCase> cases) { scripttest::Expect(cases); }
};

TEST_F(ScriptFunctions, ArgumentRulesOnRealFunctions) {
  // A missing argument and a surplus one are both reported as "[no object]", the first as what was
  // found and the second as what was expected. In the numeric text case '97', ' 97 ' and '0x61'
  // are all 97 and give 65, and '1e2' is 100 and gives 68, joined to 65656568.
  Expect({
      {L"return tIsBracket()",
       L"error: error in function 'tIsBracket'.\n     argument #1 is '[no object]'; 'number' expected.\n"},
      {L"return tSoundex('a', 1)",
       L"error: error in function 'tSoundex'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      // nil is no number, even for an optional one; the first registration reports.
      {L"return tLevenshteinDistance('a', 'b', nil)",
       L"error: error in function 'tLevenshteinDistance'.\n     argument #3 is 'nil'; 'number' expected.\n"},
      {L"return tRegMatch('a', 'a', 1)",
       L"error: error in function 'tRegMatch'.\n     argument #3 is 'number'; 'boolean' expected.\n"},
      // Numeric texts pass a number check.
      {L"return tToUpper('97') .. tToUpper(' 97 ') .. tToUpper('0x61') .. tToUpper('1e2')", L"65656568"},
      // Objects the function reads through must be there.
      {L"return tCommafyInt(1000)",
       L"error: error in function 'tCommafyInt'.\n     argument #1 is 'number'; 'kwUINT64' expected.\n"},
      {L"return tUTF32ToStr(nil)",
       L"error: error in function 'tUTF32ToStr'.\n     argument #1 is 'nil'; 'const tUTF32CHAR' expected.\n"},
  });
}

TEST_F(ScriptFunctions, TextAndValues) {
  // Character codes are taken as 32 bits: 0x100000000 + 65 wraps to 65 and lowers to 97, and -1
  // comes back as 4294967295. They are not cut to 16 bits, or 65568 (0x10020) would count as the
  // space 0x20. Text indexes count UTF-16 units from 0, so index 2 is the start of the surrogate
  // pair. The select('#') calls pin how many values come back: tMakeLower returns the result and
  // its unchanged argument, tStrTrim the result alone.
  Expect({
      {L"return tostring(tIsWhitespace(32)) .. tostring(tIsWhitespace(0x3000)) .. tostring(tIsWhitespace(65568))",
       L"truetruefalse"},
      {L"return tostring(tIsBracket(40)) .. tostring(tIsBracket(0x300C)) .. tostring(tIsBracket(65))", L"truetruefalse"},
      {L"return tostring(tIsPunctuation(33)) .. tostring(tIsSurrogateLo(0xDC00)) .. tostring(tIsSurrogateLo(-1))",
       L"truetruefalse"},
      {L"return tToUpper(97) .. ' ' .. tToLower(0x100000000 + 65) .. ' ' .. tToLower(-1) .. ' ' .. tStripDiacritic(233)",
       L"65 97 4294967295 101"},
      {L"return tUTF16StringCharToUTF32('a\u00e9\U0001F600', 2) .. ' ' .. tUTF32CharToString(0x1F600)",
       L"128512 \U0001F600"},
      {L"local a, b = tMakeLower('ABC') return a .. ',' .. b .. ',' .. select('#', tMakeLower('ABC'))", L"abc,ABC,2"},
      {L"return select('#', tStrTrim('  a  ')) .. '[' .. tStrTrim('  a  ') .. ']'", L"1[a]"},
      {L"return tStripDiacritics('Cr\u00e8me br\u00fbl\u00e9e')", L"Creme brulee"},
      {L"return tUnEscapeCSVString('\"a\"\"b\"') .. '|' .. tEscapeCSVString('a,b')", L"a\"b|\"a,b\""},
      {L"return tDateTimeToStr((tStrToDateTime('2024-02-03 04:05:06')))", L"2024-02-03 04:05:06"},
      {L"return tFloatToString(0.1) .. ' ' .. tDoubleToString(0.25) .. ' ' .. tIntToString(-7.9)", L"0.1 0.25 -7"},
      {L"return tolua.type(tStringToInt64('12')) .. ' ' .. tStringToFloat('1.5') .. ' ' .. tStringToInt('12x')",
       L"tINT64 1.5 12"},
      {L"local g, t = tStringToGUID('{6A0E2D1C-55B1-4F7C-9C7E-0D1B2A3C4D5E}')"
       L" return tolua.type(g) .. ' ' .. tGUIDToString2(g) .. ' ' .. select('#', tStringToGUID(g, 'x'))",
       L"tGUID {6A0E2D1C-55B1-4F7C-9C7E-0D1B2A3C4D5E} 1"},
      {L"local g = tStringToGUID('') return tostring(tCreateGUID(g)) .. ' ' .. tostring(tGUIDToString(g) ~= "
       L"tGUIDToString((tStringToGUID(''))))",
       L"true true"},
      {L"return tEscapeHTMLChars('<a&b>') .. tEscapeHTMLChars8('\"') .. tEscapeXMLCharacters_PCDATA(nil, 'a<b')",
       L"&lt;a&amp;b&gt;&quot;a&lt;b"},
      {L"return tUnescapeXMLCharacters(nil, '&lt;&#65;&amp;') .. tMakeValidXMLName('1 a')", L"<A&_1_a"},
      {L"return tGetURLFromFilename('/a b/c') .. ' ' .. tGetTypeName(tTYPE_STRING)", L"file:///a%20b/c Text"},
  });
}

TEST_F(ScriptFunctions, SearchLabelsAndSimilarity) {
  // Several results are joined without a separator, so "2bookback" is the distance 2 followed by
  // both texts. Matching heeds case unless the third argument is false. With costs of 2, turning
  // 'abc' into an empty text takes three deletions and gives 6. Soundex reads only up to a comma,
  // so ',x' gives an empty text, which shows as the two spaces before A000.
  Expect({
      {L"return ProcessMenuString('Open\\tCtrl+O/mac/Cmd+O')", L"Open\tCtrl+O"},
      {L"local a, b = ProcessButtonString('A/mac/B/mac/C') return a .. ' ' .. b", L"A/mac/B A/mac/B/mac/C"},
      {L"return EscapeMenuString('R&D') .. ' ' .. UnEscapeMenuString('&&&')", L"R&&D &&"},
      {L"local r, t = tStrExpandNumericEntities('A&66;C') return tostring(r) .. ' ' .. t", L"true ABC"},
      {L"local r, t = tStrExpandNumericEntities('A&#66;C') return tostring(r) .. ' ' .. t", L"false A&#66;C"},
      {L"local a, b, c = tRegMatch('ABC', 'abc') return tostring(a) .. tostring(tRegMatch('ABC', 'abc', false)) .. b .. c",
       L"falsetrueABCabc"},
      {L"local m = tRegSearch('a1b22', '[0-9]+') return m:size() .. ' ' .. tolua.type(m)", L"2 vector<tcMatch>"},
      {L"local n, t = tStrReplaceW('aXbX', 'X', '-') return n .. t .. tStrReplace('aa', 'a', 'b')", L"2a-b-bb"},
      {L"local d, a, b = tLevenshteinDistance('book', 'back') return d .. a .. b", L"2bookback"},
      {L"return tLevenshteinDistance('abc', '', 2, 2, 2) .. ' ' .. tLevenshteinDistance('abc', '', 5, 5, 5, 5)",
       L"6 3"},
      {L"return tLevenshteinDistance('abc', 'acb', 1, 1, 1, 1) .. tLevenshteinDistance('ab', 'ba', 1, 1, 1, 1)",
       L"12"},
      {L"local t = {} for _, w in ipairs({'Robert', 'Tymczak', 'Pfister', 'Lloyd', 'Smith, John', ',x', 'A'}) do"
       L" t[#t + 1] = tSoundex(w) end return table.concat(t, ' ')",
       L"R163 T520 P123 L300 S530  A000"},
  });
}

TEST_F(ScriptFunctions, FieldsReadAndAssignByKind) {
  g_ref = tcRef();
  // A reference's target senses in the current document (IDs that name no
  // node are left out), as a list of the script's own.
  tcEntry* entry = static_cast<tcEntry*>(doc.AllocateElementByID(4));
  tcNode* sense = doc.AllocateElement(doc.GetDTD()->FindElementByName(L"Sense"));
  entry->AddChildLast(sense);
  // The entry has to be in the document before its ID can be found there, and this also makes it
  // entry 0 of section 0, which the highlight script below compares with.
  doc.GetDictionary()->AddLanguage(L"English")->InsertEntry(entry);
  g_ref.idEntry = entry->GetID();
  g_ref.aidSenses = {sense->GetID(), 999999};
  // Only the real sense is listed, as 999999 names no node. The false at the end shows that each
  // read of apSenses builds a new list, so changing one does not change the reference.
  EXPECT_EQ(L"1 " + std::to_wstring(sense->GetID()) + L" vector<tcNode*> false",
            Run(L"local r = TestRecord('tcRef') local s = r.apSenses"
                L" return s:size() .. ' ' .. s[0]:GetID() .. ' ' .. tolua.type(s) .. ' ' .. tostring(rawequal(s, r.apSenses))"));
  // The record outlives this test's document, so no IDs of its nodes are left behind.
  g_ref = tcRef();
  // The compare highlights have a list class of copies.
  g_highlight.pNode = entry;
  EXPECT_EQ(L"1 true vector<tcCompareHighlight>",
            Run(L"local v = vector_tcCompareHighlight_() v:push_back(TestRecord('tcCompareHighlight'))"
                L" return v:size() .. ' ' .. tostring(v[0].pNode == g_pDoc:GetSection(0):GetEntry(0)) .. ' ' .. tolua.type(v)"));
  g_highlight = tcCompareHighlight();
  // Values are converted to the field's own type: 10.1 is rounded to a float, -1 becomes
  // 4294967295 in an unsigned ID, and 2.9 and -2.9 are cut towards zero. A boolean field takes nil
  // as false but refuses 0. Unlike apSenses, apExclude is the record's own list, the same object
  // at each read. Assigning a list copies its items, so clearing p's list leaves o's with one, and
  // assigning a list to itself keeps it.
  Expect({
      {L"gCurrentStyle.fSize = 10.1 return string.format('%.17g', gCurrentStyle.fSize)", L"10.100000381469727"},
      {L"local r = TestRecord('tcRef') r.idEntry = -1 return r.idEntry", L"4294967295"},
      {L"local o = SExportOptions() o.nHTMLProvider = 2.9 local a = o.nHTMLProvider o.nHTMLProvider = -2.9"
       L" local b = o.nHTMLProvider o.nHTMLProvider = '2' return a .. b .. o.nHTMLProvider",
       L"2-22"},
      {L"local o = SExportOptions() o.bNotes = 0",
       L"error: invalid type in variable assignment.\n     value is 'number'; 'boolean' expected.\n"},
      {L"local o = SExportOptions() o.bNotes = nil o.sSoundIcon = 12 return tostring(o.bNotes) .. o.sSoundIcon",
       L"false12"},
      {L"gCurrentStyle.nB = STYLE_INVERT gCurrentStyle.m_sCompiledHandle = nil"
       L" return gCurrentStyle.nB .. '[' .. gCurrentStyle.m_sCompiledHandle .. ']'",
       L"2[]"},
      {L"local o = SExportOptions() local a = o.apExclude a:push_back(nil)"
       L" return tostring(rawequal(a, o.apExclude)) .. ' ' .. o.apExclude:size()",
       L"true 1"},
      {L"local o, p = SExportOptions(), SExportOptions() p.apExclude:push_back(nil) o.apExclude = p.apExclude"
       L" p.apExclude:clear() o.apExclude = o.apExclude return o.apExclude:size()",
       L"1"},
      {L"local o = SExportOptions() o.apExclude = nil",
       L"error: invalid type in variable assignment.\n     value is 'nil'; 'vector<tcAttribute*>' expected.\n"},
      {L"return SExportOptions:new(1)",
       L"error: error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      {L"local r = TestRecord('tcSortedEntry') r.szCachedVal = 'mine' return r.szCachedVal", L"mine"},
      {L"local c = tcCloneContext() c.pTargetDoc = tApp():GetCurrentDoc() return tostring(c.pTargetDoc == g_pDoc)",
       L"true"},
  });
  style.BorderB.fWidth = 3;
  Run(L"gCurrentStyle.BorderT = gCurrentStyle.BorderB");
  // Changed after the script's assignment to show that BorderT received a copy of the border: it
  // stays at 3.
  style.BorderB.fWidth = 4;
  EXPECT_EQ(3.0f, style.BorderT.fWidth);
  // The script read back 'mine', yet the record's own text is untouched by that assignment.
  EXPECT_TRUE(g_sorted.szCachedVal.empty());
  // The element a style names, found in the current document's structure.
  style.SetElementID(4);
  EXPECT_EQ(L"tcElement nil", Run(L"local s = TestRecord('tcStyleElement') local e = s.pElement s.pElement = nil"
                                  L" return tolua.type(e) .. ' ' .. tostring(s.pElement)"));
  // Assigning nil to pElement is stored as the ID -1, meaning no element.
  EXPECT_EQ(-1, style.GetElementID());
}

// The records whose pointers the program keeps as IDs read them through the
// current document; the plain records keep what is assigned.
TEST_F(ScriptFunctions, FieldsOfCellsCloneFieldsHighlightsAndReferenceTargets) {
  tcLanguage* sec = doc.GetDictionary()->AddLanguage(L"English");
  auto* entry = static_cast<tcEntry*>(doc.AllocateElementByID(4));
  sec->InsertEntry(entry);
  const tcAttribute* lemma = doc.GetDTD()->GetElementByID(4)->FindAttributeByID(1);
  // Earlier tests may have left values in these records, and the cases below expect pElem and
  // pNode to start as nil.
  g_ref = tcRef();
  g_field = tcCloneContext::tcField();
  g_highlight = tcCompareHighlight();
  // An ID that names no entry reads as nil: pEntryRef is the entry just assigned until idEntry is
  // set to 999999.
  Expect({
      {L"local c = TestRecord('tcTableCell') c.m_bStart = true return tostring(c.m_bStart) .. tostring(c.m_bEnd)",
       L"truefalse"},
      {L"local f = TestRecord('tcField') local before = tostring(f.pElem)"
       L" f.pElem = CheckElementExists(g_pDoc:GetDTD(), 4) f.pAttr = CheckAttributeExists(f.pElem, 1, -1)"
       L" return before .. ' ' .. f.pElem:GetID() .. ' ' .. f.pAttr:GetID()",
       L"nil 4 1"},
      {L"local h = TestRecord('tcCompareHighlight') local e = g_pDoc:GetSection(0):GetEntry(0)"
       L" h.pNodeOther = e h.pAttr = CheckAttributeExists(CheckElementExists(g_pDoc:GetDTD(), 4), 1, -1)"
       L" return tostring(h.pNodeOther == e) .. ' ' .. tostring(h.pNode)",
       L"true nil"},
      {L"local r = TestRecord('tcRef') local e = g_pDoc:GetSection(0):GetEntry(0) r.pEntryRef = e"
       L" local same = r.pEntryRef == e r.idEntry = 999999 return tostring(same) .. ' ' .. tostring(r.pEntryRef)",
       L"true nil"},
      {L"TestRecord('tcCompareHighlight').pNode = 1",
       L"error: invalid type in variable assignment.\n     value is 'number'; 'tcNode' expected.\n"},
  });
  // The element the script assigned was kept as its ID, while the highlight below holds the
  // attribute pointer itself. Both checks also show that the script wrote to the borrowed records
  // and not to copies.
  EXPECT_EQ(4u, g_field.idElement);
  EXPECT_EQ(lemma, g_highlight.pAttr);
  EXPECT_TRUE(g_cell.m_bStart);
}

}  // namespace

// Scripts editing a file read from TBX, TMX or XLIFF: what a script
// deletes or adds is the only change of the file written back, byte for
// byte, and another tool (translate-toolkit) reads the units meant.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLImportRegistration.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "support/TestSupport.h"
#include "support/TextChanges.h"
#include "support/TranslateToolkit.h"

namespace {

// The first element of the name whose attribute has the value, below the
// document's root.
const wchar_t kFind[] =
    L"local function Find(n, name, attr, value)\n"
    L"  for i = 0, n:GetNumChildren() - 1 do\n"
    L"    local c = n:GetChild(i)\n"
    L"    if c:GetElementName() == name and c:GetAttributeSByName(attr) == value then return c end\n"
    L"    local below = Find(c, name, attr, value)\n"
    L"    if below then return below end\n"
    L"  end\n"
    L"end\n"
    L"local function Unit(name, attr, value) return Find(g_pDoc:GetDocumentRoot(), name, attr, value) end\n"
    L"local function Concept(headword)\n"
    L"  local s = g_pDoc:GetSection(0)\n"
    L"  for i = 0, s:GetNumEntries() - 1 do\n"
    L"    if s:GetEntry(i):GetLemmaSign() == headword then return s:GetEntry(i) end\n"
    L"  end\n"
    L"end\n";

enum class tKind { TBX, TMX, XLIFF };

class ScriptInterchangeEdits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(1, tInitLuaAPI()); }
  void SetUp() override {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
    tApp()->SetNoUserInteraction(true);
  }
  void TearDown() override {
    tSetScriptsDocument(nullptr);
    if (io) io->DetachDoc();
    tSetPreferenceStore(nullptr);
    tApp()->SetNoUserInteraction(false);
  }
  // A copy of the fixture opened as the scripts' document.
  void Open(tKind kind, const char* fixture) {
    tSetScriptsDocument(nullptr);
    if (io) io->DetachDoc();
    if (kind == tKind::TBX)
      io = std::make_unique<tcTBXImporter>();
    else if (kind == tKind::TMX)
      io = std::make_unique<tcTMXImporter>();
    else
      io = std::make_unique<tcXLIFFImporter>();
    in = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + fixture;
    path = dir.file(std::string("edited-") + fixture);
    testsupport::WriteFile(path, testsupport::ReadFile(in));
    doc = std::make_unique<tcDocument>();
    io->AttachDoc(doc.get());
    io->OpenDatasource(tFromUTF8(path));
    int counter = 0;
    ASSERT_EQ(0, io->LoadDictionary(counter)) << fixture;
    tSetScriptsDocument(doc.get());
  }
  std::string Save() {
    std::vector<tcEntry*> none;
    EXPECT_GE(io->Save(none), 0);
    for (const std::wstring& e : io->GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
    return testsupport::ReadFile(path);
  }
  // The saved file against the file read with before replaced by after.
  void ExpectSaved(tKind kind, const std::string& before, const std::string& after) {
    std::string expected = testsupport::ReadFile(in);
    const size_t at = expected.find(before);
    ASSERT_NE(std::string::npos, at) << before;
    expected.replace(at, before.size(), after);
    EXPECT_EQ(expected, Save());
    if (!testsupport::HaveTranslateToolkit()) return;
    const std::string want = dir.file("expected");
    testsupport::WriteFile(want, expected);
    const char* ttk = kind == tKind::TBX ? "tbx" : kind == tKind::TMX ? "tmx" : "xliff";
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, want), testsupport::TranslateToolkitUnitLines(ttk, path));
  }

  tcProperties options;
  testsupport::TempDir dir;
  std::string in, path;
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcIO> io;
};

// A unit, a variant, a segment or a concept a script deletes goes alone:
// the comments and processing instructions that stood before it (a
// heading of the units after it, a tool's mark) stay where they stood,
// those before the element after it stay with that one, and those inside
// it go with it.
TEST_F(ScriptInterchangeEdits, AnElementDeletedLeavesTheCommentsBeforeIt) {
  const struct {
    const char* fixture;
    tKind kind;
    const wchar_t* element;    // none: the concept of the headword value
    const wchar_t* attribute;  // and its value, naming the element deleted
    const wchar_t* value;
    const char* lines;  // the element's lines in the file, which go
  } cases[] = {
      // The first unit of a body: its heading stays, the next unit's too.
      {"comments12.xlf", tKind::XLIFF, L"trans-unit", L"id", L"p1",
       "      <trans-unit id=\"p1\">\n        <source>Welcome to the guide.</source>\n        <!-- machine "
       "translation, not reviewed -->\n        <target state=\"needs-review-translation\">Welkom bij de "
       "gids.</target>\n      </trans-unit>\n"},
      // The last one: its heading stays before the body's end, and its own
      // end comment goes with it.
      {"comments12.xlf", tKind::XLIFF, L"trans-unit", L"id", L"p2",
       "      <trans-unit id=\"p2\">\n        <source>Read this first.</source>\n        <target "
       "state=\"translated\">Lees dit eerst.</target>\n        <!-- end of unit p2 -->\n      </trans-unit>\n"},
      {"comments.tmx", tKind::TMX, L"tu", L"tuid", L"1",
       "    <tu tuid=\"1\">\n      <tuv xml:lang=\"en\"><seg>Good morning</seg></tuv>\n      <!-- reviewed by K. "
       "-->\n      <tuv xml:lang=\"it\"><seg>Buongiorno</seg></tuv>\n    </tu>\n"},
      {"comments.tmx", tKind::TMX, L"tu", L"tuid", L"2",
       "    <tu tuid=\"2\">\n      <tuv xml:lang=\"en\"><seg>Good night</seg></tuv>\n      <tuv "
       "xml:lang=\"it\"><seg>Buonanotte</seg></tuv>\n    </tu>\n"},
      // A variant after a comment inside its unit: the comment stays, before
      // the unit's end.
      {"comments.tmx", tKind::TMX, L"tuv", L"xml:lang", L"it", "      <tuv xml:lang=\"it\"><seg>Buongiorno</seg></tuv>\n"},
      // A concept of a TBX file after a heading of the concepts after it.
      {"comments.tbx", tKind::TBX, nullptr, nullptr, L"sleeper",
       "      <conceptEntry id=\"r1\">\n        <langSec xml:lang=\"en\"><termSec><term>sleeper</term></termSec>"
       "</langSec>\n        <langSec xml:lang=\"de\"><termSec><term>Schwelle</term></termSec></langSec>\n      "
       "</conceptEntry>\n"},
      // An XLIFF 2 segment after an instruction of its unit.
      {"comments-inside20.xlf", tKind::XLIFF, L"segment", L"id", L"s1",
       "      <segment id=\"s1\" state=\"translated\">\n        <!-- machine translated -->\n        "
       "<source>Hello, world</source>\n        <target>Ol\xC3\xA1, mundo</target>\n        <!-- post-edited -->\n      "
       "</segment>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + tToUTF8(c.value));
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, c.fixture));
    const std::wstring find = c.element ? std::wstring(L"Unit('") + c.element + L"', '" + c.attribute + L"', '" +
                                              c.value + L"')"
                                        : std::wstring(L"Concept('") + c.value + L"')";
    EXPECT_EQ(L"deleted", scripttest::Outcome(std::wstring(kFind) + L"local n = " + find +
                                                L" if not n then return 'none' end g_pDoc:DeleteTreeFromDoc(n) return 'deleted'"));
    ExpectSaved(c.kind, c.lines, "");
  }
}

// A note a script adds to a unit of a file that holds no note (a tool's
// XLIFF that prefixes the format's elements, an XLIFF whose units have
// none, a TMX unit) is written in its place among the unit's elements,
// with the file's prefix.
TEST_F(ScriptInterchangeEdits, ANoteAddedToAUnitOfAFileWithoutNotesIsWrittenInItsPlace) {
  const struct {
    const char* fixture;
    tKind kind;
    const wchar_t* element;
    const wchar_t* attribute;
    const wchar_t* value;
    const char* before;
    const char* after;
  } cases[] = {
      {"prefixed.xlf", tKind::XLIFF, L"trans-unit", L"id", L"t1", "le monde</xlf:g></xlf:target>",
       "le monde</xlf:g></xlf:target>\n        <xlf:note>Check the salutation</xlf:note>"},
      {"marks12.xlf", tKind::XLIFF, L"trans-unit", L"id", L"p2", "<target state=\"needs-translation\"/>",
       "<target state=\"needs-translation\"/>\n        <note>Check the salutation</note>"},
      {"comments.tmx", tKind::TMX, L"tu", L"tuid", L"2", "<tu tuid=\"2\">",
       "<tu tuid=\"2\">\n      <note>Check the salutation</note>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, c.fixture));
    EXPECT_EQ(L"added", scripttest::Outcome(kFind + std::wstring(L"local u = Unit('") + c.element + L"', '" +
                                              c.attribute + L"', '" + c.value +
                                              L"') if not u then return 'none' end\n"
                                              L"local note = g_pDoc:AllocateElementByName('note')\n"
                                              L"local text = g_pDoc:AllocateTextNode()\n"
                                              L"text:SetText('Check the salutation')\n"
                                              L"note:AddChildLast(text)\n"
                                              L"u:AddChildOrdered(note)\n"
                                              L"return 'added'"));
    ExpectSaved(c.kind, c.before, c.after);
  }
}

// A term a script moves from a concept of a current TBX whose language
// set spells its language "en-GB" in front of the first term of a concept
// whose set of that language the file spells "EN-gb" joins that set, as
// the tree's drop does it: each road a script has (MoveNode then
// MoveChild, RemoveNode then InsertChild, MoveNode then MoveUpRel to the
// front) writes the term there, the set still spelled "EN-gb" with the
// comment before its first term, and the set it left gone.
TEST_F(ScriptInterchangeEdits, ATermMovedInFrontOfASetKeepsTheSetsSpelling) {
  const char* const fixture = "shape-tbx2019-core-ext-bom-crlf.tbx";
  const wchar_t* const find =
      L"local function Concept(id)\n"
      L"  local s = g_pDoc:GetSection(0)\n"
      L"  for i = 0, s:GetNumEntries() - 1 do\n"
      L"    if s:GetEntry(i):GetAttributeSByName('id') == id then return s:GetEntry(i) end\n"
      L"  end\n"
      L"end\n"
      L"local function Line(concept, term)\n"
      L"  for i = 0, concept:GetNumChildren() - 1 do\n"
      L"    local c = concept:GetChild(i)\n"
      L"    if c:GetAttributeSByName('Term') == term then return c end\n"
      L"  end\n"
      L"end\n"
      L"local from, to = Concept('c-101'), Concept('c-100')\n"
      L"if not from or not to then return 'no concept' end\n"
      L"local line, first = Line(from, 'thumb nut \\u{1F529}'), Line(to, 'wing nut')\n"
      L"if not line or not first then return 'no line' end\n";
  const struct {
    const char* road;
    const wchar_t* script;
  } roads[] = {
      {"MoveNode, MoveChild", L"line:MoveNode(to)\nto:MoveChild(line:FindOurIndex(), first:FindOurIndex())\n"},
      {"RemoveNode, InsertChild", L"line:RemoveNode()\nto:InsertChild(first:FindOurIndex(), line)\n"},
      {"MoveNode, MoveUpRel",
       L"line:MoveNode(to)\nwhile line:FindOurIndex() > first:FindOurIndex() do\n"
       L"  if line:MoveUpRel() < 0 then return 'not moved' end\nend\n"},
  };
  const std::string thumbNut = "<termSec>\r\n            <term>thumb nut &#x1F529;</term>\r\n          </termSec>";
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    ASSERT_NO_FATAL_FAILURE(Open(tKind::TBX, fixture));
    EXPECT_EQ(L"moved", scripttest::Outcome(std::wstring(find) + r.script + L"return 'moved'"));
    std::string expected = testsupport::Changed(testsupport::ReadFile(in),
                                                {{"<langSec xml:lang=\"EN-gb\">", "<!-- preferred term -->",
                                                  thumbNut + "\r\n          <!-- preferred term -->"}});
    const size_t gone = expected.find("\r\n        <langSec xml:lang=\"en-GB\"");
    ASSERT_NE(std::string::npos, gone);
    expected.erase(gone, expected.find("</langSec>", gone) + std::string("</langSec>").size() - gone);
    EXPECT_EQ(expected, Save());
    if (!testsupport::HaveTranslateToolkit()) continue;
    const std::string want = dir.file("expected.tbx");
    testsupport::WriteFile(want, expected);
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tbx", want), testsupport::TranslateToolkitUnitLines("tbx", path));
  }
}

}  // namespace

namespace {

// A state a script sets on an XLIFF target or segment is one the format
// defines, or (in 1.2, and for a qualifier) one of its own beginning with
// "x-"; any other is refused with the values the format takes, and the
// file written back is the file read. A defined one is written in its
// place.
TEST_F(ScriptInterchangeEdits, AStateXLIFFDoesNotDefineIsRefused) {
  const wchar_t* const states12 =
      L"new, needs-translation, needs-adaptation, needs-l10n, needs-review-translation, needs-review-adaptation, "
      L"needs-review-l10n, translated, signed-off, final";
  const struct {
    const char* fixture;
    const wchar_t* element;  // the element of the id, and below it the one set (null: itself)
    const wchar_t* id;
    const wchar_t* below;
    const wchar_t* call;  // how the script sets it: the attribute's name and value
    std::wstring refused;  // the error; empty: written
    const char* before;    // and then the file's text changed
    const char* after;
  } cases[] = {
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"'state', 'done'",
       std::wstring(L"\"done\" is no state XLIFF defines for a target: use one of ") + states12 +
           L", or a value of your own beginning with \"x-\".",
       nullptr, nullptr},
      {"user-edits12.xlf", L"trans-unit", L"tu1", L"target", L"'state-qualifier', 'checked'",
       L"\"checked\" is no state-qualifier XLIFF defines for a target: use one of exact-match, fuzzy-match, id-match, "
       L"leveraged-glossary, leveraged-inherited, leveraged-mt, leveraged-repository, leveraged-tm, mt-suggestion, "
       L"rejected-grammar, rejected-inaccurate, rejected-length, rejected-spelling, tm-suggestion, or a value of your "
       L"own beginning with \"x-\".",
       nullptr, nullptr},
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"'state', 'x-'",
       std::wstring(L"\"x-\" is no state XLIFF defines for a target: use one of ") + states12 +
           L", or a value of your own beginning with \"x-\".",
       nullptr, nullptr},
      {"user-edits20.xlf", L"segment", L"s1", nullptr, L"'state', 'signed-off'",
       L"\"signed-off\" is no state XLIFF defines for a segment: use one of initial, translated, reviewed, final.", nullptr,
       nullptr},
      {"user-edits20.xlf", L"segment", L"s1", nullptr, L"'state', 'x-done'",
       L"\"x-done\" is no state XLIFF defines for a segment: use one of initial, translated, reviewed, final.", nullptr,
       nullptr},
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"'state', 'x-checked'", L"", "state=\"signed-off\"",
       "state=\"x-checked\""},
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"'state', 'needs-l10n'", L"", "state=\"signed-off\"",
       "state=\"needs-l10n\""},
      {"user-edits20.xlf", L"segment", L"s1", nullptr, L"'state', 'reviewed'", L"", "state=\"translated\"",
       "state=\"reviewed\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + tToUTF8(c.call));
    for (const wchar_t* setter :
         {L"SetAttributeS", L"SetAttributeSByID", L"SetAttributeDisplayByString", L"SetAttributeDeprecatedByString"}) {
      SCOPED_TRACE(tToUTF8(setter));
      ASSERT_NO_FATAL_FAILURE(Open(tKind::XLIFF, c.fixture));
      const bool byID = std::wstring(setter) == L"SetAttributeSByID";
      const std::wstring script =
          std::wstring(kFind) + L"local n = Unit('" + c.element + L"', 'id', '" + c.id + L"') if not n then return 'none' end\n" +
          (c.below ? std::wstring(L"n = Find(n, '") + c.below + L"', 'id', '')\n" : std::wstring()) +
          L"local function set(name, value)\n"
          L"  local a = n:GetElement():FindAttributeByName(name)\n" +
          (byID ? L"  n:SetAttributeSByID(a:GetID(), value)\n" : std::wstring(L"  n:") + setter + L"(a, value)\n") +
          L"end\n"
          L"set(" + c.call + L") return 'set'";
      EXPECT_EQ(c.refused.empty() ? std::wstring(L"set") : L"error: " + c.refused, scripttest::Outcome(script));
      if (c.before)
        ExpectSaved(tKind::XLIFF, c.before, c.after);
      else
        EXPECT_EQ(testsupport::ReadFile(in), Save()) << "nothing changed";
    }
  }
}

}  // namespace

namespace {

// A script's Save As of a file read from TBX, TMX or XLIFF that fails (its
// folder is not there) returns the failure and leaves the document the file
// it was: the IO's name and the document's unsaved changes stay, and the
// script's next Save writes the file read, not the name that failed.
TEST_F(ScriptInterchangeEdits, AFailedSaveAsKeepsTheNameTheNextSaveWrites) {
  const struct {
    const char* fixture;
    tKind kind;
  } cases[] = {
      {"today-tbx3-basic.tbx", tKind::TBX},
      {"today-memory14b.tmx", tKind::TMX},
      {"today-two-files12.xlf", tKind::XLIFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, c.fixture));
    tcCheckoutController controller(doc.get());  // the scripts' current IO
    controller.SetIO(io.get());
    const std::wstring failed = tFromUTF8(dir.file("missing/folder/out")), read = tFromUTF8(path);
    ASSERT_EQ(0, remove(path.c_str()));
    EXPECT_EQ(L"-1 " + read + L" true true " + read,
              scripttest::Outcome(L"local io = tApp():GetCurrentIO() g_pDoc:SetDirty()\n"
                                  L"local r = io:SaveAs('" + failed + L"')\n"
                                  L"local after = tostring(r) .. ' ' .. io:GetDatasource() .. ' ' .. tostring(g_pDoc:IsDirty())\n"
                                  L"return after .. ' ' .. tostring(io:Save(vector_tcEntry__()) >= 0) .. ' ' .. io:GetDatasource()"));
    EXPECT_FALSE(tFileExists(failed));
    EXPECT_EQ(testsupport::ReadFile(in), testsupport::ReadFile(path)) << "the next Save writes the file read";
    controller.SetIO(nullptr);
  }
}

}  // namespace

namespace {

// A memory read from TMX and a document read from XLIFF are their files'
// trees, which take no second file: a script's merge into one (an
// importer's LoadMerge on its document, of a translation file of the other
// kind) is refused with that reason, as the window's merge is, not with a
// want of rights nobody has; nothing is read into it, and the file written
// back is the file read.
TEST_F(ScriptInterchangeEdits, AScriptsMergeIntoAMemoryOrAnXLIFFDocumentIsRefusedForItsFormat) {
  const struct {
    const char* fixture;
    tKind kind;
    const wchar_t* mergedTag;
    const char* merged;
    void (*init)();
    void (*done)();
    const wchar_t* why;
  } cases[] = {
      {"comments.tmx", tKind::TMX, L"XLIFFImporter", "sample.xlf", Init_XLIFFImporter, Done_XLIFFImporter,
       L"'LoadMerge' refused: Nothing was merged: this document is a translation memory read from TMX, and is written "
       L"back to its file as the file's own tree, which has no place for a second file's entries. Open the second "
       L"file on its own."},
      {"comments12.xlf", tKind::XLIFF, L"TMXImporter", "sample.tmx", Init_TMXImporter, Done_TMXImporter,
       L"'LoadMerge' refused: Nothing was merged: this document is a localisation file read from XLIFF, and is "
       L"written back to its file as the file's own tree, which has no place for a second file's entries. Open the "
       L"second file on its own."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    tGUID type;
    const bool registered = !g_pIORegistry->GetIOTypeFromTag(c.mergedTag, type);
    if (registered) c.init();
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, c.fixture));
    const int sections = doc->GetNumSections();
    const std::wstring script =
        L"local g for i = 0, g_pIORegistry:GetNumIO() - 1 do local t = g_pIORegistry:GetIOType(i)"
        L" if g_pIORegistry:GetIOTag(t) == '" + std::wstring(c.mergedTag) + L"' then g = t end end\n"
        L"local io = g_pIORegistry:AllocateIO(g) io:AttachDoc(g_pDoc) io:SetDictionary(g_pDoc:GetDictionary())\n"
        L"io:OpenDatasource('" + tFromUTF8(NOMYRA_SOURCE_DIR "/tests/data/import/") + tFromUTF8(c.merged) + L"')\n"
        L"local ok, r = pcall(function() return io:LoadMerge(0, '') end) io:DetachDoc()\n"
        L"if ok then return tostring(r) end error(r, 0)";
    const std::wstring outcome = scripttest::Outcome(script);
    EXPECT_NE(std::wstring::npos, outcome.find(c.why)) << tToUTF8(outcome);
    EXPECT_EQ(sections, doc->GetNumSections()) << "a section was merged in";
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(in), Save()) << "the file changed";
    if (registered) c.done();
  }
}

}  // namespace

// Interchange files kept in a database document: a TMX of a translation
// memory's export, a localisation exporter's XLIFF 1.2 and a terminology
// server's martif, each element's attributes in no order of names (and the
// same element types in other orders further on), are stored in a new
// database (SQLite over ODBC, a private PostgreSQL cluster, a private
// MariaDB server) and opened by a second session, which writes each back in
// its format: every start tag comes back with its attributes in the order
// the file gave them, attribute by attribute, and so it does from the
// local cache of a session that opens through it. A termbase entry the second
// session edits (a value changed, one added) is saved and read by the
// first session and by a new one: the changed value keeps its place, the
// added one comes last. The database as an older program wrote it (no
// order rows), or with order rows that are no lists of ids, opens without
// a load error, each node's values by attribute id. And each small file
// shaped as another tool writes it (import/OtherToolsShapes.h), stored by
// one session and opened by another, is written back as the same bytes as
// straight after its import: an XLIFF's two <file> elements in the file's
// order, whatever order the server hands their rows over in. The entry list
// of such a file and of files whose entries or units share one key (an
// XLIFF of many <file> elements, a TMX's units of one English text,
// homographs of a TBX) lists them in the file's order in every session, as
// the file itself does. A text changed in a TMX or an XLIFF kept there is
// refused to its administrator and to a user without rights alike, for the
// document is read only, and the refusal says so; in a termbase the
// refusal names the rights, as it did. A node moved there (dropped, or
// tagged and moved) is refused for the same reason, told the same way. A
// TBX concept deleted in the entry list leaves the comments before it to
// the concept after it, which the save stores with them, unless another
// user holds that concept: then the user is told they went with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/EntryList.h"
#include "common/PreferenceStore.h"
#include "editing/NodeMoves.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "import/ImportCEDICT.h"
#include "import/OtherToolsShapes.h"
#include "import/StartTags.h"
#include "import/XMLImporter.h"
#include "FixtureEdits.h"
#include "OrderFiles.h"
#include "fendcore/app/Service.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "import/InterchangeReference.h"
#include "import/InterchangeSave.h"
#include "section/SectionCommands.h"
#include "section/SectionDocs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/MariaDbSuite.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "storage/cache/Cached.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

using namespace dbtest;

namespace {

using orderfiles::ElementNodes;
using orderfiles::EntryOf;
using orderfiles::ImporterOf;
using orderfiles::NodeWithValue;
using orderfiles::SetByFileName;
using orderfiles::tFormat;
using orderfiles::tsOrderFile;
using orderfiles::WrittenBack;
using starttags::ExpectSameStartTags;
using starttags::Shown;
using starttags::StartTags;
using starttags::tStartTag;

using dbtest::tsSessionOf;
using tsSession = tsSessionOf<tcODBC>;

class InterchangeDatabase {
 public:
  // Every file through the data source (the prefix's stem; a prefix of its
  // own for each file).
  static void AttributesKeepTheirOrder(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    int k = 0;
    for (const tsOrderFile& f : orderfiles::OrderFiles()) {
      SCOPED_TRACE(f.name);
      OneFile(f, source(L"ao" + std::to_wstring(k++) + L"_"));
    }
  }

  // Files whose entries or units share one key, and the files shaped as
  // other tools write them: stored by anna, opened by bob and by anna again,
  // each session's entry list is the file's, row by row.
  static void EqualKeysListInTheFilesOrder(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    testsupport::TempDir dir;
    int k = 0;
    for (const tsEqualKeys& c : EqualKeyFiles()) {
      SCOPED_TRACE(c.name);
      const std::string path = dir.file(c.name);
      testsupport::WriteFile(path, c.body);
      ListThroughDatabase(c.format, path, source(L"ek" + std::to_wstring(k++) + L"_"));
    }
    for (const othertools::tsShape& s : othertools::kShapes) {
      SCOPED_TRACE(s.file);
      ListThroughDatabase(FormatOf(s), othertools::ShapePath(s), source(L"ek" + std::to_wstring(k++) + L"_"));
    }
  }

  // A text changed in a TMX or an XLIFF kept in the database (as a script
  // or the window changes one) is not saved, whoever saves it: anna, the
  // administrator who stored it, and bob, who may neither add nor edit
  // entries, are each told that the document is read only, not that their
  // rights fall short. In a termbase bob is told of his rights as before,
  // and anna's change is saved.
  static void RefusalsNameTheirReason(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    const std::wstring rights =
        L"Your user account may not add or change these entries: they were not saved; they are kept in this window.";
    const std::wstring keptHere = L" These entries were not saved; they are kept in this window.";
    struct tsCase {
      const char* file;
      const wchar_t* user;
      const wchar_t* password;
      std::wstring told;  // empty: saved, nothing to tell
    } const cases[] = {
        {"shape-attlist.tmx", L"anna", L"secret", L"Read only: TMX texts are shown as they are." + keptHere},
        {"shape-attlist.tmx", L"bob", L"pw", L"Read only: TMX texts are shown as they are." + keptHere},
        {"shape-attlist12.xlf", L"anna", L"secret", L"Read only: XLIFF texts are shown as they are." + keptHere},
        {"shape-attlist12.xlf", L"bob", L"pw", L"Read only: XLIFF texts are shown as they are." + keptHere},
        {"shape-attlist.tbx", L"bob", L"pw", rights},
        {"shape-attlist.tbx", L"anna", L"secret", L""},
    };
    int k = 0;
    for (const tsCase& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " saved by " + tToUTF8(c.user));
      const std::wstring ds = source(L"rr" + std::to_wstring(k++) + L"_");
      ASSERT_NO_FATAL_FAILURE(StoreShape(c.file, ds, {PRIV_ADDENTRIES, PRIV_EDITENTRIES}));
      tsSession saver(ds, c.user, c.password);
      ASSERT_TRUE(saver.ok) << saver.Errors();
      tcText* text = FirstText(saver.doc.GetDocumentRoot());
      ASSERT_TRUE(text);
      const std::wstring was = text->GetTextW(), changed = was + L" (changed)";
      text->SetText(changed);
      tcEntry* entry = EntryOf(text);
      ASSERT_TRUE(entry);
      const uint32_t entryID = entry->GetID();
      entry->SetChanged(true, false);
      saver.doc.SetDirty();
      std::vector<tcEntry*> saved;
      tcTestReporter reporter;
      saver.io.SetReporter(&reporter);
      saver.io.Save(saved);
      saver.io.SetReporter(nullptr);
      std::wstring told;
      for (const auto& r : reporter.Reports()) told += r.text + L"\n";
      if (c.told.empty())
        EXPECT_EQ(L"", told);
      else
        EXPECT_NE(std::wstring::npos, told.find(c.told)) << tToUTF8(told);
      if (c.told != rights) EXPECT_EQ(std::wstring::npos, told.find(L"Your user account")) << tToUTF8(told);
      // What the next session reads.
      tsSession reader(ds, L"carl", L"pw");
      ASSERT_TRUE(reader.ok) << reader.Errors();
      tcNode* read = reader.doc.FindNodeByID(entryID);
      ASSERT_TRUE(read);
      tcText* readText = FirstText(read);
      ASSERT_TRUE(readText);
      EXPECT_EQ(c.told.empty() ? changed : was, readText->GetTextW());
    }
  }

  // A TBX file whose concepts have comments before them, kept in the
  // database: anna deletes a concept in the entry list and saves; the
  // comments before it stay where they stood, before the concept after it
  // (which the save stores with them) or at the body's end, and a new
  // session writes the file back as the file read without the concept and
  // the white space before it, byte for byte. While bob holds the concept
  // after it, the comments go with the deleted concept, and anna is told.
  static void ADeletedConceptsCommentsStay(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    const std::string fixture = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/comments.tbx";
    const char* kR1 =
        "\n      <conceptEntry id=\"r1\">\n        <langSec xml:lang=\"en\"><termSec><term>sleeper</term></termSec>"
        "</langSec>\n        <langSec xml:lang=\"de\"><termSec><term>Schwelle</term></termSec></langSec>\n      "
        "</conceptEntry>";
    const struct {
      const wchar_t* id;
      std::vector<std::string> gone;  // what the file loses: the concept, the white space before it (and the comments)
      bool heldByBob;                  // bob holds the concept after it
      std::wstring told;
    } cases[] = {
        {L"r1", {kR1}, false, L""},
        {L"r2",
         {"\n      <conceptEntry id=\"r2\">\n        <langSec xml:lang=\"en\"><termSec><term>distant signal</term>"
          "</termSec></langSec>\n        <langSec xml:lang=\"de\"><termSec><term>Vorsignal</term></termSec></langSec>\n"
          "      </conceptEntry>"},
         false, L""},
        {L"r1", {"\n      <!-- Section A: track -->", kR1}, true,
         L"The comments the file had before \u201Csleeper\u201D were deleted with it: \u201Cdistant signal\u201D, "
         L"the concept after it, which would keep them, is checked out by bob."},
    };
    testsupport::TempDir out;
    int k = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(c.id) + (c.heldByBob ? " while bob holds the next" : ""));
      const std::wstring ds = source(L"dc" + std::to_wstring(k++) + L"_");
      {
        tcDocument doc;
        ASSERT_NO_FATAL_FAILURE(Import(tFormat::TBX, fixture, doc));
        ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
      }
      {
        std::unique_ptr<tsSession> holder;
        if (c.heldByBob)
          ASSERT_NO_FATAL_FAILURE(BobHolds(holder, ds, [](tcDocument& doc) {
            return NodeWithValue(doc.GetDocumentRoot(), L"id", L"r2");
          }));
        tsSession anna(ds, L"anna", L"secret");
        ASSERT_TRUE(anna.ok) << anna.Errors();
        tcCheckoutControllerIO keeper(&anna.doc, &anna.io);  // as the program keeps a database document
        tcNode* concept = NodeWithValue(anna.doc.GetDocumentRoot(), L"id", c.id);
        ASSERT_TRUE(concept && concept->IsKindOfClass(NODE_ENTRY));
        std::wstring told;
        ASSERT_NO_FATAL_FAILURE(DeleteAndSave(anna, static_cast<tcEntry*>(concept), told));
        EXPECT_EQ(c.told, told);
      }
      std::string expected = testsupport::ReadFile(fixture);
      for (const std::string& gone : c.gone) {
        const size_t at = expected.find(gone);
        ASSERT_NE(std::string::npos, at) << gone;
        expected.erase(at, gone.size());
      }
      tsSession carl(ds, L"carl", L"pw");
      ASSERT_TRUE(carl.ok) << carl.Errors();
      EXPECT_EQ(expected, SavedAs(tFormat::TBX, carl.doc, out.file("back.tbx")));
    }
  }

  // A dictionary's homonym deleted by anna renumbers the others, all or
  // none: while bob holds one whose number would change, none changes (a
  // partial renumbering would give two homonyms one number) and anna is
  // told which kept its number and who holds it. Carl, in a new session,
  // reads the numbers the save stored.
  static void HomonymsRenumberedAllOrNone(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    const struct {
      int deleted;             // the bank of that number goes
      int heldByBob;           // bob holds the bank of that number (0: none)
      std::vector<int> after;  // the banks' numbers carl reads
      std::wstring told;
    } cases[] = {
        {1, 0, {1, 2, 3}, L""},
        {1, 3, {2, 3, 4},
         L"The homonyms of \u201Cbank\u201D were not renumbered and keep their old numbers: \u201Cbank\u201D 3 is "
         L"checked out by bob."},
        {4, 2, {1, 2, 3}, L""},  // nothing to renumber: bob's hold is no matter
        {2, 1, {1, 2, 3}, L""},  // bob's keeps its number
        {2, 4, {1, 3, 4},
         L"The homonyms of \u201Cbank\u201D were not renumbered and keep their old numbers: \u201Cbank\u201D 4 is "
         L"checked out by bob."},
    };
    int k = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE("bank " + std::to_string(c.deleted) + " deleted, bob holding " + std::to_string(c.heldByBob));
      const std::wstring ds = source(L"hn" + std::to_wstring(k++) + L"_");
      {
        sectiontest::Dict dict({L"bank", L"bank", L"bank", L"bank", L"dog"}, true);
        ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(*dict.doc, ds));
      }
      const auto bankNumbered = [](tcDocument& doc, int number) -> tcEntry* {
        for (tcEntry* e : doc.GetLanguage(0)->FindEntries(L"bank"))
          if (e->GetHomNum() == number) return e;
        return nullptr;
      };
      {
        std::unique_ptr<tsSession> holder;
        if (c.heldByBob)
          ASSERT_NO_FATAL_FAILURE(
              BobHolds(holder, ds, [&](tcDocument& doc) { return bankNumbered(doc, c.heldByBob); }));
        tsSession anna(ds, L"anna", L"secret");
        ASSERT_TRUE(anna.ok) << anna.Errors();
        tcCheckoutControllerIO keeper(&anna.doc, &anna.io);
        tcEntry* gone = bankNumbered(anna.doc, c.deleted);
        ASSERT_TRUE(gone);
        std::wstring told;
        ASSERT_NO_FATAL_FAILURE(DeleteAndSave(anna, gone, told));
        EXPECT_EQ(c.told, told);
      }
      tsSession carl(ds, L"carl", L"pw");
      ASSERT_TRUE(carl.ok) << carl.Errors();
      std::vector<int> numbers;
      for (tcEntry* e : carl.doc.GetLanguage(0)->FindEntries(L"bank"))
        numbers.push_back(e->GetHomNum());
      std::sort(numbers.begin(), numbers.end());
      EXPECT_EQ(c.after, numbers);
    }
  }

  // A file merged into the stored dictionary (CEDICT, the own XML format)
  // brings a second entry of a stored headword: the stored one is
  // renumbered as the window renumbers it, and carl, in a session of his
  // own, reads both numbered. Where bob holds the stored one, both keep
  // their numbers and anna is told.
  static void MergedHomonymsAreNumberedInTheStore(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    testsupport::TempDir dir;
    const std::string cedict1 = dir.file("first.u8"), cedict2 = dir.file("second.u8"), own = dir.file("own.xml");
    testsupport::WriteFile(cedict1, "\xE7\xB6\xA0 \xE7\xBB\xBF [lu:4] /green/\n");
    testsupport::WriteFile(cedict2, "\xE7\xB6\xA0 \xE7\xBB\xBF [lu:4] /verdant/\n");
    testsupport::WriteFile(own,
                           "<!DOCTYPE halvorlexicon [<!ELEMENT halvorlexicon (dtd?,styleset*,Dictionary)>"
                           "<!ELEMENT Dictionary (Language)+><!ELEMENT Language (Lemma)*><!ELEMENT Lemma (References*)>"
                           "<!ELEMENT References (reftypegroup*)>]>"
                           "<halvorlexicon><dtd><xreftypes><xreftype id=\"1\" name=\"see\"/></xreftypes></dtd>"
                           "<Dictionary id=\"1\"><Language id=\"2\" Name=\"en\">"
                           "<Lemma id=\"3\" LemmaSign=\"bank\"/></Language></Dictionary></halvorlexicon>");
    // The import tells its own reporter, as the window's merge hands it one.
    const auto merge = [](tcIO& importer, tcDocument& doc, const std::string& path, tcTestReporter* reporter) {
      importer.SetReporter(reporter);
      importer.AttachDoc(&doc);
      importer.SetDictionary(doc.GetDictionary());
      ASSERT_GT(importer.OpenDatasource(tFromUTF8(path)), 0);
      int counter = 0, result = 0;
      do result = importer.LoadMerge(counter);
      while (result > 0);
      importer.DetachDoc();
      importer.SetReporter(nullptr);
      std::string errors;
      for (const std::wstring& e : importer.GetLoadErrors()) errors += tToUTF8(e) + "\n";
      ASSERT_EQ(0, result) << errors;
    };
    const auto cedict = [] { return std::unique_ptr<tcIO>(new tcImporterCEDICT); };
    const auto ownXML = [] { return std::unique_ptr<tcIO>(new tcXMLImporter); };
    const struct {
      const char* what;
      std::function<std::unique_ptr<tcIO>()> importer;
      std::string first;  // merged into a new dictionary, or (own XML) opened as the document stored
      std::string second;
      std::wstring headword;
      bool heldByBob;
      // The numbers carl reads: bob's hold keeps the stored entry's 0, and
      // the new one, numbered with it or not at all, stands beside it
      // unnumbered too.
      std::vector<int> after;
    } cases[] = {
        {"CEDICT", cedict, cedict1, cedict2, tFromUTF8("\xE7\xBB\xBF"), false, {1, 2}},
        {"CEDICT", cedict, cedict1, cedict2, tFromUTF8("\xE7\xBB\xBF"), true, {0, 0}},
        {"own XML", ownXML, own, own, L"bank", false, {1, 2}},
        {"own XML", ownXML, own, own, L"bank", true, {0, 0}},
    };
    int k = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (c.heldByBob ? ", bob holds the stored entry" : ", nobody holds it"));
      const std::wstring ds = source(L"mh" + std::to_wstring(k++) + L"_");
      if (std::string(c.what) == "own XML") {
        tcDocument doc;
        tcXMLImporter importer;
        importer.AttachDoc(&doc);
        ASSERT_GT(importer.OpenDatasource(tFromUTF8(c.first)), 0);
        int counter = 0;
        ASSERT_EQ(0, importer.LoadDictionary(counter));
        importer.DetachDoc();
        ASSERT_EQ(1, doc.GetLanguage(0)->GetNumEntries());
        ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
      } else {
        sectiontest::Dict dict({}, true);
        ASSERT_NO_FATAL_FAILURE(merge(*c.importer(), *dict.doc, c.first, nullptr));
        ASSERT_EQ(1, dict.doc->GetLanguage(0)->GetNumEntries());
        ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(*dict.doc, ds));
      }
      std::wstring told;
      {
        std::unique_ptr<tsSession> holder;
        if (c.heldByBob)
          ASSERT_NO_FATAL_FAILURE(BobHolds(holder, ds, [&](tcDocument& doc) -> tcNode* {
            const std::vector<tcEntry*> found = doc.GetLanguage(0)->FindEntries(c.headword);
            return found.empty() ? nullptr : found.front();
          }));
        tsSession anna(ds, L"anna", L"secret");
        ASSERT_TRUE(anna.ok) << anna.Errors();
        tcCheckoutControllerIO gate(&anna.doc, &anna.io);
        tcTestReporter reporter;
        anna.io.SetReporter(&reporter);
        ASSERT_NO_FATAL_FAILURE(merge(*c.importer(), anna.doc, c.second, &reporter));
        ASSERT_EQ(2u, anna.doc.GetLanguage(0)->FindEntries(c.headword).size()) << "both in anna's window";
        std::vector<tcEntry*> saved;
        const int refused = anna.io.Save(saved);
        anna.io.SetReporter(nullptr);
        for (const auto& r : reporter.Reports()) told += r.text;
        ASSERT_EQ(0, refused) << anna.Errors();
      }
      if (c.heldByBob)
        EXPECT_NE(std::wstring::npos, told.find(L"checked out by bob")) << tToUTF8(told);
      else
        EXPECT_EQ(L"", told);
      tsSession carl(ds, L"carl", L"pw");
      ASSERT_TRUE(carl.ok) << carl.Errors();
      std::vector<int> numbers;
      for (tcEntry* e : carl.doc.GetLanguage(0)->FindEntries(c.headword)) numbers.push_back(e->GetHomNum());
      std::sort(numbers.begin(), numbers.end());
      EXPECT_EQ(c.after, numbers);
    }
  }

  // The editing refusals of a move for want of the right to edit entries,
  // in a TMX and an XLIFF kept in the database and in a termbase, to anna,
  // who stored them, and to bob, who may not edit entries: a drop of a node
  // on its sibling and a move of it tagged tell, in a TMX or XLIFF, that
  // the document is read only, as its refused save does, whoever moves;
  // in the termbase bob is told of his rights. Refused, nothing moves. The
  // refusals the commands declare (a cut greyed, the tagged move's command
  // greyed) say the same.
  static void MoveRefusalsNameTheirReason(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    const std::wstring rights = L": your user account may not edit entries.";
    struct tsRefusal {
      const char* name;
      std::function<std::wstring(tcDocument&, tcNode* node, tcNode* sibling)> run;
    } const refusals[] = {
        {"a drop",
         [](tcDocument& doc, tcNode* node, tcNode* sibling) {
           std::wstring refusal;
           tNodeDragDrop(nullptr, &doc, node, sibling, &refusal);
           return refusal;
         }},
        {"a tagged move",
         [](tcDocument& doc, tcNode* node, tcNode* sibling) {
           tcNodeTagSet tags;
           tags.Tag(node);
           std::wstring refusal;
           tags.MoveTagged(&doc, sibling, false, &refusal);
           return refusal;
         }},
        {"the tagged move's command",
         [](tcDocument& doc, tcNode*, tcNode*) { return tTaggedMoveRightsRefusal(&doc); }},
        {"a cut",
         [](tcDocument& doc, tcNode* node, tcNode*) { return tNodeCommandRightsRefusal(&doc, node, Node_Cut); }},
    };
    struct tsCase {
      const char* file;
      const wchar_t* user;
      const wchar_t* password;
      std::wstring readOnly;  // the read-only sentence; empty in a termbase
      bool mayEdit;
    } const cases[] = {
        {"shape-attlist.tmx", L"anna", L"secret", L"Read only: TMX texts are shown as they are.", false},
        {"shape-attlist.tmx", L"bob", L"pw", L"Read only: TMX texts are shown as they are.", false},
        {"shape-attlist12.xlf", L"anna", L"secret", L"Read only: XLIFF texts are shown as they are.", false},
        {"shape-attlist12.xlf", L"bob", L"pw", L"Read only: XLIFF texts are shown as they are.", false},
        {"shape-attlist.tbx", L"bob", L"pw", L"", false},
        {"shape-attlist.tbx", L"anna", L"secret", L"", true},
    };
    int k = 0;
    for (const tsCase& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " moved in by " + tToUTF8(c.user));
      const std::wstring ds = source(L"mr" + std::to_wstring(k++) + L"_");
      ASSERT_NO_FATAL_FAILURE(StoreShape(c.file, ds, {PRIV_EDITENTRIES}));
      tsSession mover(ds, c.user, c.password);
      ASSERT_TRUE(mover.ok) << mover.Errors();
      tcNode* sibling = nullptr;
      tcNode* node = SecondOfTwoSiblings(mover.doc.GetDocumentRoot(), sibling);
      ASSERT_TRUE(node && sibling) << "two element nodes side by side in an entry";
      for (const tsRefusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const int at = node->FindOurIndex();
        tcNode* parent = node->GetParent();
        const std::wstring told = r.run(mover.doc, node, sibling);
        if (c.mayEdit) {
          EXPECT_EQ(L"", told);
          continue;
        }
        EXPECT_EQ(parent, node->GetParent()) << "refused, it moved";
        EXPECT_EQ(at, node->FindOurIndex()) << "refused, it moved";
        if (!c.readOnly.empty()) {
          EXPECT_EQ(std::wstring::npos, told.find(L"user account")) << tToUTF8(told);
          EXPECT_EQ(0u, told.find(c.readOnly)) << tToUTF8(told);
        } else {
          EXPECT_NE(std::wstring::npos, told.find(rights)) << tToUTF8(told);
        }
      }
    }
  }

  // Each file shaped as another tool writes it (import/OtherToolsShapes.h),
  // stored by one session and opened by another (directly, and from its
  // local cache), is written back as the same bytes as the file written
  // back straight after its import.
  static void FilesComeBackWhole(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    testsupport::TempDir out;
    int k = 0;
    for (const othertools::tsShape& s : othertools::kShapes) {
      SCOPED_TRACE(s.file);
      ShapeThroughDatabase(s, source(L"sh" + std::to_wstring(k++) + L"_"), out);
    }
  }

  // Files that spell their markup their own way (empty elements with an
  // end tag, values in single quotes, a greater-than sign as it is or as
  // "&gt;"), opened, saved in the native format and opened from it, and
  // stored in a new database and opened by another session: each is
  // written back as the file it was, byte for byte.
  static void SpellingsComeBack(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    testsupport::TempDir out;
    int k = 0;
    for (const auto& [name, format] : std::vector<std::pair<std::string, tFormat>>{
             {"form-spelled.tmx", tFormat::TMX}, {"form-spelled12.xlf", tFormat::XLIFF}, {"form-spelled.tbx", tFormat::TBX}}) {
      SCOPED_TRACE(name);
      const std::string in = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name);
      const std::wstring ds = source(L"sp" + std::to_wstring(k++) + L"_");
      {
        tcDocument doc;
        ASSERT_NO_FATAL_FAILURE(Import(format, std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name, doc));
        ASSERT_EQ(in, SavedAs(format, doc, out.file("direct-" + name))) << "written back as imported";
        ASSERT_NO_FATAL_FAILURE(ExpectBackThroughNativeFileAndDatabase(format, doc, ds, in, out, name));
      }
    }
  }

  // The document kept in the native file and in a new database: written
  // back in its format from either, it is want.
  static void ExpectBackThroughNativeFileAndDatabase(tFormat format, tcDocument& doc, const std::wstring& ds,
                                                     const std::string& want, const testsupport::TempDir& out,
                                                     const std::string& name) {
    std::vector<uint8_t> native;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(doc, native, error)) << tToUTF8(error);
    ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
    {
      tcDocument read;
      ASSERT_TRUE(tHalvorFileRead(native, read, error)) << tToUTF8(error);
      EXPECT_EQ(want, SavedAs(format, read, out.file("native-" + name))) << "written back from the native file";
    }
    tsSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << bob.Errors();
    EXPECT_EQ(want, SavedAs(format, bob.doc, out.file("database-" + name))) << "written back from the database";
  }

  // Files other tools wrote (a terminology server's martif with ntig
  // groups, an XLIFF 2.1 file with its modules, a TMX of every inline code),
  // each edited as a user edits it (FixtureEdits.h: a text changed to one
  // holding "<&>\"" and a character outside the BMP, a note added, a unit
  // deleted, one added), then kept in the native file and in a new
  // database: written back in its format from either, each is the file the
  // edited document wrote straight away, byte for byte, and that holds the
  // edits.
  static void EditedFilesComeBack(const std::function<std::wstring(const std::wstring&)>& source) {
    tsAround around;
    tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
    tcReferenceReader reader;
    testsupport::TempDir out;
    int k = 0;
    for (const auto& [name, format, kind] : std::vector<std::tuple<std::string, tFormat, fixtureedits::tKind>>{
             {"today-martif-ntig.tbx", tFormat::TBX, fixtureedits::tKind::TBX},
             {"modules21.xlf", tFormat::XLIFF, fixtureedits::tKind::XLIFF},
             {"shape-all-inline14b.tmx", tFormat::TMX, fixtureedits::tKind::TMX}}) {
      SCOPED_TRACE(name);
      const std::string path = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name;
      const std::wstring ds = source(L"ed" + std::to_wstring(k++) + L"_");
      const std::set<std::string> units = {"termEntry", "conceptEntry", "tu", "trans-unit", "unit"};
      const tsReferenceFile file = reader.Read(path, units);
      ASSERT_TRUE(file.ok);
      tcDocument doc;
      ASSERT_NO_FATAL_FAILURE(Import(format, path, doc));
      const fixtureedits::tsEdits edits = fixtureedits::MakeEdits(doc, kind, file.units);
      EXPECT_TRUE(edits.edited >= 0 && edits.noted >= 0 && edits.deleted >= 0 &&
                  (edits.copied >= 0 || !edits.addedTerm.empty()))
          << "every edit made";
      const std::string direct = SavedAs(format, doc, out.file("direct-" + name));
      EXPECT_NE(std::string::npos, direct.find("&lt;&amp;&gt;")) << "the edited text";
      EXPECT_NE(std::string::npos, direct.find(">Checked &lt;&amp;&gt; ")) << "the note";
      EXPECT_EQ(file.units.size(), reader.Read(out.file("direct-" + name), units).units.size())
          << "a unit deleted, one added";
      ASSERT_NO_FATAL_FAILURE(ExpectBackThroughNativeFileAndDatabase(format, doc, ds, direct, out, name));
    }
  }

  // A file of the program's own format merged into a database document: a
  // section ID of the local range, which a reader's session gives its own
  // nodes, is not stored; one the database could have handed out is taken
  // from its counter and kept. References by ID find their entries either way.
  static void MergedFilesLocalIDsAreNotKept(const std::wstring& ds, const testsupport::TempDir& dir) {
    tsAround around;
    const auto own = [](const std::string& sections) {
      return "<!DOCTYPE halvorlexicon [<!ELEMENT halvorlexicon (dtd?,styleset*,Dictionary)>"
             "<!ELEMENT Dictionary (Language)+><!ELEMENT Language (Lemma)*><!ELEMENT Lemma (References*)>"
             "<!ELEMENT References (reftypegroup*)>]>"
             "<halvorlexicon><dtd><xreftypes><xreftype id=\"1\" name=\"see\"/></xreftypes></dtd>"
             "<Dictionary id=\"1\">" + sections + "</Dictionary></halvorlexicon>";
    };
    const std::string base = dir.file("base.xml"), merged = dir.file("merged.xml");
    testsupport::WriteFile(base, own("<Language id=\"2\" Name=\"en\"><Lemma id=\"3\" LemmaSign=\"bank\"/></Language>"));
    {
      tcDocument doc;
      tcXMLImporter importer;
      importer.AttachDoc(&doc);
      ASSERT_GT(importer.OpenDatasource(tFromUTF8(base)), 0);
      int counter = 0;
      ASSERT_EQ(0, importer.LoadDictionary(counter));
      importer.DetachDoc();
      ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
    }
    const uint32_t local = tcIDAssigner::kLastOutsideID + 4000, outside = 900000;
    const std::string lemmas = "<Lemma id=\"" + std::to_string(local + 1) + "\" LemmaSign=\"target\"/>" +
                               "<Lemma id=\"" + std::to_string(local + 2) + "\" LemmaSign=\"source\"><References>" +
                               "<reflemma lemmaid=\"" + std::to_string(local + 1) + "\" type=\"1\"/></References></Lemma>";
    testsupport::WriteFile(merged, own("<Language id=\"" + std::to_string(local) + "\" Name=\"de\">" + lemmas +
                                       "</Language><Language id=\"" + std::to_string(outside) +
                                       "\" Name=\"fr\"><Lemma id=\"5\" LemmaSign=\"rive\"/></Language>"));
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Errors();
    // The document's IO, as its window hands it to the document.
    tcCheckoutControllerIO gate{&anna.doc, &anna.io};
    const std::unique_ptr<tcDocument, void (*)(tcDocument*)> ungate(&anna.doc,
                                                                   [](tcDocument* d) { d->SetModifyGate(nullptr); });
    ASSERT_TRUE(tIsSharedDocument(&anna.doc));
    tcXMLImporter importer;
    importer.AttachDoc(&anna.doc);
    importer.SetDictionary(anna.doc.GetDictionary());
    ASSERT_GT(importer.OpenDatasource(tFromUTF8(merged)), 0);
    int counter = 0, result = 0;
    do result = importer.LoadMerge(counter);
    while (result > 0);
    importer.DetachDoc();
    ASSERT_EQ(0, result);
    ASSERT_EQ(3, anna.doc.GetNumSections());
    const tcLanguage* de = anna.doc.GetSection(1);
    const tcLanguage* fr = anna.doc.GetSection(2);
    ASSERT_EQ(L"de", de->GetAttributeSByID(1));
    EXPECT_NE(0u, de->GetID());
    EXPECT_LE(de->GetID(), tcIDAssigner::kLastOutsideID) << "the file's local ID was kept";
    EXPECT_EQ(outside, fr->GetID()) << "an ID the database may hand out is the file's";
    EXPECT_GT(static_cast<tcODBCwassigner*>(anna.doc.GetIDAssigner())->RetrieveNextIDFromDatabase(), outside)
        << "the database's counter hands the kept ID out again";
    ASSERT_EQ(2, de->GetNumEntries());
    const tcEntry* target = de->GetEntry(0)->GetLemmaSignL() == L"target" ? de->GetEntry(0) : de->GetEntry(1);
    const tcEntry* source = target == de->GetEntry(0) ? de->GetEntry(1) : de->GetEntry(0);
    const auto* refs = static_cast<const tcReferences*>(source->GetFirstChildOfClass(NODE_REFERENCES));
    ASSERT_NE(nullptr, refs);
    EXPECT_TRUE(refs->HasRefEntry(target->GetID())) << "the reference by the file's ID";
  }

 private:
  // What the sessions need around them: the settings, nobody to answer a
  // question, the services' doubles, a local cache of their own.
  struct tsPreferences {
    tcProperties options;
    tsPreferences() {
      SetupSettingsTBX(&options);
      tSetPreferenceStore(&options);
      tApp()->SetNoUserInteraction(true);
    }
    ~tsPreferences() {
      tApp()->SetNoUserInteraction(false);
      tSetPreferenceStore(nullptr);
    }
  };
  struct tsAround {
    tsPreferences preferences;
    tcServiceDoubles doubles;
    tsScopedStorageWindows storageWindows;
    testsupport::TempDir cacheDir;
    testsupport::ScopedEnv cacheEnv{"NOMYRA_USER_CACHE_DIR", cacheDir.path()};
    ScopedSettings settings;
  };

  // An imported document stored in a new database by anna, whom bob
  // (without the rights bobLacks) and carl may join.
  static void StoreInANewDatabase(tcDocument& doc, const std::wstring& ds, std::initializer_list<int> bobLacks = {}) {
    StoreWithAccounts(doc, ds, [bobLacks](tcUser& bob) {
      for (int privilege : bobLacks) bob.RemovePrivilege(privilege);
    });
  }

  // bob, in a session of his own (holder), checks out the node find finds.
  static void BobHolds(std::unique_ptr<tsSession>& holder, const std::wstring& ds,
                       const std::function<tcNode*(tcDocument&)>& find) {
    holder = std::make_unique<tsSession>(ds, L"bob", L"pw");
    ASSERT_TRUE(holder->ok) << holder->Errors();
    tcNode* held = find(holder->doc);
    ASSERT_TRUE(held);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(holder->io.RequestCheckout(held, status, changed)) << holder->Errors();
  }

  // The session's user deletes the entry without user interaction and
  // saves; told: what its reporter was told meanwhile.
  static void DeleteAndSave(tsSession& session, tcEntry* entry, std::wstring& told) {
    tcTestReporter reporter;
    session.io.SetReporter(&reporter);
    tsEntryDeleteRequest request;
    request.doc = &session.doc;
    request.section = tGetNodeSection(entry);
    request.entry = entry;
    request.noUserInteraction = true;
    tiEntryDeleteView view;
    const bool deleted = tEntryDeleteInternal(request, view);
    std::vector<tcEntry*> saved;
    const int refused = session.io.Save(saved);
    session.io.SetReporter(nullptr);
    for (const auto& r : reporter.Reports()) told += r.text;
    ASSERT_TRUE(deleted);
    ASSERT_EQ(0, refused) << session.Errors();
  }

  // The file shaped as another tool writes it, imported and stored as
  // StoreInANewDatabase stores it.
  static void StoreShape(const char* file, const std::wstring& ds, std::initializer_list<int> bobLacks) {
    const othertools::tsShape shape{file, nullptr};
    tcDocument doc;
    ASSERT_NO_FATAL_FAILURE(Import(FormatOf(shape), othertools::ShapePath(shape), doc));
    ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds, bobLacks));
  }

  static tFormat FormatOf(const othertools::tsShape& s) {
    return othertools::IsTBX(s) ? tFormat::TBX : othertools::IsTMX(s) ? tFormat::TMX : tFormat::XLIFF;
  }

  // The file opened as a new document.
  static void Import(tFormat f, const std::string& path, tcDocument& doc) {
    std::unique_ptr<tcXMLImporter> importer = ImporterOf(f);
    importer->AttachDoc(&doc);
    ASSERT_GT(importer->OpenDatasource(tFromUTF8(path)), 0);
    int counter = 0;
    const int loaded = importer->LoadDictionary(counter);
    importer->DetachDoc();
    ASSERT_EQ(0, loaded);
  }

  static void ShapeThroughDatabase(const othertools::tsShape& s, const std::wstring& ds, const testsupport::TempDir& out) {
    const tFormat f = FormatOf(s);
    const std::string direct = out.file(std::string("direct-") + s.file), back = out.file(std::string("back-") + s.file);
    {
      std::unique_ptr<tcXMLImporter> importer = ImporterOf(f);
      tcDocument doc;
      importer->AttachDoc(&doc);
      ASSERT_GT(importer->OpenDatasource(tFromUTF8(othertools::ShapePath(s))), 0);
      int counter = 0;
      ASSERT_EQ(0, importer->LoadDictionary(counter));
      const int saved = importer->SaveAs(tFromUTF8(direct));
      importer->DetachDoc();
      ASSERT_GE(saved, 0);
      ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
    }
    const std::string want = testsupport::ReadFile(direct);
    tsSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << bob.Errors();
    EXPECT_EQ(L"", bob.Errors()) << "read whole";
    EXPECT_EQ(want, SavedAs(f, bob.doc, back)) << "written back from the database";
    // Through the local cache: a first cached open fills it, the next one
    // opens from it.
    { tsSessionOf<tcCached> first(ds, L"carl", L"pw"); ASSERT_TRUE(first.ok) << first.Errors(); }
    tsSessionOf<tcCached> cached(ds, L"carl", L"pw");
    ASSERT_TRUE(cached.ok) << cached.Errors();
    EXPECT_EQ(0, cached.io.GetCachePhase()) << "opened from the cache";
    EXPECT_EQ(want, SavedAs(f, cached.doc, back)) << "written back from the local cache";
  }

  // The first text node below n (n too) that holds more than blanks.
  static tcText* FirstText(tcNode* n) {
    if (n->IsKindOfClass(NODE_TEXTNODE)) {
      tcText* t = static_cast<tcText*>(n);
      return t->GetTextW().find_first_not_of(L" \t\r\n") != std::wstring::npos ? t : nullptr;
    }
    for (tcNode* c : n->GetChildren())
      if (tcText* t = FirstText(c)) return t;
    return nullptr;
  }

  // The second of the first two element nodes side by side below an
  // entry (sibling: the first), depth first from n; null with none.
  static tcNode* SecondOfTwoSiblings(tcNode* n, tcNode*& sibling) {
    const std::vector<tcNode*>& children = n->GetChildren();
    for (size_t i = 0; i + 1 < children.size(); ++i)
      if (EntryOf(children[i]) && children[i] != EntryOf(children[i]) && children[i]->IsElementNode() &&
          children[i + 1]->IsElementNode()) {
        sibling = children[i];
        return children[i + 1];
      }
    for (tcNode* c : children)
      if (tcNode* found = SecondOfTwoSiblings(c, sibling)) return found;
    return nullptr;
  }

  struct tsEqualKeys {
    const char* name;
    tFormat format;
    std::string body;
  };
  // An XLIFF of a dozen <file> elements (entries without a headword, whose
  // ids as texts order otherwise than as numbers), a TMX whose units share
  // their English text, a TBX whose concepts share their term.
  static std::vector<tsEqualKeys> EqualKeyFiles() {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string xliff = head + "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n";
    std::string tmx = head + "<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" "
                             "segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>"
                             "<body>\n";
    std::string tbx = head + "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>t</p>"
                             "</sourceDesc></fileDesc></martifHeader><text><body>\n";
    for (int i = 12; i >= 1; --i) {
      const std::string n = std::to_string(i);
      xliff += "<file original=\"part" + n + ".html\" source-language=\"en\" target-language=\"de\" "
               "datatype=\"html\"><body><trans-unit id=\"u" + n + "\"><source>Text " + n +
               "</source></trans-unit></body></file>\n";
      tmx += "<tu tuid=\"t" + n + "\"><tuv xml:lang=\"en\"><seg>" + (i % 3 ? "Open" : "Close") +
             "</seg></tuv><tuv xml:lang=\"de\"><seg>Offen " + n + "</seg></tuv></tu>\n";
      tbx += "<termEntry id=\"c" + n + "\"><langSet xml:lang=\"en\"><tig><term>" + (i % 3 ? "bank" : "bar") +
             "</term></tig></langSet><langSet xml:lang=\"de\"><tig><term>Bank " + n +
             "</term></tig></langSet></termEntry>\n";
    }
    return {{"many-files.xlf", tFormat::XLIFF, xliff + "</xliff>\n"},
            {"one-text.tmx", tFormat::TMX, tmx + "</body></tmx>\n"},
            {"homographs.tbx", tFormat::TBX, tbx + "</body></text></martif>\n"}};
  }

  // The entry list as the user sees it: each row's text and the node it
  // stands for, by the node's id, which the database keeps.
  static std::vector<std::string> ListOf(tcDocument& doc) {
    tSetTMXLanguageOf(&doc, L"");
    tcEntryRows rows;
    rows.Rebuild(&doc, tDocIsGenericXML(&doc) ? doc.GetDocumentRoot() : static_cast<tcNode*>(doc.GetSection(0)));
    std::vector<std::string> out;
    for (int i = 0; i < rows.GetNum(); ++i) {
      const tcNode* n = rows.GetSortedEntry(i);
      out.push_back(tToUTF8(rows.GetRowValue(i)) + " #" + std::to_string(n ? n->GetID() : 0));
    }
    return out;
  }

  static void ListThroughDatabase(tFormat f, const std::string& path, const std::wstring& ds) {
    std::vector<std::string> file;
    {
      tcDocument doc;
      ASSERT_NO_FATAL_FAILURE(Import(f, path, doc));
      file = ListOf(doc);
      ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
    }
    ASSERT_FALSE(file.empty());
    tsSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << bob.Errors();
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Errors();
    EXPECT_EQ(file, ListOf(bob.doc)) << "bob's list";
    EXPECT_EQ(file, ListOf(anna.doc)) << "anna's list";
  }

  // The document saved as the format into path (nothing to tell), as
  // written.
  static std::string SavedAs(tFormat f, tcDocument& doc, const std::string& path) {
    std::unique_ptr<tcXMLImporter> io = ImporterOf(f);
    io->AttachDoc(&doc);
    EXPECT_GE(io->SaveAs(tFromUTF8(path)), 0);
    for (const std::wstring& e : io->GetSaveErrors()) ADD_FAILURE() << "the save told: " << tToUTF8(e);
    io->DetachDoc();
    return testsupport::ReadFile(path);
  }

  // The database as a program before the order rows wrote it, and with
  // order rows another program wrote that are no lists of ids: opened
  // without a load error, each node's values by attribute id.
  static void WithoutOrderRows(const std::wstring& ds) {
    std::wstring prefix, error;
    std::unique_ptr<tcDb> db = ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    const std::wstring rows = L" WHERE sortorder = 0 AND type_id = 0";
    for (const std::wstring& sql :
         {L"UPDATE " + prefix + L"tree SET data = 'x;12,'" + rows, L"DELETE FROM " + prefix + L"tree" + rows}) {
      SCOPED_TRACE(tToUTF8(sql));
      ASSERT_TRUE(db->ExecSql(sql)) << tToUTF8(db->GetLastError());
      ASSERT_TRUE(db->CommitTrans());
      tsSession before(ds, L"anna", L"secret");
      ASSERT_TRUE(before.ok) << before.Errors();
      EXPECT_EQ(L"", before.Errors());
      std::vector<const tcNode*> nodes;
      ElementNodes(before.doc.GetDocumentRoot(), nodes);
      int held = 0;
      for (const tcNode* n : nodes) {
        std::vector<uint32_t> ids;
        for (const tsAttrValue& v : n->GetAttributeValues()) ids.push_back(v.id);
        if (n->IsKindOfClass(NODE_ENTRY) || n->IsClass(NODE_SECTION) || n->IsClass(NODE_DICTIONARY)) continue;
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << tToUTF8(n->GetElement()->GetName());
        held += ids.size() > 1;
      }
      EXPECT_GT(held, 3) << "nodes of several values";
    }
  }

  static void OneFile(const tsOrderFile& f, const std::wstring& ds) {
    const std::string in = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + f.name;
    const std::vector<tStartTag> want = StartTags(testsupport::ReadFile(in));
    ASSERT_GE(want.size(), 10u);
    {
      // The file opened as a new document and stored in a new database.
      std::unique_ptr<tcXMLImporter> importer = ImporterOf(f.format);
      tcDocument doc;
      importer->AttachDoc(&doc);
      ASSERT_GT(importer->OpenDatasource(tFromUTF8(in)), 0);
      int counter = 0;
      ASSERT_EQ(0, importer->LoadDictionary(counter));
      importer->DetachDoc();
      ExpectSameStartTags(want, WrittenBack(f.format, doc), "as imported");
      ASSERT_NO_FATAL_FAILURE(StoreInANewDatabase(doc, ds));
    }
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Errors();
    tsSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << bob.Errors();
    EXPECT_EQ(L"", bob.Errors()) << "read whole";
    ExpectSameStartTags(want, WrittenBack(f.format, bob.doc), "written back by another session");
    {
      // Through the local cache: a first cached open fills it, the next
      // one opens from it.
      { tsSessionOf<tcCached> first(ds, L"carl", L"pw"); ASSERT_TRUE(first.ok) << first.Errors(); }
      tsSessionOf<tcCached> cached(ds, L"carl", L"pw");
      ASSERT_TRUE(cached.ok) << cached.Errors();
      EXPECT_EQ(0, cached.io.GetCachePhase()) << "opened from the cache";
      ExpectSameStartTags(want, WrittenBack(f.format, cached.doc), "written back from the local cache");
    }

    if (!f.editedID) return WithoutOrderRows(ds);

    // The second session edits an element; the first reads the save.
    tcNode* node = NodeWithValue(bob.doc.GetDocumentRoot(), L"id", f.editedID);
    ASSERT_TRUE(node) << "the element edited";
    tcEntry* entry = EntryOf(node);
    ASSERT_TRUE(entry);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(bob.io.RequestCheckout(entry, status, changed)) << bob.Errors();
    for (const auto& v : f.changes) ASSERT_TRUE(SetByFileName(node, v.first, v.second)) << tToUTF8(v.first);
    entry->SetChanged(true, false);
    std::vector<tcEntry*> saved;
    tcTestReporter reporter;
    bob.io.SetReporter(&reporter);
    ASSERT_EQ(0, bob.io.Save(saved)) << bob.Errors();
    bob.io.SetReporter(nullptr);
    for (const auto& r : reporter.Reports()) ADD_FAILURE() << "the save told: " << tToUTF8(r.text);
    const std::vector<tStartTag> edited = StartTags(WrittenBack(f.format, bob.doc));
    ASSERT_EQ(want.size(), edited.size());
    int found = 0;
    for (const tStartTag& t : edited)
      if (Shown(t) == f.edited) ++found;
    EXPECT_EQ(1, found) << f.edited << " as edited:\n" << WrittenBack(f.format, bob.doc);
    bool invalidated = false;
    ASSERT_TRUE(anna.io.CheckDocUpToDate(nullptr, invalidated)) << anna.Errors();
    bool cancelled = false;
    ASSERT_TRUE(anna.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << anna.Errors();
    ExpectSameStartTags(edited, WrittenBack(f.format, anna.doc), "the edit as the first session reads it");
    // A third session opening it now reads the same.
    tsSession third(ds, L"anna", L"secret");
    ASSERT_TRUE(third.ok) << third.Errors();
    ExpectSameStartTags(edited, WrittenBack(f.format, third.doc), "the edit as a new session reads it");
    WithoutOrderRows(ds);
  }
};

class SQLiteInterchange : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  testsupport::TempDir dir;
};

TEST_F(SQLiteInterchange, AttributesKeepTheirOrderThroughTheDatabase) {
  InterchangeDatabase::AttributesKeepTheirOrder(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, FilesOfOtherToolsComeBackWholeThroughTheDatabase) {
  InterchangeDatabase::FilesComeBackWhole(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, SpellingsOfTheFileComeBackThroughTheNativeFileAndTheDatabase) {
  InterchangeDatabase::SpellingsComeBack([this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, EditedFilesComeBackThroughTheNativeFileAndTheDatabase) {
  InterchangeDatabase::EditedFilesComeBack(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, EqualKeysListInTheFilesOrderInEverySession) {
  InterchangeDatabase::EqualKeysListInTheFilesOrder(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, ARefusedSaveNamesTheReadOnlyDocumentOrTheRights) {
  InterchangeDatabase::RefusalsNameTheirReason(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, ADeletedConceptsCommentsStayThroughTheDatabase) {
  InterchangeDatabase::ADeletedConceptsCommentsStay(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, AHomonymAnotherUserHoldsKeepsTheNumbersAndIsTold) {
  InterchangeDatabase::HomonymsRenumberedAllOrNone(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, MergedHomonymsAreNumberedInTheStore) {
  InterchangeDatabase::MergedHomonymsAreNumberedInTheStore(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

// The refusal of a move is decided before anything is stored: one store
// shows it.
TEST_F(SQLiteInterchange, ARefusedMoveNamesTheReadOnlyDocumentOrTheRights) {
  InterchangeDatabase::MoveRefusalsNameTheirReason(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteInterchange, AMergedFilesLocalIDsAreNotKeptInTheDatabase) {
  InterchangeDatabase::MergedFilesLocalIDsAreNotKept(L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|lid_", dir);
}

class PostgreSQLInterchange : public PgTestSuite {};

TEST_F(PostgreSQLInterchange, MergedHomonymsAreNumberedInTheStore) {
  InterchangeDatabase::MergedHomonymsAreNumberedInTheStore([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLInterchange, AttributesKeepTheirOrderThroughTheDatabase) {
  InterchangeDatabase::AttributesKeepTheirOrder([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLInterchange, FilesOfOtherToolsComeBackWholeThroughTheDatabase) {
  InterchangeDatabase::FilesComeBackWhole([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLInterchange, SpellingsOfTheFileComeBackThroughTheNativeFileAndTheDatabase) {
  InterchangeDatabase::SpellingsComeBack([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLInterchange, EqualKeysListInTheFilesOrderInEverySession) {
  InterchangeDatabase::EqualKeysListInTheFilesOrder(
      [](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLInterchange, ARefusedSaveNamesTheReadOnlyDocumentOrTheRights) {
  InterchangeDatabase::RefusalsNameTheirReason(
      [](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

class MariaDbInterchange : public MariaDbTestSuite {};

TEST_F(MariaDbInterchange, AttributesKeepTheirOrderThroughTheDatabase) {
  InterchangeDatabase::AttributesKeepTheirOrder([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbInterchange, FilesOfOtherToolsComeBackWholeThroughTheDatabase) {
  InterchangeDatabase::FilesComeBackWhole([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbInterchange, SpellingsOfTheFileComeBackThroughTheNativeFileAndTheDatabase) {
  InterchangeDatabase::SpellingsComeBack([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbInterchange, EqualKeysListInTheFilesOrderInEverySession) {
  InterchangeDatabase::EqualKeysListInTheFilesOrder(
      [](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbInterchange, ARefusedSaveNamesTheReadOnlyDocumentOrTheRights) {
  InterchangeDatabase::RefusalsNameTheirReason(
      [](const std::wstring& prefix) { return Source(prefix); });
}

}  // namespace

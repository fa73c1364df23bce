// Saving into the formats of other tools from the main window, as a user
// does it: File > Save of a TBX, TMX or XLIFF document asks once whether to
// write the file back in its format or to save a Nomyra file instead, and
// what it writes reads back in translate-toolkit unit by unit with the
// edit in it; File > Save as in those formats chooses with a save dialog
// (which asks before it replaces a file), writes the format (a termbase as
// TMX: a unit per concept, a segment per language) or refuses a document
// the format cannot hold, leaving the file as it was. A termbase edited
// with the window's own controls comes back with those edits alone.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrameTestFixture.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/FieldList.h"
#include "common/ui/TextCtrl.h"
#include "editing/NodeEdits.h"
#include "editing/XMLText.h"
#include "fendcore/app/CoreSwitches.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/script/Trust.h"
#include "import/InterchangeReference.h"
#include "import/XMLFileForm.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreePointer.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"
#include "support/ImportDoubles.h"
#include "support/ScopedTranslation.h"
#include "support/SmallDocs.h"
#include "support/TextChanges.h"
#include "support/TranslateToolkit.h"
#include "support/WxTestEnvironment.h"

using namespace frameid;

namespace {

class InterchangeSaveTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    services->files->answerWith = [this](const std::wstring&, const std::wstring&) { return chosenFile; };
  }
  void Menu(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    wxTheApp->ProcessIdle();
  }
  // File > Save with the user there to be asked (the fixture runs without
  // user interaction, when nobody agrees to write a file back): his answer
  // to the first question, and Yes to what the save asks after it (what
  // the format leaves out, entities written as their text), as a save
  // nobody is asked about writes it.
  void SaveAsked(int first) {
    const bool before = tApp()->GetNoUserInteraction();
    const int otherwise = services->messages->answer;
    tApp()->SetNoUserInteraction(false);
    services->messages->answers = {first};
    services->messages->answer = wxYES;
    Menu(kFileSave);
    services->messages->answers.clear();
    services->messages->answer = otherwise;
    tApp()->SetNoUserInteraction(before);
  }
  // A copy of a fixture in the test's folder, opened as the user opens it.
  std::string OpenCopy(const char* fixture, const char* name, const wchar_t* tag) {
    const std::string path = m_dir.file(name);
    EXPECT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/" + std::string(fixture), path));
    frame->Documents().OpenDocument(std::wstring(tag) + L"|" + tFromUTF8(path), true, true);
    EXPECT_NE(nullptr, tApp()->GetCurrentDoc()) << fixture;
    return path;
  }
  size_t Asked() const { return services->messages->asked.size(); }
  // The entries of the open document (its concepts, for a termbase).
  static int Entries() {
    const tcDocument* doc = tApp()->GetCurrentDoc();
    int n = 0;
    for (int s = 0; doc && s < doc->GetNumSections(); ++s) n += doc->GetSection(s)->GetNumEntries();
    return n;
  }
  bool SaveAsEnabled(const wchar_t* tag) {
    const tsCommand* c = tCommands().Find("file.save_as");
    return c && tCommands().Enabled(*c, kIOSaveAs + IOIndex(tag));
  }

  CSection* SectionWindow() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  // A copy of a termbase opened, its document window showing the entry
  // tree (null when it did not open).
  CSection* OpenTermbase(const char* fixture, const char* name, std::string& path) {
    path = OpenCopy(fixture, name, L"TBXImporter");
    return ShownWithTree();
  }
  // The window of the document just opened, showing the entry tree.
  CSection* ShownWithTree() {
    wxYield();
    CSection* w = tApp()->GetCurrentDoc() ? SectionWindow() : nullptr;
    if (w && !w->Tree().IsShown()) w->Tree().ToggleTreeView();
    return w;
  }
  // The element named name holding an attribute of that value.
  static tcNode* Named(tcNode* n, const std::wstring& name, const std::wstring& attribute, const std::wstring& value) {
    for (tcNode* c : n->GetChildren()) {
      if (c->GetElement() && c->GetElementName() == name && c->GetAttributeSByName(attribute) == value) return c;
      if (tcNode* d = Named(c, name, attribute, value)) return d;
    }
    return nullptr;
  }
  // The concept of that id selected in the entry list, as the user clicks
  // its row (null when no row holds it).
  static tcEntry* SelectConcept(CSection* w, const std::wstring& id) {
    for (int i = 0; i < w->Model().List().NumRows(); ++i) {
      w->Model().Selection().SelectRow(i, true);
      wxYield();
      tcEntry* e = w->Model().Selection().SelectedEntry();
      if (e && e->GetAttributeSByName(L"id") == id) return e;
    }
    return nullptr;
  }
  // The term line of that concept (selected in the list) named so.
  static tcNode* TermOf(CSection* w, const std::wstring& concept, const std::wstring& term) {
    tcEntry* e = SelectConcept(w, concept);
    if (!e) return nullptr;
    for (tcNode* c : e->GetChildren())
      if (c->GetElement() && c->GetAttributeSByName(L"Term") == term) return c;
    return nullptr;
  }
  static tcNode* Child(tcNode* n, const std::wstring& name) {
    for (tcNode* c : n->GetChildren())
      if (c->GetElement() && c->GetElementName() == name) return c;
    return nullptr;
  }
  // Runs a node command of the tree's row menu on the node's row, as the
  // user chooses it there.
  static bool RunOnRow(CSection* w, int command, tcNode* node) {
    CLemmaTree* tree = tShownEntryTree(w);
    if (!tree) return false;
    tree->ThawNow();
    const bool ran = tree->RunNodeCommandOnRow(command, tree->FindItemForNode(node));
    wxYield();
    wxTheApp->ProcessIdle();
    return ran;
  }
  // The text without the element that starts at from (the white space
  // before it included) and ends with its end tag.
  static void Erase(std::string& text, const std::string& from, const std::string& endTag) {
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.erase(at, text.find(endTag, at) + endTag.size() - at);
  }
  // The pane's row of the node's attribute, or of its content (attribute
  // empty).
  static const tsAttrControl* Row(CAttributes1* f1, const tcNode* node, const std::wstring& attribute) {
    for (const tsAttrControl& r : f1->GetRows()) {
      if (r.pNode != node) continue;
      const tcAttribute* a = node->GetElement()->FindAttributeByID(r.idAttr);
      if (attribute.empty() ? (r.pXML && !a) : (a && a->GetName() == attribute)) return &r;
    }
    return nullptr;
  }
  // Types over a box of the pane.
  static void Type(CAttributes1* f1, const tsAttrControl* r, const std::wstring& text) {
    ASSERT_NE(nullptr, r);
    ASSERT_NE(nullptr, r->pText);
    r->pText->ChangeValue(wxString(text));
    wxCommandEvent e(wxEVT_TEXT, r->nID);
    f1->OnTextChange(e);
  }
  // Replaces before with after in an XML field of the pane, as typing it
  // over does; the edit reaches the node.
  static void TypeInField(const tsAttrControl* r, const std::wstring& before, const std::wstring& after) {
    ASSERT_NE(nullptr, r);
    ASSERT_NE(nullptr, r->pXML);
    const std::wstring text = r->pXML->GetWholeText();
    const size_t at = text.find(before);
    ASSERT_NE(std::wstring::npos, at) << tToUTF8(text);
    r->pXML->SetTargetStart(tIndexToUTF8Byte(text, static_cast<int>(at)));
    r->pXML->SetTargetEnd(tIndexToUTF8Byte(text, static_cast<int>(at + before.size())));
    r->pXML->ReplaceTarget(wxString(after));
    tFlushPendingEdits();
    EXPECT_FALSE(r->pXML->HoldsUnappliedText());
  }

  std::wstring chosenFile;
};

// The first text node of the tree whose text is text, or null.
tcText* FindText(tcNode* n, const std::wstring& text) {
  for (tcNode* c : n->GetChildren()) {
    if (c->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(c)->GetTextW() == text) return static_cast<tcText*>(c);
    if (tcText* t = FindText(c, text)) return t;
  }
  return nullptr;
}

const std::set<std::string> kWrittenUnits = {"trans-unit", "tu", "unit", "termEntry", "conceptEntry"};

// The written file against the one the user meant, unit by unit, the root
// and what stands before it, and as translate-toolkit reads them.
void ExpectWrittenAsMeant(const std::string& expected, const std::string& written, const char* ttk) {
  tcReferenceReader reader;
  const tsReferenceFile a = reader.Read(expected, kWrittenUnits), b = reader.Read(written, kWrittenUnits);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok) << testsupport::ReadFile(written);
  ASSERT_EQ(a.units.size(), b.units.size()) << testsupport::ReadFile(written);
  for (size_t i = 0; i < a.units.size(); ++i) EXPECT_EQ(a.units[i], b.units[i]) << "unit " << i;
  EXPECT_EQ(a.children, b.children);
  EXPECT_EQ(a.root, b.root);
  EXPECT_EQ(a.prolog, b.prolog);
  EXPECT_EQ(a.names, b.names);
  if (testsupport::HaveTranslateToolkit())
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, expected), testsupport::TranslateToolkitUnitLines(ttk, written));
}

}  // namespace

TEST_F(InterchangeSaveTest, SaveAsksOnceThenWritesTheFileBackInItsFormat) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  const struct {
    const char* fixture;
    const char* name;
    const wchar_t* tag;
    const char* ttk;  // translate-toolkit's reader, none for XLIFF 2
    const wchar_t* format;
    const char* before;  // a text of the file, changed to after
    const char* after;
  } cases[] = {
      {"interchange/iso-basic.tbx", "terms.tbx", L"TBXImporter", "tbx", L"TBX", "valve", "shut-off valve"},
      {"interop/terms-ntig.tbx", "ntig.tbx", L"TBXImporter", "tbx", L"TBX", "log off", "log out"},
      {"interchange/nested-codes.tmx", "memory.tmx", L"TMXImporter", "tmx", L"TMX", "jetzt", "sofort"},
      {"interchange/unprefixed-markup.xlf", "content.xlf", L"XLIFFImporter", "xliff", L"XLIFF", "Willkommen",
       "Herzlich willkommen"},
      // What stands before the root (comments, a DOCTYPE with its own
      // entities, the declaration's standalone) comes back with the file.
      {"interchange/envelope12.xlf", "review.xlf", L"XLIFFImporter", "xliff", L"XLIFF", "Keep the comparison",
       "Keep the comparison as it is"},
      {"interchange/edit-back.tbx", "plant.tbx", L"TBXImporter", "tbx", L"TBX", "impeller", "closed impeller"},
      // As today's tools write them: TBX-Basic in the DCT style with its
      // back matter, XLIFF 1.2 with a tool's elements and attributes at
      // every level, XLIFF 2.1 with every module (which translate-toolkit
      // does not read: the DOM comparison below stands for it), TMX 1.4b
      // with every inline code and the header's and units' properties.
      {"interchange/dct-basic.tbx", "brakes.tbx", L"TBXImporter", "tbx", L"TBX", "Bremsscheibe",
       "innenbel\xC3\xBC" "ftete Bremsscheibe"},
      {"interchange/tools12.xlf", "app.xlf", L"XLIFFImporter", "xliff", L"XLIFF", "Der Datentr\xC3\xA4ger ist ",
       "Die Festplatte ist "},
      {"interchange/modules21.xlf", "cart.xlf", L"XLIFFImporter", nullptr, L"XLIFF", "Kupuj", "Zamawiaj"},
      {"interchange/tools14b.tmx", "claims.tmx", L"TMXImporter", "tmx", L"TMX", "enregistrer", "sauvegarder"},
      // Marks of every kind in XLIFF 1.2 and 2.2, a termbase's own data
      // categories in TBX.
      {"interchange/marks12.xlf", "guide.xlf", L"XLIFFImporter", "xliff", L"XLIFF", "attendi ", "aspetta "},
      {"interchange/modules22.xlf", "news.xlf", L"XLIFFImporter", nullptr, L"XLIFF", "Cysylltwch \xC3\xA2 ni",
       "Cysylltu"},
      {"interchange/own-categories.tbx", "pumps.tbx", L"TBXImporter", "tbx", L"TBX", "pumphjul", "pumphjulet"},
      // In the encodings older tools write: XLIFF declared ISO-8859-1 with
      // Windows line ends, TBX declared windows-1252, TMX in UTF-16 with a
      // byte order mark and Windows line ends (written back so).
      {"interchange/review-latin1.xlf", "review-latin1.xlf", L"XLIFFImporter", "xliff", L"XLIFF", "Prix en euros",
       "Prix en euros (EUR)"},
      {"interchange/glossary-1252.tbx", "glossary.tbx", L"TBXImporter", "tbx", L"TBX", "Lastschrift",
       "SEPA-Lastschrift"},
      {"interchange/memory-utf16le-crlf.tmx", "desk.tmx", L"TMXImporter", "tmx", L"TMX", "Naciśnij ", "Wciśnij "},
      // A catalogue converter's memory, the HTML of its messages escaped
      // in the segments, a unit's note and prop; the text changed stands
      // between two codes beside escaped markup.
      {"interchange/shape-escaped-markup-po.tmx", "catalogue.tmx", L"TMXImporter", "tmx", L"TMX", "Verweis",
       "Hyperlink"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = OpenCopy(c.fixture, c.name, c.tag);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    if (std::string(c.fixture) == "interchange/envelope12.xlf") uitest::Screenshot(frame, "interchange-envelope-xliff.png");
    if (std::string(c.fixture) == "interchange/dct-basic.tbx") uitest::Screenshot(frame, "interchange-dct-basic.png");
    if (std::string(c.fixture) == "interchange/modules21.xlf") uitest::Screenshot(frame, "interchange-modules21.png");
    if (std::string(c.fixture) == "interchange/tools14b.tmx") uitest::Screenshot(frame, "interchange-tools14b.png");
    if (std::string(c.fixture) == "interchange/marks12.xlf") uitest::Screenshot(frame, "interchange-marks12.png");
    if (std::string(c.fixture) == "interchange/modules22.xlf") uitest::Screenshot(frame, "interchange-modules22.png");
    if (std::string(c.fixture) == "interchange/review-latin1.xlf") uitest::Screenshot(frame, "interchange-latin1.png");
    if (std::string(c.fixture) == "interchange/glossary-1252.tbx") uitest::Screenshot(frame, "interchange-1252.png");
    if (std::string(c.fixture) == "interchange/shape-escaped-markup-po.tmx")
      uitest::Screenshot(frame, "interchange-escaped-markup.png");
    const std::string original = testsupport::ReadFile(path);
    const std::string originalCopy = m_dir.file(std::string("original-") + c.name);
    testsupport::WriteFile(originalCopy, original);
    const std::vector<std::string> units = c.ttk ? testsupport::TranslateToolkitUnitLines(c.ttk, path)
                                                 : std::vector<std::string>{};
    if (c.ttk) ASSERT_GE(units.size(), 2u);
    // The user changes a text.
    bool changed = testsupport::ChangeTermLine(*doc, tFromUTF8(c.before), tFromUTF8(c.after));
    if (!changed)
      if (tcText* t = FindText(doc->GetDocumentRoot(), tFromUTF8(c.before))) {
        t->SetText(tFromUTF8(c.after));
        changed = true;
      }
    ASSERT_TRUE(changed) << c.before;
    doc->SetDirty(true);

    // Cancel: nothing written, the changes kept.
    const size_t asked = Asked();
    SaveAsked(wxCANCEL);
    ASSERT_EQ(asked + 1, Asked()) << "the first Save asks";
    EXPECT_NE(std::wstring::npos, services->messages->asked.back().text.find(tFromUTF8(path)));
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(L"Write back as ") + c.format, L"Save as Nomyra file...",
                                         L"Cancel"}),
              services->messages->lastLabels);
    EXPECT_EQ(original, testsupport::ReadFile(path));
    EXPECT_TRUE(doc->IsDirty());

    // Write back: the file in its format with the change, unit for unit.
    SaveAsked(wxYES);
    EXPECT_FALSE(doc->IsDirty());
    if (c.ttk) {
      const std::vector<std::string> saved = testsupport::TranslateToolkitUnitLines(c.ttk, path);
      ASSERT_EQ(units.size(), saved.size()) << testsupport::ReadFile(path);
      int differing = 0;
      for (size_t i = 0; i < units.size(); ++i)
        if (units[i] != saved[i]) {
          ++differing;
          std::string expected = units[i];
          const size_t at = expected.find(c.before);
          if (at != std::string::npos) expected.replace(at, std::string(c.before).size(), c.after);
          EXPECT_EQ(expected, saved[i]);
        }
      EXPECT_EQ(1, differing) << "only the unit that was edited changed";
    }
    {
      tcReferenceReader reader;
      const tsReferenceFile was = reader.Read(originalCopy, {}), is = reader.Read(path, {});
      EXPECT_EQ(was.prolog, is.prolog) << testsupport::ReadFile(path);
      // Where the changed text stands once in the file, the whole file is
      // the one opened with that change, element by element.
      const size_t at = original.find(c.before);
      if (at != std::string::npos && original.find(c.before, at + 1) == std::string::npos) {
        std::string expected = original;
        expected.replace(at, std::string(c.before).size(), c.after);
        const std::string expectedCopy = m_dir.file(std::string("expected-") + c.name);
        testsupport::WriteFile(expectedCopy, expected);
        EXPECT_EQ(reader.Read(expectedCopy, {}).children, is.children) << testsupport::ReadFile(path);
        EXPECT_EQ(reader.Read(expectedCopy, {}).root, is.root);
      }
      std::string all;
      for (const std::string& child : is.children) all += child;
      EXPECT_NE(std::string::npos, all.find(c.after));
      // In the file's encoding, with its byte order mark, line ends and
      // declaration.
      tsXMLFileForm read, written;
      ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(originalCopy), read));
      ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(path), written));
      EXPECT_EQ(tToUTF8(read.encoding + L" " + read.declaration), tToUTF8(written.encoding + L" " + written.declaration));
      EXPECT_EQ(read.byteOrderMark, written.byteOrderMark);
      EXPECT_EQ(tToUTF8(read.lineEnd), tToUTF8(written.lineEnd));
    }
    EXPECT_NE(std::wstring::npos, frame->GetTitle().ToStdWstring().find(tFromUTF8(c.name)));

    // Once agreed, Save writes without asking again.
    doc->SetDirty(true);
    const size_t now = Asked();
    Menu(kFileSave);
    EXPECT_EQ(now, Asked());
    EXPECT_FALSE(doc->IsDirty());
  }
}

// Every save that succeeds leaves the entries as the file now holds them:
// after a write-back, a Save as into the same format and a Save as a
// Nomyra file no row of the entry list is marked changed ("*") and no
// entry is changed or new. A Save cancelled at its question, and one that
// fails (a folder stands where the file was), keep every mark.
TEST_F(InterchangeSaveTest, ASaveThatSucceedsLeavesNoEntryMarkedChangedAndOneThatDoesNotKeepsTheMarks) {
  const struct {
    const char* fixture;
    const char* name;
    const wchar_t* tag;
  } cases[] = {
      {"interop/terms.tbx", "terms.tbx", L"TBXImporter"},
      {"interchange/nested-codes.tmx", "memory.tmx", L"TMXImporter"},
      {"interchange/unprefixed-markup.xlf", "content.xlf", L"XLIFFImporter"},
  };
  // Every entry marked changed, as an edit of all (a language added) does.
  const auto markAll = [](tcDocument* doc) {
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int e = 0; e < doc->GetSection(s)->GetNumEntries(); ++e)
        doc->GetSection(s)->GetEntry(e)->SetChanged(true, false);
    doc->SetDirty(true);
    wxTheApp->ProcessIdle();
  };
  const auto entriesMarked = [](const tcDocument* doc) {
    int n = 0;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int e = 0; e < doc->GetSection(s)->GetNumEntries(); ++e) {
        const tcEntry* entry = doc->GetSection(s)->GetEntry(e);
        if (entry->HasChanged() || entry->IsNew()) ++n;
      }
    return n;
  };
  // The rows of the list the user sees with the changed mark.
  const auto rowsMarked = [this] {
    wxTheApp->ProcessIdle();
    CZVListCtrl* list = tShownEntryList(SectionWindow());
    int n = 0;
    for (long i = 0; list && i < list->GetItemCount(); ++i)
      if (list->CellText(i, 0).ToStdWstring().find(L"   *") != std::wstring::npos) ++n;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = OpenCopy(c.fixture, c.name, c.tag);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    ASSERT_NE(nullptr, SectionWindow());
    const int entries = Entries();
    ASSERT_GT(entries, 0);
    markAll(doc);
    const int rows = rowsMarked();
    EXPECT_EQ(entries, entriesMarked(doc));
    // A termbase's list shows its concepts (a memory's, its units).
    const bool shots = std::string(c.name) == "terms.tbx";
    if (shots) ASSERT_GT(rows, 0);
    if (shots) uitest::Screenshot(frame, "interchange-save-marks-before.png");

    SaveAsked(wxCANCEL);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(entries, entriesMarked(doc)) << "cancelled";
    EXPECT_EQ(rows, rowsMarked()) << "cancelled";

    const std::string kept = testsupport::ReadFile(path);
    ASSERT_TRUE(wxRemoveFile(path));
    ASSERT_TRUE(wxMkdir(path));
    SaveAsked(wxYES);
    EXPECT_TRUE(doc->IsDirty()) << "the save failed";
    EXPECT_EQ(entries, entriesMarked(doc)) << "failed";
    EXPECT_EQ(rows, rowsMarked()) << "failed";
    ASSERT_TRUE(wxRmdir(path));
    testsupport::WriteFile(path, kept);

    SaveAsked(wxYES);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(0, entriesMarked(doc)) << "written back";
    EXPECT_EQ(0, rowsMarked()) << "written back";
    if (shots) uitest::Screenshot(frame, "interchange-save-marks-after.png");

    markAll(doc);
    chosenFile = m_dir.wpath() + L"/copy-" + tFromUTF8(c.name);
    Menu(kIOSaveAs + IOIndex(c.tag));
    ASSERT_TRUE(tFileExists(chosenFile));
    EXPECT_EQ(chosenFile, tApp()->GetCurrentIO()->GetDatasource());
    EXPECT_EQ(0, entriesMarked(doc)) << "saved as a copy";
    EXPECT_EQ(0, rowsMarked()) << "saved as a copy";

    markAll(doc);
    const std::wstring native = m_dir.wpath() + L"/" + tFromUTF8(c.name) + L".nomyra";
    EXPECT_TRUE(frame->Documents().SaveAs(kGuidHalvorFile, native));
    EXPECT_EQ(native, tApp()->GetCurrentIO()->GetDatasource());
    EXPECT_EQ(0, entriesMarked(doc)) << "saved as a Nomyra file";
    EXPECT_EQ(0, rowsMarked()) << "saved as a Nomyra file";
  }
}

TEST_F(InterchangeSaveTest, SaveOfferingANomyraFileLeavesTheOriginalAsItWas) {
  const std::string path = OpenCopy("interchange/iso-basic.tbx", "terms.tbx", L"TBXImporter");
  const std::string original = testsupport::ReadFile(path);
  tApp()->GetCurrentDoc()->SetDirty(true);
  chosenFile = m_dir.wpath() + L"/terms.nomyra";
  services->files->kinds.clear();
  SaveAsked(wxNO);
  EXPECT_EQ(std::vector<std::string>{"save"}, services->files->kinds);
  EXPECT_TRUE(tFileExists(chosenFile));
  EXPECT_EQ(original, testsupport::ReadFile(path));
  ASSERT_NE(nullptr, tApp()->GetCurrentIO());
  EXPECT_EQ(chosenFile, tApp()->GetCurrentIO()->GetDatasource());
  EXPECT_EQ(std::wstring::npos, frame->GetTitle().ToStdWstring().find(L"TBX")) << "a Nomyra file now";
}

// A termbase file of this computer with users: a reader who may not export
// still saves it under another name and backs it up, as the save itself
// lets him (the file is his already); only a shared document's copy takes
// the right to export. The rows are offered, and Save as writes the copy.
TEST_F(InterchangeSaveTest, AReaderOfALocalFileSavesItAsAndBacksItUp) {
  OpenCopy("interchange/iso-basic.tbx", "terms.tbx", L"TBXImporter");
  tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
  users->SetEnabled(true);
  tcUser* reader = users->AddUser(L"reader", L"pw");
  ASSERT_NE(nullptr, reader);
  reader->SetAllPrivileges(false);
  ASSERT_TRUE(users->Logon(L"reader", L"pw"));
  frame->Menus().UpdateMenuStates();
  EXPECT_TRUE(SaveAsEnabled(L"TBXImporter"));
  const tsCommand* backup = tCommands().Find("file.backup");
  ASSERT_NE(nullptr, backup);
  EXPECT_TRUE(tCommands().Enabled(*backup));
  chosenFile = m_dir.wpath() + L"/copy.tbx";
  Menu(kIOSaveAs + IOIndex(L"TBXImporter"));
  EXPECT_TRUE(tFileExists(chosenFile)) << "Save as wrote no copy of the reader's own file";
  users->Logoff();
}

// A watch folder set up on a TBX termbase saves it as the user's own Save
// does: once he has agreed at a Save to write the file back, the watch
// folder's save writes it back and its file goes to the done folder.
// Before that, nobody being there to ask, nothing is written, he is asked
// nothing, and he is told why the document was not saved before he is told
// that the file waits for the save; where the save ended with no reason
// given, only the watch folder's warning came.
TEST_F(InterchangeSaveTest, AWatchFoldersSaveWritesATBXFileBackOnlyOnceTheUserAgreed) {
  tcLuaTrust::SetTrustAllDocuments(true);
  for (const bool agreed : {false, true}) {
    SCOPED_TRACE(agreed ? "agreed at a Save" : "never asked");
    const std::string path = OpenCopy("interchange/iso-basic.tbx", agreed ? "agreed.tbx" : "terms.tbx", L"TBXImporter");
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    if (agreed) {
      doc->SetDirty(true);
      SaveAsked(wxYES);
      ASSERT_FALSE(doc->IsDirty());
    }
    testsupport::TempDir folder;
    tcProperties* props = doc->GetProperties();
    tDeclareWatchFolderProperties(props);
    props->SetString(L"WatchFolders", L"WatchFolders", folder.wpath());
    props->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
    const std::string original = testsupport::ReadFile(path);
    // Another program drops the termbase's concepts in the program's own
    // XML, a term renamed.
    const std::string file = folder.file("incoming.xml");
    std::string dropped = tGenerateOwnXML(*doc);
    for (size_t at = dropped.find("\"Ventil\""); at != std::string::npos; at = dropped.find("\"Ventil\"", at + 16))
      dropped.replace(at, 8, "\"Schieberventil\"");
    ASSERT_NE(std::string::npos, dropped.find("Schieberventil"));
    testsupport::WriteFile(file, dropped);
    services->messages->shown.clear();
    const size_t asked = Asked();
    CheckWatchFoldersAttended(doc);
    EXPECT_EQ(asked, Asked()) << "asked while nobody may be";
    std::vector<std::wstring> told;
    for (const auto& shown : services->messages->shown) {
      EXPECT_FALSE(shown.unattended) << "told only to the log: " << tToUTF8(shown.text);
      told.push_back(shown.text);
    }
    if (agreed) {
      EXPECT_TRUE(told.empty()) << tToUTF8(told.front());
      EXPECT_NE(std::string::npos, testsupport::ReadFile(path).find("<term>Schieberventil</term>")) << "not written back";
      EXPECT_FALSE(wxFileExists(wxString(tFromUTF8(file))));
      EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(folder.file("done/incoming.xml")))));
      EXPECT_FALSE(doc->IsDirty());
    } else {
      EXPECT_EQ(original, testsupport::ReadFile(path));
      EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file))));
      ASSERT_EQ(2u, told.size());
      EXPECT_EQ(L"The document was not saved: it was read from the TBX file\n" + tFromUTF8(path) +
                    L"\nand is written back to that file as TBX only once you have agreed to it at a Save (File, "
                    L"Save).",
                told[0]);
      EXPECT_EQ(0u, told[1].find(L"The document could not be saved after the watched folder's files were imported"));
      EXPECT_TRUE(doc->IsDirty());
    }
    doc->ClearDirty();
  }
  tcLuaTrust::SetTrustAllDocuments(false);
}

// An entry of the program's own XML merged into a termbase read from TBX
// that the TBX file could not hold (a headword without terms, as another
// program drops one; a glossary's concept whose terms come with senses,
// definitions and examples of its own vocabulary): the save names it and
// writes nothing, though the user agreed to write the file back;
// unattended, the watched file stays.
TEST_F(InterchangeSaveTest, AnEntryATBXFileCannotHoldMergedIntoATBXTermbaseIsNamedAndNotWritten) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> write;  // the dropped file
    int entries;                                     // it holds
    std::vector<std::wstring> told;                  // in the message
  } dropped[] = {
      {"an entry without terms", [](const std::string& file) { tWriteDroppedEntry(file, "arrival"); }, 1,
       {L"1 of this termbase's entries have no term", L"\u201Carrival\u201D", L"cannot be saved as TBX"}},
      {"a glossary's senses and notes under concepts",
       [](const std::string& file) {
         ASSERT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/interchange/merge/glossary-senses.xml", tFromUTF8(file)));
       },
       2,
       {L"2 of this termbase's entries hold fields of another kind", L"\u201Carrival\u201D, \u201Cdeparture\u201D",
        L"with Sense, Definition, Example, Note", L"cannot be saved as TBX"}},
  };
  tcLuaTrust::SetTrustAllDocuments(true);
  int copy = 0;
  for (const auto& d : dropped)
    for (const bool watched : {true, false}) {
      SCOPED_TRACE(d.what);
      SCOPED_TRACE(watched ? "a watch folder's" : "File > Import");
      const std::string name = (watched ? "watched" : "merged") + std::to_string(copy++) + ".tbx";
      const std::string path = OpenCopy("interchange/iso-basic.tbx", name.c_str(), L"TBXImporter");
      tcDocument* doc = tApp()->GetCurrentDoc();
      ASSERT_NE(nullptr, doc);
      doc->SetDirty(true);
      SaveAsked(wxYES);
      ASSERT_FALSE(doc->IsDirty()) << "agreed to write the TBX file back";
      const std::string original = testsupport::ReadFile(path);
      const int concepts = Entries();
      testsupport::TempDir folder;
      const std::string file = folder.file("arrivals.xml");
      d.write(file);
      services->messages->shown.clear();
      if (watched) {
        tcProperties* props = doc->GetProperties();
        tDeclareWatchFolderProperties(props);
        props->SetString(L"WatchFolders", L"WatchFolders", folder.wpath());
        props->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
        CheckWatchFoldersAttended(doc);
        EXPECT_EQ(concepts + d.entries, Entries()) << "merged";
        EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file)))) << "the watched file was let go";
        EXPECT_FALSE(wxFileExists(wxString(tFromUTF8(folder.file("done/arrivals.xml")))));
        props->SetString(L"WatchFolders", L"WatchFolders", L"");
      } else {
        tcImportDialogsDouble importDialogs;  // the import's options are taken as they are
        tApp()->SetNoUserInteraction(false);
        services->messages->answers = {wxYES};
        chosenFile = tFromUTF8(file);
        Menu(kIOImport + IOIndex(L"XMLImporter"));
        services->messages->answers.clear();
        tApp()->SetNoUserInteraction(true);
        ASSERT_EQ(concepts + d.entries, Entries()) << "merged";
        SaveAsked(wxYES);
      }
      EXPECT_EQ(original, testsupport::ReadFile(path)) << "written without what the TBX file cannot hold";
      EXPECT_TRUE(doc->IsDirty());
      bool named = false;
      std::string all;
      for (const auto& shown : services->messages->shown) {
        EXPECT_FALSE(shown.unattended) << "told only to the log: " << tToUTF8(shown.text);
        all += tToUTF8(shown.text) + "\n";
        bool each = true;
        for (const std::wstring& t : d.told) each = each && shown.text.find(t) != std::wstring::npos;
        named = named || each;
      }
      EXPECT_TRUE(named) << "the entries are not named: " << all;
      // Save as TBX stays offered: a menu's update reads no entry (at a
      // million concepts a walk of them all at every click). Chosen, it
      // names the entries before a file is asked for.
      EXPECT_TRUE(SaveAsEnabled(L"TBXImporter"));
      services->messages->shown.clear();
      const size_t choosers = services->files->kinds.size();
      const std::string other = m_dir.file("other-" + name);
      chosenFile = tFromUTF8(other);
      Menu(kIOSaveAs + IOIndex(L"TBXImporter"));
      EXPECT_EQ(choosers, services->files->kinds.size()) << "a file was asked for";
      EXPECT_FALSE(wxFileExists(wxString(chosenFile)));
      named = false;
      for (const auto& shown : services->messages->shown) {
        bool each = true;
        for (const std::wstring& t : d.told) each = each && shown.text.find(t) != std::wstring::npos;
        named = named || each;
      }
      EXPECT_TRUE(named) << "Save as did not name the entries";
      doc->ClearDirty();
    }
  tcLuaTrust::SetTrustAllDocuments(false);
}

// An open TMX memory or XLIFF document is its file's tree, which takes no
// other file's entries: File > Import offers no merge into it, and a watch
// folder's file (the program's own XML) is refused with the
// reason before anything changes. The watched file stays, told once with
// the reason: the next check neither reads it nor tells it again. A save
// writes the file back as it was.
TEST_F(InterchangeSaveTest, AMemoryOrAnXLIFFDocumentRefusesAMergeOfASecondFile) {
  const struct {
    const char* fixture;
    const wchar_t* tag;
    const wchar_t* kind;
  } cases[] = {
      {"interchange/comments.tmx", L"TMXImporter", L"a translation memory read from TMX"},
      {"interchange/comments12.xlf", L"XLIFFImporter", L"a localisation file read from XLIFF"},
  };
  const tsCommand* import = tCommands().Find("file.import");
  ASSERT_NE(nullptr, import);
  tcLuaTrust::SetTrustAllDocuments(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = OpenCopy(c.fixture, c.tag == std::wstring(L"TMXImporter") ? "open.tmx" : "open.xlf", c.tag);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    doc->ClearDirty();
    for (const wchar_t* format : {L"XMLImporter", L"TBXImporter", L"csv"})
      EXPECT_FALSE(tCommands().Enabled(*import, kIOImport + IOIndex(format))) << tToUTF8(format);
    const int entries = Entries();
    testsupport::TempDir folder;
    const std::string file = folder.file("arrivals.xml");
    tWriteDroppedEntry(file, "arrival");
    tcProperties* props = doc->GetProperties();
    tDeclareWatchFolderProperties(props);
    props->SetString(L"WatchFolders", L"WatchFolders", folder.wpath());
    props->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
    services->messages->shown.clear();
    CheckWatchFoldersAttended(doc);
    EXPECT_EQ(entries, Entries());
    EXPECT_FALSE(doc->IsDirty()) << "the merge changed the document";
    EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file)))) << "the watched file was let go";
    bool told = false;
    std::string all;
    for (const auto& shown : services->messages->shown) {
      all += tToUTF8(shown.text) + "\n";
      told = told || (shown.text.find(L"Nothing was merged: this document is " + std::wstring(c.kind) +
                                      L", and is written back to its file as the file's own tree, which has no "
                                      L"place for a second file's entries.") != std::wstring::npos &&
                      shown.text.find(L"The watched folder's file " + tFromUTF8(file) +
                                      L" was not imported, for that reason; it was left where it is and is not "
                                      L"imported into this document again unless it changes.") !=
                          std::wstring::npos);
    }
    EXPECT_TRUE(told) << "the refusal was not told with the file's fate: " << all;
    EXPECT_EQ(1u, services->messages->shown.size()) << all;
    services->messages->shown.clear();
    CheckWatchFoldersAttended(doc);
    EXPECT_TRUE(services->messages->shown.empty()) << "told again: " << tToUTF8(services->messages->shown[0].text);
    EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file))));
    EXPECT_FALSE(doc->IsDirty());
    props->SetString(L"WatchFolders", L"WatchFolders", L"");
    doc->SetDirty(true);
    SaveAsked(wxYES);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/" + std::string(c.fixture)), testsupport::ReadFile(path));
  }
  tcLuaTrust::SetTrustAllDocuments(false);
}

TEST_F(InterchangeSaveTest, ATermbaseSavedAsTMXReplacesTheChosenMemoryWithAUnitPerConcept) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  const int concepts = Entries();
  ASSERT_GT(concepts, 1);
  // A real memory is there: the save dialog is the one that asks before
  // it is replaced.
  const std::string tmx = m_dir.file("memory.tmx");
  ASSERT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/interop/memory.tmx", tmx));
  chosenFile = tFromUTF8(tmx);
  EXPECT_TRUE(SaveAsEnabled(L"TMXImporter"));
  EXPECT_TRUE(SaveAsEnabled(L"TBXImporter"));
  EXPECT_FALSE(SaveAsEnabled(L"XLIFFImporter")) << "a termbase is no XLIFF file";
  services->files->kinds.clear();
  Menu(kIOSaveAs + IOIndex(L"TMXImporter"));
  ASSERT_EQ(std::vector<std::string>{"save"}, services->files->kinds);
  EXPECT_NE(std::wstring::npos, services->files->wildcards.back().find(L"*.tmx"));
  EXPECT_EQ(L"Save as TMX", services->files->titles.back());
  EXPECT_EQ(L"TMX files (*.tmx)|*.tmx|All files (*.*)|*.*", services->files->wildcards.back());
  {
    // The chooser's title and filter in the chosen catalogue's words.
    const testsupport::tcScopedTranslation localised({
        {"INTERCHANGE_SAVE_AS_TITLE", L"Als %ls speichern"},
        {"FILETYPE_TMX", L"TMX-Dateien"},
        {"FILETYPE_ALL", L"Alle Dateien"},
    });
    chosenFile.clear();  // cancelled: nothing is saved
    Menu(kIOSaveAs + IOIndex(L"TMXImporter"));
    EXPECT_EQ(L"Als TMX speichern", services->files->titles.back());
    EXPECT_EQ(L"TMX-Dateien (*.tmx)|*.tmx|Alle Dateien (*.*)|*.*", services->files->wildcards.back());
    chosenFile = tFromUTF8(tmx);
  }
  const std::string written = testsupport::ReadFile(tmx);
  EXPECT_EQ(std::string::npos, written.find("<Entry")) << "no own-format elements in a TMX file";
  const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines("tmx", tmx);
  ASSERT_EQ((size_t)concepts, units.size()) << written;
  for (const std::string& u : units) EXPECT_EQ(std::string::npos, u.find("\"\", \"\"")) << "a source and a target: " << u;
  EXPECT_NE(std::wstring::npos, frame->GetTitle().ToStdWstring().find(L"TMX"));
  // Saved in the format asked for: the next Save writes it again, unasked.
  doc->SetDirty(true);
  const size_t asked = Asked();
  Menu(kFileSave);
  EXPECT_EQ(asked, Asked());
  EXPECT_EQ(concepts, (int)testsupport::TranslateToolkitUnitLines("tmx", tmx).size());
}

TEST_F(InterchangeSaveTest, AFormatThatCannotHoldTheDocumentIsNotOfferedAndRefused) {
  const std::string path = OpenCopy("interop/memory.tmx", "memory.tmx", L"TMXImporter");
  ASSERT_TRUE(tApp()->GetCurrentDoc()->DocumentTypeIs(L"TMX"));
  EXPECT_TRUE(SaveAsEnabled(L"TMXImporter"));
  EXPECT_FALSE(SaveAsEnabled(L"TBXImporter")) << "a memory is no termbase";
  EXPECT_FALSE(SaveAsEnabled(L"XLIFFImporter"));
  const std::string target = m_dir.file("terms.tbx");
  testsupport::WriteFile(target, "<martif type=\"TBX\"/>");
  chosenFile = tFromUTF8(target);
  services->files->kinds.clear();
  tGUID tbx;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", tbx));
  EXPECT_FALSE(frame->Documents().SaveAs(tbx, L""));
  EXPECT_TRUE(services->files->kinds.empty()) << "refused before a file is chosen";
  EXPECT_EQ("<martif type=\"TBX\"/>", testsupport::ReadFile(target));
  ASSERT_FALSE(Warnings().empty());
  EXPECT_NE(std::wstring::npos, Warnings().back().find(L"cannot be saved as TBX"));
  // Named by a script, the file is refused the same way.
  EXPECT_FALSE(frame->Documents().SaveAs(tbx, chosenFile));
  EXPECT_EQ("<martif type=\"TBX\"/>", testsupport::ReadFile(target));
  EXPECT_EQ(tFromUTF8(path), tApp()->GetCurrentIO()->GetDatasource()) << "the memory's file stays its file";
}


// A termbase made here, saved as TBX: its fields are TBX data categories
// (no attribute of a term that no TBX reader knows), and the file reads
// back concept by concept, in translate-toolkit and in Nomyra.
TEST_F(InterchangeSaveTest, ATermbaseMadeHereSavedAsTBXReadsBackConceptByConcept) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  const int concepts = Entries();
  const std::string tbx = m_dir.file("terms.tbx");
  chosenFile = tFromUTF8(tbx);
  Menu(kIOSaveAs + IOIndex(L"TBXImporter"));
  const std::string written = testsupport::ReadFile(tbx);
  EXPECT_EQ(std::string::npos, written.find("<term ")) << "no attributes on a term: " << written.substr(0, 600);
  EXPECT_NE(std::string::npos, written.find("<note>A database of concepts and their terms</note>"));
  const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines("tbx", tbx);
  ASSERT_EQ((size_t)concepts, units.size()) << written.substr(0, 600);
  EXPECT_NE(units.end(), std::find(units.begin(), units.end(), "[\"c3\", \"termbase\", \"Terminologiedatenbank\", \"\"]"));
  // Opened again, the concepts and the note are there.
  frame->Documents().OpenDocument(L"TBXImporter|" + chosenFile, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  EXPECT_EQ(concepts, Entries());
  EXPECT_NE(nullptr, FindText(tApp()->GetCurrentDoc()->GetDocumentRoot(), L"A database of concepts and their terms"));
}

// A termbase from another tool edited in the main window as a user edits
// it, with the window's own controls: a term typed over in its box, a
// status and a definition's words after its italics changed in their
// fields, a change typed in a context holding bold and double spaces and
// taken back with the field's undo, a note added from the tree's menu and
// typed in, a language section deleted from its row's menu. Saved back and
// saved as a new file in its format, the file is the one read with those
// changes byte for byte, unit by unit, and translate-toolkit reads it so.
// (Memories and translation files are shown read only in the windows:
// their edits are the scripts' and the replace's, tested with those.)
TEST_F(InterchangeSaveTest, ATBXFileEditedInThePanesAndTheTreeTakesTheEditsAndNothingElse) {
  std::string path;
  CSection* w = OpenTermbase("interchange/shape-tbx2019-basic-dca.tbx", "terms.tbx", path);
  ASSERT_NE(nullptr, w);
  const std::string original = testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/interchange/shape-tbx2019-basic-dca.tbx");
  tcDocument* doc = w->GetDocument();
  w->Model().Selection().SelectRow(0, true);
  wxYield();
  tcEntry* concept = w->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, concept);
  CAttributes1* f1 = tShownAttributePane(w);
  ASSERT_NE(nullptr, f1);
  tcNode* mru = Named(concept, L"en-US", L"Term", L"MRU list");
  tcNode* japanese = Child(concept, L"ja-JP");
  ASSERT_TRUE(mru && japanese);

  // The term typed over in its box.
  Type(f1, Row(f1, mru, L"Term"), L"MRU menu");
  f1 = tShownAttributePane(w);
  // Its status in its field.
  tcNode* status = Named(mru, L"termNote", L"type", L"administrativeStatus");
  TypeInField(Row(f1, status, L""), L"deprecatedTerm", L"admittedTerm");
  // A word of the definition after its italics.
  tcNode* definition = Named(concept, L"descrip", L"type", L"definition");
  f1 = tShownAttributePane(w);
  TypeInField(Row(f1, definition, L""), L" files.", L" documents.");
  // A word of the context typed and taken back.
  tcNode* context = Named(concept, L"descrip", L"type", L"context");
  f1 = tShownAttributePane(w);
  const tsAttrControl* field = Row(f1, context, L"");
  ASSERT_NE(nullptr, field);
  const std::wstring shown = field->pXML->GetWholeText();
  TypeInField(field, L"here.", L"there.");
  field = Row(tShownAttributePane(w), context, L"");
  ASSERT_NE(nullptr, field);
  ASSERT_TRUE(field->pXML->CanUndo());
  field->pXML->Undo();
  tFlushPendingEdits();
  EXPECT_EQ(shown, field->pXML->GetWholeText());
  uitest::Screenshot(frame, "interchange-window-edits-tbx.png");

  // A note added to the concept from its row's menu in the tree, typed in
  // its field.
  {
    const std::vector<tcFieldsList> fields = tAddElementFields(doc, concept->GetElement());
    int item = -1;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].aFields.size() == 2 && !fields[i].aFields[1].pAttribute && fields[i].aFields[1].pElement &&
          fields[i].aFields[1].pElement->GetName() == L"note")
        item = static_cast<int>(i);
    ASSERT_GE(item, 0);
    ASSERT_TRUE(RunOnRow(w, Node_AddElement + item, concept));
  }
  tcNode* note = nullptr;
  for (tcNode* c : concept->GetChildren())
    if (c->GetElement() && c->GetElementName() == L"note") note = c;
  ASSERT_NE(nullptr, note);
  // Its text given by its row's "Add text" and typed over (the box the
  // pane offers an empty note is typed into in the test below).
  ASSERT_TRUE(RunOnRow(w, Node_AddText, note));
  f1 = tShownAttributePane(w);
  TypeInField(Row(f1, note, L""), L"", L"Menu & toolbar");

  // The Japanese language section deleted from its row's menu in the tree.
  ASSERT_TRUE(RunOnRow(w, Node_Delete, japanese));
  EXPECT_EQ(nullptr, Child(concept, L"ja-JP"));

  std::string expected = testsupport::Changed(original,
                                 {{"<conceptEntry", "<term>MRU list</term>", "<term>MRU menu</term>"},
                                  {"<term>MRU menu</term>", "deprecatedTerm-admn-sts", "admittedTerm-admn-sts"},
                                  {"type=\"definition\"", "</hi> files.", "</hi> documents."},
                                  {"<conceptEntry", "interface</note>", "interface</note>\n        <note>Menu &amp; toolbar</note>"}});
  Erase(expected, "\n        <langSec xml:lang=\"ja-JP\"", "</langSec>");
  const std::string expectedFile = m_dir.file("expected.tbx");
  testsupport::WriteFile(expectedFile, expected);

  // File > Save, written back as TBX.
  SaveAsked(wxYES);
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(expected, testsupport::ReadFile(path));
  ExpectWrittenAsMeant(expectedFile, path, "tbx");

  // File > Save as TBX into a new file: the same.
  const std::string copy = m_dir.file("copy.tbx");
  chosenFile = tFromUTF8(copy);
  services->files->kinds.clear();
  Menu(kIOSaveAs + IOIndex(L"TBXImporter"));
  EXPECT_EQ(std::vector<std::string>{"save"}, services->files->kinds);
  ExpectWrittenAsMeant(expectedFile, copy, "tbx");
}

// The older TBX as terminology tools write it (ntig and termGrp wrappers, a
// concept indented with tabs between concepts indented with spaces, a
// blank line inside a concept): a term typed over in its box and a language
// section deleted from the tree come back as the only changes, byte for
// byte; a concept typed into New entry then comes back after the others,
// in the file's wrappers, the others unit by unit as they were.
TEST_F(InterchangeSaveTest, AnOlderTBXEditedInTheWindowTakesANewConceptInItsWrappers) {
  const std::string fixture = NOMYRA_TESTDATA_DIR "/interchange/layout-ntig-martif.tbx";
  std::string path;
  CSection* w = OpenTermbase("interchange/layout-ntig-martif.tbx", "pumps.tbx", path);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc && w);
  tcEntry* casing = SelectConcept(w, L"p2");
  ASSERT_NE(nullptr, casing);
  tcNode* english = Child(casing, L"en");
  tcNode* german = Child(casing, L"de");
  ASSERT_TRUE(english && german);

  CAttributes1* f1 = tShownAttributePane(w);
  Type(f1, Row(f1, english, L"Term"), L"pump casing");
  ASSERT_TRUE(RunOnRow(w, Node_Delete, german));
  EXPECT_EQ(nullptr, Child(casing, L"de"));

  std::string expected = testsupport::Changed(testsupport::ReadFile(fixture),
                                             {{"<termEntry id=\"p2\">", "<term>casing</term>", "<term>pump casing</term>"}});
  Erase(expected, "\n\t<langSet xml:lang=\"de\">", "</langSet>");
  SaveAsked(wxYES);
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(expected, testsupport::ReadFile(path));
  const std::string edited = m_dir.file("edited.tbx");
  testsupport::WriteFile(edited, expected);

  // A new concept typed into New entry ("#" between its languages' terms):
  // the file's concepts as they were, the new one after them in the file's
  // wrappers laid out as the concept before it, a unit translate-toolkit
  // reads.
  const int concepts = doc->GetSection(0)->GetNumEntries();
  uint32_t last = 0;
  for (int i = 0; i < concepts; ++i) last = std::max(last, doc->GetSection(0)->GetEntry(i)->GetID());
  w->EntryEdit().EntryNew(L"seal#Dichtung");
  ASSERT_EQ(concepts + 1, doc->GetSection(0)->GetNumEntries());
  tcEntry* made = nullptr;
  for (int i = 0; i <= concepts; ++i)
    if (doc->GetSection(0)->GetEntry(i)->GetID() > last) made = doc->GetSection(0)->GetEntry(i);
  ASSERT_NE(nullptr, made);
  doc->SetDirty(true);
  Menu(kFileSave);
  EXPECT_FALSE(doc->IsDirty());
  std::string withNew = expected;
  const std::string lastEnd = "</termEntry>";
  withNew.insert(withNew.rfind(lastEnd) + lastEnd.size(),
                 "\n      <termEntry id=\"c" + std::to_string(made->GetID()) +
                     "\">\n        <langSet xml:lang=\"en\">\n          <ntig>\n            <termGrp>\n              "
                     "<term>seal</term>\n            </termGrp>\n          </ntig>\n        </langSet>\n        "
                     "<langSet xml:lang=\"de\">\n          <ntig>\n            <termGrp>\n              "
                     "<term>Dichtung</term>\n            </termGrp>\n          </ntig>\n        </langSet>\n      "
                     "</termEntry>");
  EXPECT_EQ(withNew, testsupport::ReadFile(path));
  tcReferenceReader reader;
  const tsReferenceFile was = reader.Read(edited, kWrittenUnits), is = reader.Read(path, kWrittenUnits);
  ASSERT_TRUE(is.ok) << testsupport::ReadFile(path);
  ASSERT_EQ(was.units.size() + 1, is.units.size()) << testsupport::ReadFile(path);
  for (size_t i = 0; i < was.units.size(); ++i) EXPECT_EQ(was.units[i], is.units[i]) << "unit " << i;
  const std::string& added = is.units.back();
  for (const char* part : {"<{}langSet {http://www.w3.org/XML/1998/namespace}xml:lang=\"en\"><{}ntig><{}termGrp><{}term>[seal]</></></></>",
                           "<{}langSet {http://www.w3.org/XML/1998/namespace}xml:lang=\"de\"><{}ntig><{}termGrp><{}term>[Dichtung]</></></></>"})
    EXPECT_NE(std::string::npos, added.find(part)) << added;
  EXPECT_EQ(was.root, is.root);
  EXPECT_EQ(was.prolog, is.prolog);
  if (testsupport::HaveTranslateToolkit()) {
    std::vector<std::string> units = testsupport::TranslateToolkitUnitLines("tbx", edited);
    const std::vector<std::string> saved = testsupport::TranslateToolkitUnitLines("tbx", path);
    ASSERT_EQ(units.size() + 1, saved.size());
    for (const std::string& u : units) EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), u)) << u;
    EXPECT_NE(saved.end(), std::find_if(saved.begin(), saved.end(), [](const std::string& u) {
                return u.find("\"seal\", \"Dichtung\"") != std::string::npos;
              }));
  }
}

// A note and a definition added to a concept of a TBX with namespaced data
// categories from its row's menu in the tree have a box to type into at
// once; typed into that box letter by letter, as the user types, with no
// "Add text" first, their text is what File > Save writes, in the file's
// own elements, the rest of the file as it was.
TEST_F(InterchangeSaveTest, AFieldAddedFromTheTreeAndTypedIntoIsSavedWithItsText) {
  std::string path;
  CSection* w = OpenTermbase("interchange/shape-dct-namespaces.tbx", "brakes.tbx", path);
  ASSERT_NE(nullptr, w);
  tcDocument* doc = w->GetDocument();
  tcEntry* concept = SelectConcept(w, L"b-1");
  ASSERT_NE(nullptr, concept);
  // (The file's lines end in CR LF, the added note's too.)
  // Adds the parent's child of that element name from the row's menu,
  // then types text into the box the pane offers for it.
  auto addAndType = [&](tcNode* parent, const std::wstring& name, const std::wstring& text) -> tcNode* {
    const std::vector<tcFieldsList> fields = tAddElementFields(doc, parent->GetElement());
    int item = -1;
    std::string offered;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].aFields.size() != 2 || fields[i].aFields[1].pAttribute || !fields[i].aFields[1].pElement) continue;
      offered += tToUTF8(fields[i].aFields[1].pElement->GetName()) + " ";
      if (fields[i].aFields[1].pElement->GetName() == name) item = static_cast<int>(i);
    }
    EXPECT_GE(item, 0) << "offered: " << offered;
    if (item < 0) return nullptr;
    std::set<tcNode*> before(parent->GetChildren().begin(), parent->GetChildren().end());
    EXPECT_TRUE(RunOnRow(w, Node_AddElement + item, parent));
    tcNode* added = nullptr;
    for (tcNode* c : parent->GetChildren())
      if (!before.count(c)) added = c;
    EXPECT_NE(nullptr, added) << tToUTF8(name);
    if (!added) return nullptr;
    EXPECT_EQ(0, added->GetNumChildren());
    CAttributes1* f1 = tShownAttributePane(w);
    EXPECT_NE(nullptr, f1);
    if (!f1) return nullptr;
    ZVXMLEditor* box = nullptr;
    for (const tsAttrControl& r : f1->GetRows())
      if (r.bNewBox && r.pBox && r.pBox->pParent == added && r.pXML) box = r.pXML;
    EXPECT_NE(nullptr, box) << "no box to type the new " << tToUTF8(name) << " into";
    if (!box) return nullptr;
    // Clicked into, then typed into: the focus is the box's.
    box->SetFocus();
    wxYield();
    EXPECT_EQ(static_cast<wxWindow*>(box), wxWindow::FindFocus());
    for (wchar_t c : text) {
      box->AddText(wxString(c));
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
    tFlushPendingEdits();
    EXPECT_TRUE(tShownAttributePane(w)->HasControlForNode(box)) << "the box typed into left the pane";
    EXPECT_EQ(added, box->GetEditNode());
    EXPECT_FALSE(box->HoldsUnappliedText());
    EXPECT_EQ(text, added->GetText());
    return added;
  };
  tcNode* german = Child(Child(concept, L"de"), L"termSec");
  tcNode* group = Child(concept, L"descripGrp");
  ASSERT_TRUE(german && group);
  ASSERT_NE(nullptr, addAndType(german, L"note", L"Bremse und Belag"));
  ASSERT_NE(nullptr, addAndType(group, L"basic:definition", L"Teil der Bremse."));
  uitest::Screenshot(frame, "interchange-typed-new-fields-tbx.png");

  SaveAsked(wxYES);
  EXPECT_FALSE(doc->IsDirty());
  const std::string expected = testsupport::Changed(
      testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/interchange/shape-dct-namespaces.tbx"),
      {{"<descripGrp>", "</basic:definition><basic:source>",
        "</basic:definition><basic:definition>Teil der Bremse.</basic:definition><basic:source>"},
       {"<term>Bremsscheibe</term>", "</transacGrp>\r\n          </termSec>",
        "</transacGrp>\r\n            <note>Bremse und Belag</note>\r\n          </termSec>"}});
  EXPECT_EQ(expected, testsupport::ReadFile(path));
  const std::string expectedFile = m_dir.file("expected.tbx");
  testsupport::WriteFile(expectedFile, expected);
  ExpectWrittenAsMeant(expectedFile, path, "tbx");
}


namespace {

// The concept's note of the TBX 2019 fixture, in its file's form.
const char* const kNoteInFile = "<note>Shared by the help and the interface</note>";

}  // namespace

// Text typed into a field of the attribute pane, in a TBX file as
// terminology tools write it: "&", "<" and ">" are text there, and what
// is typed reaches the file however the user leaves the field: with the
// field still focused and the toolbar's Save pressed, or with a row of the
// tree clicked before the save; with the edit queue and with the fields'
// own timers. Each way writes the same file, the note escaped in it and
// nothing else changed, as translate-toolkit reads it; the pane then shows
// what was typed, as text.
TEST_F(InterchangeSaveTest, TextTypedInAPaneFieldReachesTheFileHoweverTheFieldIsLeft) {
  const std::wstring typed = L" for R&D <b>, a < b > c";
  std::string expected = testsupport::ReadFile(NOMYRA_TESTDATA_DIR "/interchange/shape-tbx2019-basic-dca.tbx");
  expected = testsupport::Changed(expected, {{"<conceptEntry", kNoteInFile,
                                              "<note>Shared by the help and the interface for R&amp;D &lt;b&gt;, a "
                                              "&lt; b &gt; c</note>"}});
  const std::string expectedFile = m_dir.file("expected.tbx");
  testsupport::WriteFile(expectedFile, expected);
  const bool wasQueue = tApp()->Switches().bUseNewEditController;
  for (const bool queue : {true, false}) {
    for (const bool treeFirst : {false, true}) {
      SCOPED_TRACE(std::string(queue ? "edit queue" : "field timers") + (treeFirst ? ", tree clicked" : ", Save focused"));
      tApp()->Switches().bUseNewEditController = queue;
      std::string path;
      CSection* w = OpenTermbase("interchange/shape-tbx2019-basic-dca.tbx", "terms.tbx", path);
      ASSERT_NE(nullptr, w);
      w->Model().Selection().SelectRow(0, true);
      wxYield();
      tcEntry* concept = w->Model().Selection().SelectedEntry();
      ASSERT_NE(nullptr, concept);
      tcNode* note = Child(concept, L"note");
      ASSERT_NE(nullptr, note);
      CAttributes1* f1 = tShownAttributePane(w);
      ASSERT_NE(nullptr, f1);
      const tsAttrControl* row = Row(f1, note, L"");
      ASSERT_TRUE(row && row->pXML);
      ZVXMLEditor* field = row->pXML;
      EXPECT_EQ(L"Shared by the help and the interface", field->GetWholeText());
      field->SetFocus();
      field->SetInsertionPointEnd();
      for (wchar_t c : typed) field->AddText(wxString(c));  // each key raises the field's modification
      EXPECT_FALSE(field->HoldsUnappliedText()) << tToUTF8(field->GetUnappliedProblem().message);
      if (treeFirst) {
        // A click on the Japanese section's row of the tree, as the mouse
        // gives it.
        CLemmaTree* tree = tShownEntryTree(w);
        ASSERT_NE(nullptr, tree);
        tree->ThawNow();
        const wxTreeItemId item = tree->FindItemForNode(Child(concept, L"ja-JP"));
        ASSERT_TRUE(item.IsOk());
        tree->EnsureVisible(item);
        wxRect rect;
        ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(rect.GetPosition() + wxPoint(3, rect.GetHeight() / 2));
        click.SetEventObject(tree);
        tree->ProcessWindowEvent(click);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(click.GetPosition());
        up.SetEventObject(tree);
        tree->ProcessWindowEvent(up);
        wxYield();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(Child(concept, L"ja-JP"), w->Model().Selection().SelectedNode());
        // Left, the field's text is the note's.
        EXPECT_EQ(L"Shared by the help and the interface" + typed, note->GetText());
      }
      SaveAsked(wxYES);  // written back as TBX
      EXPECT_EQ(L"Shared by the help and the interface" + typed, note->GetText());
      EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
      EXPECT_EQ(expected, testsupport::ReadFile(path));
      ExpectWrittenAsMeant(expectedFile, path, "tbx");
      // The pane shows the note as it was typed.
      w->Model().Selection().SelectEntryNode(concept, concept);
      wxTheApp->ProcessIdle();
      f1 = tShownAttributePane(w);
      row = Row(f1, Child(concept, L"note"), L"");
      ASSERT_TRUE(row && row->pXML);
      EXPECT_EQ(L"Shared by the help and the interface" + typed, row->pXML->GetWholeText());
      if (queue && treeFirst) uitest::Screenshot(frame, "interchange-pane-typed-text.png");
      EXPECT_TRUE(services->messages->Texts().empty());
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
  }
  tApp()->Switches().bUseNewEditController = wasQueue;
}

// A language set made in a concept of a current TBX only of terms dragged
// in from other concepts, and the sets of a concept made since the file
// was read, go back where the user put them in the tree (which keeps a
// concept's term lines in the termbase's language order): after the set
// they follow there, not ahead of the concept's own sets for the lower
// IDs their lines were read with; in a new concept in the tree's order.
// Each saved file is the file the user meant, byte for byte, and
// translate-toolkit reads it so.
TEST_F(InterchangeSaveTest, ALanguageSetOfTermsMovedInGoesWhereItWasPut) {
  const char* const fixture = "interchange/shape-tbx2019-core-ext-bom-crlf.tbx";
  const std::string original = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR "/") + fixture);
  const std::string german =
      "<langSec xml:lang=\"de-AT\">\r\n          <termSec>\r\n            <term>Flügelmutter</term>\r\n            "
      "<note>Schraube &lt;M6&gt; &amp; größer</note>\r\n          </termSec>\r\n        </langSec>";
  const std::string french =
      "<langSec xml:lang=\"fr\">\r\n          <termSec>\r\n            <term>écrou à oreilles</term>\r\n            "
      "<acme:usage acme:level=\"1\"/>\r\n          </termSec>\r\n        </langSec>";
  const std::string british = "<langSec xml:lang=\"en-GB\">";
  ASSERT_NE(std::string::npos, original.find(german));
  ASSERT_NE(std::string::npos, original.find(french));
  // The German set leaves the first concept with the instruction before it.
  const std::string germanThere = "\r\n        <?acme-sync rev=\"12\" ?>\r\n        " + german;
  const std::string britishSet = "\r\n        " + british + "\r\n          <termSec>\r\n            <term>thumb nut "
                                 "&#x1F529;</term>\r\n          </termSec>\r\n        </langSec>";
  ASSERT_NE(std::string::npos, original.find(germanThere));
  ASSERT_NE(std::string::npos, original.find(britishSet));
  auto without = [](std::string text, const std::string& part) {
    const size_t at = text.find(part);
    return at == std::string::npos ? text : text.erase(at, part.size());
  };
  auto after = [](std::string text, const std::string& part, const std::string& added) {
    const size_t at = text.find(part);
    return at == std::string::npos ? text : text.insert(at + part.size(), added);
  };
  // The file with a third concept after the others, laid out as they are,
  // whose terms some rows move: one of a language the termbase has, one of
  // a language only it has.
  const std::string lockNutSet = "\r\n        <langSec xml:lang=\"en-GB\">\r\n          <termSec>\r\n            "
                                 "<term>lock nut</term>\r\n          </termSec>\r\n        </langSec>";
  const std::string spanishSet = "\r\n        <langSec xml:lang=\"es\">\r\n          <termSec>\r\n            "
                                 "<term>tuerca de mariposa</term>\r\n          </termSec>\r\n        </langSec>";
  const std::string third = "\r\n      <conceptEntry id=\"c-102\">" + lockNutSet + spanishSet + "\r\n      </conceptEntry>";
  const std::string conceptEnd = "</conceptEntry>";
  const std::string withThird = std::string(original).insert(original.rfind(conceptEnd) + conceptEnd.size(), third);
  const std::string secondConcept = "<conceptEntry id=\"c-101\">\r\n        " + french + britishSet + "\r\n      " + conceptEnd;
  ASSERT_NE(std::string::npos, withThird.find(secondConcept));
  auto replaced = [](std::string text, const std::string& part, const std::string& by) {
    const size_t at = text.find(part);
    return at == std::string::npos ? text : text.replace(at, part.size(), by);
  };
  enum class How {
    BeforeASet,
    OntoTheConcept,
    FirstFromALaterConcept,
    IntoANewConcept,
    FromAConceptDeletedSince,
    IntoAConceptThatLostItsTerms,
    MadeByNewEntry
  };
  struct tsRow {
    How how;
    const char* name;
    bool third;  // the file with the third concept
  };
  for (const tsRow& row : {tsRow{How::BeforeASet, "dropped on a term of another set", false},
                           tsRow{How::OntoTheConcept, "dropped on the concept", false},
                           tsRow{How::FirstFromALaterConcept, "dropped first, from a later concept", false},
                           tsRow{How::IntoANewConcept, "into a concept made since", false},
                           tsRow{How::FromAConceptDeletedSince, "from a later concept deleted since", true},
                           tsRow{How::IntoAConceptThatLostItsTerms, "into a concept that lost every term it read", true},
                           tsRow{How::MadeByNewEntry, "the set New entry made, beside a field added since", false}}) {
    SCOPED_TRACE(row.name);
    std::string path;
    CSection* w = nullptr;
    if (row.third) {
      path = m_dir.file("fasteners.tbx");
      testsupport::WriteFile(path, withThird);
      frame->Documents().OpenDocument(L"TBXImporter|" + tFromUTF8(path), true, true);
      w = ShownWithTree();
    } else {
      w = OpenTermbase(fixture, "fasteners.tbx", path);
    }
    ASSERT_NE(nullptr, w);
    tcDocument* doc = w->GetDocument();
    // A concept made by New entry with the term: the entry.
    auto newConcept = [&](const wchar_t* term) -> tcEntry* {
      const int concepts = doc->GetSection(0)->GetNumEntries();
      w->EntryEdit().EntryNew(term);
      if (concepts + 1 != doc->GetSection(0)->GetNumEntries()) return nullptr;
      tcEntry* made = nullptr;
      for (int i = 0; i <= concepts; ++i)
        if (!made || doc->GetSection(0)->GetEntry(i)->GetID() > made->GetID()) made = doc->GetSection(0)->GetEntry(i);
      return made;
    };
    // The concept appended to the file's last, laid out as the file's.
    auto appended = [&](std::string text, const std::string& concept) {
      return text.insert(text.rfind(conceptEnd) + conceptEnd.size(), "\r\n      " + concept);
    };
    auto termOf = [&](const wchar_t* concept, const std::wstring& term) { return TermOf(w, concept, term); };
    auto drop = [&](tcNode* source, tcNode* target) {
      return source && target && tShownEntryTree(w)->Pointer().DropNode(source, target);
    };
    tcNode* fluegel = termOf(L"c-100", L"Flügelmutter");
    tcNode* ecrou = termOf(L"c-101", L"écrou à oreilles");
    ASSERT_TRUE(fluegel && ecrou);
    std::string expected = original;
    switch (row.how) {
      case How::BeforeASet: {
        // The tree puts it among the concept's lines in the termbase's
        // language order (after the British term): it goes after that
        // set, not ahead of the concept's sets for its lower ID.
        ASSERT_TRUE(drop(fluegel, termOf(L"c-101", L"thumb nut \U0001F529")));
        expected = after(without(original, germanThere), britishSet, germanThere);
        break;
      }
      case How::OntoTheConcept: {
        tcEntry* to = SelectConcept(w, L"c-101");
        ASSERT_TRUE(drop(fluegel, to));
        expected = after(without(original, germanThere), britishSet, germanThere);
        break;
      }
      case How::FirstFromALaterConcept: {
        ASSERT_TRUE(drop(ecrou, termOf(L"c-100", L"wing nut")));
        expected = after(without(original, french + "\r\n        "), germanThere, "\r\n        " + french);
        break;
      }
      case How::IntoANewConcept: {
        tcEntry* made = newConcept(L"seal");
        ASSERT_NE(nullptr, made);
        tcNode* seal = nullptr;
        for (tcNode* c : made->GetChildren())
          if (c->GetElement() && c->GetAttributeSByName(L"Term") == L"seal") seal = c;
        ASSERT_NE(nullptr, seal);
        // The British term and the German one dropped on the concept,
        // the term it was made with deleted.
        ASSERT_TRUE(drop(fluegel, made));
        ASSERT_TRUE(drop(termOf(L"c-101", L"thumb nut \U0001F529"), made));
        for (int i = 0; i < w->Model().List().NumRows() && w->Model().Selection().SelectedEntry() != made; ++i) {
          w->Model().Selection().SelectRow(i, true);
          wxYield();
        }
        ASSERT_EQ(made, w->Model().Selection().SelectedEntry());
        ASSERT_TRUE(RunOnRow(w, Node_Delete, seal));
        // The tree's order, the British set first (the joined set of the
        // new concept, in the termbase's spelling), not by the lines' IDs.
        expected = appended(without(without(original, germanThere), britishSet),
                            "<conceptEntry id=\"c" + std::to_string(made->GetID()) +
                                "\">\r\n        <langSec xml:lang=\"EN-gb\">\r\n          <termSec>\r\n            "
                                "<term>thumb nut &#x1F529;</term>\r\n          </termSec>\r\n        </langSec>" +
                                germanThere + "\r\n      </conceptEntry>");
        break;
      }
      case How::FromAConceptDeletedSince: {
        // The Spanish term, of a language only the third concept has,
        // dropped on the French one; the third concept deleted then: its
        // set goes after the French set, where the tree shows it, as it did
        // while the concept was there, not after the concept's own sets.
        ASSERT_TRUE(drop(termOf(L"c-102", L"tuerca de mariposa"), termOf(L"c-101", L"écrou à oreilles")));
        ASSERT_NE(nullptr, SelectConcept(w, L"c-102"));
        Menu(kEntryDelete);
        ASSERT_EQ(2, doc->GetSection(0)->GetNumEntries());
        expected = after(without(withThird, third), french, spanishSet);
        break;
      }
      case How::IntoAConceptThatLostItsTerms: {
        // The second concept's terms deleted, the German term of the first
        // and the British one of the third dropped on it: the sets stand in
        // the tree's order, not in their lines' IDs'.
        ASSERT_TRUE(RunOnRow(w, Node_Delete, termOf(L"c-101", L"écrou à oreilles")));
        ASSERT_TRUE(RunOnRow(w, Node_Delete, termOf(L"c-101", L"thumb nut \U0001F529")));
        ASSERT_TRUE(drop(fluegel, SelectConcept(w, L"c-101")));
        ASSERT_TRUE(drop(termOf(L"c-102", L"lock nut"), SelectConcept(w, L"c-101")));
        expected = replaced(without(withThird, germanThere), secondConcept,
                            "<conceptEntry id=\"c-101\">" + lockNutSet + germanThere + "\r\n      " + conceptEnd);
        expected = without(expected, lockNutSet + spanishSet);
        expected = replaced(expected, "<conceptEntry id=\"c-102\">", "<conceptEntry id=\"c-102\">" + spanishSet);
        break;
      }
      case How::MadeByNewEntry: {
        // A field added from the row's menu to a concept made by New
        // entry: the set New entry made is laid out over lines as the
        // field beside it and the sets of the file are, not on one line.
        tcEntry* made = newConcept(L"seal");
        ASSERT_NE(nullptr, made);
        for (int i = 0; i < w->Model().List().NumRows() && w->Model().Selection().SelectedEntry() != made; ++i) {
          w->Model().Selection().SelectRow(i, true);
          wxYield();
        }
        ASSERT_EQ(made, w->Model().Selection().SelectedEntry());
        const std::vector<tcFieldsList> fields = tAddElementFields(doc, made->GetElement());
        int item = -1;
        for (size_t i = 0; i < fields.size() && item < 0; ++i)
          if (fields[i].aFields.size() >= 2 && fields[i].aFields[1].pElement &&
              fields[i].aFields[1].pElement->GetName() == L"acme:domain")
            item = static_cast<int>(i);
        ASSERT_GE(item, 0);
        ASSERT_TRUE(RunOnRow(w, Node_AddElement + item, made));
        expected = appended(original, "<conceptEntry id=\"c" + std::to_string(made->GetID()) +
                                          "\">\r\n        <acme:domain/>\r\n        <langSec xml:lang=\"EN-gb\">\r\n  "
                                          "        <termSec>\r\n            <term>seal</term>\r\n          </termSec>\r\n "
                                          "       </langSec>\r\n      </conceptEntry>");
        break;
      }
    }
    SaveAsked(wxYES);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(expected, testsupport::ReadFile(path));
    const std::string expectedFile = m_dir.file("expected.tbx");
    testsupport::WriteFile(expectedFile, expected);
    ExpectWrittenAsMeant(expectedFile, path, "tbx");
    EXPECT_TRUE(services->messages->Texts().empty());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// A term copied, cut or dragged in the tree from a concept of a current
// TBX whose language set spells its language "en-GB" into a concept whose
// set of that language the file spells "EN-gb" joins that set: the file
// comes back with that term added there (and, cut or dragged, gone from
// where it was), the set still spelled as the file spelled it, nothing
// else changed, as translate-toolkit reads it too.
TEST_F(InterchangeSaveTest, ATermPastedIntoALanguageSetSpelledOtherwiseKeepsTheSetsSpelling) {
  const char* const fixture = "interchange/shape-tbx2019-core-ext-bom-crlf.tbx";
  const std::string original = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR "/") + fixture);
  const std::string thumbNut = "<termSec>\r\n            <term>thumb nut &#x1F529;</term>\r\n          </termSec>";
  // Dragged first with notes: both sets hold a note of their own, which the
  // joined set keeps in that order ahead of its terms.
  // Dragged back: "wing nut" (with the comment before it) from the first
  // concept into the second's en-GB set, which stays after that concept's fr set.
  enum class How { Copied, Cut, Dragged, DraggedFirst, DraggedFirstWithNotes, DraggedBack };
  for (const How how : {How::Copied, How::Cut, How::Dragged, How::DraggedFirst, How::DraggedFirstWithNotes,
                        How::DraggedBack}) {
    SCOPED_TRACE(how == How::Copied    ? "copied"
                 : how == How::Cut     ? "cut"
                 : how == How::Dragged ? "dragged"
                 : how == How::DraggedFirst ? "dragged first"
                 : how == How::DraggedBack  ? "dragged back"
                                            : "dragged first with notes");
    const bool notes = how == How::DraggedFirstWithNotes;
    const std::string source =
        notes ? testsupport::Changed(original, {{"<langSec xml:lang=\"EN-gb\">", "<!-- preferred term -->",
                                                 "<note>own</note>\r\n          <!-- preferred term -->"},
                                                {"<langSec xml:lang=\"en-GB\">", "<termSec>",
                                                 "<note>metric</note>\r\n          <termSec>"}})
              : original;
    const std::string path = m_dir.file("fasteners.tbx");
    testsupport::WriteFile(path, source);
    frame->Documents().OpenDocument(L"TBXImporter|" + tFromUTF8(path), true, true);
    CSection* w = ShownWithTree();
    ASSERT_NE(nullptr, w);
    auto termOf = [&](const wchar_t* concept, const std::wstring& term) { return TermOf(w, concept, term); };
    // (The document's code of the language is the file's first spelling.)
    tcNode* line = termOf(L"c-101", L"thumb nut \U0001F529");
    ASSERT_NE(nullptr, line);
    std::string expected;
    if (how == How::DraggedBack) {
      tcNode* wing = termOf(L"c-100", L"wing nut");
      ASSERT_NE(nullptr, wing);
      ASSERT_TRUE(SelectConcept(w, L"c-101"));
      ASSERT_TRUE(tShownEntryTree(w)->Pointer().DropNode(wing, line));
      const std::string wingNut = "<termSec>\r\n            <term>wing nut</term>\r\n            <note xml:space=\"preserve\">  Also: \"butterfly nut\"  </note>\r\n            <acme:usage acme:level=\"2\" acme:region=\"UK\">common</acme:usage>\r\n          </termSec>";
      expected = testsupport::Changed(original, {{"<langSec xml:lang=\"EN-gb\">", "<!-- preferred term -->\r\n          " + wingNut + "\r\n          ", ""},
                                                 {"<langSec xml:lang=\"en-GB\">", "<termSec>", "<!-- preferred term -->\r\n          " + wingNut + "\r\n          <termSec>"}});
    } else if (how != How::Copied && how != How::Cut) {
      // Dropped on a term of the set: it goes before that term (the
      // second, or the first, which the comment before it stays with).
      tcNode* target = termOf(L"c-100", how == How::Dragged ? L"butterfly nut" : L"wing nut");
      ASSERT_NE(nullptr, target);
      ASSERT_TRUE(tShownEntryTree(w)->Pointer().DropNode(line, target));
      expected = how == How::Dragged
                     ? testsupport::Changed(original, {{"<term>wing nut</term>", "</termSec>\r\n          <termSec>",
                                                        "</termSec>\r\n          " + thumbNut + "\r\n          <termSec>"}})
                 : notes ? testsupport::Changed(source, {{"<langSec xml:lang=\"EN-gb\">", "<!-- preferred term -->",
                                                          "<note>metric</note>\r\n          " + thumbNut +
                                                              "\r\n          <!-- preferred term -->"}})
                         : testsupport::Changed(original, {{"<langSec xml:lang=\"EN-gb\">", "<!-- preferred term -->",
                                                            thumbNut + "\r\n          <!-- preferred term -->"}});
    } else {
      ASSERT_TRUE(RunOnRow(w, how == How::Copied ? Node_Copy : Node_Cut, line));
      tcEntry* to = SelectConcept(w, L"c-100");
      ASSERT_NE(nullptr, to);
      ASSERT_TRUE(RunOnRow(w, Node_Paste, to));
      expected = testsupport::Changed(original, {{"<term>butterfly nut</term>", "</termSec>",
                                                  "</termSec>\r\n          " + thumbNut}});
    }
    if (how != How::Copied && how != How::DraggedBack) Erase(expected, "\r\n        <langSec xml:lang=\"en-GB\"", "</langSec>");
    const std::string expectedFile = m_dir.file("expected.tbx");
    testsupport::WriteFile(expectedFile, expected);
    SaveAsked(wxYES);
    EXPECT_FALSE(w->GetDocument()->IsDirty());
    EXPECT_EQ(expected, testsupport::ReadFile(path));
    ExpectWrittenAsMeant(expectedFile, path, "tbx");
    EXPECT_TRUE(services->messages->Texts().empty());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The attribute pane over a segment of an XLIFF target whose text the file
// spells with a character reference ("Dr&#xFC;cken Sie "): the field of
// that text reads as the user reads it, the field of the markup after it as
// the file has it. Saved untouched, the file is the one read, byte for
// byte; the text changed (as a replace changes it), the pane shows the new
// text and the file holds it in that place, everything else as it was.
TEST_F(InterchangeSaveTest, APaneFieldOfTextReadsTheFilesReferencesAsCharacters) {
  const std::string path = OpenCopy("interchange/segmented-prefixed12.xlf", "help.xlf", L"XLIFFImporter");
  const std::string original = testsupport::ReadFile(path);
  CSection* w = ShownWithTree();
  ASSERT_NE(nullptr, w);
  tcDocument* doc = w->GetDocument();
  tcText* text = FindText(doc->GetDocumentRoot(), L"Dr\u00FCcken Sie ");
  ASSERT_NE(nullptr, text);
  tcNode* segment = text->GetParent();
  // The pane's fields over the segment: the text's, the markup's after it.
  const auto fields = [&](std::wstring& own, std::wstring& markup) {
    // The unit's row, then the segment as Find next shows it.
    w->Model().Selection().ShowRow(1);
    w->Model().Selection().SelectRow(1, true);
    w->Tree().ShowSegmentHolding(segment);
    wxYield();
    wxTheApp->ProcessIdle();
    CAttributes1* f1 = tShownAttributePane(w);
    ASSERT_NE(nullptr, f1);
    const tsAttrControl *textRow = nullptr, *markupRow = nullptr;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (!r.pXML) continue;
      if (r.pNode == segment->GetChild(0)) textRow = &r;
      if (r.pNode == segment) markupRow = &r;
    }
    ASSERT_TRUE(textRow && markupRow);
    EXPECT_EQ(segment, w->Model().Selection().SelectedNode());
    own = textRow->pXML->GetWholeText();
    markup = markupRow->pXML->GetWholeText();
  };
  std::wstring own, markup;
  fields(own, markup);
  EXPECT_EQ(L"Dr\u00FCcken Sie ", own);
  EXPECT_EQ(L"<xlf:bpt id=\"1\">{\\b </xlf:bpt>Speichern<xlf:ept id=\"1\">}</xlf:ept> jetzt.", markup);
  uitest::Screenshot(frame, "xliff-pane-text-as-read.png");
  doc->SetDirty(true);
  SaveAsked(wxYES);
  EXPECT_EQ(original, testsupport::ReadFile(path)) << "saved untouched";

  // The text changed as a replace changes it.
  text->SetText(L"Dr\u00FCcken Sie bitte ");
  tNodeModified(doc, text, true, true);
  doc->SetDirty();
  fields(own, markup);
  EXPECT_EQ(L"Dr\u00FCcken Sie bitte ", own);
  SaveAsked(wxYES);
  const std::string saved = testsupport::ReadFile(path);
  const std::string open = "<xlf:target state=\"translated\"><xlf:mrk mtype=\"seg\" mid=\"1\">";
  const size_t at = saved.find(open), end = saved.find("<xlf:bpt", at);
  ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << saved;
  const std::string written = saved.substr(at + open.size(), end - at - open.size());
  EXPECT_EQ(own, tExpandEntities(tFromUTF8(written), tcEntityMap())) << written;
  std::string expected = original;
  expected.replace(expected.find(open) + open.size(), std::strlen("Dr&#xFC;cken Sie "), written);
  EXPECT_EQ(expected, saved);
  if (testsupport::HaveTranslateToolkit()) {
    const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines("xliff", path);
    ASSERT_FALSE(units.empty());
    EXPECT_NE(std::string::npos, units[0].find("Dr\xC3\xBC" "cken Sie bitte")) << units[0];
  }
  EXPECT_TRUE(services->messages->Texts().empty());
}

// Interchange files as other tools write them: TBX in the current ISO form
// (TBX-Basic, TBX-Min in the element form of its data categories,
// TBX-Core), XLIFF 1.2 with a tool's elements before its files and with
// prefixed elements, XLIFF 2.0 with the metadata module, TMX with a DOCTYPE
// and inline codes, TBX with two language sets of one language. Each is read
// unit by unit and saved back; a reference reader (the DOM, not the
// importers' SAX path) compares what went in with what came out. And a load
// that did not read everything is not saved over its file without a Yes.
#include <gtest/gtest.h>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "ImportTestSupport.h"
#include "InterchangeReference.h"
#include "OtherToolsShapes.h"
#include "StartTags.h"
#include "common/ElementCreation.h"
#include "common/LanguageSets.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "import/GenericXMLImporter.h"
#include "import/ImportOpening.h"
#include "import/InterchangeSave.h"
#include "import/SAXPipeline.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"
#include "support/ServiceDoubles.h"
#include "support/SmallDocs.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace {

std::string FixtureInterchangeFidelity(const std::string& name) { return std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name; }

enum class tKind { TBX, TMX, XLIFF };

std::unique_ptr<tcXMLImporter> MakeImporter(tKind kind) {
  switch (kind) {
    case tKind::TBX: return std::make_unique<tcTBXImporter>();
    case tKind::TMX: return std::make_unique<tcTMXImporter>();
    case tKind::XLIFF: break;
  }
  return std::make_unique<tcXLIFFImporter>();
}

// The unit elements and the parts kept whole, by format.
std::set<std::string> Units(tKind kind) {
  switch (kind) {
    case tKind::TBX: return {"termEntry", "conceptEntry"};
    case tKind::TMX: return {"tu"};
    case tKind::XLIFF: break;
  }
  return {"trans-unit", "unit"};
}
const std::set<std::string> kTBXParts = {"martifHeader", "tbxHeader", "back"};

// Only warnings (a DTD that is not at hand) among the load errors.
std::string NonWarnings(const std::vector<std::wstring>& errors) {
  std::string out;
  for (const std::wstring& e : errors)
    if (e.compare(0, 8, L"Warning:") != 0) out += tToUTF8(e) + "\n";
  return out;
}

// The first text node or CDATA section below n whose text is text, or null.
tcText* FindTextNode(tcNode* n, const std::wstring& text) {
  for (tcNode* c : n->GetChildren()) {
    if ((c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) && static_cast<tcText*>(c)->GetTextW() == text)
      return static_cast<tcText*>(c);
    if (tcText* t = FindTextNode(c, text)) return t;
  }
  return nullptr;
}

// s with every what replaced by with.
std::string Replaced(std::string s, const std::string& what, const std::string& with) {
  for (size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += with.size()) s.replace(p, what.size(), with);
  return s;
}

// How many times what stands in s.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// The lines that differ between what a file should be and what it is (below).
std::string LinesApart(const std::string& want, const std::string& got);

class InterchangeFidelity : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  void TearDown() override {
    if (io) io->DetachDoc();
    tSetPreferenceStore(nullptr);
  }

  // Opens a file as a new document, the way the main window does
  // (spellingAfterShow: its spelling left to the document's pending read).
  int Open(tKind kind, const std::string& path, bool spellingAfterShow = false) {
    if (io) io->DetachDoc();
    opened = path;
    io = MakeImporter(kind);
    if (spellingAfterShow) tReadFileSpellingAfterShow(io.get());
    doc = std::make_unique<tcDocument>();
    int result = run.RunFile(*doc, *io, path);
    io->AttachDoc(doc.get());  // kept attached: it saves back
    return result;
  }
  // Opens a file that must be read whole: no load error but warnings,
  // nothing left out.
  void OpenWhole(tKind kind, const std::string& path) {
    ASSERT_EQ(Open(kind, path), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    EXPECT_FALSE(io->IsIncompleteLoad());
  }
  std::string SaveAs(const std::string& name) {
    const std::string path = run.dir.file(name);
    EXPECT_GE(io->SaveAs(tFromUTF8(path)), 0) << tToUTF8(io->GetSaveErrors().empty() ? L"" : io->GetSaveErrors()[0]);
    return path;
  }

  // Changes a text as the user does: a term on its term line, any other
  // text in its node (the change noted, as the windows note it). before
  // and after are the file's text: the model holds it in the percent
  // markup (a line break as "%n", "%" doubled).
  void Change(const char* before, const char* after, bool term) {
    const std::wstring was = tTextToPercentMarkup(tFromUTF8(before)), now = tTextToPercentMarkup(tFromUTF8(after));
    if (term) {
      ASSERT_TRUE(testsupport::ChangeTermLine(*doc, was, now)) << before;
      return;
    }
    tcText* text = FindTextNode(doc->GetDocumentRoot(), was);
    ASSERT_NE(nullptr, text) << before;
    text->SetText(now);
    tNodeModified(doc.get(), text, true, true);
  }
  // The file opened whole, a text changed as the user does and saved as
  // "edited-" and the file's name, with nothing to tell: saved.
  void EditAndSave(tKind kind, const std::string& in, const char* before, const char* after, bool term,
                   std::string& saved) {
    ASSERT_NO_FATAL_FAILURE(OpenWhole(kind, in));
    ASSERT_NO_FATAL_FAILURE(Change(before, after, term));
    saved = SaveClean("edited-" + in.substr(in.rfind('/') + 1));
  }
  // Save as, with neither an error nor a warning but the one that the
  // file's references to its DOCTYPE's entities go as their text (after
  // the user's Yes to it).
  std::string SaveClean(const std::string& name) {
    io->ClearSaveErrors();
    tcServiceDoubles services;
    services.messages->answer = wxYES;
    const std::string saved = SaveAs(name);
    std::vector<std::wstring> told;
    for (const std::wstring& e : io->GetSaveErrors())
      if (e.find(L" the DOCTYPE w") == std::wstring::npos || e.find(L"written as the text") == std::wstring::npos)
        told.push_back(e);
    EXPECT_TRUE(told.empty()) << tToUTF8(told[0]);
    return saved;
  }

  // A file another tool wrote (xml), opened whole, edited as a user edits
  // it and saved as <stem>-saved<ext>: it comes back as the file with its
  // one place `before` become `after`, line by line and unit by unit, and
  // translate-toolkit (with ttk, the format it reads it as) reads the same
  // units in both.
  void ExpectEditedAsReplaced(tKind kind, const std::string& stem, const std::string& ext, const std::string& xml,
                              const std::function<void(tcDocument&)>& edit, const std::string& before,
                              const std::string& after, const char* ttk) {
    const std::string path = run.dir.file(stem + ext);
    testsupport::WriteFile(path, xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(kind, path));
    ASSERT_NO_FATAL_FAILURE(edit(*doc));
    const std::string saved = SaveClean(stem + "-saved" + ext);
    ASSERT_EQ(1u, Count(xml, before)) << before;
    const std::string expected = Replaced(xml, before, after);
    EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(saved)));
    const std::string want = run.dir.file(stem + "-want" + ext);
    testsupport::WriteFile(want, expected);
    ExpectSameUnits(kind, want, saved, true);
    if (ttk) EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, want), testsupport::TranslateToolkitUnitLines(ttk, saved));
  }

  // The open document written in the own XML format and read into back.
  void ThroughOwnXML(tcDocument& back) {
    const std::string own = run.dir.file("own.xml");
    std::wstring error;
    ASSERT_TRUE(tExportOwnXML(*doc, tFromUTF8(own), error)) << tToUTF8(error);
    tcXMLImporter ownIO;
    tsImportRun ownRun;
    ASSERT_EQ(ownRun.RunFile(back, ownIO, own), 0) << ownRun.ErrorText();
    EXPECT_EQ(ownRun.ErrorText(), "");
  }

  // The open document written as a native file and read into native.
  void ThroughNativeFile(tcDocument& native) {
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(*doc, bytes, error)) << tToUTF8(error);
    ASSERT_TRUE(tHalvorFileRead(bytes, native, error)) << tToUTF8(error);
  }

  // What went in and what came out, unit by unit.
  void ExpectSameUnits(tKind kind, const std::string& in, const std::string& out, bool ordered) {
    tsReferenceFile a = reader.Read(in, Units(kind), kTBXParts);
    tsReferenceFile b = reader.Read(out, Units(kind), kTBXParts);
    ASSERT_TRUE(a.ok) << in;
    ASSERT_TRUE(b.ok) << "the saved file is not well-formed XML with bound prefixes:\n" << testsupport::ReadFile(out);
    ASSERT_FALSE(a.units.empty());
    if (!ordered) {
      std::sort(a.units.begin(), a.units.end());
      std::sort(b.units.begin(), b.units.end());
    }
    ASSERT_EQ(a.units.size(), b.units.size()) << testsupport::ReadFile(out);
    for (size_t i = 0; i < a.units.size(); ++i) EXPECT_EQ(a.units[i], b.units[i]) << "unit " << i;
    EXPECT_EQ(a.root, b.root) << "the root's name, namespace and attributes";
    EXPECT_EQ(a.prolog, b.prolog) << "the DOCTYPE and the processing instructions before the root";
    EXPECT_EQ(a.names, b.names) << "every element's namespace and qualified name";
    EXPECT_EQ(a.parts, b.parts) << "the header and back matter";
  }

  // translate-toolkit's reader ttk reads in saved the units (three or
  // more) of the text expected, written as "expected-" and name.
  void ExpectTranslateToolkitUnitsOf(const char* ttk, const std::string& name, const std::string& expected,
                                     const std::string& saved) {
    const std::string want = run.dir.file("expected-" + name);
    testsupport::WriteFile(want, expected);
    const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines(ttk, want);
    ASSERT_GE(units.size(), 3u) << testsupport::TranslateToolkitUnits(ttk, want);
    EXPECT_EQ(units, testsupport::TranslateToolkitUnitLines(ttk, saved));
  }

  // A fixture holding comments and instructions in its texts, opened whole
  // with nothing to say: the tree holds texts (as without them); saving
  // says nothing and writes each of kept as written, as many comments and
  // instructions as the file, the same units (translate-toolkit's reading
  // too, by ttk when given); saved again it is the same bytes, and through
  // the native file the same units.
  void ExpectCommentsKept(const char* name, tKind kind, const std::vector<std::wstring>& texts,
                          const std::vector<const char*>& kept, const char* ttk) {
    const std::string in = FixtureInterchangeFidelity(name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(kind, in));
    EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
    for (const std::wstring& t : texts) EXPECT_NE(nullptr, FindTextNode(doc->GetDocumentRoot(), t)) << tToUTF8(t);
    const std::string saved = SaveClean(std::string("saved-") + name);
    ExpectSameUnits(kind, in, saved, true);
    const std::string original = testsupport::ReadFile(in), text = testsupport::ReadFile(saved);
    for (const char* k : kept) EXPECT_NE(std::string::npos, text.find(k)) << k << "\n" << text;
    EXPECT_EQ(Count(original, "<!--"), Count(text, "<!--")) << text;
    EXPECT_EQ(Count(original, "<?"), Count(text, "<?")) << text;
    if (ttk && testsupport::HaveTranslateToolkit()) {
      const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines(ttk, in);
      ASSERT_GE(want.size(), 1u) << testsupport::TranslateToolkitUnits(ttk, in);
      EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines(ttk, saved));
    }
    EXPECT_EQ(text, testsupport::ReadFile(SaveClean(std::string("again-") + name))) << "saved again";
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    const std::string through = run.dir.file(std::string("through-") + name);
    testsupport::WriteFile(through, tGenerateTMXXLIFF(native));
    ExpectSameUnits(kind, in, through, true);
  }

  // Save as, with the one warning that a text which held comments was
  // written as changed, naming the first (its text holds first); the
  // file's text.
  std::string SaveWarningOfAChangedText(const std::string& name, const std::string& first) {
    io->ClearSaveErrors();
    const std::string saved = testsupport::ReadFile(SaveAs(name));
    EXPECT_EQ(1u, io->GetSaveErrors().size());
    const std::wstring warning = io->GetSaveErrors().empty() ? std::wstring() : io->GetSaveErrors()[0];
    EXPECT_NE(std::wstring::npos, warning.find(L"a text that held comments or processing instructions in the file was "
                                               L"changed since"))
        << tToUTF8(warning);
    EXPECT_NE(std::wstring::npos, warning.find(tFromUTF8(first))) << tToUTF8(warning);
    return saved;
  }

  // The file opened last read again as a document of its own (the other
  // side of a compare), read whole.
  tcDocument* OpenOther(tKind kind) {
    otherIO = MakeImporter(kind);
    other = std::make_unique<tcDocument>();
    tsImportRun otherRun;
    EXPECT_EQ(0, otherRun.RunFile(*other, *otherIO, opened)) << otherRun.ErrorText();
    return other.get();
  }

  tcProperties options;
  tsImportRun run;
  tcReferenceReader reader;
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcXMLImporter> io;
  std::string opened;  // the file Open read last
  std::unique_ptr<tcDocument> other;
  std::unique_ptr<tcXMLImporter> otherIO;
};

// TBX in the current ISO form, each dialect (and TBX-Basic with grouped
// fields at every level, hi and ref inside them, a term-level transaction
// and a back matter of responsible persons): every concept, term and field
// is read, and saving writes the form that was read (root, element names,
// dialect, namespaces, header, back matter, the schemas' processing
// instructions); reading the saved file again gives the same file.
TEST_F(InterchangeFidelity, TBXInTheCurrentISOFormIsReadAndSavedInItsForm) {
  const std::string core = run.dir.file("core.tbx");
  testsupport::WriteFile(core,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Core\" style=\"dca\" xml:lang=\"en\" "
                         "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>core</p></sourceDesc>"
                         "</fileDesc></tbxHeader><text><body><conceptEntry id=\"k1\"><langSec xml:lang=\"en\"><termSec>"
                         "<term>key</term></termSec></langSec><langSec xml:lang=\"fr\"><termSec><term>clé</term>"
                         "</termSec></langSec></conceptEntry></body></text></tbx>\n");
  // The same with the TBX elements under a prefix of their own.
  const std::string prefixed = run.dir.file("prefixed.tbx");
  testsupport::WriteFile(prefixed,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<t:tbx type=\"TBX-Core\" style=\"dca\" "
                         "xml:lang=\"en\" xmlns:t=\"urn:iso:std:iso:30042:ed-2\"><t:tbxHeader><t:fileDesc><t:sourceDesc>"
                         "<t:p>prefixed</t:p></t:sourceDesc></t:fileDesc></t:tbxHeader><t:text><t:body><t:conceptEntry "
                         "id=\"p1\"><t:langSec xml:lang=\"en\"><t:termSec><t:term>door</t:term><t:note>front</t:note>"
                         "</t:termSec></t:langSec></t:conceptEntry></t:body></t:text></t:tbx>\n");
  const struct {
    std::string path;
    int concepts;
    int terms;  // term lines
  } files[] = {{FixtureInterchangeFidelity("iso-basic.tbx"), 3, 7}, {FixtureInterchangeFidelity("iso-min-dct.tbx"), 2, 4}, {FixtureInterchangeFidelity("groups-basic.tbx"), 2, 5}, {core, 1, 2}, {prefixed, 1, 1}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    ASSERT_EQ(Open(tKind::TBX, f.path), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    EXPECT_FALSE(io->IsIncompleteLoad());
    ASSERT_EQ(doc->GetSection(0)->GetNumEntries(), f.concepts);
    int lines = 0;
    for (int i = 0; i < f.concepts; ++i)
      for (const tcNode* c : doc->GetSection(0)->GetEntry(i)->GetChildren())
        lines += c->GetElement() && c->GetElement()->FindAttributeByName(L"Term") ? 1 : 0;
    EXPECT_EQ(lines, f.terms);
    const std::string saved = SaveAs("saved.tbx");
    const std::string text = testsupport::ReadFile(saved);
    EXPECT_NE(text.find("conceptEntry id="), std::string::npos);
    EXPECT_EQ(text.find("martif"), std::string::npos) << text;
    ExpectSameUnits(tKind::TBX, f.path, saved, false);
    // Read again and saved again: the same bytes.
    ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
    EXPECT_EQ(text, testsupport::ReadFile(SaveAs("again.tbx")));
  }
  // The term text, a field with its own language and the data categories
  // in their own namespace reach the document as they were.
  ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity("iso-basic.tbx")), 0);
  tcDTD* dtd = doc->GetDTD();
  ASSERT_NE(dtd->FindElementByName(L"note"), nullptr);
  EXPECT_NE(dtd->FindElementByName(L"note")->FindAttributeByName(L"xml:lang"), nullptr);
  EXPECT_EQ(dtd->FindElementByName(L"note")->FindAttributeByName(L"lang"), nullptr);
  ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity("iso-min-dct.tbx")), 0);
  EXPECT_NE(doc->GetDTD()->FindElementByName(L"min:partOfSpeech"), nullptr);
  EXPECT_EQ(doc->GetDTD()->FindElementByName(L"partOfSpeech"), nullptr);
}

// A file whose text and body elements carry attributes (the namespaces of
// a tool's and a review's elements in the concepts, an id, a language):
// saved back, they are where they were, so the concepts' prefixed elements
// are still bound, and the same holds through the own XML format.
TEST_F(InterchangeFidelity, TBXTextAndBodyKeepTheirAttributes) {
  const std::string in = FixtureInterchangeFidelity("body-namespaces.tbx");
  ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
  EXPECT_EQ(NonWarnings(run.errors), "");
  const std::string saved = SaveAs("saved.tbx");
  ExpectSameUnits(tKind::TBX, in, saved, true);
  const tsReferenceFile a = reader.Read(in, {}), b = reader.Read(saved, {});
  EXPECT_EQ(a.children, b.children) << "the header, then the text with the body and its concepts";
  tcDocument back;
  ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
  const std::string own = run.dir.file("through-own.tbx");
  testsupport::WriteFile(own, tGenerateTBX(back));
  ExpectSameUnits(tKind::TBX, in, own, true);
  EXPECT_EQ(a.children, reader.Read(own, {}).children);
}

// Text a tool left directly in a concept or a language set, beside the
// terms (before a term group or after it), has no place in the termbase:
// it is not read, the load says so and where, and saving over the file
// asks first; the terms are the terms of the file, and the saved file is
// the file without those texts.
TEST_F(InterchangeFidelity, TBXTextBesideTheTermsIsNoPartOfThem) {
  const std::string head = "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc>"
                           "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n";
  const std::string tail = "</body></text></martif>\n";
  const std::string concepts[][2] = {
      {"<termEntry id=\"a\"><langSet xml:lang=\"en\">", "<tig><term>valve</term><note>n</note></tig></langSet>"},
      {"<termEntry id=\"b\"><langSet xml:lang=\"en\"><tig><term>pump</term></tig>", "</langSet></termEntry>"},
      {"<termEntry id=\"c\">", "<langSet xml:lang=\"de\"><tig><term>Ventil</term></tig></langSet></termEntry>"},
  };
  std::string with, without;
  for (const auto& c : concepts) {
    const bool closed = c[1].find("</termEntry>") != std::string::npos;
    with += c[0] + "left here" + c[1] + (closed ? "" : "</termEntry>") + "\n";
    without += c[0] + c[1] + (closed ? "" : "</termEntry>") + "\n";
  }
  const std::string in = run.dir.file("beside.tbx"), expected = run.dir.file("expected.tbx");
  testsupport::WriteFile(in, head + with + tail);
  testsupport::WriteFile(expected, head + without + tail);
  ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"3 text(s) of the file stand directly in a concept or a language set")) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"(the first on line 3)")) << run.ErrorText();
  EXPECT_TRUE(io->IsIncompleteLoad());
  const std::string saved = SaveAs("saved.tbx");
  ExpectSameUnits(tKind::TBX, expected, saved, true);
  EXPECT_EQ(std::string::npos, testsupport::ReadFile(saved).find("left here"));
}

// Hindi's code is "hi", the name of TBX's highlighting element: a file
// with Hindi terms and <hi> in its texts, whichever comes first, keeps
// both. The Hindi language sets are a language of the termbase with their
// terms, the <hi> elements are markup of the texts, and saving back writes
// each as it was.
TEST_F(InterchangeFidelity, HindiTermsAndHighlightedTextsStayApart) {
  const std::string hindi = "<langSet xml:lang=\"hi\"><tig><term>\xE0\xA4\xAA\xE0\xA4\xBE\xE0\xA4\xA8\xE0\xA5\x80</term></tig></langSet>";
  const std::string english = "<langSet xml:lang=\"en\"><tig><term>water</term><descrip type=\"context\">Drink <hi "
                              "type=\"bold\">clean</hi> water.</descrip></tig></langSet>";
  for (const bool hindiFirst : {true, false}) {
    SCOPED_TRACE(hindiFirst ? "Hindi first" : "<hi> first");
    const std::string sets = hindiFirst ? hindi + english : english + hindi;
    const std::string in = run.dir.file("hindi.tbx");
    testsupport::WriteFile(in, "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc>"
                               "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
                               "<termEntry id=\"a1\">" + sets + "</termEntry>\n<termEntry id=\"a2\">" + sets +
                               "</termEntry>\n</body></text></martif>\n");
    ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    int hindiTerms = 0;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      for (const tcNode* line : doc->GetSection(0)->GetEntry(i)->GetChildren())
        if (line->GetAttributeSByName(L"xml:lang") == L"hi" && line->GetAttributeSByName(L"Term") == L"\u092A\u093E\u0928\u0940")
          ++hindiTerms;
    EXPECT_EQ(2, hindiTerms) << "a Hindi term line in each concept";
    const std::string saved = SaveAs("saved.tbx");
    ExpectSameUnits(tKind::TBX, in, saved, true);
  }
}

// The term lines below n (n not counted): none belongs inside a field.
size_t CountTermLinesBelow(const tcNode* n) {
  size_t count = 0;
  for (const tcNode* c : n->GetChildren())
    count += (c->GetElement() && c->GetElement()->FindAttributeByName(L"Term") ? 1 : 0) + CountTermLinesBelow(c);
  return count;
}
// The same merged into an open termbase: a termbase whose Hindi language
// is named by its code takes a file with <hi> in its texts, and one with
// <hi> in its texts takes Hindi terms. Each Hindi language set of the file
// joins the termbase's Hindi, each <hi> stays markup of its text, and the
// termbase saved back holds its own concepts and the file's as they were.
TEST_F(InterchangeFidelity, HindiTermsAndHighlightedTextsStayApartInAMerge) {
  const std::string hindi = "<langSet xml:lang=\"hi\"><tig><term>\xE0\xA4\xAA\xE0\xA4\xBE\xE0\xA4\xA8\xE0\xA5\x80</term></tig></langSet>";
  const std::string english = "<langSet xml:lang=\"en\"><tig><term>water</term><descrip type=\"context\">Drink <hi "
                              "type=\"bold\">clean</hi> water.</descrip></tig></langSet>";
  const std::string plain = "<langSet xml:lang=\"en\"><tig><term>river</term></tig></langSet>";
  auto file = [](const std::string& name, const std::string& concepts) {
    testsupport::WriteFile(name, "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc>"
                                 "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n" + concepts +
                                 "</body></text></martif>\n");
  };
  const struct {
    const char* what;
    std::string termbase, merged;  // the concepts of each file
    int hindiTerms;                // after the merge
    bool renamed;                  // the termbase's Hindi renamed
  } cases[] = {
      {"Hindi, then <hi>", "<termEntry id=\"a1\">" + hindi + plain + "</termEntry>\n",
       "<termEntry id=\"b1\">" + english + "</termEntry>\n", 1, true},
      {"Hindi, then <hi> and Hindi", "<termEntry id=\"a1\">" + hindi + plain + "</termEntry>\n",
       "<termEntry id=\"b1\">" + english + hindi + "</termEntry>\n<termEntry id=\"b2\">" + hindi + english + "</termEntry>\n", 3, true},
      {"<hi>, then Hindi", "<termEntry id=\"a1\">" + english + "</termEntry>\n",
       "<termEntry id=\"b1\">" + hindi + english + "</termEntry>\n", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = run.dir.file("termbase.tbx"), more = run.dir.file("more.tbx"),
                      expected = run.dir.file("expected.tbx");
    file(base, c.termbase);
    file(more, c.merged);
    file(expected, c.termbase + c.merged);
    ASSERT_EQ(Open(tKind::TBX, base), 0) << run.ErrorText();
    tcTBXImporter merge;
    tsImportRun mergeRun;
    ASSERT_EQ(mergeRun.RunFile(*doc, merge, more, true), 0) << mergeRun.ErrorText();
    merge.DetachDoc();
    std::string notes;
    for (const std::wstring& e : mergeRun.errors)
      if (e.compare(0, 5, L"Note:") == 0) notes += tToUTF8(e);
      else if (e.compare(0, 8, L"Warning:") != 0) ADD_FAILURE() << tToUTF8(e);
    // The termbase's language is renamed where the file's <hi> needs the
    // name, and the report says so.
    EXPECT_EQ(c.renamed, notes.find("language \"hi\" (hi) is now named \"lang-hi\"") != std::string::npos) << notes;
    int hindiTerms = 0, linesInFields = 0;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      for (const tcNode* line : doc->GetSection(0)->GetEntry(i)->GetChildren()) {
        if (line->GetAttributeSByName(L"xml:lang") == L"hi" && line->GetAttributeSByName(L"Term") == L"\u092A\u093E\u0928\u0940")
          ++hindiTerms;
        linesInFields += (int)CountTermLinesBelow(line);
      }
    EXPECT_EQ(c.hindiTerms, hindiTerms) << "the Hindi term lines";
    EXPECT_EQ(0, linesInFields) << "a <hi> read as a term line";
    ExpectSameUnits(tKind::TBX, expected, SaveAs("saved.tbx"), true);
  }
}

// A TBX of concepts c1, c2, ... whose language sets stand in the orders
// given (codes of two letters, apart by a blank), one term each: the code,
// a blank and the concept's number.
std::string TBXOfLanguageOrders(const std::vector<const char*>& orders) {
  std::string body;
  int n = 0;
  for (const char* order : orders) {
    body += "<termEntry id=\"c" + std::to_string(++n) + "\">";
    const std::string codes = order;
    for (size_t at = 0; at < codes.size(); at += 3) {
      const std::string code = codes.substr(at, 2);
      body += "<langSet xml:lang=\"" + code + "\"><tig><term>" + code + " " + std::to_string(n) + "</term></tig></langSet>";
    }
    body += "</termEntry>\n";
  }
  return "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc>"
         "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n" + body + "</body></text></martif>\n";
}

// The language sets of each concept are written back in the order the file
// has them, not in the termbase's language order: a reader that takes the
// first for the source (translate-toolkit) reads the saved file as the
// file that was opened.
TEST_F(InterchangeFidelity, TBXLanguageSetsKeepTheirOrderInEachConcept) {
  const std::string in = run.dir.file("order.tbx");
  testsupport::WriteFile(in, TBXOfLanguageOrders({"en de", "de en", "fr en de", "fr de en", "de fr"}));
  ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
  const std::string saved = SaveAs("saved.tbx");
  ExpectSameUnits(tKind::TBX, in, saved, true);
  // Saved in the own XML format and opened from it, or as a native file and
  // opened from that, then exported as TBX: the same order again.
  tcDocument own, native;
  ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
  ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
  const std::string throughOwn = run.dir.file("through-own.tbx"), throughNative = run.dir.file("through-native.tbx");
  testsupport::WriteFile(throughOwn, tGenerateTBX(own));
  testsupport::WriteFile(throughNative, tGenerateTBX(native));
  {
    SCOPED_TRACE("through the own XML format");
    ExpectSameUnits(tKind::TBX, in, throughOwn, true);
  }
  {
    SCOPED_TRACE("through the native file");
    ExpectSameUnits(tKind::TBX, in, throughNative, true);
  }
  if (!testsupport::HaveTranslateToolkit()) return;
  const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines("tbx", in);
  EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tbx", saved));
  EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tbx", throughOwn));
  EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tbx", throughNative));
}

// Two language sets of one language in a concept stay two (which term a
// reader takes as the target depends on it); two terms in one set stay in
// one; the DOCTYPE is written back.
TEST_F(InterchangeFidelity, TBXLanguageSetsOfOneLanguageAreNotMerged) {
  ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity("two-langsets.tbx")), 0) << run.ErrorText();
  EXPECT_EQ(NonWarnings(run.errors), "");
  const std::string saved = SaveAs("saved.tbx");
  ExpectSameUnits(tKind::TBX, FixtureInterchangeFidelity("two-langsets.tbx"), saved, false);
  const std::string text = testsupport::ReadFile(saved);
  EXPECT_EQ(text.find("<!DOCTYPE martif SYSTEM \"TBXBasiccoreStructV02.dtd\">"), text.find('\n') + 1) << text;
}

// XLIFF 1.2 whose root holds a tool's elements before, between and after
// its files: every unit is read, the elements stay where they stood with
// their prefixes, and the rows of the document are the files.
TEST_F(InterchangeFidelity, XLIFFExtensionElementsBeforeTheFilesKeepTheirPlace) {
  const std::string in = FixtureInterchangeFidelity("extension-before-file.xlf");
  ASSERT_EQ(Open(tKind::XLIFF, in), 0) << run.ErrorText();
  EXPECT_EQ(run.ErrorText(), "");
  EXPECT_FALSE(io->IsIncompleteLoad());
  const std::string saved = SaveAs("saved.xlf");
  ExpectSameUnits(tKind::XLIFF, in, saved, true);
  const tsReferenceFile a = reader.Read(in, {}), b = reader.Read(saved, {});
  EXPECT_EQ(a.children, b.children) << "the root's children, in order";
  EXPECT_EQ(a.children.size(), 5u);
}

// Prefixed XLIFF (every element as xlf:...) and XLIFF 2.0 with the metadata
// module: the prefix, the namespaces of extension elements, white space
// alone in a segment, and segments made only of inline codes come back.
TEST_F(InterchangeFidelity, XLIFFPrefixesModulesAndWhiteSpaceSegmentsAreKept) {
  for (const char* name : {"prefixed.xlf", "metadata20.xlf"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Open(tKind::XLIFF, FixtureInterchangeFidelity(name)), 0) << run.ErrorText();
    EXPECT_EQ(run.ErrorText(), "");
    const std::string saved = SaveAs("saved.xlf");
    ExpectSameUnits(tKind::XLIFF, FixtureInterchangeFidelity(name), saved, true);
    const tsReferenceFile a = reader.Read(FixtureInterchangeFidelity(name), {}), b = reader.Read(saved, {});
    EXPECT_EQ(a.children, b.children);
  }
  EXPECT_NE(testsupport::ReadFile(run.dir.file("saved.xlf")).find("<target> </target>"), std::string::npos);
}

// An XLIFF file whose own elements all carry a prefix, with XHTML markup
// in no namespace (and in the XHTML namespace as the default one) inside a
// tool's element: every element comes back in its namespace, the markup
// without the XLIFF prefix; through the own XML format too.
TEST_F(InterchangeFidelity, ElementsWithoutAPrefixStayOutOfThePrefixedNamespace) {
  const std::string in = FixtureInterchangeFidelity("unprefixed-markup.xlf");
  ASSERT_EQ(Open(tKind::XLIFF, in), 0) << run.ErrorText();
  EXPECT_EQ(run.ErrorText(), "");
  const std::string saved = SaveAs("saved.xlf");
  ExpectSameUnits(tKind::XLIFF, in, saved, true);
  const tsReferenceFile out = reader.Read(saved, Units(tKind::XLIFF));
  EXPECT_EQ(2, out.names.count("{}b") ? out.names.at("{}b") : 0) << testsupport::ReadFile(saved);
  EXPECT_EQ(0u, out.names.count("{urn:oasis:names:tc:xliff:document:1.2}xlf:b"));
  EXPECT_EQ(1, out.names.count("{http://www.w3.org/1999/xhtml}br") ? out.names.at("{http://www.w3.org/1999/xhtml}br") : 0);
  tcDocument back;
  ThroughOwnXML(back);
  tcXLIFFImporter writer;
  writer.AttachDoc(&back);
  const std::string again = run.dir.file("again.xlf");
  EXPECT_GE(writer.SaveAs(tFromUTF8(again)), 0);
  writer.DetachDoc();
  ExpectSameUnits(tKind::XLIFF, in, again, true);
}

// An element of the format's own namespace that the file writes under a
// prefix of its own, other than its root's (a tool that adds its note or
// target through a DOM of its own binds the namespace again where it
// writes), in XLIFF 1.2 and 2.0, TMX and TBX (a TBX concept, language
// section, term group and term among them, beside ones without it): saved,
// through the native file and through the own XML format, it keeps that
// prefix, its start tag as the file's and its end tag with
// it, and so does it once its text is changed.
TEST_F(InterchangeFidelity, AnElementUnderAPrefixOfItsOwnKeepsIt) {
  const struct {
    const char* label;
    tKind kind;
    const char* xml;
    const char* before;  // a text of the prefixed element, changed to "changed"
    const char* tag;     // its start tag, as the file wrote it and the saves write it
    const char* end;
    bool term = false;   // before is a term, changed on its term line
  } cases[] = {
      {"XLIFF 1.2, a note", tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
       "<file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\"><body>"
       "<trans-unit id=\"1\"><source>One</source><target>Eins</target>"
       "<x:note xmlns:x=\"urn:oasis:names:tc:xliff:document:1.2\" from=\"rev\">checked</x:note></trans-unit>"
       "</body></file></xliff>\n",
       "checked", "<x:note xmlns:x=\"urn:oasis:names:tc:xliff:document:1.2\" from=\"rev\">", "</x:note>"},
      {"XLIFF 1.2, a target", tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
       "xmlns:xl=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a.txt\" source-language=\"en\" "
       "target-language=\"de\" datatype=\"plaintext\"><body><trans-unit id=\"1\"><source>One <g id=\"1\">two</g></source>"
       "<xl:target state=\"translated\">Eins <xl:g id=\"1\">zwei</xl:g></xl:target></trans-unit></body></file></xliff>\n",
       "zwei", "<xl:target state=\"translated\">", "</xl:g></xl:target>"},
      {"XLIFF 1.2 prefixed, a note under another prefix", tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xlf:xliff version=\"1.2\" xmlns:xlf=\"urn:oasis:names:tc:xliff:document:1.2\">"
       "<xlf:file original=\"a.txt\" source-language=\"en\" datatype=\"plaintext\"><xlf:body><xlf:trans-unit id=\"1\">"
       "<xlf:source>One</xlf:source><n:note xmlns:n=\"urn:oasis:names:tc:xliff:document:1.2\">checked</n:note>"
       "</xlf:trans-unit></xlf:body></xlf:file></xlf:xliff>\n",
       "checked", "<n:note xmlns:n=\"urn:oasis:names:tc:xliff:document:1.2\">", "</n:note>"},
      {"XLIFF 2.0, notes", tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" "
       "srcLang=\"en\" trgLang=\"de\"><file id=\"f1\"><unit id=\"u1\">"
       "<x2:notes xmlns:x2=\"urn:oasis:names:tc:xliff:document:2.0\"><x2:note category=\"qa\">checked</x2:note></x2:notes>"
       "<segment><source>One</source><target>Eins</target></segment></unit></file></xliff>\n",
       "checked", "<x2:note category=\"qa\">", "</x2:note></x2:notes>"},
      {"TMX in its namespace, a note", tKind::TMX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx xmlns=\"http://www.lisa.org/tmx14\" version=\"1.4\">"
       "<header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" "
       "srclang=\"en\" datatype=\"plaintext\"/><body><tu tuid=\"1\">"
       "<t:note xmlns:t=\"http://www.lisa.org/tmx14\">checked</t:note><tuv xml:lang=\"en\"><seg>One</seg></tuv>"
       "<tuv xml:lang=\"de\"><seg>Eins</seg></tuv></tu></body></tmx>\n",
       "checked", "<t:note xmlns:t=\"http://www.lisa.org/tmx14\">", "</t:note>"},
      {"TBX, a term's note", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx xmlns=\"urn:iso:std:iso:30042:ed-2\" type=\"TBX-Basic\" "
       "style=\"dca\" xml:lang=\"en\"><tbxHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></tbxHeader>"
       "<text><body><conceptEntry id=\"c1\"><langSec xml:lang=\"en\"><termSec><term>gear</term>"
       "<t:note xmlns:t=\"urn:iso:std:iso:30042:ed-2\">checked</t:note></termSec></langSec></conceptEntry></body>"
       "</text></tbx>\n",
       "checked", "<t:note xmlns:t=\"urn:iso:std:iso:30042:ed-2\">", "</t:note>"},
      {"TBX prefixed, a concept's note under another prefix", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx:tbx xmlns:tbx=\"urn:iso:std:iso:30042:ed-2\" type=\"TBX-Basic\" "
       "style=\"dca\" xml:lang=\"en\"><tbx:tbxHeader><tbx:fileDesc><tbx:sourceDesc><tbx:p>x</tbx:p></tbx:sourceDesc>"
       "</tbx:fileDesc></tbx:tbxHeader><tbx:text><tbx:body><tbx:conceptEntry id=\"c1\">"
       "<n:note xmlns:n=\"urn:iso:std:iso:30042:ed-2\">checked</n:note><tbx:langSec xml:lang=\"en\"><tbx:termSec>"
       "<tbx:term>gear</tbx:term></tbx:termSec></tbx:langSec></tbx:conceptEntry></tbx:body></tbx:text></tbx:tbx>\n",
       "checked", "<n:note xmlns:n=\"urn:iso:std:iso:30042:ed-2\">", "</n:note>"},
      {"TBX, a concept, its language section, term group and term under a prefix of their own", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx xmlns=\"urn:iso:std:iso:30042:ed-2\" type=\"TBX-Basic\" "
       "style=\"dca\" xml:lang=\"en\"><tbxHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></tbxHeader>"
       "<text><body><c:conceptEntry id=\"c1\" xmlns:c=\"urn:iso:std:iso:30042:ed-2\"><c:langSec xml:lang=\"en\">"
       "<c:termSec><c:term>gear</c:term></c:termSec><termSec><term>cog</term></termSec></c:langSec></c:conceptEntry>"
       "<conceptEntry id=\"c2\"><langSec xml:lang=\"en\"><termSec><term>wheel</term></termSec></langSec></conceptEntry>"
       "</body></text></tbx>\n",
       "gear", "<c:conceptEntry id=\"c1\" xmlns:c=\"urn:iso:std:iso:30042:ed-2\">", "</c:term></c:termSec>", true},
      {"TBX prefixed, a language section and a term under other prefixes", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx:tbx xmlns:tbx=\"urn:iso:std:iso:30042:ed-2\" type=\"TBX-Basic\" "
       "style=\"dca\" xml:lang=\"en\"><tbx:tbxHeader><tbx:fileDesc><tbx:sourceDesc><tbx:p>x</tbx:p></tbx:sourceDesc>"
       "</tbx:fileDesc></tbx:tbxHeader><tbx:text><tbx:body><tbx:conceptEntry id=\"c1\">"
       "<n:langSec xml:lang=\"de\" xmlns:n=\"urn:iso:std:iso:30042:ed-2\"><n:termSec><n:term>Zahnrad</n:term></n:termSec>"
       "</n:langSec><tbx:langSec xml:lang=\"en\"><tbx:termSec><m:term xmlns:m=\"urn:iso:std:iso:30042:ed-2\">gear</m:term>"
       "</tbx:termSec></tbx:langSec></tbx:conceptEntry></tbx:body></tbx:text></tbx:tbx>\n",
       "Zahnrad", "<m:term xmlns:m=\"urn:iso:std:iso:30042:ed-2\">", "</n:term></n:termSec></n:langSec>", true},
      {"TBX prefixed, a language section and a term under prefixes that begin as the root's", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx:tbx xmlns:tbx=\"urn:iso:std:iso:30042:ed-2\" type=\"TBX-Basic\" "
       "style=\"dca\" xml:lang=\"en\"><tbx:tbxHeader><tbx:fileDesc><tbx:sourceDesc><tbx:p>x</tbx:p></tbx:sourceDesc>"
       "</tbx:fileDesc></tbx:tbxHeader><tbx:text><tbx:body><tbx:conceptEntry id=\"c1\">"
       "<tbxx:langSec xml:lang=\"de\" xmlns:tbxx=\"urn:iso:std:iso:30042:ed-2\"><tbxx:termSec><tbxx:term>Zahnrad"
       "</tbxx:term></tbxx:termSec></tbxx:langSec><tbx:langSec xml:lang=\"en\"><tbx:termSec>"
       "<tb:term xmlns:tb=\"urn:iso:std:iso:30042:ed-2\">gear</tb:term></tbx:termSec></tbx:langSec></tbx:conceptEntry>"
       "</tbx:body></tbx:text></tbx:tbx>\n",
       "Zahnrad", "<tb:term xmlns:tb=\"urn:iso:std:iso:30042:ed-2\">", "</tbxx:term></tbxx:termSec></tbxx:langSec>", true},
      {"TBX martif in a namespace, an ntig and its termGrp under a prefix of their own", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif xmlns=\"urn:iso:std:iso:30042:ed-1\" type=\"TBX-Basic\" "
       "xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></martifHeader><text><body>"
       "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><x:ntig xmlns:x=\"urn:iso:std:iso:30042:ed-1\"><x:termGrp>"
       "<term>gear</term></x:termGrp></x:ntig></langSet></termEntry></body></text></martif>\n",
       "gear", "<x:ntig xmlns:x=\"urn:iso:std:iso:30042:ed-1\">", "</term></x:termGrp></x:ntig>", true},
  };
  const auto generate = [](tKind kind, tcDocument& d) { return kind == tKind::TBX ? tGenerateTBX(d) : tGenerateTMXXLIFF(d); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ext = c.kind == tKind::TMX ? ".tmx" : c.kind == tKind::TBX ? ".tbx" : ".xlf";
    const std::string in = run.dir.file("prefix" + ext);
    testsupport::WriteFile(in, c.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    const std::vector<starttags::tStartTag> tags = starttags::StartTags(c.xml);
    const std::string saved = SaveClean("prefix-saved" + ext);
    EXPECT_EQ(c.xml, testsupport::ReadFile(saved));
    ExpectSameUnits(c.kind, in, saved, true);
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    const std::string fromNative = generate(c.kind, native);
    starttags::ExpectSameStartTags(tags, fromNative, "through the native file");
    EXPECT_NE(std::string::npos, fromNative.find(c.end)) << fromNative;
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    const std::string fromOwn = generate(c.kind, back);
    starttags::ExpectSameStartTags(tags, fromOwn, "through the own XML format");
    EXPECT_NE(std::string::npos, fromOwn.find(c.end)) << fromOwn;
    // Its text changed as the user changes it.
    ASSERT_NO_FATAL_FAILURE(Change(c.before, "changed", c.term));
    std::string expected = c.xml;
    expected.replace(expected.find(std::string(">") + c.before + "<") + 1, std::string(c.before).size(), "changed");
    EXPECT_EQ(expected, testsupport::ReadFile(SaveClean("prefix-edited" + ext)));
  }
}

// Another tool reads what is saved back as it reads the file that was
// opened: translate-toolkit's units (id, source, target, notes), one by one,
// for files shaped as other tools write them.
TEST_F(InterchangeFidelity, TranslateToolkitReadsEverySavedFileAsItsOriginal) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  const struct {
    tKind kind;
    const char* fixture;
  } cases[] = {
      {tKind::TBX, "interchange/iso-basic.tbx"},       {tKind::TBX, "interchange/iso-min-dct.tbx"},
      {tKind::TBX, "interchange/groups-basic.tbx"},    {tKind::TBX, "interchange/term-markup.tbx"},
      {tKind::TBX, "interchange/term-markup-martif.tbx"}, {tKind::TBX, "interchange/two-langsets.tbx"},
      {tKind::TBX, "interop/terms-ntig.tbx"},          {tKind::TBX, "interop/terms.tbx"},
      {tKind::TMX, "interchange/nested-codes.tmx"},    {tKind::TMX, "interchange/doctype-inline.tmx"},
      {tKind::TMX, "interchange/memory-utf16.tmx"},    {tKind::TMX, "interop/memory.tmx"},
      {tKind::XLIFF, "interchange/prefixed.xlf"},      {tKind::XLIFF, "interchange/unprefixed-markup.xlf"},
      {tKind::XLIFF, "interchange/extension-before-file.xlf"}, {tKind::XLIFF, "interchange/codes12.xlf"},
      {tKind::XLIFF, "interchange/catalog-utf16be.xlf"},      {tKind::TBX, "interchange/body-namespaces.tbx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string in = std::string(NOMYRA_TESTDATA_DIR) + "/" + c.fixture;
    const char* ttk = c.kind == tKind::TBX ? "tbx" : c.kind == tKind::TMX ? "tmx" : "xliff";
    ASSERT_EQ(Open(c.kind, in), 0) << run.ErrorText();
    const std::string saved = SaveAs(c.kind == tKind::TBX ? "saved.tbx" : c.kind == tKind::TMX ? "saved.tmx" : "saved.xlf");
    const std::vector<std::string> expected = testsupport::TranslateToolkitUnitLines(ttk, in);
    ASSERT_GE(expected.size(), 2u) << testsupport::TranslateToolkitUnits(ttk, in);
    ASSERT_EQ(expected.front().compare(0, 2, "[\""), 0) << expected.front();
    const std::vector<std::string> got = testsupport::TranslateToolkitUnitLines(ttk, saved);
    ASSERT_EQ(expected.size(), got.size()) << testsupport::TranslateToolkitUnits(ttk, saved);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], got[i]) << "unit " << i;
  }
}

// Shapes with something at every level: a TBX-Basic file of the current
// ISO form with admin, descrip and transaction groups, notes, xref and ref
// at the concept, the language section and the term, a second term of a
// language and back matter; a TMX 1.4b memory with prop and note in its
// header, units and variants, a ude map, bpt and ept, ph holding a sub,
// it, ut and hi; an XLIFF 2.0 file whose segments hold pc, ph, sc and ec,
// mrk of a term and of translate="no" with a tool's prefixed attributes,
// among the matches, glossary, metadata and format-style modules and a
// tool's extension element. Saved back unchanged, written from the native
// file and from the own XML format, each is the file byte for byte, and
// translate-toolkit reads the saved file's units as the file's.
TEST_F(InterchangeFidelity, ShapesWithFieldsAtEveryLevelComeBackByteForByte) {
  const auto generate = [](tKind kind, tcDocument& d) { return kind == tKind::TBX ? tGenerateTBX(d) : tGenerateTMXXLIFF(d); };
  const struct {
    tKind kind;
    const char* fixture;
    const char* ttk;  // what translate-toolkit reads it as (none: it reads no XLIFF 2)
    size_t units;
  } cases[] = {
      {tKind::TBX, "shape-tbx3-basic-groups-levels.tbx", "tbx", 3},
      {tKind::TMX, "shape-props-notes-every-level14b.tmx", "tmx", 3},
      {tKind::XLIFF, "shape-inline-modules-prefixed20.xlf", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string in = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.fixture;
    const std::string xml = testsupport::ReadFile(in);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    // The lines apart, then the bytes (a line end, a final one).
    const auto same = [&](const std::string& written, const char* how) {
      EXPECT_EQ("", LinesApart(xml, written)) << how;
      EXPECT_TRUE(xml == written) << how;
    };
    const std::string saved = SaveClean(std::string("saved-") + c.fixture);
    same(testsupport::ReadFile(saved), "saved");
    ExpectSameUnits(c.kind, in, saved, true);
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    same(generate(c.kind, native), "through the native file");
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    same(generate(c.kind, back), "through the own XML format");
    if (!c.ttk || !testsupport::HaveTranslateToolkit()) continue;
    const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines(c.ttk, in);
    EXPECT_EQ(units.size(), c.units) << testsupport::TranslateToolkitUnits(c.ttk, in);
    EXPECT_EQ(units, testsupport::TranslateToolkitUnitLines(c.ttk, saved));
  }
}

using starttags::ExpectSameStartTags;
using starttags::StartTags;
using starttags::tStartTag;

// Files as a translation memory's, a localisation tool's and a terminology
// server's export write them, their elements' attributes in no order of
// names, and the same element types with their attributes in other orders
// further on (a second unit's tu, ph and x, a second concept's descrip,
// admin and hi; language sections and terms whose xml:lang follows their
// other attributes): saved back, through the native file and through the own
// XML format, every element comes back with its attributes in the order
// the file gave them, attribute by attribute; translate-toolkit reads the
// saved file as the original.
TEST_F(InterchangeFidelity, AttributesComeBackInTheOrderTheFileGaveThem) {
  const struct {
    tKind kind;
    const char* name;
    const char* ttk;
  } files[] = {
      {tKind::TMX, "attribute-order.tmx", "tmx"},
      {tKind::XLIFF, "attribute-order12.xlf", "xliff"},
      {tKind::TBX, "attribute-order.tbx", "tbx"},
      {tKind::TBX, "shape-dom-langsec-order-dca.tbx", "tbx"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(f.kind, in));
    const std::vector<tStartTag> want = StartTags(testsupport::ReadFile(in));
    ASSERT_GE(want.size(), 10u);
    const auto write = [&](const tcDocument& d) { return f.kind == tKind::TBX ? tGenerateTBX(d) : tGenerateTMXXLIFF(d); };
    const auto expectSameTags = [&](const std::string& xml, const char* route) { ExpectSameStartTags(want, xml, route); };
    const std::string saved = SaveClean(std::string("saved-") + f.name);
    expectSameTags(testsupport::ReadFile(saved), "saved back");
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    expectSameTags(write(native), "through the native file");
    tcDocument own;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
    expectSameTags(write(own), "through the own XML format");
    if (testsupport::HaveTranslateToolkit()) {
      const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines(f.ttk, in);
      ASSERT_GE(units.size(), 2u) << testsupport::TranslateToolkitUnits(f.ttk, in);
      EXPECT_EQ(units, testsupport::TranslateToolkitUnitLines(f.ttk, saved));
    }
  }
}

// TMX with a DOCTYPE, inline codes, a segment of codes only and one of a
// blank: unit by unit the same, the DOCTYPE written back.
TEST_F(InterchangeFidelity, TMXKeepsItsDoctypeInlineCodesAndBlankSegments) {
  const std::string in = FixtureInterchangeFidelity("doctype-inline.tmx");
  ASSERT_EQ(Open(tKind::TMX, in), 0) << run.ErrorText();
  EXPECT_EQ(NonWarnings(run.errors), "");
  ExpectSameUnits(tKind::TMX, in, SaveAs("saved.tmx"), true);
}

// A memory converted from message catalogues, indented two spaces a level
// as such converters write it: a DOCTYPE, a note or a property on some
// units, a tuv per language with the segment on a line of its own, inline
// codes now and then, segments of a blank, of spaces around the text and
// of a line break, one unit that keeps its layout (xml:space). Grown past
// a megabyte, so the parse runs beside the building. Every unit is read
// (none is counted as lost), the layout between the elements is not text
// while the blanks inside segments and codes are, and saved back, through
// the native file and through the own XML format the units are the file's.
std::string CatalogueMemory(int units) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<tmx version=\"1.4\">\n"
      "  <header creationtool=\"converter\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"PO\" "
      "adminlang=\"en\" srclang=\"en\" datatype=\"PlainText\"/>\n  <body>\n";
  const char* const targets[] = {"de", "ja", "ru"};
  for (int i = 0; i < units; ++i) {
    const std::string n = std::to_string(i);
    std::string en = "_Open file " + n, other;
    switch (i % 9) {
      case 1: en = "Press <bpt i=\"1\">&lt;b&gt;</bpt>Enter<ept i=\"1\">&lt;/b&gt;</ept> " + n; break;
      case 2: en = "Could not read <ph x=\"1\">%s</ph> (" + n + ")"; break;
      case 3: en = " "; break;
      case 4: en = "  spaced " + n + " \t"; break;
      case 5: en = "line " + n + "\nbreak"; break;
      case 6: en = "code <ph x=\"1\"> </ph>blank " + n; break;
      case 7: en = "Tom &amp; \"Jerry\" " + n; break;
    }
    const char* lang = targets[i % 3];
    other = i % 3 == 1 ? "ファイルを開く " + n : i % 3 == 2 ? "Открыть файл " + n : "Datei \xC3\xB6" "ffnen " + n;
    if (i % 9 == 1 || i % 9 == 2 || i % 9 == 6) other = en;  // the codes as in the source
    xml += i % 50 == 8 ? "    <tu xml:space=\"preserve\">\n" : "    <tu>\n";
    if (i % 20 == 0) xml += "      <note>Translators: the title of a dialog</note>\n";
    if (i % 20 == 10) xml += "      <prop type=\"x-context\">menu</prop>\n";
    xml += "      <tuv xml:lang=\"en\">\n        <seg>" + en + "</seg>\n      </tuv>\n";
    xml += std::string("      <tuv xml:lang=\"") + lang + "\">\n        <seg>" + other + "</seg>\n      </tuv>\n";
    xml += "    </tu>\n";
  }
  return xml + "  </body>\n</tmx>\n";
}

// The number of elements of a name below n.
int CountElements(const tcNode* n, const std::wstring& name) {
  int count = 0;
  for (const tcNode* c : n->GetChildren())
    if (c->IsElementNode()) count += (c->GetElementName() == name) + CountElements(c, name);
  return count;
}

TEST_F(InterchangeFidelity, AnIndentedCatalogueMemoryComesBackUnitByUnit) {
  const int units = 6000;
  const std::string in = run.dir.file("catalogue.tmx");
  testsupport::WriteFile(in, CatalogueMemory(units));
  ASSERT_GT(testsupport::ReadFile(in).size(), size_t(1) << 20) << "past the size from which the parse has a thread";
  ASSERT_EQ(Open(tKind::TMX, in), 0) << run.ErrorText();
  EXPECT_EQ(NonWarnings(run.errors), "");
  EXPECT_FALSE(io->IsIncompleteLoad());
  const tcNode* root = doc->GetDocumentRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(CountElements(root, L"tu"), units);
  EXPECT_EQ(CountElements(root, L"seg"), 2 * units);
  // An element's short child list keeps no room it grew for and did not
  // fill (a segment with inline codes holds five children).
  int fitted = 0;
  const_cast<tcNode*>(root)->ForAllNodes([&](tcNode* n) {
    const tcChildList& kids = n->GetChildren();
    if (kids.size() < 2 || kids.size() > tcNode::kFitChildren) return true;
    EXPECT_EQ(kids.capacity(), kids.size()) << n->GetElementName();
    fitted += kids.size() == 5;
    return true;
  });
  EXPECT_GT(fitted, units / 20);
  // Layout between the elements is no text: a unit, a variant and the body
  // hold elements only, the unit that preserves its white space too.
  const tcNode* body = nullptr;
  for (const tcNode* c : doc->GetSection(0)->GetEntry(0)->GetChildren())
    if (c->IsElementNode() && c->GetElementName() == L"body") body = c;
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->GetNumChildren(), units);
  for (int i : {0, 3, 4, 8}) {
    SCOPED_TRACE(i);
    const tcNode* tu = body->GetChild(i);
    bool text = false;
    for (const tcNode* c : tu->GetChildren()) text = text || !c->IsElementNode();
    EXPECT_FALSE(text) << "layout in a unit is no text of it";
  }
  // Laid out alike, the units keep their layout by its places: no node
  // keeps a run of its own.
  int keeping = 0;
  const_cast<tcNode*>(root)->ForAllNodes([&](tcNode* n) {
    for (const wchar_t* name : {kXMLMarkupBeforeAttribute, kXMLMarkupEndAttribute}) {
      const tcAttribute* a = n->GetElement() ? n->GetElement()->FindAttributeByName(name) : nullptr;
      keeping += a && n->HasAttribute(a);
    }
    return true;
  });
  EXPECT_EQ(keeping, 0);
  const std::string saved = SaveAs("saved.tmx");
  EXPECT_EQ(testsupport::ReadFile(saved), testsupport::ReadFile(in)) << "the same bytes";
  ExpectSameUnits(tKind::TMX, in, saved, true);
  tcDocument native;
  ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
  const std::string fromNative = run.dir.file("through-native.tmx");
  testsupport::WriteFile(fromNative, tGenerateTMXXLIFF(native));
  ExpectSameUnits(tKind::TMX, in, fromNative, true);
  tcDocument back;
  ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
  const std::string own = run.dir.file("through-own.tmx");
  testsupport::WriteFile(own, tGenerateTMXXLIFF(back));
  ExpectSameUnits(tKind::TMX, in, own, true);
}

// Inline codes as translation tools write them, nested: TMX bpt/ept with
// a sub holding a ph, hi around a ph, it and ut, props and notes on units
// and variants, a line break as CR LF; XLIFF 1.2 g inside g, x, bx/ex,
// bpt/ept, ph holding a sub, it, mrk (segmented seg-source and a protected
// mark), alt-trans, notes, a group's context and a tool's namespaced
// elements and attributes on a unit; XLIFF 2.1 nested pc, ph, sc/ec and
// sm/em pairs, cp, mrk, originalData, ignorable, notes, the fs and ITS
// modules and a tool's extension element. Each is read, saved, read again
// and saved again: unit by unit the same as the file, and the second save
// the same bytes as the first; through the own XML format the same units.
TEST_F(InterchangeFidelity, NestedInlineCodesComeBackUnitByUnit) {
  const struct {
    const char* name;
    tKind kind;
  } files[] = {
      {"nested-codes.tmx", tKind::TMX},
      {"codes12.xlf", tKind::XLIFF},
      {"codes21.xlf", tKind::XLIFF},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(f.kind, in));
    const std::string saved = SaveAs("saved.xml");
    ExpectSameUnits(f.kind, in, saved, true);
    const tsReferenceFile a = reader.Read(in, {}), b = reader.Read(saved, {});
    EXPECT_EQ(a.children, b.children) << "the root's children, in order";
    const std::string text = testsupport::ReadFile(saved);
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    const std::string own = run.dir.file("through-own.xml");
    testsupport::WriteFile(own, tGenerateTMXXLIFF(back));
    ExpectSameUnits(f.kind, in, own, true);
    ASSERT_EQ(Open(f.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(text, testsupport::ReadFile(SaveAs("again.xml")));
  }
}

// A translator signed on changes one text of a unit as the windows change
// it (the text, then the change noted on the node, which stamps the
// entry with the time and the user). Saved back, the file is the file
// that was read with that one change: the stamps the program keeps on the
// entry (a <file>, the <tmx> root) are no attributes of the format, and
// the user's name goes nowhere.
TEST_F(InterchangeFidelity, AnEditedTextIsTheOnlyChangeOfTheSavedFile) {
  const struct {
    const char* name;
    tKind kind;
    const char* before;
    const char* after;
  } files[] = {
      {"nested-codes.tmx", tKind::TMX, "jetzt", "sofort"},
      {"prefixed.xlf", tKind::XLIFF, "le monde", "la Terre"},
      {"codes12.xlf", tKind::XLIFF, "l\xC3\xA0", "ailleurs"},
      {"codes21.xlf", tKind::XLIFF, "\xE3\x81\xAA\xE3\x81\x95\xE3\x81\x84", "\xE3\x81\xBE\xE3\x81\x9B"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    ASSERT_EQ(Open(f.kind, in), 0) << run.ErrorText();
    tcUserManager* users = doc->GetUserManager();
    ASSERT_NE(nullptr, users);
    tcUser* anna = users->AddUser(L"anna.translator", L"secret");
    ASSERT_NE(nullptr, anna);
    ASSERT_TRUE(users->ForceLogon(anna->GetID()));
    tcText* text = FindTextNode(doc->GetDocumentRoot(), tFromUTF8(f.before));
    ASSERT_NE(nullptr, text) << f.before;
    text->SetText(tFromUTF8(f.after));
    tNodeModified(doc.get(), text, true, true);
    const std::string saved = SaveAs("edited.xml");

    std::string expectedText = testsupport::ReadFile(in);
    expectedText.replace(expectedText.find(f.before), std::string(f.before).size(), f.after);
    const std::string expected = run.dir.file("expected.xml");
    testsupport::WriteFile(expected, expectedText);
    ExpectSameUnits(f.kind, expected, saved, true);
    const tsReferenceFile a = reader.Read(expected, {}), b = reader.Read(saved, {});
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) EXPECT_EQ(a.children[i], b.children[i]) << "child " << i << " of the root";
    EXPECT_EQ(std::string::npos, testsupport::ReadFile(saved).find("anna.translator"));
  }
}

// Files as today's tools write them, each with one text changed: TBX-Basic
// in the DCT style (its data categories as elements of the dialect's
// namespace, grouped descriptions, administration and transactions at
// every level, hi (an entailed term among them), foreign, a cross
// reference and an external one, a header with publication and
// revision statements, back matter of two sections with item groups and
// sets) and TBX-Min in the DCA style; XLIFF 1.2 with a tool's elements and
// prefixed attributes in the header, groups, units, targets and marks, the
// header's phases, counts and properties, alternative translations with
// inline codes of their own and notes with from, priority and annotates;
// XLIFF 2.1 with every module (matches, glossary, format style, size
// restriction, validation, metadata, change tracking, resource data) and a
// tool's namespace on the file, group and unit; XLIFF 2.2 in its own
// namespace with a tool's attributes on the root, the files, the units and
// a mark and its elements in the files and units; TMX 1.4b with
// every inline code (sub inside them, x, i, type, pos, assoc), props and
// notes on the header, units and variants, o-tmf, srclang "*all*", dates,
// usage counts and creation and change ids. Saved back, the whole file is
// the file that was read with that one change (the DOM of both, every
// element, attribute and text but the layout between elements), its prolog
// kept; translate-toolkit reads the same units with the change; opened and
// saved again it is the same bytes.
TEST_F(InterchangeFidelity, TodaysToolsFilesComeBackWholeAroundOneEdit) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  const struct {
    const char* name;
    tKind kind;
    const char* before;
    const char* after;
    bool term;  // the text is a term, changed on its term line
    const char* ttk;  // translate-toolkit's reader of the format (none for XLIFF 2)
  } files[] = {
      {"dct-basic.tbx", tKind::TBX, "rotor", "disc rotor", true, "tbx"},
      {"min-dca.tbx", tKind::TBX, "recibo", "comprobante", true, "tbx"},
      {"tools12.xlf", tKind::XLIFF, "Der Datentr\xC3\xA4ger ist ", "Die Festplatte ist ", false, "xliff"},
      {"modules21.xlf", tKind::XLIFF, "Kupuj", "Zamawiaj", false, nullptr},
      {"modules22.xlf", tKind::XLIFF, "Cysylltwch \xC3\xA2 ni", "Cysylltu", false, nullptr},
      {"tools14b.tmx", tKind::TMX, "enregistrer", "sauvegarder", false, "tmx"},
      // And what users bring beside them: TMX whose codes nest in sub
      // three deep (a pair in the sub of a bpt, a ph in a sub of a ph in the
      // sub of a ph inside hi, ut in the sub of a ut), the text changed in a
      // sub; XLIFF 1.2 with marks of every mtype nested in one another, in
      // g and around it, and targets of every state and qualifier (x- ones,
      // an empty target, an alternative's state); XLIFF 2.1 with marks
      // (term with value and ref, comment, translate, sm and em) in segments
      // and in match candidates with their own original data and metadata,
      // and every segment state with sub-states; TBX with a termbase's own
      // data categories, as x- types of every kind (descrip, admin,
      // termNote, ref, xref, transac, transacNote; one type at three levels,
// repeated in a term among others) in the older form, as
      // elements of a private module's namespace in the DCT style; and texts
// and attribute values of all three formats holding what the model's
// percent markup would read as codes (Java's "%n", "%b", "%i", "%%", a
// "%" at the end, "%1$s").
      {"sub-nesting.tmx", tKind::TMX, "completa", "entera", false, "tmx"},
      {"marks12.xlf", tKind::XLIFF, "attendi ", "aspetta ", false, "xliff"},
      {"marks-matches21.xlf", tKind::XLIFF, "onder spanning", "onder stroom", false, nullptr},
      {"own-categories.tbx", tKind::TBX, "pumphjul", "pumphjulet", true, "tbx"},
      {"own-categories.tbx", tKind::TBX, "shaft seal", "lip seal", true, "tbx"},
      {"percent12.xlf", tKind::XLIFF, "Abbrechen", "Abbruch", false, "xliff"},
      {"percent.tmx", tKind::TMX, "Copier ", "Copiez ", false, "tmx"},
      {"percent.tbx", tKind::TBX, "Prozentzeichen", "Prozent-Zeichen", true, "tbx"},
      {"rebound12.xlf", tKind::XLIFF, "Tervetuloa", "Tervetuloa!", false, "xliff"},
      {"own-module.tbx", tKind::TBX, "pagamento antecipado", "antecipa\xC3\xA7\xC3\xA3o", true, "tbx"},
      // XLIFF 1.2 as resource tools write it: groups nested three deep
      // with a context group, an internal and an external skeleton, two
      // phases and two tools in the header, alternative translations by
      // phase and by segment (mid, seg-source), a bin-unit with an internal
      // source, an external target, a note and a trans-unit of its own, two
      // files.
      {"nested12.xlf", tKind::XLIFF, "Programikon", "Programmets ikon", false, "xliff"},
      // Comments and processing instructions between the elements of the
      // root, a file, its header and body, a unit, a memory's header and
      // body and a tu, and between the concepts of a termbase: each comes
      // back where it stood.
      {"comments12.xlf", tKind::XLIFF, "Lees dit eerst.", "Lees dit eerst!", false, "xliff"},
      {"comments.tmx", tKind::TMX, "Buonanotte", "Buona notte", false, "tmx"},
      {"comments.tbx", tKind::TBX, "Vorsignal", "Vorsignal (Formsignal)", true, "tbx"},
      // Language tags as tools spell them: a memory's tuvs in every case
      // ("en-us", "EN-US", "DE-de") beside its header's, three languages
      // in a unit and two variants of one language, props and notes with
      // their own language, characters beyond the BMP as references and
      // as characters, a text beside CDATA, a blank segment, it and ut of
      // RTF; TMX 1.1's lang; a TMX in a namespace of its own; XLIFF 1.2
      // with a glossary, a reference, counts and prop groups in its
      // header, a tool's own element, notes that annotate, untranslatable
      // and preserved units, a target in a segment mark, a ph holding a
      // sub, bx/ex, it, and term marks with ITS attributes; XLIFF 1.1 as a
      // PO converter writes it, 1.0 with its public DOCTYPE (not fetched);
      // TBX in both forms with region and script subtags in either case
      // (two language sets of one language in two cases in one concept),
      // the older form mixing tig and ntig (a term's components, its own
      // grouped fields and transactions), a tool's attributes and element
      // among the fields of a concept in an order of the tool's; XLIFF 2.0
      // with its languages in another case, targets in another order than
      // their segments and an ignorable between them.
      {"shape-langcase14b.tmx", tKind::TMX, "L\xC3\xA4" "chle ", "L\xC3\xA4" "cheln Sie ", false, "tmx"},
      {"shape-langcase14b.tmx", tKind::TMX, "\xC3\x96" "ffnen Sie das Men\xC3\xBC ", "\xC3\x96" "ffnen Sie das ", false, "tmx"},
      {"shape-langcase14b.tmx", tKind::TMX, " returns ", " yields ", false, "tmx"},
      {"shape-langcase14b.tmx", tKind::TMX, "fett", "fettgedruckt", false, "tmx"},
      {"shape-langcase14b.tmx", tKind::TMX, "Smile ", "Grin ", false, "tmx"},
      {"shape-lang11.tmx", tKind::TMX, "Fermer", "Fermer tout", false, "tmx"},
      {"shape-namespaced14.tmx", tKind::TMX, "Afmelden", "Uitloggen", false, "tmx"},
      {"shape-reference12.xlf", tKind::XLIFF, "o arquivo", "o ficheiro", false, "xliff"},
      {"shape-reference12.xlf", tKind::XLIFF, "Salvar", "Gravar", false, "xliff"},
      // The preserved unit's target, whose text holds a line break.
      {"shape-reference12.xlf", tKind::XLIFF, "  linha um\n  linha ", "  linha 1\n  linha ", false, "xliff"},
      {"shape-old11.xlf", tKind::XLIFF, "Quitter", "Quitter l'application", false, "xliff"},
      // A plural form, as the PO converter's own reader reads the file.
      {"shape-old11.xlf", tKind::XLIFF, "%d fichiers", "%d dossiers", false, "poxliff"},
      {"doctype10.xlf", tKind::XLIFF, "Annulla ", "Annulla subito ", false, "xliff"},
      {"shape-langtags-dca.tbx", tKind::TBX, "prekora\xC4\x8D" "enje", "prekora\xC4\x8D" "enje ra\xC4\x8Duna", true, "tbx"},
      {"shape-langtags-dca.tbx", tKind::TBX, "overdraft protection", "overdraft cover", true, "tbx"},
      {"shape-langtags-dca.tbx", tKind::TBX, "\xE9\x80\x8F\xE6\x94\xAF\xE9\xA1\x8D", "\xE9\x80\x8F\xE6\x94\xAF\xE9\xA2\x9D\xE5\xBA\xA6", true, "tbx"},
      {"shape-langtags-dca.tbx", tKind::TBX, "arranged overdraft", "agreed overdraft", true, "tbx"},
      {"shape-langtags-martif.tbx", tKind::TBX, "gouvernail", "gouvernail de direction", true, "tbx"},
      {"shape-langtags-martif.tbx", tKind::TBX, "flap", "wing flap", true, "tbx"},
      {"shape-late-fields.tbx", tKind::TBX, "wheel nut", "lug nut", true, "tbx"},
      {"shape-late-fields.tbx", tKind::TBX, "boulon de roue", "goujon de roue", true, "tbx"},
      {"shape-langcase20.xlf", tKind::XLIFF, "Abre um ", "Abre o ", false, nullptr},
      {"shape-langcase20.xlf", tKind::XLIFF, "tudo", "todos", false, nullptr},
      {"shape-langcase20.xlf", tKind::XLIFF, "Abrir", "Abra", false, nullptr},
      // TBX in the older form as a termbase server exports it, on one line
      // without white space: terms in termGrp inside ntig, with a term note
      // group, term components and descripGrp of their own, a concept's
      // descripGrp and transacGrp; XLIFF 1.2 with a CAT tool's attributes
      // and elements of two namespaces (mq:, sdl:) on the file, header and
      // units, ITS attributes, notes, seg-source marks, alt-trans and
      // states with their qualifiers; XLIFF 2.0 with a tool's elements and
      // attributes, matches, metadata, notes, original data and an
      // ignorable between two segments; TMX 1.4 with every header
      // attribute, a header's prop, note and ude, bpt/ept/ph/it/hi, sub in
      // a ph, props and notes on units and variants.
      {"nows-ntig-martif.tbx", tKind::TBX, "Bremsscheibe", "Bremsscheibe (innenbel\xC3\xBC" "ftet)", true, "tbx"},
      {"nows-ntig-martif.tbx", tKind::TBX, "Part that presses the pads.", "Part that presses the brake pads.", false,
       "tbx"},
      {"tools-mq-sdl12.xlf", tKind::XLIFF, "Appuyez sur ", "Pressez ", false, "xliff"},
      {"tools-mq-sdl12.xlf", tKind::XLIFF, "Checked against the glossary.", "Checked.", false, "xliff"},
      {"tools-ext20.xlf", tKind::XLIFF, "Sluit het.", "Sluit dit.", false, nullptr},
      {"tools-inline14.tmx", tKind::TMX, "le haut", "le sommet", false, "tmx"},
      {"tools-inline14.tmx", tKind::TMX, " or press ", " or hit ", false, "tmx"},
      // TBX-Basic's DCT style with a tool's elements and attributes, its
      // older form without white space, XLIFF 1.2 and TMX 1.4b with their
      // tools' extensions and nested codes (see OtherToolsShapes.h).
      {"shape-tbx2019-basic-dct-tool.tbx", tKind::TBX, "ball valve", "ball cock", true, "tbx"},
      {"shape-tbx2019-basic-dct-tool.tbx", tKind::TBX, " direction only.", " direction.", false, "tbx"},
      {"shape-martif-v2-nowhite-back.tbx", tKind::TBX, "vattenkokare", "vattenkittel", true, "tbx"},
      {"shape-martif-v2-nowhite-back.tbx", tKind::TBX, " to the line.", " to the mark.", false, "tbx"},
      {"shape-own-prefixes-alt-bin12.xlf", tKind::XLIFF, "Fett ", "Halbfett ", false, "xliff"},
      {"shape-own-prefixes-alt-bin12.xlf", tKind::XLIFF, "Alle  ", "All  ", false, "xliff"},
      {"shape-ut-hi-nested14b.tmx", tKind::TMX, "rote", "gelbe", false, "tmx"},
      {"shape-ut-hi-nested14b.tmx", tKind::TMX, "Close  the lid.", "Close  the cover.", false, "tmx"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(f.kind, in, f.before, f.after, f.term, saved));

    std::string expectedText = testsupport::ReadFile(in);
    const size_t at = expectedText.find(f.before);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(std::string::npos, expectedText.find(f.before, at + 1)) << "the text changed stands once in the file";
    expectedText.replace(at, std::string(f.before).size(), f.after);
    const std::string expected = run.dir.file(std::string("expected-") + f.name);
    testsupport::WriteFile(expected, expectedText);
    ExpectSameUnits(f.kind, expected, saved, true);
    const tsReferenceFile a = reader.Read(expected, {}), b = reader.Read(saved, {});
    ASSERT_EQ(a.children.size(), b.children.size()) << testsupport::ReadFile(saved);
    for (size_t i = 0; i < a.children.size(); ++i)
      EXPECT_EQ(a.children[i], b.children[i]) << "child " << i << " of the root";

    if (ttk && f.ttk) {
      const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines(f.ttk, expected);
      ASSERT_GE(want.size(), 2u) << testsupport::TranslateToolkitUnits(f.ttk, expected);
      EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines(f.ttk, saved));
    }

    const std::string text = testsupport::ReadFile(saved);
    ASSERT_EQ(Open(f.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(text, testsupport::ReadFile(SaveAs(std::string("again-") + f.name)));
  }
}

// Where two texts part: the lines of each from the first that differs to
// the last that differs (empty when they are the same), for a failure's
// message.
std::string LinesApart(const std::string& want, const std::string& got) {
  const auto lines = [](const std::string& s) {
    std::vector<std::string> out;
    for (size_t at = 0; at <= s.size();) {
      const size_t end = std::min(s.find('\n', at), s.size());
      out.push_back(s.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  const std::vector<std::string> a = lines(want), b = lines(got);
  size_t head = 0, tail = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  if (head == a.size() && head == b.size()) return std::string();
  std::string out = "from line " + std::to_string(head + 1) + ", the file read:\n";
  for (size_t i = head; i < a.size() - tail; ++i) out += "- " + a[i] + "\n";
  out += "written:\n";
  for (size_t i = head; i < b.size() - tail; ++i) out += "+ " + b[i] + "\n";
  return out;
}

// Files laid out as tools lay them out, each with one text changed: a TMX
// of a CAT tool (two blanks a level, blank lines between groups of units,
// a unit on one line, one indented with tabs, props and notes), TBX in the
// older form indented with tabs (a blank line between two concepts, a
// language set on one line), TBX-Basic in the current form, TBX of both
// forms with a concept indented with tabs among concepts indented with
// blanks, XLIFF 1.2 with a tool's elements (sdl:, okp:) among indentations of two, four and
// eight blanks and tabs, a group and a unit on one line; XLIFF 2.0 with
// notes, groups, original data and two segments in a unit. Saved back, the
// file is the file read but for the changed text, byte for byte: every
// unit's layout, between the units and inside them, stays; translate-
// toolkit reads the units of the file with the change.
TEST_F(InterchangeFidelity, AFilesLayoutComesBackAroundOneEdit) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  const struct {
    const char* name;
    tKind kind;
    const char* before;
    const char* after;
    bool term;
    const char* ttk;
  } files[] = {
      {"layout-cat.tmx", tKind::TMX, "Speichern", "Sichern", false, "tmx"},
      {"layout-cat.tmx", tKind::TMX, "Beenden", "Schlie\xC3\x9F" "en", false, "tmx"},
      {"layout-martif-tabs.tbx", tKind::TBX, "Zinssatz", "Zinsfu\xC3\x9F", true, "tbx"},
      {"layout-martif-tabs.tbx", tKind::TBX, "Konto\xC3\xBC" "berziehung", "\xC3\x9C" "berziehung des Kontos", true,
       "tbx"},
      {"layout-basic3.tbx", tKind::TBX, "cartouche de toner", "cartouche d'encre", true, "tbx"},
      {"layout-tool12.xlf", tKind::XLIFF, "Enregistrer", "Sauvegarder", false, "xliff"},
      {"layout-tool12.xlf", tKind::XLIFF, "cette", "notre", false, "xliff"},
      {"layout-v20.xlf", tKind::XLIFF, "Cancelar", "Anular", false, nullptr},
      {"layout-comments.tbx", tKind::TBX, "Vorsignal", "Vorsignal (Bahn)", true, "tbx"},
      {"layout-comments.tbx", tKind::TBX, "Weiche", "Weiche (Bahn)", true, "tbx"},
      {"layout-comments.tmx", tKind::TMX, "Jetzt speichern", "Sofort speichern", false, "tmx"},
      {"layout-comments.tmx", tKind::TMX, "Schlie\xC3\x9F" "en", "Zumachen", false, "tmx"},
      {"layout-comments12.xlf", tKind::XLIFF, "Copier", "Copie", false, "xliff"},
      {"layout-comments12.xlf", tKind::XLIFF, "Coller", "Collage", false, "xliff"},
      {"layout-comments20.xlf", tKind::XLIFF, "Cancelar", "Anular", false, nullptr},
      {"layout-comments-martif.tbx", tKind::TBX, "beta", "gamma", true, "tbx"},
      {"layout-ntig-martif.tbx", tKind::TBX, "valve", "check valve", true, "tbx"},
      {"layout-added-martif.tbx", tKind::TBX, "casing", "pump casing", true, "tbx"},
      {"layout-added-iso.tbx", tKind::TBX, "Ventil", "Absperrventil", true, "tbx"},
      // And the tools' files of TodaysToolsFilesComeBackWholeAroundOneEdit
      // (a termbase on one line, XLIFF 1.2 and 2.0 with a tool's
      // namespaces, TMX with every inline code), byte for byte.
      {"nows-ntig-martif.tbx", tKind::TBX, "Bremsscheibe", "Bremsscheibe (innenbel\xC3\xBC" "ftet)", true, "tbx"},
      {"nows-ntig-martif.tbx", tKind::TBX, "Part that presses the pads.", "Part that presses the brake pads.", false,
       "tbx"},
      {"tools-mq-sdl12.xlf", tKind::XLIFF, "Appuyez sur ", "Pressez ", false, "xliff"},
      {"tools-mq-sdl12.xlf", tKind::XLIFF, "Checked against the glossary.", "Checked.", false, "xliff"},
      {"tools-ext20.xlf", tKind::XLIFF, "Sluit het.", "Sluit dit.", false, nullptr},
      {"tools-inline14.tmx", tKind::TMX, "le haut", "le sommet", false, "tmx"},
      {"tools-inline14.tmx", tKind::TMX, " or press ", " or hit ", false, "tmx"},
      // TBX-Basic's DCT style with a tool's elements and attributes and its
      // older form without white space (see OtherToolsShapes.h): a term
      // changed on its term line.
      {"shape-tbx2019-basic-dct-tool.tbx", tKind::TBX, "ball valve", "ball cock", true, "tbx"},
      {"shape-martif-v2-nowhite-back.tbx", tKind::TBX, "vattenkokare", "vattenkittel", true, "tbx"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(std::string(f.name) + ": " + f.before);
    const std::string in = FixtureInterchangeFidelity(f.name);
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(f.kind, in, f.before, f.after, f.term, saved));
    std::string expected = testsupport::ReadFile(in);
    const size_t at = expected.find(f.before);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(std::string::npos, expected.find(f.before, at + 1)) << "the text changed stands once in the file";
    expected.replace(at, std::string(f.before).size(), f.after);
    const std::string apart = LinesApart(expected, testsupport::ReadFile(saved));
    EXPECT_TRUE(apart.empty()) << apart;
    // The native file keeps the layout with the document.
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    if (f.kind == tKind::TBX)
      EXPECT_EQ(tGenerateTBX(native), tGenerateTBX(*doc)) << "through the native file";
    else
      EXPECT_EQ(tGenerateTMXXLIFF(native), tGenerateTMXXLIFF(*doc)) << "through the native file";
    if (ttk && f.ttk) ExpectTranslateToolkitUnitsOf(f.ttk, f.name, expected, saved);
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// Files as translation tools write them today, each holding much of what
// its format has: XLIFF 1.2 with phases, a tool's settings in a namespace
// declared on them, a context group, nested groups, a segmented unit with
// an alternative translation of its own origin, quality and codes, counts,
// notes from someone of some priority, an untranslatable unit, a preserved
// one, a tool's namespace declared on a unit, CDATA, ITS issues, a
// bin-unit with a target; XLIFF 1.2 whose namespaces stand on lines of
// their own, one prefix bound again inside an extension and one namespace
// under two prefixes, a default namespace of a tool's settings, an entity
// of its internal subset, references in texts and attributes, a preserved
// group with a unit that is not, CDATA beside text, ph with a sub, bx, ex
// and it; XLIFF 2.1 with its modules (metadata, validation, change
// tracking, matches, a glossary, format style, size restriction declared
// on a unit), notes, original data for pc and ph, sc and ec, a term mark,
// an ignorable between two segments, states and sub-states, canResegment;
// TMX 1.4b with a header's props, note and ude with its maps, a unit's
// usage attributes, props and notes, bpt, ept, ph, it and hi with a sub in
// a ph inside hi, ut, o-tmf and segtype, languages in mixed case and a
// variant in a language no other unit has; and the shapes of every inline
// code, group, note and header element of TMX 1.4b, XLIFF 1.2 and 2.0 and
// both TBX forms (tests/import/OtherToolsShapes.h, its last ones; a
// back matter is kept as written, no text of it edited here). Saved unedited, each comes back
// byte for byte but for what every XML reader reads as the same (listed
// per file: docs/interchange.md); with one target changed, as that change
// alone, and translate-toolkit reads the units of the file with the change.
TEST_F(InterchangeFidelity, TodaysToolsFilesComeBackByteForByteAroundAChangedTarget) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  using tReplaced = std::vector<std::pair<const char*, const char*>>;
  using tReplaced = std::vector<std::pair<const char*, const char*>>;
  // Files that spell a character both as a reference and as it is ("&#169;"
  // and "\xC2\xA9"), or in two spellings ("&#x1F600;", "&#128512;"), give
  // values in both quotes or lay a tag out otherwise ("x1:k=\"1\" >"):
  // each text and tag comes back as the file spelt it.
  const tReplaced references, namespaces;
  const struct {
    const char* name;
    tKind kind;
    const char* before;  // a target's text, as the file holds it once
    const char* after;
    const tReplaced& normalized;  // what the writer writes otherwise, in the file's order
    const char* ttk;
  } files[] = {
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, "Zeile eins\n\tEinger\xC3\xBC" "ckt  mit Tab",
       "Zeile 1\n\tEinger\xC3\xBC" "ckt  mit Tab", references, "xliff"},
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, "Datei", "Akte", references, "xliff"},
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, "Verwenden Sie <b> & <i>", "Nutzen Sie <b> & <i>", references,
       "xliff"},
      {"shape-namespaces12.xlf", tKind::XLIFF, "  twee  spaties  ", "  drie  spaties  ", namespaces, "xliff"},
      {"shape-namespaces12.xlf", tKind::XLIFF, "Gemengd ", "Gemixt ", namespaces, "xliff"},
      {"shape-namespaces12.xlf", tKind::XLIFF, "Linktekst", "Koppeling", namespaces, "xliff"},
      {"shape-namespaces12.xlf", tKind::XLIFF, "Tab\ten regel", "Tab\ten lijn", namespaces, "xliff"},
      {"shape-module-lines21.xlf", tKind::XLIFF, "la suite", "plus", {}, nullptr},
      {"shape-module-lines21.xlf", tKind::XLIFF, "notre ", "le ", {}, nullptr},
      {"shape-usage-codes14b.tmx", tKind::TMX, "Hinweise", "Notizen", {}, "tmx"},
      {"shape-usage-codes14b.tmx", tKind::TMX, "http://example.org/hilfe", "https://example.org/hilfe", {}, "tmx"},
      {"shape-usage-codes14b.tmx", tKind::TMX, "Pressione Enter e aguarde um segundo.", "Prima Enter e aguarde um segundo.", {},
       "tmx"},
      // The older TBX on one line (ntig, termGrp, descripGrp, transacGrp,
      // a term's components), with a byte order mark and terms and texts
      // beyond the BMP.
      {"shape-martif-ntig-nowhite.tbx", tKind::TBX, "A device that forwards data packets between networks.",
       "A device that routes data packets between networks.", {}, "tbx"},
      {"shape-martif-ntig-nowhite.tbx", tKind::TBX, "A matrix named with the script letter \xF0\x9D\x92\x9C.",
       "A matrix named with the script letter \xF0\x9D\x92\x9C (A).", {}, "tbx"},
      {"shape-martif-ntig-nowhite.tbx", tKind::TBX, " drops the packet.", " discards the packet.", {}, "tbx"},
      // XLIFF 1.2 with Windows line ends and a tool's elements and
      // attributes in namespaces of their own; g, x, ph, mrk, bx and ex.
      {"shape-extensions12-crlf.xlf", tKind::XLIFF, "Termin\xC3\xA9", "Fini", {}, "xliff"},
      {"shape-extensions12-crlf.xlf", tKind::XLIFF, " maintenant.", " tout de suite.", {}, "xliff"},
      {"shape-extensions12-crlf.xlf", tKind::XLIFF, " modifications.", " les modifications.", {}, "xliff"},
      // XLIFF 2.0 with a byte order mark, matches, a tool's elements; pc,
      // ph with an empty equiv, mrk around a character beyond the BMP,
      // sc and ec.
      {"shape-extensions20-bom.xlf", tKind::XLIFF, " \xE3\x82\x92\xE4\xBB\x8A\xE9\x96\x8B\xE3\x81\x8F",
       " \xE3\x82\x92\xE9\x96\x8B\xE3\x81\x8F", {}, nullptr},
      {"shape-extensions20-bom.xlf", tKind::XLIFF, "\xE5\xAD\x97\xE5\xBD\xA2", "\xE6\x96\x87\xE5\xAD\x97", {},
       nullptr},
      // TMX 1.4b with a byte order mark and Windows line ends: bpt, ept,
      // ph, hi and it, a character beyond the BMP.
      {"shape-inline14b-bom-crlf.tmx", tKind::TMX, "au\xC3\x9F" "erhalb des Bereichs", "zu gro\xC3\x9F", {}, "tmx"},
      {"shape-inline14b-bom-crlf.tmx", tKind::TMX, "Weiterlesen", "Mehr lesen", {}, "tmx"},
      {"shape-inline14b-bom-crlf.tmx", tKind::TMX, ", um fortzufahren.", " zum Fortfahren.", {}, "tmx"},
      // Current TBX (TBX-Basic) indented with tabs, a schema instruction, a
      // note with a carriage return written "&#xD;".
      {"shape-basic3-tabs.tbx", tKind::TBX, "A device that forwards packets.", "A device that routes packets.", {}, "tbx"},
      // XLIFF 1.2 with a preserved unit holding a carriage return as a
      // reference and a tab, g around mrk, a sub in a ph, a tool's empty
      // element with a line feed and a character beyond the BMP in a
      // value, a tool's element in a default namespace of its own.
      {"shape-preserved-sub12.xlf", tKind::XLIFF, " potem ", " nast\xC4\x99pnie ", {}, "xliff"},
      {"shape-preserved-sub12.xlf", tKind::XLIFF, "Wykres", "Diagram", {}, "xliff"},
      // TMX with every value in single quotes, a sub in a bpt, ut, a
      // preserved variant with a tab and quotes written as entities.
      {"shape-single-quotes-ut.tmx", tKind::TMX, "ici", "l\xC3\xA0", {}, "tmx"},
      {"shape-single-quotes-ut.tmx", tKind::TMX, "maintenant", "tout de suite", {}, "tmx"},
      // TMX whose segments write a carriage return "&#xD;" before a line
      // end, with an empty prop written with its end tag, a line feed as a
      // reference in a value, a CDATA note and a comment in a segment.
      {"shape-cr-references14.tmx", tKind::TMX, "Ein Kommentar", "Ein Hinweis", {}, "tmx"},
      // TMX that writes a greater-than sign as it is, in texts and a value.
      {"shape-greater-than14.tmx", tKind::TMX, "Fertig", "Erledigt", {}, "tmx"},
      {"shape-greater-than14.tmx", tKind::TMX, "Men\xC3\xBC > Speichern", "Men\xC3\xBC > Sichern", {}, "tmx"},
      // XLIFF 1.2 behind a DOCTYPE with a tool's attributes on units and
      // codes: a text in CDATA, texts in and beside g and x, a preserved
      // target beside bx/ex, ph, an instruction and a comment.
      {"shape-inline-doctype12.xlf", tKind::XLIFF, "Clique em ", "Clique no ", {}, "xliff"},
      {"shape-inline-doctype12.xlf", tKind::XLIFF, "Salvar", "Gravar", {}, "xliff"},
      {"shape-inline-doctype12.xlf", tKind::XLIFF, " o arquivo.", " o ficheiro.", {}, "xliff"},
      {"shape-inline-doctype12.xlf", tKind::XLIFF, "Abrir arquivos ", "Abra os arquivos ", {}, "xliff"},
      // TMX behind a DOCTYPE with tools' attributes: beside it, between ut
      // and ph, in nested hi.
      {"shape-tool-doctype14.tmx", tKind::TMX, "continuar", "prosseguir", {}, "tmx"},
      {"shape-tool-doctype14.tmx", tKind::TMX, " \xE9\xA0\x81\xEF\xBC\x8C\xE5\x85\xB1 ",
       " \xE9\xA0\x81\xEF\xBC\x8C\xE7\xB8\xBD\xE5\x85\xB1 ", {}, "tmx"},
      {"shape-tool-doctype14.tmx", tKind::TMX, "Veja ", "Consulte ", {}, "tmx"},
      // TBX in both forms: texts beside hi and foreign.
      {"shape-fields-regions-martif.tbx", tKind::TBX, "A command that keeps a ", "A command that stores a ", {}, "tbx"},
      {"shape-fields-regions-martif.tbx", tKind::TBX, " in Portugal.", " em Portugal.", {}, "tbx"},
      {"shape-fields-regions-dca.tbx", tKind::TBX, "Also ", "Or ", {}, "tbx"},
      {"shape-fields-regions-dca.tbx", tKind::TBX, "; see ", ", see ", {}, "tbx"},
      // A note's text before a comment that stands after its hi.
      {"shape-fields-regions-martif.tbx", tKind::TBX, "See ", "Read ", {}, "tbx"},
      {"shape-fields-regions-dca.tbx", tKind::TBX, "Read ", "See ", {}, "tbx"},
      // XLIFF 1.2 with a tool's attributes on g and alt-trans, ITS on a
      // ph, a tab as a reference after it, protected marks, bx/ex, CDATA
      // split around "]]>" inside g, a target in zh-Hant-TW: texts in g
      // before x, after ph, between bx and ex.
      {"shape-inline-extensions12.xlf", tKind::XLIFF, "\xE7\xB2\x97\xE9\xAB\x94 ", "\xE7\xB2\x97 ", {}, "xliff"},
      {"shape-inline-extensions12.xlf", tKind::XLIFF, "\t\xE5\xAE\x9A\xE4\xBD\x8D\xE3\x80\x82",
       "\t\xE5\xAE\x9A\xE4\xBD\x8D\xE5\xAD\x97\xE5\x85\x83\xE3\x80\x82", {}, "xliff"},
      {"shape-inline-extensions12.xlf", tKind::XLIFF, "\xE8\xAA\xAA\xE6\x98\x8E", "\xE6\xB3\xA8\xE6\x84\x8F", {},
       "xliff"},
      // TMX: a preserved variant with a line break and a tab, a sub in a ph
      // holding hi, it and ut, an empty segment, es-419 and sr-Latn-RS.
      {"shape-preserve-sub14.tmx", tKind::TMX, "Red jedan\n\tRed dva ", "Red 1\n\tRed dva ", {}, "tmx"},
      {"shape-preserve-sub14.tmx", tKind::TMX, "aqu\xC3\xAD", "ac\xC3\xA1", {}, "tmx"},
      // The older TBX with ntig: texts beside foreign and hi in a grouped
      // context, a term holding hi.
      {"shape-ref-foreign-ntig.tbx", tKind::TBX, " \xC3\xA9 salvo ", " ser\xC3\xA1 salvo ", {}, "tbx"},
      {"shape-ref-foreign-ntig.tbx", tKind::TBX, "automaticamente", "sozinho", {}, "tbx"},
      // TMX 1.4b of every inline code, three languages in a unit, srclang
      // "*all*", o-encoding, props and notes at every level, a character
      // beyond the BMP as a reference and a "<" in a segment.
      {"shape-all-inline14b.tmx", tKind::TMX, "Hinweis: ", "Achtung: ", {}, "tmx"},
      {"shape-all-inline14b.tmx", tKind::TMX, "D\xC3\xA9marrer", "Lancer", {}, "tmx"},
      {"shape-all-inline14b.tmx", tKind::TMX, "Gefahr", "Risiko", {}, "tmx"},
      {"shape-all-inline14b.tmx", tKind::TMX, "erreurs", "fautes", {}, "tmx"},
      {"shape-all-inline14b.tmx", tKind::TMX, "Beispiel GmbH", "Muster GmbH", {}, "tmx"},
      // XLIFF 1.2: nested groups of a restype, a skeleton, phases, a tool,
      // alternative translations, segmented units, notes of each kind,
      // translate="no", context and count groups, a bin-unit.
      {"shape-groups-skl12.xlf", tKind::XLIFF, "OK e chiudi", "OK e esci", {}, "xliff"},
      {"shape-groups-skl12.xlf", tKind::XLIFF, " come...", " con nome...", {}, "xliff"},
      {"shape-groups-skl12.xlf", tKind::XLIFF, "Accelerator on the A.", "Accelerator on the p.", {}, "xliff"},
      // XLIFF 2.0: nested groups, notes at file, group and unit level,
      // originalData, pc, ph, mrk, an ignorable, a preserved segment.
      {"shape-groups-notes20.xlf", tKind::XLIFF, "instellingen", "-instellingen", {}, nullptr},
      {"shape-groups-notes20.xlf", tKind::XLIFF, "Tab:\ten  twee spaties", "Tab:\ten  drie spaties", {}, nullptr},
      {"shape-groups-notes20.xlf", tKind::XLIFF, "Max. 30 characters", "Max. 25 characters", {}, nullptr},
      // Current TBX-Basic, DCA and DCT, with a header's encoding and
      // revision descriptions, transactions, notes and links.
      {"shape-tbx2019-header-dca.tbx", tKind::TBX, "Checked with the ward in Mombasa", "Checked in Mombasa", {}, "tbx"},
      {"shape-tbx2019-header-dca.tbx", tKind::TBX, " to 5 mL/h.", " to 4 mL/h.", {}, "tbx"},
      {"shape-tbx2019-header-dct.tbx", tKind::TBX, "Set the ", "Put the ", {}, "tbx"},
      {"shape-tbx2019-header-dct.tbx", tKind::TBX, "Device sheet", "Data sheet", {}, "tbx"},
      // TBX-Basic in the older form: ref, xref, admin, transactions, hi in
      // notes, a term's components, a back matter.
      {"shape-basic2-termcomp.tbx", tKind::TBX, "Compound of ", "A compound of ", {}, "tbx"},
      {"shape-basic2-termcomp.tbx", tKind::TBX, "Bremse", "bremse", {}, "tbx"},
      {"shape-basic2-termcomp.tbx", tKind::TBX, " every 20 000 km.", " every 15 000 km.", {}, "tbx"},
      {"shape-codes-empty14b.tmx", tKind::TMX, "Deux", "Zwei", {}, "tmx"},
      {"shape-attributes-files12.xlf", tKind::XLIFF, "Deuxi\xC3\xA8me", "Seconde", {}, "xliff"},
      {"shape-groups-itemset-martif.tbx", tKind::TBX, "dn", "dnn", {}, "tbx"},
      // XLIFF 1.2: ph, bpt and ept whose codes are CDATA sections, a
      // comment in a sub, a source wholly in CDATA and a target beside it.
      {"shape-cdata-codes12.xlf", tKind::XLIFF, " Text", " Beschreibung", {}, "xliff"},
      {"shape-cdata-codes12.xlf", tKind::XLIFF, "jetzt ", "sofort ", {}, "xliff"},
      {"shape-cdata-codes12.xlf", tKind::XLIFF, " (gleich)", " (sofort)", {}, "xliff"},
      // XLIFF 2.0: a mark from sm to em across two segments, cp in a
      // source and in originalData, the text's directions, an isolated sc.
      {"shape-spans-cp20.xlf", tKind::XLIFF, "\xD8\xA8\xD8\xAF\xD8\xA7\xD9\x8A\xD8\xA9", "\xD8\xA8\xD8\xAF\xD8\xA1", {}, nullptr},
      // TBX-Basic's older form on one line behind its declaration and
      // DOCTYPE, without a line end at its end: a concept of twelve
      // languages, grouped definitions, transactions, notes, ref and xref,
      // hi in term notes, a back matter.
      {"shape-basic2-nowhite-langs.tbx", tKind::TBX, "Box of corrugated board.", "Box of corrugated fibreboard.", {}, "tbx"},
      {"shape-basic2-nowhite-langs.tbx", tKind::TBX, "Use in US English too.", "Use in US English as well.", {}, "tbx"},
      {"shape-basic2-nowhite-langs.tbx", tKind::TBX, " size before approving.", " size before you approve.", {}, "tbx"},
      {"shape-basic2-nowhite-langs.tbx", tKind::TBX, "Menu ", "Main menu ", {}, "tbx"},
      // Current TBX-Min in the DCA style and TBX-Core, each named by the
      // root's type.
      {"shape-tbx2019-min-dca.tbx", tKind::TBX, "Not \"bill\" in contracts.", "Not \"bill\" in a contract.", {}, "tbx"},
      {"shape-tbx2019-core-dialect.tbx", tKind::TBX, "Umgangssprachlich", "Umgangssprachlich, veraltet", {}, "tbx"},
      // TMX 1.4b of four datatypes: a header of every attribute with a note,
      // props and a ude, bpt/ept, it, ph with a sub, hi, doubled blanks, a
      // tab, quotes.
      {"shape-datatypes14b.tmx", tKind::TMX, "Fortsetzung", "Weiter", {}, "tmx"},
      {"shape-datatypes14b.tmx", tKind::TMX, "Strg+S", "Strg + S", {}, "tmx"},
      {"shape-datatypes14b.tmx", tKind::TMX, "Reviewed.", "Checked.", {}, "tmx"},
      {"shape-datatypes14b.tmx", tKind::TMX, " to keep  your changes.", " to keep  all changes.", {}, "tmx"},
      // XLIFF 1.2: nested groups, a tool's namespace on elements and
      // attributes, alt-trans, mrk of two types, g, x, bx/ex, ph, a
      // preserved unit, states and qualifiers, context groups, a bin-unit.
      {"shape-groups-ext12.xlf", tKind::XLIFF, " les fichiers", " les documents", {}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, "Ligne un\n\tindent\xC3\xA9" "e  ", "Ligne 1\n\tindent\xC3\xA9" "e  ", {},
       "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, "barre d'outils", "barre des outils", {}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, "le fichier", "le document", {}, "xliff"},
      // XLIFF 2.0 with an inline skeleton, the metadata and glossary
      // modules, notes, originalData, pc, ph, sc/ec, mrk, an ignorable and
      // a preserved segment.
      {"shape-modules-skl20.xlf", tKind::XLIFF, "Qui\xC3\xA9nes somos", "Sobre nosotros", {}, nullptr},
      {"shape-modules-skl20.xlf", tKind::XLIFF, "negrita", "negritas", {}, nullptr},
      {"shape-modules-skl20.xlf", tKind::XLIFF, "Dos  espacios\ty un tab", "Dos  espacios\ty un tabulador", {}, nullptr},
      {"shape-modules-skl20.xlf", tKind::XLIFF, "Heading of the second section.", "Heading of section two.", {}, nullptr},
      {"shape-tbx2019-basic-dct-tool.tbx", tKind::TBX, " direction only.", " direction.", {}, "tbx"},
      {"shape-tbx2019-basic-dct-tool.tbx", tKind::TBX, " after the pump.", " behind the pump.", {}, "tbx"},
      {"shape-martif-v2-nowhite-back.tbx", tKind::TBX, " to the line.", " to the mark.", {}, "tbx"},
      {"shape-own-prefixes-alt-bin12.xlf", tKind::XLIFF, "Fett ", "Halbfett ", {}, "xliff"},
      {"shape-own-prefixes-alt-bin12.xlf", tKind::XLIFF, "Alle  ", "All  ", {}, "xliff"},
      {"shape-ut-hi-nested14b.tmx", tKind::TMX, "rote", "gelbe", {}, "tmx"},
      {"shape-ut-hi-nested14b.tmx", tKind::TMX, "Close  the lid.", "Close  the cover.", {}, "tmx"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(std::string(f.name) + ": " + f.before);
    const std::string in = FixtureInterchangeFidelity(f.name);
    std::string expected = testsupport::ReadFile(in);
    for (const auto& r : f.normalized) {
      const std::string from = r.first, to = r.second;
      ASSERT_NE(std::string::npos, expected.find(from)) << from;
      for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
        expected.replace(at, from.size(), to);
    }
    ASSERT_NO_FATAL_FAILURE(OpenWhole(f.kind, in));
    EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
    const std::string apart = LinesApart(expected, testsupport::ReadFile(SaveClean(std::string("plain-") + f.name)));
    EXPECT_TRUE(apart.empty()) << "saved unedited, " << apart;

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(f.kind, in, f.before, f.after, false, saved));
    std::string before = f.before, after = f.after;
    // A file that always writes a tab as a reference has the edited text's
    // tabs written so too.
    if (expected.find(before) == std::string::npos) {
      before = Replaced(before, "\t", "&#9;");
      after = Replaced(after, "\t", "&#9;");
    }
    const size_t at = expected.find(before);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(std::string::npos, expected.find(before, at + 1)) << "the text changed stands once in the file";
    expected.replace(at, before.size(), after);
    const std::string edited = LinesApart(expected, testsupport::ReadFile(saved));
    EXPECT_TRUE(edited.empty()) << "one target changed, " << edited;
    if (ttk && f.ttk) ExpectTranslateToolkitUnitsOf(f.ttk, f.name, expected, saved);
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A term changed on its term line in a TBX file of another tool (a
// concept of twelve languages in the older form, on one line; TBX-Min and
// TBX-Core in the current form) is the one change of the saved file: the
// term of the ninth and the last language sets, of a set of two terms and
// of a set of one, every other byte as the file had it; translate-toolkit
// reads the file meant.
TEST_F(InterchangeFidelity, ATermChangedInAConceptOfManyLanguagesIsTheFilesOneChange) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } edits[] = {
      {"shape-basic2-nowhite-langs.tbx", "\xD0\xB3\xD0\xBE\xD1\x84\xD1\x80\xD0\xBE\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB1",
       "\xD0\xB3\xD0\xBE\xD1\x84\xD1\x80\xD0\xBE\xD1\x8F\xD1\x89\xD0\xB8\xD0\xBA"},
      {"shape-basic2-nowhite-langs.tbx", "\xE7\x93\xA6\xE6\xA5\x9E\xE7\xBA\xB8\xE7\xAE\xB1", "\xE7\xBA\xB8\xE7\xAE\xB1"},
      {"shape-basic2-nowhite-langs.tbx", "cardboard box", "carton box"},
      {"shape-tbx2019-min-dca.tbx", "Rechnung", "Faktura"},
      {"shape-tbx2019-min-dca.tbx", "bill", "check"},
      {"shape-tbx2019-core-dialect.tbx", "Schraubenzieher", "Schraubendreher (alt)"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(std::string(e.name) + ": " + e.before);
    const std::string in = FixtureInterchangeFidelity(e.name);
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(tKind::TBX, in, e.before, e.after, true, saved));
    std::string expected = testsupport::ReadFile(in);
    const std::string term = std::string("<term>") + e.before + "</term>";
    ASSERT_EQ(1u, Count(expected, term));
    expected = Replaced(expected, term, std::string("<term>") + e.after + "</term>");
    EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(saved)));
    if (ttk) ExpectTranslateToolkitUnitsOf("tbx", e.name, expected, saved);
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// The element of the name below n (itself too) whose attribute has the
// value given, or whose term line's term it is; null where none.
tcNode* ElementWith(tcNode* n, const std::wstring& name, const std::wstring& attribute, const std::wstring& value) {
  if (n->IsElementNode() && n->GetElementName() == name && n->GetAttributeSByName(attribute) == value) return n;
  for (tcNode* c : n->GetChildren())
    if (tcNode* found = ElementWith(c, name, attribute, value)) return found;
  return nullptr;
}

// The name of the element type of doc's concepts.
const wchar_t* ConceptElement(tcDocument& doc) {
  static std::wstring name;
  name = doc.GetSection(0)->GetEntry(0)->GetElementName();
  return name.c_str();
}

// A new element with a text, as a script or the tree's add menu makes one.
tcNode* NewElement(tcDocument& doc, const wchar_t* name, const wchar_t* xml) {
  tcElement* e = doc.GetDTD()->FindElementByName(name);
  EXPECT_NE(nullptr, e) << tToUTF8(name);
  tcNode* n = e ? doc.AllocateElement(e, true, false) : nullptr;
  if (n && xml) EXPECT_EQ(0, n->ParseXML(xml, &doc, 0, nullptr));
  return n;
}

// A TMX variant of the language with its segment.
tcNode* NewVariant(tcDocument& doc, const wchar_t* lang, const wchar_t* seg) {
  tcNode* tuv = NewElement(doc, L"tuv", nullptr);
  tuv->SetAttributeSByName(L"xml:lang", lang);
  tuv->AddChildLast(NewElement(doc, L"seg", seg));
  return tuv;
}

// A new element of a TBX term with its type (a termNote, a descrip).
tcNode* TypedElement(tcDocument& doc, const wchar_t* name, const wchar_t* type, const wchar_t* text) {
  tcNode* n = NewElement(doc, name, text);
  if (n) n->SetAttributeSByName(L"type", type);
  return n;
}

// child added to the element of the name whose attribute has the value
// given, as the tree's add menu adds it.
// (below in where given).
void AddTo(tcDocument& d, const wchar_t* name, const wchar_t* attribute, const wchar_t* value, tcNode* child,
           tcNode* in = nullptr) {
  tcNode* parent = ElementWith(in ? in : d.GetDocumentRoot(), name, attribute, value);
  ASSERT_NE(nullptr, parent) << tToUTF8(value);
  parent->AddChildOrdered(child);
  tNodeModified(&d, parent, true, true);
}

// child added to the element of the name in the term line (of the
// language lang) of term, as the tree's add menu adds it.
void AddBelowTerm(tcDocument& d, const wchar_t* lang, const wchar_t* term, const wchar_t* name, tcNode* child) {
  tcNode* line = ElementWith(d.GetDocumentRoot(), lang, L"Term", term);
  ASSERT_NE(nullptr, line) << tToUTF8(term);
  AddTo(d, name, L"id", L"", child, line);
}

// Elements added to laid-out files after they were read (a variant of a
// memory's unit and a new unit after the last, a second note of an XLIFF
// unit, a term note of a TBX term) are written indented as their siblings
// of the same type are, one line each, the file's other lines as they were.
// In a unit laid out otherwise than the file's first (tabs among blanks, a
// language set on one line), so is a field of a TBX concept, of a language
// set, of an ntig or its termGrp: like the field before it, else like what
// follows the fields there.
TEST_F(InterchangeFidelity, AnElementAddedSinceIsIndentedLikeItsSiblings) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  const struct {
    const char* name;
    tKind kind;
    std::function<void(tcDocument&)> add;
    const char* after;  // the file's text after which the added lines go
    const char* lines;
  } cases[] = {
      {"layout-cat.tmx", tKind::TMX,
       [](tcDocument& d) { AddTo(d, L"tu", L"tuid", L"2", NewVariant(d, L"fr-FR", L"Enregistrer")); },
       "<seg>Speichern</seg>\n      </tuv>",
       "\n      <tuv xml:lang=\"fr-FR\">\n        <seg>Enregistrer</seg>\n      </tuv>"},
      {"layout-cat.tmx", tKind::TMX,
       [](tcDocument& d) {
         tcNode* body = ElementWith(d.GetDocumentRoot(), L"body", L"id", L"");
         ASSERT_NE(nullptr, body);
         tcNode* tu = NewElement(d, L"tu", nullptr);
         tu->SetAttributeSByName(L"tuid", L"7");
         tu->AddChildLast(NewVariant(d, L"en-US", L"Print"));
         body->AddChildLast(tu);
         tNodeModified(&d, body, true, true);
       },
       "<seg>Hilfe</seg></tuv></tu>",
       "\n    <tu tuid=\"7\">\n      <tuv xml:lang=\"en-US\">\n        <seg>Print</seg>\n      </tuv>\n    </tu>"},
      {"layout-tool12.xlf", tKind::XLIFF,
       [](tcDocument& d) { AddTo(d, L"trans-unit", L"id", L"2", NewElement(d, L"note", L"Menu item.")); },
       "<note from=\"dev\">Keep it short.</note>", "\n          <note>Menu item.</note>"},
      {"layout-martif-tabs.tbx", tKind::TBX,
       [](tcDocument& d) {
         AddBelowTerm(d, L"en", L"account", L"tig", TypedElement(d, L"termNote", L"partOfSpeech", L"noun"));
       },
       "<term>account</term>", "\n\t\t\t\t\t\t<termNote type=\"partOfSpeech\">noun</termNote>"},
      // A unit indented with tabs among units indented with blanks: what
      // is added to it takes its tabs.
      {"layout-comments.tmx", tKind::TMX,
       [](tcDocument& d) { AddTo(d, L"tu", L"tuid", L"2", NewVariant(d, L"fr-FR", L"Enregistrer")); },
       "<seg>Jetzt speichern</seg>\n\t</tuv>", "\n\t<tuv xml:lang=\"fr-FR\">\n\t\t<seg>Enregistrer</seg>\n\t</tuv>"},
      {"layout-comments12.xlf", tKind::XLIFF,
       [](tcDocument& d) { AddTo(d, L"trans-unit", L"id", L"2", NewElement(d, L"note", L"Short.")); },
       "<note>Menu item.</note>", "\n\t<note>Short.</note>"},
      {"layout-comments.tbx", tKind::TBX,
       [](tcDocument& d) {
         AddBelowTerm(d, L"en", L"distant signal", L"termSec", TypedElement(d, L"termNote", L"partOfSpeech", L"noun"));
       },
       "<term>distant signal</term>", "\n\t\t\t<termNote type=\"partOfSpeech\">noun</termNote>"},
      // Outside the term groups of that concept too: a note of the concept
      // (which has no other field), a field of a language set.
      {"layout-comments.tbx", tKind::TBX,
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"r2", NewElement(d, L"note", L"signals")); },
       "<conceptEntry id=\"r2\">", "\n\t<note>signals</note>"},
      {"layout-comments.tbx", tKind::TBX,
       [](tcDocument& d) { AddTo(d, L"en", L"Term", L"distant signal", NewElement(d, L"note", L"signals")); },
       "<conceptEntry id=\"r2\">\n\t<langSec xml:lang=\"en\">", "\n\t\t<note>signals</note>"},
      // The older form's term groups: a field in an ntig's termGrp and one
      // after it in the ntig, a concept's field after another; and a
      // language set written on one line keeps its line.
      {"layout-ntig-martif.tbx", tKind::TBX,
       [](tcDocument& d) {
         AddBelowTerm(d, L"en", L"casing", L"termGrp", TypedElement(d, L"termNote", L"partOfSpeech", L"noun"));
       },
       "<term>casing</term>", "\n\t\t\t\t<termNote type=\"partOfSpeech\">noun</termNote>"},
      {"layout-ntig-martif.tbx", tKind::TBX,
       [](tcDocument& d) {
         AddBelowTerm(d, L"en", L"casing", L"ntig", TypedElement(d, L"admin", L"source", L"catalogue"));
       },
       "<term>casing</term>\n\t\t\t</termGrp>", "\n\t\t\t<admin type=\"source\">catalogue</admin>"},
      {"layout-ntig-martif.tbx", tKind::TBX,
       [](tcDocument& d) {
         AddTo(d, ConceptElement(d), L"id", L"p2", TypedElement(d, L"descrip", L"subjectField", L"Pumps"));
       },
       "\t<descrip type=\"subjectField\">Hydraulics</descrip>", "\n\t<descrip type=\"subjectField\">Pumps</descrip>"},
      // A field after the last of a term group laid out a line each, where
      // the file's other group of that type stands on one line: on a line
      // of its own, the group's end as it was (a file with Windows line
      // ends, and one without).
      {"shape-dct-namespaces.tbx", tKind::TBX,
       [](tcDocument& d) {
         AddBelowTerm(d, L"de", L"Bremsscheibe", L"termSec", NewElement(d, L"note", L"Vorne und hinten"));
       },
       "<basic:responsibility>kl</basic:responsibility></transacGrp>", "\r\n            <note>Vorne und hinten</note>"},
      {"shape-fields-regions-dca.tbx", tKind::TBX,
       [](tcDocument& d) { AddBelowTerm(d, L"en-US", L"save", L"termSec", NewElement(d, L"note", L"a verb")); },
       "<date>2024-02-10</date></transacGrp>", "\n      <note>a verb</note>"},
      {"layout-martif-tabs.tbx", tKind::TBX,
       [](tcDocument& d) { AddTo(d, L"de", L"Term", L"Zinssatz", NewElement(d, L"note", L"rate")); },
       "The interest rate rose.</descrip>\n\t\t\t\t\t</tig>\n\t\t\t\t</langSet>\n\t\t\t\t<langSet xml:lang=\"de\">",
       "<note>rate</note>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.after);
    const std::string in = FixtureInterchangeFidelity(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    ASSERT_NO_FATAL_FAILURE(c.add(*doc));
    const std::string saved = SaveClean(std::string("added-") + c.name);
    std::string expected = testsupport::ReadFile(in);
    const size_t at = expected.find(c.after);
    ASSERT_NE(std::string::npos, at);
    expected.insert(at + std::string(c.after).size(), c.lines);
    const std::string apart = LinesApart(expected, testsupport::ReadFile(saved));
    EXPECT_TRUE(apart.empty()) << apart;
    // Another tool reads the file written as the file expected.
    if (ttk) {
      const char* kind = c.kind == tKind::TBX ? "tbx" : c.kind == tKind::TMX ? "tmx" : "xliff";
      const std::string want = run.dir.file(std::string("expected-added-") + c.name);
      testsupport::WriteFile(want, expected);
      const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines(kind, want);
      ASSERT_GE(units.size(), 2u) << testsupport::TranslateToolkitUnits(kind, want);
      EXPECT_EQ(units, testsupport::TranslateToolkitUnitLines(kind, saved));
    }
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// The file with no white space between its tags (as a vendor's export
// writes it on one line).
std::string WithoutLayout(const std::string& xml) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] == '>') {
      size_t next = xml.find_first_not_of(" \t\r\n", i + 1);
      if (next != std::string::npos && xml[next] == '<') {
        out += '>';
        i = next - 1;
        continue;
      }
    }
    out += xml[i];
  }
  return out;
}

// A term line of the language with its term, as the user adds one to a
// concept (a language set of its own, or a synonym in the language's set).
tcNode* NewTermLine(tcDocument& doc, const wchar_t* lang, const wchar_t* term) {
  tcNode* line = NewElement(doc, lang, nullptr);
  if (line) line->SetAttributeSByName(L"Term", term);
  return line;
}

// The ways a user copies a node of a concept (from) into another (to):
// the tree's copy and paste (a copy of the node in the document), a
// script's CloneTree (a new node of its type under to, the node cloned
// onto it), a compare's merge of a child (the same from the other side, a
// document of its own).
enum class tCopy { Paste, Script, Compare };
void CopyInto(tcDocument& d, tCopy how, tcNode* from, tcNode* to, tcDocument* source = nullptr) {
  ASSERT_NE(nullptr, from);
  ASSERT_NE(nullptr, to);
  tcCloneContext ctx;
  ctx.pTargetDoc = &d;
  ctx.pSourceDoc = source ? source : &d;
  tcNode* copy = nullptr;
  if (how == tCopy::Paste) {
    copy = from->CloneTree(ctx);
    ASSERT_NE(nullptr, copy);
    to->AddChildOrdered(copy);
  } else {
    copy = d.AllocateElement(d.GetDTD()->FindElementByName(from->GetElement()->GetName()), true, false);
    ASSERT_NE(nullptr, copy);
    to->AddChildOrdered(copy);
    if (how == tCopy::Compare) {
      ctx.bOverwriteAttributes = true;
      ctx.bSkipDuplicates = false;
    }
    copy->CloneTreeFrom(from, ctx);
  }
  tNodeModified(&d, copy, true, true);
}
// The concept of the id in doc, and the node of the name whose attribute
// has the value in it.
tcNode* Concept(tcDocument& doc, const wchar_t* id) {
  return ElementWith(doc.GetDocumentRoot(), ConceptElement(doc), L"id", id);
}
tcNode* InConcept(tcDocument& doc, const wchar_t* concept, const wchar_t* name, const wchar_t* attribute,
                  const wchar_t* value) {
  tcNode* entry = Concept(doc, concept);
  return entry ? ElementWith(entry, name, attribute, value) : nullptr;
}

// In TBX files whose concepts are laid out otherwise than the first (one
// indented with tabs among concepts indented with blanks, without the
// field the first has before its first language set), in both forms,
// indented and written without white space: a field added first to a
// concept or to a language set is laid out like what stands after it in
// that concept, the language set after it as it stood; a language the
// user adds to a concept, and a synonym added to a language set, are laid
// out like the language sets and term groups beside them in that concept,
// each element on its line, a language set where it was put among the
// concept's (the termbase's language order); in a file without white
// space, without any.
// So is a language set, a term group or a field copied from a concept laid
// out otherwise, by each way a user copies one, inside too.
TEST_F(InterchangeFidelity, AnElementAddedToAConceptIsLaidOutLikeThatConcept) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  // q1's French set copied into q2, each way: where the termbase's
  // language order puts it there, after q2's English set, before German.
  const char* const afterQ2 = "<term>casing</term>\n\t\t\t</termGrp>\n\t\t</ntig>\n\t</langSet>";
  const char* const frInQ2 = "\n\t<langSet xml:lang=\"fr\">\n\t\t<ntig>\n\t\t\t<termGrp>\n\t\t\t\t<term>roue</term>"
                             "\n\t\t\t</termGrp>\n\t\t</ntig>\n\t</langSet>";
  const struct {
    const char* name;
    std::function<void(tcDocument&)> add;
    const char* after;  // the file's text after which the added lines go
    const char* lines;
  } cases[] = {
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         AddTo(d, ConceptElement(d), L"id", L"q2", TypedElement(d, L"descrip", L"subjectField", L"Pumps"));
       },
       "<termEntry id=\"q2\">", "\n\t<descrip type=\"subjectField\">Pumps</descrip>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         AddTo(d, ConceptElement(d), L"id", L"q3", TypedElement(d, L"descrip", L"subjectField", L"Pumps"));
       },
       "<termEntry id=\"q3\">", "\n        <descrip type=\"subjectField\">Pumps</descrip>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         AddTo(d, L"en", L"Term", L"casing", TypedElement(d, L"descrip", L"definition", L"A shell."));
       },
       "<termEntry id=\"q2\">\n\t<langSet xml:lang=\"en\">", "\n\t\t<descrip type=\"definition\">A shell.</descrip>"},
      {"layout-added-iso.tbx",
       [](tcDocument& d) {
         AddTo(d, ConceptElement(d), L"id", L"q2", TypedElement(d, L"descrip", L"subjectField", L"Pumps"));
       },
       "<conceptEntry id=\"q2\">", "\n\t<descrip type=\"subjectField\">Pumps</descrip>"},
      {"layout-added-iso.tbx",
       [](tcDocument& d) {
         AddTo(d, L"de", L"Term", L"Ventil", TypedElement(d, L"descrip", L"definition", L"A tap."));
       },
       "<conceptEntry id=\"q3\">\n        <langSec xml:lang=\"en\">\n          <termSec>\n            "
       "<term>valve</term>\n          </termSec>\n        </langSec>\n        <langSec xml:lang=\"de\">",
       "\n          <descrip type=\"definition\">A tap.</descrip>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"q2", NewTermLine(d, L"fr", L"carter")); },
       "<term>casing</term>\n\t\t\t</termGrp>\n\t\t</ntig>\n\t</langSet>",
       "\n\t<langSet xml:lang=\"fr\">\n\t\t<ntig>\n\t\t\t<termGrp>\n\t\t\t\t<term>carter</term>\n\t\t\t</termGrp>"
       "\n\t\t</ntig>\n\t</langSet>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"q1", NewTermLine(d, L"de", L"Laufrad")); },
       "<term>roue</term>\n            </termGrp>\n          </ntig>\n        </langSet>",
       "\n        <langSet xml:lang=\"de\">\n          <ntig>\n            <termGrp>\n              <term>Laufrad</term>"
       "\n            </termGrp>\n          </ntig>\n        </langSet>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"q2", NewTermLine(d, L"de", L"Pumpengeh\u00e4use")); },
       "<term>Geh\xC3\xA4use</term>\n\t\t\t</termGrp>\n\t\t</ntig>",
       "\n\t\t<ntig>\n\t\t\t<termGrp>\n\t\t\t\t<term>Pumpengeh\xC3\xA4use</term>\n\t\t\t</termGrp>\n\t\t</ntig>"},
      {"layout-added-iso.tbx",
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"q2", NewTermLine(d, L"fr", L"carter")); },
       "<term>casing</term>\n\t\t</termSec>\n\t</langSec>",
       "\n\t<langSec xml:lang=\"fr\">\n\t\t<termSec>\n\t\t\t<term>carter</term>\n\t\t</termSec>\n\t</langSec>"},
      {"layout-added-iso.tbx",
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"q1", NewTermLine(d, L"de", L"Laufrad")); },
       "<term>roue</term>\n          </termSec>\n        </langSec>",
       "\n        <langSec xml:lang=\"de\">\n          <termSec>\n            <term>Laufrad</term>\n          </termSec>"
       "\n        </langSec>"},
      {"layout-added-iso.tbx",
       [](tcDocument& d) { AddTo(d, ConceptElement(d), L"id", L"q2", NewTermLine(d, L"de", L"Pumpengeh\u00e4use")); },
       "<term>Geh\xC3\xA4use</term>\n\t\t</termSec>",
       "\n\t\t<termSec>\n\t\t\t<term>Pumpengeh\xC3\xA4use</term>\n\t\t</termSec>"},
      // Copies: the set of a concept laid out like the file into one
      // indented with tabs, and back, by each way; a term group into a set
      // of its language (a synonym); a field holding fields.
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         CopyInto(d, tCopy::Paste, InConcept(d, L"q1", L"fr", L"Term", L"roue"), Concept(d, L"q2"));
       },
       afterQ2, frInQ2},
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         CopyInto(d, tCopy::Script, InConcept(d, L"q1", L"fr", L"Term", L"roue"), Concept(d, L"q2"));
       },
       afterQ2, frInQ2},
      {"layout-added-martif.tbx",
       [this](tcDocument& d) {
         tcDocument* right = OpenOther(tKind::TBX);
         CopyInto(d, tCopy::Compare, InConcept(*right, L"q1", L"fr", L"Term", L"roue"),
                  Concept(d, L"q2"), right);
       },
       afterQ2, frInQ2},
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         CopyInto(d, tCopy::Script, InConcept(d, L"q2", L"de", L"Term", L"Geh\u00e4use"), Concept(d, L"q1"));
       },
       "<term>roue</term>\n            </termGrp>\n          </ntig>\n        </langSet>",
       "\n        <langSet xml:lang=\"de\">\n          <ntig>\n            <termGrp>\n              <term>Geh\xC3\xA4use</term>"
       "\n            </termGrp>\n          </ntig>\n        </langSet>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         CopyInto(d, tCopy::Paste, InConcept(d, L"q3", L"de", L"Term", L"Ventil"), Concept(d, L"q2"));
       },
       "<term>Geh\xC3\xA4use</term>\n\t\t\t</termGrp>\n\t\t</ntig>",
       "\n\t\t<ntig>\n\t\t\t<termGrp>\n\t\t\t\t<term>Ventil</term>\n\t\t\t</termGrp>\n\t\t</ntig>"},
      {"layout-added-martif.tbx",
       [](tcDocument& d) {
         CopyInto(d, tCopy::Paste, InConcept(d, L"q1", L"descripGrp", L"id", L""), Concept(d, L"q2"));
       },
       "<termEntry id=\"q2\">",
       "\n\t<descripGrp>\n\t\t<descrip type=\"definition\">The rotating part of a pump.</descrip>"
       "\n\t\t<admin type=\"source\">manual</admin>\n\t</descripGrp>"},
      {"layout-added-iso.tbx",
       [](tcDocument& d) {
         CopyInto(d, tCopy::Paste, InConcept(d, L"q1", L"fr", L"Term", L"roue"), Concept(d, L"q2"));
       },
       "<term>casing</term>\n\t\t</termSec>\n\t</langSec>",
       "\n\t<langSec xml:lang=\"fr\">\n\t\t<termSec>\n\t\t\t<term>roue</term>\n\t\t</termSec>\n\t</langSec>"},
  };
  for (const auto& c : cases)
    for (const bool indented : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (indented ? "" : " without white space") + ": " + c.after);
      const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity(c.name));
      const std::string in = run.dir.file(std::string(indented ? "" : "flat-") + c.name);
      testsupport::WriteFile(in, indented ? original : WithoutLayout(original));
      ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, in));
      ASSERT_NO_FATAL_FAILURE(c.add(*doc));
      const std::string saved = SaveClean(std::string(indented ? "added-" : "added-flat-") + c.name);
      std::string expected = original;
      const size_t at = expected.find(c.after);
      ASSERT_NE(std::string::npos, at);
      expected.insert(at + std::string(c.after).size(), c.lines);
      if (!indented) expected = WithoutLayout(expected);
      const std::string apart = LinesApart(expected, testsupport::ReadFile(saved));
      EXPECT_TRUE(apart.empty()) << apart;
      if (ttk) {
        const std::string want = run.dir.file(std::string("expected-") + (indented ? "" : "flat-") + c.name);
        testsupport::WriteFile(want, expected);
        const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines("tbx", want);
        ASSERT_EQ(units.size(), 3u) << testsupport::TranslateToolkitUnits("tbx", want);
        EXPECT_EQ(units, testsupport::TranslateToolkitUnitLines("tbx", saved));
      }
    }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A line laid out otherwise than its siblings anywhere in the body of a
// file another tool wrote (a blank line before it, the line joined to the
// one before, a stray tab in its indent: in a concept before its first
// field, between a field and a language set, between two sets, in a term
// group, a TMX unit, an XLIFF unit or group) stays as it stood and lays out
// nothing else: saved as read byte for byte; and a TBX file with a concept
// typed into New entry after its last, the file's concepts as they were.
TEST_F(InterchangeFidelity, ALineLaidOutOtherwiseStaysAsItStood) {
  enum class tOtherwise { BlankLine, Joined, Tab };
  int tried = 0;
  for (const std::string name :
       {"layout-ntig-martif.tbx", "layout-martif-tabs.tbx", "layout-added-iso.tbx", "layout-added-martif.tbx",
        "layout-comments.tbx", "shape-descripgrp-lang.tbx", "shape-notes-refs-crlf.tbx", "shape-dct-namespaces.tbx",
        "shape-fields-regions-dca.tbx", "shape-martif-back.tbx", "layout-cat.tmx", "user-edits14b.tmx",
        "comments-in-segments.tmx", "layout-tool12.xlf", "user-edits12.xlf", "user-edits20.xlf",
        "shape-gettext-groups12.xlf", "shape-modules21.xlf"}) {
    const tKind kind = name.find(".tbx") != std::string::npos   ? tKind::TBX
                       : name.find(".tmx") != std::string::npos ? tKind::TMX
                                                                : tKind::XLIFF;
    const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity(name));
    const std::string end = original.find("</conceptEntry>") != std::string::npos ? "</conceptEntry>" : "</termEntry>";
    const size_t from = original.find("<body"), to = original.rfind("</body>");
    for (size_t at = original.find('\n', from); at < to; at = original.find('\n', at + 1))
      for (const tOtherwise how : {tOtherwise::BlankLine, tOtherwise::Joined, tOtherwise::Tab})
        for (const bool added : {false, true}) {
          if (added && kind != tKind::TBX) continue;
          SCOPED_TRACE(name + ", the line after byte " + std::to_string(at) +
                       (how == tOtherwise::BlankLine ? " after a blank line" : how == tOtherwise::Joined ? " joined" : " with a tab") +
                       (added ? ", a concept added" : ""));
          std::string text = original;
          const bool crlf = at > 0 && original[at - 1] == '\r';
          if (how == tOtherwise::BlankLine) {
            text.insert(at, crlf ? "\n\r" : "\n");
          } else if (how == tOtherwise::Tab) {
            text.insert(at + 1, "\t");
          } else {
            const size_t indent = original.find_first_not_of(" \t", at + 1);
            text.erase(at - (crlf ? 1 : 0), indent - at + (crlf ? 1 : 0));
          }
          const std::string in = run.dir.file("otherwise-" + name);
          testsupport::WriteFile(in, text);
          ASSERT_EQ(Open(kind, in), 0) << run.ErrorText();
          if (added) {
            tcAttribute* term = nullptr;
            for (const tcNode* c : doc->GetSection(0)->GetEntry(0)->GetChildren())
              if (!term && tIsTermLine(c)) term = c->GetElement()->FindAttributeByName(L"Term");
            tcEntry* entry = static_cast<tcEntry*>(AllocateElementByIDHelper(4, doc.get()));
            ASSERT_NE(nullptr, entry);
            tFillNewEntryTerms(doc.get(), entry, {L"seal", L"joint"}, tNewEntryTermFields(doc->GetDTD(), term));
            entry->SetNew(true);
            doc->GetSection(0)->InsertEntry(entry);
          }
          io->ClearSaveErrors();
          const std::string saved = testsupport::ReadFile(SaveAs("saved-" + name));
          EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
          const size_t upto = added ? text.rfind(end) + end.size() : text.size();
          const std::string apart = LinesApart(text.substr(0, upto), saved.substr(0, std::min(upto, saved.size())));
          EXPECT_TRUE(apart.empty()) << apart;
          ++tried;
        }
  }
  EXPECT_GT(tried, 1000);
}

// The comments and instructions after the root come back after the white
// space the file had before each (none, blanks, blank lines, Windows line
// ends, in UTF-16 too, a comment of several kilobytes), the file's end as
// it was: saved as read, and with a text changed.
TEST_F(InterchangeFidelity, WhatFollowsTheRootKeepsItsWhiteSpace) {
  const std::string longComment = "</martif>\n\n  <!-- " + std::string(6000, 'n') + " -->\t<?tool x?>";
  const struct {
    const char* name;
    tKind kind;
    const char* from;  // the root's end tag, where the epilog is put
    const char* epilog;
    const char* before;  // a text changed
    const char* after;
    const char* form;  // the file's, when not UTF-8 with line feeds: "UTF-16LE", "CRLF"
  } cases[] = {
      {"layout-comments-martif.tbx", tKind::TBX, "</martif>", "</martif><!-- checked 2025-03-01 --><?tool done?>", "delta",
       "gamma", nullptr},
      {"layout-comments-martif.tbx", tKind::TBX, "</martif>", "</martif>\n\n<!-- a -->  <!-- b\n  two lines -->\t<?tool x?>",
       "delta", "gamma", nullptr},
      {"layout-cat.tmx", tKind::TMX, "</tmx>", "</tmx>\n<!-- exported -->\n\n<?tm checked?>", "Speichern", "Sichern",
       "CRLF"},
      {"layout-tool12.xlf", tKind::XLIFF, "</xliff>", "</xliff> <!-- one --><!-- two -->", "Keep it short.",
       "Keep it brief.", nullptr},
      {"layout-comments-martif.tbx", tKind::TBX, "</martif>", "</martif><!-- d\u00e9j\u00e0 vu -->\n <!-- b -->", "delta",
       "gamma", "UTF-16LE"},
      {"layout-comments-martif.tbx", tKind::TBX, "</martif>", longComment.c_str(), "delta", "gamma", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.epilog);
    std::string text = testsupport::ReadFile(FixtureInterchangeFidelity(c.name));
    const size_t root = text.rfind(c.from);
    ASSERT_NE(std::string::npos, root);
    text = text.substr(0, root) + c.epilog + "\n";
    if (c.form && std::string(c.form) == "CRLF") {
      text = Replaced(text, "\n", "\r\n");
    } else if (c.form) {
      std::wstring wide = tFromUTF8(Replaced(text, "encoding=\"UTF-8\"", "encoding=\"UTF-16\""));
      std::string bytes = "\xFF\xFE";
      for (const wchar_t ch : wide) bytes += std::string{char(ch & 0xFF), char((ch >> 8) & 0xFF)};
      text = bytes;
    }
    const std::string in = run.dir.file(std::string("epilog-") + c.name);
    testsupport::WriteFile(in, text);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    EXPECT_EQ(text, testsupport::ReadFile(SaveClean(std::string("as-read-") + c.name)));
    if (c.form && std::string(c.form) != "CRLF") continue;
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, c.kind == tKind::TBX));
    const std::string apart = LinesApart(Replaced(text, std::string(">") + c.before + "<", std::string(">") + c.after + "<"),
                                         testsupport::ReadFile(SaveClean(std::string("changed-") + c.name)));
    EXPECT_TRUE(apart.empty()) << apart;
  }
}

// A concept added to the termbase's first section as the user adds one:
// its terms as typed, one for each language in the termbase's order, in
// the term field of the first concept's first language (null: none made).
tcEntry* AddNewConcept(tcDocument& doc, const std::vector<std::wstring>& terms) {
  tcAttribute* term = nullptr;
  for (const tcNode* c : doc.GetSection(0)->GetEntry(0)->GetChildren())
    if (!term && tIsTermLine(c)) term = c->GetElement()->FindAttributeByName(L"Term");
  tcEntry* entry = term ? static_cast<tcEntry*>(AllocateElementByIDHelper(4, &doc)) : nullptr;
  if (!entry) return nullptr;
  tFillNewEntryTerms(&doc, entry, terms, tNewEntryTermFields(doc.GetDTD(), term));
  entry->SetChanged(true, true);
  entry->SetNew(true);
  doc.GetSection(0)->InsertEntry(entry);
  return entry;
}

// A concept typed into New entry (a term for each language, "#" between
// them) in a TBX file laid out by another tool: the concepts before it,
// the one right before it too, stay byte for byte as they were, blank
// lines in them kept; the new one comes after them laid out as the concept
// before it is, each element on its line at that concept's depths (the
// older form's ntig and termGrp wrappers too), in a file without white
// space between its elements without any.
TEST_F(InterchangeFidelity, ANewConceptIsLaidOutLikeTheConceptBeforeIt) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  const struct {
    const char* name;
    std::vector<std::wstring> terms;  // as typed, one for each language in the termbase's order
    const char* last;                 // the end of the file's last concept, after which the new one goes
    const char* lines;                // "@" for the node's ID in the id the save gives it
  } cases[] = {
      // A blank line inside the concept before; the older form's wrappers.
      {"layout-ntig-martif.tbx", {L"seal", L"Dichtung"},
       "<term>valve</term>\n            </termGrp>\n          </ntig>\n        </langSet>\n      </termEntry>",
       "\n      <termEntry id=\"c@\">\n        <langSet xml:lang=\"en\">\n          <ntig>\n            <termGrp>"
       "\n              <term>seal</term>\n            </termGrp>\n          </ntig>\n        </langSet>"
       "\n        <langSet xml:lang=\"de\">\n          <ntig>\n            <termGrp>\n              <term>Dichtung</term>"
       "\n            </termGrp>\n          </ntig>\n        </langSet>\n      </termEntry>"},
      // Tabs; the file's first two concepts set apart by a blank line,
      // the last not.
      {"layout-martif-tabs.tbx", {L"seal", L"Dichtung"}, "<term>Konto</term>\n\t\t\t\t\t</tig>\n\t\t\t\t</langSet>\n\t\t\t</termEntry>",
       "\n\t\t\t<termEntry id=\"c@\">\n\t\t\t\t<langSet xml:lang=\"en\">\n\t\t\t\t\t<tig>\n\t\t\t\t\t\t<term>seal</term>"
       "\n\t\t\t\t\t</tig>\n\t\t\t\t</langSet>\n\t\t\t\t<langSet xml:lang=\"de\">\n\t\t\t\t\t<tig>"
       "\n\t\t\t\t\t\t<term>Dichtung</term>\n\t\t\t\t\t</tig>\n\t\t\t\t</langSet>\n\t\t\t</termEntry>"},
      // The current form, after a concept indented as the file's first.
      {"layout-added-iso.tbx", {L"seal", L"joint"},
       "<term>Ventil</term>\n          </termSec>\n        </langSec>\n      </conceptEntry>",
       "\n      <conceptEntry id=\"c@\">\n        <langSec xml:lang=\"en\">\n          <termSec>\n            <term>seal</term>"
       "\n          </termSec>\n        </langSec>\n        <langSec xml:lang=\"fr\">\n          <termSec>"
       "\n            <term>joint</term>\n          </termSec>\n        </langSec>\n      </conceptEntry>"},
      // Language sets on one line; a comment after the last concept.
      {"layout-comments-martif.tbx", {L"gamma"},
       "<term>delta</term></tig></langSet>\n\t\t\t</termEntry>",
       "\n\t\t\t<termEntry id=\"c@\">\n\t\t\t\t<langSet xml:lang=\"en\"><tig><term>gamma</term></tig></langSet>"
       "\n\t\t\t</termEntry>"},
      // After a concept written on one line, among concepts laid out a line
      // for each field.
      {"shape-ref-foreign-ntig.tbx", {L"ficheiro", L"\u6a94"},
       "<term>\xE6\x96\x87\xE4\xBB\xB6</term></termGrp></ntig></langSet></termEntry>",
       "\n<termEntry id=\"c@\"><langSet xml:lang=\"pt-BR\"><ntig><termGrp><term>ficheiro</term></termGrp></ntig></langSet>"
       "<langSet xml:lang=\"zh-Hant-TW\"><ntig><termGrp><term>\xE6\xAA\x94</term></termGrp></ntig></langSet></termEntry>"},
      // As a vendor's export writes it, on one line.
      {"shape-martif-ntig-nowhite.tbx", {L"seal", L"Dichtung"}, "<term>Switch</term></termGrp><admin type=\"customerSubset\">Acme</admin></ntig></langSet></termEntry>",
       "<termEntry id=\"c@\"><langSet xml:lang=\"en\"><ntig><termGrp><term>seal</term></termGrp></ntig></langSet>"
       "<langSet xml:lang=\"de\"><ntig><termGrp><term>Dichtung</term></termGrp></ntig></langSet></termEntry>"},
  };
  for (const auto& c : cases)
    for (const bool indented : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (indented ? "" : " without white space"));
      const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity(c.name));
      const std::string in = run.dir.file(std::string(indented ? "" : "flat-") + c.name);
      testsupport::WriteFile(in, indented ? original : WithoutLayout(original));
      ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, in));
      tcEntry* entry = AddNewConcept(*doc, c.terms);
      ASSERT_NE(nullptr, entry);
      const std::string saved = SaveClean(std::string(indented ? "new-" : "new-flat-") + c.name);
      std::string expected = original;
      const size_t at = expected.rfind(c.last);
      ASSERT_NE(std::string::npos, at);
      std::string lines = c.lines;
      lines.replace(lines.find('@'), 1, std::to_string(entry->GetID()));
      expected.insert(at + std::string(c.last).size(), lines);
      if (!indented) expected = WithoutLayout(expected);
      const std::string apart = LinesApart(expected, testsupport::ReadFile(saved));
      EXPECT_TRUE(apart.empty()) << apart;
      if (ttk) {
        const std::string want = run.dir.file(std::string("expected-new-") + (indented ? "" : "flat-") + c.name);
        testsupport::WriteFile(want, expected);
        EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tbx", want), testsupport::TranslateToolkitUnitLines("tbx", saved));
      }
    }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// The concepts before which comments stood deleted, the one now first
// stands where the file's first stood, indented as it was: the run before
// those comments is the place's (a concept without them gives none).
TEST_F(InterchangeFidelity, AConceptNowFirstStandsWhereTheFirstStood) {
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, FixtureInterchangeFidelity("layout-comments.tbx")));
  for (const wchar_t* id : {L"r1", L"r2"}) {
    tcEntry* entry = nullptr;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries() && !entry; ++i)
      if (doc->GetSection(0)->GetEntry(i)->GetAttributeSByName(L"id") == id) entry = doc->GetSection(0)->GetEntry(i);
    ASSERT_NE(nullptr, entry) << tToUTF8(id);
    doc->DeleteTree(entry);
  }
  const std::string saved = testsupport::ReadFile(SaveClean("deleted.tbx"));
  EXPECT_NE(std::string::npos, saved.find("    <body>\n      <conceptEntry id=\"r3\">\n        <langSec")) << saved;
  EXPECT_NE(std::string::npos, saved.find("      </conceptEntry>\n      <!-- end of draft 4 -->\n    </body>"))
      << saved;
}

// The text of every text node below n, in document order.
std::wstring AllText(const tcNode* n) {
  std::wstring s;
  for (const tcNode* c : n->GetChildren())
    s += c->IsElementNode() ? AllText(c) : static_cast<const tcText*>(c)->GetTextW();
  return s;
}

// Tools write Windows line ends inside segments as a carriage return
// reference and a line feed ("&#xd;" then a new line, or "&#xD;&#xA;"): a
// character reference is data, so the carriage return stays in the
// document as the character and comes back as a reference, in segments,
// inline elements, notes and attribute values, unit by unit, for every
// reader; a literal line end (which the parser makes one line feed) stays
// one line feed.
TEST_F(InterchangeFidelity, CarriageReturnsWrittenAsReferencesAreKept) {
  const std::string tmx = "<?xml version=\"1.0\"?><tmx version=\"1.4\"><header creationtool=\"t\" "
                          "creationtoolversion=\"1\" datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" "
                          "srclang=\"en\" o-tmf=\"t\"/><body><tu><tuv xml:lang=\"en\"><seg>";
  const std::string tmxEnd = "</seg></tuv></tu></body></tmx>";
  const std::string xlf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                          " <file original=\"letter.docx\" source-language=\"en-US\" target-language=\"de-DE\" "
                          "datatype=\"x-undefined\">\n  <body>\n   <trans-unit id=\"1\">\n"
                          "    <source>";
  const std::string xlfEnd = "</target>\n   </trans-unit>\n  </body>\n </file>\n</xliff>\n";
  const std::string tbx = "<?xml version=\"1.0\"?><tbx type=\"TBX-Core\" style=\"dca\" xml:lang=\"en\" "
                          "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>s</p></sourceDesc>"
                          "</fileDesc></tbxHeader><text><body><conceptEntry id=\"c1\"><langSec xml:lang=\"en\"><termSec>"
                          "<term>t</term><note>";
  const std::string tbxEnd = "</note></termSec></langSec></conceptEntry></body></text></tbx>";
  const struct {
    tKind kind;
    std::string head, tail;
    std::string text;                 // as the file writes it
    std::vector<std::wstring> model;  // texts of the document
  } cases[] = {
      {tKind::XLIFF, xlf, xlfEnd,
       "Dear Sir,&#xd;\nthank you.</source>\n    <target>Sehr geehrter Herr,&#xd;\nvielen Dank.",
       {L"Dear Sir,\r%nthank you.", L"Sehr geehrter Herr,\r%nvielen Dank."}},
      {tKind::XLIFF, xlf, xlfEnd,
       "a&#xD;&#xA;b <g id=\"1\">c&#xD;&#xA;</g></source>\n    <target>x<ph id=\"2\">&#13;</ph>&#13;",
       {L"a\r%nb c\r%n", L"x\r\r"}},
      {tKind::TMX, tmx, tmxEnd, "a&#xD;&#xA;b", {L"a\r%nb"}},
      {tKind::TMX, tmx, tmxEnd, "a&#13;&#10;&#13;&#10;b", {L"a\r%n\r%nb"}},
      {tKind::TMX, tmx, tmxEnd, "a&#xD;b\nc&#xD;", {L"a\rb%nc\r"}},
      {tKind::TMX, tmx, tmxEnd, "a\r\nb\rc", {L"a%nb%nc"}},
      {tKind::TBX, tbx, tbxEnd, "a&#xD;&#xA;b&#xD;", {L"a\r%nb\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string in = run.dir.file("in.xml");
    testsupport::WriteFile(in, c.head + c.text + c.tail);
    ASSERT_EQ(Open(c.kind, in), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    const std::wstring text = AllText(doc->GetSection(0));
    for (const std::wstring& m : c.model) {
      std::string shown = tToUTF8(text);
      std::replace(shown.begin(), shown.end(), '\r', '~');
      EXPECT_NE(text.find(m), std::wstring::npos) << shown;
    }
    ExpectSameUnits(c.kind, in, SaveAs("saved.xml"), true);
  }

  // In attribute values too (the value as the file spelt it), and through
  // the generic XML reader.
  const std::string in = run.dir.file("attr.xlf");
  testsupport::WriteFile(in, xlf + "s</source>\n    <note from=\"a&#xD;&#xA;b\">n</note><target>t" + xlfEnd);
  ASSERT_EQ(Open(tKind::XLIFF, in), 0) << run.ErrorText();
  const std::string saved = SaveAs("attr-saved.xlf");
  EXPECT_NE(testsupport::ReadFile(saved).find("from=\"a&#xD;&#xA;b\""), std::string::npos) << testsupport::ReadFile(saved);
  ExpectSameUnits(tKind::XLIFF, in, saved, true);
  tcDocument generic;
  tcGenericXMLImporterTest reader;
  tsImportRun genericRun;
  ASSERT_EQ(genericRun.Run(generic, reader, "<r><e>one&#xD;\ntwo</e><f v=\"x&#13;y\"/></r>"), 0) << genericRun.ErrorText();
  std::wstring all = AllText(generic.GetDocumentRoot());
  EXPECT_NE(all.find(L"one\r"), std::wstring::npos) << tToUTF8(all);
}

// A namespace undeclaration keeps its element in no namespace: "<b
// xmlns="">" inside an element of another namespace (a CMS tool's
// translation element in an XLIFF unit, prefixed or in a default namespace
// of its own) comes back in no namespace, its children with it; so does one
// in a TBX concept.
TEST_F(InterchangeFidelity, ANamespaceUndeclarationIsKept) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
                           "xmlns:l10nmgr=\"http://example.org/l10nmgr\">\n <file original=\"page\" "
                           "source-language=\"en\" target-language=\"de\" datatype=\"html\">\n  <body>\n";
  const std::string tail = "  </body>\n </file>\n</xliff>\n";
  const std::string units[] = {
      "   <trans-unit id=\"1\"><source>Hello</source><target>Hallo</target>"
      "<l10nmgr:translation><b xmlns=\"\">bold <i>and</i> plain</b></l10nmgr:translation></trans-unit>\n",
      "   <trans-unit id=\"2\"><source>Hi</source>"
      "<translation xmlns=\"http://example.org/cms\"><p>in cms <b xmlns=\"\">in none</b></p></translation>"
      "</trans-unit>\n",
  };
  const std::string in = run.dir.file("ns.xlf");
  testsupport::WriteFile(in, head + units[0] + units[1] + tail);
  ASSERT_EQ(Open(tKind::XLIFF, in), 0) << run.ErrorText();
  const std::string saved = SaveAs("ns-saved.xlf");
  ExpectSameUnits(tKind::XLIFF, in, saved, true);
  tsReferenceFile out = reader.Read(saved, Units(tKind::XLIFF));
  EXPECT_EQ(out.names["{}b"], 2) << testsupport::ReadFile(saved);
  EXPECT_EQ(out.names["{}i"], 1) << testsupport::ReadFile(saved);

  const std::string tbx = run.dir.file("ns.tbx");
  testsupport::WriteFile(tbx, "<?xml version=\"1.0\"?><tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" "
                              "xmlns=\"urn:iso:std:iso:30042:ed-2\" xmlns:x=\"http://example.org/x\"><tbxHeader>"
                              "<fileDesc><sourceDesc><p>s</p></sourceDesc></fileDesc></tbxHeader><text><body>"
                              "<conceptEntry id=\"c1\"><x:meta><tag xmlns=\"\">v</tag></x:meta><langSec xml:lang=\"en\">"
                              "<termSec><term>t</term></termSec></langSec></conceptEntry></body></text></tbx>");
  ASSERT_EQ(Open(tKind::TBX, tbx), 0) << run.ErrorText();
  const std::string tbxSaved = SaveAs("ns-saved.tbx");
  ExpectSameUnits(tKind::TBX, tbx, tbxSaved, true);
}

// A root that declares a prefix for every extension its tool knows of
// (1,100 declarations, none used below it): a start tag of so many
// attributes, whose namespaces the importers resolve themselves rather
// than through Xerces, which looks each element's prefix up through every
// declaration in scope.
std::string ManyDeclarations() {
  std::string decls;
  for (int i = 0; i < 1100; ++i) decls += " xmlns:ext" + std::to_string(i) + "=\"urn:x-ext:" + std::to_string(i) + "\"";
  return decls;
}

// The file's text with ManyDeclarations() after its root's name.
std::string WithManyDeclarations(const std::string& text) {
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos && (text[at + 1] == '?' || text[at + 1] == '!')) ++at;
  std::string crowded = text;
  if (at != std::string::npos) crowded.insert(text.find_first_of(" \t\r\n/>", at), ManyDeclarations());
  return crowded;
}

// Files whose elements and attributes live in many namespaces (default
// ones, prefixed ones, undeclared again, xml:lang, extension elements of
// tools), each with ManyDeclarations() on its root too: read as the file
// without them, unit by unit, and saved back as it, with the declarations
// back on the root as written; a large one too.
TEST_F(InterchangeFidelity, ARootDeclaringAPrefixForEveryExtensionReadsAsTheFileWithout) {
  const struct {
    tKind kind;
    const char* name;
  } files[] = {
      {tKind::TBX, "body-namespaces.tbx"},   {tKind::TBX, "shape-dct-namespaces.tbx"},
      {tKind::TBX, "term-markup-martif.tbx"}, {tKind::TMX, "shape-namespaced14.tmx"},
      {tKind::XLIFF, "prefixed.xlf"},         {tKind::XLIFF, "prefixed-extensions12.xlf"},
      {tKind::XLIFF, "unprefixed-markup.xlf"}, {tKind::XLIFF, "metadata20.xlf"},
      {tKind::XLIFF, "extension-before-file.xlf"}, {tKind::TBX, "large-namespaces.tbx"},
  };
  // And one of 1.5 MB, parsed on two threads.
  std::string large = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en\">\n"
                      "<martifHeader><fileDesc><sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader>\n"
                      "<text><body xmlns:x=\"urn:example:tool\" x:batch=\"7\">\n";
  for (int i = 0; i < 6000; ++i)
    large += "<termEntry id=\"a" + std::to_string(i) + "\" x:status=\"approved\"><x:meta kind=\"origin\">import " +
             std::to_string(i) + "</x:meta><langSet xml:lang=\"en\"><tig><term>flange " + std::to_string(i) +
             "</term><flag xmlns=\"urn:example:review\" by=\"anna\">checked</flag></tig></langSet><langSet "
             "xml:lang=\"de\"><tig><term>Flansch " +
             std::to_string(i) + "</term></tig></langSet></termEntry>\n";
  large += "</body></text>\n</martif>\n";
  ASSERT_GT(large.size(), (size_t)kSAXPipelineMinFileBytes);
  testsupport::WriteFile(run.dir.file("large-namespaces.tbx"), large);
  const std::string decls = ManyDeclarations();
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string plain =
        f.name == std::string("large-namespaces.tbx") ? run.dir.file(f.name) : FixtureInterchangeFidelity(f.name);
    const std::string crowded = run.dir.file(std::string("crowded-") + f.name);
    testsupport::WriteFile(crowded, WithManyDeclarations(testsupport::ReadFile(plain)));
    bool many = false;
    EXPECT_FALSE(tXMLFileSuitsWellFormednessScanner(tFromUTF8(crowded), nullptr, &many));
    EXPECT_TRUE(many) << "the file is not one whose namespaces the importers resolve";
    ASSERT_EQ(Open(f.kind, plain), 0) << run.ErrorText();
    const std::string plainErrors = NonWarnings(run.errors);
    const std::string plainSaved = testsupport::ReadFile(SaveAs(std::string("plain-saved-") + f.name));
    ASSERT_EQ(Open(f.kind, crowded), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), plainErrors);
    const std::string saved = SaveAs(std::string("crowded-saved-") + f.name);
    ExpectSameUnits(f.kind, crowded, saved, true);
    std::string back = testsupport::ReadFile(saved);
    const size_t at = back.find(decls);
    ASSERT_NE(at, std::string::npos) << "the root's declarations as written:\n" << back.substr(0, 400);
    back.erase(at, decls.size());
    EXPECT_EQ(back, plainSaved);
  }
}

// Xerces' first fatal error for a file, as its default SAX2 reader (its
// namespace processing on) gives it, in the words of an import's load
// error; "" where it gives none.
std::string XercesFatalError(const std::string& path) {
  struct tcFirst : xercesc::DefaultHandler {
    std::string text;
    void fatalError(const xercesc::SAXParseException& e) override {
      if (!text.empty()) return;
      text = "Fatal error in file " + tToUTF8(tXMLChToWide(e.getSystemId())) + " at line " +
             std::to_string(e.getLineNumber()) + " , column " + std::to_string(e.getColumnNumber()) + " : " +
             tToUTF8(tXMLChToWide(e.getMessage())) + "\n";
    }
  } first;
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setErrorHandler(&first);
  try {
    reader->parse(path.c_str());
  } catch (...) {
  }
  return first.text;
}

// Tags that break the rules of namespaces below such a root (a prefix
// bound nowhere, one attribute under two prefixes of one namespace, xmlns
// or the XML namespace bound, an empty namespace, names of two colons, a
// colon in an instruction's target or an entity's name): the load ends
// with the error Xerces' namespace processing gives for the file, at its
// place; and so does an error of plain XML there. Also after 1.5 MB of
// concepts, a file parsed on two threads.
TEST_F(InterchangeFidelity, ARootOfManyDeclarationsEndsOnXercesOwnNamespaceErrors) {
  const char* const bodies[] = {
      "<termEntry id=\"c1\"><q:note>x</q:note></termEntry>",
      "<termEntry id=\"c1\" q:status=\"1\"><langSet xml:lang=\"en\"><tig><term>t</term></tig></langSet></termEntry>",
      "<termEntry id=\"c1\" xmlns:same=\"urn:x-mine\" mine:a=\"1\" same:a=\"2\"/>",
      "<termEntry id=\"c1\" xmlns:xmlns=\"urn:x\"/>",
      "<termEntry id=\"c1\" xmlns:p=\"\"/>",
      "<termEntry id=\"c1\" xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>",
      "<termEntry id=\"c1\"><a:b:c/></termEntry>",
      "<?tool:check done?><termEntry id=\"c1\"/>",
      "<termEntry id=\"c1\">&a:b:c;</termEntry>",
      "<termEntry id=\"c1\"></langSet>",
  };
  std::string before;
  for (int i = 0; i < 15000; ++i)
    before += "<termEntry id=\"p" + std::to_string(i) + "\"><langSet xml:lang=\"en\"><tig><term>padding " +
              std::to_string(i) + "</term></tig></langSet></termEntry>";
  ASSERT_GT(before.size(), (size_t)kSAXPipelineMinFileBytes);
  const std::string path = run.dir.file("broken.tbx");
  for (const char* body : bodies)
    for (const std::string& concepts : {std::string(), before}) {
      SCOPED_TRACE(body + std::string(concepts.empty() ? "" : " after 15,000 concepts"));
      const std::string text = "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\" xmlns:mine=\"urn:x-mine\">"
                               "<martifHeader><fileDesc><sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader>\n"
                               "<text><body>\n" +
                               concepts + "\n" + body + "\n</body></text></martif>\n";
      testsupport::WriteFile(path, WithManyDeclarations(text));
      const std::string expected = XercesFatalError(path);
      ASSERT_NE(expected, "");
      Open(tKind::TBX, path);
      EXPECT_EQ(NonWarnings(run.errors), expected);
      EXPECT_TRUE(io->IsIncompleteLoad());
    }
}

// A TBX whose tool puts a concept's fields after its language sets, a
// language set's after its terms and a term's notes before the term (which
// neither form's schema allows) comes back in the format's order, each
// level's fields in the order they had among themselves, nothing lost: in
// the ISO form and in the older one (a tig and an ntig's termGrp).
TEST_F(InterchangeFidelity, TBXFieldsOutOfTheFormatsOrderComeBackInIt) {
  const struct {
    const char* name;
    const char* head;
    const char* in;    // the concept as the tool wrote it
    const char* want;  // as the format orders it
    const char* tail;
  } files[] = {
      {"late-iso.tbx",
       "<?xml version=\"1.0\"?><tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" "
       "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>s</p></sourceDesc></fileDesc>"
       "</tbxHeader><text><body>",
       "<conceptEntry id=\"c1\"><langSec xml:lang=\"en\"><termSec><note>n1</note><termNote type=\"partOfSpeech\">"
       "noun</termNote><term>nut</term></termSec><note>n2</note><descrip type=\"context\">c</descrip></langSec>"
       "<descrip type=\"subjectField\">cars</descrip><langSec xml:lang=\"fr\"><termSec><term>\xC3\xA9" "crou</term>"
       "</termSec></langSec><note>n3</note></conceptEntry>",
       "<conceptEntry id=\"c1\"><descrip type=\"subjectField\">cars</descrip><note>n3</note><langSec xml:lang=\"en\">"
       "<note>n2</note><descrip type=\"context\">c</descrip><termSec><term>nut</term><note>n1</note>"
       "<termNote type=\"partOfSpeech\">noun</termNote></termSec></langSec><langSec xml:lang=\"fr\"><termSec>"
       "<term>\xC3\xA9" "crou</term></termSec></langSec></conceptEntry>",
       "</body></text></tbx>"},
      {"late-martif.tbx",
       "<?xml version=\"1.0\"?><martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>s</p>"
       "</sourceDesc></fileDesc></martifHeader><text><body>",
       "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><note>n1</note><term>nut</term></tig>"
       "<ntig><termGrp><termNote type=\"termType\">abbreviation</termNote><term>n.</term></termGrp></ntig>"
       "<descrip type=\"context\">c</descrip></langSet><descrip type=\"subjectField\">cars</descrip></termEntry>",
       "<termEntry id=\"c1\"><descrip type=\"subjectField\">cars</descrip><langSet xml:lang=\"en\">"
       "<descrip type=\"context\">c</descrip><tig><term>nut</term><note>n1</note></tig><ntig><termGrp><term>n.</term>"
       "<termNote type=\"termType\">abbreviation</termNote></termGrp></ntig></langSet></termEntry>",
       "</body></text></martif>"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = run.dir.file(f.name), want = run.dir.file(std::string("want-") + f.name);
    testsupport::WriteFile(in, std::string(f.head) + f.in + f.tail);
    testsupport::WriteFile(want, std::string(f.head) + f.want + f.tail);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, in));
    ExpectSameUnits(tKind::TBX, want, SaveClean(std::string("saved-") + f.name), true);
  }
}

// A TBX saved back keeps its concepts in the file's order, not the order of
// their terms in the list; a concept added afterwards comes after them.
TEST_F(InterchangeFidelity, TBXSavedBackKeepsTheConceptOrderOfTheFile) {
  const std::string in = run.dir.file("order.tbx");
  std::string body;
  const char* const terms[] = {"pear", "apple", "zucchini", "banana", "melon"};
  for (int i = 0; i < 5; ++i)
    body += "<termEntry id=\"c" + std::to_string(10 - i) + "\"><descrip type=\"definition\">def " + terms[i] +
            "</descrip><langSet xml:lang=\"en\"><tig><term>" + terms[i] + "</term></tig></langSet></termEntry>\n";
  testsupport::WriteFile(in, "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc>"
                             "<sourceDesc><p>glossary</p></sourceDesc></fileDesc></martifHeader><text><body>\n" +
                                 body + "</body></text></martif>\n");
  ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
  // The list is in term order.
  ASSERT_EQ(doc->GetSection(0)->GetNumEntries(), 5);
  EXPECT_EQ(doc->GetSection(0)->GetEntry(0)->GetLemmaSignL(), L"apple");
  const std::string saved = SaveAs("order-saved.tbx");
  ExpectSameUnits(tKind::TBX, in, saved, true);
  // Through the own XML format (which lists the concepts by term) and
  // through the native file, read back and saved: still the file's order.
  {
    tcDocument own, native;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    for (tcDocument* back : {&own, &native}) {
      SCOPED_TRACE(back == &own ? "own XML" : "native file");
      EXPECT_EQ(back->GetSection(0)->GetEntry(0)->GetLemmaSignL(), L"apple");
      const std::string through = run.dir.file("order-through.tbx");
      testsupport::WriteFile(through, tGenerateTBX(*back));
      ExpectSameUnits(tKind::TBX, in, through, true);
    }
  }

  // A new concept goes after the file's.
  tcCloneContext ctx;
  ctx.pSourceDoc = ctx.pTargetDoc = doc.get();
  tcEntry* added = static_cast<tcEntry*>(doc->GetSection(0)->GetEntry(0)->CloneTree(ctx));
  for (int i = 0; i < 5; ++i) ASSERT_GT(added->GetID(), doc->GetSection(0)->GetEntry(i)->GetID());
  added->SetAttributeSByName(L"id", L"c99");
  doc->GetSection(0)->InsertEntry(added);
  const std::string again = SaveAs("order-added.tbx");
  tsReferenceFile out = reader.Read(again, Units(tKind::TBX));
  tsReferenceFile original = reader.Read(in, Units(tKind::TBX));
  ASSERT_EQ(out.units.size(), 6u) << testsupport::ReadFile(again);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(out.units[i], original.units[i]) << "unit " << i;
  EXPECT_NE(out.units[5].find("c99"), std::string::npos) << out.units[5];
}

// TMX in UTF-16 with its byte order mark (as translation-memory tools export
// it: empty inline codes, props, a character beyond the BMP, a blank
// segment), TMX in windows-1254 with a DOCTYPE and a tab in a segment, XLIFF
// 1.2 in UTF-16 big-endian with a tool's prefixed elements in a unit: every
// character reaches the document, and the saved file (in the encoding read,
// declared as it was) holds the same units; saved again it is the same file.
TEST_F(InterchangeFidelity, UTF16AndCodePageFilesKeepEveryCharacter) {
  const struct {
    const char* name;
    tKind kind;
    const wchar_t* text;  // a piece of the document's text
  } files[] = {
      {"memory-utf16.tmx", tKind::TMX, L"gülümseyin \U0001F600 — “alıntı”"},
      {"memory-1254.tmx", tKind::TMX, L"ğ Ğ ş Ş ı İ ç Ç ö Ö ü Ü €"},
      {"memory-1254.tmx", tKind::TMX, L"10 € — sekme\tve  boşluk"},
      {"catalog-utf16be.xlf", tKind::XLIFF, L"Noktasız ı ve noktalı İ"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(Open(f.kind, FixtureInterchangeFidelity(f.name)), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    EXPECT_FALSE(io->IsIncompleteLoad());
    std::wstring text;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i) text += AllText(doc->GetSection(0)->GetEntry(i));
    EXPECT_NE(text.find(f.text), std::wstring::npos) << tToUTF8(text);
    const std::string saved = SaveAs("saved.xml");
    const std::string out = testsupport::ReadFile(saved);
    tsXMLFileForm read, written;
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(FixtureInterchangeFidelity(f.name)), read));
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(saved), written));
    EXPECT_EQ(tToUTF8(read.encoding + L" " + read.declaration), tToUTF8(written.encoding + L" " + written.declaration));
    ExpectSameUnits(f.kind, FixtureInterchangeFidelity(f.name), saved, true);
    ASSERT_EQ(Open(f.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(out, testsupport::ReadFile(SaveAs("again.xml")));
  }
}

// The bytes of an ASCII text in a file's encoding (its markup, to find it in
// the file's bytes).
std::string AsciiIn(const std::string& ascii, const std::wstring& encoding) {
  std::string out;
  for (char c : ascii)
    if (encoding == L"UTF-16LE")
      out += std::string{c, '\0'};
    else if (encoding == L"UTF-16BE")
      out += std::string{'\0', c};
    else if (encoding == L"UTF-32LE")
      out += std::string{c, '\0', '\0', '\0'};
    else if (encoding == L"UTF-32BE")
      out += std::string{'\0', '\0', '\0', c};
    else
      out += c;
  return out;
}


// Files in the encodings older tools and other platforms write them, each
// with one text changed: TMX in UTF-16 little-endian with a byte order mark
// and Windows line ends, and in UTF-16 without Windows line ends; XLIFF 1.2
// declared ISO-8859-1 in single quotes with Windows line ends, character
// references for what Latin-1 lacks, a comment before the root and one after
// it; TBX declared windows-1252 (curly quotes, the euro sign, a CDATA
// section); TMX in windows-1254; XLIFF in UTF-16 big-endian; XLIFF in UTF-8
// with a byte order mark. Some edits put in a character the file's code page
// has no byte for. Saved back, the file has the encoding, byte order mark,
// line ends and declaration it had, the same bytes up to its root, the
// comment after the root, a character reference where a character has no
// byte, and the units of the file read with that one change (the DOM of both,
// and translate-toolkit's reading); saved again it is the same bytes.
TEST_F(InterchangeFidelity, AFileComesBackInItsEncodingLineEndsAndDeclaration) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  const struct {
    const char* name;
    tKind kind;
    const char* root;     // the root's start, where the prolog ends
    const char* before;   // the text changed, in UTF-8
    const char* after;
    bool term;
    const char* reference;  // what the file's bytes hold for a character its code page lacks (none: every one has bytes)
    const char* ttk;
  } files[] = {
      {"memory-utf16le-crlf.tmx", tKind::TMX, "<tmx", "Zażółć gęślą jaźń – a pangram",
       "Zażółć gęślą jaźń \xE2\x80\x94 a pangram", false, nullptr, "tmx"},
      {"memory-utf16.tmx", tKind::TMX, "<tmx", "Continued", "Continued \xF0\x9F\x98\x80", false, nullptr, "tmx"},
      {"review-latin1.xlf", tKind::XLIFF, "<xliff", "Prix en euros", "Prix en \xE2\x82\xAC", false, "&#x20AC;", "xliff"},
      {"glossary-1252.tbx", tKind::TBX, "<martif", "frais de virement", "frais de virement \xE2\x82\xAC \xC5\x91",
       true, "&#x151;", "tbx"},
      {"memory-1254.tmx", tKind::TMX, "<tmx", "Open the file in Istanbul.", "Open the file in \xC4\xB0stanbul \xE2\x86\x92",
       false, "&#x2192;", "tmx"},
      {"catalog-utf16be.xlf", tKind::XLIFF, "<xliff", "Noktas\xC4\xB1z \xC4\xB1 ve noktal\xC4\xB1 \xC4\xB0",
       "Noktas\xC4\xB1z \xC4\xB1", false, nullptr, "xliff"},
      {"envelope12.xlf", tKind::XLIFF, "<xliff", "Keep the comparison", "Keep the comparison as it is", false, nullptr,
       "xliff"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    tsXMLFileForm read;
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(in), read));
    ASSERT_NO_FATAL_FAILURE(OpenWhole(f.kind, in));
    ASSERT_NO_FATAL_FAILURE(Change(f.before, f.after, f.term));
    const std::string saved = SaveClean(std::string("edited-") + f.name);

    // The file's own form.
    tsXMLFileForm written;
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(saved), written));
    EXPECT_EQ(tToUTF8(read.encoding), tToUTF8(written.encoding));
    EXPECT_EQ(read.byteOrderMark, written.byteOrderMark);
    EXPECT_EQ(read.lineEnd == L"\r\n", written.lineEnd == L"\r\n");
    EXPECT_EQ(tToUTF8(read.declaration), tToUTF8(written.declaration));
    const std::string original = testsupport::ReadFile(in), bytes = testsupport::ReadFile(saved);
    const std::string root = AsciiIn(f.root, read.encoding);
    ASSERT_NE(std::string::npos, original.find(root));
    EXPECT_EQ(original.substr(0, original.find(root)), bytes.substr(0, bytes.find(root))) << "the bytes before the root";
    const std::string lf = AsciiIn("\n", read.encoding), crlf = AsciiIn("\r\n", read.encoding);
    if (read.lineEnd == L"\r\n")
      EXPECT_EQ(Count(bytes, lf), Count(bytes, crlf)) << "every line ends as the file's do";
    else
      EXPECT_EQ(0u, Count(bytes, crlf));
    if (f.reference) EXPECT_NE(std::string::npos, bytes.find(f.reference)) << "a character the code page lacks";
    const std::string after = AsciiIn("<!-- end of batch 7 -->", read.encoding);
    EXPECT_EQ(Count(original, after), Count(bytes, after)) << "the comment after the root";

    // What it holds: the file read with the change.
    const tsReferenceFile a = reader.Read(in, Units(f.kind), kTBXParts), b = reader.Read(saved, Units(f.kind), kTBXParts);
    ASSERT_TRUE(b.ok) << "the saved file reads as XML";
    ASSERT_EQ(a.units.size(), b.units.size());
    int changed = 0;
    for (size_t i = 0; i < a.units.size(); ++i) {
      const std::string want = Replaced(a.units[i], f.before, f.after);
      changed += want != a.units[i];
      EXPECT_EQ(want, b.units[i]) << "unit " << i;
    }
    EXPECT_EQ(1, changed);
    EXPECT_EQ(a.root, b.root);
    EXPECT_EQ(a.prolog, b.prolog);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.parts, b.parts);
    if (ttk && f.ttk) {
      std::vector<std::string> want = testsupport::TranslateToolkitUnitLines(f.ttk, in);
      ASSERT_GE(want.size(), 2u) << testsupport::TranslateToolkitUnits(f.ttk, in);
      for (std::string& line : want) line = Replaced(line, f.before, f.after);
      EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines(f.ttk, saved));
    }

    ASSERT_EQ(Open(f.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(bytes, testsupport::ReadFile(SaveAs(std::string("again-") + f.name))) << "saved again: the same bytes";
  }
}

// A writer's text in a file's form: each place a character can stand in,
// in a code page that has no byte for it and in one that has; UTF-16 and
// UTF-8 hold every character. Where XML reads a character reference (text,
// attribute values, a CDATA section split around it) the character is
// one; elsewhere (a name, a comment, a processing instruction, the DOCTYPE)
// the file goes in UTF-8, declared so, and the warning says why; so for an
// encoding this system cannot convert to.
TEST(XMLFileForm, CharactersTheEncodingLacksBecomeReferencesWhereXMLReadsThem) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const struct {
    const char* label;
    const wchar_t* encoding;
    const char* body;  // UTF-8, after the writer's declaration
    const char* want;  // the bytes after the file's declaration and line end; null: written in UTF-8
  } cases[] = {
      {"text", L"ISO-8859-1", "<r>\xE2\x82\xAC \xC3\xA9</r>\n", "<r>&#x20AC; \xE9</r>\r\n"},
      {"an attribute", L"ISO-8859-1", "<r a=\"\xE2\x82\xAC'\" b='\xC3\xA9'/>\n", "<r a=\"&#x20AC;'\" b='\xE9'/>\r\n"},
      {"a CDATA section", L"ISO-8859-1", "<r><![CDATA[a<\xE2\x82\xAC>b]]></r>\n",
       "<r><![CDATA[a<]]>&#x20AC;<![CDATA[>b]]></r>\r\n"},
      {"beyond the BMP", L"windows-1252", "<r>\xF0\x9F\x98\x80\xE2\x82\xAC</r>", "<r>&#x1F600;\x80</r>"},
      {"a name", L"ISO-8859-1", "<r\xE2\x82\xAC/>", nullptr},
      {"a comment", L"ISO-8859-1", "<!-- \xE2\x82\xAC -->\n<r/>", nullptr},
      {"a processing instruction", L"ISO-8859-1", "<r><?pi \xE2\x82\xAC?></r>", nullptr},
      {"the DOCTYPE", L"ISO-8859-1", "<!DOCTYPE r [\n<!ENTITY e \"\xE2\x82\xAC\">\n]>\n<r>&e;</r>", nullptr},
      {"a name the code page has", L"windows-1252", "<r\xC3\xA9 a=\"\xE2\x80\x9C\"/>", "<r\xE9 a=\"\x93\"/>"},
      {"no converter", L"x-no-such-encoding", "<r>a</r>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tsXMLFileForm form;
    form.encoding = c.encoding;
    form.lineEnd = L"\r\n";
    form.declaration = L"<?xml version='1.0' encoding='" + form.encoding + L"'?>";
    std::wstring warning;
    const std::string out = tEncodeXMLFile(decl + c.body, form, &warning);
    if (c.want) {
      EXPECT_EQ(tToUTF8(form.declaration) + "\r\n" + c.want, out);
      EXPECT_EQ(L"", warning);
    } else {
      EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + Replaced(c.body, "\n", "\r\n"), out);
      EXPECT_NE(std::wstring::npos, warning.find(L"saved in UTF-8")) << tToUTF8(warning);
      EXPECT_NE(std::wstring::npos, warning.find(c.encoding)) << tToUTF8(warning);
    }
  }
  // UTF-16 and UTF-8 with their marks, a file without a declaration, a
  // document not read from a file.
  tsXMLFileForm le;
  le.encoding = L"UTF-16LE";
  le.byteOrderMark = true;
  le.lineEnd = L"\r";
  le.declaration = L"<?xml version=\"1.0\" encoding=\"utf-16\"?>";
  const std::string body = "<r>\xF0\x9F\x98\x80</r>\n";
  EXPECT_EQ(std::string("\xFF\xFE") + AsciiIn("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r<r>", L"UTF-16LE") +
                std::string("\x3D\xD8\x00\xDE", 4) + AsciiIn("</r>\r", L"UTF-16LE"),
            tEncodeXMLFile(decl + body, le));
  // UTF-32: a character past U+FFFF is one unit of four bytes, no pair.
  tsXMLFileForm be32;
  be32.encoding = L"UTF-32BE";
  be32.byteOrderMark = true;
  be32.lineEnd = L"\r\n";
  be32.declaration = L"<?xml version=\"1.0\" encoding=\"UTF-32\"?>";
  EXPECT_EQ(std::string("\0\0\xFE\xFF", 4) + AsciiIn("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\r\n<r>", L"UTF-32BE") +
                std::string("\0\x01\xF6\x00", 4) + AsciiIn("</r>\r\n", L"UTF-32BE"),
            tEncodeXMLFile(decl + body, be32));
  be32.encoding = L"UTF-32LE";
  be32.byteOrderMark = false;
  EXPECT_EQ(AsciiIn("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\r\n<r>", L"UTF-32LE") + std::string("\x00\xF6\x01\0", 4) +
                AsciiIn("</r>\r\n", L"UTF-32LE"),
            tEncodeXMLFile(decl + body, be32));
  tsXMLFileForm bare;
  bare.encoding = L"UTF-8";
  bare.byteOrderMark = true;
  EXPECT_EQ("\xEF\xBB\xBF" + body, tEncodeXMLFile(decl + body, bare));
  EXPECT_EQ(decl + body, tEncodeXMLFile(decl + body, tsXMLFileForm()));

  // And read back from the bytes: the mark, the byte order without one, the
  // declaration as written, the first line end.
  const struct {
    const char* label;
    std::string bytes;
    const wchar_t* encoding;
    bool mark;
    const wchar_t* lineEnd;
    const wchar_t* declaration;
  } reads[] = {
      {"UTF-8", "<?xml version=\"1.0\"?>\n<r/>", L"UTF-8", false, L"\n", L"<?xml version=\"1.0\"?>"},
      {"UTF-8 with a mark, no declaration", "\xEF\xBB\xBF<r>\r\n</r>", L"UTF-8", true, L"\r\n", L""},
      {"a code page", "<?xml version='1.0' encoding='windows-1252' ?>\r<r/>", L"windows-1252", false, L"\r",
       L"<?xml version='1.0' encoding='windows-1252' ?>"},
      {"UTF-16 BE without a mark", AsciiIn("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r/>", L"UTF-16BE"),
       L"UTF-16BE", false, L"\r\n", L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
      // The little-endian mark of UTF-32 begins as UTF-16's does.
      {"UTF-32 LE with a mark", std::string("\xFF\xFE\0\0", 4) + AsciiIn("<?xml version=\"1.0\"?>\r<r/>", L"UTF-32LE"),
       L"UTF-32LE", true, L"\r", L"<?xml version=\"1.0\"?>"},
      {"UTF-32 BE with a mark", std::string("\0\0\xFE\xFF", 4) + AsciiIn("<r>\n</r>", L"UTF-32BE"), L"UTF-32BE", true,
       L"\n", L""},
      {"UTF-32 LE without a mark",
       AsciiIn("<?xml version=\"1.0\" encoding=\"UCS-4\"?>\r\n<r/>", L"UTF-32LE"), L"UTF-32LE", false, L"\r\n",
       L"<?xml version=\"1.0\" encoding=\"UCS-4\"?>"},
      {"UTF-32 BE without a mark", AsciiIn("<?xml version=\"1.0\"?>\n<r/>", L"UTF-32BE"), L"UTF-32BE", false, L"\n",
       L"<?xml version=\"1.0\"?>"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.label);
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(r.bytes, form));
    EXPECT_EQ(tToUTF8(r.encoding), tToUTF8(form.encoding));
    EXPECT_EQ(r.mark, form.byteOrderMark);
    EXPECT_EQ(tToUTF8(r.lineEnd), tToUTF8(form.lineEnd));
    EXPECT_EQ(tToUTF8(r.declaration), tToUTF8(form.declaration));
  }
  // A file whose first line end and root lie past the first bytes read
  // (a long DOCTYPE, a root written on one line).
  tsImportRun files;
  const std::string longLine = files.dir.file("one-line.xml");
  const std::string doctype = "<!DOCTYPE r [<!-- " + std::string(200000, 'x') + " -->]>";
  testsupport::WriteFile(longLine, "<?xml version=\"1.0\"?>" + doctype + "<r>" + std::string(300000, 'y') + "</r>\r\n");
  tsXMLFileForm far;
  ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(longLine), far));
  EXPECT_EQ("\r\n", tToUTF8(far.lineEnd));
  EXPECT_TRUE(far.prologRead);
  EXPECT_EQ(doctype, tToUTF8(far.prolog));
  // UTF-8 written on one line, as some tools export it: no line end at
  // all (read as line feeds), a prolog whose comment runs past the first
  // 64 KiB with a character of two bytes across that point, and one whose
  // first line end lies far behind the root.
  const std::string utf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string across = "<!-- " + std::string(65536 - utf8Decl.size() - 5 - 1, 'x') + "\xC3\xA9 \xE2\x80\x94 -->";
  ASSERT_EQ('\xC3', across[65536 - utf8Decl.size() - 1]);
  struct {
    const char* label;
    std::string bytes;
    const char* lineEnd;
    std::string prolog;
  } oneLine[] = {
      {"no line end", utf8Decl + across + "<martif><text>" + std::string(200000, 'z') + "</text></martif>", "\n", across},
      {"a line end behind the root", utf8Decl + "<?tool x?><martif>" + std::string(150000, 'z') + "\r\n</martif>", "\r\n",
       "<?tool x?>"},
      {"a carriage return alone behind the root", "\xEF\xBB\xBF<martif>" + std::string(70000, 'z') + "\r</martif>", "\r",
       ""},
  };
  for (const auto& c : oneLine) {
    SCOPED_TRACE(c.label);
    const std::string path = files.dir.file("one-line-utf8.xml");
    testsupport::WriteFile(path, c.bytes);
    tsXMLFileForm ofFile, ofBytes;
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(path), ofFile));
    ASSERT_TRUE(tReadXMLFileFormOfBytes(c.bytes, ofBytes));
    for (const tsXMLFileForm* form : {&ofFile, &ofBytes}) {
      EXPECT_EQ("UTF-8", tToUTF8(form->encoding));
      EXPECT_EQ(c.lineEnd, tToUTF8(form->lineEnd));
      EXPECT_TRUE(form->prologRead);
      EXPECT_EQ(c.prolog, tToUTF8(form->prolog));
    }
  }
  tsXMLFileForm none;
  EXPECT_FALSE(tReadXMLFileFormOfBytes(std::string("\0\0<\0\0\0?\0", 8), none)) << "UTF-32 in the order 2143";
  EXPECT_FALSE(none.Known());
}

// A root's start tag laid out otherwise than the writer lays it out (its
// namespaces on lines of their own, blanks around "=" or before the end,
// single quotes) is kept and written so while it holds what the writer
// writes; one that differs in an attribute, a value or a reference is
// written as the writer writes it, and one laid out as the writer does is
// not kept.
TEST(XMLFileForm, ARootsStartTagComesBackAsTheFileLaidItOut) {
  const std::wstring written = L"<xliff version=\"2.1\" xmlns=\"urn:x\" xmlns:fs=\"urn:fs\">";
  const struct {
    const wchar_t* kept;
    bool keptBack;  // written as kept, else as the writer writes it
  } cases[] = {
      {L"<xliff version=\"2.1\"\n    xmlns=\"urn:x\"\n    xmlns:fs=\"urn:fs\">", true},
      {L"<xliff\tversion = '2.1' xmlns='urn:x'   xmlns:fs=\"urn:fs\" >", true},
      {L"<xliff version=\"2.1\"\n    xmlns=\"urn:x\">", false},
      {L"<xliff version=\"2.0\"\n    xmlns=\"urn:x\"\n    xmlns:fs=\"urn:fs\">", false},
      {L"<xliff version=\"2&#46;1\"\n    xmlns=\"urn:x\"\n    xmlns:fs=\"urn:fs\">", false},
      {L"<xliff xmlns=\"urn:x\"\n    version=\"2.1\"\n    xmlns:fs=\"urn:fs\">", false},
      {L"<xliff version=\"2.1\"\n    xmlns=\"urn:x\"\n    xmlns:fs=\"urn:fs", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.kept));
    EXPECT_EQ(c.keptBack ? std::wstring(c.kept) : written, tStartTagAsWritten(written, c.kept));
  }
  EXPECT_EQ(L"", tStartTagWorthKeeping(written)) << "the writer writes it so";
  EXPECT_EQ(L"", tStartTagWorthKeeping(L"<xliff version=\"2.1"));
  EXPECT_EQ(std::wstring(cases[0].kept), tStartTagWorthKeeping(cases[0].kept));
  // Read from a file's first bytes, Windows line ends as line feeds.
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\r\n<!-- x -->\r\n<tmx version=\"1.4\"\r\n"
                                      "  a='>'>\r\n<header/>",
                                      form));
  EXPECT_EQ(L"<tmx version=\"1.4\"\n  a='>'>", form.rootStartTag);
}

// A file whose empty elements end " />" (as .NET's writer ends them) more
// often than "/>" is told so, one that ends as many or more "/>" or has
// none is not; written so, every empty element ends " />", none in a
// comment, an instruction, a CDATA section or a value.
TEST(XMLFileForm, EmptyElementsEndAsTheFileEndsThem) {
  const struct {
    const char* body;
    bool blank;
  } files[] = {
      {"<a><b x=\"1\" /><!-- <c/> --><d /></a>", true},
      {"<a><b x=\"1\" /><d/></a>", false},
      {"<a><b x=\"1\" /><c /><d/></a>", true},
      {"<a><b x='/>' /><![CDATA[<e/>]]><?pi <f/>?></a>", true},
      {"<a><b></b></a>", false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.body);
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(std::string("<?xml version=\"1.0\"?>\n<xliff version=\"1.2\">\n") + f.body, form));
    EXPECT_EQ(f.blank, form.emptyTagsEndWithBlank);
  }
  std::wstring xml = L"<!-- <p/> --><xliff><x id=\"1\"/><y a=\"/>\"/><!-- <z/> --><![CDATA[<c/>]]><?p <q/>?><w /></xliff>";
  tWriteEmptyTagsWithBlank(xml, 13);
  EXPECT_EQ(L"<!-- <p/> --><xliff><x id=\"1\" /><y a=\"/>\" /><!-- <z/> --><![CDATA[<c/>]]><?p <q/>?><w /></xliff>", xml);
}

// The characters a file writes as references and never as they are (a
// no-break space, a zero-width space, a tab, a quote in its texts and
// values, its tags' quotes being markup) are told in the spelling the file
// gives them; one the file also holds as it is (a tab of its layout, an
// apostrophe), or spells two ways, those of line ends and blanks, and a
// markup character's where it is the writer's spelling ("&lt;") are not. Written so, each is its reference in texts and values,
// never in a name, a comment, an instruction, a CDATA section or the white
// space alone between two tags.
TEST(XMLFileForm, CharactersAFileAlwaysWritesAsReferencesComeBackSo) {
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<xliff a=\"&#xA0;\">\n<s>1&#xA0;2&#8203;3&#9;&#xE9;"
                                      "&#60;&#10;&#x263A;&#9786;<!-- \xC2\xA0 --></s>\n<t q='&quot;' r=\"it's\">\xC3\xA9"
                                      "&quot;&apos;<![CDATA[&#x2009;]]></t>"
                                      "</xliff>",
                                      form));
  EXPECT_EQ(L"&#xA0;&#8203;&#9;&#60;&quot;", form.characterReferences);
  // The markup characters in a tool's spelling where most of them are
  // ("&#60;b&#62;" by number), not where most are the writer's ("&lt;").
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<tmx>\n<seg a=\"&#60;\">&#60;b&#62;x&#60;/b&#62; &#38; "
                                      "&#x3C;i&gt;</seg>\n</tmx>",
                                      form));
  EXPECT_EQ(L"&#60;&#62;&#38;", form.characterReferences);
  EXPECT_FALSE(form.greaterThanAsIs);
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<tmx>\n<seg>&lt;b&gt;x&lt;/b&gt; &amp; &#60;i&#62;"
                                      "&amp;</seg>\n</tmx>",
                                      form));
  EXPECT_EQ(L"", form.characterReferences) << "most are the writer's";
  std::wstring markup = L"<seg a=\"&lt;&amp;\">&lt;b&gt; &amp;lt; &#13; &co;<![CDATA[&lt;]]><!-- &amp; --></seg>";
  tWriteCharactersAsReferences(markup, 0, L"&#60;&#38;&#x3E;");
  EXPECT_EQ(L"<seg a=\"&#60;&#38;\">&#60;b&#x3E; &#38;lt; &#13; &co;<![CDATA[&lt;]]><!-- &amp; --></seg>", markup);
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<xliff>\n\t<s>1&#9;2</s>\n</xliff>", form));
  EXPECT_EQ(L"", form.characterReferences) << "a tab of the layout";
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<xliff>\n<s a=\"&quot;b&quot;\">1</s>\n</xliff>", form));
  EXPECT_EQ(L"", form.characterReferences) << "a quote a value in double quotes must write so";
  // A carriage return, always a reference in a text (one as it is is a
  // line end), in the file's spelling where most are; the writer's own
  // "&#13;" is not kept.
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\r\n<tmx>\r\n<seg>a&#xD;\r\nb</seg>\r\n"
                                      "<seg>c&#xD;\r\nd&#13;</seg><seg e=\"&#xD;\">f&#xD;</seg>\r\n</tmx>",
                                      form));
  EXPECT_EQ(L"&#xD;", form.characterReferences);
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\r\n<tmx>\r\n<seg>a&#13;\r\nb&#xD;</seg>\r\n</tmx>", form));
  EXPECT_EQ(L"", form.characterReferences) << "as many of the writer's spelling";
  std::wstring returns = L"<tmx><seg a=\"1&#13;\">x&#13;\ny</seg><!-- &#13; --><![CDATA[&#13;]]></tmx>";
  tWriteCharactersAsReferences(returns, 0, L"&#xD;");
  EXPECT_EQ(L"<tmx><seg a=\"1&#xD;\">x&#xD;\ny</seg><!-- &#13; --><![CDATA[&#13;]]></tmx>", returns);
  std::wstring xml = L"<!-- \u00A0 --><x:n\u00E9 a=\"\u00A0\" b='\t'>1\u00A0\t2\"<!-- \u00A0 --><![CDATA[\u00A0]]>"
                     L"<?p \u00A0?>\u200B<y/>\n\t<z/>\t</x:n\u00E9>";
  tWriteCharactersAsReferences(xml, 10, L"&#xA0;&#8203;&#9;&quot;");
  EXPECT_EQ(L"<!-- \u00A0 --><x:n\u00E9 a=\"&#xA0;\" b='&#9;'>1&#xA0;&#9;2&quot;<!-- \u00A0 --><![CDATA[\u00A0]]>"
            L"<?p \u00A0?>&#8203;<y/>\n\t<z/>&#9;</x:n\u00E9>",
            xml);
}

// A character of another block or plane than the first is counted as the
// first ones are: one always a reference (U+1D11E) is told, one written
// as it is more often than as a reference (U+1F600, U+4E2D) is not.
TEST(XMLFileForm, ACharacterOfAnyPlaneIsToldByHowOftenItStandsAsItIs) {
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<tmx>\n<seg>&#x1D11E;a&#x1F600;\xF0\x9F\x98\x80"
                                      "\xF0\x9F\x98\x80</seg><seg a=\"&#x1D11E;\">&#x4E2D;\xE4\xB8\xAD"
                                      "\xE4\xB8\xAD</seg>\n</tmx>",
                                      form));
  EXPECT_EQ(L"&#x1D11E;", form.characterReferences);
}

// A file's head is told whole wherever the first kilobytes decoded for it
// end: a long comment before the DOCTYPE and the root puts that end in the
// comment, in a character of two bytes, in "<!DOCTYPE" and in the root's
// start tag in turn; the prolog, the DOCTYPE and the root's start tag are
// each time those of the file.
TEST(XMLFileForm, AHeadIsReadWholeWhereverTheDecodedTextEnds) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string doctype = "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">";
  const std::string root = "<martif type=\"TBX\" xml:lang=\"en\"\n  xmlns:ext=\"urn:ext\">";
  for (size_t pad = 4000; pad <= 4200; ++pad) {
    // "\xC3\xA9" (two bytes) near the pad's end.
    const std::string comment = "<!--" + std::string(pad - 8, 'x') + "\xC3\xA9" + "yy-->";
    const std::string doc = declaration + comment + "\n" + doctype + "\n" + root + "\n<text><body/></text></martif>\n";
    SCOPED_TRACE(pad);
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(doc, form));
    EXPECT_TRUE(form.prologRead);
    EXPECT_TRUE(form.documentType);
    EXPECT_EQ(tFromUTF8(comment + "\n" + doctype + "\n"), form.prolog);
    EXPECT_EQ(tFromUTF8(root), form.rootStartTag);
  }
}

// How a file spells its markup is told the same whatever piece of it each
// read ends in: a file of every construct the form counts (line ends of
// three kinds, a carriage return at a piece's end, references of both
// spellings, entities of plain text and others, comments, CDATA sections
// and instructions holding markup, empty elements of both kinds and with an
// end tag, values in both quotes, characters of two to four bytes), read
// whole and in pieces of 1 to 97 bytes, every field alike.
TEST(XMLFileForm, TheFormIsTheSameWhereverAReadEnds) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE tmx [<!ENTITY org \"Acme\"><!ENTITY sig \"a &amp; b\">]>\r\n"
      "<tmx version='1.4' a=\"x\">\r\n<header o='&org;'/>\r<body>\n"
      "<tu tuid=\"1\"><seg>caf\xC3\xA9 &#xA0;&#xA0;&#9;&quot;&gt; > &org; &sig;&sig;\xE4\xB8\xAD\xF0\x9F\x98\x80&#x1F600;</seg></tu>\r\n"
      "<tu tuid='2' b=\"&#xD;&#13;\"><note></note><note></note><prop type=\"x\" /><prop type=\"y\" /><e /></tu>\n"
      "<!-- <a/> &#xA0; --><![CDATA[<c></c> &#9;]]><?pi <b/> ?><tu><seg>&#xD;\r\n&#xD;x&#x263A;\xE2\x98\xBA"
      "\xE2\x98\xBA</seg><seg/><seg></seg></tu>\r"
      // The last characters are looked through at once, however they come.
      "<tu><seg>" +
      std::string(300, 'z') + "</seg></tu></body></tmx>\r";
  const auto all = [](const tsXMLFileForm& f) {
    std::wostringstream o;
    o << f.encoding << L'|' << f.byteOrderMark << L'|' << f.lineEnd << L'|' << f.declaration << L'|'
      << f.declarationEndsLine << L'|' << f.prolog << L'|' << f.prologRead << L'|' << f.documentType << L'|'
      << f.rootStartTag << L'|' << f.emptyTagsEndWithBlank << L'|' << f.emptyWithEndTag << L'|' << f.singleQuotes
      << L'|' << f.characterReferences << L'|' << f.greaterThanAsIs << L'|' << f.entityReferencesKept << L'|'
      << f.entityReferences;
    return tToUTF8(o.str());
  };
  tsXMLFileForm whole;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(doc, whole));
  // What the file tells, so that the comparison below is of something.
  EXPECT_EQ(L"\r\n", whole.lineEnd);
  EXPECT_EQ(L"note ", whole.emptyWithEndTag);
  EXPECT_EQ(L"&#xA0;&#9;&quot;&#xD;", whole.characterReferences);
  EXPECT_EQ(L"org", whole.entityReferencesKept);
  EXPECT_EQ(L"sig 2", whole.entityReferences);
  EXPECT_TRUE(whole.emptyTagsEndWithBlank);
  for (size_t piece : {1, 2, 3, 4, 5, 7, 16, 61, 97}) {
    SCOPED_TRACE(piece);
    tsXMLFileForm read;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(doc, read, piece));
    EXPECT_EQ(all(whole), all(read));
  }
  // The same file in UTF-16 with a byte order mark, looked through as
  // characters: a piece may end inside a unit or between a surrogate pair.
  std::wstring wide = tFromUTF8(doc);
  wide.replace(wide.find(L"UTF-8"), 5, L"UTF-16");
  const std::string utf16 = "\xFF\xFE" + kwWCToMB(wide, kwENCODING_UTF16LE);
  tsXMLFileForm wholeWide;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(utf16, wholeWide));
  EXPECT_EQ(L"UTF-16LE", wholeWide.encoding);
  EXPECT_EQ(tToUTF8(whole.emptyWithEndTag + whole.characterReferences + whole.entityReferencesKept +
                    whole.entityReferences + whole.lineEnd),
            tToUTF8(wholeWide.emptyWithEndTag + wholeWide.characterReferences + wholeWide.entityReferencesKept +
                    wholeWide.entityReferences + wholeWide.lineEnd));
  EXPECT_TRUE(wholeWide.emptyTagsEndWithBlank);
  for (size_t piece : {1, 2, 3, 5, 64}) {
    SCOPED_TRACE(piece);
    tsXMLFileForm read;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(utf16, read, piece));
    EXPECT_EQ(all(wholeWide), all(read));
  }
}

// A file that writes a greater-than sign of its texts and values as it is
// more often than as a reference is told so; written so, each "&gt;" of a
// text or value is ">", but after "]]" and in comments, instructions and
// CDATA sections.
TEST(XMLFileForm, AGreaterThanSignAFileWritesAsItIsComesBackSo) {
  const struct {
    const char* body;
    bool asIs;
  } files[] = {
      {"<seg a=\"x>y\">Menu > Save</seg><seg>a &gt; b</seg>", true},
      {"<seg>a &gt; b</seg><seg>c &#62; d</seg><seg>e > f</seg>", false},
      {"<seg>none</seg><!-- > --><![CDATA[>]]>", false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.body);
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(std::string("<?xml version=\"1.0\"?>\n<tmx>\n") + f.body + "</tmx>", form));
    EXPECT_EQ(f.asIs, form.greaterThanAsIs);
    EXPECT_EQ(L"", form.characterReferences);
  }
  std::wstring xml = L"<tmx a=\"&gt;\"><seg b='1&gt;2'>x &gt; y ]]&gt; z</seg><!-- &gt; --><![CDATA[&gt;]]><?p &gt;?></tmx>";
  tWriteGreaterThanAsIs(xml, 0);
  EXPECT_EQ(L"<tmx a=\">\"><seg b='1>2'>x > y ]]&gt; z</seg><!-- &gt; --><![CDATA[&gt;]]><?p &gt;?></tmx>", xml);
}

// A file's values all in single quotes are told (the root's aside, kept
// as written), not where one stands in double quotes; written so, each
// value of a start tag is in single quotes, an apostrophe in it "&apos;",
// a quote as it is, but in comments, instructions and CDATA sections.
TEST(XMLFileForm, ValuesAFileGivesInSingleQuotesComeBackSo) {
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<tmx v=\"1\">\n<tu a='\"x\"' b='1'><seg/></tu></tmx>", form));
  EXPECT_TRUE(form.singleQuotes);
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<tmx v='1'>\n<tu a='1' b=\"2\"><seg/></tu></tmx>", form));
  EXPECT_FALSE(form.singleQuotes);
  std::wstring xml = L"<tmx><tu a=\"it's\" b=\"&quot;q&quot;\"><!-- c=\"1\" --><![CDATA[d=\"2\"]]><ph x=\"1\"/></tu></tmx>";
  tWriteValuesInSingleQuotes(xml, 0);
  EXPECT_EQ(L"<tmx><tu a='it&apos;s' b='\"q\"'><!-- c=\"1\" --><![CDATA[d=\"2\"]]><ph x='1'/></tu></tmx>", xml);
}

// A memory, an XLIFF file or a termbase whose values are in single quotes but its
// root's, in double ones (as a tool writes the root from a template):
// saved back, the root's start tag is as written, every other value in
// single quotes.
TEST_F(InterchangeFidelity, ARootInDoubleQuotesAmongSingleQuotedValuesComesBackAsWritten) {
  const struct {
    tKind kind;
    const char* xml;
  } files[] = {
      {tKind::TMX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<header creationtool='A' segtype='sentence' "
       "o-tmf='a' adminlang='en' srclang='en' datatype='plaintext'/>\n<body>\n<tu tuid='1'><tuv xml:lang='en'><seg>One</seg>"
       "</tuv><tuv xml:lang='de'><seg>Eins</seg></tuv></tu>\n</body>\n</tmx>\n"},
      {tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
       "<file original='a.txt' source-language='en' target-language='de' datatype='plaintext'><body>\n"
       "<trans-unit id='1'><source>One</source><target state='translated'>Eins</target></trans-unit>\n"
       "</body></file>\n</xliff>\n"},
      {tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader><fileDesc>"
       "<sourceDesc><p>x</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n<termEntry id='c1'><langSet xml:lang='en'>"
       "<tig><term>one</term><termNote type='partOfSpeech'>noun</termNote></tig></langSet></termEntry>\n</body></text>\n"
       "</martif>\n"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.xml);
    const char* ext = f.kind == tKind::TMX ? ".tmx" : f.kind == tKind::TBX ? ".tbx" : ".xlf";
    const std::string in = run.dir.file(std::string("root") + ext);
    testsupport::WriteFile(in, f.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(f.kind, in));
    EXPECT_EQ(f.xml, testsupport::ReadFile(SaveClean(std::string("root-saved") + ext)));
  }
}

// The elements a file writes empty with an end tag and never as an
// empty-element tag are told by name; written so, such an element's
// empty-element tag becomes its start and end tags, another's stays.
TEST(XMLFileForm, ElementsAFileWritesEmptyWithAnEndTagComeBackSo) {
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes("<?xml version=\"1.0\"?>\n<tmx>\n<seg></seg><ph x=\"1\"/><bpt i=\"1\"></bpt>"
                                      "<bpt i=\"2\"/><seg>a</seg><seg ></seg><!-- <ept></ept> --></tmx>",
                                      form));
  EXPECT_EQ(L"seg ", form.emptyWithEndTag);
  std::wstring xml = L"<tmx><seg/><seg a=\"/>\" /><segment/><ph x=\"1\"/><![CDATA[<seg/>]]></tmx>";
  tWriteEmptyElementsWithEndTag(xml, 0, form.emptyWithEndTag);
  EXPECT_EQ(L"<tmx><seg></seg><seg a=\"/>\"></seg><segment/><ph x=\"1\"/><![CDATA[<seg/>]]></tmx>", xml);
}

// A TBX file from another tool with its root's namespaces on lines of their
// own, its empty elements ended " />" (or "/>", or with an end tag, also in
// the header and the back matter), its values in single quotes, or a
// no-break space it always writes "&#xA0;" comes back as it came, unedited
// and around an edited term (the edit's own no-break space written so too).
TEST_F(InterchangeFidelity, ATBXFilesRootTagEmptyElementsAndReferencesComeBackAsWritten) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string tail =
      "<martifHeader><fileDesc><sourceDesc><p>t</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n";
  const struct {
    const char* label;
    std::string xml;
    const char* before;
    const char* after;
    const char* written;  // the edited term as the saved file holds it
  } cases[] = {
      {"the root's namespaces on lines of their own",
       head + "<martif type=\"TBX\"\n    xml:lang=\"en\"\n    xmlns:x=\"urn:x\">\n" + tail +
           "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>one</term></tig></langSet></termEntry>\n"
           "</body></text>\n</martif>\n",
       "one", "two", "<term>two</term>"},
      {"empty elements ended \" />\"",
       head + "<martif type=\"TBX\" xml:lang=\"en\">\n" + tail +
           "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>one</term><termNote type=\"x\" /></tig>"
           "</langSet></termEntry>\n</body></text>\n</martif>\n",
       "one", "two", "<term>two</term>"},
      {"values in single quotes",
       head + "<martif type='TBX' xml:lang='en'>\n" + tail +
           "<termEntry id='c1'><langSet xml:lang='en'><tig><term>one</term><termNote type='partOfSpeech'>noun</termNote>"
           "</tig></langSet></termEntry>\n</body></text>\n</martif>\n",
       "one", "two", "<term>two</term>"},
      {"a no-break space always written as a reference",
       head + "<martif type=\"TBX\" xml:lang=\"en\">\n" + tail +
           "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>one&#xA0;a</term></tig></langSet></termEntry>\n"
           "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>two</term></tig></langSet></termEntry>\n"
           "</body></text>\n</martif>\n",
       "two", "two\xC2\xA0" "b", "<term>two&#xA0;b</term>"},
      {"empty elements of the header and the back matter",
       head + "<tbx type=\"TBX-Core\" style=\"dct\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\" "
              "xmlns:t=\"urn:t\">\n<tbxHeader><fileDesc><sourceDesc><p>t</p><p type=\"x\"/></sourceDesc></fileDesc>"
              "<t:export t:user=\"u\"/><t:none/></tbxHeader>\n<text><body>\n"
              "<conceptEntry id=\"c1\"><langSec xml:lang=\"en\"><termSec><term>one</term></termSec></langSec>"
              "</conceptEntry>\n</body><back><refObjectSec type=\"respPerson\"><refObject id=\"p1\"/>"
              "</refObjectSec></back></text>\n</tbx>\n",
       "one", "two", "<term>two</term>"},
      {"empty elements of the header and the back matter ended \" />\"",
       head + "<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader><fileDesc><sourceDesc><p>t</p><p type=\"x\" />"
              "</sourceDesc></fileDesc></martifHeader>\n<text><body>\n"
              "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>one</term><termNote type=\"x\" /></tig>"
              "</langSet></termEntry>\n</body><back><refObjectList type=\"respPerson\"><refObject id=\"p1\" />"
              "</refObjectList></back></text>\n</martif>\n",
       "one", "two", "<term>two</term>"},
      {"empty elements of the header and the back matter with end tags",
       head + "<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader><fileDesc><sourceDesc><p>t</p><p type=\"x\"></p>"
              "</sourceDesc></fileDesc></martifHeader>\n<text><body>\n"
              "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>one</term></tig></langSet></termEntry>\n"
              "</body><back><refObjectList type=\"respPerson\"><refObject id=\"p1\"></refObject>"
              "</refObjectList></back></text>\n</martif>\n",
       "one", "two", "<term>two</term>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file("form.tbx");
    testsupport::WriteFile(path, c.xml);
    ASSERT_EQ(Open(tKind::TBX, path), 0) << run.ErrorText();
    EXPECT_EQ(c.xml, testsupport::ReadFile(SaveAs("form-saved.tbx"))) << "unedited";
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, true));
    const std::string edited = testsupport::ReadFile(SaveAs("form-edited.tbx"));
    EXPECT_EQ(Replaced(c.xml, std::string("<term>") + c.before + "</term>", c.written), edited);
  }
}

// The window leaves the read of all of a file for its spelling until it
// has shown the document (the document's pending read). Whichever way the
// read ends (begun beside the window and finished, finished without being
// begun, or left to the save), the document keeps what an import that read
// it beside its parse keeps, as the file was opened even where another
// file has taken its name since, without a change mark, and the file
// saved back is the file read; a document freed with its read under way
// stops it.
TEST_F(InterchangeFidelity, AFilesSpellingReadOnceTheWindowShowsItComesBack) {
  const std::string tbx =
      "<?xml version='1.0'?>\r\n<martif type='TBX' xml:lang='en'><martifHeader><fileDesc><sourceDesc><p>s</p>"
      "</sourceDesc></fileDesc></martifHeader><text><body>\r\n"
      "<termEntry id='c1'><descrip type='definition'>Ten&#xA0;km <hi type='bold' /> away</descrip>"
      "<langSet xml:lang='en'><tig><term>water</term></tig></langSet></termEntry>\r\n"
      "<termEntry id='c2'><langSet xml:lang='en'><tig><term>20&#xA0;km</term></tig></langSet></termEntry>\r\n"
      "</body></text></martif>\r\n";
  const std::string tmx =
      "<?xml version='1.0'?>\r\n<tmx version='1.4'>\r\n<header creationtool='t' segtype='sentence' o-tmf='t' "
      "adminlang='en' srclang='en' datatype='plaintext' />\r\n<body>\r\n"
      "<tu tuid='1'><tuv xml:lang='en'><seg>Press <ph x='1' /> for 10&#xA0;km.</seg></tuv></tu>\r\n"
      "<tu tuid='2'><tuv xml:lang='en'><seg>Then 20&#xA0;km.</seg></tuv></tu>\r\n</body>\r\n</tmx>\r\n";
  const std::vector<const wchar_t*> keys = {L"XMLLineEnd", kInterchangeEmptyTagProperty, kInterchangeQuoteProperty,
                                            kInterchangeReferencesProperty};
  enum class tEnd { BegunAndFinished, FinishedUnbegun, LeftToTheSave, FreedWhileBegun };
  for (const auto& [kind, xml, group] : {std::make_tuple(tKind::TBX, tbx, kTBXPropertiesGroup),
                                         std::make_tuple(tKind::TMX, tmx, L"/TMX")}) {
    const std::string ext = kind == tKind::TBX ? ".tbx" : ".tmx";
    const std::string path = run.dir.file("spelt" + ext);
    testsupport::WriteFile(path, xml);
    // What an import beside its parse keeps.
    ASSERT_NO_FATAL_FAILURE(OpenWhole(kind, path));
    EXPECT_FALSE(doc->HasPendingRead());
    std::vector<std::wstring> beside;
    for (const wchar_t* key : keys) beside.push_back(doc->GetProperties()->GetString(group, key, L"(none)"));
    ASSERT_EQ(beside[2], L"'") << "the fixture spells its values in single quotes";
    const std::string savedBeside = testsupport::ReadFile(SaveAs("spelt-beside" + ext));
    EXPECT_EQ("", LinesApart(xml, savedBeside));
    for (const tEnd end : {tEnd::BegunAndFinished, tEnd::FinishedUnbegun, tEnd::LeftToTheSave, tEnd::FreedWhileBegun}) {
      SCOPED_TRACE(ext + " read " + std::to_string(static_cast<int>(end)));
      testsupport::WriteFile(path, xml);
      ASSERT_EQ(Open(kind, path, true), 0) << run.ErrorText();
      ASSERT_TRUE(doc->HasPendingRead());
      EXPECT_EQ(doc->GetProperties()->GetString(group, kInterchangeQuoteProperty, L"(none)"), L"(none)")
          << "not read with the parse";
      doc->ClearDirty();
      // Another file takes the name (as a save of another program's does):
      // the read is of the file opened.
      const std::string other = run.dir.file("other" + ext);
      testsupport::WriteFile(other, Replaced(Replaced(xml, "'", "\""), " />", "/>"));
      ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
      if (end == tEnd::FreedWhileBegun) {
        doc->BeginPendingRead();
        io->DetachDoc();
        doc.reset();
        io.reset();
        continue;
      }
      if (end == tEnd::BegunAndFinished) doc->BeginPendingRead();
      if (end != tEnd::LeftToTheSave) doc->FinishPendingRead();
      if (end == tEnd::LeftToTheSave) {
        std::vector<tcEntry*> saved;
        EXPECT_GE(io->Save(saved), 0);
        EXPECT_EQ("", LinesApart(savedBeside, testsupport::ReadFile(path))) << "saved over the file before the read";
      }
      EXPECT_FALSE(doc->HasPendingRead());
      for (size_t k = 0; k < keys.size(); ++k)
        EXPECT_EQ(doc->GetProperties()->GetString(group, keys[k], L"(none)"), beside[k]) << tToUTF8(keys[k]);
      EXPECT_FALSE(doc->m_bPropertiesChanged);
      EXPECT_FALSE(doc->IsDirty());
      EXPECT_EQ("", LinesApart(savedBeside, testsupport::ReadFile(SaveAs("spelt-saved" + ext))));
    }
  }
}

// A file from another tool whose way of spelling its markup shows only
// after its first 64 KiB (its first empty element, value, reference or
// empty element with an end tag far into it, behind units without any or a
// long comment, or the line ends of its units behind a declaration's line
// of another) is told from all of it: saved back it is the file read, and
// with one text changed that change alone. A file that mixes two ways
// comes back with each place as it was.
TEST_F(InterchangeFidelity, AFilesWayOfSpellingPastItsFirst64KiBComesBack) {
  // Units of nothing but text and double-quoted language codes, more than
  // 64 KiB of them.
  std::string tmxFiller, xliffFiller;
  for (int i = 0; tmxFiller.size() < 70000; ++i)
    tmxFiller += "<tu><tuv xml:lang=\"en\"><seg>Filler sentence number " + std::to_string(i) +
                 " of the memory.</seg></tuv></tu>\r\n";
  for (int i = 0; xliffFiller.size() < 70000; ++i)
    xliffFiller += "<trans-unit id=\"f" + std::to_string(i) + "\"><source>Filler " + std::to_string(i) +
                   "</source><target>Fuellung " + std::to_string(i) + "</target></trans-unit>\n";
  const std::string licence = "<!-- " + std::string(70000, 'L') + " -->\n";
  const std::string tmxHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tmx version=\"1.4\">\r\n"
                              "<header creationtool=\"t\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" "
                              "srclang=\"en\" datatype=\"plaintext\">\r\n<prop type=\"x-client\">Acme</prop>\r\n"
                              "</header>\r\n<body>\r\n";
  const std::string xliffHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
      "<file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\"><body>\n";
  const std::string xliffTail = "</body></file>\n</xliff>\n";
  const struct {
    const char* label;
    tKind kind;
    std::string xml;
    const char* before;  // a text changed
    const char* after;
    std::string expected;  // the file saved back unedited (empty: the file read)
  } cases[] = {
      {"the first empty element, ended \" />\", past 64 KiB", tKind::TMX,
       tmxHead + tmxFiller +
           "<tu><tuv xml:lang=\"en\"><seg>Press <ph x=\"1\" /> to go on.</seg></tuv></tu>\r\n"
           "<tu><tuv xml:lang=\"en\"><seg>Then <ph x=\"2\" /> again.</seg></tuv></tu>\r\n</body>\r\n</tmx>\r\n",
       "Then ", "Now ", ""},
      {"values in single quotes behind a long comment", tKind::TMX,
       "<?xml version='1.0'?>\n<tmx version='1.4'>\n" + licence +
           "<header creationtool='t' segtype='sentence' o-tmf='t' adminlang='en' srclang='en' datatype='plaintext'/>\n"
           "<body>\n<tu tuid='1'><tuv xml:lang='en'><seg>It's one.</seg></tuv></tu>\n"
           "<tu tuid='2'><tuv xml:lang='en'><seg>Two</seg></tuv></tu>\n</body>\n</tmx>\n",
       "Two", "Deux", ""},
      {"a no-break space always written as a reference, first past 64 KiB", tKind::TMX,
       tmxHead + tmxFiller +
           "<tu><tuv xml:lang=\"en\"><seg>10&#xA0;km</seg></tuv></tu>\r\n"
           "<tu><tuv xml:lang=\"en\"><seg>20&#xA0;km</seg></tuv></tu>\r\n</body>\r\n</tmx>\r\n",
       "20\xC2\xA0km", "30\xC2\xA0km", ""},
      {"a target empty with its end tag, first past 64 KiB", tKind::XLIFF,
       xliffHead + xliffFiller + "<trans-unit id=\"e1\"><source>Empty</source><target></target></trans-unit>\n" +
           xliffTail,
       "Empty", "Leer", ""},
      {"Windows line ends behind a declaration's line of a line feed", tKind::TMX,
       Replaced(tmxHead, "?>\r\n", "?>\n") + tmxFiller + "</body>\r\n</tmx>\r\n", "Filler sentence number 3 of the memory.",
       "Sentence three.", tmxHead + tmxFiller + "</body>\r\n</tmx>\r\n"},
      {"empty elements mostly ended \" />\", one \"/>\" far into the file", tKind::TMX,
       tmxHead + tmxFiller +
           "<tu><tuv xml:lang=\"en\"><seg>A <ph x=\"1\" /> b <ph x=\"2\" /> c <ph x=\"3\" /> d <ph x=\"4\"/>"
           "</seg></tuv></tu>\r\n</body>\r\n</tmx>\r\n",
       "Filler sentence number 3 of the memory.", "Sentence three.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ext = c.kind == tKind::XLIFF ? ".xlf" : ".tmx";
    const std::string path = run.dir.file("late-form" + ext);
    testsupport::WriteFile(path, c.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, path));
    const std::string expected = c.expected.empty() ? c.xml : c.expected;
    EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(SaveAs("late-form-saved" + ext)))) << "unedited";
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, false));
    // The edit's no-break space is written as the file writes it.
    const std::string before = Replaced(c.before, "\xC2\xA0", "&#xA0;"), after = Replaced(c.after, "\xC2\xA0", "&#xA0;");
    ASSERT_NE(std::string::npos, expected.find(before));
    EXPECT_EQ("", LinesApart(Replaced(expected, before, after), testsupport::ReadFile(SaveAs("late-form-edited" + ext))));
  }
}

// A file two tools wrote spells alike things in two ways: one tool's units
// give their values in single quotes and end empty elements " />", the
// other's double quotes and "/>"; a character stands as "&#xE9;" in most
// texts, "&#233;", "&#xe9;" or as it is in a few. Saved back, each text and
// tag is as the file spelt it; a text changed is written in the spelling
// of most of the file, and nothing else of the file changes. So too a
// tag laid out otherwise than the writers lay it out (its attributes on
// lines of their own, a blank before its end).
TEST_F(InterchangeFidelity, EachPlaceOfAFileTwoToolsWroteComesBackAsItWasSpelt) {
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n"
      "<tu tuid='1'><tuv xml:lang='en'><seg>Press <ph x='1' /> to go on.</seg></tuv><tuv xml:lang='fr'>"
      "<seg>Appuyez sur <ph x='1' /> pour continuer.</seg></tuv></tu>\n"
      "<tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>A caf&#xE9; or th&#xE9; <ph x=\"1\"/></seg></tuv><tuv xml:lang=\"fr\">"
      "<seg>Un caf&#xE9; <ph x=\"1\"/></seg></tuv></tu>\n"
      "<tu tuid=\"3\"><tuv xml:lang=\"en\"><seg>Caf&#xE9; <ph x=\"2\"/> noir</seg></tuv><tuv xml:lang=\"fr\">"
      "<seg>Caf&#233; noir</seg></tuv></tu>\n"
      "<tu tuid=\"4\"><tuv xml:lang=\"en\"><seg>Caf&#xe9; au lait</seg></tuv><tuv xml:lang=\"fr\">"
      "<seg>Caf\xC3\xA9 cr\xC3\xA8me</seg></tuv></tu>\n"
      "<tu tuid='5'><tuv xml:lang='en'><seg>Close <ph x='3' />.</seg></tuv><tuv xml:lang='fr'><seg>Fermez.</seg></tuv></tu>\n"
      "</body>\n</tmx>\n";
  const std::string xliff =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" xmlns:sdl=\"http://sdl.com/FileTypes/SdlXliff/1.0\">\n"
      "<file original=\"a.docx\" source-language=\"en\" target-language=\"de\" datatype=\"x-sdlfilterframework2\"><body>\n"
      "<trans-unit id=\"1\" sdl:locked=\"false\"><source>Open <x id=\"1\"/> now</source><target>Jetzt <x id=\"1\"/> "
      "&#xF6;ffnen</target></trans-unit>\n"
      "<trans-unit id=\"2\" sdl:locked=\"false\"><source>Save <x id=\"2\"/></source><target>&#xD6;l <x id=\"2\"/> "
      "speichern</target></trans-unit>\n"
      "<trans-unit id='3' sdl:locked='true'><source>Exit <x id='3' /></source><target>Schlie&#223;en <x id='3' /> "
      "&#246;fter</target></trans-unit>\n"
      "<trans-unit id=\"4\" sdl:locked=\"false\"><source>Help</source><target>&#xF6;ffne die Hilfe</target></trans-unit>\n"
      "</body></file>\n</xliff>\n";
  // A tool that puts each attribute of a unit on a line of its own.
  const std::string xliff2 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" trgLang=\"fr\">\n"
      "  <file id=\"f1\">\n"
      "    <unit id=\"u1\"\n          name=\"greeting\">\n"
      "      <segment state=\"translated\" ><source>Hello <ph id=\"1\"/></source><target>Bonjour <ph id=\"1\"/></target></segment>\n"
      "    </unit>\n"
      "    <unit id=\"u2\"\n          name=\"farewell\">\n"
      "      <segment state=\"final\"><source>Goodbye</source><target>Au revoir</target></segment>\n"
      "    </unit>\n"
      "  </file>\n</xliff>\n";
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
      "<martifHeader><fileDesc><sourceDesc><p>t</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n"
      "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>caf&#xE9;</term><termNote type=\"x\"/></tig></langSet>"
      "</termEntry>\n"
      "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>caf&#xE9; noir</term><termNote type=\"x\"/></tig>"
      "</langSet></termEntry>\n"
      "<termEntry id='c3'><langSet xml:lang='en'><tig><term>caf&#233; cr&#232;me</term><termNote type='x' /></tig>"
      "</langSet></termEntry>\n"
      "<termEntry id=\"c4\"><langSet xml:lang=\"en\"><tig><term>caf&#xE9; au lait</term></tig></langSet></termEntry>\n"
      "</body></text>\n</martif>\n";
  const struct {
    const char* label;
    tKind kind;
    const std::string& xml;
    const char* name;
    const char* before;  // a text changed (as the model holds it)
    const char* after;
    const char* was;  // the text in the file before and after (in the file's spelling of most places)
    const char* now;
    bool term;
    const char* ttk;
  } cases[] = {
      {"a segment of the tool that quotes with apostrophes", tKind::TMX, tmx, "two-tools.tmx", "Fermez.", "Fermez tout.",
       "<seg>Fermez.</seg>", "<seg>Fermez tout.</seg>", false, "tmx"},
      {"a segment spelling a character otherwise than most", tKind::TMX, tmx, "two-tools.tmx", "Caf\xC3\xA9 noir",
       "Caf\xC3\xA9 noir et cr\xC3\xA8me", "<seg>Caf&#233; noir</seg>", "<seg>Caf&#233; noir et cr\xC3\xA8me</seg>", false,
       "tmx"},
      {"a segment of the tool that quotes with quotes", tKind::TMX, tmx, "two-tools.tmx", "Un caf\xC3\xA9 ",
       "Un caf\xC3\xA9 cr\xC3\xA8me ", "<seg>Un caf&#xE9; <ph", "<seg>Un caf&#xE9; cr\xC3\xA8me <ph", false, "tmx"},
      {"an XLIFF target of the locked unit", tKind::XLIFF, xliff, "two-tools.xlf", " \xC3\xB6" "fter", " \xC3\xB6" "fters",
       "<x id='3' /> &#246;fter</target>", "<x id='3' /> &#246;fters</target>", false, "xliff"},
      {"an XLIFF 2.0 target of a unit laid out on lines", tKind::XLIFF, xliff2, "laid-out20.xlf", "Au revoir", "Adieu",
       "<target>Au revoir</target>", "<target>Adieu</target>", false, nullptr},
      {"a TBX term of the tool that quotes with apostrophes", tKind::TBX, tbx, "two-tools.tbx", "caf\xC3\xA9 cr\xC3\xA8me",
       "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "<term>caf&#233; cr&#232;me</term>",
       "<term>caf&#233; cr&#232;me br\xC3\xBBl&#233;e</term>", true, "tbx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file(c.name);
    testsupport::WriteFile(path, c.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, path));
    EXPECT_EQ("", LinesApart(c.xml, testsupport::ReadFile(SaveClean(std::string("plain-") + c.name)))) << "unedited";
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, c.term));
    const std::string saved = SaveClean(std::string("edited-") + c.name);
    ASSERT_EQ(1u, Count(c.xml, c.was)) << c.was;
    const std::string expected = Replaced(c.xml, c.was, c.now);
    EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(saved))) << "one text changed";
    const std::string want = run.dir.file(std::string("want-") + c.name);
    testsupport::WriteFile(want, expected);
    ExpectSameUnits(c.kind, want, saved, true);
    if (c.ttk && testsupport::HaveTranslateToolkit()) ExpectTranslateToolkitUnitsOf(c.ttk, c.name, expected, saved);
    // Through the native file the same spellings.
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    if (c.kind != tKind::TBX) {
      const std::string through = run.dir.file(std::string("through-") + c.name);
      testsupport::WriteFile(through, tGenerateTMXXLIFF(native));
      EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(through))) << "through the native file";
    }
  }
}

// A file's line end is the one most of its lines end with, looked for in
// all of it (a file with none in its first 64 KiB, or beyond 16 MiB, too),
// the first met where two are as many. A carriage return and line feed
// across two reads are one line end.
TEST(XMLFileForm, TheLineEndOfAFileIsTheOneMostOfItsLinesEndWith) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- tool --><martif>";
  struct {
    const char* label;
    size_t size;
    std::vector<std::pair<size_t, char>> ends;  // where a line end's byte stands
    const char* lineEnd;
  } cases[] = {
      {"a carriage return and line feed across two reads", 300000, {{262143, '\r'}, {262144, '\n'}}, "\r\n"},
      {"a carriage return alone, then a line feed alone", 300000, {{140000, '\r'}, {200000, '\n'}}, "\r"},
      {"a line feed alone, then a carriage return alone", 300000, {{100000, '\n'}, {150000, '\r'}}, "\n"},
      {"a line feed, then more Windows line ends", 300000,
       {{1000, '\n'}, {90000, '\r'}, {90001, '\n'}, {200000, '\r'}, {200001, '\n'}}, "\r\n"},
      {"a line feed alone far behind the root", 3000000, {{2500000, '\n'}}, "\n"},
      {"none before the end", 700001, {}, "\n"},
      {"the first past 16 MiB", 16 * 1024 * 1024 + 4096, {{16 * 1024 * 1024 + 10, '\r'}, {16 * 1024 * 1024 + 11, '\n'}},
       "\r\n"},
  };
  tsImportRun files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = head + std::string(c.size - head.size() - 9, 'z') + "</martif>";
    for (const auto& e : c.ends) bytes[e.first] = e.second;
    const std::string path = files.dir.file("one-line-spans.tbx");
    testsupport::WriteFile(path, bytes);
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(path), form));
    EXPECT_EQ("UTF-8", tToUTF8(form.encoding));
    EXPECT_EQ(c.lineEnd, tToUTF8(form.lineEnd));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", tToUTF8(form.declaration));
    EXPECT_TRUE(form.prologRead);
    EXPECT_EQ("<!-- tool -->", tToUTF8(form.prolog));
  }
}

// What stands around the content as tools write it: the encoding (UTF-8
// with a byte order mark, UTF-16 of either order, UTF-32 of either order
// with and without a mark), Windows line ends, the
// declaration's standalone, comments and processing instructions before the
// root, a DOCTYPE with an internal subset (entities the content uses, a
// comment, an attribute's default), character references of characters
// that need none, CDATA sections, xml:space="preserve" layout, a tool's
// namespaced attributes and elements in the units. One text is changed;
// saved back, the file is the one read with that change, unit by unit, with
// its prolog (standalone, comments, DOCTYPE and subset) as it was, in its
// encoding with its byte order mark, declaration and line ends, read by
// translate-toolkit alike; saved again it is the same bytes.
enum class tBytes { UTF8, UTF8BOM, UTF16LE, UTF16BE, UTF32LE, UTF32BE, UTF32LENoMark, UTF32BENoMark };

bool IsUTF32(tBytes bytes) {
  return bytes == tBytes::UTF32LE || bytes == tBytes::UTF32BE || bytes == tBytes::UTF32LENoMark ||
         bytes == tBytes::UTF32BENoMark;
}

std::string Encoded(const std::string& utf8, tBytes bytes) {
  if (bytes == tBytes::UTF8) return utf8;
  if (bytes == tBytes::UTF8BOM) return "\xEF\xBB\xBF" + utf8;
  if (IsUTF32(bytes)) {
    const bool le = bytes == tBytes::UTF32LE || bytes == tBytes::UTF32LENoMark;
    const bool mark = bytes == tBytes::UTF32LE || bytes == tBytes::UTF32BE;
    std::string out;
    for (wchar_t c : (mark ? std::wstring(1, L'\xFEFF') : std::wstring()) + tFromUTF8(utf8)) {
      const uint32_t cp = static_cast<uint32_t>(c);
      const char b[4] = {static_cast<char>(cp >> 24), static_cast<char>((cp >> 16) & 0xFF),
                         static_cast<char>((cp >> 8) & 0xFF), static_cast<char>(cp & 0xFF)};
      out += le ? std::string{b[3], b[2], b[1], b[0]} : std::string(b, 4);
    }
    return out;
  }
  const bool le = bytes == tBytes::UTF16LE;
  std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += le ? std::string{lo, hi} : std::string{hi, lo};
  };
  for (wchar_t c : tFromUTF8(utf8)) {
    const unsigned cp = static_cast<unsigned>(c);
    if (cp < 0x10000) {
      unit(cp);
    } else {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string WithCRLF(std::string s) {
  for (size_t p = 0; (p = s.find('\n', p)) != std::string::npos; p += 2) s.insert(p, "\r");
  return s;
}

// A file two tools wrote, in UTF-16 with Windows line ends and in UTF-32:
// read as its characters rather than as UTF-8 bytes, each of its places
// comes back as it was spelt, and a text changed in its own spelling.
TEST_F(InterchangeFidelity, EachPlaceOfAFileTwoToolsWroteComesBackInUTF16And32) {
  const std::string xml = WithCRLF(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n"
      "<tu tuid='1'><tuv xml:lang='en'><seg>Caf&#233; <ph x='1' /> one</seg></tuv></tu>\n"
      "<tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>Caf&#xE9; two</seg></tuv></tu>\n"
      "<tu tuid=\"3\"><tuv xml:lang=\"en\"><seg>Caf&#xE9; <ph x=\"2\"/> three</seg></tuv></tu>\n"
      "<tu tuid=\"4\"><tuv xml:lang=\"en\"><seg>Th&#xE9; four</seg></tuv></tu>\n"
      "</body>\n</tmx>\n");
  for (const tBytes bytes : {tBytes::UTF16LE, tBytes::UTF32BE}) {
    SCOPED_TRACE(bytes == tBytes::UTF16LE ? "UTF-16LE" : "UTF-32BE");
    const std::string in = bytes == tBytes::UTF16LE ? xml : Replaced(xml, "UTF-16", "UTF-32");
    const std::string path = run.dir.file("two-tools-wide.tmx");
    testsupport::WriteFile(path, Encoded(in, bytes));
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TMX, path));
    EXPECT_EQ(Encoded(in, bytes), testsupport::ReadFile(SaveClean("plain-two-tools-wide.tmx"))) << "unedited";
    ASSERT_NO_FATAL_FAILURE(Change("Caf\xC3\xA9 ", "Th\xC3\xA9 ", false));
    const std::string edited = Replaced(in, "<seg>Caf&#233; <ph", "<seg>Th&#233; <ph");
    EXPECT_EQ(Encoded(edited, bytes), testsupport::ReadFile(SaveClean("edited-two-tools-wide.tmx")));
  }
}

TEST_F(InterchangeFidelity, TheFilesEnvelopeComesBackAroundAnEditedText) {
  const std::string xlf12 =
      "<?xml version=\"1.0\" encoding=\"@ENC@\" standalone=\"yes\"?>\n"
      "<!-- Exported for review: project 42 -->\n"
      "<!DOCTYPE xliff [\n"
      "<!ENTITY nbsp \"&#160;\">\n"
      "<!ENTITY product \"Nomyra &#38;amp; Co\">\n"
      "<!-- the tool's entities -->\n"
      "<!ENTITY % tooldecls \"<!ENTITY tool 'CAT and TM'>\">\n"
      "%tooldecls;\n"
      "<!ELEMENT note (#PCDATA)>\n"
      "<!ATTLIST note priority CDATA \"5\">\n"
      "]>\n"
      "<?cat-tool project=\"42\" step=\"review\"?>\n"
      "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" xmlns:mq=\"MQXliff\" "
      "xmlns:sdl=\"http://sdl.com/FileTypes/SdlXliff/1.0\">\n"
      "<file original=\"ui.rc\" source-language=\"en-US\" target-language=\"de-DE\" datatype=\"winres\">\n"
      "<header><tool tool-id=\"cat\" tool-name=\"CAT\"/></header>\n"
      "<body>\n"
      "<trans-unit id=\"1\" mq:status=\"ManuallyConfirmed\" mq:percent=\"101\" xml:space=\"preserve\">\n"
      "  <source>Save&nbsp;all &#x41;&#xe9;&#x1F600;</source>\n"
      "  <target state=\"translated\" mq:segmentguid=\"a-1\">Alle&nbsp;speichern</target>\n"
      "  <sdl:seg-defs><sdl:seg id=\"1\" conf=\"Translated\" origin=\"tm\" percent=\"100\"/></sdl:seg-defs>\n"
      "</trans-unit>\n"
      "<trans-unit id=\"2\">\n"
      "<source><![CDATA[if a < b & c]]></source>\n"
      "<target><![CDATA[wenn a < b & c]]></target>\n"
      "<note from=\"reviewer\">a note</note>\n"
      "</trans-unit>\n"
      "<trans-unit id=\"3\"><source xml:space=\"preserve\">&product; is  ready\n  now &tool;</source>"
      "<target xml:space=\"preserve\">&product; ist  fertig</target></trans-unit>\n"
      "</body>\n</file>\n</xliff>\n";
  const std::string xlf20 =
      "<?xml version=\"1.0\" encoding=\"@ENC@\"?>\n"
      "<?xml-model href=\"xliff_core_2.0.xsd\"?>\n"
      "<!-- made by a localisation platform -->\n"
      "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" xmlns:mtc=\"urn:oasis:names:tc:xliff:matches:2.0\" "
      "xmlns:fs=\"urn:oasis:names:tc:xliff:fs:2.0\" xmlns:slr=\"urn:oasis:names:tc:xliff:sizerestriction:2.0\" "
      "xmlns:its=\"http://www.w3.org/2005/11/its\" xmlns:acme=\"http://acme.example/xliff\" version=\"2.0\" "
      "srcLang=\"en\" trgLang=\"fr\" its:version=\"2.0\">\n"
      " <file id=\"f1\" original=\"app.json\" fs:fs=\"div\">\n"
      "  <slr:profiles generalProfile=\"xliff:codepoints\" storageProfile=\"xliff:utf8\"/>\n"
      "  <unit id=\"u1\" slr:sizeRestriction=\"40\" its:locQualityIssuesRef=\"#q1\" acme:key=\"title\">\n"
      "   <acme:review by=\"kim\" at=\"2024-05-01\"><acme:comment>check length</acme:comment></acme:review>\n"
      "   <mtc:matches>\n"
      "    <mtc:match ref=\"#s1\" matchQuality=\"87\" similarity=\"92\" origin=\"tm\" type=\"tm\">\n"
      "     <source>Open the file</source><target>Ouvrir le fichier</target>\n"
      "    </mtc:match>\n"
      "   </mtc:matches>\n"
      "   <segment id=\"s1\" state=\"translated\" acme:score=\"0.9\">\n"
      "    <source>Open a file</source>\n"
      "    <target>Ouvrir un fichier</target>\n"
      "    <acme:trace step=\"mt\"/>\n"
      "   </segment>\n"
      "  </unit>\n"
      "  <unit id=\"u2\">\n"
      "   <segment><source>Close &#x2014; <![CDATA[<now>]]></source></segment>\n"
      "  </unit>\n"
      " </file>\n"
      "</xliff>\n";
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"@ENC@\"?>\n"
      "<!-- Exported by a translation memory tool -->\n"
      "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n"
      "<tmx version=\"1.4\">\n"
      "<header creationtool=\"TM tool\" creationtoolversion=\"9.1\" datatype=\"rtf\" segtype=\"sentence\" "
      "adminlang=\"en-US\" srclang=\"*all*\" o-tmf=\"TW4Win 2.0 Format\" o-encoding=\"utf-8\">\n"
      "<prop type=\"x-Client:SinglePicklist\">ACME</prop>\n"
      "</header>\n"
      "<body>\n"
      "<tu tuid=\"17\" creationid=\"ANNA\" creationdate=\"20240102T101010Z\" changeid=\"BEN\" "
      "changedate=\"20240305T121212Z\" usagecount=\"3\" lastusagedate=\"20240601T080000Z\" srclang=\"en-US\">\n"
      "<prop type=\"x-Context\">menu&#x3A;file</prop><prop type=\"x-Origin\">TM</prop>\n"
      "<tuv xml:lang=\"en-US\"><seg>Open <ut>{\\b </ut>the<ut>}</ut> file&#x2026;</seg></tuv>\n"
      "<tuv xml:lang=\"de-DE\"><seg>Datei <ut>{\\b </ut>\xC3\xB6" "ffnen<ut>}</ut>&#x2026;</seg></tuv>\n"
      "</tu>\n"
      "<tu tuid=\"18\" srclang=\"*all*\">\n"
      "<tuv xml:lang=\"en-US\"><seg><![CDATA[a < b]]> \xF0\x9F\x98\x80</seg></tuv>\n"
      "<tuv xml:lang=\"de-DE\"><seg>a &lt; b</seg></tuv>\n"
      "</tu>\n"
      "</body>\n</tmx>\n";
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"@ENC@\" standalone=\"no\"?>\n"
      "<!-- Termbase export, TBX-Basic -->\n"
      "<!DOCTYPE martif SYSTEM \"TBXBasiccoreStructV02.dtd\" [\n"
      "<!ENTITY reg \"&#174;\">\n"
      "]>\n"
      "<martif type=\"TBX-Basic\" xml:lang=\"en-GB\">\n"
      "<martifHeader><fileDesc><sourceDesc><!-- the tool's export settings --><p>From a termbase <![CDATA[<all & some>]]></p></sourceDesc>"
      "</fileDesc><?tool-settings subset=\"all\"?>"
      "<encodingDesc><p type=\"XCSURI\">TBXBasicXCSV02.xcs</p></encodingDesc></martifHeader>\n"
      "<text><body>\n"
      "<termEntry id=\"c1\"><descrip type=\"subjectField\">office</descrip>"
      "<langSet xml:lang=\"en-GB\"><tig><term>Nomyra&reg; file</term>"
      "<termNote type=\"partOfSpeech\">noun</termNote><admin type=\"responsibility\" target=\"p1\"/></tig></langSet>"
      "<langSet xml:lang=\"fr-CA\"><tig><term>fichier Nomyra&reg;</term></tig></langSet></termEntry>\n"
      "<termEntry id=\"c2\"><langSet xml:lang=\"en-GB\"><tig><term>folder</term><note><![CDATA[<b> & <i>]]></note>"
      "<descrip type=\"context\" xml:space=\"preserve\">a  spaced\n  context </descrip></tig></langSet></termEntry>\n"
      "</body>\n"
      "<back><refObjectSec type=\"respPerson\"><!-- reviewers --><refObject id=\"p1\"><item type=\"fn\">Anna</item></refObject>"
      "</refObjectSec></back>\n"
      "</text>\n</martif>\n";
  const struct {
    const char* label;
    tKind kind;
    const std::string& xml;
    tBytes bytes;
    bool crlf;
    const char* before;  // the text changed, whole
    const char* after;
  } cases[] = {
      {"XLIFF 1.2, UTF-8 with a BOM, CRLF", tKind::XLIFF, xlf12, tBytes::UTF8BOM, true, "a note", "a new note"},
      {"XLIFF 1.2, UTF-16 LE", tKind::XLIFF, xlf12, tBytes::UTF16LE, false, "wenn a < b & c", "falls a < b & c"},
      {"XLIFF 2.0, UTF-8, CRLF", tKind::XLIFF, xlf20, tBytes::UTF8, true, "Ouvrir un fichier", "Ouvrir le fichier"},
      {"XLIFF 2.0, UTF-16 BE", tKind::XLIFF, xlf20, tBytes::UTF16BE, false, "Ouvrir un fichier", "Ouvrez un fichier"},
      {"TMX, UTF-16 LE, CRLF", tKind::TMX, tmx, tBytes::UTF16LE, true, "the", "this"},
      {"TMX, UTF-8 with a BOM", tKind::TMX, tmx, tBytes::UTF8BOM, false, "a < b", "a < c"},
      {"TBX, UTF-8, CRLF", tKind::TBX, tbx, tBytes::UTF8, true, "office", "office work"},
      {"TBX, UTF-16 BE", tKind::TBX, tbx, tBytes::UTF16BE, false, "office", "desk"},
      {"TMX, UTF-32 LE with a mark, CRLF", tKind::TMX, tmx, tBytes::UTF32LE, true, "the", "this"},
      {"XLIFF 1.2, UTF-32 BE with a mark", tKind::XLIFF, xlf12, tBytes::UTF32BE, false, "a note", "a new note"},
      {"XLIFF 2.0, UTF-32 LE without a mark", tKind::XLIFF, xlf20, tBytes::UTF32LENoMark, false, "Ouvrir un fichier",
       "Ouvrir le fichier \xF0\x9F\x98\x80"},
      {"TBX, UTF-32 BE without a mark, CRLF", tKind::TBX, tbx, tBytes::UTF32BENoMark, true, "office", "desk"},
  };
  auto replaced = [](std::string s, const std::string& what, const std::string& with) {
    for (size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += with.size()) s.replace(p, what.size(), with);
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const bool utf16 = c.bytes == tBytes::UTF16LE || c.bytes == tBytes::UTF16BE;
    const bool utf32 = IsUTF32(c.bytes);
    const char* declaredAs = utf16 ? "UTF-16" : utf32 ? "UTF-32" : "UTF-8";
    std::string text = replaced(c.xml, "@ENC@", declaredAs);
    if (c.crlf) text = WithCRLF(text);
    const std::string in = run.dir.file("envelope.in");
    testsupport::WriteFile(in, Encoded(text, c.bytes));
    ASSERT_EQ(Open(c.kind, in), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    EXPECT_FALSE(io->IsIncompleteLoad());
    // The text node or CDATA section of the text, in document order.
    std::function<tcText*(tcNode*)> find = [&](tcNode* n) -> tcText* {
      for (tcNode* k : n->GetChildren()) {
        if ((k->IsClass(NODE_TEXTNODE) || k->IsClass(NODE_CDATA)) &&
            static_cast<tcText*>(k)->GetTextW() == tFromUTF8(c.before))
          return static_cast<tcText*>(k);
        if (tcText* t = find(k)) return t;
      }
      return nullptr;
    };
    tcText* edited = find(doc->GetDocumentRoot());
    ASSERT_NE(nullptr, edited) << c.before;
    edited->SetText(tFromUTF8(c.after));
    tNodeModified(doc.get(), edited, true, true);
    const char* ext = c.kind == tKind::TBX ? "saved.tbx" : c.kind == tKind::TMX ? "saved.tmx" : "saved.xlf";
    // Its references to the subset's entities go as their text: Yes.
    tcServiceDoubles services;
    services.messages->answer = wxYES;
    const std::string saved = SaveAs(ext);

    // The file the user meant: the one read, in UTF-8, with the change.
    std::string meant = replaced(c.xml, "@ENC@", "UTF-8");
    const size_t at = meant.find(c.before);
    std::string before = c.before, after = c.after;
    if (at == std::string::npos) {
      // The text as the file escaped it.
      before = replaced(replaced(before, "&", "&amp;"), "<", "&lt;");
      after = replaced(replaced(after, "&", "&amp;"), "<", "&lt;");
    }
    ASSERT_NE(std::string::npos, meant.find(before)) << before;
    meant.replace(meant.find(before), before.size(), after);
    const std::string expected = run.dir.file(std::string("expected-") + ext);
    testsupport::WriteFile(expected, meant);
    ExpectSameUnits(c.kind, expected, saved, true);
    const tsReferenceFile a = reader.Read(expected, {}), b = reader.Read(saved, {});
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) EXPECT_EQ(a.children[i], b.children[i]) << "child " << i << " of the root";
    const std::string out = testsupport::ReadFile(saved);
    // In the file's encoding, with its byte order mark and line ends.
    const std::wstring encoding = c.bytes == tBytes::UTF16LE                                         ? L"UTF-16LE"
                                  : c.bytes == tBytes::UTF16BE                                       ? L"UTF-16BE"
                                  : c.bytes == tBytes::UTF32LE || c.bytes == tBytes::UTF32LENoMark ? L"UTF-32LE"
                                  : c.bytes == tBytes::UTF32BE || c.bytes == tBytes::UTF32BENoMark ? L"UTF-32BE"
                                                                                                     : L"UTF-8";
    const std::string mark = Encoded("", c.bytes);
    EXPECT_EQ(mark, out.substr(0, mark.size())) << "the byte order mark";
    const std::string declared =
        mark + AsciiIn(std::string("<?xml version=\"1.0\" encoding=\"") + declaredAs + "\"", encoding);
    EXPECT_EQ(declared, out.substr(0, declared.size()))
        << "the declaration";
    EXPECT_EQ(c.crlf ? Count(out, AsciiIn("\n", encoding)) : 0u, Count(out, AsciiIn("\r\n", encoding))) << "the line ends";
    // The CDATA sections stay sections.
    EXPECT_EQ(Count(meant, "<![CDATA["), Count(out, AsciiIn("<![CDATA[", encoding))) << out;
    if (testsupport::HaveTranslateToolkit()) {
      const char* ttk = c.kind == tKind::TBX ? "tbx" : c.kind == tKind::TMX ? "tmx" : "xliff";
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, expected), testsupport::TranslateToolkitUnitLines(ttk, saved));
    }
    // Through the own XML format and the native file: the same file.
    tcDocument own, native;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    for (const tcDocument* back : {&own, &native}) {
      const std::string through = run.dir.file(std::string("through-") + ext);
      testsupport::WriteFile(through, c.kind == tKind::TBX ? tGenerateTBX(*back) : tGenerateTMXXLIFF(*back));
      ExpectSameUnits(c.kind, saved, through, true);
    }
    ASSERT_EQ(Open(c.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(out, testsupport::ReadFile(SaveAs(std::string("again-") + ext)));
  }
}

// The texts of the CDATA sections of an XML text (UTF-8), in order.
std::vector<std::string> CDATASections(const std::string& xml) {
  std::vector<std::string> out;
  for (size_t p = 0; (p = xml.find("<![CDATA[", p)) != std::string::npos;) {
    const size_t end = xml.find("]]>", p + 9);
    if (end == std::string::npos) break;
    out.push_back(xml.substr(p + 9, end - p - 9));
    p = end + 3;
  }
  return out;
}

// Comments and processing instructions inside the units as tools write
// them: in a TBX concept (before and after its fields, its language sets,
// in a language set between its fields and term groups, in a tig, an ntig
// and its termGrp before and after the term, in a descripGrp), in either
// TBX form; in a TMX tu among its props and notes and tuvs, in a tuv around
// its seg; in an XLIFF 1.2 trans-unit around its source, target and notes,
// in an XLIFF 2 unit around its notes and segments and in a segment around
// its source and target. And CDATA sections in a TBX term, a TMX header's
// note, a tu's prop and note, an XLIFF note. One text of a unit holding
// them is changed: the load reports nothing lost, and saved back every
// comment, instruction and section stands where it stood, unit by unit
// (the DOM of both, translate-toolkit's reading); saved again it is the
// same bytes.
TEST_F(InterchangeFidelity, MarkupInsideTheUnitsComesBackWhereItStood) {
  const struct {
    const char* name;
    tKind kind;
    const char* before;
    const char* after;
    bool term;
    const char* ttk;
  } files[] = {
      {"comments-inside.tbx", tKind::TBX, "Bremsscheibe", "Bremsscheibe (innenbel\xC3\xBC" "ftet)", true, "tbx"},
      {"comments-inside-iso.tbx", tKind::TBX, "signal d'entr\xC3\xA9" "e", "signal d'entr\xC3\xA9" "e principal", true,
       "tbx"},
      {"comments-inside.tmx", tKind::TMX, "Desserrez le frein.", "Rel\xC3\xA2" "chez le frein.", false, "tmx"},
      {"comments-inside12.xlf", tKind::XLIFF, "Abrir archivo", "Abrir un archivo", false, "xliff"},
      {"comments-inside20.xlf", tKind::XLIFF, "Ol\xC3\xA1, mundo", "Ol\xC3\xA1, mundo!", false, nullptr},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(f.kind, in));
    EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
    ASSERT_NO_FATAL_FAILURE(Change(f.before, f.after, f.term));
    const std::string saved = SaveClean(std::string("edited-") + f.name);

    std::string expectedText = testsupport::ReadFile(in);
    const size_t at = expectedText.find(f.before);
    ASSERT_NE(std::string::npos, at);
    expectedText.replace(at, std::string(f.before).size(), f.after);
    const std::string expected = run.dir.file(std::string("expected-") + f.name);
    testsupport::WriteFile(expected, expectedText);
    ExpectSameUnits(f.kind, expected, saved, true);
    const tsReferenceFile a = reader.Read(expected, {}), b = reader.Read(saved, {});
    ASSERT_EQ(a.children.size(), b.children.size()) << testsupport::ReadFile(saved);
    for (size_t i = 0; i < a.children.size(); ++i) EXPECT_EQ(a.children[i], b.children[i]) << "child " << i << " of the root";
    const std::string text = testsupport::ReadFile(saved);
    EXPECT_EQ(CDATASections(expectedText), CDATASections(text)) << text;
    EXPECT_EQ(Count(expectedText, "<!--"), Count(text, "<!--")) << text;
    EXPECT_EQ(Count(expectedText, "<?"), Count(text, "<?")) << text;
    if (f.ttk && testsupport::HaveTranslateToolkit()) {
      const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines(f.ttk, expected);
      ASSERT_GE(want.size(), 2u) << testsupport::TranslateToolkitUnits(f.ttk, expected);
      EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines(f.ttk, saved));
    }
    // Through the own XML format and the native file: the same file.
    tcDocument own, native;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    for (const tcDocument* back : {&own, &native}) {
      const std::string through = run.dir.file(std::string("through-") + f.name);
      testsupport::WriteFile(through, f.kind == tKind::TBX ? tGenerateTBX(*back) : tGenerateTMXXLIFF(*back));
      ExpectSameUnits(f.kind, saved, through, true);
    }
    ASSERT_EQ(Open(f.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(text, testsupport::ReadFile(SaveAs(std::string("again-") + f.name)));
  }

  // A term's CDATA section whose text the user changes is written as the
  // new text, escaped; one holding "]]>" (put in by a script) splits so
  // that the file reads back the same text.
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, FixtureInterchangeFidelity("comments-inside-iso.tbx")));
  ASSERT_NO_FATAL_FAILURE(Change("home signal & aspect", "home signal & <aspect>", true));
  std::string text = testsupport::ReadFile(SaveClean("changed-cdata.tbx"));
  EXPECT_NE(std::string::npos, text.find("<term>home signal &amp; &lt;aspect&gt;</term>")) << text;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TMX, FixtureInterchangeFidelity("comments-inside.tmx")));
  tcText* note = FindTextNode(doc->GetDocumentRoot(), L"Check \"quotes\" & <tags>");
  ASSERT_NE(nullptr, note);
  note->SetText(L"a ]]> b");
  tNodeModified(doc.get(), note, true, true);
  const std::string split = SaveClean("split.tmx");
  EXPECT_NE(std::string::npos, testsupport::ReadFile(split).find("<note><![CDATA[a ]]]]><![CDATA[> b]]></note>"))
      << testsupport::ReadFile(split);
  ASSERT_EQ(Open(tKind::TMX, split), 0) << run.ErrorText();
  std::wstring all;
  for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i) all += AllText(doc->GetSection(0)->GetEntry(i));
  EXPECT_NE(std::wstring::npos, all.find(L"a ]]> b")) << testsupport::ReadFile(split);
}

// XML 1.1 files hold control characters as character references: in
// segments, inline codes, notes, props, attribute values, a TBX term with
// markup, a language set's kept attribute and the header; C1 controls,
// U+0085 and U+2028 as references too. Each character reaches the document
// and comes back unit by unit: saved (declared 1.1), saved again (the same
// bytes), through the own XML format and through the native file.
TEST_F(InterchangeFidelity, XML11ControlCharactersComeBack) {
  const std::wstring ctl = L"\x1B";
  // The TMX grown past the size from which the parse runs on a thread of
  // its own (comments after the document, which no importer keeps).
  const std::string grown = run.dir.file("grown-controls11.tmx");
  std::string text = testsupport::ReadFile(FixtureInterchangeFidelity("controls11.tmx"));
  while ((int64_t)text.size() < 2 * kSAXPipelineMinFileBytes) text += "<!-- " + std::string(200, 'x') + " -->\n";
  testsupport::WriteFile(grown, text);
  const struct {
    std::string path;
    tKind kind;
    std::wstring text;  // a piece of the document's text
  } files[] = {
      {FixtureInterchangeFidelity("controls11.tmx"), tKind::TMX, L"Glocke\x01\x08\x0B\x0C\x0E"},
      {FixtureInterchangeFidelity("controls11.tmx"), tKind::TMX, L"next\x2028line\x80\x9F"},
      {grown, tKind::TMX, L"Glocke\x01\x08\x0B\x0C\x0E"},
      {FixtureInterchangeFidelity("controls12.xlf"), tKind::XLIFF, L"puis\x01"},
      {FixtureInterchangeFidelity("controls20.xlf"), tKind::XLIFF, ctl + L"[0m"},
      {FixtureInterchangeFidelity("controls11.tbx"), tKind::TBX, L"n\x07"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    const std::string& in = f.path;
    ASSERT_TRUE(reader.Read(in, Units(f.kind)).ok) << "the fixture is well-formed XML 1.1";
    ASSERT_EQ(Open(f.kind, in), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    EXPECT_FALSE(io->IsIncompleteLoad());
    std::wstring text;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i) text += AllText(doc->GetSection(0)->GetEntry(i));
    EXPECT_NE(text.find(f.text), std::wstring::npos) << "the document holds the characters";
    const std::string saved = SaveAs("saved.xml");
    EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
    const std::string out = testsupport::ReadFile(saved);
    EXPECT_EQ(out.rfind("<?xml version=\"1.1\" encoding=\"UTF-8\"?>", 0), 0u) << out.substr(0, 80);
    ExpectSameUnits(f.kind, in, saved, true);
    // Through the own XML format.
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    const std::string own = run.dir.file("through-own.xml");
    testsupport::WriteFile(own, f.kind == tKind::TBX ? tGenerateTBX(back) : tGenerateTMXXLIFF(back));
    ExpectSameUnits(f.kind, in, own, true);
    // Through the native file.
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    const std::string fromNative = run.dir.file("through-native.xml");
    testsupport::WriteFile(fromNative, f.kind == tKind::TBX ? tGenerateTBX(native) : tGenerateTMXXLIFF(native));
    ExpectSameUnits(f.kind, in, fromNative, true);
    // Read again and saved again: the same bytes.
    ASSERT_EQ(Open(f.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(out, testsupport::ReadFile(SaveAs("again.xml")));
  }
}

// An XML 1.0 file cannot hold control characters: one a script or the XML
// editor put into the document is left out of the saved file, which stays
// XML 1.0 and reads again, and the save says how many were left out.
TEST_F(InterchangeFidelity, ControlCharactersAnXML10FileCannotHoldAreReported) {
  const struct {
    const char* name;
    tKind kind;
  } files[] = {
      {"doctype-inline.tmx", tKind::TMX},
      {"codes12.xlf", tKind::XLIFF},
      {"iso-basic.tbx", tKind::TBX},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(Open(f.kind, FixtureInterchangeFidelity(f.name)), 0) << run.ErrorText();
    // Two controls into the first text.
    tcNode* t = nullptr;
    std::vector<tcNode*> open;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i) open.push_back(doc->GetSection(0)->GetEntry(i));
    while (!open.empty() && !t) {
      tcNode* n = open.back();
      open.pop_back();
      for (tcNode* c : n->GetChildren()) {
        if (c->IsClass(NODE_TEXTNODE)) t = c;
        open.insert(open.begin(), c);
      }
    }
    ASSERT_NE(t, nullptr);
    static_cast<tcText*>(t)->SetText(static_cast<tcText*>(t)->GetTextW() + L"\x01\x1F");
    const std::string saved = SaveAs("saved.xml");
    const std::string out = testsupport::ReadFile(saved);
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\"", 0), 0u) << out.substr(0, 80);
    EXPECT_TRUE(reader.Read(saved, Units(f.kind)).ok) << out;
    ASSERT_EQ(io->GetSaveErrors().size(), 1u);
    EXPECT_NE(io->GetSaveErrors()[0].find(L"2 characters that an XML 1.0 file cannot hold"), std::wstring::npos)
        << tToUTF8(io->GetSaveErrors()[0]);
    io->ClearSaveErrors();
  }
}

// The nodes named name below n.
int CountNamed(const tcNode* n, const wchar_t* name) {
  int count = 0;
  for (const tcNode* c : n->GetChildren())
    if (c->GetElement()) count += (c->GetElementName() == name ? 1 : 0) + CountNamed(c, name);
  return count;
}

// Every term line of a document as "language: term", sorted.
std::vector<std::string> TermLines(const tcDocument& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i)
    for (const tcNode* c : doc.GetSection(0)->GetEntry(i)->GetChildren()) {
      const tcAttribute* term = c->GetElement() ? c->GetElement()->FindAttributeByName(L"Term") : nullptr;
      if (!term) continue;
      const tcAttribute* lang = c->GetElement()->FindAttributeByName(L"xml:lang");
      out.push_back(tToUTF8((lang ? c->GetAttributeDisplayAsString(lang) : L"?") + L": " +
                            c->GetAttributeDisplayAsString(term)));
    }
  std::sort(out.begin(), out.end());
  return out;
}

// Terms holding markup (<hi>), terms with a language of their own, concepts
// and language sets with a tool's attributes (and their namespace
// declarations), language sets without a term, fields in different orders
// from concept to concept and a field of text and inline elements, in both
// TBX forms: the term's text is the whole of it (markup's text included),
// the term stays in its language set, the set gets no term it did not have,
// fields and their inline elements keep the file's order (a term's note
// never moves behind a later concept's field), and saving writes every unit
// as it was read.
TEST_F(InterchangeFidelity, TBXTermMarkupTermLanguagesAndConceptAttributesComeBack) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> headwords;
    int hiNodes;  // <hi> of fields; a term's markup makes none
  } files[] = {
      {"term-markup.tbx",
       {"de: Farbe", "de: H2O & Wasser", "en: H2O", "en: color", "en: colour", "en: ice", "en: water", "fr: "},
       {"H2O", "colour", "ice"},
       0},
      {"term-markup-martif.tbx",
       {"de: Kohlendioxid", "de: Strasse", "de: Straße", "en: ", "en: CO2", "en: valve"},
       {"CO2", "Strasse", "valve"},
       2},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
    EXPECT_FALSE(io->IsIncompleteLoad());
    EXPECT_EQ(TermLines(*doc), f.lines);
    std::vector<std::string> headwords;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      headwords.push_back(doc->GetSection(0)->GetEntry(i)->GetLemmaSign());
    std::sort(headwords.begin(), headwords.end());
    EXPECT_EQ(headwords, f.headwords);
    int hiNodes = 0;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i) hiNodes += CountNamed(doc->GetSection(0)->GetEntry(i), L"hi");
    EXPECT_EQ(hiNodes, f.hiNodes) << "the markup of a term is no field beside it";
    const std::string saved = SaveAs("saved.tbx");
    ExpectSameUnits(tKind::TBX, in, saved, false);
    // The native file keeps the terms' markup ("termMarkup") for the TBX
    // written from it.
    {
      tcDocument native;
      ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
      const std::string through = run.dir.file("through-native.tbx");
      testsupport::WriteFile(through, tGenerateTBX(native));
      ExpectSameUnits(tKind::TBX, in, through, false);
    }
    const std::string text = testsupport::ReadFile(saved);
    ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
    EXPECT_EQ(TermLines(*doc), f.lines);
    EXPECT_EQ(text, testsupport::ReadFile(SaveAs("again.tbx")));
  }
}

// A term whose text was changed after the load keeps the markup it was
// read with where its text is as it was ("H2O" to "D2O"); one changed
// across its markup is written as its text.
TEST_F(InterchangeFidelity, TBXAChangedTermWithMarkupIsWrittenAsItsText) {
  ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity("term-markup.tbx")), 0) << run.ErrorText();
  int changed = 0;
  for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
    for (tcNode* c : doc->GetSection(0)->GetEntry(i)->GetChildren())
      if (const tcAttribute* term = c->GetElement() ? c->GetElement()->FindAttributeByName(L"Term") : nullptr)
        if (c->GetAttributeDisplayAsString(term) == L"H2O") {
          c->SetAttributeDisplayByString(term, L"D2O", true, L",");
          ++changed;
        }
  ASSERT_EQ(changed, 1);
  const std::string text = testsupport::ReadFile(SaveAs("saved.tbx"));
  EXPECT_NE(text.find("<term>D<hi type=\"subscript\">2</hi>O</term>"), std::string::npos) << text;
  EXPECT_NE(text.find("<term>H<hi type=\"subscript\">2</hi>O &amp; <hi type=\"italics\">Wasser</hi></term>"),
            std::string::npos)
      << "the unchanged term keeps its markup:\n"
      << text;
  for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
    for (tcNode* c : doc->GetSection(0)->GetEntry(i)->GetChildren())
      if (const tcAttribute* term = c->GetElement() ? c->GetElement()->FindAttributeByName(L"Term") : nullptr)
        if (c->GetAttributeDisplayAsString(term) == L"D2O") c->SetAttributeDisplayByString(term, L"heavy water", true, L",");
  EXPECT_NE(testsupport::ReadFile(SaveAs("rewritten.tbx")).find("<term>heavy water</term>"), std::string::npos);
}

// Comments and processing instructions inside a term's or a field's own
// text, as reviewers' tools leave them: in a term (beside a term's inline
// markup too), in a concept's, a language set's and a term's field, after a
// CDATA section of a note, one holding ">". The load keeps them and warns of
// nothing; the term lines and the fields hold the plain texts; saving writes
// each where it stood (unit by unit, translate-toolkit's reading), through
// the native file too, and saved again it is the same bytes.
TEST_F(InterchangeFidelity, TBXCommentsInsideATermOrAFieldComeBackWhereTheyStood) {
  const std::string in = FixtureInterchangeFidelity("comments-in-text.tbx");
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, in));
  EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
  EXPECT_EQ(TermLines(*doc), (std::vector<std::string>{"de: Datenbank", "de: Wasser", "en: H2O", "en: database"}));
  for (const wchar_t* text :
       {L"computing", L"A collection  of data that a program keeps.", L"R&D <manual>", L" chapter 2", L"supplier list"})
    EXPECT_NE(nullptr, FindTextNode(doc->GetDocumentRoot(), text)) << tToUTF8(text);
  const std::string saved = SaveClean("saved.tbx");
  ExpectSameUnits(tKind::TBX, in, saved, true);
  const std::string original = testsupport::ReadFile(in), text = testsupport::ReadFile(saved);
  for (const char* kept : {"<term>data<!-- checked by the reviewer -->base</term>",
                           "<descrip type=\"definition\">A collection <!-- wording from the style guide --> of data",
                           "<note>See <![CDATA[R&D <manual>]]><!-- internal, a > b --> chapter 2</note>",
                           "<term>H<hi type=\"subscript\">2</hi>O<!-- formula as the supplier writes it --></term>",
                           "computing<?qa-tool field=\"subject\" status=\"ok\"?></descrip>"})
    EXPECT_NE(std::string::npos, text.find(kept)) << kept << "\n" << text;
  EXPECT_EQ(Count(original, "<!--"), Count(text, "<!--")) << text;
  EXPECT_EQ(Count(original, "<?"), Count(text, "<?")) << text;
  if (testsupport::HaveTranslateToolkit()) {
    const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines("tbx", in);
    ASSERT_EQ(want.size(), 2u) << testsupport::TranslateToolkitUnits("tbx", in);
    EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tbx", saved));
  }
  tcDocument native;
  ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
  const std::string through = run.dir.file("through-native.tbx");
  testsupport::WriteFile(through, tGenerateTBX(native));
  ExpectSameUnits(tKind::TBX, in, through, true);
  ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
  EXPECT_EQ(text, testsupport::ReadFile(SaveAs("again.tbx")));
}

// A term or a field whose text the user rewrote (from its first word to its
// last) no longer fits the comments kept in it: it is written as its new
// text without them, and the save warns, naming the first; the texts left
// as they were keep theirs.
TEST_F(InterchangeFidelity, TBXAChangedTextIsWrittenWithoutTheCommentsItHeldAndTheSaveSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, FixtureInterchangeFidelity("comments-in-text.tbx")));
  ASSERT_NO_FATAL_FAILURE(Change("database", "repository", true));
  ASSERT_NO_FATAL_FAILURE(
      Change("A collection  of data that a program keeps.", "Stored data that a program keeps.", false));
  io->ClearSaveErrors();
  const std::string saved = SaveAs("changed.tbx");
  ASSERT_EQ(1u, io->GetSaveErrors().size());
  EXPECT_EQ(L"Warning: 2 texts that held comments or processing instructions in the file were changed since; they "
            L"were written as changed, without them (the first: \"Stored data that a program keeps.\").",
            io->GetSaveErrors()[0]);
  const std::string text = testsupport::ReadFile(saved);
  for (const char* now : {"<term>repository</term>", "<descrip type=\"definition\">Stored data that a program keeps.</descrip>",
                          "<term>Datenbank<?qa-tool checked=\"yes\"?></term>", "supplier list<!-- row 12 --></admin>"})
    EXPECT_NE(std::string::npos, text.find(now)) << now << "\n" << text;
  for (const char* gone : {"checked by the reviewer", "wording from the style guide"})
    EXPECT_EQ(std::string::npos, text.find(gone)) << gone << "\n" << text;
  ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
  EXPECT_EQ(TermLines(*doc), (std::vector<std::string>{"de: Datenbank", "de: Wasser", "en: H2O", "en: repository"}));

  // A term written as a CDATA section whose text reads like a comment or an
  // instruction held neither: changed, it is written as its text, and the
  // save has nothing to say.
  const std::string cdata = run.dir.file("cdata.tbx");
  testsupport::WriteFile(cdata, "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"a\"><langSet "
                                "xml:lang=\"en\"><tig><term><![CDATA[if a <?b and <!--c]]></term></tig></langSet>"
                                "</termEntry></body></text></martif>");
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, cdata));
  ASSERT_NO_FATAL_FAILURE(Change("if a <?b and <!--c", "if a <?b or <!--c", true));
  EXPECT_NE(std::string::npos, testsupport::ReadFile(SaveClean("cdata-changed.tbx")).find("<term>if a &lt;?b or &lt;!--c</term>"));
}

// Comments and processing instructions in a TBX field that also holds
// inline elements, as help authoring tools and reviewers leave them: beside
// and inside hi, ph, bpt and ept, foreign (TBX-Basic of the older form), in
// an inline element left empty, and in the current ISO form. The load keeps
// them and warns of nothing; the fields hold their texts and inline elements
// as without them; saving writes each where it stood (unit by unit,
// translate-toolkit's reading), saved again it is the same bytes, and
// through the native file and the own XML format the same units. A field
// whose text the user changed is written as changed with those that stand
// where its text is as it was, with nothing to say; the others keep theirs.
TEST_F(InterchangeFidelity, TBXCommentsAmongAFieldsInlineElementsComeBackWhereTheyStood) {
  const struct {
    const char* name;
    std::vector<std::wstring> texts;  // texts of fields and inline elements as the tree holds them
    std::vector<const char*> kept;    // as written
    const char* changed;              // a text of a field that holds some
    const char* changedField;         // that field as saved after the change
  } files[] = {
      {"comments-in-inline.tbx",
       {L"Use ", L"Save", L" to keep the file.", L"Ctrl+S", L"Speichern", L"Close", L"chapter 3"},
       {"<descrip type=\"definition\">Use <hi type=\"bold\">Save</hi><!-- label as on screen --> to keep the file."
        "</descrip>",
        "<ph id=\"1\" type=\"key\">Ctrl+S</ph><?help-tool keyref=\"save\"?> or the button",
        "<ept i=\"1\">&lt;/b&gt;</ept><!-- as in the dialog -->, um",
        "<hi type=\"italics\">Close<!-- not Exit --></hi> to end",
        "<hi type=\"bold\"><?help-tool empty-label?></hi>chapter 3</admin>"},
       " to keep the file.",
       "<descrip type=\"definition\">Use <hi type=\"bold\">Save</hi><!-- label as on screen --> to keep the file. "
       "(revised)</descrip>"},
      {"comments-in-inline-iso.tbx",
       {L"A build that ", L"testers", L" receive first.", L"{version}", L"-preview."},
       {"<hi type=\"italics\">testers</hi><!-- QA, not customers --> receive first.</descrip>",
        "<note>Shown as <ph id=\"p1\">{version}</ph><?tool-mark 12?>-preview.</note>"},
       "-preview.", "<note>Shown as <ph id=\"p1\">{version}</ph><?tool-mark 12?>-preview. (revised)</note>"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, in));
    EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
    for (const std::wstring& t : f.texts) EXPECT_NE(nullptr, FindTextNode(doc->GetDocumentRoot(), t)) << tToUTF8(t);
    const std::string saved = SaveClean(std::string("saved-") + f.name);
    ExpectSameUnits(tKind::TBX, in, saved, true);
    const std::string original = testsupport::ReadFile(in), text = testsupport::ReadFile(saved);
    for (const char* k : f.kept) EXPECT_NE(std::string::npos, text.find(k)) << k << "\n" << text;
    EXPECT_EQ(Count(original, "<!--"), Count(text, "<!--")) << text;
    EXPECT_EQ(Count(original, "<?"), Count(text, "<?")) << text;
    if (testsupport::HaveTranslateToolkit()) {
      const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines("tbx", in);
      ASSERT_GE(want.size(), 1u) << testsupport::TranslateToolkitUnits("tbx", in);
      EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tbx", saved));
    }
    EXPECT_EQ(text, testsupport::ReadFile(SaveClean(std::string("again-") + f.name))) << "saved again";
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    const std::string through = run.dir.file(std::string("through-") + f.name);
    testsupport::WriteFile(through, tGenerateTBX(native));
    ExpectSameUnits(tKind::TBX, in, through, true);
    tcDocument own;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
    testsupport::WriteFile(through, tGenerateTBX(own));
    ExpectSameUnits(tKind::TBX, in, through, true);

    const std::string changed = std::string(f.changed) + " (revised)";
    ASSERT_NO_FATAL_FAILURE(Change(f.changed, changed.c_str(), false));
    const std::string edited = testsupport::ReadFile(SaveClean(std::string("edited-") + f.name));
    EXPECT_NE(std::string::npos, edited.find(f.changedField)) << edited;
    EXPECT_EQ(Count(original, "<!--") + Count(original, "<?"), Count(edited, "<!--") + Count(edited, "<?")) << edited;
  }
}

// A comment or instruction where a field's text begins or ends, around
// and inside its inline elements, in a field of every level (a concept's, a
// language set's, a term's, in a group): saved, each stands where it stood.
TEST_F(InterchangeFidelity, TBXACommentAtAFieldsEdgesStaysThere) {
  const struct {
    const char* label;
    std::string concept;  // as written, and saved
  } cases[] = {
      {"at a concept's field's start", "<descrip type=\"subjectField\"><!-- first -->pumps</descrip>"},
      {"at the start of an inline element", "<descrip type=\"subjectField\"><hi type=\"bold\"><?tool a?>pumps</hi>"
                                           "</descrip>"},
      {"before an inline element at the start", "<descrip type=\"subjectField\"><!-- first --><hi type=\"bold\">"
                                               "pumps</hi> and valves</descrip>"},
      {"in a group's field", "<descripGrp><descrip type=\"definition\">A <hi type=\"italics\">pump</hi> part"
                             "<!-- last --></descrip><admin type=\"source\"><?tool b?>catalogue</admin></descripGrp>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file("edges.tbx");
    testsupport::WriteFile(path, "<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n<termEntry id=\"a\">" +
                                     c.concept +
                                     "<langSet xml:lang=\"en\"><tig><term>impeller</term></tig></langSet></termEntry>\n"
                                     "</body></text></martif>\n");
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, path));
    EXPECT_EQ(run.ErrorText(), "");
    const std::string text = testsupport::ReadFile(SaveClean("saved.tbx"));
    EXPECT_NE(std::string::npos, text.find(c.concept)) << text;
  }
}

// Inline elements of one id in fields of two concepts, as tools that number
// a field's codes from 1 write them: the save keeps each as the file has
// it, the fields' comments stay, and the save has nothing to say.
TEST_F(InterchangeFidelity, TBXInlineIdsTwoConceptsShareAreSavedAsTheFileHasThem) {
  const auto concept = [](const std::string& id, const std::string& key) {
    return "<termEntry id=\"" + id + "\"><langSet xml:lang=\"en\"><tig><term>" + id +
           "</term><note>Press <ph id=\"1\" type=\"key\">" + key + "</ph><!-- key of " + id +
           " --> now.</note></tig></langSet></termEntry>\n";
  };
  const std::string path = run.dir.file("same-ids.tbx");
  testsupport::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" "
                               "xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>keys</p></sourceDesc>"
                               "</fileDesc></martifHeader><text><body>\n" +
                                   concept("save", "Ctrl+S") + concept("close", "Alt+F4") +
                                   concept("print", "Ctrl+P") + "</body></text></martif>\n");
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, path));
  EXPECT_EQ(run.ErrorText(), "");
  const std::string text = testsupport::ReadFile(SaveClean("saved.tbx"));
  for (const char* kept : {"<note>Press <ph id=\"1\" type=\"key\">Ctrl+S</ph><!-- key of save --> now.</note>",
                           "<note>Press <ph id=\"1\" type=\"key\">Alt+F4</ph><!-- key of close --> now.</note>",
                           "<note>Press <ph id=\"1\" type=\"key\">Ctrl+P</ph><!-- key of print --> now.</note>"})
    EXPECT_NE(std::string::npos, text.find(kept)) << kept << "\n" << text;
  ASSERT_EQ(Open(tKind::TBX, run.dir.file("saved.tbx")), 0) << run.ErrorText();
  EXPECT_EQ(text, testsupport::ReadFile(SaveClean("again.tbx"))) << "saved again";
}

// A changed text's comments and instructions go back where its text is as
// it was: in the run before the first change and after the last, never
// inside a reference, a tag or a CDATA section; one inside the change, or
// not whole, is left out and counted.
TEST(KeptMarkupCarried, OnlyWhereTheTextIsAsItWas) {
  const struct {
    const wchar_t* kept;
    const wchar_t* written;
    const wchar_t* out;
    size_t left;
  } cases[] = {
      {L"a<!-- c -->bc", L"abX", L"a<!-- c -->bX", 0},
      {L"ab<!-- c -->c", L"Xbc", L"Xb<!-- c -->c", 0},
      {L"<!-- s -->old<?t x?>", L"new text", L"new text", 2},
      {L"<!-- s -->old<?t x?>", L"older", L"<!-- s -->old<?t x?>er", 0},
      {L"ab<!-- c -->cd", L"aXYd", L"aXYd", 1},
      {L"A<!-- c -->mp;", L"&amp;", L"&amp;", 1},
      {L"<![CDATA[a<b]]><!-- c -->x", L"<![CDATA[a<b]]>y", L"<![CDATA[a<b]]><!-- c -->y", 0},
      {L"x<?tool a?>y", L"x<g id=\"1\"/>y", L"x<?tool a?><g id=\"1\"/>y", 0},
      {L"<g id=\"1\">a<!-- in --></g>b", L"<g id=\"1\">a</g>c", L"<g id=\"1\">a<!-- in --></g>c", 0},
      {L"a<!-- c", L"b", L"b", 1},
      {L"a<!---->b<!-- c --->", L"ac", L"a<!---->c", 1},
      {L"a<?xml version=\"1.0\"?>b", L"ac", L"ac", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.kept));
    std::wstring out;
    EXPECT_EQ(c.left, tsInterchangeXMLForm::CarryUnchangedMarkup(c.kept, c.written, out));
    EXPECT_EQ(tToUTF8(c.out), tToUTF8(out));
  }
}

// A changed term's text put into its markup as the file had it: the
// characters changed replaced, every element, comment and instruction in
// its place; characters only added between a run of text and an element
// continue the run outside the element. Refused where one stood among the
// characters changed, where characters were only added between two
// elements, at the text's edge beside one (inside or outside it?) or beside
// a comment, or a change begins or ends inside a CDATA section.
TEST(KeptMarkupCarried, AroundTheCharactersChanged) {
  const struct {
    const wchar_t* kept;
    const wchar_t* text;
    const wchar_t* out;  // null: refused
  } cases[] = {
      {L"arquivo <hi type=\"superscript\">\u00AE</hi>", L"arquivos \u00AE", L"arquivos <hi type=\"superscript\">\u00AE</hi>"},
      {L"arquivo<hi>\u00AE</hi>", L"arquivos\u00AE", L"arquivos<hi>\u00AE</hi>"},
      {L"arquivo<hi type=\"superscript\">\u00AE</hi>", L"arquivo-\u00AE", L"arquivo-<hi type=\"superscript\">\u00AE</hi>"},
      {L"<hi>\u00AE</hi>arquivo", L"\u00AEsarquivo", L"<hi>\u00AE</hi>sarquivo"},
      {L"H<hi>2</hi>O", L"H2xO", L"H<hi>2</hi>xO"},
      {L"x<hi>y<sub>2</sub></hi>", L"xyz2", L"x<hi>yz<sub>2</sub></hi>"},
      {L"a<!-- c --><hi>b</hi>", L"aXb", L"aX<!-- c --><hi>b</hi>"},
      {L"<hi>a</hi><hi>b</hi>", L"aXb", nullptr},
      {L"<hi>a</hi><ph/><hi>b</hi>", L"aXb", nullptr},
      {L"ab<ph/>cd", L"abXcd", nullptr},
      {L"data<!-- c -->base", L"dataXbase", nullptr},
      {L"arquivo<hi>\u00AE</hi>", L"arquivo\u00AEs", nullptr},
      {L"abc<hi>d</hi>", L"Xabcd", L"Xabc<hi>d</hi>"},
      {L"<hi>d</hi>abc", L"dabcX", L"<hi>d</hi>abcX"},
      {L"<hi>d</hi>abc", L"Xdabc", nullptr},
      {L"arquivo <hi type=\"superscript\">\u00AE</hi>", L"ficheiro \u00AE", L"ficheiro <hi type=\"superscript\">\u00AE</hi>"},
      {L"a<hi>b</hi>c", L"aXc", L"a<hi>X</hi>c"},
      {L"<hi>H</hi>2O", L"<hi>H</hi>", nullptr},
      {L"H<hi>2</hi>O", L"H3O", L"H<hi>3</hi>O"},
      {L"H<hi>2</hi>O", L"HO2", nullptr},
      {L"data<!-- c -->base", L"databank", L"data<!-- c -->bank"},
      {L"R&amp;D <hi>x</hi>", L"R&lt;D <hi>x</hi>", nullptr},
      {L"R&amp;D <hi>x</hi>", L"Q&amp;D ", nullptr},
      {L"<![CDATA[a<b]]> <hi>c</hi>", L"a&lt;b <hi>c</hi>", nullptr},
      {L"<![CDATA[a<b]]> <hi>c</hi>", L"a&lt;b d", L"<![CDATA[a<b]]> <hi>d</hi>"},
      {L"<![CDATA[ab]]>, <hi>c</hi>", L"xy, c", L"xy, <hi>c</hi>"},
  };
  tsInterchangeXMLForm form;
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.kept) + " to " + tToUTF8(c.text));
    std::wstring out;
    EXPECT_EQ(c.out != nullptr, form.CarryMarkupAroundChange(c.kept, c.text, out)) << tToUTF8(out);
    if (c.out) EXPECT_EQ(tToUTF8(c.out), tToUTF8(out));
  }
}

// A term holding a highlight whose words the user changed keeps the
// highlight where its text is as it was; one whose change reaches into it
// is written as plain text, and the save says so, naming it.
TEST_F(InterchangeFidelity, TBXATermsHighlightStaysBesideTheWordsChanged) {
  const std::string in = FixtureInterchangeFidelity("shape-ref-foreign-ntig.tbx");
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, in));
  ASSERT_NO_FATAL_FAILURE(Change("arquivo \xC2\xAE", "documento \xC2\xAE", true));
  const std::string kept = testsupport::ReadFile(SaveClean("kept.tbx"));
  EXPECT_EQ(Replaced(testsupport::ReadFile(in), "<term>arquivo <hi", "<term>documento <hi"), kept);
  ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
  ASSERT_NO_FATAL_FAILURE(Change("arquivo \xC2\xAE", "arquivo-TM", true));
  io->ClearSaveErrors();
  const std::string plain = testsupport::ReadFile(SaveAs("plain.tbx"));
  ASSERT_EQ(1u, io->GetSaveErrors().size());
  EXPECT_EQ(L"Warning: a term that held inline elements in the file (a highlight, a foreign word) was changed since "
            L"where they stood; it was written as changed, as plain text (the first: \"arquivo-TM\").",
            io->GetSaveErrors()[0]);
  EXPECT_NE(std::string::npos, plain.find("<term>arquivo-TM</term>")) << plain;
}

// Letters typed right beside an inline element, as a user continues a
// word: in a TBX term (held as one text) they go into the run of text
// outside the element and the element stays, the save says nothing; in a
// TMX or XLIFF segment (its runs and codes held apart) the same edit keeps
// the codes and the comment beside them. Only where their place is truly
// not known (the term's end after an element, characters changed inside
// and outside one at once) is the term written plain, and the save says so.
// The file otherwise byte for byte as read.
TEST_F(InterchangeFidelity, LettersTypedBesideAnInlineElementKeepIt) {
  // A term as a tool writes a registered sign, no blank before it.
  const std::string tight = run.dir.file("tight-registered.tbx");
  testsupport::WriteFile(tight, Replaced(testsupport::ReadFile(FixtureInterchangeFidelity("shape-ref-foreign-ntig.tbx")),
                                         "<term>arquivo <hi", "<term>arquivo<hi"));
  const struct {
    std::string file;
    tKind kind;
    const char* before;  // the text as the user found it (a term's plain text)
    const char* after;
    bool term;
    const char* was;  // in the file
    const char* is;   // in the file saved (null: the term written plain, the save warns)
  } cases[] = {
      {tight, tKind::TBX, "arquivo\xC2\xAE", "arquivos\xC2\xAE", true, "<term>arquivo<hi", "<term>arquivos<hi"},
      {FixtureInterchangeFidelity("term-markup-martif.tbx"), tKind::TBX, "Kohlendioxid", "Kohlenstoffdioxid", true,
       "</hi>dioxid</term>", "</hi>stoffdioxid</term>"},
      {FixtureInterchangeFidelity("term-markup.tbx"), tKind::TBX, "H2O", "H2-O", true, "<term>H<hi type=\"subscript\">2</hi>O</term>",
       "<term>H<hi type=\"subscript\">2</hi>-O</term>"},
      {tight, tKind::TBX, "arquivo\xC2\xAE", "arquivo\xC2\xAEs", true, "<term>arquivo<hi type=\"superscript\">\xC2\xAE</hi></term>",
       nullptr},
      {FixtureInterchangeFidelity("term-markup.tbx"), tKind::TBX, "H2O", "H3P", true,
       "<term>H<hi type=\"subscript\">2</hi>O</term>", nullptr},
      {FixtureInterchangeFidelity("comments-in-segments.tmx"), tKind::TMX, "claim", "claims", false,
       "</bpt>claim<ept i=\"1\">}</ept><!-- bold", "</bpt>claims<ept i=\"1\">}</ept><!-- bold"},
      {FixtureInterchangeFidelity("comments-in-segments.tmx"), tKind::TMX, " within ", "s within ", false,
       "<!-- bold kept from the source --> within", "<!-- bold kept from the source -->s within"},
      {FixtureInterchangeFidelity("codes12.xlf"), tKind::XLIFF, "allez", "allez-y", false, "/>allez<ex", "/>allez-y<ex"},
      {FixtureInterchangeFidelity("codes12.xlf"), tKind::XLIFF, "ici ", "ici-m\xC3\xAAme ", false, ">ici <g", ">ici-m\xC3\xAAme <g"},
      {FixtureInterchangeFidelity("codes12.xlf"), tKind::XLIFF, "API_KEY", "API_KEYS", false, ">API_KEY</mrk></source>",
       ">API_KEYS</mrk></source>"},
      {FixtureInterchangeFidelity("comments-in-segments20.xlf"), tKind::XLIFF, " suavemente", "s suavemente", false,
       "</mrk> suavemente<!--", "</mrk>s suavemente<!--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(c.file.rfind('/') + 1) + ": " + c.before + " to " + c.after);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, c.file));
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, c.term));
    const std::string original = testsupport::ReadFile(c.file);
    ASSERT_NE(std::string::npos, original.find(c.was));
    std::string saved;
    if (c.is) {
      saved = testsupport::ReadFile(SaveClean("typed.xml"));
      const std::string apart = LinesApart(Replaced(original, c.was, c.is), saved);
      EXPECT_TRUE(apart.empty()) << apart;
    } else {
      io->ClearSaveErrors();
      saved = testsupport::ReadFile(SaveAs("typed.xml"));
      ASSERT_EQ(1u, io->GetSaveErrors().size());
      EXPECT_NE(std::wstring::npos, io->GetSaveErrors()[0].find(L"as plain text (the first: \"" + tFromUTF8(c.after) + L"\")"))
          << tToUTF8(io->GetSaveErrors()[0]);
      const std::string apart = LinesApart(Replaced(original, c.was, std::string("<term>") + c.after + "</term>"), saved);
      EXPECT_TRUE(apart.empty()) << apart;
    }
  }
}

// Comments and processing instructions inside a note's or a prop's own
// text, as translation tools and reviewers leave them: a TMX header's note,
// a tu's prop and note, a tuv's note, a note after its CDATA section; an
// XLIFF 1.2 trans-unit's notes, an XLIFF 2 unit's note. The load keeps them
// and warns of nothing; the notes hold their plain texts; saving writes
// each where it stood (unit by unit, translate-toolkit's reading), and
// saved again it is the same bytes. A note whose text the user changed
// keeps those that stand where its text is as it was; one rewritten from
// its first word to its last is written as its new text without them, and
// the save says so.
TEST_F(InterchangeFidelity, CommentsInsideANoteOrAPropComeBackWhereTheyStood) {
  const struct {
    const char* name;
    tKind kind;
    std::vector<std::wstring> texts;  // the plain texts of the notes and props
    const char* kept;                 // one of them as written
    const char* ttk;
    const wchar_t* rewritten;         // a note holding one comment inside its text (as now)
  } files[] = {
      {"comments-in-text.tmx", tKind::TMX,
       {L"Exported for review", L"Atlas v2", L"Check the  terminology", L"from the manual", L" only"},
       "<note><![CDATA[R&D <draft>]]><!-- internal, a > b --> only</note>", "tmx", L"Check the  terminology"},
      {"comments-in-text12.xlf", tKind::XLIFF, {L"Keep it short please", L"Verb"},
       "<note from=\"reviewer\">Keep it short<!-- the menu is narrow --> please</note>", "xliff",
       L"Keep it short please"},
      {"comments-in-text20.xlf", tKind::XLIFF, {L"Greeting shown once"},
       "<note category=\"context\">Greeting<!-- on the start page --> shown once</note>", nullptr,
       L"Greeting shown once (revised)"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_NO_FATAL_FAILURE(ExpectCommentsKept(f.name, f.kind, f.texts, {f.kept}, f.ttk));
    const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity(f.name));

    // The last note given more words: written as it is now, its comments
    // and instructions where its text is as it was, with nothing to say.
    const std::wstring changed = f.texts.back() + L" (revised)";
    tcText* note = FindTextNode(doc->GetDocumentRoot(), f.texts.back());
    ASSERT_NE(nullptr, note);
    note->SetText(changed);
    tNodeModified(doc.get(), note, true, true);
    const std::string edited = testsupport::ReadFile(SaveClean(std::string("edited-") + f.name));
    EXPECT_NE(std::string::npos, edited.find(tToUTF8(changed.substr(changed.size() - 10)) + "</note>")) << edited;
    EXPECT_EQ(Count(original, "<!--") + Count(original, "<?"), Count(edited, "<!--") + Count(edited, "<?")) << edited;

    // A note rewritten, its comment inside the words changed: written as it
    // is now without it, and the save says so.
    tcText* other = FindTextNode(doc->GetDocumentRoot(), f.rewritten);
    ASSERT_NE(nullptr, other);
    other->SetText(L"Rewritten");
    tNodeModified(doc.get(), other, true, true);
    const std::string rewritten = SaveWarningOfAChangedText(std::string("rewritten-") + f.name, "Rewritten");
    EXPECT_NE(std::string::npos, rewritten.find(">Rewritten</note>")) << rewritten;
    EXPECT_EQ(Count(original, "<!--") + Count(original, "<?") - 1, Count(rewritten, "<!--") + Count(rewritten, "<?"))
        << rewritten;
  }
}

// Comments and processing instructions inside a segment's, a source's or a
// target's text, as translation tools and reviewers leave them: beside and
// inside inline codes (TMX bpt, ept, ph, sub, hi, it; XLIFF 1.2 g, x, bpt,
// ept and mrk segments under a prefix, with a tool's elements beside them;
// XLIFF 2 pc, ph and mrk), at a segment's start and end. The load keeps them
// and warns of nothing; the tree holds the segments' texts and codes as
// without them; saving writes each where it stood (unit by unit,
// translate-toolkit's reading), saved again it is the same bytes, and
// through the native file too. A segment whose text the user changed is
// written as changed with them where its text is as it was (before and
// after the change), with nothing to say.
TEST_F(InterchangeFidelity, CommentsInsideASegmentComeBackWhereTheyStood) {
  const struct {
    const char* name;
    tKind kind;
    std::vector<std::wstring> texts;  // texts of segments and codes as the tree holds them
    std::vector<const char*> kept;    // as written
    const char* changed;              // a text in a segment that holds some
    int held;                         // how many that segment holds
    const char* quoted;               // the segment changed, as the translator reads it
    const char* ttk;
  } files[] = {
      {"comments-in-segments.tmx", tKind::TMX,
       {L" within ", L"{0}", L"Soumettez votre ", L"https://example.org/terms", L"now", L"the terms", L"Strg",
        L" <jetzt>"},
       {"<ept i=\"1\">}</ept><!-- bold kept from the source --> within <ph x=\"2\" type=\"x-var\">{0}<?memtool "
        "locked?></ph> days.</seg>",
        "<seg><!-- MT, post-edited -->Soumettez", "example.org/<!-- per market -->terms</sub>",
        "now<?memtool seg-end?></seg>", "Strg<!-- key name --><ph x=\"2\">+</ph>S</hi> &lt;jetzt&gt;</seg>"},
       " days.", 2, "Submit your [bpt 1]claim[ept 1] within [ph 2] days. (revised)", "tmx"},
      {"comments-in-segments12.xlf", tKind::XLIFF,
       {L"world", L" again", L"Bonjour ", L"file", L"Ouvrir "},
       {"<xlf:g id=\"1\">world<!-- the planet, not the game --></xlf:g><xlf:x id=\"2\"/> again</xlf:source>",
        "<xlf:g id=\"1\">world</xlf:g><!-- one segment --><xlf:x id=\"2\"/>",
        "Bonjour <?sdl-rev by=\"MR\"?><xlf:g id=\"1\">le monde</xlf:g>",
        "<xlf:ept id=\"3\">&lt;/b&gt;</xlf:ept><!-- menu item --></xlf:source>",
        "<xlf:target state=\"needs-review-translation\"><!-- fuzzy 85% -->Ouvrir"},
       "fichier", 1, "Ouvrir [bpt 3]fichier (revised)[ept 3]", "xliff"},
      {"comments-in-segments20.xlf", tKind::XLIFF,
       {L"Save", L" now", L"Guardar", L"Brake", L" suavemente"},
       {"dataRefEnd=\"d2\">Save<!-- the button label --></pc><ph id=\"2\" dataRef=\"d3\"/> now</source>",
        "Guardar</pc><?review ok?><ph", "<source><!-- from the help --><mrk id=\"m1\"",
        "suavemente<!-- pt-PT spelling --></target>"},
       " suavemente", 1, "Trave suavemente (revised)", nullptr},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_NO_FATAL_FAILURE(ExpectCommentsKept(f.name, f.kind, f.texts, f.kept, f.ttk));
    const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity(f.name));

    // One segment changed: written as it is now, the others as written.
    const std::string changed = std::string(f.changed) + " (revised)";
    ASSERT_NO_FATAL_FAILURE(Change(f.changed, changed.c_str(), false));
    const std::string edited = testsupport::ReadFile(SaveClean(std::string("edited-") + f.name));
    EXPECT_NE(std::string::npos, edited.find(" (revised)")) << edited;
    EXPECT_EQ(Count(original, "<!--") + Count(original, "<?"), Count(edited, "<!--") + Count(edited, "<?"))
        << edited;
    EXPECT_GT(f.held, 0);
    // The segment as the translator reads it, its codes as their markers.
    const tcText* text = FindTextNode(doc->GetDocumentRoot(), tTextToPercentMarkup(tFromUTF8(changed)));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(f.quoted, tToUTF8(tInterchangePlainText(*text->GetParent(), true)));
  }
}

// A comment or processing instruction that stands alone in an inline
// element (the element otherwise empty, which the writer writes as
// <g id="1"/>) comes back inside it, nested ones too, and saved again it is
// the same bytes; the segment changed, it is written as changed, the
// element empty, and the save says so.
TEST_F(InterchangeFidelity, ACommentAloneInAnInlineElementComesBackInIt) {
  const std::string xliff12 = "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file "
                              "original=\"a\" source-language=\"en\" datatype=\"plaintext\"><body><trans-unit id=\"1\">"
                              "<source>";
  const std::string xliff12End = "</source></trans-unit></body></file></xliff>\n";
  const struct {
    const char* label;
    tKind kind;
    std::string xml;
    const char* kept;     // as written, and saved
    const char* text;     // a text of the segment
    const char* changed;  // the element as saved once the segment changed
  } cases[] = {
      {"XLIFF 1.2, a comment in g", tKind::XLIFF, xliff12 + "Open <g id=\"1\"><!-- icon --></g> now" + xliff12End,
       "Open <g id=\"1\"><!-- icon --></g> now</source>", "Open ", "<g id=\"1\"/>"},
      {"XLIFF 1.2, an instruction in g, at the segment's end", tKind::XLIFF,
       xliff12 + "Open <g id=\"1\"><?pi x?></g>" + xliff12End, "Open <g id=\"1\"><?pi x?></g></source>", "Open ",
       "<g id=\"1\"/>"},
      {"XLIFF 1.2, nested", tKind::XLIFF,
       xliff12 + "a<g id=\"1\"><g id=\"2\"><!-- x --></g></g><g id=\"3\">b<!-- y --></g>c" + xliff12End,
       "a<g id=\"1\"><g id=\"2\"><!-- x --></g></g><g id=\"3\">b<!-- y --></g>c</source>", "c",
       "<g id=\"1\"><g id=\"2\"/></g>"},
      {"XLIFF 2, in pc", tKind::XLIFF,
       "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\"><file id=\"f1\"><unit "
       "id=\"u1\"><segment><source>Press <pc id=\"1\"><!-- the key --></pc> once</source></segment></unit></file>"
       "</xliff>\n",
       "<source>Press <pc id=\"1\"><!-- the key --></pc> once</source>", " once", "<pc id=\"1\"/>"},
      {"TMX, an instruction in hi", tKind::TMX,
       "<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" "
       "o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body><tu><tuv xml:lang=\"en\"><seg>"
       "Keep <hi><?pi x?></hi>it</seg></tuv></tu></body></tmx>\n",
       "<seg>Keep <hi><?pi x?></hi>it</seg>", "it", "<hi/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file(c.kind == tKind::TMX ? "alone.tmx" : "alone.xlf");
    testsupport::WriteFile(path, c.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, path));
    EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
    const std::string saved = SaveClean("saved.xml");
    ExpectSameUnits(c.kind, path, saved, true);
    const std::string text = testsupport::ReadFile(saved);
    EXPECT_NE(std::string::npos, text.find(c.kept)) << text;
    EXPECT_EQ(text, testsupport::ReadFile(SaveClean("again.xml"))) << "saved again";
    ASSERT_EQ(Open(c.kind, saved), 0) << run.ErrorText();
    EXPECT_EQ(run.ErrorText(), "");
    EXPECT_EQ(text, testsupport::ReadFile(SaveClean("reopened.xml"))) << "opened again and saved";

    const std::string changed = std::string(c.text) + "(revised)";
    ASSERT_NO_FATAL_FAILURE(Change(c.text, changed.c_str(), false));
    const std::string edited = SaveWarningOfAChangedText("edited.xml", "(revised)");
    EXPECT_NE(std::string::npos, edited.find(c.changed)) << edited;
    EXPECT_EQ(std::string::npos, edited.find("<!--")) << edited;
    EXPECT_EQ(std::string::npos, edited.find("<?pi")) << edited;
  }
}

// Markup and language-set attributes kept as the file wrote them go back as
// they stand only while they are well-formed: changed by a script or the
// XML editor into something that is not, the term goes as its text and the
// set without them, and the saved file reads again.
TEST_F(InterchangeFidelity, TBXKeptMarkupNoLongerWellFormedIsNotWrittenBack) {
  const struct {
    const char* attribute;
    std::wstring value;
    bool written;  // as it stands
  } cases[] = {
      {"termMarkup", L"H<hi>2O", false},
      {"termMarkup", L"H<hi>2</b>O", false},
      {"termMarkup", L"H&nbsp;2O", false},
      {"termMarkup", L"H<hi type=\"sub\">2</hi>O", true},
      {"langSetAttributes", L" r:state=\"ok", false},
      {"langSetAttributes", L" r:state=\"ok\"><x", false},
      {"langSetAttributes", L" xml:lang=\"fr\"", false},
      {"langSetAttributes", L" xmlns:r=\"urn:example:review\" r:state=\"new\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.value));
    const bool markup = std::string(c.attribute) == "termMarkup";
    ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity(markup ? "term-markup.tbx" : "term-markup-martif.tbx")), 0)
        << run.ErrorText();
    int set = 0;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      for (tcNode* line : doc->GetSection(0)->GetEntry(i)->GetChildren()) {
        const tcElement* e = line->GetElement();
        const tcAttribute* a = e ? e->FindAttributeByName(tFromUTF8(c.attribute)) : nullptr;
        const tcAttribute* term = e ? e->FindAttributeByName(L"Term") : nullptr;
        if (!a || !line->HasAttribute(a) || set) continue;
        if (markup && (!term || line->GetAttributeDisplayAsString(term) != L"H2O")) continue;
        line->SetAttributeDisplayByString(a, c.value, true, L",");
        ++set;
      }
    ASSERT_EQ(set, 1);
    const std::string saved = SaveAs("saved.tbx");
    const std::string text = testsupport::ReadFile(saved);
    const std::string value = tToUTF8(c.value);
    EXPECT_EQ(text.find(value) != std::string::npos, c.written) << text;
    ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
  }
}

// A field's content as written, changed by a script or the XML editor into
// something that is not well-formed or no longer the field's content, is
// not written back: the field goes as the writer writes it (with at most
// the whole comments that stand where its text is the field's), and the
// saved file reads again.
TEST_F(InterchangeFidelity, TBXAFieldsKeptContentNoLongerFittingIsNotWrittenBack) {
  const std::string field = "<descrip type=\"definition\">Use <hi type=\"italics\">Close</hi> to end the session.</descrip>";
  const wchar_t* const cases[] = {
      L"<",
      L"Use <",
      L"Use <hi type=\"italics\">Close<!-- not Exit --></hi",
      L"Use <hi type=\"italics\">Close<!-- not Exit --></b> to end the session.",
      L"Use <hi type=\"italics\">Close<!-- not Exit --></hi> to end the sessions.",
      L"Use <hi type=\"bold\">Close<!-- not Exit --></hi> to end the session.",
  };
  for (const wchar_t* value : cases) {
    SCOPED_TRACE(tToUTF8(value));
    ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity("comments-in-inline.tbx")), 0) << run.ErrorText();
    tcText* end = FindTextNode(doc->GetDocumentRoot(), L" to end the session.");
    ASSERT_NE(nullptr, end);
    tcNode* descrip = end->GetParent();
    const tcAttribute* kept = descrip->GetElement()->FindAttributeByName(kXMLTextAsWrittenAttribute);
    ASSERT_NE(nullptr, kept);
    descrip->SetAttributeDisplayByString(kept, value, true, L",");
    const std::string saved = SaveAs("saved.tbx");
    EXPECT_NE(std::string::npos, Replaced(testsupport::ReadFile(saved), "<!-- not Exit -->", "").find(field))
        << testsupport::ReadFile(saved);
    ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
    EXPECT_EQ(NonWarnings(run.errors), "");
  }
}

// A term and a field changed in part keep the comments that stand beside
// their text as it was, and the save has nothing to say.
TEST_F(InterchangeFidelity, TBXATermOrFieldChangedInPartKeepsTheCommentsBesideItsTextAsItWas) {
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, FixtureInterchangeFidelity("comments-in-text.tbx")));
  ASSERT_NO_FATAL_FAILURE(Change("database", "databank", true));
  ASSERT_NO_FATAL_FAILURE(
      Change("A collection  of data that a program keeps.", "A set of data that a program keeps.", false));
  const std::string saved = SaveClean("changed.tbx");
  const std::string text = testsupport::ReadFile(saved);
  for (const char* now : {"<term>data<!-- checked by the reviewer -->bank</term>",
                          ">A set<!-- wording from the style guide --> of data that a program keeps.</descrip>"})
    EXPECT_NE(std::string::npos, text.find(now)) << now << "\n" << text;
  const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity("comments-in-text.tbx"));
  EXPECT_EQ(Count(original, "<!--") + Count(original, "<?"), Count(text, "<!--") + Count(text, "<?")) << text;
  ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
  EXPECT_EQ(TermLines(*doc), (std::vector<std::string>{"de: Datenbank", "de: Wasser", "en: H2O", "en: databank"}));
  EXPECT_EQ(text, testsupport::ReadFile(SaveClean("again.tbx")));
}

// A concept without an id (a file's, or one made in the program) is saved
// with an id no other concept has: "c" and its node's ID, unless a concept
// has that one already (files often number their ids so), then with a
// number after it. Two concepts of one id would be one concept to the tools
// that read the file, and a cross-reference to it would be ambiguous.
TEST_F(InterchangeFidelity, TBXAConceptWithoutAnIdGetsOneNoOtherHas) {
  const auto concept = [](const std::string& id, const std::string& term) {
    return "<conceptEntry" + (id.empty() ? std::string() : " id=\"" + id + "\"") +
           "><langSec xml:lang=\"en\"><termSec><term>" + term + "</term></termSec></langSec></conceptEntry>";
  };
  const std::string path = run.dir.file("ids.tbx");
  testsupport::WriteFile(path, "<?xml version=\"1.0\"?><tbx type=\"TBX-Core\" style=\"dca\" xml:lang=\"en\" "
                               "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>s</p>"
                               "</sourceDesc></fileDesc></tbxHeader><text><body>" +
                                   concept("", "none") + concept("k1", "one") + concept("k2", "two") +
                                   "</body></text></tbx>");
  const struct {
    const char* label;
    int taken;  // of "c<node ID>", "c<node ID>-2", ...: how many other concepts have
  } cases[] = {{"no other concept has its id", 0}, {"another concept has it", 1}, {"two have it and the next", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Open(tKind::TBX, path), 0) << run.ErrorText();
    std::map<std::wstring, tcEntry*> byTerm;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      byTerm[doc->GetSection(0)->GetEntry(i)->GetLemmaSignL()] = doc->GetSection(0)->GetEntry(i);
    ASSERT_EQ(byTerm.size(), 3u);
    const std::string base = "c" + std::to_string(byTerm[L"none"]->GetID());
    const tcAttribute* id = doc->GetDTD()->GetElementByID(4)->FindAttributeByName(L"id");
    ASSERT_NE(id, nullptr);
    if (c.taken >= 1) byTerm[L"one"]->SetAttributeDisplayByString(id, tFromUTF8(base), true, L",");
    if (c.taken >= 2) byTerm[L"two"]->SetAttributeDisplayByString(id, tFromUTF8(base + "-2"), true, L",");
    const tsReferenceFile saved = reader.Read(SaveAs("saved.tbx"), Units(tKind::TBX));
    ASSERT_EQ(saved.units.size(), 3u);
    std::map<std::string, std::string> ids;  // term -> id
    for (const std::string& u : saved.units) {
      const size_t at = u.find("{}id=\"") + 6, term = u.find("term>[") + 6;
      ids[u.substr(term, u.find(']', term) - term)] = u.substr(at, u.find('"', at) - at);
    }
    const std::string expected = c.taken == 0 ? base : base + "-" + std::to_string(c.taken + 1);
    EXPECT_EQ(ids["none"], expected);
    EXPECT_EQ(ids["one"], c.taken >= 1 ? base : "k1");
    EXPECT_EQ(ids["two"], c.taken >= 2 ? base + "-2" : "k2");
  }
}

// A language set naming no language is in the language its concept or the
// file names (xml:lang is inherited), not in the language of the set before
// it; saving names that language.
TEST_F(InterchangeFidelity, TBXALanguageSetWithoutALanguageTakesTheOneInScope) {
  const auto concept = [](const std::string& attrs, const std::string& sets) {
    return "<termEntry id=\"c\"" + attrs + ">" + sets + "</termEntry>";
  };
  const std::string de = "<langSet xml:lang=\"de\"><tig><term>Wort</term></tig></langSet>";
  const std::string none = "<langSet><tig><term>word</term></tig></langSet>";
  const struct {
    const char* label;
    std::string root;  // the root's attributes
    std::string body;
    std::vector<std::string> lines;
  } cases[] = {
      {"the file's language", " xml:lang=\"fr\"", concept("", de + none), {"de: Wort", "fr: word"}},
      {"the concept's language", " xml:lang=\"fr\"", concept(" xml:lang=\"it\"", de + none), {"de: Wort", "it: word"}},
      {"no language in scope", "", concept("", none + de), {"de: Wort", "und: word"}},
      {"no language in scope after a set that names one", "", concept("", de + none), {"de: Wort", "und: word"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file("in.tbx");
    testsupport::WriteFile(path, "<martif type=\"TBX\"" + c.root + "><text><body>" + c.body + "</body></text></martif>");
    ASSERT_EQ(Open(tKind::TBX, path), 0) << run.ErrorText();
    EXPECT_EQ(TermLines(*doc), c.lines);
    const std::string saved = SaveAs("saved.tbx");
    ASSERT_EQ(Open(tKind::TBX, saved), 0) << run.ErrorText();
    EXPECT_EQ(TermLines(*doc), c.lines) << testsupport::ReadFile(saved);
  }
}

// The document holds no processing instructions: one inside a file's
// document element is not kept, and the load says so once, with where it
// stood; those before the root are the prolog, kept and not reported. Nor
// does it hold comments: one inside another program's file (a tool's remark
// in a segment, between units, in a concept) is reported likewise, once; one
// before the root says nothing (a file's preamble).
TEST_F(InterchangeFidelity, AProcessingInstructionInsideTheDocumentIsReported) {
  const wchar_t* const pis = L"processing instructions inside the document are not kept";
  const struct {
    const char* label;
    tKind kind;
    std::string xml;
    const wchar_t* warning;  // null: none
    const wchar_t* what = nullptr;  // null: processing instructions
  } cases[] = {
      // In a term's field, among its inline elements or in one, between the
      // elements of a concept, it is kept there.
      {"TBX, in a term's field", tKind::TBX,
       "<?xml-model href=\"x.rng\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"a\"><langSet "
       "xml:lang=\"en\"><tig><term>one</term>\n<note>n<?tool-mark 7?></note><?tool-mark 8?></tig></langSet>"
       "</termEntry></body></text></martif>",
       nullptr},
      {"TBX, in a field among inline elements", tKind::TBX,
       "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"a\"><langSet xml:lang=\"en\"><tig><term>one"
       "</term>\n<descrip type=\"context\">a <hi>b</hi><?tool-mark 7?> c <hi>d</hi></descrip>\n<note>n<!-- x --> <hi>m"
       "</hi></note></tig></langSet></termEntry></body></text></martif>",
       nullptr},
      {"TMX, in a segment", tKind::TMX,
       "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a<?pi data?>b</seg></tuv></tu></body></tmx>",
       nullptr},
      // After the root it is kept there.
      {"XLIFF, after the root", tKind::XLIFF,
       "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>a</source></trans-unit></body></file></xliff>\n"
       "<?after the-end?>",
       nullptr},
      {"TMX, in the prolog only", tKind::TMX,
       "<?xml-stylesheet href=\"s.xsl\"?>\n<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a</seg>"
       "</tuv></tu></body></tmx>",
       nullptr},
      {"TBX, a comment in a term's field", tKind::TBX,
       "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"a\">\n<!-- checked --><langSet "
       "xml:lang=\"en\"><tig><term>one</term><note>n<!-- x --></note></tig></langSet></termEntry></body></text>"
       "</martif>",
       nullptr},
      {"TMX, a comment in a segment", tKind::TMX,
       "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a<!-- b -->c</seg></tuv></tu></body></tmx>",
       nullptr},
      // Between a TBX file's text and its body it is kept there.
      {"TBX, a comment before the body", tKind::TBX,
       "<martif type=\"TBX\" xml:lang=\"en\"><text>\n<!-- exported --><body><termEntry id=\"a\"><langSet "
       "xml:lang=\"en\"><tig><term>one</term></tig></langSet></termEntry></body></text></martif>",
       nullptr},
      // In an inline element left empty too.
      {"XLIFF, a comment in an empty inline element", tKind::XLIFF,
       "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>a<g id=\"1\"><!-- b --></g>c</source>"
       "</trans-unit></body></file></xliff>",
       nullptr},
      {"XLIFF, an instruction in an empty inline element", tKind::XLIFF,
       "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>a<g id=\"1\"><?pi x?></g>c</source>"
       "</trans-unit></body></file></xliff>",
       nullptr},
      // Between units it is kept before the next.
      {"XLIFF, a comment between units", tKind::XLIFF,
       "<xliff version=\"1.2\"><file><body>\n\n<!-- next --><trans-unit id=\"1\"><source>a</source></trans-unit>"
       "</body></file></xliff>",
       nullptr},
      {"TMX, a comment before the root only", tKind::TMX,
       "<!-- made by hand -->\n<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu>"
       "</body></tmx>",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file("pi.xml");
    testsupport::WriteFile(path, c.xml);
    ASSERT_EQ(Open(c.kind, path), 0) << run.ErrorText();
    EXPECT_FALSE(io->IsIncompleteLoad());
    if (!c.warning) {
      EXPECT_EQ(run.ErrorText(), "");
      continue;
    }
    ASSERT_EQ(run.errors.size(), 1u) << run.ErrorText();
    EXPECT_NE(run.errors[0].find(c.what ? c.what : pis), std::wstring::npos) << run.ErrorText();
    EXPECT_NE(run.errors[0].find(c.warning), std::wstring::npos) << run.ErrorText();
  }
}

// Through the own XML format and back: the TBX header, root, back matter
// and processing instructions, and the prefixed data categories, arrive
// where a direct save puts them.
TEST_F(InterchangeFidelity, TBXThroughOwnXMLKeepsWhatTheFormHolds) {
  for (const char* name : {"iso-basic.tbx", "iso-min-dct.tbx", "groups-basic.tbx", "two-langsets.tbx", "term-markup.tbx",
                           "term-markup-martif.tbx", "comments.tbx", "comments-inside.tbx",
                           "comments-in-text.tbx"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Open(tKind::TBX, FixtureInterchangeFidelity(name)), 0) << run.ErrorText();
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    const std::string a = run.dir.file("direct.tbx"), b = run.dir.file("through-own.tbx");
    testsupport::WriteFile(a, tGenerateTBX(*doc));
    testsupport::WriteFile(b, tGenerateTBX(back));
    ExpectSameUnits(tKind::TBX, a, b, true);
    // The comments between the concepts, in their places.
    if (std::string(name).compare(0, 8, "comments") == 0)
      EXPECT_EQ(reader.Read(a, {}).children, reader.Read(b, {}).children);
  }
}

// Through the own XML format, XLIFF keeps its prefixes, its comments, the root's
// extension elements and the namespaces declared on its root.
TEST_F(InterchangeFidelity, XLIFFThroughOwnXMLKeepsPrefixesAndExtensions) {
  for (const char* name : {"extension-before-file.xlf", "prefixed.xlf", "metadata20.xlf", "comments12.xlf",
                           "comments-in-text12.xlf", "comments-in-text20.xlf", "comments-in-segments12.xlf",
                           "comments-in-segments20.xlf"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Open(tKind::XLIFF, FixtureInterchangeFidelity(name)), 0) << run.ErrorText();
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    const std::string b = run.dir.file("through-own.xlf");
    testsupport::WriteFile(b, tGenerateTMXXLIFF(back));
    ExpectSameUnits(tKind::XLIFF, FixtureInterchangeFidelity(name), b, true);
    EXPECT_EQ(reader.Read(FixtureInterchangeFidelity(name), {}).children, reader.Read(b, {}).children);
  }
}

// A file the save cannot replace (read-only): each format's save fails,
// the file stays as it was, and the error says why, not only which file.
TEST_F(InterchangeFidelity, ASaveThatCannotWriteTheFileSaysWhy) {
  for (const auto& [name, kind] : {std::pair{"iso-basic.tbx", tKind::TBX}, std::pair{"nested-codes.tmx", tKind::TMX},
                                   std::pair{"codes12.xlf", tKind::XLIFF}}) {
    SCOPED_TRACE(name);
    const std::string path = run.dir.file(std::string("locked-") + name);
    testsupport::WriteFile(path, testsupport::ReadFile(FixtureInterchangeFidelity(name)));
    ASSERT_EQ(Open(kind, path), 0) << run.ErrorText();
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    std::vector<tcEntry*> none;
    EXPECT_LT(io->Save(none), 0);
    ASSERT_EQ(1, io->GetNumSaveErrors());
    EXPECT_NE(std::wstring::npos, io->GetSaveError(0).find(L"is read-only")) << tToUTF8(io->GetSaveError(0));
    EXPECT_EQ(testsupport::ReadFile(FixtureInterchangeFidelity(name)), testsupport::ReadFile(path));
    chmod(path.c_str(), 0644);
  }
}

// A file with another name in the file system (a hard link): each format's
// save writes the file at the name it was opened by, the other name keeps
// the file as it was, and the save's warning tells the user so.
TEST_F(InterchangeFidelity, ASaveOfAFileWithAnotherNameTellsThatTheOtherKeepsTheOldFile) {
  for (const auto& [name, kind] : {std::pair{"iso-basic.tbx", tKind::TBX}, std::pair{"nested-codes.tmx", tKind::TMX},
                                   std::pair{"codes12.xlf", tKind::XLIFF}}) {
    SCOPED_TRACE(name);
    const std::string path = run.dir.file(std::string("linked-") + name), other = path + ".other";
    const std::string original = testsupport::ReadFile(FixtureInterchangeFidelity(name));
    testsupport::WriteFile(path, original);
    ASSERT_EQ(0, link(path.c_str(), other.c_str()));
    ASSERT_EQ(Open(kind, path), 0) << run.ErrorText();
    std::vector<tcEntry*> none;
    EXPECT_GE(io->Save(none), 0);
    const std::vector<std::wstring>& told = io->GetSaveErrors();
    EXPECT_NE(std::find(told.begin(), told.end(), tHardLinksLeftNotice(tFromUTF8(path), 1)), told.end())
        << "the save did not tell of the other name";
    struct stat a {}, b {};
    ASSERT_EQ(0, stat(path.c_str(), &a));
    ASSERT_EQ(0, stat(other.c_str(), &b));
    EXPECT_NE(a.st_ino, b.st_ino);
    EXPECT_EQ(testsupport::ReadFile(other), original) << "the other name lost its file";
    // The next save finds one name only and says nothing of it.
    io->ClearSaveErrors();
    EXPECT_GE(io->Save(none), 0);
    for (const std::wstring& t : io->GetSaveErrors()) EXPECT_EQ(t.find(L"hard link"), std::wstring::npos) << tToUTF8(t);
  }
}

// A load that did not bring the whole file into the document, whatever the
// importer and the reason, is marked incomplete, and Save over the file asks
// first: No (the answer while nobody can answer) keeps the file as it is,
// Yes writes it. Under another name nothing is asked.
TEST_F(InterchangeFidelity, AnIncompleteLoadIsNotSavedOverItsFileWithoutAYes) {
  const std::string tbxHead = "<martif type=\"TBX\" xml:lang=\"en\"><text><body>";
  const std::string concept =
      "<termEntry id=\"a\"><langSet xml:lang=\"en\"><tig><term>one</term></tig></langSet></termEntry>";
  const struct {
    const char* label;
    tKind kind;
    std::string xml;
    const wchar_t* error;
  } cases[] = {
      {"an element of an unknown dialect in the body", tKind::TBX,
       tbxHead + concept + "<conceptGroup id=\"b\"><term>two</term></conceptGroup></body></text></martif>",
       L"have no place in the termbase"},
      {"a language set outside any concept", tKind::TBX,
       tbxHead + concept + "<langSet xml:lang=\"de\"><tig><term>zwei</term></tig></langSet></body></text></martif>",
       L"have no place in the termbase"},
      {"a fatal parse error after the first unit", tKind::XLIFF,
       "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>a</source></trans-unit>"
       "<trans-unit id=\"2\"><source>b</sourc></trans-unit></body></file></xliff>",
       L"Fatal error"},
      {"a TMX cut short", tKind::TMX,
       "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu><tu><tuv", L"Fatal error"},
      // A reference to an external entity, which is not read: the document
      // holds the text around it alone.
      {"an XLIFF target referring to an external entity", tKind::XLIFF,
       "<!DOCTYPE xliff [<!ENTITY legal SYSTEM \"legal.txt\">]><xliff version=\"1.2\"><file><body><trans-unit "
       "id=\"1\"><source>See</source><target>Se &legal; h\xC3\xA4r</target></trans-unit></body></file></xliff>",
       L"refers to the external entity [legal.txt], which was not read"},
      {"a TMX segment referring to an external entity", tKind::TMX,
       "<!DOCTYPE tmx [<!ENTITY legal SYSTEM \"legal.txt\">]><tmx version=\"1.4\"><header/><body><tu><tuv "
       "xml:lang=\"en\"><seg>See &legal;</seg></tuv></tu></body></tmx>",
       L"refers to the external entity [legal.txt], which was not read"},
      {"a TBX term referring to an external entity", tKind::TBX,
       "<!DOCTYPE martif [<!ENTITY legal SYSTEM \"legal.txt\">]>" + tbxHead +
           "<termEntry id=\"a\"><langSet xml:lang=\"en\"><tig><term>one &legal;</term></tig></langSet></termEntry>"
           "</body></text></martif>",
       L"refers to the external entity [legal.txt], which was not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file("partial.xml");
    testsupport::WriteFile(path, c.xml);
    Open(c.kind, path);
    EXPECT_TRUE(io->IsIncompleteLoad());
    EXPECT_TRUE(tIsIncompleteLoad(io.get()));
    EXPECT_TRUE(run.HasError(c.error)) << run.ErrorText();
    std::vector<tcEntry*> saved;
    {
      tcScopedServices unattended(tUnattendedServices());
      EXPECT_LT(io->Save(saved), 0);
    }
    EXPECT_EQ(testsupport::ReadFile(path), c.xml) << "nobody answered: the file stays";
    EXPECT_FALSE(io->GetSaveErrors().empty());
    io->ClearSaveErrors();
    tcServiceDoubles services;
    services.messages->answer = wxNO;
    EXPECT_LT(io->Save(saved), 0);
    EXPECT_EQ(testsupport::ReadFile(path), c.xml) << "No keeps the file";
    ASSERT_EQ(services.messages->asked.size(), 1u);
    EXPECT_NE(services.messages->asked[0].text.find(L"Only part of"), std::wstring::npos);
    services.messages->answer = wxYES;
    EXPECT_GE(io->Save(saved), 0) << "Yes writes the file";
    EXPECT_NE(testsupport::ReadFile(path), c.xml);
    EXPECT_GE(io->Save(saved), 0);
    EXPECT_EQ(services.messages->asked.size(), 2u) << "the file holds the document now: no second question";
    // Under another name nothing is asked.
    Open(c.kind, path);
  }
}

// The 2013 TBX-Min (root "TBX") and other unknown roots are refused with a
// reason, not opened as an empty termbase.
TEST_F(InterchangeFidelity, AFileOfAnUnknownTBXFormIsRefusedWithAReason) {
  const std::string path = run.dir.file("min2013.tbx");
  testsupport::WriteFile(path,
                         "<TBX dialect=\"TBX-Min\"><header><id>x</id></header><body><entry id=\"1\"><langGroup "
                         "xml:lang=\"en\"><termGroup><term>one</term></termGroup></langGroup></entry></body></TBX>");
  EXPECT_LT(Open(tKind::TBX, path), 0);
  EXPECT_TRUE(run.HasError(L"holds no TBX termbase")) << run.ErrorText();
  EXPECT_TRUE(io->IsIncompleteLoad());
}

}  // namespace


// The root element's name of a file of the kind.
std::string RootName(tKind kind, const std::string& text) {
  if (kind == tKind::TBX) return text.find("<martif") != std::string::npos ? "martif" : "tbx";
  return kind == tKind::TMX ? "tmx" : "xliff";
}

// What stands before the root's start tag (a byte order mark, the
// declaration, the prolog, their line ends), and the line ends of the rest:
// "\r\n" where every line ends so, "\n" where none has a carriage return.
std::pair<std::string, std::string> HeadAndLineEnds(const std::string& text, const std::string& root) {
  const size_t at = text.find("<" + root);
  const std::string rest = at == std::string::npos ? text : text.substr(at);
  const size_t feeds = Count(rest, "\n"), pairs = Count(rest, "\r\n");
  return {text.substr(0, at), pairs == feeds ? "\r\n" : Count(rest, "\r") ? "mixed" : "\n"};
}

// Files shaped as other tools write them (tests/import/OtherToolsShapes.h),
// each opened with nothing to report and saved as its format: the same
// units, root and elements (the DOM of both), every start tag with its
// attributes in the file's order, the same bytes before the root and the
// same line ends; translate-toolkit reads the same units; saved again it is
// the same bytes. Saved as a native file, opened from it and written back in
// its format, it holds the same units, header and back matter.
TEST_F(InterchangeFidelity, FilesShapedAsOtherToolsWriteThemComeBackWhole) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const othertools::tsShape& s : othertools::kShapes) {
    SCOPED_TRACE(s.file);
    const tKind kind = othertools::IsTBX(s) ? tKind::TBX : othertools::IsTMX(s) ? tKind::TMX : tKind::XLIFF;
    const std::string in = othertools::ShapePath(s);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(kind, in));
    EXPECT_EQ(run.ErrorText(), "") << "nothing to report of a valid file";
    const std::string saved = SaveClean(std::string("saved-") + s.file);
    ExpectSameUnits(kind, in, saved, true);
    const tsReferenceFile a = reader.Read(in, {}), b = reader.Read(saved, {});
    ASSERT_EQ(a.children.size(), b.children.size()) << testsupport::ReadFile(saved);
    for (size_t i = 0; i < a.children.size(); ++i) EXPECT_EQ(a.children[i], b.children[i]) << "child " << i;
    const std::string original = testsupport::ReadFile(in), text = testsupport::ReadFile(saved);
    starttags::ExpectSameStartTags(starttags::StartTags(original), text, "saved");
    const std::string root = RootName(kind, original);
    EXPECT_EQ(HeadAndLineEnds(original, root), HeadAndLineEnds(text, root));
    if (ttk && s.ttk) {
      const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines(s.ttk, in);
      ASSERT_GE(want.size(), 1u) << testsupport::TranslateToolkitUnits(s.ttk, in);
      EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines(s.ttk, saved));
    }
    EXPECT_EQ(text, testsupport::ReadFile(SaveClean(std::string("again-") + s.file))) << "saved again";
    // Saved as a native file, read from there and written back in its
    // format: the same units, header and back matter.
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    const std::string through = run.dir.file(std::string("through-") + s.file);
    testsupport::WriteFile(through, kind == tKind::TBX ? tGenerateTBX(native) : tGenerateTMXXLIFF(native));
    ExpectSameUnits(kind, in, through, true);
    const tsReferenceFile c = reader.Read(through, {});
    ASSERT_EQ(a.children.size(), c.children.size()) << testsupport::ReadFile(through);
    for (size_t i = 0; i < a.children.size(); ++i) EXPECT_EQ(a.children[i], c.children[i]) << "child " << i;
    if (ttk && s.ttk)
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines(s.ttk, in), testsupport::TranslateToolkitUnitLines(s.ttk, through));
  }
}

// Each file shaped as another tool writes it, saved in the own XML format,
// opened from there and written back in its format: the same units in the
// same order, each concept's language sets as the file had them (also
// those of a language the termbase first met in a later concept), the same
// header and back matter.
TEST_F(InterchangeFidelity, FilesShapedAsOtherToolsWriteThemComeBackThroughTheOwnXMLFormat) {
  for (const othertools::tsShape& s : othertools::kShapes) {
    SCOPED_TRACE(s.file);
    const tKind kind = othertools::IsTBX(s) ? tKind::TBX : othertools::IsTMX(s) ? tKind::TMX : tKind::XLIFF;
    const std::string in = othertools::ShapePath(s);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(kind, in));
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    const std::string through = run.dir.file(std::string("through-own-") + s.file);
    testsupport::WriteFile(through, kind == tKind::TBX ? tGenerateTBX(back) : tGenerateTMXXLIFF(back));
    ExpectSameUnits(kind, in, through, true);
  }
}

// A termbase read from TBX whose concepts hold their language sets in
// orders other than the termbase's, a language set then added to its first
// concept and a concept added, saved in the own XML format and opened from
// it: its TBX export is the one written straight from the termbase, unit
// by unit in order (the file's concepts and their sets in the file's
// order, the added set and concept where the program puts added ones),
// and so is the export after a second trip through the own XML format.
TEST_F(InterchangeFidelity, WhatWasAddedAfterATBXImportStaysAddedThroughTheOwnXMLFormat) {
  const std::string in = run.dir.file("added.tbx");
  testsupport::WriteFile(in, TBXOfLanguageOrders({"en de", "de fr en", "fr en de"}));
  ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
  ASSERT_NO_FATAL_FAILURE(AddTo(*doc, ConceptElement(*doc), L"id", L"c1", NewTermLine(*doc, L"fr", L"fr added")));
  ASSERT_NE(nullptr, AddNewConcept(*doc, {L"en new", L"de new", L"fr new"}));
  const std::string direct = run.dir.file("direct.tbx");
  testsupport::WriteFile(direct, tGenerateTBX(*doc));
  // The added set after the concept's de set, the added concept last.
  const std::string written = testsupport::ReadFile(direct);
  EXPECT_LT(written.find("de 1"), written.find("fr added")) << written;
  EXPECT_LT(written.find("fr added"), written.find("de 2")) << written;
  EXPECT_LT(written.find("de 3"), written.find("en new")) << written;
  // The added concept's id is made from its node's, which the own XML
  // format gives afresh.
  const auto withoutAddedID = [](std::string text) {
    const size_t at = text.rfind("<termEntry id=\"c");
    if (at != std::string::npos) text.erase(at + 16, text.find('"', at + 16) - at - 16);
    return text;
  };
  tcDocument* from = doc.get();
  tcDocument once, twice;
  for (tcDocument* back : {&once, &twice}) {
    SCOPED_TRACE(back == &once ? "through the own XML format" : "through it twice");
    const std::string own = run.dir.file("added-own.xml");
    std::wstring error;
    ASSERT_TRUE(tExportOwnXML(*from, tFromUTF8(own), error)) << tToUTF8(error);
    tcXMLImporter ownIO;
    tsImportRun ownRun;
    ASSERT_EQ(ownRun.RunFile(*back, ownIO, own), 0) << ownRun.ErrorText();
    EXPECT_EQ(ownRun.ErrorText(), "");
    const std::string through = run.dir.file("added-through-own.tbx"), want = run.dir.file("added-want.tbx");
    testsupport::WriteFile(through, withoutAddedID(tGenerateTBX(*back)));
    testsupport::WriteFile(want, withoutAddedID(written));
    ExpectSameUnits(tKind::TBX, want, through, true);
    from = back;
  }
}

// Each node's ID, the document's tree walked in the order of its children.
void CollectIDs(const tcNode* n, std::vector<uint32_t>& ids) {
  ids.push_back(n->GetID());
  for (const tcNode* c : n->GetChildren()) CollectIDs(c, ids);
}

// Each ID's place among the IDs (0 stays 0).
std::vector<size_t> IDRanks(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> sorted(ids);
  std::sort(sorted.begin(), sorted.end());
  std::vector<size_t> ranks;
  for (uint32_t id : ids) ranks.push_back(id ? (size_t)(std::lower_bound(sorted.begin(), sorted.end(), id) - sorted.begin()) : 0);
  return ranks;
}

// A termbase read from TBX whose concepts hold their language sets in
// orders other than the termbase's, saved in the own XML format and opened
// from it: its nodes stand in the order of the file's IDs, they hold the
// very IDs, and the next node made takes the ID, that they take when the
// same termbase holds its sets in its own order, which the reader leaves
// as it reads them (putting nodes in order uses up no ID).
TEST_F(InterchangeFidelity, TheOwnXMLFormatsNodesKeepTheFilesOrderAndUseUpNoMoreIDs) {
  const struct {
    const char* name;
    std::vector<const char*> orders, inOrder;
  } cases[] = {{"several concepts", {"en de fr", "fr de en", "de fr en", "de en"}, {"en de fr", "en de fr", "en de fr", "en de"}},
               {"one concept reversed", {"en de fr", "fr de en"}, {"en de fr", "en de fr"}}};
  const auto readBack = [&](const std::vector<const char*>& orders, std::vector<uint32_t>& saved,
                            std::vector<uint32_t>& read, uint32_t& next) {
    const std::string in = run.dir.file("ids.tbx");
    testsupport::WriteFile(in, TBXOfLanguageOrders(orders));
    ASSERT_EQ(Open(tKind::TBX, in), 0) << run.ErrorText();
    CollectIDs(doc->GetDocumentRoot(), saved);
    tcDocument back;
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(back));
    CollectIDs(back.GetDocumentRoot(), read);
    next = back.GetIDAssigner()->AssignID();
    const std::string through = run.dir.file("ids-through-own.tbx");
    testsupport::WriteFile(through, tGenerateTBX(back));
    ExpectSameUnits(tKind::TBX, in, through, true);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> saved, read, savedInOrder, readInOrder;
    uint32_t next = 0, nextInOrder = 0;
    ASSERT_NO_FATAL_FAILURE(readBack(c.orders, saved, read, next));
    ASSERT_NO_FATAL_FAILURE(readBack(c.inOrder, savedInOrder, readInOrder, nextInOrder));
    EXPECT_EQ(IDRanks(saved), IDRanks(read)) << "the nodes in the order of the file's IDs";
    EXPECT_NE(IDRanks(readInOrder), IDRanks(read)) << "the sets stand in the termbase's order";
    std::sort(read.begin(), read.end());
    std::sort(readInOrder.begin(), readInOrder.end());
    EXPECT_EQ(readInOrder, read);
    EXPECT_NE(nextInOrder, 0u);
    EXPECT_EQ(nextInOrder, next) << "the next node's ID";
  }
}

// A TBX, TMX or XLIFF saved back in its format (twice) reads what its
// import kept of the file in the document's properties, and adds none:
// the own XML format writes the document's properties as before the
// saves, not one empty property more.
TEST_F(InterchangeFidelity, SavingBackAddsNoPropertyTheOwnXMLFormatWrites) {
  const struct {
    tKind kind;
    const char* name;
  } cases[] = {{tKind::TBX, "layout-comments.tbx"}, {tKind::TBX, "shape-martif-ntig-nowhite.tbx"},
               {tKind::TMX, "layout-cat.tmx"}, {tKind::XLIFF, "layout-tool12.xlf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, FixtureInterchangeFidelity(c.name)));
    const uint32_t properties = doc->GetProperties()->GetNumProperties();
    const std::string before = tGenerateOwnXML(*doc);
    ASSERT_NE(std::string::npos, before.find("docproperty"));
    SaveClean(std::string("saved-") + c.name);
    SaveClean(std::string("saved-again-") + c.name);
    EXPECT_EQ(properties, doc->GetProperties()->GetNumProperties());
    EXPECT_EQ("", LinesApart(before, tGenerateOwnXML(*doc)));
  }
}

// A text changed in a file of Windows line ends with a byte order mark
// (a term, a segment's text beside an inline element, a preserved target
// given a line break): the file comes back with that change alone, the
// new line break written as the file's line end, the mark and the prolog
// as they were.
TEST_F(InterchangeFidelity, AnEditKeepsTheLineEndsAndTheMarkOfTheFile) {
  const struct {
    const char* name;
    tKind kind;
    const char* before;
    const char* after;  // its line feeds are written as the file's line end
    bool term;
  } files[] = {
      {"shape-martif-back.tbx", tKind::TBX, "repeater signal", "repeating signal", true},
      {"shape-dct-namespaces.tbx", tKind::TBX, "Bremsbelag", "Bremsklotz", true},
      {"shape-modules20-crlf.xlf", tKind::XLIFF, "och  st\xC3\xA4ng\t", "och\n st\xC3\xA4ng nu\t", false},
      {"shape-header14b-crlf.tmx", tKind::TMX, " zu speichern.", " zu\nsichern.", false},
      {"shape-space12-crlf.xlf", tKind::XLIFF, "Bonjour", "Salut", false},
      {"shape-segments-comments12.xlf", tKind::XLIFF, "warten", "abwarten", false},
      {"shape-minor-versions12.xlf", tKind::XLIFF, "Fichier", "Fichiers", false},
      {"shape-segment-metadata12.xlf", tKind::XLIFF, "\xE7\xA7\x81\xE3\x81\x9F\xE3\x81\xA1\xE3\x81\xAE\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\x88",
       "\xE5\xBD\x93\xE7\xA4\xBE\xE3\x81\xAE\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\x88", false},
      {"shape-modules21.xlf", tKind::XLIFF, "empieza", "comienza", false},
      {"shape-props-ude14b.tmx", tKind::TMX, "texte", "le texte", false},
      {"shape-iso-basic-dca.tbx", tKind::TBX, "arritmia", "arritmia card\xC3\xAD" "aca", true},
      {"shape-tbx2019-header-dca.tbx", tKind::TBX, "pampu ya kuingiza maji", "pampu ya kuingiza dawa", true},
      {"shape-tbx2019-header-dct.tbx", tKind::TBX, "IV pump", "IV infusion pump", true},
      {"shape-basic2-termcomp.tbx", tKind::TBX, "Scheibenbremse", "Bremsscheibe", true},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(f.kind, in, f.before, f.after, f.term, saved));
    std::string expectedText = testsupport::ReadFile(in), after = f.after;
    for (size_t p = 0; (p = after.find('\n', p)) != std::string::npos; p += 2) after.replace(p, 1, "\r\n");
    const size_t at = expectedText.find(f.before);
    ASSERT_NE(std::string::npos, at);
    expectedText.replace(at, std::string(f.before).size(), after);
    const std::string expected = run.dir.file(std::string("expected-") + f.name);
    testsupport::WriteFile(expected, expectedText);
    ExpectSameUnits(f.kind, expected, saved, true);
    const std::string root = RootName(f.kind, expectedText);
    EXPECT_EQ(HeadAndLineEnds(expectedText, root), HeadAndLineEnds(testsupport::ReadFile(saved), root));
  }
}

// An attribute a file gives an empty value (a tool's "no user",
// equiv="" of an XLIFF 2 code, a TBX link's target not filled in) comes back in its place among the element's
// attributes, through the native file too; given a value since, it is
// written in that place with that value, once.
TEST_F(InterchangeFidelity, AnEmptyAttributeOfTheFileComesBackInItsPlace) {
  const struct {
    const char* label;
    tKind kind;
    const char* xml;
    const char* element;  // given value of name
    const char* name;
    const char* value;
    const char* tag;  // then written so
  } cases[] = {
      {"XLIFF 1.2", tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
       "xmlns:mq=\"MQXliff\"><file original=\"a.txt\" source-language=\"en\" datatype=\"plaintext\"><body>"
       "<trans-unit id=\"1\" resname=\"\" mq:lastchanginguser=\"\" mq:status=\"NotStarted\"><source>One</source>"
       "<target state=\"\">Eins</target><note from=\"\" priority=\"2\">n</note></trans-unit></body></file></xliff>\n",
       "note", "from", "ann", "<note from=\"ann\" priority=\"2\">"},
      {"XLIFF 2", tKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" "
       "srcLang=\"en\"><file id=\"f1\"><unit id=\"u1\"><segment><source>A<ph id=\"1\" equiv=\"\" disp=\"x\"/>"
       "<ph id=\"2\" disp=\"\" equiv=\"\"/></source></segment></unit></file></xliff>\n",
       "ph", "equiv", "-", "<ph id=\"1\" equiv=\"-\" disp=\"x\"/>"},
      {"TMX", tKind::TMX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"\" "
       "segtype=\"sentence\" o-tmf=\"\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body>"
       "<tu tuid=\"1\" creationid=\"\" changedate=\"20240101T000000Z\"><tuv xml:lang=\"en\" changeid=\"\"><seg>a</seg></tuv>"
       "</tu></body></tmx>\n",
       "tu", "creationid", "ann", "<tu tuid=\"1\" creationid=\"ann\" changedate=\"20240101T000000Z\">"},
      {"TBX", tKind::TBX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>x</p>"
       "</sourceDesc></fileDesc></martifHeader><text><body><termEntry id=\"c1\">"
       "<descrip type=\"definition\">A round <hi type=\"\" target=\"c1\">disk</hi>.</descrip><langSet xml:lang=\"en\"><tig>"
       "<term>disk</term><xref target=\"\" type=\"externalCrossReference\">web</xref></tig></langSet></termEntry>"
       "</body></text></martif>\n",
       "xref", "target", "https://example.org/disk", "<xref target=\"https://example.org/disk\" type=\"externalCrossReference\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string in = run.dir.file("empty.xml");
    testsupport::WriteFile(in, c.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    const std::vector<starttags::tStartTag> tags = starttags::StartTags(c.xml);
    starttags::ExpectSameStartTags(tags, testsupport::ReadFile(SaveClean("empty-saved.xml")), "saved");
    tcDocument native;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    starttags::ExpectSameStartTags(tags, c.kind == tKind::TBX ? tGenerateTBX(native) : tGenerateTMXXLIFF(native),
                                   "through the native file");
    // The attribute given a value, as the attribute pane gives it.
    tcNode* node = nullptr;
    std::function<void(tcNode*)> find = [&](tcNode* n) {
      if (!node && n->GetElement() && n->GetElementName() == tFromUTF8(c.element)) node = n;
      for (tcNode* child : n->GetChildren()) find(child);
    };
    find(doc->GetDocumentRoot());
    ASSERT_NE(nullptr, node);
    tcAttribute* a = tCreateAttribute(doc.get(), node->GetElement(), tFromUTF8(c.name));
    ASSERT_NE(nullptr, a);
    node->SetAttributeS(a, tFromUTF8(c.value));
    tNodeModified(doc.get(), node, true, true);
    const std::string changed = testsupport::ReadFile(SaveClean("empty-changed.xml"));
    EXPECT_NE(std::string::npos, changed.find(c.tag)) << changed;
    EXPECT_EQ(1u, Count(changed, std::string(" ") + c.name + "=\"" + c.value + "\"")) << changed;
  }
}

namespace {

// What an XLIFF file holds outside the elements of its root: the text
// before each element of the root (from the end of the root's start tag),
// the text before the root's end tag, and what follows that tag. The
// fixtures below nest no element of the root in one of its own name.
std::vector<std::string> XLIFFRootLayout(const std::string& xml) {
  std::vector<std::string> gaps;
  const size_t root = xml.find("xliff ");
  size_t at = xml.find('>', root) + 1;
  const std::string rootName = xml.substr(xml.rfind('<', root) + 1, root + 5 - xml.rfind('<', root) - 1);
  for (;;) {
    // A comment between the elements is part of the text between them.
    size_t open = xml.find('<', at);
    while (open != std::string::npos && xml.compare(open, 4, "<!--") == 0)
      open = xml.find('<', xml.find("-->", open));
    if (open == std::string::npos) return gaps;
    gaps.push_back(xml.substr(at, open - at));
    if (xml.compare(open, 2 + rootName.size(), "</" + rootName) == 0) {
      gaps.push_back(xml.substr(xml.find('>', open) + 1));
      return gaps;
    }
    const size_t nameEnd = xml.find_first_of(" />", open + 1);
    const std::string name = xml.substr(open + 1, nameEnd - open - 1);
    const size_t tagEnd = xml.find('>', open);
    const size_t end = xml[tagEnd - 1] == '/' ? tagEnd : xml.find("</" + name + ">", open);
    if (end == std::string::npos) return gaps;  // no end: what was read so far
    at = xml.find('>', end) + 1;
  }
}

}  // namespace

// An XLIFF file as other tools write it (1.2 with a tool's element and
// namespace, Windows line ends, tabs and blank lines between the files and
// no line end at its end; 2.0 with every element prefixed and blank lines
// after the root) is written back with what lay between the root's tags
// and after the root as it was, byte for byte, a unit's target edited, and
// saved again the same bytes. translate-toolkit reads the units of the 1.2
// file back with the edit.
TEST_F(InterchangeFidelity, XLIFFKeepsTheLayoutBetweenItsRootsTagsAndAfterIt) {
  const std::string v12 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
      "xmlns:okp=\"okapi-framework:xliff-extensions\">\r\n"
      "    <okp:tool-info name=\"converter\"/>\r\n\r\n"
      "    <file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\">"
      "<body><trans-unit id=\"1\"><source>Hello</source><target>Hallo</target></trans-unit></body></file>\r\n"
      "\t<!-- second part -->\r\n"
      "\t<file original=\"b.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\">"
      "<body><trans-unit id=\"2\"><source>Bye</source><target>Tschuess</target></trans-unit></body></file>"
      "\r\n  </xliff>";
  const std::string v20 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xlf:xliff xmlns:xlf=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" "
      "trgLang=\"fr\">"
      "<xlf:file id=\"f1\"><xlf:unit id=\"u1\"><xlf:segment><xlf:source>Hello</xlf:source>"
      "<xlf:target>Bonjour</xlf:target></xlf:segment></xlf:unit></xlf:file>\n"
      "</xlf:xliff>\n\n";
  const struct {
    const char* name;
    std::string bytes;
    const char *before, *after;
  } cases[] = {
      {"tool12.xlf", v12, "Hallo", "Guten Tag"},
      {"prefixed20.xlf", v20, "Bonjour", "Salut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = run.dir.file(c.name);
    testsupport::WriteFile(in, c.bytes);
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(tKind::XLIFF, in, c.before, c.after, false, saved));
    const std::string out = testsupport::ReadFile(saved);
    EXPECT_EQ(XLIFFRootLayout(out), XLIFFRootLayout(c.bytes)) << out;
    EXPECT_NE(out.find(c.after), std::string::npos) << out;
    EXPECT_EQ(out.find(c.before), std::string::npos) << out;
    // Saved again, the same bytes.
    EXPECT_EQ(testsupport::ReadFile(SaveClean("again.xlf")), out);
  }
  EXPECT_EQ(XLIFFRootLayout(v12).size(), 5u) << "the tool's element, two files, the root's end, the end";
  EXPECT_EQ(XLIFFRootLayout(v12)[2], "\r\n\t<!-- second part -->\r\n\t");
  EXPECT_EQ(XLIFFRootLayout(v12).back(), "");

  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  const std::string in = run.dir.file("tool12.xlf");
  const std::vector<std::string> before = testsupport::TranslateToolkitUnitLines("xliff", in);
  const std::vector<std::string> after =
      testsupport::TranslateToolkitUnitLines("xliff", run.dir.file("edited-tool12.xlf"));
  ASSERT_EQ(before.size(), 2u) << testsupport::TranslateToolkitUnits("xliff", in);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_NE(after[0].find("Guten Tag"), std::string::npos) << after[0];
}

namespace {

// A TMX or TBX file with each of its units (elements named unit, a
// qualified name) replaced by "<unit/>": what the file holds outside them,
// byte for byte.
std::string OutsideUnits(const std::string& xml, const std::string& unit) {
  std::string out;
  const std::string open = "<" + unit, close = "</" + unit + ">";
  size_t at = 0;
  for (;;) {
    size_t start = xml.find(open, at);
    while (start != std::string::npos && std::string(" >/").find(xml[start + open.size()]) == std::string::npos)
      start = xml.find(open, start + 1);
    if (start == std::string::npos) break;
    const size_t end = xml.find(close, start);
    if (end == std::string::npos) break;
    out += xml.substr(at, start - at) + "<unit/>";
    at = end + close.size();
  }
  return out + xml.substr(at);
}

}  // namespace

// A TMX or TBX file as other tools write it (a TMX with inline codes and a
// header with props, indented, with Windows line ends and no line end at
// its end; a TBX v2 martif file with Windows line ends and none at its end;
// a current TBX file with every element prefixed, indented, and blank
// lines after the root) is written back, a unit edited, with every byte
// outside its units as it was (the layout between the tags of the root, the
// header and the body, and how the file ends after the root), and saved
// again the same bytes; translate-toolkit reads the units back with the
// edit and the others as they were.
TEST_F(InterchangeFidelity, TMXAndTBXKeepTheBytesOutsideTheirUnits) {
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<tmx version=\"1.4\">\r\n"
      "  <header creationtool=\"Converter\" creationtoolversion=\"2.1\" segtype=\"sentence\" o-tmf=\"x\" "
      "adminlang=\"en\" srclang=\"en\" datatype=\"html\">\r\n"
      "    <prop type=\"x-project\">Demo</prop>\r\n"
      "  </header>\r\n"
      "  <body>\r\n"
      "    <tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>Press <bpt i=\"1\">&lt;b&gt;</bpt>OK<ept i=\"1\">&lt;/b&gt;</ept>"
      "</seg></tuv><tuv xml:lang=\"de\"><seg>Dr\xC3\xBC" "cken Sie <bpt i=\"1\">&lt;b&gt;</bpt>OK<ept i=\"1\">"
      "&lt;/b&gt;</ept></seg></tuv></tu>\r\n"
      "    <tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>Help</seg></tuv><tuv xml:lang=\"de\"><seg>Hilfe</seg>"
      "</tuv></tu>\r\n"
      "    <tu tuid=\"3\"><tuv xml:lang=\"en\"><seg>Cancel</seg></tuv><tuv xml:lang=\"de\"><seg>Abbrechen</seg>"
      "</tuv></tu>\r\n"
      "  </body>\r\n"
      "</tmx>";
  const std::string martif =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<martif type=\"TBX\" xml:lang=\"en\">\r\n"
      "<martifHeader><fileDesc><sourceDesc><p>Exported by a tool</p></sourceDesc></fileDesc></martifHeader>\r\n"
      "<text>\r\n<body>\r\n"
      "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>bank</term></tig></langSet>"
      "<langSet xml:lang=\"de\"><tig><term>Bank</term></tig></langSet></termEntry>\r\n"
      "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>river</term></tig></langSet>"
      "<langSet xml:lang=\"de\"><tig><term>Fluss</term></tig></langSet></termEntry>\r\n"
      "</body>\r\n</text>\r\n"
      "</martif>";
  const std::string current =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tbx:tbx xmlns:tbx=\"urn:iso:std:iso:30042:ed-2\" type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\">\n"
      "  <tbx:tbxHeader><tbx:fileDesc><tbx:sourceDesc><tbx:p>A tool</tbx:p></tbx:sourceDesc></tbx:fileDesc>"
      "</tbx:tbxHeader>\n"
      "  <tbx:text>\n    <tbx:body>\n"
      "      <tbx:conceptEntry id=\"c1\"><tbx:langSec xml:lang=\"en\"><tbx:termSec><tbx:term>bank</tbx:term>"
      "</tbx:termSec></tbx:langSec><tbx:langSec xml:lang=\"de\"><tbx:termSec><tbx:term>Bank</tbx:term>"
      "</tbx:termSec></tbx:langSec></tbx:conceptEntry>\n"
      "      <tbx:conceptEntry id=\"c2\"><tbx:langSec xml:lang=\"en\"><tbx:termSec><tbx:term>river</tbx:term>"
      "</tbx:termSec></tbx:langSec><tbx:langSec xml:lang=\"de\"><tbx:termSec><tbx:term>Fluss</tbx:term>"
      "</tbx:termSec></tbx:langSec></tbx:conceptEntry>\n"
      "    </tbx:body>\n  </tbx:text>\n"
      "</tbx:tbx>\n\n";
  const struct {
    const char* name;
    tKind kind;
    std::string bytes;
    const char *root, *unit, *ttk, *before, *after;
    bool term;
    size_t units;
  } cases[] = {
      {"tool14.tmx", tKind::TMX, tmx, "tmx", "tu", "tmx", "Abbrechen", "Verwerfen", false, 3},
      {"tool-martif.tbx", tKind::TBX, martif, "martif", "termEntry", "tbx", "Fluss", "Strom", true, 2},
      {"tool-prefixed.tbx", tKind::TBX, current, "tbx:tbx", "tbx:conceptEntry", nullptr, "Fluss", "Strom", true, 2},
  };
  // The units that keep something of their own before them: the layout
  // between units is kept once for all, not on each of them (the first
  // keeps what follows the body's start tag).
  const std::function<int(const tcNode*)> keepingBefore = [&](const tcNode* n) {
    const tcAttribute* kept = n->GetElement() ? n->GetElement()->FindAttributeByName(kXMLMarkupBeforeAttribute) : nullptr;
    int count = kept && n->GetElementName() == L"tu" && n->HasAttribute(kept) ? 1 : 0;
    for (const tcNode* c : n->GetChildren()) count += keepingBefore(c);
    return count;
  };
  // What follows the root's end tag.
  const auto end = [](const std::string& xml) { return xml.substr(xml.rfind('>') + 1); };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = run.dir.file(c.name);
    testsupport::WriteFile(in, c.bytes);
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(c.kind, in, c.before, c.after, c.term, saved));
    EXPECT_LE(keepingBefore(doc->GetDocumentRoot()), 1);
    const std::string out = testsupport::ReadFile(saved);
    EXPECT_EQ(OutsideUnits(out, c.unit), OutsideUnits(c.bytes, c.unit)) << out;
    EXPECT_EQ(end(out), end(c.bytes)) << out;
    EXPECT_EQ(HeadAndLineEnds(out, c.root), HeadAndLineEnds(c.bytes, c.root));
    EXPECT_NE(out.find(c.after), std::string::npos) << out;
    EXPECT_EQ(out.find(c.before), std::string::npos) << out;
    EXPECT_EQ(testsupport::ReadFile(SaveClean(std::string("again-") + c.name)), out) << "saved again";
    if (!ttk || !c.ttk) continue;
    const std::vector<std::string> before = testsupport::TranslateToolkitUnitLines(c.ttk, in);
    const std::vector<std::string> after = testsupport::TranslateToolkitUnitLines(c.ttk, saved);
    ASSERT_EQ(before.size(), c.units) << testsupport::TranslateToolkitUnits(c.ttk, in);
    ASSERT_EQ(after.size(), c.units) << testsupport::TranslateToolkitUnits(c.ttk, saved);
    for (size_t i = 0; i + 1 < c.units; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_NE(after.back().find(c.after), std::string::npos) << after.back();
  }
  EXPECT_NE(OutsideUnits(martif, "termEntry").find("<body>\r\n<unit/>\r\n<unit/>\r\n</body>"), std::string::npos)
      << "the units are cut out, what lies between them stays";
  EXPECT_EQ(end(current), "\n\n");
  EXPECT_EQ(end(tmx), "");
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

namespace {

// The first element of the name below n whose id (or tuid) is id.
tcNode* UnitWithId(tcNode* n, const wchar_t* name, const wchar_t* id) {
  if (tcNode* found = ElementWith(n, name, L"id", id)) return found;
  return ElementWith(n, name, L"tuid", id);
}

// An edit of a document as a user makes it.
using tDocumentEdit = std::function<void(tcDocument&)>;

// The element of the name whose id is id deleted, as in the tree.
tDocumentEdit DeleteUnit(const wchar_t* name, const wchar_t* id) {
  return [=](tcDocument& d) {
    tcNode* n = UnitWithId(d.GetDocumentRoot(), name, id);
    ASSERT_NE(nullptr, n) << tToUTF8(id);
    tNodeModified(&d, n->GetParent(), true, true);
    d.DeleteTree(n);
    d.SetDirty();
  };
}

// A variant of lang holding seg added to the unit whose tuid is id.
tDocumentEdit AddVariant(const wchar_t* id, const wchar_t* lang, const wchar_t* seg) {
  return [=](tcDocument& d) {
    tcNode* tu = UnitWithId(d.GetDocumentRoot(), L"tu", id);
    ASSERT_NE(nullptr, tu);
    tu->AddChildOrdered(NewVariant(d, lang, seg));
    tNodeModified(&d, tu, true, true);
  };
}

// text with the first before after anchor replaced by after; without an
// after, the lines from the one of anchor to the first before after it cut
// out (a deleted element with its indentation).
struct tsFileChange {
  const char* anchor;
  const char* before;
  const char* after;
};
std::string WithChanges(std::string text, const std::vector<tsFileChange>& changes) {
  for (const tsFileChange& c : changes) {
    size_t from = text.find(c.anchor);
    const size_t at = from == std::string::npos ? from : text.find(c.before, from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the file: " << c.before << " after " << c.anchor;
      continue;
    }
    if (c.after) {
      text.replace(at, std::string(c.before).size(), c.after);
      continue;
    }
    from = text.rfind('\n', from);
    text.erase(from, at + std::string(c.before).size() - from);
  }
  return text;
}

}  // namespace

// Files as translation tools write them today (XLIFF 1.2 with groups, two
// files, a context group, alternative translations, states and their
// qualifiers, approved, g/x/bx/ex/ph/bpt/ept/mrk, a tool's prefixed
// attributes and element, xml:space; XLIFF 2.1 with metadata, a glossary,
// match candidates, notes, original data, pc/ph/sc/ec/mrk, two segments
// and an ignorable, sub-states; XLIFF 2.0 with the format-style, match and
// validation modules and a file's notes; TMX 1.4b with a header's props, note and
// ude, o-encoding, dates and change ids on units and variants, bpt/ept/ph
// with a sub, hi and it), each edited as a user edits it: nothing, a
// target's text between its inline codes, a state, a note added, a target
// or variant added, a unit deleted. Saved back, the file is the file read
// with that one change, byte for byte (an element added laid out as its
// siblings, a unit deleted with its line); the DOM reading and
// translate-toolkit's read the same units as the file meant.
TEST_F(InterchangeFidelity, TheEditsUsersMakeAreTheOnlyChangesOfTodaysFiles) {
  using tEdit = std::function<void(tcDocument&)>;
  const auto attribute = [](const wchar_t* name, const wchar_t* id, const wchar_t* child, const wchar_t* attr,
                            const wchar_t* value) -> tEdit {
    return [=](tcDocument& d) {
      tcNode* n = UnitWithId(d.GetDocumentRoot(), name, id);
      ASSERT_NE(nullptr, n) << tToUTF8(id);
      if (child) n = ElementWith(n, child, L"", L"");
      ASSERT_NE(nullptr, n) << tToUTF8(child);
      ASSERT_TRUE(n->SetAttributeSByName(attr, value));
      tNodeModified(&d, n, true, true);
    };
  };
  const auto unset = [](const wchar_t* name, const wchar_t* id, const wchar_t* child, const wchar_t* attr) -> tEdit {
    return [=](tcDocument& d) {
      tcNode* n = ElementWith(UnitWithId(d.GetDocumentRoot(), name, id), child, L"", L"");
      ASSERT_NE(nullptr, n) << tToUTF8(child);
      const tcAttribute* a = n->GetElement()->FindAttributeByName(attr);
      ASSERT_NE(nullptr, a) << tToUTF8(attr);
      ASSERT_TRUE(n->RemoveAttribute(a->GetID()));
      tNodeModified(&d, n, true, true);
    };
  };
  const auto add = [](const wchar_t* name, const wchar_t* id, const wchar_t* within, const wchar_t* element,
                      const wchar_t* xml) -> tEdit {
    return [=](tcDocument& d) {
      tcNode* n = UnitWithId(d.GetDocumentRoot(), name, id);
      ASSERT_NE(nullptr, n) << tToUTF8(id);
      if (within) n = ElementWith(n, within, L"", L"");
      ASSERT_NE(nullptr, n);
      n->AddChildOrdered(NewElement(d, element, xml));
      tNodeModified(&d, n, true, true);
    };
  };
  const auto variant = AddVariant;
  const auto remove = DeleteUnit;
  const auto text = [this](const char* before, const char* after) -> tEdit {
    return [=](tcDocument&) { Change(before, after, false); };
  };
  // Two of the files spell alike things in two ways (a character as a
  // reference and as it is; empty elements ended both ways): each place
  // comes back as the file spelt it.
  const auto alike = [](std::vector<tsFileChange> changes, const std::vector<tsFileChange>&) { return changes; };
  const std::vector<tsFileChange> phases, ude;
  const struct {
    const char* name;
    tKind kind;
    tEdit edit;  // none: saved unedited
    std::vector<tsFileChange> changes;
    const char* ttk;
  } cases[] = {
      {"user-edits12.xlf", tKind::XLIFF, nullptr, {}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, text("jetzt ", "sofort "), {{"<target xml:lang=\"de-DE\"", "jetzt ", "sofort "}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, text(" und ", " sowie "), {{"Fett", " und ", " sowie "}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, text("  Bytes", "  Byte"), {{"<target state=\"translated\">", "  Bytes", "  Byte"}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, attribute(L"trans-unit", L"tu1", L"target", L"state", L"translated"),
       {{"<target xml:lang=\"de-DE\"", "needs-translation", "translated"}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, attribute(L"trans-unit", L"tu1", nullptr, L"approved", L"yes"),
       {{"id=\"tu1\"", "approved=\"no\"", "approved=\"yes\""}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, unset(L"trans-unit", L"tu1", L"target", L"state-qualifier"),
       {{"<target xml:lang=\"de-DE\"", " state-qualifier=\"mt-suggestion\"", ""}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, attribute(L"trans-unit", L"tu3", L"target", L"state-qualifier", L"exact-match"),
       {{"id=\"tu3\"", "<target state=\"final\"", "<target state=\"final\" state-qualifier=\"exact-match\""}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, add(L"trans-unit", L"tu4", nullptr, L"note", L"Needs context"),
       {{"id=\"tu4\"", "Nothing yet</source>", "Nothing yet</source>\n        <note>Needs context</note>"}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, add(L"trans-unit", L"tu4", nullptr, L"target", L"Noch <x id-attribute=\"1\"/>nichts"),
       {{"id=\"tu4\"", "Nothing yet</source>", "Nothing yet</source>\n        <target>Noch <x id=\"1\"/>nichts</target>"}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, remove(L"trans-unit", L"tu5"),
       {{"<trans-unit id=\"tu5\"", "</trans-unit>", nullptr}}, "xliff"},
      {"user-edits20.xlf", tKind::XLIFF, nullptr, {}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, text(" maintenant", " tout de suite"), {{"<target>Ouvrir", " maintenant", " tout de suite"}}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, attribute(L"segment", L"s1", nullptr, L"state", L"reviewed"),
       {{"<segment id=\"s1\"", "state=\"translated\"", "state=\"reviewed\""}}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, attribute(L"unit", L"u2", L"segment", L"state", L"final"),
       {{"<unit id=\"u2\"", "state=\"reviewed\"", "state=\"final\""}}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, unset(L"unit", L"u1", L"segment", L"subState"),
       {{"<segment id=\"s1\"", " subState=\"acme:checked\"", ""}}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, add(L"unit", L"u1", L"notes", L"note", L"Verb, not noun"),
       {{"<note id=\"n1\"", "Menu item</note>", "Menu item</note>\n          <note>Verb, not noun</note>"}}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, add(L"segment", L"s2", nullptr, L"target", L"Puis <sc id-attribute=\"3\" dataRef=\"d1\"/>fermez<ec startRef=\"3\" dataRef=\"d2\"/>-le"),
       {{"<segment id=\"s2\"", " it</source>", " it</source>\n          <target>Puis <sc id=\"3\" dataRef=\"d1\"/>fermez<ec startRef=\"3\" dataRef=\"d2\"/>-le</target>"}}, nullptr},
      {"user-edits20.xlf", tKind::XLIFF, remove(L"unit", L"u2"),
       {{"<unit id=\"u2\"", "</unit>", nullptr}}, nullptr},
      {"user-edits14b.tmx", tKind::TMX, nullptr, {}, "tmx"},
      {"user-edits14b.tmx", tKind::TMX, text("zu beginnen.", "anzufangen."), {{"Los", "zu beginnen.", "anzufangen."}}, "tmx"},
      {"user-edits14b.tmx", tKind::TMX, attribute(L"tu", L"1", nullptr, L"changeid", L"cleo"),
       {{"<tu tuid=\"1\"", "changeid=\"ben\"", "changeid=\"cleo\""}}, "tmx"},
      {"user-edits14b.tmx", tKind::TMX, add(L"tu", L"2", nullptr, L"note", L"Link to the manual"),
       {{"<tu tuid=\"2\"", "srclang=\"en-US\">", "srclang=\"en-US\">\n      <note>Link to the manual</note>"}}, "tmx"},
      {"user-edits14b.tmx", tKind::TMX, variant(L"3", L"fr-FR", L"Supprimer cette unit\u00E9"),
       {{"<tu tuid=\"3\"", "entfernen</seg>\n      </tuv>", "entfernen</seg>\n      </tuv>\n      <tuv xml:lang=\"fr-FR\">\n        <seg>Supprimer cette unit\xC3\xA9</seg>\n      </tuv>"}}, "tmx"},
      {"user-edits14b.tmx", tKind::TMX, remove(L"tu", L"3"),
       {{"<tu tuid=\"3\"", "</tu>", nullptr}}, "tmx"},
      // A target of a file that prefixes the format's elements, deleted and
      // added again: written with the file's prefix, in its place.
      {"prefixed.xlf", tKind::XLIFF,
       [&](tcDocument& d) {
         remove(L"target", L"")(d);
         add(L"trans-unit", L"t1", nullptr, L"target", L"Salut <g id-attribute=\"1\">monde</g>")(d);
       },
       {{"<xlf:target>", "Bonjour <xlf:g id=\"1\">le monde", "Salut <xlf:g id=\"1\">monde"}}, "xliff"},
      // A note added to a unit whose white space is preserved: laid out as
      // its siblings (the unit's layout is no text of it), its own white
      // space kept.
      {"user-edits12.xlf", tKind::XLIFF, add(L"trans-unit", L"tu2", nullptr, L"note", L" two  spaces "),
       {{"id=\"tu2\"", "Bytes</target>\n        </trans-unit>",
         "Bytes</target>\n          <note> two  spaces </note>\n        </trans-unit>"}}, "xliff"},
      {"user-edits12.xlf", tKind::XLIFF, remove(L"group", L"g1"), {{"<group id=\"g1\"", "</group>", nullptr}}, "xliff"},
      // A file of the two deleted in the entry list.
      {"user-edits12.xlf", tKind::XLIFF,
       [](tcDocument& d) {
         tcEntry* menu = nullptr;
         for (int i = 0; i < d.GetSection(0)->GetNumEntries(); ++i)
           if (d.GetSection(0)->GetEntry(i)->GetAttributeSByName(L"original") == L"ui/menu.properties")
             menu = d.GetSection(0)->GetEntry(i);
         ASSERT_NE(nullptr, menu);
         tDeleteEntry(&d, menu);
       },
       {{"<file original=\"ui/menu.properties\"", "</file>", nullptr}}, "xliff"},
      // The last unit of a file: its body stays, empty.
      {"user-edits12.xlf", tKind::XLIFF, remove(L"trans-unit", L"m1"), {{"<trans-unit id=\"m1\"", "</trans-unit>", nullptr}}, "xliff"},
      {"user-edits20.xlf", tKind::XLIFF, remove(L"segment", L"s2"), {{"<segment id=\"s2\"", "</segment>", nullptr}}, nullptr},
      {"user-edits14b.tmx", tKind::TMX, text("Los", "Start!"), {{"<sub>Go", "<sub>Los", "<sub>Start!"}}, "tmx"},
      // XLIFF 1.2 with phases, nested groups, alternative translations, a
      // tool's namespace declared on a unit and a bin-unit: a text inside
      // a segment's mark changed, a note added to a unit without one, a
      // unit, a bin-unit and an inner group deleted.
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, text("Datei", "Die Datei"),
       alike({{"<target state=\"translated\"", ">Datei<", ">Die Datei<"}}, phases), "xliff"},
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, add(L"trans-unit", L"2", nullptr, L"note", L"Keep the English word"),
       alike({{"id=\"2\"", "Save</target>", "Save</target>\n            <note>Keep the English word</note>"}}, phases), "xliff"},
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, remove(L"trans-unit", L"4"),
       alike({{"<trans-unit id=\"4\"", "</trans-unit>", nullptr}}, phases), "xliff"},
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, remove(L"bin-unit", L"b1"),
       alike({{"<bin-unit id=\"b1\"", "</bin-unit>", nullptr}}, phases), "xliff"},
      {"shape-alttrans-phases12.xlf", tKind::XLIFF, remove(L"group", L"g1.1"),
       alike({{"<group id=\"g1.1\"", "</group>", nullptr}}, phases), "xliff"},
      // TMX 1.4b of a CAT tool with a ude, props, codes ended " />" and a
      // sub in a placeholder: a segment's text and a sub's changed, a
      // unit deleted.
      {"shape-props-ude14b.tmx", tKind::TMX, text("Enregistrer.", "Sauvegarder."),
       alike({{"<tuv xml:lang=\"fr-FR\">", "Enregistrer.", "Sauvegarder."}}, ude), "tmx"},
      {"shape-props-ude14b.tmx", tKind::TMX, text("Fin ", "Bout "), alike({{"<tuv xml:lang=\"fr-FR\"><seg>", "Fin ", "Bout "}}, ude), "tmx"},
      {"shape-props-ude14b.tmx", tKind::TMX, remove(L"tu", L"7"), alike({{"<tu tuid=\"7\"", "</tu>", nullptr}}, ude), "tmx"},
      // XLIFF 1.2 segmented by seg-source and mrk, with alternative
      // translations: a text in a target's segment mark changed, a unit
      // deleted.
      {"shape-segs-alttrans-bin12.xlf", tKind::XLIFF, text("Ouvrez le fichier.", "Ouvrez ce fichier."),
       {{"<target state=\"needs-review-translation\"", "Ouvrez le fichier.", "Ouvrez ce fichier."}}, "xliff"},
      {"shape-segs-alttrans-bin12.xlf", tKind::XLIFF, remove(L"trans-unit", L"1"),
       {{"<trans-unit id=\"1\"", "</trans-unit>", nullptr}}, "xliff"},
      // XLIFF 2.0 with the format-style, match and validation modules and
      // a file's notes: a segment's target beside its codes, a match
      // candidate's target, a segment's state and a module's attribute
      // changed, a note added, a unit deleted.
      {"shape-mtc-fs-val20.xlf", tKind::XLIFF, text("  zum Speichern.", "  zum Sichern."),
       {{"<segment id=\"s1\"", "  zum Speichern.", "  zum Sichern."}}, nullptr},
      {"shape-mtc-fs-val20.xlf", tKind::XLIFF, text("Zum Speichern Strg+S dr\xC3\xBC" "cken.", "Zum Sichern Strg+S dr\xC3\xBC" "cken."),
       {{"<mtc:match id=\"m2\"", "Zum Speichern", "Zum Sichern"}}, nullptr},
      {"shape-mtc-fs-val20.xlf", tKind::XLIFF, attribute(L"segment", L"s2", nullptr, L"state", L"final"),
       {{"<segment id=\"s2\"", "state=\"translated\"", "state=\"final\""}}, nullptr},
      {"shape-mtc-fs-val20.xlf", tKind::XLIFF, attribute(L"unit", L"u1", nullptr, L"fs:fs", L"div"),
       {{"<unit id=\"u1\"", "fs:fs=\"p\"", "fs:fs=\"div\""}}, nullptr},
      {"shape-mtc-fs-val20.xlf", tKind::XLIFF, add(L"file", L"f1", L"notes", L"note", L"Keep the shortcut"),
       {{"<note id=\"n1\"", "Shown on the toolbar</note>", "Shown on the toolbar</note>\n      <note>Keep the shortcut</note>"}},
       nullptr},
      {"shape-mtc-fs-val20.xlf", tKind::XLIFF, remove(L"unit", L"u2"), {{"<unit id=\"u2\"", "</unit>", nullptr}}, nullptr},
      // XLIFF 1.2 with nested groups and a tool's namespace on elements and
      // attributes: a target's state, a qualifier and a tool's attribute
      // changed, a note added to a unit without one, a unit, a bin-unit
      // and an inner group deleted.
      {"shape-groups-ext12.xlf", tKind::XLIFF, attribute(L"trans-unit", L"tu-1", L"target", L"state", L"final"),
       {{"<trans-unit id=\"tu-1\"", "state=\"translated\"", "state=\"final\""}}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, unset(L"trans-unit", L"tu-3", L"target", L"state-qualifier"),
       {{"<trans-unit id=\"tu-3\"", " state-qualifier=\"fuzzy-match\"", ""}}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, attribute(L"trans-unit", L"tu-1", nullptr, L"acme:reviewed", L"2024-03-09"),
       {{"<trans-unit id=\"tu-1\"", "acme:reviewed=\"2024-03-02\"", "acme:reviewed=\"2024-03-09\""}}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, add(L"trans-unit", L"tu-2", nullptr, L"note", L"Key name"),
       {{"<trans-unit id=\"tu-2\"", ".</target>\n          </trans-unit>",
         ".</target>\n            <note>Key name</note>\n          </trans-unit>"}}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, remove(L"trans-unit", L"tu-2"),
       {{"<trans-unit id=\"tu-2\"", "</trans-unit>", nullptr}}, "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, remove(L"bin-unit", L"bin-1"), {{"<bin-unit id=\"bin-1\"", "</bin-unit>", nullptr}},
       "xliff"},
      {"shape-groups-ext12.xlf", tKind::XLIFF, remove(L"group", L"g-save"), {{"<group id=\"g-save\"", "</group>", nullptr}},
       "xliff"},
      // XLIFF 2.0 with an inline skeleton, the metadata and glossary
      // modules: a segment's state changed, a note added, a segment after
      // an ignorable and a unit deleted.
      {"shape-modules-skl20.xlf", tKind::XLIFF, attribute(L"segment", L"s1", nullptr, L"state", L"final"),
       {{"<segment id=\"s1\"", "state=\"reviewed\"", "state=\"final\""}}, nullptr},
      {"shape-modules-skl20.xlf", tKind::XLIFF, add(L"unit", L"u2", L"notes", L"note", L"Second note"),
       {{"<note category=\"context\"", "second section.</note>", "second section.</note>\n          <note>Second note</note>"}},
       nullptr},
      {"shape-modules-skl20.xlf", tKind::XLIFF, remove(L"segment", L"s2"), {{"<segment id=\"s2\"", "</segment>", nullptr}},
       nullptr},
      {"shape-modules-skl20.xlf", tKind::XLIFF, remove(L"unit", L"u3"), {{"<unit id=\"u3\"", "</unit>", nullptr}}, nullptr},
      // TMX 1.4b of four datatypes: a unit's usage count changed, a note
      // added to a unit without one, a variant added, a unit deleted.
      {"shape-datatypes14b.tmx", tKind::TMX, attribute(L"tu", L"h-1", nullptr, L"usagecount", L"4"),
       {{"<tu tuid=\"h-1\"", "usagecount=\"3\"", "usagecount=\"4\""}}, "tmx"},
      {"shape-datatypes14b.tmx", tKind::TMX, add(L"tu", L"h-3", nullptr, L"note", L"Key names stay"),
       {{"<tu tuid=\"h-3\"", "datatype=\"xml\">", "datatype=\"xml\">\n      <note>Key names stay</note>"}}, "tmx"},
      {"shape-datatypes14b.tmx", tKind::TMX, variant(L"h-4", L"fr-FR", L"Guillemets"),
       {{"<tu tuid=\"h-4\"", "hier.</seg>\n      </tuv>",
         "hier.</seg>\n      </tuv>\n      <tuv xml:lang=\"fr-FR\">\n        <seg>Guillemets</seg>\n      </tuv>"}}, "tmx"},
      {"shape-datatypes14b.tmx", tKind::TMX, remove(L"tu", L"h-2"), {{"<tu tuid=\"h-2\"", "</tu>", nullptr}}, "tmx"},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " edit " + std::to_string(i++));
    const std::string in = FixtureInterchangeFidelity(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    EXPECT_EQ(run.ErrorText(), "") << "nothing of the file is left out";
    if (c.edit) ASSERT_NO_FATAL_FAILURE(c.edit(*doc));
    const std::string saved = SaveClean("edited-" + std::to_string(i) + "-" + c.name);
    const std::string expectedText = WithChanges(testsupport::ReadFile(in), c.changes);
    const std::string apart = LinesApart(expectedText, testsupport::ReadFile(saved));
    EXPECT_TRUE(apart.empty()) << apart;
    const std::string expected = run.dir.file("expected-" + std::to_string(i) + "-" + c.name);
    testsupport::WriteFile(expected, expectedText);
    ExpectSameUnits(c.kind, expected, saved, true);
    if (ttk && c.ttk)
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines(c.ttk, expected), testsupport::TranslateToolkitUnitLines(c.ttk, saved));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A second target added where XLIFF has place for one (a 1.2 unit, a 2.x
// segment) is written, the save warning that the file holds it and naming
// the first such unit; a second variant of a memory's language, which TMX
// holds, saves without a word.
TEST_F(InterchangeFidelity, ASecondTargetWhereXLIFFHoldsOneIsWrittenAndTheSaveSaysSo) {
  const struct {
    const char* name;
    tKind kind;
    const wchar_t* container;
    const wchar_t* id;
    const wchar_t* element;
    const char* named;  // in the warning; none: no warning
  } cases[] = {
      {"user-edits12.xlf", tKind::XLIFF, L"trans-unit", L"tu5", L"target", "trans-unit \"tu5\""},
      {"user-edits20.xlf", tKind::XLIFF, L"segment", L"s1", L"target", "segment \"s1\""},
      {"user-edits20.xlf", tKind::XLIFF, L"segment", L"s2", L"source", "segment \"s2\""},
      {"user-edits14b.tmx", tKind::TMX, L"tu", L"3", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.id));
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, FixtureInterchangeFidelity(c.name)));
    tcNode* n = UnitWithId(doc->GetDocumentRoot(), c.container, c.id);
    ASSERT_NE(nullptr, n);
    n->AddChildOrdered(c.element ? NewElement(*doc, c.element, L"Zweite") : NewVariant(*doc, L"de-DE", L"Zweite"));
    tNodeModified(doc.get(), n, true, true);
    io->ClearSaveErrors();
    const std::string saved = testsupport::ReadFile(SaveAs(std::string("second-") + c.name));
    EXPECT_NE(std::string::npos, saved.find(">Zweite</")) << "written all the same";
    if (!c.named) {
      EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
      continue;
    }
    ASSERT_EQ(1u, io->GetSaveErrors().size());
    const std::wstring warning = io->GetSaveErrors()[0];
    EXPECT_NE(std::wstring::npos, warning.find(L"1 unit or segment holds more than one source or target (the first: " +
                                               tFromUTF8(c.named) + L")"))
        << tToUTF8(warning);
  }
}

// A state in the document that is no value of XLIFF (a 1.2 target's state
// or qualifier, neither the format's nor an "x-" one; a 2.x segment's
// state), which a script cannot set but a document can hold, is written as
// it stands, the save warning so and naming the first; a state of the
// format's, an "x-" one, or an empty 1.2 target's state, saves without a
// word.
TEST_F(InterchangeFidelity, AStateXLIFFDoesNotDefineIsWrittenAndTheSaveSaysSo) {
  const struct {
    const char* name;
    const wchar_t* container;
    const wchar_t* id;
    const wchar_t* element;  // below the container, else the container
    const wchar_t* attribute;
    const wchar_t* value;
    const char* named;  // in the warning; none: no warning
  } cases[] = {
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"state", L"done", "\"done\" (state of target \"tu5\")"},
      {"user-edits12.xlf", L"trans-unit", L"tu1", L"target", L"state-qualifier", L"checked",
       "\"checked\" (state-qualifier of target \"tu1\")"},
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"state", L"x-checked", nullptr},
      {"user-edits12.xlf", L"trans-unit", L"tu5", L"target", L"state", L"needs-l10n", nullptr},
      {"user-edits20.xlf", L"segment", L"s1", nullptr, L"state", L"signed-off", "\"signed-off\" (state of segment \"s1\")"},
      {"user-edits20.xlf", L"unit", L"u2", L"segment", L"state", L"x-done", "\"x-done\" (state of segment \"u2\")"},
      {"user-edits20.xlf", L"segment", L"s1", nullptr, L"state", L"final", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.value));
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::XLIFF, FixtureInterchangeFidelity(c.name)));
    tcNode* n = UnitWithId(doc->GetDocumentRoot(), c.container, c.id);
    if (n && c.element) n = ElementWith(n, c.element, L"", L"");
    ASSERT_NE(nullptr, n);
    ASSERT_TRUE(n->SetAttributeSByName(c.attribute, c.value));
    tNodeModified(doc.get(), n, true, true);
    io->ClearSaveErrors();
    const std::string saved = testsupport::ReadFile(SaveAs(std::string("state-") + c.name));
    EXPECT_NE(std::string::npos, saved.find(tToUTF8(std::wstring(c.attribute) + L"=\"" + c.value + L"\""))) << "written as typed";
    if (!c.named) {
      EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
      continue;
    }
    ASSERT_EQ(1u, io->GetSaveErrors().size());
    const std::wstring warning = io->GetSaveErrors()[0];
    EXPECT_NE(std::wstring::npos, warning.find(L"1 state is no value XLIFF defines (the first: " + tFromUTF8(c.named) + L")"))
        << tToUTF8(warning);
  }
}

// A file whose writer always spells a character one way in its texts and
// values (quotes as "&quot;" and "&apos;", a tab as "&#x9;"), always ends
// an empty element of a type with an end tag ("<seg></seg>", "<g
// id=\"1\"></g>", while its placeholders end "/>") or gives every value in
// single quotes comes back so, unedited and around an edited unit: each
// unit as it was.
TEST_F(InterchangeFidelity, SpellingsAFileAlwaysUsesComeBackInItsUnits) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string xliff = head + "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                            "  <file original=\"a\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\">\n"
                            "    <body>\n";
  const std::string xliffEnd = "    </body>\n  </file>\n</xliff>\n";
  const std::string tmx = head + "<tmx version=\"1.4\">\n  <header creationtool=\"x\" creationtoolversion=\"1\" "
                          "datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" srclang=\"en\" o-tmf=\"x\"/>\n  <body>\n";
  const std::string tmxEnd = "  </body>\n</tmx>\n";
  const struct {
    const char* label;
    tKind kind;
    std::string xml;
    const char* before;  // of the unit edited
    const char* after;
  } cases[] = {
      {"quotes as their entities", tKind::XLIFF,
       xliff + "      <trans-unit id=\"1\" resname=\"&quot;q&quot;\"><source>Say &quot;hi&quot; &amp; it&apos;s done</source>"
               "<target>Sag &quot;hallo&quot;</target></trans-unit>\n"
               "      <trans-unit id=\"2\"><source>Quit</source><target>Ende</target></trans-unit>\n" + xliffEnd,
       "Ende", "Beenden"},
      {"a tab as a reference", tKind::TMX,
       tmx + "    <tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>Name:&#x9;value</seg></tuv><tuv xml:lang=\"de\"><seg>Name:&#x9;Wert</seg></tuv></tu>\n"
             "    <tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>Quit</seg></tuv><tuv xml:lang=\"de\"><seg>Ende</seg></tuv></tu>\n" + tmxEnd,
       "Ende", "Beenden"},
      {"empty segments with an end tag, placeholders without", tKind::TMX,
       tmx + "    <tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>Open <ph x=\"1\"/></seg></tuv><tuv xml:lang=\"de\"><seg></seg></tuv></tu>\n"
             "    <tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>Quit</seg></tuv><tuv xml:lang=\"de\"><seg>Ende</seg></tuv></tu>\n" + tmxEnd,
       "Ende", "Beenden"},
      {"values in single quotes", tKind::TMX,
       head + "<tmx version='1.4'>\n  <header creationtool='x' creationtoolversion='1' datatype='plaintext' segtype='sentence' "
              "adminlang='en' srclang='en' o-tmf='x'/>\n  <body>\n"
              "    <tu tuid='1' creationid='A \"B\"' changeid='O&apos;Neil'><tuv xml:lang='en'><seg>Open <ph x='1'/></seg></tuv>"
              "<tuv xml:lang='de'><seg>\xC3\x96" "ffnen <ph x='1'/></seg></tuv></tu>\n"
              "    <tu tuid='2'><tuv xml:lang='en'><seg>Quit</seg></tuv><tuv xml:lang='de'><seg>Ende</seg></tuv></tu>\n" + tmxEnd,
       "Ende", "Beenden"},
      {"empty codes and targets with an end tag", tKind::XLIFF,
       xliff + "      <trans-unit id=\"1\"><source>Open <g id=\"1\"></g><x id=\"2\"/></source><target></target></trans-unit>\n"
               "      <trans-unit id=\"2\"><source>Quit</source><target>Ende</target></trans-unit>\n" + xliffEnd,
       "Ende", "Beenden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const char* ext = c.kind == tKind::TMX ? ".tmx" : ".xlf";
    const std::string path = run.dir.file(std::string("spelt") + ext);
    testsupport::WriteFile(path, c.xml);
    ASSERT_EQ(Open(c.kind, path), 0) << run.ErrorText();
    EXPECT_EQ(c.xml, testsupport::ReadFile(SaveAs(std::string("spelt-saved") + ext))) << "unedited";
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, false));
    EXPECT_EQ(Replaced(c.xml, std::string(">") + c.before + "<", std::string(">") + c.after + "<"),
              testsupport::ReadFile(SaveAs(std::string("spelt-edited") + ext)));
  }
}

// Catalogue converters' memories: the HTML of their messages is text,
// escaped in the segments (&lt;b&gt;, an entity's reference spelt out as
// "&amp;lt;", a comment's markers; a greater-than sign as it is in one, the
// markup characters by number in another, "&#60;b&#62;"). The tree holds
// that text; unedited each file comes back byte for byte, through the
// native file too, and through the own XML format unit by unit,
// translate-toolkit reading the same messages from each.
TEST_F(InterchangeFidelity, EscapedMarkupInASegmentComesBackEscaped) {
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const char* name : {"shape-escaped-markup-po.tmx", "shape-escaped-markup-gt.tmx", "shape-escaped-markup-refs.tmx"}) {
    SCOPED_TRACE(name);
    const std::string in = FixtureInterchangeFidelity(name);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TMX, in));
    EXPECT_EQ(run.ErrorText(), "");
    const bool gt = std::string(name) == "shape-escaped-markup-gt.tmx";
    for (const wchar_t* text : {L"<b>Bold</b> text & more", L"Press <kbd>Ctrl</kbd>+<kbd>S</kbd>  to save",
                                L"<br/>%s <!-- not a comment --> &lt;", L"<b>Save</b> the file & quit"})
      if (gt == (std::wstring(text).find(L"Save") != std::wstring::npos))
        EXPECT_NE(nullptr, FindTextNode(doc->GetDocumentRoot(), tTextToPercentMarkup(text))) << tToUTF8(text);
    const std::string original = testsupport::ReadFile(in);
    const std::string saved = SaveClean(std::string("saved-") + name);
    EXPECT_EQ(original, testsupport::ReadFile(saved));
    // Written back from a document read from the native file or the own
    // XML format.
    const auto writtenBack = [&](const tcDocument& from, const std::string& to) {
      const std::string path = run.dir.file(to);
      testsupport::WriteFile(path, tGenerateTMXXLIFF(from));
      ExpectSameUnits(tKind::TMX, in, path, true);
      return path;
    };
    tcDocument native, own;
    ASSERT_NO_FATAL_FAILURE(ThroughNativeFile(native));
    const std::string through = writtenBack(native, std::string("through-") + name);
    EXPECT_EQ(original, testsupport::ReadFile(through));
    ASSERT_NO_FATAL_FAILURE(ThroughOwnXML(own));
    writtenBack(own, std::string("own-") + name);
    if (!ttk) continue;
    const std::vector<std::string> want = testsupport::TranslateToolkitUnitLines("tmx", in);
    ASSERT_EQ(gt ? 3u : 6u, want.size()) << testsupport::TranslateToolkitUnits("tmx", in);
    EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tmx", saved));
    EXPECT_EQ(want, testsupport::TranslateToolkitUnitLines("tmx", through));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A file cut off in a unit (a copy broken off, a disk that filled) loads
// incompletely, yet the document keeps the file's encoding, byte order
// mark, line ends and declaration, kept once from all that was read: a
// save over it after the user's Yes writes the file's form, not UTF-8.
TEST_F(InterchangeFidelity, AFileCutOffInAUnitKeepsItsEncodingAndLineEnds) {
  const struct {
    const char* name;
    tKind kind;
    const wchar_t* group;
  } files[] = {
      {"memory-utf16le-crlf.tmx", tKind::TMX, L"/TMX"},
      {"catalog-utf16be.xlf", tKind::XLIFF, L"/XLIFF"},
      {"glossary-1252.tbx", tKind::TBX, kTBXPropertiesGroup},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = FixtureInterchangeFidelity(f.name);
    tsXMLFileForm read;
    ASSERT_TRUE(tReadXMLFileForm(tFromUTF8(in), read));
    const std::string whole = testsupport::ReadFile(in);
    const std::string cut = run.dir.file(std::string("cut-") + f.name);
    testsupport::WriteFile(cut, whole.substr(0, (whole.size() * 2 / 3) & ~size_t(3)));
    Open(f.kind, cut);
    EXPECT_TRUE(io->IsIncompleteLoad());
    const tsXMLFileForm kept = tInterchangeFileForm(*doc, f.group);
    EXPECT_EQ(tToUTF8(read.encoding), tToUTF8(kept.encoding));
    EXPECT_EQ(read.byteOrderMark, kept.byteOrderMark);
    EXPECT_EQ(tToUTF8(read.lineEnd), tToUTF8(kept.lineEnd));
    EXPECT_EQ(tToUTF8(read.declaration), tToUTF8(kept.declaration));
  }
}

// A file two tools wrote (one quoting its values with apostrophes and
// writing "é" as "&#233;", the other with quotes and "&#xE9;"), edited as
// a user edits it: a unit deleted before others, a variant added before
// others that says what a later one's tag says, a concept of an indented
// termbase deleted; in a memory whose units carry no tuid and whose tools
// differ in their texts' references alone, a unit deleted between two of
// the other tool's, the second of which says what an earlier unit says,
// and a variant added between them; where its tags differ in their
// apostrophes too, a unit of either tool deleted between two of the other
// tool's; one unit holds a blank written as a reference. Saved back, each unit the edit left alone is as the
// file spelt it, and the file is the one read with that change, line for
// line; translate-toolkit reads the same units.
TEST_F(InterchangeFidelity, AFileTwoToolsWroteKeepsItsSpellingsAroundUnitsAddedAndDeleted) {
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n"
      "<tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>One caf&#xE9;</seg></tuv></tu>\n"
      "<tu tuid='2'><tuv xml:lang='en'><seg>Two caf&#233;</seg></tuv></tu>\n"
      "<tu tuid=\"3\"><tuv xml:lang=\"en\"><seg>Three caf&#xE9;</seg></tuv></tu>\n"
      "<tu tuid='4'><prop type='x-gap'>&#32;</prop><tuv xml:lang='en'><seg>Four caf&#233;</seg></tuv></tu>\n"
      "<tu tuid=\"5\"><tuv xml:lang=\"en\"><seg>Five caf&#xE9;</seg></tuv></tu>\n"
      "</body>\n</tmx>\n";
  // The other tool's places told by their texts alone: its units carry no
  // tuid, as many memories write them, and its tags are spelt as the first
  // tool's.
  const std::string texts =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n"
      "<tu><tuv xml:lang=\"en\"><seg>One caf&#xE9;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Two caf&#233;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Three caf&#xE9;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>One caf&#233;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Five caf&#xE9;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Six caf&#xE9;</seg></tuv></tu>\n"
      "</body>\n</tmx>\n";
  // Three units of the other tool in a row, its values in apostrophes.
  const std::string quoted =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n"
      "<tu><tuv xml:lang=\"en\"><seg>One caf&#xE9;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang='en'><seg>Two caf&#233;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang='en'><seg>Three caf&#233;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang='en'><seg>One caf&#233;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Five caf&#xE9;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Six caf&#xE9;</seg></tuv></tu>\n"
      "<tu><tuv xml:lang=\"en\"><seg>Seven caf&#xE9;</seg></tuv></tu>\n"
      "</body>\n</tmx>\n";
  // A unit of the first tool between two of the other's.
  const std::string quotedAround =
      Replaced(quoted, "<tuv xml:lang='en'><seg>Three caf&#233;", "<tuv xml:lang=\"en\"><seg>Three caf&#xE9;");
  std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
      "  <martifHeader><fileDesc><sourceDesc><p>merged</p></sourceDesc></fileDesc></martifHeader>\n"
      "  <text>\n    <body>\n";
  for (int c = 1; c <= 5; ++c) {
    const bool other = c % 2 == 0;
    const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;", id = std::to_string(c);
    tbx += "      <termEntry id=" + q + "c" + id + q + ">\n        <langSet xml:lang=" + q + "en" + q +
           ">\n          <tig>\n            <term>caf" + e + " " + id + "</term>\n            <termNote type=" + q +
           "partOfSpeech" + q + ">noun</termNote>\n          </tig>\n        </langSet>\n      </termEntry>\n";
  }
  tbx += "    </body>\n  </text>\n</martif>\n";
  const auto concept = [&](int c) {
    const size_t at = tbx.find("<termEntry id=" + std::string(c % 2 == 0 ? "'" : "\"") + "c" + std::to_string(c));
    const size_t end = tbx.find("</termEntry>\n", at) + 13;
    return tbx.substr(at - 6, end - at + 6);
  };
  using tEdit = std::function<void(tcDocument&)>;
  const auto remove = DeleteUnit;
  const auto variant = AddVariant;
  // A concept deleted in the entry list, found by its term.
  const auto deleteConcept = [](const wchar_t* term) -> tEdit {
    return [=](tcDocument& d) {
      tcLanguage* section = d.GetSection(0);
      for (int i = 0; i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetLemmaSignL() == term) return tDeleteEntry(&d, section->GetEntry(i));
      ADD_FAILURE() << "no concept of " << tToUTF8(term);
    };
  };
  // The unit holding a segment of that text deleted, as in the tree.
  const auto deleteUnitOf = [](const wchar_t* seg) -> tEdit {
    return [=](tcDocument& d) {
      tcNode* n = FindTextNode(d.GetDocumentRoot(), seg);
      while (n && !(n->IsElementNode() && n->GetElementName() == L"tu")) n = n->GetParent();
      ASSERT_NE(nullptr, n) << tToUTF8(seg);
      tNodeModified(&d, n->GetParent(), true, true);
      d.DeleteTree(n);
      d.SetDirty();
    };
  };
  // A variant of lang holding seg added to the unit holding a segment of
  // the text unit.
  const auto variantOf = [](const wchar_t* unit, const wchar_t* lang, const wchar_t* seg) -> tEdit {
    return [=](tcDocument& d) {
      tcNode* tu = FindTextNode(d.GetDocumentRoot(), unit);
      while (tu && !(tu->IsElementNode() && tu->GetElementName() == L"tu")) tu = tu->GetParent();
      ASSERT_NE(nullptr, tu) << tToUTF8(unit);
      tu->AddChildOrdered(NewVariant(d, lang, seg));
      tNodeModified(&d, tu, true, true);
    };
  };
  const std::string c1 = concept(1), c3 = concept(3), c4 = concept(4);
  const struct {
    const char* label;
    tKind kind;
    const std::string& xml;
    tEdit edit;
    std::string before;  // in the file
    std::string after;   // in the saved file
    const char* ttk;
  } cases[] = {
      {"the first unit deleted", tKind::TMX, tmx, remove(L"tu", L"1"),
       "<tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>One caf&#xE9;</seg></tuv></tu>\n", "", "tmx"},
      {"a unit between two of the other tool deleted", tKind::TMX, tmx, remove(L"tu", L"3"),
       "<tu tuid=\"3\"><tuv xml:lang=\"en\"><seg>Three caf&#xE9;</seg></tuv></tu>\n", "", "tmx"},
      {"a unit of the other tool deleted", tKind::TMX, tmx, remove(L"tu", L"2"),
       "<tu tuid='2'><tuv xml:lang='en'><seg>Two caf&#233;</seg></tuv></tu>\n", "", "tmx"},
      {"a unit without a tuid between two texts of the other tool deleted", tKind::TMX, texts, deleteUnitOf(L"Three caf\u00E9"),
       "<tu><tuv xml:lang=\"en\"><seg>Three caf&#xE9;</seg></tuv></tu>\n", "", "tmx"},
      {"a unit of the first tool without a tuid between two of the other deleted", tKind::TMX, quotedAround,
       deleteUnitOf(L"Three caf\u00E9"), "<tu><tuv xml:lang=\"en\"><seg>Three caf&#xE9;</seg></tuv></tu>\n", "", "tmx"},
      {"a unit without a tuid between two of the other tool deleted", tKind::TMX, quoted, deleteUnitOf(L"Three caf\u00E9"),
       "<tu><tuv xml:lang='en'><seg>Three caf&#233;</seg></tuv></tu>\n", "", "tmx"},
      {"a variant added between two texts of the other tool", tKind::TMX, texts, variantOf(L"Two caf\u00E9", L"fr", L"Deux"),
       "Two caf&#233;</seg></tuv></tu>", "Two caf&#233;</seg></tuv><tuv xml:lang=\"fr\"><seg>Deux</seg></tuv></tu>", "tmx"},
      {"a variant added to the first unit", tKind::TMX, tmx, variant(L"1", L"en", L"Extra"), "One caf&#xE9;</seg></tuv></tu>",
       "One caf&#xE9;</seg></tuv><tuv xml:lang=\"en\"><seg>Extra</seg></tuv></tu>", "tmx"},
      {"a variant like a later one added", tKind::TMX, tmx, variant(L"1", L"en", L"Two caf\u00E9"),
       "One caf&#xE9;</seg></tuv></tu>", "One caf&#xE9;</seg></tuv><tuv xml:lang=\"en\"><seg>Two caf&#xE9;</seg></tuv></tu>",
       "tmx"},
      {"the first concept of an indented termbase deleted", tKind::TBX, tbx, deleteConcept(L"caf\u00E9 1"), c1, "", "tbx"},
      {"a concept between two of the other tool deleted", tKind::TBX, tbx, deleteConcept(L"caf\u00E9 3"), c3, "", "tbx"},
      {"a concept of the other tool deleted", tKind::TBX, tbx, deleteConcept(L"caf\u00E9 4"), c4, "", "tbx"},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ext = c.kind == tKind::TBX ? ".tbx" : ".tmx";
    ASSERT_NO_FATAL_FAILURE(
        ExpectEditedAsReplaced(c.kind, "two-tools-edited", ext, c.xml, c.edit, c.before, c.after, ttk ? c.ttk : nullptr));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A memory of two tools whose units say the same texts between like codes,
// one of them in the other tool's spelling ("caf&#233;" where the rest
// writes "caf\u00E9"), a note added to one unit and the unit beside it
// deleted: the unit noted keeps its own spelling, and takes no spelling of
// the unit deleted beside it, however alike their codes; the file is the
// one read with those two changes, and translate-toolkit reads the same.
TEST_F(InterchangeFidelity, AUnitNotedBesideOneDeletedKeepsItsOwnSpelling) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n";
  const auto unit = [](const char* id, const char* cafe, const char* code, const char* text) {
    return std::string("<tu tuid=\"") + id + "\"><tuv xml:lang=\"en\"><seg><ph x=\"1\">{0}</ph>" + cafe + " <ph x=\"" +
           code + "\">{" + code + "}</ph> " + text + "</seg></tuv></tu>\n";
  };
  const auto noted = [](std::string u) { return u.insert(u.find("<tuv"), "<note>Checked</note>"); };
  const std::string other = "caf&#233;", plain = "caf\u00E9";
  const std::string rest = unit("3", "caf\u00E9", "3", "three") + "<tu><tuv xml:lang=\"en\"><seg>Th\u00E9, \u00E9t\u00E9</seg></tuv></tu>\n" +
                           unit("5", "caf\u00E9", "4", "five") + "</body>\n</tmx>\n";
  // Unit 1 of the other tool's spelling, unit 2 of the file's, their
  // second codes other; and the two alike in their codes, unit 2 the
  // other tool's.
  const std::string one = unit("1", other.c_str(), "2", "one"), two = unit("2", plain.c_str(), "3", "two");
  const std::string oneAlike = unit("1", plain.c_str(), "2", "one"), twoAlike = unit("2", other.c_str(), "2", "two");
  const std::string tmx = head + one + two + rest, alike = head + oneAlike + twoAlike + rest;
  const auto noteTo = [](const wchar_t* id) {
    return [=](tcDocument& d) { AddTo(d, L"tu", L"tuid", id, NewElement(d, L"note", L"Checked")); };
  };
  const auto both = [](std::function<void(tcDocument&)> a, std::function<void(tcDocument&)> b) {
    return [=](tcDocument& d) {
      a(d);
      b(d);
    };
  };
  const struct {
    const char* label;
    const std::string& xml;
    std::function<void(tcDocument&)> edit;
    std::string before, after;
  } cases[] = {
      {"the other tool's unit noted, the unit after it deleted", tmx, both(noteTo(L"1"), DeleteUnit(L"tu", L"2")),
       one + two, noted(one)},
      {"the other tool's unit noted, the unit before it deleted", tmx, both(noteTo(L"2"), DeleteUnit(L"tu", L"1")),
       one + two, noted(two)},
      {"a unit of the file's spelling noted, the other tool's alike unit after it deleted", alike,
       both(noteTo(L"1"), DeleteUnit(L"tu", L"2")), oneAlike + twoAlike, noted(oneAlike)},
      {"the other tool's unit noted, the alike unit before it deleted", alike,
       both(noteTo(L"2"), DeleteUnit(L"tu", L"1")), oneAlike + twoAlike, noted(twoAlike)},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(
        ExpectEditedAsReplaced(tKind::TMX, "noted-beside-deleted", ".tmx", c.xml, c.edit, c.before, c.after, ttk ? "tmx" : nullptr));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A memory of two tools whose units carry no tuid and say the same source
// text again and again ("Open caf&#233;" in one tool's spelling, "Open
// caf&#xE9;" in the other's; two units alike to the letter but for their
// spelling), edited as a user edits it: one unit's source or target of
// those that say the same changed, one of them deleted, a text typed over
// with what its neighbour says, a unit that says the same source added
// before one of the other tool; and a memory of one spelling whose alike
// units are laid out two ways, one of either deleted; and a memory whose
// every text is said again (buttons: "OK"/"OK", "Cancel"/"Abbrechen"), the
// two tools' units alike in their tags, a unit deleted or added. Saved
// back, the file is the one read with that one change, line for line: the
// edit stays in its own unit, and each unit keeps its own spelling and its
// own place; translate-toolkit reads the same units. Where nothing tells
// which of two like units side by side was deleted, the one left is one
// unit with its texts as they were, whichever spelling it takes.
TEST_F(InterchangeFidelity, RepeatedTextsOfUnitsWithoutATuidKeepTheirOwnUnits) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n";
  // A unit of the first tool or the other: "@" in its texts as that tool
  // writes "\u00E9", "~" as most of the file writes it (mostOther: the
  // other tool's way), as a text added is written (an edited one keeps its own).
  const auto unitOf = [](bool mostOther) {
    return [=](bool other, const std::string& en, const std::string& fr) {
      const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;", most = mostOther ? "&#233;" : "&#xE9;";
      const auto texts = [&](const std::string& t) { return Replaced(Replaced(t, "~", most), "@", e); };
      return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>" + texts(en) + "</seg></tuv><tuv xml:lang=" + q + "fr" + q +
             "><seg>" + texts(fr) + "</seg></tuv></tu>\n";
    };
  };
  // Five units of the first tool, three of the other.
  const auto unit = unitOf(false);
  const std::string u1 = unit(false, "Open caf@", "Ouvrir caf@"), u2 = unit(true, "Open caf@", "Ouvrez caf@"),
                    u3 = unit(false, "Open caf@", "Ouvre caf@"), u4 = unit(true, "Open caf@", "Ouvrir caf@"),
                    u5 = unit(false, "Close caf@", "Fermer caf@"), u6 = unit(true, "Open caf@", "Ouvrons caf@");
  const std::string tmx = head + u1 + u2 + u3 + u4 + u5 + u6 + unit(false, "Save caf@", "Enregistrer caf@") +
                          unit(false, "Quit caf@", "Quitter caf@") + "</body>\n</tmx>\n";
  // One tool's spelling, the units laid out two ways: on one line, and a
  // line for each variant indented.
  const std::string oneLine = "<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"fr\"><seg>Ouvrir</seg></tuv></tu>\n";
  const auto indented = [](const std::string& fr) {
    return "<tu>\n  <tuv xml:lang=\"en\"><seg>Open</seg></tuv>\n  <tuv xml:lang=\"fr\"><seg>" + fr + "</seg></tuv>\n</tu>\n";
  };
  const std::string laidOut =
      head + oneLine + indented("Ouvrez") + oneLine + indented("Ouvre") + oneLine + "</body>\n</tmx>\n";
  // Alike units in a row, all of the other tool's spelling but the second.
  const auto alike = unitOf(true);
  const std::string b = alike(true, "Open caf@", "Ouvrir caf@"), a1 = alike(false, "Open caf@", "Ouvrir caf@");
  const std::string same = head + b + a1 + b + b + "</body>\n</tmx>\n";
  // A memory whose every source and target the file says again (buttons of
  // a dialog): no text tells one unit from another, only where each stands.
  const auto button = [](bool other, const std::string& en, const std::string& de) {
    const std::string q = other ? "'" : "\"";
    return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>" + en + "</seg></tuv><tuv xml:lang=" + q + "de" + q + "><seg>" +
           de + "</seg></tuv></tu>\n";
  };
  const std::string okA = button(false, "OK", "OK"), okB = button(true, "OK", "OK"),
                    cancelA = button(false, "Cancel", "Abbrechen"), cancelB = button(true, "Cancel", "Abbrechen");
  const std::string buttons = head + okA + cancelB + okA + cancelA + okB + cancelA + okA + cancelB + okA + cancelA +
                              "</body>\n</tmx>\n";
  // Two like units side by side, one of either tool.
  const std::string twins = head + okA + okB + cancelA + okA + "</body>\n</tmx>\n";
  using tEdit = std::function<void(tcDocument&)>;
  // The n-th text node (from 1) below n whose text is text.
  const std::function<tcText*(tcNode*, const std::wstring&, int&)> nth = [&](tcNode* n, const std::wstring& text,
                                                                            int& left) -> tcText* {
    for (tcNode* c : n->GetChildren()) {
      if (c->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(c)->GetTextW() == text && --left == 0)
        return static_cast<tcText*>(c);
      if (tcText* t = nth(c, text, left)) return t;
    }
    return nullptr;
  };
  const auto change = [&](const wchar_t* text, int which, const wchar_t* now) -> tEdit {
    return [=](tcDocument& d) {
      int left = which;
      tcText* t = nth(d.GetDocumentRoot(), text, left);
      ASSERT_NE(nullptr, t) << tToUTF8(text) << " " << which;
      t->SetText(now);
      tNodeModified(&d, t, true, true);
    };
  };
  const auto remove = [&](const wchar_t* text, int which) -> tEdit {
    return [=](tcDocument& d) {
      int left = which;
      tcNode* n = nth(d.GetDocumentRoot(), text, left);
      while (n && !(n->IsElementNode() && n->GetElementName() == L"tu")) n = n->GetParent();
      ASSERT_NE(nullptr, n) << tToUTF8(text) << " " << which;
      tNodeModified(&d, n->GetParent(), true, true);
      d.DeleteTree(n);
      d.SetDirty();
    };
  };
  // A unit that says what its neighbours say added before the n-th unit
  // (from 1), as a paste in the tree adds it.
  // (Or before the n-th unit whose text is like, a unit of en and de.)
  const auto addLike = [&](const wchar_t* like, int before, const wchar_t* en, const wchar_t* de) -> tEdit {
    return [=](tcDocument& d) {
      tcNode* tu = NewElement(d, L"tu", nullptr);
      ASSERT_NE(nullptr, tu);
      tu->AddChildLast(NewVariant(d, L"en", en));
      tu->AddChildLast(NewVariant(d, like ? L"de" : L"fr", de));
      int left = before;
      tcNode* next = nth(d.GetDocumentRoot(), like ? like : L"Open caf\u00E9", left);
      while (next && !(next->IsElementNode() && next->GetElementName() == L"tu")) next = next->GetParent();
      ASSERT_NE(nullptr, next);
      tcNode* body = next->GetParent();
      int at = 0;
      while (at < body->GetNumChildren() && body->GetChild(at) != next) ++at;
      body->InsertChild(tu, at);
      tNodeModified(&d, body, true, true);
      d.SetDirty();
    };
  };
  const auto add = [&](int before, const wchar_t* fr) { return addLike(nullptr, before, L"Open caf\u00E9", fr); };
  const struct {
    const char* label;
    const std::string& xml;
    tEdit edit;
    std::string before;  // in the file
    std::string after;   // in the saved file
  } cases[] = {
      {"a unit like the others added before the other tool's first", tmx, add(2, L"Ouvrez le caf\u00E9"), u2,
       unit(false, "Open caf@", "Ouvrez le caf@") + u2},
      {"a unit like the others added before the other tool's second", tmx, add(4, L"Ouvrir le caf\u00E9"), u4,
       unit(false, "Open caf@", "Ouvrir le caf@") + u4},
      {"the second unit's source changed", tmx, change(L"Open caf\u00E9", 2, L"Open the caf\u00E9"), u2,
       unit(true, "Open the caf@", "Ouvrez caf@")},
      {"the third unit's source changed", tmx, change(L"Open caf\u00E9", 3, L"Open the caf\u00E9"), u3,
       unit(false, "Open the caf@", "Ouvre caf@")},
      {"the first unit's source changed", tmx, change(L"Open caf\u00E9", 1, L"Open a caf\u00E9"), u1,
       unit(false, "Open a caf@", "Ouvrir caf@")},
      {"the last of the other tool's units' source changed", tmx, change(L"Open caf\u00E9", 5, L"Open a caf\u00E9"), u6,
       unit(true, "Open a caf@", "Ouvrons caf@")},
      {"the second unit's target changed", tmx, change(L"Ouvrez caf\u00E9", 1, L"Ouvrez le caf\u00E9"), u2,
       unit(true, "Open caf@", "Ouvrez le caf@")},
      {"the fourth unit's target changed to the third's", tmx, change(L"Ouvrir caf\u00E9", 2, L"Ouvre caf\u00E9"), u4,
       unit(true, "Open caf@", "Ouvre caf@")},
      {"the third unit's source changed to the fifth's", tmx, change(L"Open caf\u00E9", 3, L"Close caf\u00E9"), u3,
       unit(false, "Close caf@", "Ouvre caf@")},
      {"the second unit deleted", tmx, remove(L"Ouvrez caf\u00E9", 1), u2, ""},
      {"the third unit deleted", tmx, remove(L"Ouvre caf\u00E9", 1), u3, ""},
      {"the fourth unit deleted", tmx, remove(L"Ouvrir caf\u00E9", 2), u4, ""},
      {"a unit laid out on lines of its own deleted", laidOut, remove(L"Ouvrez", 1), indented("Ouvrez"), ""},
      {"a unit on one line deleted between two laid out otherwise", laidOut, remove(L"Ouvrir", 2),
       indented("Ouvrez") + oneLine, indented("Ouvrez")},
      {"the target of a unit laid out on lines of its own changed", laidOut, change(L"Ouvre", 1, L"Ouvrez"),
       indented("Ouvre"), indented("Ouvrez")},
      {"the second of alike units changed", same, change(L"Ouvrir caf\u00E9", 2, L"Ouvrir le caf\u00E9"), a1,
       alike(false, "Open caf@", "Ouvrir le caf@")},
      {"the third of alike units changed", same, change(L"Ouvrir caf\u00E9", 3, L"Ouvrir le caf\u00E9"),
       b + b + "</body>", alike(true, "Open caf@", "Ouvrir le caf@") + b + "</body>"},
      {"the third of alike units' source changed", same, change(L"Open caf\u00E9", 3, L"Open a caf\u00E9"),
       b + b + "</body>", alike(true, "Open a caf@", "Ouvrir caf@") + b + "</body>"},
      // No text said once: a unit deleted or added keeps the others' own.
      {"a unit of the other tool deleted where every text is said again", buttons, remove(L"OK", 5), okB, ""},
      {"the other tool's last unit deleted where every text is said again", buttons, remove(L"Cancel", 4),
       okA + cancelB + okA + cancelA + "</body>", okA + okA + cancelA + "</body>"},
      {"a unit deleted before one of the other tool where every text is said again", buttons, remove(L"Cancel", 2),
       cancelA + okB, okB},
      {"the first unit deleted where every text is said again", buttons, remove(L"OK", 1), head + okA, head},
      {"a unit added before one of the other tool where every text is said again", buttons,
       addLike(L"OK", 5, L"Cancel", L"Abbrechen"), okB, cancelA + okB},
      {"a text of a unit of the other tool changed where every text is said again", buttons,
       change(L"Abbrechen", 4, L"Schlie\u00DFen"), cancelB + okA + cancelA + "</body>",
       button(true, "Cancel", "Schlie\xC3\x9F" "en") + okA + cancelA + "</body>"},
      {"the first of two like units of either tool deleted", twins, remove(L"OK", 1), head + okA + okB, head + okB},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(
        ExpectEditedAsReplaced(tKind::TMX, "repeated", ".tmx", c.xml, c.edit, c.before, c.after, ttk ? "tmx" : nullptr));
  }
  {
    // The second of the two deleted leaves the same text as the first: the
    // one left may have either spelling, but it is one unit, its texts as
    // they were, and the save has nothing to tell.
    SCOPED_TRACE("the second of two like units of either tool deleted");
    const std::string path = run.dir.file("twins.tmx");
    testsupport::WriteFile(path, twins);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TMX, path));
    ASSERT_NO_FATAL_FAILURE(remove(L"OK", 3)(*doc));
    const std::string saved = SaveClean("twins-saved.tmx"), text = testsupport::ReadFile(saved);
    EXPECT_TRUE(text == Replaced(twins, okA + okB, okB) || text == Replaced(twins, okA + okB, okA)) << text;
    const std::string want = run.dir.file("twins-want.tmx");
    testsupport::WriteFile(want, Replaced(twins, okA + okB, okA));
    ExpectSameUnits(tKind::TMX, want, saved, true);
    if (ttk) EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tmx", want), testsupport::TranslateToolkitUnitLines("tmx", saved));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A memory of two tools, units without a tuid saying the same source
// text, each its own target, with every fifth unit deleted: more shifts
// than the placements are weighed among at once. No unit takes another unit's spellings: each comes back as the
// file wrote it, or at worst in the spelling of most of the file; and
// translate-toolkit reads the same units as in the file with those units
// deleted.
TEST_F(InterchangeFidelity, RepeatedTextsKeepTheirOwnUnitsPastManyShifts) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n";
  const char* targets[] = {"Ouvrir", "Ouvrez", "Ouvre", "Ouvrons"};
  // Unit i as its tool writes it (every third the other tool's), or as
  // most of the file writes it (plain).
  const auto unit = [&](int i, bool plain) {
    const bool other = !plain && i % 3 == 0;
    const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;";
    return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>Open caf" + e + "</seg></tuv><tuv xml:lang=" + q + "fr" + q +
           "><seg>" + targets[i % 4] + " caf" + e + " " + std::to_string(i) + "</seg></tuv></tu>\n";
  };
  constexpr int kUnits = 120;
  const auto deleted = [](int i) { return i % 5 == 2; };
  std::string tmx = head, expected = head;
  for (int i = 0; i < kUnits; ++i) {
    tmx += unit(i, false);
    if (!deleted(i)) expected += unit(i, false);
  }
  tmx += "</body>\n</tmx>\n";
  expected += "</body>\n</tmx>\n";
  const std::string path = run.dir.file("many-shifts.tmx");
  testsupport::WriteFile(path, tmx);
  ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TMX, path));
  std::vector<tcNode*> units;
  const std::function<void(tcNode*)> gather = [&](tcNode* n) {
    for (tcNode* c : n->GetChildren()) {
      if (c->IsElementNode() && c->GetElementName() == L"tu") units.push_back(c);
      else gather(c);
    }
  };
  gather(doc->GetDocumentRoot());
  ASSERT_EQ(static_cast<size_t>(kUnits), units.size());
  for (int i = kUnits; i-- > 0;)
    if (deleted(i)) {
      tNodeModified(doc.get(), units[i]->GetParent(), true, true);
      doc->DeleteTree(units[i]);
    }
  doc->SetDirty();
  const std::string saved = SaveClean("many-shifts-saved.tmx"), text = testsupport::ReadFile(saved);
  // Unit by unit, one a line.
  std::vector<std::string> lines;
  for (size_t at = text.find("<tu>"); at != std::string::npos; at = text.find("<tu>", at + 1))
    lines.push_back(text.substr(at, text.find('\n', at) + 1 - at));
  std::vector<int> kept;
  for (int i = 0; i < kUnits; ++i)
    if (!deleted(i)) kept.push_back(i);
  ASSERT_EQ(kept.size(), lines.size()) << text;
  int own = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    const int i = kept[k];
    EXPECT_TRUE(lines[k] == unit(i, false) || lines[k] == unit(i, true)) << "unit " << i << ": " << lines[k];
    own += lines[k] == unit(i, false) ? 1 : 0;
  }
  // Most keep their own spelling: the plain form is for the uncertain.
  EXPECT_GT(own, static_cast<int>(kept.size()) / 2);
  if (testsupport::HaveTranslateToolkit()) {
    const std::string want = run.dir.file("many-shifts-want.tmx");
    testsupport::WriteFile(want, expected);
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tmx", want), testsupport::TranslateToolkitUnitLines("tmx", saved));
  } else {
    NOMYRA_SKIP_WITHOUT("translate-toolkit");
  }
}

// A termbase of two tools whose concepts carry no id and say the same term
// again and again ("caf&#xE9;" in one tool's spelling and double quotes,
// "caf&#233;" in the other's and apostrophes), each concept told from its
// neighbours by its definition alone, edited as a user edits it: one
// concept's definition or term changed, one of them deleted. Saved back,
// the file is the one read with that one change, line for line: no
// concept gains an id, the edit stays in its own concept, and each keeps
// its own spelling; translate-toolkit reads the same concepts.
TEST_F(InterchangeFidelity, RepeatedTermsOfConceptsWithoutAnIdKeepTheirOwnConcepts) {
  // "@" in a concept's texts as its tool writes "\u00E9", "~" as most of
  // the file (the first tool) writes it, as a text added is written (an edited one keeps its own).
  const auto concept = [](bool other, const std::string& term, const std::string& definition) {
    const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;";
    const auto texts = [&](const std::string& t) { return Replaced(Replaced(t, "~", "&#xE9;"), "@", e); };
    return "      <termEntry>\n        <descrip type=" + q + "definition" + q + ">" + texts(definition) +
           "</descrip>\n        <langSet xml:lang=" + q + "fr" + q + ">\n          <tig>\n            <term>" + texts(term) +
           "</term>\n            <termNote type=" + q + "partOfSpeech" + q +
           ">noun</termNote>\n          </tig>\n        </langSet>\n      </termEntry>\n";
  };
  const std::string u1 = concept(false, "caf@", "Un caf@ noir"), u2 = concept(true, "caf@", "Un caf@ au lait"),
                    u3 = concept(false, "caf@", "Un caf@ cr@me"), u4 = concept(true, "caf@", "Le caf@ du coin"),
                    u5 = concept(false, "th@", "Un th@ vert"), u6 = concept(false, "caf@", "Un caf@ serr@");
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"fr\">\n"
      "  <martifHeader><fileDesc><sourceDesc><p>merged</p></sourceDesc></fileDesc></martifHeader>\n"
      "  <text>\n    <body>\n" + u1 + u2 + u3 + u4 + u5 + u6 + "    </body>\n  </text>\n</martif>\n";
  using tEdit = std::function<void(tcDocument&)>;
  // The concepts in the order of the file.
  const auto nth = [](tcDocument& d, int n) -> tcEntry* {
    std::vector<const tcEntry*> all = tEntriesInTheOrderMade(d);
    return n <= (int)all.size() ? const_cast<tcEntry*>(all[n - 1]) : nullptr;
  };
  const auto define = [&](int n, const wchar_t* now) -> tEdit {
    return [=](tcDocument& d) {
      tcEntry* e = nth(d, n);
      ASSERT_NE(nullptr, e);
      tcText* t = nullptr;
      for (tcNode* c : e->GetChildren())
        if (!t && c->GetElement() && c->GetNumChildren() == 1 && c->GetChild(0)->IsClass(NODE_TEXTNODE))
          t = static_cast<tcText*>(c->GetChild(0));
      ASSERT_NE(nullptr, t) << n;
      t->SetText(now);
      tNodeModified(&d, t, true, true);
    };
  };
  const auto rename = [&](int n, const wchar_t* now) -> tEdit {
    return [=](tcDocument& d) {
      tcEntry* e = nth(d, n);
      ASSERT_NE(nullptr, e);
      for (tcNode* c : e->GetChildren())
        if (tIsTermLine(c)) {
          c->SetAttributeSByName(L"Term", now);
          tNodeModified(&d, c, true, true);
          return;
        }
      ADD_FAILURE() << "no term line in concept " << n;
    };
  };
  const auto remove = [&](int n) -> tEdit {
    return [=](tcDocument& d) {
      tcEntry* e = nth(d, n);
      ASSERT_NE(nullptr, e);
      tDeleteEntry(&d, e);
    };
  };
  const struct {
    const char* label;
    tEdit edit;
    std::string before;  // in the file
    std::string after;   // in the saved file
  } cases[] = {
      {"the other tool's first definition changed", define(2, L"Un caf\u00E9 cr\u00E8me"), u2,
       concept(true, "caf@", "Un caf@ cr\xC3\xA8me")},
      {"a definition changed to its neighbour's", define(3, L"Le caf\u00E9 du coin"), u3,
       concept(false, "caf@", "Le caf@ du coin")},
      {"the other tool's second term changed", rename(4, L"caf\u00E9 du coin"), u4,
       concept(true, "caf@ du coin", "Le caf@ du coin")},
      {"the other tool's first concept deleted", remove(2), u2, ""},
      {"a concept between two of the other tool deleted", remove(3), u3, ""},
      {"the other tool's second concept deleted", remove(4), u4, ""},
      {"the last concept deleted", remove(6), u6, ""},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(
        ExpectEditedAsReplaced(tKind::TBX, "repeated", ".tbx", tbx, c.edit, c.before, c.after, ttk ? "tbx" : nullptr));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// The ids of a termbase's concepts as the file had them, in either form:
// where the file gave none, some or all of its concepts an id, saved
// unedited, with a term changed, a concept deleted or one added. The older
// form (martif, termEntry) gets no id the file did not have, and comes
// back as it was but for the edit; the current form's conceptEntry must
// have one, and a concept without one gets one no other concept has, as
// does a concept added in either form. translate-toolkit reads the same
// concepts with the same ids.
TEST_F(InterchangeFidelity, ConceptsKeepTheIdsTheFileGaveThem) {
  const struct {
    const char* name;
    std::string head, tail;
    std::string entry;  // "@" the id attribute, "#" the term
  } forms[] = {
      {"martif",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader><fileDesc>"
       "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader>\n<text>\n<body>\n",
       "</body>\n</text>\n</martif>\n",
       "<termEntry@><langSet xml:lang=\"en\"><tig><term>#</term></tig></langSet></termEntry>\n"},
      {"current",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Core\" style=\"dca\" xml:lang=\"en\" "
       "xmlns=\"urn:iso:std:iso:30042:ed-2\">\n<tbxHeader><fileDesc><sourceDesc><p>s</p></sourceDesc></fileDesc>"
       "</tbxHeader>\n<text>\n<body>\n",
       "</body>\n</text>\n</tbx>\n",
       "<conceptEntry@><langSec xml:lang=\"en\"><termSec><term>#</term></termSec></langSec></conceptEntry>\n"},
  };
  const struct {
    const char* name;
    std::vector<std::string> ids;  // of the file's three concepts, "" for none
  } idSets[] = {{"no ids", {"", "", ""}}, {"some ids", {"k1", "", "k3"}}, {"all ids", {"k1", "k2", "k3"}}};
  enum class tEdit { None, Term, Deleted, Added };
  const tEdit edits[] = {tEdit::None, tEdit::Term, tEdit::Deleted, tEdit::Added};
  const char* terms[] = {"valve", "pump", "seal"};
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& form : forms)
    for (const auto& set : idSets)
      for (const tEdit edit : edits) {
        const bool iso = std::string(form.name) == "current";
        SCOPED_TRACE(std::string(form.name) + ", " + set.name + ", edit " + std::to_string((int)edit));
        const auto entry = [&](const std::string& id, const std::string& term) {
          return Replaced(Replaced(form.entry, "@", id.empty() ? "" : " id=\"" + id + "\""), "#", term);
        };
        std::string body, expectedBody;
        std::vector<std::string> want;  // the ids saved, "*" one given on the save
        for (int i = 0; i < 3; ++i) {
          body += entry(set.ids[i], terms[i]);
          if (edit == tEdit::Deleted && i == 1) continue;
          expectedBody += entry(set.ids[i], edit == tEdit::Term && i == 1 ? "pumps" : terms[i]);
          want.push_back(set.ids[i].empty() && iso ? "*" : set.ids[i]);
        }
        if (edit == tEdit::Added) want.push_back("*");
        const std::string path = run.dir.file("ids.tbx");
        testsupport::WriteFile(path, form.head + body + form.tail);
        ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::TBX, path));
        const std::vector<const tcEntry*> concepts = tEntriesInTheOrderMade(*doc);
        ASSERT_EQ(3u, concepts.size());
        if (edit == tEdit::Term) {
          ASSERT_TRUE(testsupport::ChangeTermLine(*doc, L"pump", L"pumps"));
        } else if (edit == tEdit::Deleted) {
          tDeleteEntry(doc.get(), const_cast<tcEntry*>(concepts[1]));
        } else if (edit == tEdit::Added) {
          tcAttribute* term = nullptr;
          for (const tcNode* c : concepts[0]->GetChildren())
            if (!term && tIsTermLine(c)) term = c->GetElement()->FindAttributeByName(L"Term");
          ASSERT_NE(nullptr, term);
          tcEntry* added = static_cast<tcEntry*>(AllocateElementByIDHelper(4, doc.get()));
          ASSERT_NE(nullptr, added);
          tFillNewEntryTerms(doc.get(), added, {L"gasket"}, tNewEntryTermFields(doc->GetDTD(), term));
          added->SetChanged(true, true);
          added->SetNew(true);
          doc->GetSection(0)->InsertEntry(added);
        }
        const std::string saved = SaveClean("ids-saved.tbx"), text = testsupport::ReadFile(saved);
        // The ids of the saved concepts in their order.
        std::vector<std::string> got;
        const std::string tag = iso ? "<conceptEntry" : "<termEntry";
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
          const std::string start = text.substr(at, text.find('>', at) - at);
          const size_t id = start.find(" id=\"");
          got.push_back(id == std::string::npos ? "" : start.substr(id + 5, start.find('"', id + 5) - id - 5));
        }
        ASSERT_EQ(want.size(), got.size()) << text;
        std::set<std::string> distinct;
        for (size_t i = 0; i < want.size(); ++i) {
          if (want[i] == "*") {
            EXPECT_NE("", got[i]) << i << "\n" << text;
          } else {
            EXPECT_EQ(want[i], got[i]) << i << "\n" << text;
          }
          if (!got[i].empty()) EXPECT_TRUE(distinct.insert(got[i]).second) << got[i];
        }
        // Where no id was given on the save, the file is the one read but
        // for the edit, line for line, and read alike.
        if (std::find(want.begin(), want.end(), "*") != want.end()) continue;
        const std::string expected = form.head + expectedBody + form.tail;
        EXPECT_EQ("", LinesApart(expected, text));
        if (ttk) {
          const std::string wantPath = run.dir.file("ids-want.tbx");
          testsupport::WriteFile(wantPath, expected);
          EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tbx", wantPath), testsupport::TranslateToolkitUnitLines("tbx", saved));
        }
      }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// Entities of the DOCTYPE whose texts hold a character's reference or
// refer to another entity (<!ENTITY co "Caf&#233; Ltd">, <!ENTITY sig "the
// &co; team">), and a text that refers to an entity beside a character
// spelt otherwise than most of the file: saved back unedited and with
// another text changed, each reference and each spelling is as the file
// wrote it, and the save asks nothing.
TEST_F(InterchangeFidelity, ReferencesToEntitiesOfEntitiesComeBackAsWritten) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE @ROOT@ [\n<!ENTITY co \"Caf&#233; Ltd\">\n"
      "<!ENTITY sig \"the &co; team\">\n<!ENTITY plain \"Nomyra\">\n]>\n";
  const std::string tmx = Replaced(head, "@ROOT@", "tmx") +
      "<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n"
      "<tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>&co; sells caf&#xE9;</seg></tuv></tu>\n"
      "<tu tuid='2'><tuv xml:lang='en'><seg>By &sig; caf&#233;</seg></tuv></tu>\n"
      "<tu tuid=\"3\"><tuv xml:lang=\"en\"><seg>&plain; caf&#233;</seg></tuv></tu>\n"
      "<tu tuid=\"4\"><tuv xml:lang=\"en\"><seg>Four caf&#xE9;</seg></tuv></tu>\n"
      "<tu tuid=\"5\"><tuv xml:lang=\"en\"><seg>Five caf&#xE9;</seg></tuv></tu>\n"
      "</body>\n</tmx>\n";
  const std::string tbx = Replaced(head, "@ROOT@", "martif") +
      "<martif type=\"TBX\" xml:lang=\"en\">\n"
      "<martifHeader><fileDesc><sourceDesc><p>&co;</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n"
      "<termEntry id=\"c1\"><descrip type=\"definition\">made by &sig;</descrip><langSet xml:lang=\"en\"><tig>"
      "<term>&plain; caf&#233;</term></tig></langSet></termEntry>\n"
      "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>caf&#xE9; two</term></tig></langSet></termEntry>\n"
      "<termEntry id=\"c3\"><langSet xml:lang=\"en\"><tig><term>caf&#xE9; three</term></tig></langSet></termEntry>\n"
      "</body></text>\n</martif>\n";
  const struct {
    tKind kind;
    const std::string& xml;
    const char* name;
    const char* before;
    const char* after;
    bool term;
    const char* ttk;
  } cases[] = {
      {tKind::TMX, tmx, "entities.tmx", "Four caf\xC3\xA9", "Vier caf\xC3\xA9", false, "tmx"},
      {tKind::TBX, tbx, "entities.tbx", "caf\xC3\xA9 two", "caf\xC3\xA9 deux", true, "tbx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = run.dir.file(c.name);
    testsupport::WriteFile(path, c.xml);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, path));
    io->ClearSaveErrors();
    const std::string plain = SaveAs(std::string("plain-") + c.name);
    EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
    EXPECT_EQ("", LinesApart(c.xml, testsupport::ReadFile(plain))) << "unedited";
    ASSERT_NO_FATAL_FAILURE(Change(c.before, c.after, c.term));
    io->ClearSaveErrors();
    const std::string saved = SaveAs(std::string("edited-") + c.name);
    EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
    const std::string expected = Replaced(c.xml, Replaced(c.before, "\xC3\xA9", "&#xE9;"), Replaced(c.after, "\xC3\xA9", "&#xE9;"));
    EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(saved))) << "one text changed";
    if (testsupport::HaveTranslateToolkit()) ExpectTranslateToolkitUnitsOf(c.ttk, c.name, expected, saved);
  }
}

// A document kept before the spellings told their neighbours (in its
// native file, its database) holds each as "<index> <count> <length>:":
// still written back in its place, and by its count where items were
// added or deleted.
TEST(XMLFileForm, SpellingsKeptWithoutTheirNeighboursAreWrittenBackAsBefore) {
  const std::wstring unit1 = L"<tu tuid=\"1\"><seg>Caf\u00E9</seg></tu>\n", unit2 = L"<tu tuid=\"2\"><seg>Caf\u00E9</seg></tu>\n";
  const struct {
    const char* label;
    std::wstring xml;
    const wchar_t* spellings;
    std::wstring expected;
  } cases[] = {
      {"as many items as the file", L"<tmx><body>\n" + unit1 + unit2 + L"</body></tmx>", L"10;8 1 9:Caf&#233;",
       L"<tmx><body>\n" + unit1 + L"<tu tuid=\"2\"><seg>Caf&#233;</seg></tu>\n</body></tmx>"},
      {"a unit added after", L"<tmx><body>\n" + unit1 + unit2 + unit1 + L"</body></tmx>", L"10;8 1 9:Caf&#233;",
       L"<tmx><body>\n" + unit1 + L"<tu tuid=\"2\"><seg>Caf&#233;</seg></tu>\n" + unit1 + L"</body></tmx>"},
      {"what it says changed", L"<tmx><body>\n" + unit1 + L"<tu tuid=\"2\"><seg>Th\u00E9</seg></tu>\n</body></tmx>",
       L"10;8 1 9:Caf&#233;", L"<tmx><body>\n" + unit1 + L"<tu tuid=\"2\"><seg>Th\u00E9</seg></tu>\n</body></tmx>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring xml = c.xml;
    tWriteSpellingsAsWritten(xml, 0, c.spellings);
    EXPECT_EQ(tToUTF8(c.expected), tToUTF8(xml));
  }
}

// A merge whose units spelt otherwise take far more than one of the
// blocks the read gathers them in, their values in letters of two, three
// and four bytes (so that some item stands where a block is full): the
// read keeps every one whole, and the writer's text, every value in the
// quotes of most of the file, comes back as the file was, byte for byte,
// in UTF-8 and in UTF-16.
TEST(XMLFileForm, ManySpellingsOfLettersBeyondASCIIAreKeptWholeAndComeBack) {
  std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<body>\n";
  std::string writers = file;
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    const std::string value = "\xC3\x96l " + n + std::string(i % 7, 'x') + " \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::string unit = "<tu tuid=Q" + n + "Q creationid=Q" + value + "Q><tuv xml:lang=QdeQ><seg>" + value +
                             "</seg></tuv></tu>\n";
    const auto quoted = [&](char q) {
      std::string u = unit;
      for (char& c : u)
        if (c == 'Q') c = q;
      return u;
    };
    // Three units in four in double quotes: the file's way of most places.
    file += quoted(i % 4 == 1 ? '\'' : '"');
    writers += quoted('"');
  }
  file += "</body>\n</tmx>\n";
  writers += "</body>\n</tmx>\n";
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(file, form));
  EXPECT_FALSE(form.singleQuotes);
  EXPECT_FALSE(form.spellingsCut);
  ASSERT_GT(form.spellings.size(), 4u * 64 * 1024) << "the spellings fill several blocks";
  // Each unit in single quotes kept: its two start tags that hold values.
  size_t kept = 0;
  for (size_t at = form.spellings.find(L":<tu tuid='"); at != std::wstring::npos;
       at = form.spellings.find(L":<tu tuid='", at + 1))
    ++kept;
  EXPECT_EQ(2500u, kept);
  const std::wstring wide = tFromUTF8(writers);
  std::wstring xml = wide;
  tWriteSpellingsAsWritten(xml, wide.find(L"<tmx"), form.spellings);
  EXPECT_TRUE(tToUTF8(xml) == file) << "written back otherwise than the file";
  // The same file in UTF-16: its wide read keeps the same items.
  std::string utf16 = "\xFF\xFE";
  const std::wstring text = tFromUTF8(file);
  std::wstring declared = text;
  declared.replace(declared.find(L"UTF-8"), 5, L"UTF-16");
  for (const wchar_t c : declared) {
    const auto unit = [&](unsigned u) {
      utf16 += static_cast<char>(u & 0xFF);
      utf16 += static_cast<char>(u >> 8);
    };
    if (static_cast<uint32_t>(c) > 0xFFFF) {
      const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(static_cast<unsigned>(c));
    }
  }
  tsXMLFileForm wideForm;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(utf16, wideForm));
  EXPECT_TRUE(wideForm.spellings == form.spellings) << "the wide read kept other items";
}

// Files two tools wrote (one tool's values in double quotes and "é" as
// "&#xE9;", the other's in single quotes and "&#233;", the same texts and
// codes in units and concepts of both): each text, and each term, changed
// alone, the file saved is the file read but for the line of that text,
// every other unit and concept, and the rest of the edited one, spelt as
// it was; opened and saved unchanged, it is the file read, byte for byte.
TEST_F(InterchangeFidelity, EachTextOfAFileTwoToolsWroteChangedAloneChangesOnlyItsLine) {
  const struct {
    const char* file;
    tKind kind;
  } cases[] = {
      {"mixed-tools14.tmx", tKind::TMX},
      {"mixed-tools-prefixed12.xlf", tKind::XLIFF},
      {"mixed-tools-basic.tbx", tKind::TBX},
  };
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string in = FixtureInterchangeFidelity(c.file);
    const std::string read = testsupport::ReadFile(in);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    EXPECT_TRUE(testsupport::ReadFile(SaveClean("unchanged")) == read) << "saved unchanged otherwise than read";
    const std::vector<std::string> before = lines(read);
    size_t edits = 0;
    for (size_t pick = 0;; ++pick) {
      ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
      // The pick-th text or term of the document's entries, in their order.
      tcNode* picked = nullptr;
      size_t seen = 0;
      std::function<void(tcNode*)> walk = [&](tcNode* n) {
        if (picked) return;
        const bool text = n->IsClass(NODE_TEXTNODE) &&
                          static_cast<tcText*>(n)->GetTextW().find_first_not_of(L" \t\r\n") != std::wstring::npos;
        const bool term = n->GetElement() && n->GetElement()->FindAttributeByName(L"Term") &&
                          !n->GetAttributeSByName(L"Term").empty();
        if ((text || term) && seen++ == pick) {
          picked = n;
          return;
        }
        for (tcNode* child : n->GetChildren()) walk(child);
      };
      for (int s = 0; s < doc->GetNumSections(); ++s)
        for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) walk(doc->GetSection(s)->GetEntry(i));
      if (!picked) break;
      std::wstring was;
      if (picked->IsClass(NODE_TEXTNODE)) {
        tcText* text = static_cast<tcText*>(picked);
        was = text->GetTextW();
        text->SetText(was + L" (2)");
        tNodeModified(doc.get(), text, true, true);
      } else {
        was = picked->GetAttributeSByName(L"Term");
        ASSERT_TRUE(testsupport::ChangeTermLine(*doc, was, was + L" (2)")) << tToUTF8(was);
      }
      SCOPED_TRACE(tToUTF8(was));
      const std::vector<std::string> after = lines(testsupport::ReadFile(SaveClean("edited")));
      ASSERT_EQ(before.size(), after.size());
      size_t changed = 0;
      for (size_t l = 0; l < before.size(); ++l)
        if (before[l] != after[l]) {
          ++changed;
          EXPECT_NE(std::string::npos, after[l].find(" (2)")) << before[l] << "\n became\n" << after[l];
        }
      EXPECT_EQ(1u, changed);
      ++edits;
    }
    EXPECT_GE(edits, 10u);
  }
}

// A merge of two tools' memories so large that its units spelt otherwise
// than most take more than 8 MiB: the bound follows the file, every one is
// kept, opened beside the parse and after the window showed it, and saved
// back unchanged the file is the one read, byte for byte, with nothing
// said.
TEST_F(InterchangeFidelity, AFileOfMoreSpellingsThan8MiBKeepsThemAll) {
  std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"A\" segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
      "<body>\n";
  const std::string words(1000, 'w');
  for (int u = 0; u < 2 * 9000; ++u) {
    const bool other = u % 2 == 1;
    const std::string q = other ? "'" : "\"";
    tmx += "<tu tuid=" + q + std::to_string(u) + q + "><tuv xml:lang=" + q + "en" + q + "><seg>" + words + " caf" +
           (other ? "&#233;" : "&#xE9;") + "</seg></tuv></tu>\n";
  }
  tmx += "</body>\n</tmx>\n";
  ASSERT_GT(tmx.size() / 2, 8u * 1024 * 1024) << "the units spelt otherwise take more than 8 MiB";
  const std::string path = run.dir.file("many-spellings.tmx");
  testsupport::WriteFile(path, tmx);
  for (const bool afterShow : {false, true}) {
    SCOPED_TRACE(afterShow ? "read after the window showed it" : "read beside the parse");
    ASSERT_EQ(Open(tKind::TMX, path, afterShow), 0) << run.ErrorText();
    EXPECT_FALSE(run.HasError(L"spells more of its texts and tags")) << run.ErrorText();
    doc->FinishPendingRead();
    io->ClearSaveErrors();
    const std::string saved = testsupport::ReadFile(SaveAs("many-spellings-saved.tmx"));
    EXPECT_TRUE(io->GetSaveErrors().empty()) << tToUTF8(io->GetSaveErrors()[0]);
    EXPECT_TRUE(saved == tmx) << "saved otherwise than the file read";
  }
}

// A file's spellings past a bound set small (a file whose size cannot be
// told is read with 8 MiB): the read keeps those before it, says how
// many it left out and names the first; the open's warning and, where the
// window left the read until it showed the document, the save's say so,
// and the save writes those past it as most of the file spells them.
TEST(XMLFileForm, SpellingsPastTheBoundAreToldAndWrittenAsMostOfTheFile) {
  std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<body>\n";
  std::string writers = file, expected = file;
  const auto unit = [](int u, const std::string& q) {
    return "<tu tuid=" + q + std::to_string(u) + q + "><tuv xml:lang=" + q + "en" + q + "><seg>Unit " +
           std::to_string(u) + "</seg></tuv></tu>\n";
  };
  // 40 units in single quotes among 120: 32 bytes or more of each kept.
  std::string first;
  size_t before = 0, past = 0, bytes = 0;
  constexpr size_t kBound = 1024;
  for (int u = 0; u < 120; ++u) {
    const bool other = u % 3 == 1;
    file += unit(u, other ? "'" : "\"");
    writers += unit(u, "\"");
    if (!other) {
      expected += unit(u, "\"");
      continue;
    }
    const std::string tu = "<tu tuid='" + std::to_string(u) + "'>", tuv = "<tuv xml:lang='en'>";
    if (bytes + tu.size() + tuv.size() <= kBound) {
      bytes += tu.size() + tuv.size();
      expected += unit(u, "'");
      ++before;
    } else {
      if (first.empty()) first = bytes + tu.size() <= kBound ? tuv : tu;
      past += bytes + tu.size() <= kBound ? 1 : 2;
      if (bytes + tu.size() <= kBound) {
        bytes += tu.size();
        expected += "<tu tuid='" + std::to_string(u) + "'><tuv xml:lang=\"en\"><seg>Unit " + std::to_string(u) +
                    "</seg></tuv></tu>\n";
      } else {
        bytes = kBound + 1;
        expected += unit(u, "\"");
      }
    }
  }
  for (std::string* s : {&file, &writers, &expected}) *s += "</body>\n</tmx>\n";
  ASSERT_GT(before, 0u);
  ASSERT_GT(past, 0u);
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(file, form, 0, kBound));
  EXPECT_TRUE(form.spellingsCut);
  EXPECT_EQ(kBound, form.spellingsKeptBytes);
  EXPECT_EQ(past, form.spellingsLeftOut);
  EXPECT_EQ(tFromUTF8(first), form.firstSpellingLeftOut);
  std::wstring xml = tFromUTF8(writers);
  tWriteSpellingsAsWritten(xml, xml.find(L"<tmx"), form.spellings);
  EXPECT_EQ(expected, tToUTF8(xml));
  // Read with the bound the file's size gives, every one is kept.
  tsXMLFileForm whole;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(file, whole));
  EXPECT_FALSE(whole.spellingsCut);
  xml = tFromUTF8(writers);
  tWriteSpellingsAsWritten(xml, xml.find(L"<tmx"), whole.spellings);
  EXPECT_TRUE(tToUTF8(xml) == file);
  // What the user is told.
  const std::string opened = tToUTF8(tSpellingsCutText(L"/tm/merged.tmx", form));
  EXPECT_EQ("Warning: /tm/merged.tmx spells more of its texts and tags in ways of its own than the 1 KiB of them that "
            "are kept: saving writes the " + std::to_string(past) + " texts and tags past them, the first \"" + first +
                "\", as most of the file spells them (their quotes, their character references).",
            opened);
  tcDocument doc;
  tcProperties* props = doc.GetProperties();
  ASSERT_NE(nullptr, props);
  props->SetString(L"/TMX", kInterchangeSpellingsCutProperty, tSpellingsCutDetails(form));
  EXPECT_EQ("Warning: the " + std::to_string(past) + " texts and tags the file spelt in ways of its own past the "
            "first 1 KiB of them were written as most of the file spells them (their quotes, their character "
            "references), the first \"" + first + "\".",
            tToUTF8(tSpellingsCutSaveText(doc, L"/TMX")));
  EXPECT_EQ(L"", tSpellingsCutSaveText(doc, L"/TMX")) << "said once";
  // A document kept before the count was ("1").
  props->SetString(L"/TMX", kInterchangeSpellingsCutProperty, L"1");
  EXPECT_NE(std::wstring::npos, tSpellingsCutSaveText(doc, L"/TMX").find(L"past the first 8 MiB of them were written"));
}

// XLIFF units whose white space is preserved (xml:space="preserve" on the
// unit, as a tool writes it for its segments' sake), laid out on lines:
// the white space between a unit's elements is its layout, not its text.
// A target deleted goes with its line, a target or a note added is laid
// out as its siblings, a target's own white space stays; saved back, the
// file is the one read with that change, line for line, and
// translate-toolkit reads the same units.
TEST_F(InterchangeFidelity, APreservedUnitsLayoutIsNoTextOfIts) {
  const std::string xlf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
      "<file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\"><body>\n"
      "<trans-unit id=\"1\" xml:space=\"preserve\">\n  <source>Open  now</source>\n  <target> Offen </target>\n"
      "</trans-unit>\n"
      "<trans-unit id=\"2\" xml:space=\"preserve\">\n\t<source>Save</source>\n</trans-unit>\n"
      "<trans-unit id=\"3\">\n  <source>Exit</source>\n  <target>Ende</target>\n</trans-unit>\n"
      "</body></file>\n</xliff>\n";
  const auto add = [](const wchar_t* id, const wchar_t* element, const wchar_t* text) -> tDocumentEdit {
    return [=](tcDocument& d) {
      tcNode* tu = UnitWithId(d.GetDocumentRoot(), L"trans-unit", id);
      ASSERT_NE(nullptr, tu);
      tu->AddChildOrdered(NewElement(d, element, text));
      tNodeModified(&d, tu, true, true);
    };
  };
  const struct {
    const char* label;
    tDocumentEdit edit;
    const char* before;
    const char* after;
  } cases[] = {
      {"nothing", nullptr, "", ""},
      {"a target deleted", DeleteUnit(L"target", L""), "  <target> Offen </target>\n", ""},
      {"a target added", add(L"2", L"target", L"Sichern"), "\t<source>Save</source>\n",
       "\t<source>Save</source>\n\t<target>Sichern</target>\n"},
      {"a note added", add(L"1", L"note", L"a  note"), "  <target> Offen </target>\n",
       "  <target> Offen </target>\n  <note>a  note</note>\n"},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = run.dir.file("preserved.xlf");
    testsupport::WriteFile(path, xlf);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(tKind::XLIFF, path));
    tcNode* unit = UnitWithId(doc->GetDocumentRoot(), L"trans-unit", L"1");
    ASSERT_NE(nullptr, unit);
    for (const tcNode* n : unit->GetChildren()) EXPECT_FALSE(n->IsClass(NODE_TEXTNODE)) << "the unit holds no text";
    if (c.edit) ASSERT_NO_FATAL_FAILURE(c.edit(*doc));
    const std::string saved = SaveClean("preserved-saved.xlf");
    const std::string expected = *c.before ? Replaced(xlf, c.before, c.after) : xlf;
    EXPECT_EQ("", LinesApart(expected, testsupport::ReadFile(saved)));
    const std::string want = run.dir.file("preserved-want.xlf");
    testsupport::WriteFile(want, expected);
    ExpectSameUnits(tKind::XLIFF, want, saved, true);
    if (ttk)
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines("xliff", want), testsupport::TranslateToolkitUnitLines("xliff", saved));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A DTD at hand, an internal subset or a file beside the document, names an
// inline code in a content model and declares no element of it: the code
// takes what the file gives it (its text, its attributes, its children) as a
// code no DTD names does. Saved back, the file comes out unit by unit as it
// went in, each code's text with it, and translate-toolkit reads the same
// units.
TEST_F(InterchangeFidelity, ACodeTheDTDNamesWithoutDeclaringItKeepsWhatTheFileGivesIt) {
  const std::string tbxDTD =
      "<!ELEMENT martif (martifHeader, text)>\n"
      "<!ATTLIST martif type CDATA #REQUIRED xml:lang CDATA #IMPLIED>\n"
      "<!ELEMENT martifHeader (fileDesc)>\n<!ELEMENT fileDesc (sourceDesc)>\n<!ELEMENT sourceDesc (p)>\n"
      "<!ELEMENT p (#PCDATA)>\n<!ELEMENT text (body)>\n<!ELEMENT body (termEntry+)>\n"
      "<!ELEMENT termEntry (descrip*, langSet+)>\n<!ATTLIST termEntry id ID #IMPLIED>\n"
      "<!ELEMENT descrip (#PCDATA|bpt|ept|ph)*>\n<!ATTLIST descrip type CDATA #REQUIRED>\n"
      "<!ELEMENT langSet (tig+)>\n<!ATTLIST langSet xml:lang CDATA #REQUIRED>\n"
      "<!ELEMENT tig (term, termNote*)>\n<!ELEMENT term (#PCDATA)>\n"
      "<!ELEMENT termNote (#PCDATA|bpt|ept|ph)*>\n<!ATTLIST termNote type CDATA #REQUIRED>\n";
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE martif SYSTEM \"@DTD@\"@SUBSET@>\n"
      "<martif type=\"TBX\" xml:lang=\"en-US\">\n"
      "<martifHeader><fileDesc><sourceDesc><p>From a termbase</p></sourceDesc></fileDesc></martifHeader>\n"
      "<text><body>\n"
      "<termEntry id=\"c1\"><descrip type=\"definition\">Press <bpt i=\"1\">{\\b </bpt>Release<ept i=\"1\">}</ept> "
      "to open <ph x=\"2\">\\tab</ph>.</descrip>\n"
      "<langSet xml:lang=\"en-US\"><tig><term>release</term><termNote type=\"usage\">say <bpt i=\"3\">{\\i </bpt>"
      "it<ept i=\"3\">}</ept></termNote></tig></langSet></termEntry>\n"
      "</body></text>\n</martif>\n";
  const std::string tbxOneDecl = "<!ELEMENT descrip (#PCDATA|bpt|ept|ph)*>\n";
  const std::string tmxDTD =
      "<!ELEMENT tmx (header, body)>\n<!ATTLIST tmx version CDATA #REQUIRED>\n<!ELEMENT header EMPTY>\n"
      "<!ATTLIST header creationtool CDATA #REQUIRED creationtoolversion CDATA #REQUIRED datatype CDATA #REQUIRED "
      "segtype CDATA #REQUIRED adminlang CDATA #REQUIRED srclang CDATA #REQUIRED o-tmf CDATA #REQUIRED>\n"
      "<!ELEMENT body (tu*)>\n<!ELEMENT tu (tuv+)>\n<!ATTLIST tu tuid CDATA #IMPLIED>\n"
      "<!ELEMENT tuv (seg)>\n<!ATTLIST tuv xml:lang CDATA #REQUIRED>\n"
      "<!ELEMENT seg (#PCDATA|bpt|ept|ph)*>\n";
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE tmx SYSTEM \"@DTD@\"@SUBSET@>\n"
      "<tmx version=\"1.4\">\n"
      "<header creationtool=\"TM tool\" creationtoolversion=\"9.1\" datatype=\"rtf\" segtype=\"sentence\" "
      "adminlang=\"en-US\" srclang=\"en-US\" o-tmf=\"TW4Win 2.0 Format\"/>\n"
      "<body>\n"
      "<tu tuid=\"1\">\n"
      "<tuv xml:lang=\"en-US\"><seg>Press <bpt i=\"1\">{\\b </bpt>Release<ept i=\"1\">}</ept> to open "
      "<ph x=\"2\">&lt;a href=\"<sub>the link</sub>\"&gt;</ph>.</seg></tuv>\n"
      "<tuv xml:lang=\"de-DE\"><seg>Dr\xC3\xBC" "cken Sie <bpt i=\"1\">{\\b </bpt>Freigabe<ept i=\"1\">}</ept>.</seg></tuv>\n"
      "</tu>\n"
      "</body>\n</tmx>\n";
  const std::string xlfDTD =
      "<!ELEMENT xliff (file)>\n<!ATTLIST xliff version CDATA #REQUIRED xmlns CDATA #IMPLIED>\n"
      "<!ELEMENT file (body)>\n"
      "<!ATTLIST file original CDATA #REQUIRED source-language CDATA #REQUIRED target-language CDATA #IMPLIED "
      "datatype CDATA #REQUIRED>\n"
      "<!ELEMENT body (trans-unit*)>\n<!ELEMENT trans-unit (source, target?)>\n<!ATTLIST trans-unit id CDATA #REQUIRED>\n"
      "<!ELEMENT source (#PCDATA|g|x|bpt|ept|ph)*>\n<!ELEMENT target (#PCDATA|g|x|bpt|ept|ph)*>\n";
  const std::string xlf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE xliff SYSTEM \"@DTD@\"@SUBSET@>\n"
      "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
      "<file original=\"ui.rc\" source-language=\"en-US\" target-language=\"de-DE\" datatype=\"winres\">\n"
      "<body>\n"
      "<trans-unit id=\"1\">\n"
      "<source>Press <g id=\"1\"><x id=\"2\"/>Release</g> <bpt id=\"3\">&lt;b&gt;</bpt>now<ept id=\"3\">&lt;/b&gt;</ept></source>\n"
      "<target>Dr\xC3\xBC" "cken Sie <g id=\"1\"><x id=\"2\"/>Freigabe</g> <bpt id=\"3\">&lt;b&gt;</bpt>jetzt<ept id=\"3\">&lt;/b&gt;</ept></target>\n"
      "</trans-unit>\n"
      "</body>\n</file>\n</xliff>\n";
  const struct {
    const char* label;
    tKind kind;
    const std::string& xml;
    const std::string& dtd;
    bool beside;  // the DTD a file beside the document, else its internal subset
    std::vector<const char*> codes;  // as the saved file must hold them
  } cases[] = {
      {"TBX, internal subset", tKind::TBX, tbx, tbxDTD, false,
       {"<bpt i=\"1\">{\\b </bpt>", "<ept i=\"1\">}</ept>", "<ph x=\"2\">\\tab</ph>", "<bpt i=\"3\">{\\i </bpt>"}},
      {"TBX, a DTD file beside it", tKind::TBX, tbx, tbxDTD, true,
       {"<bpt i=\"1\">{\\b </bpt>", "<ept i=\"1\">}</ept>", "<ph x=\"2\">\\tab</ph>", "<bpt i=\"3\">{\\i </bpt>"}},
      {"TBX, an internal subset of one declaration", tKind::TBX, tbx, tbxOneDecl, false,
       {"<bpt i=\"1\">{\\b </bpt>", "<ept i=\"1\">}</ept>", "<ph x=\"2\">\\tab</ph>"}},
      {"TMX, internal subset", tKind::TMX, tmx, tmxDTD, false,
       {"<bpt i=\"1\">{\\b </bpt>", "<ept i=\"1\">}</ept>", "<ph x=\"2\">&lt;a href=\"<sub>the link</sub>\"&gt;</ph>"}},
      {"TMX, a DTD file beside it", tKind::TMX, tmx, tmxDTD, true,
       {"<bpt i=\"1\">{\\b </bpt>", "<ept i=\"1\">}</ept>", "<ph x=\"2\">&lt;a href=\"<sub>the link</sub>\"&gt;</ph>"}},
      {"XLIFF 1.2, internal subset", tKind::XLIFF, xlf, xlfDTD, false,
       {"<g id=\"1\"><x id=\"2\"/>Release</g>", "<bpt id=\"3\">&lt;b&gt;</bpt>", "<ept id=\"3\">&lt;/b&gt;</ept>"}},
      {"XLIFF 1.2, a DTD file beside it", tKind::XLIFF, xlf, xlfDTD, true,
       {"<g id=\"1\"><x id=\"2\"/>Release</g>", "<bpt id=\"3\">&lt;b&gt;</bpt>", "<ept id=\"3\">&lt;/b&gt;</ept>"}},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ext = c.kind == tKind::TBX ? ".tbx" : c.kind == tKind::TMX ? ".tmx" : ".xlf";
    const std::string stem = "named-codes" + std::to_string(++n);
    std::string text = Replaced(c.xml, "@DTD@", c.beside ? stem + ".dtd" : "not-at-hand.dtd");
    text = Replaced(text, "@SUBSET@", c.beside ? "" : " [\n" + c.dtd + "]");
    if (c.beside) testsupport::WriteFile(run.dir.file(stem + ".dtd"), c.dtd);
    const std::string in = run.dir.file(stem + ext);
    testsupport::WriteFile(in, text);
    ASSERT_NO_FATAL_FAILURE(OpenWhole(c.kind, in));
    if (c.beside) EXPECT_EQ(run.ErrorText(), "") << "the DTD beside the file is read";
    const std::string saved = SaveClean(stem + "-saved" + ext);
    const std::string out = testsupport::ReadFile(saved);
    for (const char* code : c.codes) EXPECT_NE(std::string::npos, out.find(code)) << code << "\n" << out;
    ExpectSameUnits(c.kind, in, saved, true);
    const char* reader = c.kind == tKind::TBX ? "tbx" : c.kind == tKind::TMX ? "tmx" : "xliff";
    if (ttk) EXPECT_EQ(testsupport::TranslateToolkitUnitLines(reader, in), testsupport::TranslateToolkitUnitLines(reader, saved));
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

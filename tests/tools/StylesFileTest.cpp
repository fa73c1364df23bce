// The styles text file: the blocks written, line feeds in style texts, the
// three ways a block is loaded, names the structure lacks, the order lines
// and a round trip of every style property.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "ToolsFixture.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "tools/StylesFile.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/loc/Localisation.h"

namespace {

// The helpers all work on one Styles.txt in a temporary folder: Save writes it from style sets,
// Write from a literal text, and Load reads it back into the document. Each call of Save or Write
// replaces what was there.
class StylesFileTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(0);
    // The document's own sets are gone by now, so this one is set 0, the one a load updates in
    // place.
    first = new tcStyles(L"Default");
    doc.AddStyleSet(first);
    tCreateDefaultStyles(&doc, first);
  }
  std::string Save(const std::vector<const tcStyles*>& sets) {
    FILE* f = fopen(dir.file("Styles.txt").c_str(), "w");
    for (const tcStyles* s : sets) tSaveStyleSet(f, s, &doc);
    // A set writes only its own block; the closing "$" is the caller's, once after the last set.
    // The file must be closed before it is read, or buffered text could be missing.
    fputs("$\n", f);
    fclose(f);
    return Read();
  }
  std::string Read() {
    std::ifstream in(dir.file("Styles.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // can be loaded at once.
  void Write(const std::string& text) { std::ofstream(dir.file("Styles.txt")) << text; }
  bool Load() { return tLoadStyles(&doc, tFromUTF8(dir.file("Styles.txt"))); }
  tcStyle* LemmaStyle(tcStyles* set) { return set->FindElementStyle(lemma->GetID()); }
  size_t Count(const std::string& text, const std::string& line) {
    size_t n = 0;
    // The search moves on by one character, not by the length of the match, so matches sharing a
    // line feed both count: "\n$\n$\n" holds "\n$\n" twice.
    for (size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) ++n;
    return n;
  }

  testsupport::TempDir dir;
  tcStyles* first = nullptr;
};

TEST_F(StylesFileTest, TwoSetsGiveTwoBlocksAndOneTerminator) {
  tcStyles* print = tCloneStyleSet(first, L"Print");
  doc.AddStyleSet(print);
  // A style takes one line of the file, so the line feed in its text has to be written as a marker
  // and turned back on loading.
  LemmaStyle(first)->sBeforeI = L"a\nb";
  const std::string text = Save({first, print});
  EXPECT_EQ(text.rfind("$STYLES\n[Default]\n", 0), 0u);
  EXPECT_EQ(Count(text, "$STYLES\n"), 2u);
  EXPECT_EQ(Count(text, "$ORDER\n"), 2u);
  EXPECT_EQ(Count(text, "\n$\n"), 1u);
  EXPECT_EQ(text.substr(text.size() - 2), "$\n");
  EXPECT_LT(text.find("\n[Default]\n"), text.find("\n[Print]\n"));
  EXPECT_NE(text.find("\n4,0,Lemma,"), std::string::npos) << text;
  EXPECT_NE(text.find("%%__newline__%%"), std::string::npos);
  EXPECT_NE(text.find("Attribute,\"Lemma\",\"LemmaSign\",1\n"), std::string::npos);

  // Back in: the line feed returns, every property of every style too.
  std::vector<std::wstring> before;
  // Taken before the two changes below, so that the comparison after the load shows the file's
  // values and not the changed ones.
  for (int i = 0; i < first->GetNumStyles(); ++i) before.push_back(first->GetStyle(i)->GetStyleAsCSVString());
  LemmaStyle(first)->sBeforeI = L"changed";
  LemmaStyle(first)->sColourF = L"123456";
  ASSERT_TRUE(Load());
  EXPECT_EQ(LemmaStyle(first)->sBeforeI, L"a\nb");
  for (int i = 0; i < first->GetNumStyles(); ++i) EXPECT_EQ(first->GetStyle(i)->GetStyleAsCSVString(), before[i]) << i;
  EXPECT_TRUE(doc.IsDirty());
}

TEST_F(StylesFileTest, BlocksUpdateReplaceOrAddSets) {
  tcStyles* print = tCloneStyleSet(first, L"Print");
  doc.AddStyleSet(print);
  // Set on Print alone, so that its absence after the load shows the set was rebuilt from the
  // first one and not updated.
  LemmaStyle(print)->sAfterO = L"print only";
  LemmaStyle(first)->sBeforeO = L"<";
  // The style is put into text while it still holds "<". The value is cleared again before the
  // load, so a "<" found afterwards can only come from the file.
  const std::string csv = tToUTF8(tEscapeCSVString(LemmaStyle(first)->GetStyleAsCSVString()));
  // The line for Nowhere names no known element and is passed over without failing the load. The
  // block for New has no style lines and still makes a set.
  Write("$STYLES\n[Default]\n4,0,Lemma," + csv + "\n0,0,Nowhere,x\n$STYLES\n[Print]\n9,9,Lemma|LemmaSign," + csv +
        "\n$STYLES\n[New]\n$\n[Ignored]\n");
  LemmaStyle(first)->sBeforeO = L"";
  ASSERT_TRUE(Load());
  ASSERT_EQ(doc.GetNumStyleSets(), 3);
  // The first set in place; the Print set a fresh copy of it with the file's
  // style; the new name a copy; nothing after "$".
  EXPECT_EQ(doc.GetStyleSet(0), first);
  EXPECT_EQ(LemmaStyle(first)->sBeforeO, L"<");
  // Fetched anew, because the load put another set in the place of the one print points to.
  tcStyles* newPrint = doc.GetStyleSet(1);
  EXPECT_EQ(newPrint->GetName(), L"Print");
  EXPECT_EQ(LemmaStyle(newPrint)->sAfterO, L"");
  EXPECT_EQ(newPrint->FindAttributeStyle(lemma->GetID(), lemmaSign->GetID())->sBeforeO, L"<");
  EXPECT_EQ(doc.GetStyleSet(2)->GetName(), L"New");
}

TEST_F(StylesFileTest, OrderLinesSetVisibilityAndMoveToTheEnd) {
  tcOrder& order = first->GetOrder();
  tcElementOrderItems* items = order.GetOrderElement(lemma->GetID());
  ASSERT_NE(items, nullptr);
  ASSERT_GE(items->GetNumOrderItems(), 3);
  // Each valid line moves its item to the end, so LemmaSign goes last and Sense then goes behind
  // it, leaving them at n - 2 and n - 1. The unknown child Nothing is skipped, and so is the line
  // with a fifth field; had that one counted, LemmaSign would be last again.
  Write("$STYLES\n[Default]\n$ORDER\nAttribute,\"Lemma\",\"LemmaSign\",0\nElement,\"Lemma\",\"Sense\",1\n"
        "Element,\"Lemma\",\"Nothing\",0\nAttribute,\"Lemma\",\"LemmaSign\",0,extra\n$\n");
  ASSERT_TRUE(Load());
  const int n = items->GetNumOrderItems();
  EXPECT_EQ(items->FindIndexAttribute(lemmaSign->GetID()), n - 2);
  EXPECT_FALSE(items->GetOrderItem(n - 2)->IsVisible());
  EXPECT_EQ(items->FindIndexElement(sense->GetID()), n - 1);
}

TEST_F(StylesFileTest, MissingFileChangesNothingAndEmptyDocumentGetsADefaultSet) {
  EXPECT_FALSE(tLoadStyles(&doc, tFromUTF8(dir.file("none.txt"))));
  // With no set left there is nothing to copy for Other, so the load first makes a default set,
  // which becomes set 0.
  doc.DeleteStyleSet(0);
  Write("$STYLES\n[Other]\n$\n");
  ASSERT_TRUE(Load());
  ASSERT_EQ(doc.GetNumStyleSets(), 2);
  EXPECT_NE(LemmaStyle(doc.GetStyleSet(0)), nullptr);
  EXPECT_EQ(doc.GetStyleSet(1)->GetName(), L"Other");
}

// Tools > Save styles writes the chosen file whole or not at all: a save
// that fails (past the file-size limit, or into a folder that is not
// there) is told, and a file it would replace stays as it was.
TEST_F(StylesFileTest, AFailedSaveIsToldAndLeavesTheOldFile) {
  Write("old");
  const struct {
    const char* what;
    std::string path;
    uint64_t limit;  // 0: none
    bool open;       // a document open in this program
  } cases[] = {
      {"the write fails", dir.file("Styles.txt"), 8, false},
      {"no such folder", dir.file("missing/Styles.txt"), 0, false},
      {"a document open here", dir.file("Styles.txt"), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Warnings().clear();
    services->files->answers = {tFromUTF8(c.path)};
    // Declared inside the loop, so the lock is released before the next case and before the saves
    // further down.
    tcDocumentLock here;
    if (c.open) ASSERT_TRUE(here.Acquire(tFromUTF8(c.path)));
    {
      // The limit lives only in this inner block, so it is lifted before the checks run. Its 8
      // bytes are used up by "$STYLES" and its line feed, so the write fails after the first line.
      std::unique_ptr<testsupport::FileSizeLimit> limit;
      if (c.limit) limit.reset(new testsupport::FileSizeLimit(c.limit));
      Tool_SaveStyles(&doc);
    }
    EXPECT_EQ(Read(), "old");
    std::wstring said = L"The styles could not be saved to " + tFromUTF8(c.path);
    if (c.open)
      said += L": The file " + tFromUTF8(c.path) +
              L" is a document open in this program. It can't be replaced by this file: choose another name.";
    bool told = false;
    // Only the known part of the warning is searched for, as the reason that may follow it depends
    // on the failure.
    for (const std::wstring& w : Warnings())
      if (w.find(said) != std::wstring::npos) told = true;
    EXPECT_TRUE(told) << tToUTF8(said);
  }
  {
    // In the chosen catalogue's words.
    const testsupport::tcScopedTranslation localised("STYLES_NOT_SAVED", L"Stile nicht gespeichert in %ls (%ls)");
    Warnings().clear();
    const std::string missing = dir.file("missing/Styles.txt");
    services->files->answers = {tFromUTF8(missing)};
    Tool_SaveStyles(&doc);
    // The text stops at the opening bracket, since what follows is the reason for the failure.
    const std::wstring said = L"Stile nicht gespeichert in " + tFromUTF8(missing) + L" (";
    EXPECT_EQ(1, std::count_if(Warnings().begin(), Warnings().end(),
                               [&](const std::wstring& w) { return w.find(said) != std::wstring::npos; }))
        << tToUTF8(said);
  }
  // The same path that was refused before now takes the save, as neither limit nor lock is left.
  services->files->answers = {tFromUTF8(dir.file("Styles.txt"))};
  Tool_SaveStyles(&doc);
  EXPECT_EQ(Read().rfind("$STYLES\n[Default]\n", 0), 0u);
}

// A styles file replaced that has another name (a hard link) leaves that
// name the old file, and the user is told.
TEST_F(StylesFileTest, AFileWithAnotherNameIsToldOf) {
  Write("old");
  // Both names lead to one file. The save puts a new file under the chosen name instead of writing
  // into the old one, so the other name keeps "old".
  ASSERT_EQ(::link(dir.file("Styles.txt").c_str(), dir.file("other name").c_str()), 0);
  Warnings().clear();
  services->files->answers = {tFromUTF8(dir.file("Styles.txt"))};
  Tool_SaveStyles(&doc);
  EXPECT_EQ(testsupport::ReadFile(dir.file("other name")), "old");
  EXPECT_EQ(Read().rfind("$STYLES\n", 0), 0u);
  const std::wstring notice = tHardLinksLeftNotice(tFromUTF8(dir.file("Styles.txt")), 1);
  int told = 0;
  // Each match adds one, so a notice given twice would fail the check as well as a missing one.
  for (const std::wstring& w : Warnings()) told += w.find(notice) != std::wstring::npos;
  EXPECT_EQ(told, 1);
}

}  // namespace

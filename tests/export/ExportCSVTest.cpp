#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "common/Reporters.h"
#include "ExportFixture.h"
#include "export/ExportCSV.h"
#include "export/ExportCommon.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

// The section's CSV, as the window the export runs from names it.
std::string ExportSection(tcDocument& doc, int section, SExportOptions options) {
  testsupport::TempDir dir;
  std::string path = dir.file("out.csv");
  options.nSection = section;
  tcExporterCSV io;
  io.AttachDoc(&doc);
  EXPECT_EQ(io.OpenDatasource(L"ignored"), 1);
  int rc = io.ExportDictionary(tFromUTF8(path), options, nullptr);
  io.DetachDoc();
  EXPECT_EQ(rc, 0);
  return testsupport::ReadFile(path);
}

TEST(CSVExport, FieldsAreQuotedForCommasQuotesLineBreaksAndEdgeBlanks) {
  struct {
    std::wstring text;
    std::string field;
  } cases[] = {
      {L"plain", "plain"},
      {L"a, b", "\"a, b\""},
      {L"say \"hi\", now", "\"say \"\"hi\"\", now\""},
      {L"say \"hi\"", "\"say \"\"hi\"\"\""},
      // Line breaks are quoted too, so a reader keeps the row together.
      {L"line\nbreak", "\"line\nbreak\""},
      {L"\n", "\"\n\""},
      {L"cr\rlf", "\"cr\rlf\""},
      // Blanks and tabs at an edge are quoted: readers trim bare fields.
      {L" edge ", "\" edge \""},
      {L"tab\t", "\"tab\t\""},
      {L"in side", "in side"},
      {L"caf\u00E9 \u4E2D", "caf\xC3\xA9 \xE4\xB8\xAD"},
      {L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tCSVField(c.text), c.field) << tToUTF8(c.text);
}

TEST(CSVExport, CurrentSectionRowsWithEmptyFieldsAndNoStyleTexts) {
  tsTermbaseFixture f;
  f.Add(f.en, L"bank", L"noun", L"a financial institution, or a river side", L"see \"Bank\"");
  f.Add(f.en, L"asset", nullptr, L"something owned");
  // A value that is there but renders empty is an empty field in its
  // place: here a part of speech whose list item was removed afterwards.
  f.pos->GetList()->AddListItem(L"gone");
  f.Add(f.en, L"zero", L"gone", L"d");
  f.pos->GetList()->RemoveListItem(f.pos->GetList()->GetItemID(f.pos->GetList()->GetNumItems() - 1));
  f.Add(f.de, L"Bank", L"noun", L"Geldinstitut");

  SExportOptions o;
  o.bIncludeIncomplete = true;
  // No header row; the definition's style texts " (" and ")" are no fields.
  EXPECT_EQ(ExportSection(f.doc, 0, o),
            "asset,something owned\n"
            "bank,noun,\"a financial institution, or a river side\",\"see \"\"Bank\"\"\"\n"
            "zero,,d\n");
  EXPECT_EQ(ExportSection(f.doc, 1, o), "Bank,noun,Geldinstitut\n");

  // The main window shows another document, its second section selected:
  // the export writes the section its own window names.
  tsTermbaseFixture shown(L"Shown");
  tApp()->AppSetDoc(&shown.doc);
  tApp()->aSections.resize(2);
  tApp()->aSections[1].pLanguage = shown.de;
  tApp()->SetSelectedSection(1);
  EXPECT_EQ(ExportSection(f.doc, 0, o).substr(0, 6), "asset,");
  EXPECT_EQ(ExportSection(f.doc, 5, o).substr(0, 6), "asset,") << "a section the document lacks: the first";
  tApp()->AppSetDoc(nullptr);
}

// A small styled termbase, row by row: the entry line and each sense are
// paragraphs; a sense's gloss, code and note are its fields, its text node
// one more; a group's separators and the styles' texts are no fields.
TEST(CSVExport, RowsAreParagraphsOfTheFormattedOutput) {
  tsTermbaseFixture f;
  tcDTD* d = f.doc.GetDTD();
  tcElement* sense = d->AddElement(L"Sense");
  sense->AddAttribute(L"Gloss");
  sense->AddAttribute(L"Code");
  sense->AddAttribute(L"Note");
  f.lemma->AddChildElement(sense);
  sense->SetAllowPCDATA(true);
  const int32_t S = (int32_t)sense->GetID();
  tcStyleElement* ss = new tcStyleElement(S);
  ss->bParagraph = true;
  ss->sBeforeG = L"[";
  ss->sBetween = L"; ";
  ss->sAfterG = L"]";
  f.set->AddStyle(ss);
  tcOrder& order = f.set->GetOrder();
  order.AddElementOrderChild((int32_t)f.lemma->GetID(), S);
  for (const wchar_t* name : {L"Gloss", L"Code", L"Note"})
    order.AddElementOrderAttribute(S, (int32_t)sense->FindAttributeByName(name)->GetID());
  order.AddElementOrderPCDATA(S, true);

  auto addSense = [&](tcEntry* e, const wchar_t* gloss, const wchar_t* code, const wchar_t* note, const wchar_t* text) {
    tcNode* n = f.doc.AllocateElement(sense);
    if (gloss) n->SetAttributeSByName(L"Gloss", gloss);
    if (code) n->SetAttributeSByName(L"Code", code);
    if (note) n->SetAttributeSByName(L"Note", note);
    if (text) n->AddChildLast(f.doc.AllocateTextNodeWithValue(text));
    e->AddChildLast(n);
  };
  tcEntry* bank = f.Add(f.en, L"bank", L"noun", L"institution");
  addSense(bank, L"money", L"", L"=formal", L"a place for money");
  addSense(bank, L"river", nullptr, nullptr, L"the edge, of a river");
  // A part of speech whose list item was removed afterwards: there, but empty.
  f.pos->GetList()->AddListItem(L"gone");
  tcEntry* bond = f.Add(f.en, L"bond", L"gone");
  f.pos->GetList()->RemoveListItem(f.pos->GetList()->GetItemID(f.pos->GetList()->GetNumItems() - 1));
  addSense(bond, L"tie", L"x1", L"%bstrong%B", nullptr);
  f.Add(f.de, L"Bank", L"noun");

  SExportOptions o;
  o.bIncludeIncomplete = true;
  const std::vector<std::string> expected = {
      "bank,noun,institution",
      "money,'=formal,a place for money",  // an empty value is no value: no field
      "river,\"the edge, of a river\"",
      "bond,",
      "tie,x1,strong",
  };
  std::string want;
  for (const std::string& row : expected) want += row + "\n";
  const std::string got = ExportSection(f.doc, 0, o);
  std::vector<std::string> rows;
  for (size_t at = 0, nl; (nl = got.find('\n', at)) != std::string::npos; at = nl + 1) rows.push_back(got.substr(at, nl - at));
  ASSERT_EQ(rows.size(), expected.size()) << got;
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
  EXPECT_EQ(got, want);
}

TEST(CSVExport, FormulaCellsAreGuardedAndTextIsPlain) {
  tsTermbaseFixture f;
  f.Add(f.en, L"=1+2", nullptr, L"-5%% off", L"@home%nnext line");
  f.Add(f.en, L"'=quoted", nullptr, L"+plus");
  SExportOptions o;
  EXPECT_EQ(ExportSection(f.doc, 0, o),
            "''=quoted,'+plus\n"
            "'=1+2,'-5% off,\"'@home\nnext line\"\n");
  o.bCSVFormulaGuard = false;
  EXPECT_EQ(ExportSection(f.doc, 0, o), "'=quoted,+plus\n=1+2,-5% off,\"@home\nnext line\"\n");
  struct {
    const wchar_t* cell;
    const wchar_t* guarded;
  } cases[] = {{L"=SUM(A1)", L"'=SUM(A1)"}, {L"+1", L"'+1"},      {L"-", L"'-"},   {L"@x", L"'@x"},
               {L"'=x", L"''=x"},           {L"a=b", L"a=b"},     {L"'", L"'"},    {L"", L""},
               {L"'plain", L"'plain"},      {L" =x", L" =x"}};
  for (const auto& c : cases) {
    EXPECT_EQ(tCSVGuardFormula(c.cell), c.guarded) << tToUTF8(c.cell);
    EXPECT_EQ(tCSVUnguardFormula(c.guarded), c.cell) << tToUTF8(c.cell);
  }
}

// Plain text fields cannot carry inline styles: the export says how many
// texts lost theirs instead of dropping them without a word, in the
// interface's language (a translation's number where it puts it).
TEST(CSVExport, TextsWhoseStylesAreLeftOutAreCounted) {
  const struct {
    const wchar_t* definition;
    const wchar_t* note;
    const wchar_t* translation;  // null: the English catalogue alone
    const wchar_t* told;         // null: nothing
  } cases[] = {
      {L"plain", L"100%% sure%nnext", nullptr, nullptr},
      {L"%bbold%B and %iitalic%I", L"plain", nullptr, L"1 texts hold inline styles"},
      {L"%uunder%U", L"%kkeep%K", nullptr, L"2 texts hold inline styles"},
      {L"%bbold%B", L"%iitalic%I", L"<Auszeichnung verloren in %d Texten>", L"<Auszeichnung verloren in 2 Texten>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.definition));
    testsupport::tcScopedTranslation localised;
    if (c.translation) localised.Set("EXPORT_CSV_INLINE_STYLES_LOST", c.translation);
    tsTermbaseFixture f;
    f.Add(f.en, L"term", nullptr, c.definition, c.note);
    testsupport::TempDir dir;
    tApp()->SetSelectedSection(0);
    tcExporterCSV io;
    io.AttachDoc(&f.doc);
    EXPECT_EQ(io.ExportDictionary(tFromUTF8(dir.file("out.csv")), SExportOptions(), nullptr), 0);
    io.DetachDoc();
    tApp()->SetSelectedSection(-1);
    if (!c.told) {
      EXPECT_TRUE(io.GetSaveErrors().empty()) << tToUTF8(io.GetSaveErrors()[0]);
      continue;
    }
    ASSERT_EQ(io.GetSaveErrors().size(), 1u);
    EXPECT_NE(io.GetSaveErrors()[0].find(c.told), std::wstring::npos) << tToUTF8(io.GetSaveErrors()[0]);
  }
}

TEST(CSVExport, DataOptionsPickEntriesAndFields) {
  tsTermbaseFixture f;
  f.Add(f.en, L"bank", L"noun", L"institution", L"n1");
  f.Add(f.en, L"bond", nullptr, L"debt");
  tcEntry* draft = f.Add(f.en, L"bail", nullptr, L"draft");
  draft->SetAttributeSByID(8, L"1");
  f.Add(f.en, L"equity", nullptr, L"shares");

  SExportOptions o;
  o.bIncludeIncomplete = false;
  EXPECT_EQ(ExportSection(f.doc, 0, o), "bank,noun,institution,n1\nbond,debt\nequity,shares\n");
  o.bIncludeIncomplete = true;
  EXPECT_EQ(ExportSection(f.doc, 0, o), "bail,draft\nbank,noun,institution,n1\nbond,debt\nequity,shares\n");

  tcPrefixFilter filter(L"b");
  f.doc.SetFilter(0, &filter);
  o.bUseFilter = true;
  EXPECT_EQ(ExportSection(f.doc, 0, o), "bail,draft\nbank,noun,institution,n1\nbond,debt\n");
  o.bUseFilter = false;
  // The filter is applied only when asked.
  EXPECT_EQ(ExportSection(f.doc, 0, o), "bail,draft\nbank,noun,institution,n1\nbond,debt\nequity,shares\n");

  // Fields left out in the options dialog's field list.
  o.bUseFilter = true;
  o.apExclude = {f.pos, f.note};
  EXPECT_EQ(ExportSection(f.doc, 0, o), "bail,draft\nbank,institution\nbond,debt\n");
  f.doc.SetFilter(0, nullptr);
}

// An export over a file with another name (a hard link) writes the file
// at the name chosen, and says that the other name keeps the old one.
TEST(CSVExport, AFileWithAnotherNameIsWrittenAtItsNameAndTheUserIsTold) {
  tsTermbaseFixture f(L"");
  f.Add(f.en, L"bank");
  testsupport::TempDir dir;
  const std::string path = dir.file("out.csv"), other = dir.file("published.csv");
  testsupport::WriteFile(path, "an export of last week\n");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  tcExporterCSV io;
  io.AttachDoc(&f.doc);
  EXPECT_EQ(io.ExportDictionary(tFromUTF8(path), SExportOptions(), nullptr), 0);
  io.DetachDoc();
  EXPECT_EQ(io.GetSaveErrors(), std::vector<std::wstring>{tHardLinksLeftNotice(tFromUTF8(path), 1)});
  EXPECT_EQ(testsupport::ReadFile(other), "an export of last week\n");
  EXPECT_NE(testsupport::ReadFile(path).find("bank"), std::string::npos);
}

TEST(CSVExport, UnwritableFileFailsAndFileChoice) {
  tsTermbaseFixture f(L"");
  f.Add(f.en, L"bank");
  tcExporterCSV io;
  io.AttachDoc(&f.doc);
  EXPECT_EQ(io.ExportDictionary(L"/nonexistent-folder/x/out.csv", SExportOptions(), nullptr), -1);
  EXPECT_EQ(io.GetDatasource(), L"/nonexistent-folder/x/out.csv");
  io.DetachDoc();

  EXPECT_EQ(tExportCSVDefaultFileName(&f.doc, 0), L"(Unnamed) - English.csv");
  f.doc.GetDictionary()->SetName(L"Terms: a/b");
  EXPECT_EQ(tExportCSVDefaultFileName(&f.doc, 0), L"Terms_ a_b - English.csv");
  EXPECT_EQ(tExportCSVDefaultFileName(&f.doc, 5), L"Terms_ a_b - (Unnamed).csv");

  // The select function hands back the chosen path; a cancel chooses
  // nothing. The name it proposes is that of the document it is handed.
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, L'x');
  tcServiceDoubles services;
  EXPECT_FALSE(tSelectExportCSVFile(&f.doc, tMessagesReporter(), buffer.data()));
  services.files->answers = {L"/tmp/chosen.csv"};
  EXPECT_TRUE(tSelectExportCSVFile(nullptr, tMessagesReporter(), buffer.data()));
  EXPECT_EQ(std::wstring(buffer.data()), L"/tmp/chosen.csv");
  ASSERT_EQ(services.files->names.size(), 2u);
  EXPECT_EQ(services.files->names[0], L"Terms_ a_b - English.csv");
  EXPECT_EQ(services.files->names[1], L"(Unnamed) - (Unnamed).csv");  // no document
  EXPECT_NE(services.files->wildcards[1].find(L"(*.csv)|*.csv"), std::wstring::npos);
  // The section handed in (the window's the export runs from) names the
  // proposal; one the document lacks is its first.
  f.doc.GetDictionary()->AddLanguage(L"German");
  services.files->names.clear();
  EXPECT_FALSE(tSelectExportCSVSectionFile(&f.doc, 1, tMessagesReporter(), buffer.data()));
  EXPECT_FALSE(tSelectExportCSVSectionFile(&f.doc, 7, tMessagesReporter(), buffer.data()));
  ASSERT_EQ(services.files->names.size(), 2u);
  EXPECT_EQ(services.files->names[0], L"Terms_ a_b - German.csv");
  EXPECT_EQ(services.files->names[1], L"Terms_ a_b - English.csv");

  // Without a document the export fails and says so.
  tcExporterCSV none;
  testsupport::TempDir dir;
  EXPECT_EQ(none.ExportDictionary(tFromUTF8(dir.file("out.csv")), SExportOptions(), nullptr), -1);
  ASSERT_EQ(none.GetSaveErrors().size(), 1u);
  EXPECT_EQ(none.GetSaveErrors()[0], L"There is no document to export.");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

}  // namespace

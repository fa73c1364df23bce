// The term exports of a termbase read from a TBX file another tool wrote,
// beside a termbase made by File > New with the same terms, each also with
// a language added: each export writes every term and no language's code,
// and the multiple-columns page one column per language of each concept,
// with the terms of that language under its heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "export/ExportCSV.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/TermExports.h"
#include "frame/Termbase.h"
#include "import/TBXImporter.h"
#include "support/TestSupport.h"

namespace {

// The concepts of two-langsets.tbx: its second English language set adds
// "colour" to the first concept.
const std::vector<std::vector<std::pair<const wchar_t*, const wchar_t*>>> kTwoLangSetsConcepts = {
    {{L"en", L"color"}, {L"de", L"Farbe"}, {L"en", L"colour"}},
    {{L"en", L"center"}, {L"en", L"centre"}, {L"de", L"Zentrum"}}};

// The file opened as File > Open does.
void OpenTBX(tcDocument& doc, const std::string& file) {
  tcTBXImporter io;
  io.AttachDoc(&doc);
  io.OpenDatasource(tFromUTF8(file));
  int counter = 0;
  ASSERT_EQ(0, io.LoadDictionary(counter)) << file;
  io.DetachDoc();
}

// A termbase of File > New with languages named by their codes, holding
// the concepts (each headword its first term, as a new entry's is).
void MakeTermbase(tcDocument& doc) {
  tsTermbaseProperties p;
  p.m_sName = L"two-langsets";
  p.m_aLanguages = {{L"en", L"en"}, {L"de", L"de"}};
  for (tsTermbaseField& f : p.m_aFields) f.m_bSelected = f.m_bIsTerm;
  tBuildNewTermbase(&doc, p, L"Nomyra File/New");
  tcElement* concept = doc.GetDTD()->GetElementByID(4);
  for (const auto& c : kTwoLangSetsConcepts) {
    tcEntry* entry = static_cast<tcEntry*>(doc.AllocateElement(concept));
    for (const auto& t : c) {
      tcNode* node = doc.AllocateElement(doc.GetDTD()->FindElementByName(t.first));
      node->SetAttributeSByName(L"Term", t.second);
      entry->AddChildLast(node);
    }
    entry->SetLemmaSign(c[0].second);
    doc.GetSection(0)->InsertEntry(entry);
  }
}

std::string WrittenBy(tcExportFormatted* exporter, tcOutputGenerator* generator, tcDocument& doc,
                      const std::string& path) {
  std::unique_ptr<tcExportFormatted> x(exporter);
  std::unique_ptr<tcOutputGenerator> gen(generator);
  EXPECT_TRUE(x->Init(&doc, tFromUTF8(path), SExportOptions(), gen.get()));
  EXPECT_TRUE(x->Export(-1));
  EXPECT_TRUE(x->Done());
  return testsupport::ReadFile(path);
}

std::vector<std::string> Pieces(const std::string& text, char separator = '\n') {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    pieces.push_back(text.substr(start, end - start));
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

std::string WithoutTags(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html.compare(i, 4, "<br>") == 0) out += '|';
    if (html[i] == '<') inTag = true;
    if (!inTag) out += html[i];
    if (html[i] == '>') inTag = false;
  }
  while (!out.empty() && out.back() == '|') out.pop_back();
  return out;
}

// Each concept's table of the multiple-columns page as "heading=term|term"
// joined by "; ", sorted (the two documents sort their concepts each its
// own way). A cell keeps its terms alone (a term of the file has its
// notes beside it).
std::vector<std::string> ColumnTables(const std::string& html, const std::vector<std::string>& terms) {
  std::vector<std::string> tables;
  for (size_t at = html.find("<table class=\"TermColumns\""); at != std::string::npos;
       at = html.find("<table class=\"TermColumns\"", at + 1)) {
    const std::string table = html.substr(at, html.find("</table>", at) - at);
    std::vector<std::string> headings, cells;
    for (const auto& [open, close, into] : {std::make_tuple("<th", "</th>", &headings), std::make_tuple("<td", "</td>", &cells)})
      for (size_t p = table.find(open); p != std::string::npos; p = table.find(open, p + 1)) {
        const size_t start = table.find('>', p) + 1;
        std::string kept;
        for (const std::string& piece : Pieces(WithoutTags(table.substr(start, table.find(close, start) - start)), '|'))
          if (into == &headings || std::find(terms.begin(), terms.end(), piece) != terms.end())
            kept += (kept.empty() ? "" : "|") + piece;
        into->push_back(kept);
      }
    std::string row;
    for (size_t i = 0; i < std::max(headings.size(), cells.size()); ++i)
      row += (i ? "; " : "") + (i < headings.size() ? headings[i] : "?") + "=" + (i < cells.size() ? cells[i] : "?");
    tables.push_back(row);
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

}  // namespace

TEST(TermbaseExports, ATermbaseReadFromTBXExportsItsLanguagesAsOneMadeWithFileNew) {
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  testsupport::TempDir dir;
  const std::string file = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/two-langsets.tbx";

  tcDocument made, madeWithFrench, tbx, tbxWithFrench, older, olderWithFrench;
  MakeTermbase(made);
  MakeTermbase(madeWithFrench);
  for (tcDocument* doc : {&tbx, &tbxWithFrench, &older, &olderWithFrench}) {
    OpenTBX(*doc, file);
    // The file's languages are the termbase's term languages.
    std::vector<std::wstring> languages;
    for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_LANGUAGE))
      languages.push_back(doc->GetDTD()->GetElementByID(d.element_id)->GetName());
    EXPECT_EQ(languages, (std::vector<std::wstring>{L"en", L"de"}));
  }
  // A termbase an earlier version read from the file selected none.
  for (tcDocument* doc : {&older, &olderWithFrench}) {
    doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false)->aDesc.clear();
    doc->UpdateSpecialsBlock();
  }
  // French added as a language of the termbase beside those it has, with a
  // term in the first concept.
  for (tcDocument* doc : {&madeWithFrench, &tbxWithFrench, &olderWithFrench}) {
    tsTermbaseProperties french;
    french.m_aLanguages = {{L"fr", L"fr"}};
    for (tsTermbaseField& f : french.m_aFields) f.m_bSelected = f.m_bIsTerm;
    SetupTermbaseLanguages(doc, french);
    tcElement* fr = doc->GetDTD()->FindElementByName(L"fr");
    ASSERT_NE(fr, nullptr);
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i) {
      tcEntry* entry = doc->GetSection(0)->GetEntry(i);
      if (entry->GetLemmaSignL() != L"color") continue;
      // Each concept got an empty French term line.
      tcNode* term = entry->GetNthChildOfElementType(fr->GetID(), 0);
      ASSERT_NE(term, nullptr);
      term->SetAttributeSByName(L"Term", L"couleur");
    }
  }
  struct tsCase {
    const char* name;
    tcDocument* doc;
    std::vector<std::string> tables;  // of the multiple-columns page
    std::vector<std::string> terms;   // each written by every export of every term
  };
  const std::vector<std::string> terms = {"color", "colour", "Farbe", "center", "centre", "Zentrum"};
  std::vector<std::string> withFrench = terms;
  withFrench.push_back("couleur");
  const std::vector<tsCase> cases = {
      {"made by File > New", &made, {"en=center|centre; de=Zentrum", "en=color|colour; de=Farbe"}, terms},
      {"made by File > New, French added", &madeWithFrench,
       {"en=center|centre; de=Zentrum; fr=", "en=color|colour; de=Farbe; fr=couleur"}, withFrench},
      {"read from TBX", &tbx, {"en=center|centre; de=Zentrum", "en=color|colour; de=Farbe"}, terms},
      {"read from TBX, French added", &tbxWithFrench,
       {"en=center|centre; de=Zentrum; fr=", "en=color|colour; de=Farbe; fr=couleur"}, withFrench},
      {"read from TBX by an earlier version", &older,
       {"en=center|centre; de=Zentrum", "en=color|colour; de=Farbe"}, terms},
      {"read from TBX by an earlier version, French added", &olderWithFrench,
       {"en=center|centre; de=Zentrum; fr=", "en=color|colour; de=Farbe; fr=couleur"}, withFrench},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No language shows its code ("[fr]") before its term lines, the one
    // added no more than the file's.
    const auto NoLanguageCode = [](std::string out) {
      for (const char* code : {"[en]", "[de]", "[fr]"}) EXPECT_EQ(out.find(code), std::string::npos) << code << "\n" << out;
      return out;
    };
    const std::string page =
        NoLanguageCode(WrittenBy(new tcTermExport, new tcHTMLGenerator, *c.doc, dir.file("columns.html")));
    EXPECT_EQ(ColumnTables(page, c.terms), c.tables) << page;

    // The headwords and the index: each concept's first term; the other
    // exports: every term, once.
    const std::string hw = dir.file("headwords.txt"), index = dir.file("index.txt");
    EXPECT_TRUE(Export_LemmaSigns(c.doc, tFromUTF8(hw), -1, nullptr, nullptr));
    EXPECT_TRUE(Export_Index(c.doc, tFromUTF8(index), -1, nullptr, nullptr));
    std::vector<std::string> lines = Pieces(testsupport::ReadFile(hw));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"center", "color"}));
    const std::string indexText = testsupport::ReadFile(index);
    for (const char* headword : {"center\t", "color\t"}) EXPECT_NE(indexText.find(headword), std::string::npos) << indexText;

    const std::vector<std::pair<const char*, std::string>> outputs = {
        {"columns", page},
        {"termbase", NoLanguageCode(WrittenBy(new tcTermbaseExport(true, L" -> "), new tcHTMLGenerator, *c.doc,
                                           dir.file("t.html")))},
        {"text", NoLanguageCode(WrittenBy(new tcExportFormatted, new tcTextGenerator, *c.doc, dir.file("t.txt")))},
        {"HTML", NoLanguageCode(WrittenBy(new tcExportFormatted, new tcHTMLGenerator, *c.doc, dir.file("f.html")))},
        {"RTF", NoLanguageCode(WrittenBy(new tcExportFormatted, new tcRTFGenerator, *c.doc, dir.file("t.rtf")))},
        {"CSV", NoLanguageCode(tGenerateCSV(*c.doc, 0, SExportOptions()))}};
    for (const auto& [name, out] : outputs)
      for (const std::string& term : c.terms) {
        size_t n = 0;
        for (size_t at = out.find(">" + term + "<"); at != std::string::npos; at = out.find(">" + term + "<", at + 1)) ++n;
        if (std::string(name) == "RTF") {
          // A term is a word of the text: no letter on either side.
          n = 0;
          for (size_t at = out.find(term); at != std::string::npos; at = out.find(term, at + 1))
            n += !std::isalpha((unsigned char)out[at - 1]) && !std::isalpha((unsigned char)out[at + term.size()]);
        }
        if (std::string(name) == "text" || std::string(name) == "CSV") {
          n = 0;
          for (const std::string& line : Pieces(out))
            for (const std::string& field : Pieces(line, std::string(name) == "CSV" ? ',' : '\n')) n += field == term;
        }
        EXPECT_EQ(n, 1u) << name << ": " << term << "\n" << out;
      }
  }
  tSetPreferenceStore(nullptr);
}

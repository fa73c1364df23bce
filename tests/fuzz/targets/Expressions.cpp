// Fuzz targets of the text languages: filter expressions and parser rules.
// The input is UTF-8 text; parsed filters run over the rich test document,
// parsed rules are compiled and matched from every node of it.
#include "FuzzTarget.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/filter/Parser.h"
#include "tests/fendcore/io/IOFixture.h"

namespace {

tsRichDoc& ExpressionRich() {
  static tsRichDoc* doc = new tsRichDoc;
  return *doc;
}

std::vector<tcNode*> AllNodes() {
  std::vector<tcNode*> all;
  ExpressionRich().doc.GetDictionary()->GetAllDescendants(all);
  return all;
}

}  // namespace

NOMYRA_FUZZ_TARGET(FilterExpression) {
  const std::wstring text = tFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<tcFilter*> made;
  std::wstring error;
  if (tcFilter* f = tParseFilterExpression(text, &ExpressionRich().doc, made, &error)) {
    f->GetFilterString();
    for (tcNode* n : AllNodes()) f->Pass(n, nullptr);
  }
  for (tcFilter* f : made) delete f;
}
NOMYRA_FUZZ_SEEDS(FilterExpression) {
  return {"OR(\"[Element:Sense]\", NOT())", "AND(\"[Element:Sense]\", \"[Node ID:1]\")", "[Entry IDs:1,2]",
          "NOT(NOT(NOT(\"[Element:Lemma]\")))", "[Search:q:x]"};
}

NOMYRA_FUZZ_TARGET(ParserRules) {
  const std::wstring text = tFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
  tcFilterParser filter;
  std::vector<std::wstring> errors, log;
  tcParserRulesLoader loader;
  if (!loader.LoadRulesFromMultiLineString(text, &filter, &ExpressionRich().doc, errors, log)) return;
  if (!filter.GetParser()->PrepParseGraph(errors)) return;
  for (tcNode* n : AllNodes()) {
    tsParseMatchInfo info;
    filter.GetParser()->Parse(n, 0, L"root", info);
  }
}
NOMYRA_FUZZ_SEEDS(ParserRules) {
  return {"root=Sense,[Example]\n", "root=a|b\na=textnode:x,nil\nb=text-before:y,anynode\n",
          "# comment\nroot=\"x,y\",elem:Lemma\naction:root=mark,\"a,b\",c\n",
          "root=root\n", "root=attr-matchregex:POS=(a+)+b\n"};
}

// The program run with a script on its command line: the script walks the
// open document (application, document, sections, entries, nodes), prints
// to the log, changes the document and saves it under a new name; errors
// land in the log between the script's markers and the program still ends
// with exit code 0.
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "lua/ui/ScriptRoad.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// The log's "LUA print:" lines, in order.
std::vector<std::string> Printed(const std::string& log) {
  std::vector<std::string> out;
  const std::string mark = "LUA print: ";
  for (size_t p = log.find(mark); p != std::string::npos; p = log.find(mark, p + 1)) {
    size_t end = log.find('\n', p);
    out.push_back(log.substr(p + mark.size(), end - p - mark.size()));
  }
  return out;
}

}  // namespace

TEST(ScriptRoad, ScriptWalksRenamesAddsAndSavesTheDocument) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Terms.nomyra");
  ASSERT_FALSE(doc.empty());
  const std::string saved = road.File("Renamed.nomyra");
  auto run = [&](std::vector<std::string> args, std::string* log) { return road.Run(std::move(args), log); };

  // The English terms as the C++ side reads them.
  tcDocument sample;
  tBuildSampleTermbase(&sample);
  std::vector<std::string> terms;
  for (const std::wstring& line : tTermbaseConceptTerms(&sample)) {
    std::string first = tToUTF8(line.substr(0, line.find(L';')));
    terms.push_back(first.substr(first.find('=') + 1));
  }
  ASSERT_EQ(12u, terms.size());

  const std::string walk = road.File("walk.lua");
  WriteFile(walk,
            "local doc = tApp():GetCurrentDoc()\n"
            "assert(doc == g_pDoc and doc:GetNumSections() == 1)\n"
            "local sec = doc:GetSection(0)\n"
            "-- the position of the term among the attributes of a language node\n"
            "local first = sec:GetEntry(0):GetChild(0)\n"
            "local termAttr = nil\n"
            "for k = 0, first:GetNumAttributes() - 1 do\n"
            "  if first:GetAttributeSByIndex(k) == first:GetAttributeSByName('Term') then termAttr = first:GetAttrDesc(k) end\n"
            "end\n"
            "local concepts = {}\n"
            "for i = 0, sec:GetNumEntries() - 1 do concepts[#concepts + 1] = sec:GetEntry(i) end\n"
            "for _, e in ipairs(concepts) do\n"
            "  local term = e:GetChild(0)\n"
            "  print(term:GetAttributeSByName('Term'))\n"
            "  term:SetAttributeS(termAttr, term:GetAttributeS(termAttr) .. ' (checked)')\n"
            "end\n"
            "local entry = tolua.cast(doc:AllocateElementByID(first:GetParent():GetElementTypeID()), 'tcEntry')\n"
            "local english = doc:AllocateElementByName('English')\n"
            "english:SetAttributeS(termAttr, 'scripted term')\n"
            "entry:AddChildLast(english)\n"
            "sec:InsertEntry(entry)\n"
            "print('saved ' .. tostring(tApp():GetCurrentIO():SaveAs('" + saved + "') >= 0))\n");
  std::string log;
  ASSERT_EQ(0, run({doc, "--runluascript", walk}, &log));
  std::vector<std::string> printed = Printed(log);
  ASSERT_EQ(terms.size() + 1, printed.size()) << tcScriptRoad::ScriptSection(log, walk);
  for (size_t i = 0; i < terms.size(); ++i) EXPECT_EQ(terms[i], printed[i]);
  EXPECT_EQ("saved true", printed.back()) << tcScriptRoad::ScriptSection(log, walk);

  // A second run on the saved file finds the renamed and the added entry; a
  // failing script logs its error between the markers; without a document
  // the application has none.
  const std::string check = road.File("check.lua");
  WriteFile(check,
            "local sec = tApp():GetCurrentDoc():GetSection(0)\n"
            "local found = 0\n"
            "for i = 0, sec:GetNumEntries() - 1 do\n"
            "  local t = sec:GetEntry(i):GetChild(0):GetAttributeSByName('Term')\n"
            "  if t == 'termbase (checked)' or t == 'scripted term' then found = found + 1 end\n"
            "end\n"
            "print('found ' .. found .. ' of ' .. sec:GetNumEntries())\n");
  const std::string failing = road.File("failing.lua");
  WriteFile(failing, "local a = 1\nlocal b = 2\nlocal c = nil + a\n");
  ASSERT_EQ(0, run({saved, "--runluascript", check, "--runluascript", failing}, &log));
  printed = Printed(log);
  ASSERT_EQ(1u, printed.size()) << log;
  EXPECT_EQ("found 2 of 13", printed[0]);
  std::string failed = tcScriptRoad::ScriptSection(log, failing);
  EXPECT_NE(failed.find("failing.lua:3:"), std::string::npos) << failed;

  const std::string nodoc = road.File("nodoc.lua");
  WriteFile(nodoc, "print(tostring(tApp():GetCurrentDoc()))\n");
  ASSERT_EQ(0, run({"--runluascript", nodoc}, &log));
  printed = Printed(log);
  ASSERT_EQ(1u, printed.size());
  EXPECT_EQ("nil", printed[0]);
}

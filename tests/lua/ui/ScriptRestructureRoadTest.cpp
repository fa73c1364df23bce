// The program run with a restructuring script on its command line: the
// script puts a new element type between the entries and one of their child
// types, announces the structure change and saves; a second run finds every
// such child inside its new parent in the saved file.
#include <gtest/gtest.h>

#include "lua/ui/ScriptRoad.h"
#include "support/TestSupport.h"

using namespace testsupport;

// The first run reports how many children it wrapped and the name of their type, and the second
// counts them again in the saved file. Neither figure is fixed in the test: the count and name
// printed by the first script become the expected result and part of the second script.
TEST(ScriptRestructureRoad, NewParentsReachTheSavedFile) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Terms.nomyra");
  ASSERT_FALSE(doc.empty());
  const std::string saved = road.File("Wrapped.nomyra");

  const std::string change = road.File("wrap.lua");
  // The second call with the same names must return -1, so wrapping is not repeated on a document
  // that already has the new parent. math.tointeger makes the count print without a decimal part,
  // as the second script's integer counters do.
  WriteFile(change,
            "local doc = g_pDoc\n"
            "local first = doc:GetSection(0):GetEntry(0)\n"
            "local entryName = first:GetElementName()\n"
            "local child = first:GetChild(0):GetElementName()\n"
            "local n = tInsertParentBetweenEach(doc, entryName, 'Holder', child)\n"
            "assert(n > 0, 'nothing wrapped')\n"
            "assert(tInsertParentBetweenEach(doc, entryName, 'Holder', child) == -1, 'wrapped twice')\n"
            "tDTDStructureHasChanged(doc, true)\n"
            "print('wrapped ' .. math.tointeger(n) .. ' ' .. child)\n"
            "assert(tApp():GetCurrentIO():SaveAs('" + saved + "') >= 0, 'not saved')\n");
  std::string log;
  ASSERT_EQ(0, road.Run({doc, "--runluascript", change}, &log));
  std::string section = tcScriptRoad::ScriptSection(log, change);
  ASSERT_NE(std::string::npos, section.find("}end-script")) << log;
  EXPECT_EQ(std::string::npos, section.find("rror")) << section;
  const std::string wrapped = tcScriptRoad::PrintedAfter(section, "wrapped ");
  ASSERT_FALSE(wrapped.empty()) << section;
  // The text has the form "12 English": the count ends at the first space and the rest is the type
  // name, even if that has spaces of its own.
  const std::string child = wrapped.substr(wrapped.find(' ') + 1);

  const std::string check = road.File("check.lua");
  // A child is held only if its Holder has exactly one child of the right type; a Holder with two
  // would lower the count. Loose ones still sit directly under an entry.
  WriteFile(check,
            "local sec = g_pDoc:GetSection(0)\n"
            "local held, loose = 0, 0\n"
            "for i = 0, sec:GetNumEntries() - 1 do\n"
            "  local e = sec:GetEntry(i)\n"
            "  for k = 0, e:GetNumChildren() - 1 do\n"
            "    local c = e:GetChild(k)\n"
            "    if c:GetElementName() == 'Holder' and c:GetNumChildren() == 1\n"
            "       and c:GetChild(0):GetElementName() == '" + child + "' then held = held + 1 end\n"
            "    if c:GetElementName() == '" + child + "' then loose = loose + 1 end\n"
            "  end\n"
            "end\n"
            "print('wrapped ' .. held .. ' ' .. loose)\n");
  ASSERT_EQ(0, road.Run({saved, "--runluascript", check}, &log));
  section = tcScriptRoad::ScriptSection(log, check);
  // With "12 English" from the first run the second must print "12 0": the same number held and
  // none left loose.
  EXPECT_EQ(wrapped.substr(0, wrapped.find(' ')) + " 0", tcScriptRoad::PrintedAfter(section, "wrapped ")) << section;
}

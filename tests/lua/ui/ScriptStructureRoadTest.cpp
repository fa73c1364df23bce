// The program run with a structure-changing script on its command line: the
// script adds an attribute to every entry and renames an element type,
// following the editing protocol, announces the structure change and saves;
// a second run finds both in the saved file.
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"
#include "lua/ui/ScriptRoad.h"
#include "support/TestSupport.h"

using namespace testsupport;

// The first run changes every entry and one element type, then prints the type's old name. The
// second run counts the entries that carry the new attribute value and reads the type name of the
// first entry's first child, so one printed line proves both changes.
TEST(ScriptStructureRoad, AttributeAndRenamedTypeReachTheSavedFile) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Terms.nomyra");
  ASSERT_FALSE(doc.empty());
  const std::string saved = road.File("Changed.nomyra");
  auto run = [&](std::vector<std::string> args, std::string* log) { return road.Run(std::move(args), log); };

  const std::string change = road.File("change.lua");
  // The attribute is created before the loop because each entry is given a value for it, between
  // tRequestModify and tEntryHasChanged. The old type name is read before the rename, as the
  // element reports the new one afterwards. The second rename, to '1 bad', must return -1 and
  // leave the first in place, which the second run confirms by the name it finds.
  WriteFile(change,
            "local doc = g_pDoc\n"
            "local sec = doc:GetSection(0)\n"
            "local first = sec:GetEntry(0)\n"
            "local entryType = CheckElementExists(doc:GetDTD(), first:GetElementTypeID())\n"
            "local checked = tAddAttribute(doc, entryType, 'Checked', ATTR_CDATA, ATTRDEF_IMPLIED, '')\n"
            "assert(checked, 'no attribute')\n"
            "for i = 0, sec:GetNumEntries() - 1 do\n"
            "  local e = sec:GetEntry(i)\n"
            "  assert(tRequestModify(e, false), 'modification refused')\n"
            "  e:SetAttributeDisplayByString(checked, 'yes')\n"
            "  tEntryHasChanged(e)\n"
            "end\n"
            "tLemmaSignHasChanged(first)\n"
            "local old = first:GetChild(0):GetElementName()\n"
            "assert(tRenameElementType(doc, old, 'Renamed' .. old) == 0, 'rename refused')\n"
            "assert(tRenameElementType(doc, 'Renamed' .. old, '1 bad') == -1)\n"
            "tDTDStructureHasChanged(doc, true)\n"
            "print('renamed ' .. old)\n"
            "assert(tApp():GetCurrentIO():SaveAs('" + saved + "') >= 0, 'not saved')\n");
  std::string log;
  ASSERT_EQ(0, run({doc, "--runluascript", change}, &log));
  std::string section = tcScriptRoad::ScriptSection(log, change);
  ASSERT_NE(std::string::npos, section.find("}end-script")) << log;
  // A failed assert in the script does not change the exit code, so a refused modification or
  // rename has to be caught in the log text.
  EXPECT_EQ(std::string::npos, section.find("rror")) << section;
  // Only the old name is passed on; the expected new one is formed below with the same 'Renamed'
  // prefix the script uses.
  const std::string old = tcScriptRoad::PrintedAfter(section, "renamed ");
  ASSERT_FALSE(old.empty()) << section;

  const std::string check = road.File("check.lua");
  WriteFile(check,
            "local sec = g_pDoc:GetSection(0)\n"
            "local yes = 0\n"
            "for i = 0, sec:GetNumEntries() - 1 do\n"
            "  if sec:GetEntry(i):GetAttributeSByName('Checked') == 'yes' then yes = yes + 1 end\n"
            "end\n"
            "print('checked ' .. yes .. ' of ' .. sec:GetNumEntries() .. ' ' .. sec:GetEntry(0):GetChild(0):GetElementName())\n");
  ASSERT_EQ(0, run({saved, "--runluascript", check}, &log));
  section = tcScriptRoad::ScriptSection(log, check);
  // The sample has 12 entries, so an entry left without the value would give "11 of 12". If the
  // old name was English, the line ends in RenamedEnglish.
  EXPECT_NE(std::string::npos, section.find("LUA print: checked 12 of 12 Renamed" + old)) << section;
}

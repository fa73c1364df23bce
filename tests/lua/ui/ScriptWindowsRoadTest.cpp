// The program run with a script and no document: the script opens a copy of
// the sample through the main window, walks the section window's entry
// list, creates an entry, tags it, finds one by its text, marks one
// incomplete and saves under a new name (a Save As onto a file that is there
// is refused unless the script asks to replace it); a second run finds the
// new entry in the saved file.
#include <gtest/gtest.h>

#include "lua/ui/ScriptRoad.h"
#include "support/TestSupport.h"

using namespace testsupport;

TEST(ScriptWindowsRoad, ScriptOpensEditsAndSavesThroughTheWindows) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Copy.nomyra");
  ASSERT_FALSE(doc.empty());
  const std::string saved = road.File("Saved.nomyra");
  const std::string other = road.File("Other.nomyra");
  WriteFile(other, "a file of the user's");

  const std::string edit = road.File("edit.lua");
  WriteFile(edit,
            "local f = tFrameWindow()\n"
            "assert(f:GetSelectedSectionWindow() == nil)\n"
            "f:OpenDocument('" + doc + "', true)\n"
            "local w = f:GetSelectedSectionWindow()\n"
            "local n = w:GetNumLemmaListEntries()\n"
            "local rows = {}\n"
            "for i = 0, n - 1 do rows[#rows + 1] = w:GetEntryVal(i) assert(w:GetLemmaListEntry(i)) end\n"
            "print('rows ' .. #rows)\n"
            "assert(w:EntryNew('Scripted entry') == 'Scripted entry')\n"
            "local e = w:GetSelectedEntry()\n"
            "assert(e and w:GetNumLemmaListEntries() == n + 1, 'no new row')\n"
            "w:Tag(e)\n"
            "assert(w:IsTagged(e) and w:GetNumTagged() == 1)\n"
            "w:SelectBySearchString(rows[3])\n"
            "assert(w:GetSelectedEntry() ~= e and w:GetSelectedEntryTerm() == rows[3], 'not found: ' .. rows[3])\n"
            "local before = w:GetSelectedEntry():IsIncomplete()\n"
            "w:LemmaToggleIncomplete()\n"
            "assert(w:GetSelectedEntry():IsIncomplete() ~= before, 'incomplete flag unchanged')\n"
            "print('incomplete ' .. w:GetSelectedEntryTerm() .. '=' .. tostring(not before))\n"
            "local ran, why = pcall(f.DoSaveAs, f, '" + other + "')\n"
            "print('onto another ' .. tostring(ran) .. ' ' .. tostring(why):gsub('^.-refused: ', ''))\n"
            "local ok, name = f:DoSaveAs('" + saved + "')\n"
            "print('saved ' .. tostring(ok) .. ' ' .. tostring(name == '" + saved + "'))\n");
  std::string log;
  ASSERT_EQ(0, road.Run({"--runluascript", edit}, &log));
  const std::string section = tcScriptRoad::ScriptSection(log, edit);
  ASSERT_FALSE(section.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  EXPECT_EQ(std::string::npos, section.find("rror")) << section;
  EXPECT_EQ("12", tcScriptRoad::PrintedAfter(section, "rows ")) << section;
  const std::string incomplete = tcScriptRoad::PrintedAfter(section, "incomplete ");
  ASSERT_FALSE(incomplete.empty()) << section;
  EXPECT_EQ("true true", tcScriptRoad::PrintedAfter(section, "saved ")) << section;
  EXPECT_EQ("false the file " + other + " exists; it is replaced only when asked for (true as the replace argument)",
            tcScriptRoad::PrintedAfter(section, "onto another "))
      << section;
  EXPECT_EQ("a file of the user's", ReadFile(other));

  // The second run finds the new entry and the flag in the saved file.
  const std::string check = road.File("check.lua");
  const std::string term = incomplete.substr(0, incomplete.find('='));
  WriteFile(check,
            "local w = tFrameWindow():GetSelectedSectionWindow()\n"
            "print('rows ' .. math.floor(w:GetNumLemmaListEntries()))\n"
            "w:SelectBySearchString('Scripted entry')\n"
            "print('found ' .. w:GetSelectedEntryTerm())\n"
            "w:SelectBySearchString('" + term + "')\n"
            "print('flag ' .. tostring(w:GetSelectedEntry():IsIncomplete()))\n");
  ASSERT_EQ(0, road.Run({saved, "--runluascript", check}, &log));
  const std::string second = tcScriptRoad::ScriptSection(log, check);
  ASSERT_FALSE(second.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  EXPECT_EQ(std::string::npos, second.find("rror")) << second;
  EXPECT_EQ("13", tcScriptRoad::PrintedAfter(second, "rows ")) << second;
  EXPECT_EQ("Scripted entry", tcScriptRoad::PrintedAfter(second, "found ")) << second;
  EXPECT_EQ(incomplete.substr(incomplete.find('=') + 1), tcScriptRoad::PrintedAfter(second, "flag ")) << second;
}

// A termbase read from a TBX file: a script's Save As of a Nomyra file onto
// that .tbx would put another kind of file in its place, so it is refused
// unless the script asks to replace it, and the TBX stays as it was; the
// Save As under a new name writes the Nomyra file.
TEST(ScriptWindowsRoad, ASaveAsInAnotherFormatOntoTheDocumentsOwnFileIsAskedFor) {
  tcScriptRoad road;
  const std::string tbx = road.File("Pumps.tbx");
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n"
      "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>pump</term></tig></langSet>"
      "<langSet xml:lang=\"de\"><tig><term>Pumpe</term></tig></langSet></termEntry>\n"
      "</body></text></martif>\n";
  WriteFile(tbx, original);
  const std::string saved = road.File("Pumps.nomyra");
  const std::string script = road.File("saveas.lua");
  WriteFile(script,
            "local f = tFrameWindow()\n"
            "local ran, why = pcall(f.DoSaveAs, f, '" + tbx + "')\n"
            "print('onto its own tbx ' .. tostring(ran) .. ' ' .. tostring(why):gsub('^.-refused: ', ''))\n"
            "local ok, name = f:DoSaveAs('" + saved + "')\n"
            "print('saved ' .. tostring(ok) .. ' ' .. tostring(name == '" + saved + "'))\n");
  std::string log;
  ASSERT_EQ(0, road.Run({tbx, "--runluascript", script}, &log));
  const std::string section = tcScriptRoad::ScriptSection(log, script);
  ASSERT_FALSE(section.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  EXPECT_EQ("false the file " + tbx + " exists; it is replaced only when asked for (true as the replace argument)",
            tcScriptRoad::PrintedAfter(section, "onto its own tbx "))
      << section;
  EXPECT_EQ(original, ReadFile(tbx)) << "the TBX was replaced";
  EXPECT_EQ("true true", tcScriptRoad::PrintedAfter(section, "saved ")) << section;
  EXPECT_EQ(0u, ReadFile(saved).find("ZVDICT2")) << "not a Nomyra file";
}

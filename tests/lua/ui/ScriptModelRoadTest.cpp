// The program run with a script on its command line that works through the
// document-model classes: it adds an attribute definition and a
// cross-reference type to the structure, makes a style bold, writes a
// property and links two entries, announces the changes and saves; a second
// run finds all of them in the saved file.
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"
#include "lua/ui/ScriptRoad.h"
#include "support/TestSupport.h"

using namespace testsupport;

// Both runs share one temporary home but each gets a data folder of its own, and what passes
// between them is the saved file and the style name. The first script's log section shows whether
// it got to its end, and the name it printed there is built into the second script. That script
// joins its five findings into one printed line, so a single comparison at the end covers them
// all.
TEST(ScriptModelRoad, StructureStylePropertyAndReferenceReachTheSavedFile) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Terms.nomyra");
  ASSERT_FALSE(doc.empty());
  const std::string saved = road.File("Changed.nomyra");
  auto run = [&](std::vector<std::string> args, std::string* log) { return road.Run(std::move(args), log); };

  const std::string change = road.File("change.lua");
  // tRequestModify has to come before the first entry is touched and tEntryHasChanged after it;
  // structure, style and properties each have an announcement of their own. SaveAs comes last so
  // that the file can hold every change. The loop stops at the first element type that has a
  // style, and style and styled are declared outside it because they are used after the break.
  WriteFile(change,
            "local doc = tApp():GetCurrentDoc()\n"
            "local dtd = doc:GetDTD()\n"
            "local sec = doc:GetSection(0)\n"
            "local first, second = sec:GetEntry(0), sec:GetEntry(1)\n"
            "local entryType = dtd:GetElementByID(first:GetElementTypeID())\n"
            "-- an attribute definition made by the script\n"
            "local at = tcAttribute:new(entryType)\n"
            "at:SetName('Reviewer')\n"
            "entryType:AddAttribute(at)\n"
            "-- a cross-reference element type and a reference type\n"
            "local see = tcElement:new(dtd)\n"
            "see:SetName('SeeAlso')\n"
            "see:SetClass(NODE_REFERENCES)\n"
            "dtd:AddElement(see)\n"
            "entryType:AddChildElement(see, CHILD_ZEROORMORE, 0)\n"
            "local rt = dtd:AddNewRefType('compare')\n"
            "tDTDStructureHasChanged(doc, true)\n"
            "-- a style made bold\n"
            "local styles = doc:GetCurrentStyles()\n"
            "local style, styled\n"
            "for i = 0, dtd:GetNumElements() - 1 do\n"
            "  style = styles:FindElementStyle(dtd:GetElement(i))\n"
            "  if style then styled = dtd:GetElement(i):GetName() break end\n"
            "end\n"
            "assert(style, 'no element style')\n"
            "style:SetBold(STYLE_ON)\n"
            "tStyleChanged(doc, style, true)\n"
            "-- a property\n"
            "local props = doc:GetProperties()\n"
            "props:AddProperty(tTYPE_STRING, '/Script', 'Reviewed', '', 'set by a script')\n"
            "props:SetString('/Script', 'Reviewed', 'by script')\n"
            "doc:PropertiesModified()\n"
            "-- a cross-reference from the first entry to the second\n"
            "assert(tRequestModify(first, false), 'modification refused')\n"
            "local node = tolua.cast(doc:AllocateElement(see), 'tcReferences')\n"
            "assert(node, 'no references node')\n"
            "first:AddChildLast(node)\n"
            "node:AddRefEntry(second, rt)\n"
            "tEntryHasChanged(first)\n"
            "print('styled ' .. styled)\n"
            "assert(tApp():GetCurrentIO():SaveAs('" + saved + "') >= 0, 'not saved')\n");
  std::string log;
  ASSERT_EQ(0, run({doc, "--runluascript", change}, &log));
  std::string section = tcScriptRoad::ScriptSection(log, change);
  // ScriptSection gives an empty string when the end marker is absent, so the message shows the
  // whole log instead.
  ASSERT_NE(std::string::npos, section.find("}end-script")) << log;
  // The program ends with exit code 0 even when a script fails, so the log has to tell. The
  // shortened word matches both "Error" and "error", which means the script must not print either
  // itself.
  EXPECT_EQ(std::string::npos, section.find("rror")) << section;
  const std::string styled = tcScriptRoad::PrintedAfter(section, "styled ");
  ASSERT_FALSE(styled.empty()) << section;

  const std::string check = road.File("check.lua");
  // A lost property reads as 'none' and a reference to another entry as 'dangles', so the printed
  // line names the part that failed.
  WriteFile(check,
            "local doc = g_pDoc\n"
            "local dtd = doc:GetDTD()\n"
            "local sec = doc:GetSection(0)\n"
            "local first = sec:GetEntry(0)\n"
            "local entryType = dtd:GetElementByID(first:GetElementTypeID())\n"
            "local r = {}\n"
            "r[#r + 1] = tostring(entryType:FindAttributeByName('Reviewer') ~= nil)\n"
            "r[#r + 1] = doc:GetCurrentStyles():FindElementStyleByName('" + styled + "'):GetBold()\n"
            "r[#r + 1] = doc:GetProperties():GetString('/Script', 'Reviewed', 'none')\n"
            "local see = dtd:FindElementByName('SeeAlso')\n"
            "local node = tolua.cast(first:GetNthChildOfElementType(see:GetID(), 0), 'tcReferences')\n"
            "r[#r + 1] = node:GetRefEntry(0):GetLemmaSign() == sec:GetEntry(1):GetLemmaSign() and 'resolves' or 'dangles'\n"
            "r[#r + 1] = dtd:GetCrossRefTypeByID(node:GetRefType(0)):GetName()\n"
            "print('found ' .. table.concat(r, ' '))\n");
  ASSERT_EQ(0, run({saved, "--runluascript", check}, &log));
  section = tcScriptRoad::ScriptSection(log, check);
  // In order: the attribute exists (true), the style's bold value is 1, the property reads "by
  // script", the reference leads to the second entry (resolves) and its type is named compare. A
  // script that stops early prints no such line and fails here too.
  EXPECT_NE(std::string::npos, section.find("LUA print: found true 1 by script resolves compare")) << section;
}

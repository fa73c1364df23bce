// The program run with a structure-changing script on its command line: the
// script adds an attribute to every entry and renames an element type,
// following the editing protocol, announces the structure change and saves;
// a second run finds both in the saved file.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "fendcore/base/Text.h"
#include "frame/SampleTermbase.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

std::string ScriptSection(const std::string& log, const std::string& script) {
  size_t a = log.find("ArgLuaExec:" + script + "{");
  size_t b = a == std::string::npos ? a : log.find("}end-script", a);
  return b == std::string::npos ? std::string() : log.substr(a, b - a + 11);
}

}  // namespace

TEST(ScriptStructureRoad, AttributeAndRenamedTypeReachTheSavedFile) {
  TempDir home;
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  const std::string doc = home.file("Terms.nomyra");
  const std::string saved = home.file("Changed.nomyra");
  ASSERT_TRUE(wxCopyFile(wxString(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra"))), wxString(doc)));
  const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  int runs = 0;
  auto run = [&](std::vector<std::string> args, std::string* log) {
    const std::string data = home.file("data" + std::to_string(++runs));
    ScopedEnv env("NOMYRA_USER_DATA_DIR", data);
    args.insert(args.begin(), {exe, "--nouserinteraction", "--autoexit"});
    int rc = RunProgram(args, 120);
    *log = ReadFile(data + "/Log64.txt");
    return rc;
  };

  const std::string change = home.file("change.lua");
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
  std::string section = ScriptSection(log, change);
  ASSERT_NE(std::string::npos, section.find("}end-script")) << log;
  EXPECT_EQ(std::string::npos, section.find("rror")) << section;
  const size_t p = section.find("LUA print: renamed ");
  ASSERT_NE(std::string::npos, p) << section;
  const std::string old = section.substr(p + 19, section.find('\n', p) - p - 19);

  const std::string check = home.file("check.lua");
  WriteFile(check,
            "local sec = g_pDoc:GetSection(0)\n"
            "local yes = 0\n"
            "for i = 0, sec:GetNumEntries() - 1 do\n"
            "  if sec:GetEntry(i):GetAttributeSByName('Checked') == 'yes' then yes = yes + 1 end\n"
            "end\n"
            "print('checked ' .. yes .. ' of ' .. sec:GetNumEntries() .. ' ' .. sec:GetEntry(0):GetChild(0):GetElementName())\n");
  ASSERT_EQ(0, run({saved, "--runluascript", check}, &log));
  section = ScriptSection(log, check);
  EXPECT_NE(std::string::npos, section.find("LUA print: checked 12 of 12.0 Renamed" + old)) << section;
}

// The window methods of the script API that do what a registered command
// does: each goes through the command's registry (its needs, rule, rights
// and usage line apply once), or is listed here with why it calls the
// window's operation itself. A method added that calls such an operation
// around its command, or a listed one that no longer does, fails here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// The window operations that a registered command's handler runs (itself or
// through the function the handler calls), with the command and the source
// that declares it.
struct tsHandlerOperation {
  const char* call;  // as a method's body names it after "self->"
  const char* command;
  const char* declaredIn;
};
const tsHandlerOperation kHandlerOperations[] = {
    {"Documents().TryCloseCurrentDocument(", "file.close", "frame/ui/DocumentPart.cpp"},
    {"Documents().CloseApplication(", "file.exit", "frame/ui/FrameCommands.cpp"},
    {"Documents().OpenDocument(", "file.open", "frame/ui/MenusPart.cpp"},
    {"ToolWindows().CloseOpenDialogs(", "window.close_dialogs", "frame/ui/ToolWindowsPart.cpp"},
    {"Documents().SaveAs(", "file.save_as", "frame/ui/DocumentPart.cpp"},
    {"Documents().DoSaveAs(", "file.save_as", "frame/ui/DocumentPart.cpp"},
    {"Documents().Save(", "file.save", "frame/ui/DocumentPart.cpp"},
    {"Tags().SelectNextTagged(", "edit.next_tagged", "frame/ui/FrameCommands.cpp"},
    {"Tags().InvertTagged(", "edit.tag.tag_currentsection_inverttags", "frame/ui/MenusPart.cpp"},
    {"Tags().ClearAllTags(", "edit.tag.tag_currentsection_clearalltags", "frame/ui/MenusPart.cpp"},
    {"Tags().TagRangeToSelectedEntry(", "edit.tag.tag_currentsection_tagrange", "frame/ui/MenusPart.cpp"},
    {"Filters().FilterTagged(", "edit.tag.tag_currentsection_filtertagged", "frame/ui/MenusPart.cpp"},
    {"Filters().ApplyFilter(", "section.filter.apply", "section/ui/SectionFilter.cpp"},
    {"Filters().UnapplyFilterIfAny(", "section.filter.unapply", "section/ui/SectionFilter.cpp"},
    {"Filters().DoResetFilter(", "section.filter.reset", "section/ui/SectionFilter.cpp"},
    {"Filters().SelectNextFilterMatch(", "edit.next_filter_match", "frame/ui/FrameCommands.cpp"},
    {"Tree().ToggleTreeView(", "view.tree", "frame/ui/FrameCommands.cpp"},
    {"EntryEdit().EntryNew(", "entry.new", "frame/ui/FrameCommands.cpp"},
    {"EntryEdit().EntryDelete(", "entry.delete", "frame/ui/FrameCommands.cpp"},
    {"EntryEdit().EntryDeleteByID(", "entry.delete", "frame/ui/FrameCommands.cpp"},
    {"EntryEdit().EntryDuplicate(", "entry.duplicate", "frame/ui/FrameCommands.cpp"},
};

// The methods that call such an operation themselves, and why the command
// is not their road. They share the command's function (no second copy of
// its work); what they skip is only the command's greying rule or its
// choice by a menu's place.
const std::map<std::string, const char*> kOwnRoads = {
    {"SelectNextTagged",
     "answers whether a tagged entry was selected; Edit > Next tagged tells the user in a box when none is tagged "
     "and answers nothing. Both call CTagsPart::SelectNextTagged"},
    {"InvertTagged", "the command is greyed without listed rows, where the method does nothing and answers nothing; "
                     "both call CTagsPart::InvertTagged"},
    {"ClearAllTags", "as InvertTagged: CTagsPart::ClearAllTags"},
    {"TagRangeToSelectedEntry", "as InvertTagged: CTagsPart::TagRangeToSelectedEntry"},
    {"FilterTagged", "as InvertTagged: CFilterPart::FilterTagged"},
    {"ApplyFilter", "the pane's Apply: CFilterPart::ApplyFilter, which the command calls; no rule, no right"},
    {"UnapplyFilterIfAny",
     "the pane's Unapply is greyed when the list is not filtered, where the method does nothing; both call "
     "CFilterPart::UnapplyFilterIfAny"},
    {"DoResetFilter", "the pane's Reset: CFilterPart::DoResetFilter, which the command calls; no rule, no right"},
    {"SelectNextFilterMatch", "takes the filter to follow and the direction; the command follows the window's own "
                              "filter forwards. Both call CFilterPart::SelectNextFilterMatch"},
    {"ToggleTreeView", "the window's own tree; View > Tree flips it in every window of the main window"},
};

// Each method of the window classes' declarations with its body.
std::vector<std::pair<std::string, std::string>> DeclaredMethods(const char* file) {
  std::istringstream decl(testsupport::ReadFile(std::string(NOMYRA_SOURCE_DIR "/") + file));
  std::vector<std::pair<std::string, std::string>> out;
  bool inClass = false;
  for (std::string line; std::getline(decl, line);) {
    if (line.rfind("class ", 0) == 0) {
      inClass = true;
      continue;
    }
    if (line.rfind("functions ", 0) == 0) inClass = false;
    if (!inClass || line.empty() || line[0] == '#' || line.find('|') == std::string::npos) continue;
    const std::string head = line.substr(0, line.find('|'));
    out.emplace_back(head.substr(0, head.find(' ')), line);
  }
  return out;
}

TEST(ScriptCommandRoutes, AWindowMethodThatIsACommandGoesThroughItOrSaysWhyNot) {
  // The table is what the sources declare: each command is declared where
  // it says, and its handler's operation is named there or in what it calls.
  for (const tsHandlerOperation& op : kHandlerOperations) {
    SCOPED_TRACE(op.call);
    const std::string source = testsupport::ReadFile(std::string(NOMYRA_SOURCE_DIR "/") + op.declaredIn);
    EXPECT_NE(std::string::npos, source.find(std::string("\"") + op.command + "\"")) << op.command << " in " << op.declaredIn;
  }
  std::set<std::string> ownRoadsSeen;
  for (const char* file : {"lua/ui/decl/frame.decl", "lua/ui/decl/section.decl"}) {
    const auto methods = DeclaredMethods(file);
    ASSERT_FALSE(methods.empty()) << file;
    for (const auto& [name, line] : methods) {
      for (const tsHandlerOperation& op : kHandlerOperations) {
        if (line.find(std::string("self->") + op.call) == std::string::npos) continue;
        if (kOwnRoads.count(name)) {
          ownRoadsSeen.insert(name);
          continue;
        }
        ADD_FAILURE() << file << ": " << name << " calls " << op.call << " around the command " << op.command
                      << "; run the command through the registry, or list why not:\n  " << line;
      }
    }
  }
  for (const auto& [name, why] : kOwnRoads)
    EXPECT_TRUE(ownRoadsSeen.count(name)) << name << " is listed but no longer calls a command's operation itself ("
                                          << why << ")";
}

}  // namespace

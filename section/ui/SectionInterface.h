#pragma once
// The command interfaces of one section window: the window's and its
// preview's. Pages' command lists name them by their handles; each method
// is a section command's (tcCommandDeclarations::ObjectMethod), run on this
// window. A method of no command answers false. GUI thread only.
#include <string>
#include <vector>

#include "common/CommandInterface.h"
#include "section/ui/SectionPart.h"

class CSection;
class tiReporter;

// The interfaces' names in the declarations.
extern const char* const kSectionInterface;  // "section"
extern const char* const kPreviewInterface;  // "preview"

class tcInterfaceSection : public tcCommandInterface {
 public:
  explicit tcInterfaceSection(CSection* window);
  // The method names the window's interface answers.
  static const std::vector<std::string>& GetMethodNames();
};

// The preview's command interface of one section window: each method is the
// preview-area command of its name.
class tcInterfaceSectionPreview : public tcCommandInterface {
 public:
  explicit tcInterfaceSectionPreview(CSection* window);
  static const std::vector<std::string>& GetMethodNames();
};

// Declares the preview-area command "preview_area.<method>", run on the
// part of type P of the window the command runs on (tDeclarePartCommand):
// the section toolbar's tool, the page's "COMMAND/preview_area/<method>"
// link and the preview interface's method of that name run it. The
// declaration goes on (its usage line, popup...).
template <typename P>
tcCommandDeclarations& tDeclarePreviewAreaCommand(tcCommandDeclarations& d, const std::string& method, void (*run)(P&)) {
  tDeclarePartCommand<P>(d, "preview_area." + method, false, [run](P& p, const tsCommandContext&, int) { run(p); });
  return d.ObjectMethod(kPreviewInterface, method);
}

// Declares the window's commands that only its interface's methods name
// (the others name their methods where they are declared).
void tDeclareSectionInterfaceCommands(tcCommandDeclarations& d);

// What the interface's methods of more than one step do; the window's
// registry commands (SectionMenus.cpp) run the same calls.
// Tags the range to the selected entry, then quick-filters the tagged ones.
void tSectionTagRangeAndFilterTagged(CSection& window);
// Loads every entry of the window's section (nothing for a window of no
// section).
void tSectionLoadAllOfSection(CSection& window);
// Flips the preview's node highlights off or on in every section window.
void tToggleNoPreviewHighlights();
// Checks out the selected entry, if any, for a user who may edit entries
// (a check-out holds it for his edits); one who may not is told through
// the reporter, and nothing is checked out.
void tSectionCheckoutSelectedEntry(CSection& window, tiReporter& reporter);
// What a user who may not edit the window's entries is told of a check-out
// (tEntryEditRefusal: of his rights; in a TMX, XLIFF or XML document, read
// only whoever works in it, that it is); empty where he may.
std::wstring tSectionCheckoutRefusal(CSection& window);
// A local snapshot of the selected entry, if any.
void tSectionCreateSnapshotNow(CSection& window);
// The settings page of group as a modal dialog; nothing without a user to
// answer it.
void tSectionShowSettings(CSection& window, const wchar_t* group);

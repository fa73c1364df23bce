#pragma once
// A part of a section window: one piece of the window (the search pane, the
// filter builder, ...) with its own state, commands and events. The window
// (CSection) owns its parts and lays them out; a part reaches the document,
// the selection and the other parts through the window's public interface
// only (host.Search(), host.GetDocument(), ...), never through its members.
#include <functional>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"

class CSection;
class wxBitmap;

// A picture of the window's controls: the PNG file under the data folder's
// relative path; an invalid bitmap when the file is missing or unreadable.
wxBitmap tSectionImage(const std::wstring& relative);

// The section windows' commands in the command registry. A part adds its
// kind of commands when it is made and removes them when it goes: the
// commands go in with the first window and leave with the last, so each has
// one name and one id for every window. A command runs on
// tSectionCommandTarget(). (SectionCommandsPart.cpp)
void tAddSectionCommands(const void* part, const std::string& kind, std::vector<tsCommand> commands);
void tRemoveSectionCommands(const void* part, const std::string& kind);
bool tIsSectionCommand(const tsCommand& command);
// The window a section command runs on: the one whose pop-up menu, toolbar
// or key chose it, else the selected section window; null for none.
CSection* tSectionCommandTarget();
// While it lives, section commands run on (and ask their enabled checks of)
// the window: the one whose menu is built or chose the command.
class tcSectionChoosingScope {
 public:
  explicit tcSectionChoosingScope(CSection* window);
  ~tcSectionChoosingScope();
  tcSectionChoosingScope(const tcSectionChoosingScope&) = delete;
  tcSectionChoosingScope& operator=(const tcSectionChoosingScope&) = delete;

 private:
  CSection* m_pBefore;
};
// A section command that runs on tSectionCommandTarget(): enabled while
// there is one and, with needsEntry, while that window has a selected
// entry.
tsCommand tSectionCommand(const char* name, bool needsEntry, std::function<void(CSection&, int)> fn);

class CSectionPart {
 public:
  explicit CSectionPart(CSection& host) : m_Host(host) {}
  virtual ~CSectionPart() = default;
  CSectionPart(const CSectionPart&) = delete;
  CSectionPart& operator=(const CSectionPart&) = delete;

 protected:
  CSection& Host() const { return m_Host; }

 private:
  CSection& m_Host;
};

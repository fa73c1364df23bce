#pragma once
// A part of a section window: one piece of the window (the search pane, the
// filter builder, ...) with its own state, controls, commands and events.
// The window (CSection) owns its parts and lays them out; every part follows
// the window's one model (tcSectionModel, section/SectionModel.h): it draws
// what it shows from the model, subscribes to the model's notices and to the
// document's events it cares about, and changes what the window shows
// through the model. A part offers intents ("select the row", "show the
// page") and never hands out its controls or its state.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/misc/Signal.h"

class CSection;
class tcEvent;
class tcSectionModel;
class wxBitmap;
class wxWindow;

// A picture of the window's controls: the PNG file under the data folder's
// relative path; an invalid bitmap when the file is missing or unreadable.
wxBitmap tSectionImage(const std::wstring& relative);

// The section windows' commands in the command registry. A part adds its
// kind of commands when it is made and removes them when it goes: the
// commands go in with the first window (declare is called then) and leave
// with the last, so each has one name and one id for every window. A
// command runs on tSectionCommandTarget(). (SectionRegistry.cpp)
void tAddSectionCommands(const void* part, const std::string& kind,
                         const std::function<void(tcCommandDeclarations& declare)>& declare);
void tRemoveSectionCommands(const void* part, const std::string& kind);
bool tIsSectionCommand(const tsCommand& command);
// The window a section command runs on, of the registry's context now: the
// window whose pop-up menu, toolbar, key, page or interface chose it (or
// whose entry tree's), else the host window's selected section window;
// null for none. For what asks the registry from outside a command (the
// tests); a handler or a rule takes the window of what it is handed.
CSection* tSectionCommandTarget();
// The window a section command's handler acts on, of the context it is
// handed (tSectionWindowOf): the window of the context's target (the
// window, or the window of the entry tree that chose it); for a target part
// of no document window, the host's section window; null for none (no
// host, or a host without a section window): the command does nothing
// there and never falls back on another window.
CSection* tSectionCommandTarget(const tsCommandContext& context);
// The same window of the state a section command's enabled check or
// refusal is handed: a rule asks it, never the registry's context now.
CSection* tSectionCommandTarget(const tsCommandState& state);
// While it lives, section commands run on (and ask their enabled checks of)
// the window: the one whose menu is built or chose the command (the
// registry's target, tcCommandRegistry::tcTargetScope).
class tcSectionChoosingScope {
 public:
  explicit tcSectionChoosingScope(CSection* window);
  ~tcSectionChoosingScope();
  tcSectionChoosingScope(const tcSectionChoosingScope&) = delete;
  tcSectionChoosingScope& operator=(const tcSectionChoosingScope&) = delete;

 private:
  tcCommandRegistry::tcTargetScope m_Scope;
};
// While it lives, the scripts the window starts outside a command (its
// search script, its custom toolbar row, its page's click and link
// scripts) run for it (tcScriptWindowScope) and on its document
// (tcScriptDocumentScope), whichever main window opened a document last.
class tcSectionScriptScope {
 public:
  explicit tcSectionScriptScope(CSection& window);
  ~tcSectionScriptScope();
  tcSectionScriptScope(const tcSectionScriptScope&) = delete;
  tcSectionScriptScope& operator=(const tcSectionScriptScope&) = delete;

 private:
  tcScriptWindowScope m_Scope;
  tcScriptDocumentScope m_Document;
};
// Declares a section command whose handler is handed its window (of its
// context, tSectionCommandTarget(context)) and the context: enabled while
// there is one and, with needsEntry, while that window has a selected
// entry. The declaration goes on (its label, shortcut, block...).
tcCommandDeclarations& tDeclareSectionCommand(tcCommandDeclarations& d, const std::string& name, bool needsEntry,
                                              std::function<void(CSection&, const tsCommandContext&, int)> fn);

class CSectionPart;

// The parts of a window, in the order they were made; the open section
// windows, in the window list's order. (SectionPart.cpp)
std::vector<CSectionPart*> tSectionWindowParts(CSection* window);
std::vector<CSection*> tSectionWindows();

// The part of type P of the window; null for none (or no window).
template <typename P>
P* tSectionPart(CSection* window) {
  if (!window) return nullptr;
  for (CSectionPart* part : tSectionWindowParts(window))
    if (P* p = dynamic_cast<P*>(part)) return p;
  return nullptr;
}

// The parts of type P of every open section window.
template <typename P>
std::vector<P*> tEverySectionPart() {
  std::vector<P*> out;
  for (CSection* window : tSectionWindows())
    if (P* p = tSectionPart<P>(window)) out.push_back(p);
  return out;
}

// Declares a section command that runs on the part of type P of the window
// the command runs on (tDeclareSectionCommand): the part that owns what the
// command does declares it beside its handler, fn(part, context, id).
template <typename P, typename F>
tcCommandDeclarations& tDeclarePartCommand(tcCommandDeclarations& d, const std::string& name, bool needsEntry, F fn) {
  return tDeclareSectionCommand(d, name, needsEntry, [fn](CSection& window, const tsCommandContext& context, int id) {
    if (P* part = tSectionPart<P>(&window)) fn(*part, context, id);
  });
}

class CSectionPart {
 public:
  explicit CSectionPart(CSection& host);
  virtual ~CSectionPart();
  CSectionPart(const CSectionPart&) = delete;
  CSectionPart& operator=(const CSectionPart&) = delete;

  // The window starts its parts' following of the document's events once
  // it is made, and stops it first when it goes.
  void StartFollowing();
  void StopFollowing();

 protected:
  CSection& Host() const { return m_Host; }
  // The window's model.
  tcSectionModel& Model() const;
  // The window as the parent of the part's dialogs and message boxes.
  wxWindow* Window() const;
  // The window as the target of the commands the part runs or offers.
  tiCommandTarget* CommandTarget() const;
  // The window is its main window's selected document window, whichever
  // main window's selection is the program's now.
  bool WindowSelected() const;
  // Keeps slot connected to the signal (of the model or the window) while
  // the part lives.
  template <typename... A, typename F>
  void Follow(tcSignal<A...>& signal, F slot) {
    const tSignalHandle handle = signal.Connect(std::move(slot));
    m_Disconnects.push_back([&signal, handle] { signal.Disconnect(handle); });
  }
  // The document's events the part handles (OnDocumentEvent), from
  // StartFollowing on, in the order given.
  void FollowEvents(std::initializer_list<tcEvent*> events);
  virtual void OnDocumentEvent(tcEvent* /*evt*/, void* /*p1*/, void* /*p2*/) {}
  // A step of the window's idle pass; the steps run in the order the parts
  // were made.
  void AtIdle(std::function<void()> step);

 private:
  static void EventHandler(tcEvent* evt, void* owner, void* p1, void* p2);
  CSection& m_Host;
  std::vector<std::function<void()>> m_Disconnects;
  std::vector<tcEvent*> m_Events;
  bool m_bFollowing = false;
};

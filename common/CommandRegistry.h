#pragma once
// The one command registry. Every command of the windows is one object
// here: its id (or block of ids), its name, what it needs before it acts
// (an open document, the selected section window, its selected entry, a
// privilege), a further enabled check and its handler. The part of a window
// that owns a command registers it when the window is made and removes its
// commands when the window goes. The menu bar, the quick-settings menu and
// the main toolbar read the registry for their enabled states (the quick
// settings and the toolbar for their texts too), the window's one
// menu-event binding runs the handler of the chosen id, and scripts and
// keyboard shortcuts run a command by its name (tDoCommand).
//
// The composition root (app/main) installs the registry as the service
// "command_registry" together with the id allocator; a program that asks
// for it without installing it fails loudly (the service registry's soft
// assertion and log line). GUI thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/Service.h"

// What a command needs before it acts; without it the command is greyed and
// does nothing.
enum class teCommandNeed {
  Nothing,
  Document,       // an open document
  SectionWindow,  // an open document and the selected section window
  Entry,          // ... and that window's selected entry
};

// The state the needs are checked against; the host window answers it.
struct tsCommandState {
  bool document = false;
  bool sectionWindow = false;
  bool entry = false;
  // Whether the user holds a privilege (null: no document, no privilege).
  std::function<bool(int privilege)> hasPrivilege;
};

// How a command is run (Run's answer).
enum class teCommandRun {
  Ran,              // the handler ran
  Unknown,          // no command has that id or name
  NotEnabled,       // its needs or its enabled check said no: nothing ran
  NoHandler,        // a command without a handler
  TooFewArguments,  // given fewer arguments than it needs (argumentCount): nothing ran
};

// The texts a command that takes arguments is run with.
typedef std::vector<std::wstring> tsCommandArguments;

struct tsCommand {
  // The first id; 0 asks the registry for ids (allocated once per process
  // and kept for the name, so a window made again gets the same ones).
  int id = 0;
  // The number of ids from id (a block: recent files, IO types, plug-ins,
  // tag commands); the handler is told which one was chosen.
  int count = 1;
  // The name scripts run it by ("edit.find"); unique.
  std::string name;
  // What a popup menu entry or a tool shows for it and its status-bar help
  // (the menu bar keeps its own catalogue texts); "" none.
  std::wstring label;
  std::wstring help;
  teCommandNeed need = teCommandNeed::Nothing;
  // A privilege the user must hold (0: none).
  int privilege = 0;
  // The usage-log line written when the user chooses it ("" none).
  std::string usage;
  // The trace scope opened while it runs (null: none).
  const char* scope = nullptr;
  // Whether it waits for the user in a popup menu (which neither the
  // message services nor a modal-dialog hook answer).
  bool popup = false;
  // Whether it ends the program (closes the main window).
  bool endsTheProgram = false;
  // Whether the owner binds the ids to its own handler: run then sends the
  // window the menu event, and the window's registry binding lets it
  // through to that handler.
  bool ownerBinds = false;
  // A further condition (null: none).
  std::function<bool()> enabled;
  // What it does; id is the chosen one of the block.
  std::function<void(int id)> run;
  // What a command that takes arguments does with them: the texts a menu
  // row names with the command (the word a text command acts on; a web
  // address and the word; an AI query's text, prompt, server and model), or
  // a script passes (tDoCommand(name, arguments...)), in that order; empty
  // when none were given. Such a command needs no run.
  std::function<void(const tsCommandArguments& arguments)> runWith;
  // How many arguments it needs at least: run with fewer (by a script, by
  // name or by its id, which gives none) it is refused with
  // TooFewArguments, logged, and its handler is not called.
  size_t argumentCount = 0;
  // The part that registered it (RemoveOwner).
  const void* owner = nullptr;

  bool Covers(int anId) const { return anId >= id && anId < id + count; }
};

class tcCommandRegistry : public tiService {
 public:
  static constexpr const char* kServiceName = "command_registry";
  // Installed by the composition root with the windows' services.
  const char* ImplementationName() const override { return "window"; }

  // Where allocated ids come from: count consecutive ids reserved for the
  // rest of the process (the composition root installs the toolkit's
  // allocator). Without one the registry reports it and counts down from
  // kFallbackFirstId.
  void SetIdAllocator(std::function<int(int count)> allocate) { m_allocate = std::move(allocate); }
  static constexpr int kFallbackFirstId = -32100;

  // Adds a command and returns its first id; 0 (and nothing added, with a
  // soft assertion) for an empty or taken name or an id of another
  // command's block.
  int Register(tsCommand command);
  // Removes every command and the state source of the owner.
  void RemoveOwner(const void* owner);

  // The command with that id in its block, or with that name; null when
  // none. The pointer lives until its owner's commands are removed.
  const tsCommand* Find(int id) const;
  const tsCommand* Find(const std::string& name) const;
  // Every command, in registration order.
  std::vector<const tsCommand*> Commands() const;

  // The host window's state; the owner's RemoveOwner takes it away.
  void SetStateSource(const void* owner, std::function<tsCommandState()> source);
  tsCommandState State() const;
  // Whether the command may run in the state now.
  bool Enabled(const tsCommand& command) const;
  static bool NeedsMet(const tsCommand& command, const tsCommandState& state);

  // Runs the command of the id (chosen by the user: the usage line is
  // written) or of the name (a script: no usage line). The usage line and
  // scope come first, then the needs are checked.
  teCommandRun Run(int id, bool chosen);
  teCommandRun Run(const std::string& name);
  // Runs the named command with its arguments, as chosen by the user (a
  // menu row: usage line) or not (a script).
  teCommandRun Run(const std::string& name, const tsCommandArguments& arguments, bool chosen);
  // The usage-log line of a command the user chose whose owner binds its
  // ids (ownerBinds): the window's menu binding writes it here before the
  // event travels on to the owner's handler. Nothing while the command runs
  // through Run (its line, if chosen, is written there; a script's run
  // writes none).
  void LogChosen(const tsCommand& command) const;

 private:
  teCommandRun RunCommand(const tsCommand& command, int id, bool chosen, const tsCommandArguments& arguments);
  int Allocate(const std::string& name, int count);

  std::vector<std::unique_ptr<tsCommand>> m_commands;
  std::function<int(int)> m_allocate;
  int m_nextFallback = kFallbackFirstId;
  // Allocated ids by name: kept when the owner goes.
  std::map<std::string, int> m_allocated;
  const void* m_stateOwner = nullptr;
  std::function<tsCommandState()> m_state;
};

// The installed registry.
tcCommandRegistry& tCommands();

// Registers a command that takes arguments (at least argumentCount; its
// usage line "cmd,<name>") unless a command of that name is there already:
// a set of such commands registered again keeps the first. Its first id, or
// 0 when the name was taken.
int tRegisterArgumentCommand(tcCommandRegistry& commands, const std::string& name, const void* owner,
                             size_t argumentCount, std::function<void(const tsCommandArguments& arguments)> run);

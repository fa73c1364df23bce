#pragma once
// The one command registry. Every command of the windows is declared once,
// here, as one object: its name, the id (or block of ids) the toolkit needs,
// its label, help, icon and default shortcut, what it needs before it acts
// (an open document, the selected section window, its selected entry, a
// privilege, rights on the document) and its further enabled rule, its
// handler and the kinds of the arguments it takes. The part of a window that
// owns a command declares it when the window is made (tcCommandDeclarations)
// and removes its commands when the window goes. Menus, toolbars, keyboard
// shortcuts, page links, scripts (tDoCommand) and the stress tester are
// built from the declarations and run commands through the registry alone:
// by the chosen id (Run(id, true)), by name, or later (Post).
//
// Every handler is handed the command's context (tsCommandContext): the
// open document, its IO, the reporter, the switches, the settings and what
// the command acts on, named by the host window each time a command runs
// (SetContextSource); it hands them on to the logic it calls and reads none
// of them elsewhere. There is no other form of a handler.
//
// Each main window is a host of its own: the registry keeps one context and
// state source per host and asks, for each run and each greying, the host
// the command is run for: the one whose menu, toolbar, key or link chose it
// (tcHostScope), the one the chosen target is part of (SetTargetHost), else
// the host set last. A command of a main window is declared once, for every
// main window, and its handler finds its window in the context (host).
//
// The composition root (app/main) installs the registry as the service
// "command_registry" together with the id allocator and the poster; a
// program that asks for it without installing it fails loudly (the service
// registry's soft assertion and log line). GUI thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/Service.h"

class tcVariant;

class tcConfig;
class tcDocument;
class tcNode;
class tcIO;
class tiReporter;
struct tsCoreSwitches;

// What a command needs before it acts; without it the command is greyed and
// does nothing.
enum class teCommandNeed {
  Nothing,
  Document,       // an open document
  SectionWindow,  // an open document and the selected section window
  Entry,          // ... and that window's selected entry
};

// Rights on the open document a command may need (bits of
// tsCommandState::rights): the user's privileges and what the document's
// kind allows (a TMX or XLIFF document takes no edits).
enum teCommandRight : unsigned {
  kRightAddEntries = 1u << 0,
  kRightEditEntries = 1u << 1,
  kRightDeleteEntries = 1u << 2,
  kRightEditStructure = 1u << 3,
  kRightExport = 1u << 4,
};

// What a command acts on when a window, a tree or a page chose it: the
// object names itself by deriving from this (a section window, an entry
// tree, a page of search results), and the handler of its commands casts
// back to its own type.
// A target is a live object (tcLiveObjects): a command posted to run on it
// later finds it again, or does not run once it has gone.
class tiCommandTarget {
 public:
  tiCommandTarget();
  tiCommandTarget(const tiCommandTarget&);
  tiCommandTarget& operator=(const tiCommandTarget&) { return *this; }
  virtual ~tiCommandTarget();
  // The document window the target is part of, as a target: the window
  // itself, or for a part of one (an entry tree) the window that holds it;
  // null for a target that is part of no document window (a page of search
  // results), whose commands act on the host's window.
  virtual tiCommandTarget* OwningWindow() { return this; }
};

// The state the needs and rules are checked against; the host window
// answers it.
struct tsCommandState {
  bool document = false;
  bool sectionWindow = false;
  bool entry = false;
  // The teCommandRight bits the user holds on the open document.
  unsigned rights = 0;
  // The open document's sections and style sets, the open document windows.
  int sections = 0;
  int styleSets = 0;
  int windows = 0;
  // The tagged entries of the selected window and of them all.
  int tagged = 0;
  int taggedInDocument = 0;
  // Whether the selected window's rows are entries (a TMX, XLIFF or XML
  // document lists units or nodes), and whether its selected entry has
  // changes it could be restored from (not a new one).
  bool entryRows = false;
  bool entryChanged = false;
  // The selected window's rows, its list's selected row and its current
  // row (-1 for none).
  int rows = 0;
  int shownRow = -1;
  int currentRow = -1;
  // Whether the user holds a privilege (null: no document, no privilege).
  std::function<bool(int privilege)> hasPrivilege;
  // Whether the open document's IO can give back the stored version of an
  // entry, and whether it brings news of the document from the network.
  bool restorable = false;
  bool statusUpdates = false;
  // Whether the open document shows in one window whatever its sections
  // (a document without entry sections shown whole).
  bool wholeDocumentView = false;
  // What the command acts on: the target that chose it (its menu, key,
  // page or interface), else the host's (the selected section window);
  // null for none.
  tiCommandTarget* target = nullptr;
  // What the host names for it, as in the context (tsCommandContext::hostTarget).
  tiCommandTarget* hostTarget = nullptr;
  // The host whose state this is (null: none), as in the context.
  const void* host = nullptr;
};

// What a command works on, handed to its handler (tsCommand::runIn and
// runWithIn) by the registry, which asks the host window for it each time a
// command runs. The handler passes the document, IO, reporter, switches and
// settings on to the logic it calls.
struct tsCommandContext {
  // The open document (null: none) and the IO that keeps it
  // (tDocumentIO(document); null without a document, and for one all in
  // memory).
  tcDocument* document = nullptr;
  tcIO* io = nullptr;
  // Where the command reports messages, questions and progress: the
  // windows' reporter, where a user watches. Never null in a context handed
  // to a handler.
  tiReporter* reporter = nullptr;
  // The program's switches (never null in a context handed to a handler)
  // and the user's settings store (null: none; logic then reads defaults).
  tsCoreSwitches* switches = nullptr;
  tcConfig* settings = nullptr;
  // What the command acts on (tsCommandState::target).
  tiCommandTarget* target = nullptr;
  // What the host names for it (its selected section window; null: none),
  // whatever target chose the command: the window a command chosen on a
  // target that is part of no document window acts on.
  tiCommandTarget* hostTarget = nullptr;
  // Whether a page's link chose it: what it runs of the page (a script)
  // runs as the page's document's.
  bool fromPage = false;
  // The host it runs for (the owner that named the context; null: none),
  // the window a main window's command acts on.
  const void* host = nullptr;

  // Whether it names what every handler may rely on: a reporter and the
  // switches.
  bool Complete() const { return reporter != nullptr && switches != nullptr; }

  // Says that the handler ran and did nothing: the user declined its
  // question or cancelled the work it needed (a load of the entries),
  // whatever it needed refused (and said why through the reporter), or
  // there was nothing for it to act on. The run then answers NotDone, and a
  // script's call of the command false. why goes to the log. Without a run
  // of the registry behind the context (a context a handler made itself)
  // it is only logged.
  void NotDone(const wchar_t* why) const;
  // What the registry's run keeps of the handler's answer (set by the
  // registry for each run; copies of the context share it).
  struct tsOutcome {
    bool notDone = false;
    std::wstring why;
  };
  std::shared_ptr<tsOutcome> outcome;
};

// The document window a command run with the context acts on: the window
// its target is (or is part of); for a target part of no document window,
// the host's; null without a target.
tiCommandTarget* tCommandWindow(const tsCommandContext& context);
// The same window of the state an enabled check or a refusal is handed.
tiCommandTarget* tCommandWindow(const tsCommandState& state);

// A target's handle as decimal text, what a window request carries ("0" for
// none), and the live target such a text names (null: none, or one gone
// since).
std::wstring tCommandTargetHandle(tiCommandTarget* target);
tiCommandTarget* tCommandTargetOfHandle(const std::wstring& handle);

// The window a running script runs for: the one whose page, key, menu or
// command started it. The registry runs each command's handler with its
// scripts for the command's window (tCommandWindow of its context); a
// window that starts a script outside a command (its key's script, its
// page's click script, its search script) names itself with a
// tcScriptWindowScope. Scopes nest; the innermost wins. GUI thread only.
struct tsScriptWindow {
  bool named = false;                 // a window started the script
  tiCommandTarget* window = nullptr;  // that window; null where it has gone since
};
tsScriptWindow tScriptWindow();
class tcScriptWindowScope {
 public:
  // A null window names none: the outer scope's window holds.
  explicit tcScriptWindowScope(tiCommandTarget* window);
  ~tcScriptWindowScope();
  tcScriptWindowScope(const tcScriptWindowScope&) = delete;
  tcScriptWindowScope& operator=(const tcScriptWindowScope&) = delete;

 private:
  bool m_bNamed;
};

// How a command is run (Run's answer).
enum class teCommandRun {
  Ran,              // the handler ran
  Unknown,          // no command has that id or name
  NotEnabled,       // its needs or its enabled rule said no: nothing ran
  NoHandler,        // a command without a handler
  TooFewArguments,  // given fewer arguments than it needs (argumentCount): nothing ran
  BadArgument,      // an argument is not of its declared kind (a number): nothing ran
  NoContext,        // the host names a context without a reporter or switches: nothing ran,
                    // and the registry says so
  Refused,          // the handler ran and refused: what it was given names nothing to act on
  NotDone,          // the handler ran and did nothing: its question was declined, the work it
                    // needed cancelled or refused, or nothing was there (tsCommandContext::NotDone)
};

// What an argument of a command is. Every argument arrives as text (a menu
// row, a script, a link, a named interface's parameter) and is read once,
// by the registry, as its kind says; a text that is not of its kind refuses
// the run (BadArgument) before the handler is called.
enum class teArgumentKind {
  Text,      // any text
  Number,    // a whole number
  Flag,      // 1 or 0, true or false, yes or no, on or off (any case)
  Entry,     // an entry's ID (a whole number above 0)
  Section,   // a section's place among the document's sections (0 up)
  Node,      // the live handle of a node (tcLiveObjects): it must name one, but an optional
             // argument may be "0" or "" for none
  Document,  // the live handle of a document, read as a node's is
  CodePoint,  // a character's code point, decimal: 1 to 10FFFF hexadecimal, no surrogate
};

// The arguments a command is run with: the texts in order, and each read as
// its declared kind (after the registry checked it). Reading past the end
// gives the kind's empty value.
class tsCommandArguments {
 public:
  tsCommandArguments() = default;
  tsCommandArguments(std::vector<std::wstring> texts) : m_texts(std::move(texts)) {}
  tsCommandArguments(std::initializer_list<std::wstring> texts) : m_texts(texts) {}

  size_t size() const { return m_texts.size(); }
  bool empty() const { return m_texts.empty(); }
  const std::wstring& operator[](size_t i) const { return m_texts[i]; }
  std::vector<std::wstring>::const_iterator begin() const { return m_texts.begin(); }
  std::vector<std::wstring>::const_iterator end() const { return m_texts.end(); }
  const std::vector<std::wstring>& Texts() const { return m_texts; }
  bool operator==(const tsCommandArguments& other) const { return m_texts == other.m_texts; }

  const std::wstring& Text(size_t i) const;
  long long Number(size_t i) const;
  bool Flag(size_t i) const;
  uint32_t Entry(size_t i) const;
  int Section(size_t i) const;
  // The live node or document the handle names (null: none, or gone since).
  tcNode* Node(size_t i) const;
  tcDocument* Document(size_t i) const;

  // Whether the text is of the kind (optional: a handle may name none).
  static bool IsOfKind(const std::wstring& text, teArgumentKind kind, bool optional);

  // What the handler answers its caller (a script's interface call, a
  // page's command list): a value (a count, a text), or a refusal, logged
  // with why, when what it was given names nothing to act on (the run then
  // says Refused).
  void Answer(const tcVariant& value) const;
  void Refuse(const std::string& command, const wchar_t* why) const;
  bool Refused() const { return m_refused; }
  // The value answered (empty: none).
  tcVariant Answered() const;
  bool HasAnswer() const { return m_answer != nullptr; }

 private:
  std::vector<std::wstring> m_texts;
  mutable std::shared_ptr<tcVariant> m_answer;
  mutable bool m_refused = false;
};

// A command that takes many arguments takes them as one record: each field
// is one argument in order, of the kind of its member (text, number, flag),
// and the handler is handed the record (tcCommandDeclarations::RunWithRecord).
template <typename T>
struct tsRecordField {
  const char* name;
  teArgumentKind kind;
  std::function<void(T& record, const tsCommandArguments& arguments, size_t at)> set;
};
template <typename T>
tsRecordField<T> tField(const char* name, std::wstring T::*member) {
  return {name, teArgumentKind::Text,
          [member](T& r, const tsCommandArguments& a, size_t at) { r.*member = a.Text(at); }};
}
template <typename T>
tsRecordField<T> tField(const char* name, int T::*member) {
  return {name, teArgumentKind::Number,
          [member](T& r, const tsCommandArguments& a, size_t at) { r.*member = static_cast<int>(a.Number(at)); }};
}
template <typename T>
tsRecordField<T> tField(const char* name, bool T::*member) {
  return {name, teArgumentKind::Flag, [member](T& r, const tsCommandArguments& a, size_t at) { r.*member = a.Flag(at); }};
}

// How a menu shows a command: a plain item, or one with a check mark (a
// switch; radio: one of a group, checked when chosen).
enum class teCommandKind { Normal, Check, Radio };

// Where a command's default shortcut works: anywhere in the main window
// (the menu bar shows it and takes the key), in a document window only
// (its own key table; not shown in the menu bar, which would take the key
// from the window's text fields), or in a document window's preview only
// (the view's own key table, made while the page is editable, so that the
// key stays the text fields' everywhere else in the window), or in the one
// page or dialog whose command it is (its own key table, made from the
// declarations of its commands by name: tCommandKeysOf, common/ui/
// CommandKeys.h).
enum class teShortcutScope { MainWindow, DocumentWindow, Preview, OwnWindow };

struct tsCommand {
  // The first id; 0 asks the registry for ids (allocated once per process
  // and kept for the name, so a window made again gets the same ones). A
  // command keeps a number of its own only where stored files, settings,
  // pages or scripts name it by that number.
  int id = 0;
  // The number of ids from id (a block: recent files, IO types, plug-ins);
  // the handler is told which one was chosen.
  int count = 1;
  // The number stored pages, scripts and settings name it by (its block's
  // first; 0: none): a page's link "UI_CMD:<n>", a script's
  // PostUICommand(n). A command given a number of its own as its id keeps
  // that one.
  int stored = 0;
  // The name scripts run it by ("edit.find"); unique.
  std::string name;
  // Its texts (tCommandLabel, tCommandHelp): labelKey names a catalogue
  // text, and the help is the text of the key with "2" appended unless help
  // is given; without a key, label and help are the texts themselves
  // (passed through the catalogue when lookUp is set). makeLabel, when set,
  // makes the label (a text with a part of its own), and makeHelp the help
  // of such a label. A label holds no shortcut: that is the shortcut's.
  std::string labelKey;
  std::wstring label;
  std::wstring help;
  bool lookUp = false;
  std::function<std::wstring()> makeLabel;
  std::function<std::wstring()> makeHelp;
  // A block's label of one of its ids (a Tools menu's tool), where the
  // registry names the id to the user (a refusal); empty: the label.
  std::function<std::wstring(int id)> makeLabelFor;
  // The menu image: a file of the data folder's "Images/Menu" ("" none).
  std::wstring icon;
  // Its tool on the main toolbar, where the toolbar names it: the image (a
  // file of the data folder's "Images/Toolbar/16" and "/32") and the short
  // label under it (a catalogue key or a text, looked up). The tooltip is
  // the command's label. For a user without toolRights the tool shows the
  // other tooltip and label (catalogue keys or texts), as the tool of a
  // command that then does less (Replace for a user who may only find).
  std::wstring toolImage;
  std::wstring toolLabel;
  unsigned toolRights = 0;
  std::wstring toolTipWithout, toolLabelWithout;
  // The default shortcut ("Ctrl+G", "Alt+Home", "F11"; "" none) and where it
  // works. A block's shortcut is its first id's.
  std::wstring shortcut;
  teShortcutScope shortcutScope = teShortcutScope::MainWindow;
  // A check or radio item, and whether it is checked now, asked with the
  // host's context as a handler is handed it (checkedIn), or of the
  // process's own state (checked); both null: never. Read it through
  // tcCommandRegistry::Checked.
  teCommandKind kind = teCommandKind::Normal;
  std::function<bool(const tsCommandContext& context)> checkedIn;
  std::function<bool()> checked;
  bool HasCheck() const { return checkedIn || checked; }
  teCommandNeed need = teCommandNeed::Nothing;
  // A privilege the user must hold (0: none).
  int privilege = 0;
  // The rights on the document it needs (teCommandRight bits; 0: none).
  unsigned rights = 0;
  // The usage-log line written when the user chooses it ("" none).
  std::string usage;
  // The trace scope opened while it runs (null: none).
  const char* scope = nullptr;
  // Whether it waits for the user in a popup menu or a window of the
  // system's (the print dialog), which neither the message services nor a
  // modal-dialog hook answer.
  bool popup = false;
  // Whether it ends the program (closes the main window).
  bool endsTheProgram = false;
  // Whether it may open or close a document (File > New, Open, a recent
  // file, Close, Exit, an import into a document of its own, a plug-in):
  // while it runs, whatever asks the registry (its own work, the scripts
  // it runs, the commands they run) works on its host's document as the
  // host holds it when asked (the one it opened, none once it closed it),
  // never on a document a scope named before it ran (tcDocumentScope).
  bool opensOrClosesDocuments = false;
  // Whether its rule's no is an answer rather than a refusal (a step past
  // the list's end): a script's run of it then answers false and tells the
  // user nothing. A missing window, right or privilege is still told.
  bool ruleNoIsAnAnswer = false;
  // Its further enabled rule, on the state (null: none).
  std::function<bool(const tsCommandState& state)> enabled;
  // A block's rule for one of its ids (null: the block's ids alike).
  std::function<bool(const tsCommandState& state, int id)> enabledFor;
  // A command that takes arguments: its rule on the arguments a menu's row
  // names with it (null: none), so that a row of nothing to act on is
  // greyed (EnabledWith: a batch action's scope that holds no entry). A
  // run with them (a script's) is not refused by it: its handler tells
  // why it did nothing.
  std::function<bool(const tsCommandState& state, const tsCommandArguments& arguments)> enabledWith;
  // Why a run its rules say no to is refused, for the user (null, or an
  // empty text: nothing to tell; the run then says NotEnabled). A command
  // greyed by the user's rights tells him so when a script, a shortcut or
  // the stress tester runs it anyway: the registry reports the text through
  // the context's reporter and the run says Refused.
  std::function<std::wstring(const tsCommandState& state, int id)> refusal;
  // What it does, handed the host's context (tsCommandContext); id is the
  // chosen one of the block. A command has one of runIn, runWithIn and runAtWithIn.
  std::function<void(const tsCommandContext& context, int id)> runIn;
  // What a command that takes arguments does with them: the texts a menu
  // row names with the command (the word a text command acts on; a web
  // address and the word; an AI query's text, prompt, server and model), or
  // a script passes (tDoCommand(name, arguments...)), in that order; empty
  // when none were given. Such a command needs no runIn.
  std::function<void(const tsCommandContext& context, const tsCommandArguments& arguments)> runWithIn;
  // What a block that also takes arguments does with the chosen id of the
  // block and them (a script's open of a file by its address, a save as in
  // the format at the block's place into the file it names): a menu's row
  // runs its id with none, a script runs the id of the place it names
  // (RunForScript(name, place, arguments)) with them. Such a block needs no
  // runIn; its needed count is 0, as a menu's row gives none.
  std::function<void(const tsCommandContext& context, int id, const tsCommandArguments& arguments)> runAtWithIn;
  bool HasHandler() const { return runIn || runWithIn || runAtWithIn; }
  // Whether it is a command that takes arguments in place of a block's id
  // (a block that takes them too is run by its ids).
  bool TakesArguments() const { return static_cast<bool>(runWithIn); }
  // How many arguments it needs at least: run with fewer (by a script, by
  // name or by its id, which gives none) it is refused with
  // TooFewArguments, logged, and its handler is not called.
  size_t argumentCount = 0;
  // The kinds of its arguments in order (none listed: all text); a given
  // argument not of its kind refuses the run with BadArgument.
  std::vector<teArgumentKind> argumentKinds;
  // The methods of command interfaces (scripts, pages' links and command
  // lists) that run it: an interface's name and the method's; a method
  // that is a prefix takes every method that begins with it, the rest of
  // the name as the command's first argument ("DoQuery.<model>"). A named
  // interface is called by its name (the registry registers it); the
  // interface of an object (a section window's, an entry tree's) is called
  // by the object's handle, on the object.
  struct tsMethod {
    std::string iface;
    std::string method;
    bool prefix = false;
    bool named = true;
    // For a prefix: whether the rest of the name is the first argument.
    bool restIsArgument = true;
  };
  std::vector<tsMethod> methods;
  // The words of the page links that run it ("FILTER_CHILD", "L"): the
  // link's argument text is its one argument. A word is the command's on
  // the one page named with it (linkPage: "section", "startpage", ...);
  // another page may use the same word for a command of its own.
  std::vector<std::wstring> links;
  std::string linkPage;
  // The part that registered it (RemoveOwner).
  const void* owner = nullptr;

  bool Covers(int anId) const { return anId >= id && anId < id + count; }
  bool CoversStored(int number) const { return stored != 0 && number >= stored && number < stored + count; }
};

// The command's label (without its shortcut) and help, from its texts.
std::wstring tCommandLabel(const tsCommand& command);
// The label of one id of the command (its block's label of it, else the
// command's).
std::wstring tCommandLabel(const tsCommand& command, int id);
std::wstring tCommandHelp(const tsCommand& command);
// The label a menu shows: the label and, for a shortcut that works in the
// main window, a tab and the shortcut.
std::wstring tCommandMenuLabel(const tsCommand& command);

class tcCommandRegistry : public tiService {
 public:
  tcCommandRegistry();
  ~tcCommandRegistry() override;
  static constexpr const char* kServiceName = "command_registry";
  // Installed by the composition root with the windows' services.
  const char* ImplementationName() const override { return "window"; }

  // Where allocated ids come from: count consecutive ids reserved for the
  // rest of the process (the composition root installs the toolkit's
  // allocator). Without one the registry reports it and counts down from
  // kFallbackFirstId.
  void SetIdAllocator(std::function<int(int count)> allocate) { m_allocate = std::move(allocate); }
  static constexpr int kFallbackFirstId = -32100;

  // Removes every command and the state and context sources of the owner.
  void RemoveOwner(const void* owner);
  // Whether the owner has a command in the registry (commands of an owner
  // that several windows share are declared by the first one).
  bool HasOwner(const void* owner) const;

  // The command with that id in its block, or with that name; null when
  // none. The pointer lives until its owner's commands are removed.
  const tsCommand* Find(int id) const;
  const tsCommand* Find(const std::string& name) const;
  // The command a stored number names (null: none), and the id of its
  // block that number stands for (0: none).
  const tsCommand* FindStored(int number) const;
  int IdOfStored(int number) const;
  // Every command, in registration order.
  std::vector<const tsCommand*> Commands() const;
  // The command an interface's method runs (null: none) and, for a method
  // declared as a prefix whose rest is an argument, that rest (restGiven).
  const tsCommand* FindMethod(const std::string& iface, const std::string& method, std::wstring* rest,
                              bool* restGiven = nullptr) const;
  // The methods of the interface the declarations name, in their order
  // (a prefix as it stands).
  std::vector<std::string> MethodNames(const std::string& iface) const;
  // The command a page link's word runs on the page that shows the link
  // (null: none of that page has the word).
  const tsCommand* FindLink(const std::string& page, const std::wstring& word) const;
  // Runs the page's command of the link word with the link's argument text
  // (none: empty), as the user's choice; Unknown when the page has no
  // command of the word, or the link gives an argument to one that takes
  // none.
  teCommandRun RunLink(const std::string& page, const std::wstring& word, const std::wstring& argument);

  // A host window's state (the owner is the host; null: its state source
  // goes); the owner's RemoveOwner takes it away. Setting a source makes
  // the owner the host set last.
  void SetStateSource(const void* owner, std::function<tsCommandState()> source);
  tsCommandState State() const;
  // The state a run with the arguments is judged in: State(), where a
  // command that acts on the selected entry and takes an entry as its
  // first argument (teArgumentKind::Entry) is given one, with that entry
  // for the selected one (a script's or the stress tester's delete of an
  // entry it names): its handler acts on the entry given.
  tsCommandState StateFor(const tsCommand& command, const tsCommandArguments& arguments) const;
  // What a host window names as the commands' context: the open document
  // and its IO, the windows' reporter, the switches and the settings (null:
  // its context source goes). The owner's RemoveOwner takes it away. With
  // one that names no reporter or switches no command runs (NoContext,
  // logged, soft assertion).
  void SetContextSource(const void* owner, std::function<tsCommandContext()> source);
  // Whether the host commands run for now names a context.
  bool HasContextSource() const;
  // The host's context now, with the target that chose the command; without
  // a host: no document, the windows' reporter, the program's switches and
  // settings.
  tsCommandContext Context() const;
  // The host commands run for now (Host()): the host of the target that
  // chose the command (SetTargetHost), else the innermost host scope's
  // (none where that host has gone), else the host set last; null: none.
  const void* Host() const;
  bool IsHost(const void* owner) const;
  // The host a target is part of (null: none; the main window a section
  // window, its tree or a dialog is in), installed by the windows.
  void SetTargetHost(std::function<const void*(tiCommandTarget* target)> hostOf) { m_hostOf = std::move(hostOf); }

  // While it lives, commands run for the host (their context and state are
  // its): the main window whose menu bar, toolbar or key chose them, or
  // whose menus ask for their states. A host gone meanwhile names none: a
  // command then runs without a document. Scopes nest; a command posted in
  // one runs for its host later, or not at all once the host has gone.
  class tcHostScope {
   public:
    tcHostScope(tcCommandRegistry& registry, const void* host);
    ~tcHostScope();
    tcHostScope(const tcHostScope&) = delete;
    tcHostScope& operator=(const tcHostScope&) = delete;

   private:
    tcCommandRegistry& m_registry;
  };

  // While it lives, commands run on the target (their context's and state's
  // target): the window whose menu, key or toolbar chose them, the tree or
  // page whose interface was called. Scopes nest.
  class tcTargetScope {
   public:
    // fromPage: a page's link of the target chose the command.
    tcTargetScope(tcCommandRegistry& registry, tiCommandTarget* target, bool fromPage = false);
    ~tcTargetScope();
    tcTargetScope(const tcTargetScope&) = delete;
    tcTargetScope& operator=(const tcTargetScope&) = delete;

   private:
    tcCommandRegistry& m_registry;
  };
  // The target that chose the running command (null: none chose one, or it
  // has gone meanwhile: the command closed its window).
  tiCommandTarget* ChosenTarget() const;

  // While it lives, commands work on the document (their context's document
  // and its IO, and their state's whether there is one): a script's
  // interface call works on the script's document. The document is held by
  // its live handle: once deleted, by whatever road, the scope names no
  // document (its commands see none, as once its window closed it). A
  // command that opens or closes documents (opensOrClosesDocuments) runs
  // on its host's document live whatever scope named one.
  class tcDocumentScope {
   public:
    tcDocumentScope(tcCommandRegistry& registry, tcDocument* document);
    ~tcDocumentScope();
    tcDocumentScope(const tcDocumentScope&) = delete;
    tcDocumentScope& operator=(const tcDocumentScope&) = delete;

   private:
    tcCommandRegistry& m_registry;
  };
  // The document is being deleted: a scope that names it names no document
  // from now on (its commands see none, as once its window closed it).
  void ForgetDocument(const tcDocument* document);
  // Why the command (the id of its block) would do nothing now, in one
  // sentence for the user: its refusal where it names a reason; else, for
  // want of a right or privilege the user's account lacks, the rights
  // sentence and the command's label (Your user account may not edit
  // entries of this document: "Duplicate" was not run.); else that it is
  // not available now ("Bold" is not available now.). A read-only TMX,
  // XLIFF or XML document is a state, not the account's rights.
  std::wstring WhyNotEnabled(const tsCommand& command, int id, const tsCommandArguments& arguments = {}) const;
  // Tells the user why a run of the named command that its needs or rules
  // refused (NotEnabled) did nothing: WhyNotEnabled, as a warning through
  // the context's reporter. The routes that run commands for a script (a
  // script's tDoCommand, a window's or interface's method, the stress
  // tester) call it, so that no refusal passes in silence; a menu greys the
  // command instead, and a run the user chose that his rights refuse tells
  // him itself. A command whose rule's no is an answer
  // (RuleNoIsAnAnswer) is only logged when nothing but its rule says no.
  // The arguments are the run's (StateFor).
  void TellNotEnabled(const std::string& name, int id = 0, const tsCommandArguments& arguments = {});
  // Whether the command (or the id of its block) may run in the state now.
  bool Enabled(const tsCommand& command) const;
  // Whether a check or radio command is checked now: its check asked with
  // the context of the host commands run for now (Context()); false for a
  // command without one.
  bool Checked(const tsCommand& command) const;
  bool Enabled(const tsCommand& command, int id) const;
  // Whether it may run in that state: its needs, privilege and rights, then
  // its enabled rule (and, for an id of a block, the block's rule).
  static bool EnabledIn(const tsCommand& command, int id, const tsCommandState& state);
  // Whether it may run now with those arguments: enabled, and given as many
  // as it needs, each of its kind (a menu row whose arguments the run
  // would refuse is greyed), and its rule on them says yes (a row of
  // nothing to act on is greyed). A command that takes none ignores them.
  bool EnabledWith(const tsCommand& command, const tsCommandArguments& arguments) const;
  // Whether the arguments are enough and of their kinds for the command
  // (Ran), else what a run with them answers (TooFewArguments, BadArgument).
  static teCommandRun CheckArguments(const tsCommand& command, const tsCommandArguments& arguments);
  static bool NeedsMet(const tsCommand& command, const tsCommandState& state);
  static bool NeedsMet(teCommandNeed need, int privilege, unsigned rights, const tsCommandState& state);

  // Runs the command of the id (chosen by the user: the usage line is
  // written) or of the name (a script: no usage line). The usage line and
  // scope come first, then the needs are checked; a chosen run the
  // account's rights refuse tells the user the rights sentence (Refused).
  teCommandRun Run(int id, bool chosen);
  teCommandRun Run(const std::string& name);
  // Runs the named command with its arguments, as chosen by the user (a
  // menu row: usage line) or not (a script).
  teCommandRun Run(const std::string& name, const tsCommandArguments& arguments, bool chosen);
  // Runs the named command with its arguments for a script (its tDoCommand,
  // a window's method): as Run(name, arguments, false), but its needs,
  // rights and rule are judged by the rights the store of the context's
  // document holds for the user at work now (tcRightsAsStored: a database's
  // row, the server's answer), as its handler's own checks judge them, not
  // by the copy of the users this session read: a right another session
  // took from him since greys the command for his scripts at once. The
  // handler runs after, with the rights as they were.
  teCommandRun RunForScript(const std::string& name, const tsCommandArguments& arguments = {});
  // The same for the id at place of the named block (0: its first id) with
  // the arguments its block handler takes (runAtWithIn): the block's rule
  // for that id judges the run. Unknown, logged, for a place outside the
  // block.
  teCommandRun RunForScript(const std::string& name, int place, const tsCommandArguments& arguments);
  // Runs the command of the id as chosen by the user, on the target (null:
  // the host's): the entry of a popup menu shown for that window. A target
  // gone meanwhile is none.
  teCommandRun RunOn(int id, tiCommandTarget* target);
  // Runs the named command as the program's own, not the user's choice
  // (a window's follow-up of its own work, what start-up does from the
  // settings): no usage line, and a run its needs, rights or rule refuse is
  // told to the user through the context's reporter (TellNotEnabled), as the
  // routes that run commands for a script tell theirs. A window that runs a
  // command without a user choosing it takes this route (or its later form,
  // PostAsProgram), never a run marked not chosen, which tells nobody.
  teCommandRun RunAsProgram(const std::string& name, const tsCommandArguments& arguments = {});
  // Runs the named command for one that acts as a user does (the stress
  // tester): as the user's choice (the usage line; a run the account's
  // rights refuse tells the rights sentence), and a run its needs or rule
  // refuse, which a menu would have greyed, is told as the program's own
  // is (TellNotEnabled: logged with why, and through the reporter). Such a
  // caller takes this route (or PostAsUser), never a run marked not chosen.
  // The arguments are those of a command that takes them (a new entry's
  // headword).
  teCommandRun RunAsUser(const std::string& name, const tsCommandArguments& arguments = {});

  // Where posted commands wait: the composition root installs the toolkit's
  // (the command runs once the event loop is back). Without one a posted
  // command runs at once, and the registry says so once.
  void SetPoster(std::function<void(std::function<void()> later)> poster) { m_post = std::move(poster); }
  // Runs the command of the name or id later, as chosen by the user or not;
  // false (and nothing posted) when no command has it. The command is found
  // again when it runs: one removed meanwhile does not run.
  bool Post(const std::string& name, bool chosen);
  // By id, to run on the target (null: the host's); a target gone by then
  // runs nothing.
  bool Post(int id, bool chosen, tiCommandTarget* target = nullptr);
  // Posts the named command with its arguments to run on the target (null:
  // the host's); a target gone by then runs nothing.
  bool Post(const std::string& name, const tsCommandArguments& arguments, bool chosen, tiCommandTarget* target);
  // RunAsProgram later: false (and nothing posted) when no command has the
  // name. The command is found again when it runs, and its refusal then is
  // told.
  bool PostAsProgram(const std::string& name, const tsCommandArguments& arguments = {});
  // RunAsUser later: false (and nothing posted) when no command has the
  // name. The command is found again when it runs, and its refusal then is
  // told.
  bool PostAsUser(const std::string& name);
  // The same for the command a stored number names (an old script's
  // PostUICommand): false when none.
  bool PostStoredAsProgram(int number);
  // Posts the command a stored number names (a stored page's link, an old
  // script's PostUICommand) to run on the target (null: the host's); false
  // when none.
  bool PostStored(int number, bool chosen, tiCommandTarget* target = nullptr);

 private:
  friend class tcCommandDeclarations;
  // Adds a command and returns its first id; 0 (and nothing added, with a
  // soft assertion) for an empty or taken name or an id of another
  // command's block. Commands come in through their declarations alone.
  int Register(tsCommand command);
  // asStored: its needs, rights and rule judged by the rights as stored
  // (RunForScript).
  teCommandRun RunCommand(const tsCommand& command, int id, bool chosen, const tsCommandArguments& arguments,
                          bool asStored = false);
  // The answer to a run its rules said no to: Refused, the user told why
  // through the context's reporter, where the command's refusal names a
  // reason or, for a run the user chose, where the account's rights grey it
  // (the rights sentence); else NotEnabled. A run for a script or the
  // stress tester (not chosen) is told by its own route (TellNotEnabled).
  teCommandRun RefuseRun(const tsCommand& command, int id, bool chosen, const tsCommandState& state);
  // The rights sentence with the label where the account's rights or
  // privilege alone grey the command in the state; else empty.
  std::wstring WhyForWantOfRight(const tsCommand& command, int id, const tsCommandState& state) const;
  // Runs later through the poster (at once without one).
  void PostLater(std::function<void()> later);
  int Allocate(const std::string& name, int count);

  std::vector<std::unique_ptr<tsCommand>> m_commands;
  std::function<int(int)> m_allocate;
  int m_nextFallback = kFallbackFirstId;
  // Allocated ids by name: kept when the owner goes.
  std::map<std::string, int> m_allocated;
  // The hosts, in the order they were last set: the last is the host of
  // commands nobody chose for a host.
  struct tsHost {
    const void* owner;
    std::function<tsCommandState()> state;
    std::function<tsCommandContext()> context;
    // Which host of that address it is: a window made again where one
    // went is another host.
    uint64_t generation = 0;
  };
  std::vector<tsHost> m_hosts;
  uint64_t m_nextHostGeneration = 1;
  std::vector<const void*> m_hostScopes;
  std::function<const void*(tiCommandTarget*)> m_hostOf;
  const tsHost* FindHost(const void* owner) const;
  const tsHost* CurrentHost() const;
  // Makes the owner's entry the last (made when missing).
  tsHost& HostEntry(const void* owner);
  void DropEmptyHosts();
  std::function<void(std::function<void()>)> m_post;
  bool m_saidNoPoster = false;
  struct tsChosen {
    tiCommandTarget* target;
    bool fromPage;
  };
  std::vector<tsChosen> m_targets;
  // The documents the scopes name, innermost last; an entry that follows
  // the host (a command that opens or closes documents runs) names none of
  // its own.
  struct tsNamedDocument {
    tcDocument* document;
    uint64_t handle;  // its live handle (0: none named, or forgotten)
    bool followsHost;
  };
  std::vector<tsNamedDocument> m_documents;
  // The document the innermost scope names while it lives (null: none, or
  // deleted); named: whether a scope names one in force (not one that
  // follows the host).
  tcDocument* ScopedDocument(bool& named) const;
  // The named interfaces the declarations named, registered by the
  // registry while it lives (one already registered by that name is left).
  std::map<std::string, std::unique_ptr<class tcCommandInterface>> m_interfaces;
};

// The installed registry.
tcCommandRegistry& tCommands();
// The document is being deleted: the program's registry (when one is
// installed) names it in no scope from now on.
void tForgetCommandsDocument(const tcDocument* document);

// The page link that runs the named command when the user follows it
// ("plov://RUN_COMMAND/edit.restore"), on the window whose page it is; a
// page names a command so, never by a number. With arguments they follow
// the name as the hexadecimal digits of their UTF-8 texts
// ("plov://RUN_COMMAND/settings.toggle/2f507265...").
extern const wchar_t* const kCommandLinkPrefix;
std::string tCommandLink(const char* name);
std::string tCommandLink(const char* name, const std::vector<std::wstring>& arguments);
// The command a link names (with the link's prefix, or the text after it)
// and its arguments; false when it is no command link or its arguments are
// no hexadecimal text.
bool tCommandOfLink(const std::wstring& link, std::string& name);
bool tCommandOfLink(const std::wstring& link, std::string& name, std::vector<std::wstring>& arguments);
// The texts a page's link to a command shows, as the menus show them: the
// command's label (its menu codes stripped) as the link's text and its help
// as the link's title, escaped for HTML (UTF-8), so a translated catalogue
// translates the link as it does the menu. found is false, and the texts
// empty, where the registry declares no such command (or the page no such
// word): the page then shows no link that would run nothing.
struct tsCommandLinkTexts {
  bool found = false;
  std::string label;
  std::string help;
  // ' title="<help>"' (nothing without a help), for the link's opening tag.
  std::string Title() const;
};
tsCommandLinkTexts tCommandLinkTexts(const tcCommandRegistry& registry, const std::string& name);
tsCommandLinkTexts tPageWordTexts(const tcCommandRegistry& registry, const std::string& page, const std::wstring& word);
// The whole anchor of a link to the named command, with its arguments:
// '<a href="plov://RUN_COMMAND/..." title="<help>"<attributes>><label></a>';
// "" where the command is not declared.
std::string tCommandAnchor(const tcCommandRegistry& registry, const char* name,
                           const std::vector<std::wstring>& arguments = {}, const std::string& attributes = "");
// The anchor of a page's word ('plov://<word>/<argument>' as the page
// writes it, href given whole) with the label and help of the page's
// command of that word; "" where the page declares none.
std::string tPageWordAnchor(const tcCommandRegistry& registry, const std::string& page, const std::wstring& word,
                            const std::string& href, const std::string& attributes = "");
// A page link's word and argument text: "plov://FILTER_NODE_ID/12" gives
// "FILTER_NODE_ID" and "12" (the word ends at the first "/" or ":"; one
// "/" at the end closes a plain value and is no part of it, but an
// argument holding "/" or "." of its own before it, an address or a path,
// comes whole: "plov://openlink:https://a.example/" gives
// "https://a.example/"), and the call form
// "plov://tCopyUTF32CharToClipboard(65)" gives the word before the "(" and
// the text up to the next ")". False for a link without the "plov://"
// prefix or without a word.
bool tSplitPageLink(const std::wstring& link, std::wstring& word, std::wstring& argument);
// Runs the command of the link's word declared on the page (by its name)
// that shows the link, on the target (chosen from its page), as the user's
// choice, with the link's argument text when there is one: its rule and
// its argument's kind decide. Unknown when the page has no command of the
// word, or the link gives an argument to a command that takes none.
teCommandRun tRunPageLink(tcCommandRegistry& registry, const std::wstring& link, tiCommandTarget* target,
                          const std::string& page);

// Declares one owner's commands, one after another: Add starts a command
// (the one before goes into the registry), the rest fill it in; the last
// goes in when the declarations end. Each setter says what the field of
// tsCommand of its name says. This is the one way a command comes into
// the registry: declared here, beside its handler, by the part that owns it.
class tcCommandDeclarations {
 public:
  tcCommandDeclarations(tcCommandRegistry& registry, const void* owner) : m_registry(registry), m_owner(owner) {}
  ~tcCommandDeclarations() { Done(); }
  tcCommandDeclarations(const tcCommandDeclarations&) = delete;
  tcCommandDeclarations& operator=(const tcCommandDeclarations&) = delete;

  tcCommandDeclarations& Add(const std::string& name, int id = 0);
  tcCommandDeclarations& Block(int count);
  tcCommandDeclarations& Stored(int number);
  tcCommandDeclarations& Label(const char* key);
  tcCommandDeclarations& Text(const std::wstring& label, const std::wstring& help = std::wstring());
  tcCommandDeclarations& LookedUp(const std::wstring& label, const std::wstring& help = std::wstring());
  tcCommandDeclarations& Help(const std::wstring& help);
  tcCommandDeclarations& MakeLabel(std::function<std::wstring()> make);
  tcCommandDeclarations& MakeHelp(std::function<std::wstring()> make);
  tcCommandDeclarations& MakeLabelFor(std::function<std::wstring(int id)> make);
  tcCommandDeclarations& Icon(const std::wstring& file);
  tcCommandDeclarations& Method(const std::string& iface, const std::string& method);
  tcCommandDeclarations& MethodsStartingWith(const std::string& iface, const std::string& prefix,
                                             bool restIsArgument = true);
  tcCommandDeclarations& ObjectMethod(const std::string& iface, const std::string& method);
  // A link word of the named page that runs the command.
  tcCommandDeclarations& Link(const std::string& page, const std::wstring& word);
  tcCommandDeclarations& Tool(const std::wstring& image, const std::wstring& label);
  tcCommandDeclarations& ToolWithout(unsigned rights, const std::wstring& tooltip, const std::wstring& label);
  tcCommandDeclarations& Shortcut(const std::wstring& keys, teShortcutScope scope = teShortcutScope::MainWindow);
  // A check mark of what the host's window shows (its document, its
  // parts), asked with the context its handler is handed; the forms
  // without one are for the process's own options.
  tcCommandDeclarations& Check(std::function<bool(const tsCommandContext& context)> checked);
  tcCommandDeclarations& Check(std::function<bool()> checked);
  tcCommandDeclarations& Radio(std::function<bool()> checked);
  tcCommandDeclarations& Needs(teCommandNeed need);
  tcCommandDeclarations& Privilege(int privilege);
  tcCommandDeclarations& Rights(unsigned rights);
  tcCommandDeclarations& When(std::function<bool(const tsCommandState& state)> rule);
  tcCommandDeclarations& WhenId(std::function<bool(const tsCommandState& state, int id)> rule);
  // The rule on a menu row's arguments (tsCommand::enabledWith).
  tcCommandDeclarations& WhenGiven(
      std::function<bool(const tsCommandState& state, const tsCommandArguments& arguments)> rule);
  tcCommandDeclarations& RefusedWith(std::function<std::wstring(const tsCommandState& state, int id)> why);
  tcCommandDeclarations& Usage(const std::string& line);
  tcCommandDeclarations& Scope(const char* scope);
  tcCommandDeclarations& Popup();
  tcCommandDeclarations& EndsTheProgram();
  tcCommandDeclarations& OpensOrClosesDocuments();
  tcCommandDeclarations& RuleNoIsAnAnswer();
  // The handler, handed the context each time the command runs: the one
  // form of a handler (of a command with arguments: RunWith).
  tcCommandDeclarations& Run(std::function<void(const tsCommandContext& context, int id)> run);
  tcCommandDeclarations& RunWith(
      std::function<void(const tsCommandContext& context, const tsCommandArguments& arguments)> run,
      std::vector<teArgumentKind> kinds, size_t needed);
  // A block's handler that takes arguments too (tsCommand::runAtWithIn):
  // each optional, as a menu's row gives none.
  tcCommandDeclarations& RunAtWith(
      std::function<void(const tsCommandContext& context, int id, const tsCommandArguments& arguments)> run,
      std::vector<teArgumentKind> kinds);
  // A command that takes its arguments as one record: the fields in order,
  // each an argument of its member's kind, the first needed of them
  // required (all when needed is the field count).
  template <typename T>
  tcCommandDeclarations& RunWithRecord(std::vector<tsRecordField<T>> fields, size_t needed,
                                       std::function<void(const tsCommandContext& context, const T& record)> run) {
    std::vector<teArgumentKind> kinds;
    for (const tsRecordField<T>& f : fields) kinds.push_back(f.kind);
    return RunWith(
        [fields, run](const tsCommandContext& context, const tsCommandArguments& arguments) {
          T record{};
          for (size_t i = 0; i < fields.size(); ++i) fields[i].set(record, arguments, i);
          run(context, record);
        },
        std::move(kinds), needed);
  }
  // The command being declared, for the setters' reading (its name, id).
  const tsCommand& Current() const { return m_command; }
  tcCommandRegistry& Registry() const { return m_registry; }
  // Registers the command being declared (at once); its first id, 0 when
  // refused.
  int Done();

 private:
  tcCommandRegistry& m_registry;
  const void* m_owner;
  tsCommand m_command;
  bool m_pending = false;
};

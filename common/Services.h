#pragma once
// The services through which logic reaches the user: messages and
// questions, progress and busy notices, the clipboard, HTML windows, file
// and folder choosers, and requests to open a window of another subsystem.
//
// Logic calls the service; windows implement it; the composition root of
// the program (app/main) installs one implementation of each at start-up:
// the window implementations in a normal run, the unattended set with
// --nouserinteraction. Tests install doubles (tcScopedServices).
//
// Rules:
// - While the application runs without user interaction (the command line
//   switch, or a watch-folder import that turns it on for a while) the
//   window implementations answer as the unattended one does.
// - A service that is not installed is a fault of the start-up: the first
//   call reports a soft assertion and logs "Service not installed: <name>",
//   then the unattended implementation answers.
// - The unattended implementation shows nothing: a message is logged as a
//   visible warning "MSG:" + kind prefix + text; a Yes/No question answers
//   No; a question that offers Cancel answers Cancel; an OK-only question
//   answers OK; a don't-show-again question answers Yes (as if it had been
//   ticked before); text input, forms, logons, choices and file choosers are
//   cancelled; the clipboard is empty; window requests are logged and
//   refused.
//
// Threads: the six services of tsServices are called on the GUI thread
// only (tMessageBox only logs when called from another). The services of
// one subsystem (below) live in the registry of fendcore/app/Service.h,
// which holds a lock: those may be called from any thread, and are
// installed on the GUI thread before a thread that calls them starts.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/app/Service.h"

class tcProperties;
class tcProgressWindow;
class tcTextInputField;
class wxWindow;

// Icon values of a message style (the other bits of a style are the
// wxWidgets button flags wxOK, wxYES_NO, wxCANCEL, wxNO_DEFAULT).
enum {
  tMB_ICON_WARNING = 0x100,
  tMB_ICON_ERROR = 0x200,
  tMB_ICON_QUESTION = 0x400,
  tMB_ICON_INFORMATION = 0x800,
  tMB_ICON_MASK = 0xF00,
};

// The icon part of a style: other bits change nothing, so 0x804 is the
// information icon.
int tMessageBoxIconValue(int style);
// "WARNING:", "ERROR:", "QUESTION:" or "INFO:" for those four icon values,
// "" for any other.
const wchar_t* tMessageBoxPrefix(int style);
// The log line of an unattended message: "MSG:" + prefix + message.
std::wstring tMessageBoxLogLine(const std::wstring& message, int style);

// Messages and questions. Answers are the wxWidgets values wxYES, wxNO,
// wxCANCEL and wxOK (as wxMessageBox returns them).
class tiMessages : public tiService {
 public:
  // One message with an OK button. An empty caption stands for the
  // application name; style carries the icon (tMB_ICON_*).
  virtual void Message(const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent) = 0;
  // A question with the buttons of style (wxYES_NO, wxCANCEL, wxOK,
  // wxNO_DEFAULT and an icon).
  virtual int Ask(const std::wstring& text, const std::wstring& caption, long style, wxWindow* parent) = 0;
  // A question with a "Don't show this again" check box: ticking it and
  // confirming stores group/key = true in store, and later calls answer
  // wxYES at once. noIsCancel gives the No button the Cancel answer.
  virtual int AskDontShowAgain(tcProperties* store, const std::wstring& group, const std::wstring& key,
                               const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent,
                               bool noIsCancel) = 0;
  // A line of text; value holds the default and receives the answer.
  // False when cancelled.
  virtual bool AskText(const std::wstring& prompt, const std::wstring& caption, std::wstring& value,
                       wxWindow* parent) = 0;
  // A password, typed hidden; value receives it. False when cancelled (and
  // always while there is no user: the unattended answer).
  virtual bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& value,
                           wxWindow* parent);
  // A form of labelled text fields under a note, with the picture at image
  // beside it when that file exists; each field's result receives its
  // answer. False when cancelled (and always while there is no user).
  // parent: the window it is shown over (null: none named).
  virtual bool AskForm(std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
                       const std::wstring& image, wxWindow* parent = nullptr);
  // A user name (shown as given in user) and a password, typed hidden. False
  // when cancelled (and always while there is no user). The caller wipes
  // the password. parent: as AskForm's.
  virtual bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password,
                        wxWindow* parent = nullptr);
  // One of the choices; its index, or -1 when cancelled.
  virtual int AskChoice(const std::wstring& text, const std::wstring& caption,
                        const std::vector<std::wstring>& choices, wxWindow* parent) = 0;
  // A question with three buttons that say what they do (yes, no and
  // cancel: "Write back as TBX", ...), answered wxYES, wxNO or wxCANCEL;
  // style carries the icon and wxNO_DEFAULT. Without labelled buttons of its
  // own an implementation asks the Yes/No/Cancel question.
  virtual int AskLabelled(const std::wstring& text, const std::wstring& caption, long style, const std::wstring& yes,
                          const std::wstring& no, const std::wstring& cancel, wxWindow* parent);
  // A Yes/No question (style as Ask's) with details too long for a message
  // box (what a document's scripts hold, say), shown in a box of their own
  // that scrolls. This body asks the text and the details as one (what the
  // unattended set and the test doubles answer).
  virtual int AskWithDetails(const std::wstring& text, const std::wstring& details, const std::wstring& caption,
                             long style, wxWindow* parent);
};

// Progress: the short busy notice while something runs, and the progress
// window behind tcProgressDialog.
class tiProgress : public tiService {
 public:
  // Shows the notice; the returned handle goes to BusyEnd (may be null).
  virtual void* BusyBegin(const std::wstring& text) = 0;
  virtual void BusyEnd(void* notice) = 0;
  // A new progress window (owned by the caller), or null for none.
  virtual tcProgressWindow* MakeProgressWindow() = 0;
};

// The system clipboard, as text.
class tiClipboard : public tiService {
 public:
  virtual bool SetText(const std::wstring& text) = 0;
  // False when the clipboard holds no text.
  virtual bool GetText(std::wstring& text) = 0;
};

// HTML windows: the single floating popup and the program's own browser
// window.
class tiHtmlWindows : public tiService {
 public:
  // Shows html in the popup (created on first use, reused while open);
  // -1 for a default size.
  virtual void Popup(const std::wstring& html, const std::wstring& title, int width, int height) = 0;
  // Opens an address (UTF-8) in a browser window of the program.
  virtual void OpenBrowser(const std::string& address) = 0;
};

// File and folder choosers. Wildcards in the wxWidgets form
// "Text (*.txt)|*.txt|...". Each answers the chosen path, or "" when
// cancelled; the working folder is kept.
class tiFileChoosers : public tiService {
 public:
  virtual std::wstring OpenFile(const std::wstring& title, const std::wstring& folder, const std::wstring& name,
                                const std::wstring& wildcard, wxWindow* parent) = 0;
  // Files to open, one or more chosen at once: none when cancelled.
  virtual std::vector<std::wstring> OpenFiles(const std::wstring& title, const std::wstring& folder,
                                              const std::wstring& wildcard, wxWindow* parent) = 0;
  // Asks before overwriting an existing file.
  virtual std::wstring SaveFile(const std::wstring& title, const std::wstring& folder, const std::wstring& name,
                                const std::wstring& wildcard, wxWindow* parent) = 0;
  virtual std::wstring Folder(const std::wstring& message, const std::wstring& start, wxWindow* parent) = 0;
};
// A save chooser's answer with a doubled extension taken back. The chooser
// offers its name ("Compare results.html") with the part before the
// extension selected, so a user who types a whole name over it
// ("report.html") is answered "report.html.html": where the name ends in two
// extensions of one pattern of the wildcard, the last goes. Any other name
// is kept as it is.
std::wstring tSaveChoiceWithoutDoubledExtension(const std::wstring& path, const std::wstring& wildcard);
// What a save chooser answers once its dialog, which asks before replacing
// a file there, was answered with path: the name without a doubled
// extension (above). Where that is another name and a file is there, the
// user is asked through tMessages whether to replace it ("" when not). The
// answer is recorded for the atomic writes (tRecordSaveChoice): a name the
// user let replace a file may replace it; any other (nothing was there to
// ask about) is written only as a new file, so a file another program
// makes there before the write is kept.
std::wstring tSettleSaveChoice(const std::wstring& path, const std::wstring& wildcard, wxWindow* parent);
// The wildcard of a chooser of Lua scripts: "Lua Scripts (*.lua)|*.lua",
// then text files when textFiles and all files when allFiles, each type
// named in the catalogue's words.
std::wstring tScriptFileWildcard(bool textFiles, bool allFiles);

// Requests to open a window of another subsystem, by name, with text
// arguments. True when the window was opened (or, for a modal dialog, was
// shown).
class tiWindowRequests : public tiService {
 public:
  virtual bool Open(const std::string& window, const std::vector<std::wstring>& args) = 0;
};

// The window requests as a table of openers by name. A name without an
// opener is a fault of the caller: it is logged ("Window without an
// opener: <name>") with a soft assertion, and the request fails.
class tcWindowOpeners : public tiWindowRequests {
 public:
  typedef std::function<bool(const std::vector<std::wstring>& args)> tOpener;
  explicit tcWindowOpeners(const char* implementationName = "window") : m_pName(implementationName) {}
  void Add(const std::string& window, tOpener opener);
  bool Has(const std::string& window) const;
  bool Open(const std::string& window, const std::vector<std::wstring>& args) override;
  const char* ImplementationName() const override { return m_pName; }

 private:
  const char* m_pName;
  std::vector<std::pair<std::string, tOpener>> m_openers;
};

// One implementation of each service.
struct tsServices {
  std::shared_ptr<tiMessages> messages;
  std::shared_ptr<tiProgress> progress;
  std::shared_ptr<tiClipboard> clipboard;
  std::shared_ptr<tiHtmlWindows> html;
  std::shared_ptr<tiFileChoosers> files;
  std::shared_ptr<tiWindowRequests> windows;
};

// Installs the set (members left null stay not installed) and logs
// "Service[<name>]:<implementation>" for each.
void tInstallServices(const tsServices& services);
// The installed set, as installed.
const tsServices& tInstalledServices();
// The unattended implementation of every service: a new set, and the one
// shared set the window implementations hand over to.
tsServices tUnattendedServices();
const tsServices& tUnattended();

// The services to call (see the rules above).
tiMessages& tMessages();
tiProgress& tProgress();
tiClipboard& tClipboard();
tiHtmlWindows& tHtmlWindows();
tiFileChoosers& tFileChoosers();
tiWindowRequests& tWindowRequests();

// Installs a set for the length of a scope (tests), then restores the one
// before.
class tcScopedServices {
 public:
  explicit tcScopedServices(const tsServices& services);
  ~tcScopedServices();
  tcScopedServices(const tcScopedServices&) = delete;
  tcScopedServices& operator=(const tcScopedServices&) = delete;

 private:
  tsServices m_previous;
};

// ---- The services of one subsystem
//
// What the logic of one subsystem needs of its own windows (a section
// window to bring up to date, an importer's dialog) is a service of the
// same kind, declared next to the logic that calls it: an interface derived
// from tiService with
//   static constexpr const char* kServiceName = "...";
// whose own method bodies are what happens when no window takes part (its
// ImplementationName is "unattended"). The composition root installs the
// windows' implementation once with tInstallService, in every run (the
// windows exist also without user interaction); logic calls tService<T>().
// One that is not installed fails loudly as the others do, then answers as
// the interface's own bodies do. The registry (tiService, tInstallService,
// tService, tcScopedService) is in the core library, fendcore/app/Service.h,
// so that the core declares its own services the same way.

// The names of window requests.
namespace tWindow {
// The progress window of an online-publishing upload (no arguments).
constexpr const char* OnlineUploadProgress = "online_upload_progress";
// The document server's settings ("/Server"), modal (no arguments).
constexpr const char* ServerSettings = "server_settings";
// The text-commands menu (the text, and the handle of the window it shows
// over, tCommandTargetHandle: the window the asking command was run for;
// "0" or a window gone since: the main window).
constexpr const char* TextCommandsMenu = "text_commands_menu";
// Asks for languages and adds them to a termbase (its document's live
// handle, tPointerToStringDec): a handle that names no live document opens
// nothing and the request fails.
constexpr const char* TermbaseAddLanguages = "termbase_add_languages";
}

// The application message box: tMessages().Message on the GUI thread;
// from other threads the message is only logged.
void tMessageBox(const std::wstring& message, const std::wstring& caption = std::wstring(), int style = 0,
                 wxWindow* parent = nullptr);
// As tMessageBox, with the caption shown as given (also when empty).
void tMessageBoxWithCaption(const std::wstring& message, const std::wstring& caption, int style,
                            wxWindow* parent = nullptr);
// A warning the user must see (work lost, refused or taken over, or a
// command that did nothing he asked): the log keeps it as a visible
// warning, and the user is told in a message box with the warning's title
// and icon (tMessageBox: from other threads the log line alone).
void tTellWarning(const std::wstring& text, wxWindow* parent = nullptr);
// A Yes/No question, No being the default; true for Yes.
bool tAskYesNo(const std::wstring& message, const std::wstring& caption, wxWindow* parent = nullptr);

// A busy notice for the length of a scope.
class tcBusyNoticeScope {
 public:
  explicit tcBusyNoticeScope(const std::wstring& text);
  ~tcBusyNoticeScope();
  tcBusyNoticeScope(const tcBusyNoticeScope&) = delete;
  tcBusyNoticeScope& operator=(const tcBusyNoticeScope&) = delete;

 private:
  void* m_pNotice = nullptr;
};

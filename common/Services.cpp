/*
 * Routes messages, progress, clipboard, HTML windows, file choosers and window requests to
 * exchangeable service objects, and builds the IO reporters on top of them. The accessors such as
 * tMessages() look up the installed set at each call and fall back to an unattended implementation
 * that logs or refuses instead of waiting for a user. tcMessagesReporter turns IO questions into
 * calls of the message service, or into its base class's answers while the program is unattended.
 * tcLostWorkWarnings collects warnings under its own mutex and hands them to a reporter once no
 * hold is open.
 */
#include "common/Services.h"

#include <wx/app.h>
#include <wx/defs.h>

#include <algorithm>
#include <cwctype>
#include <set>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Threads.h"
#include "fendcore/io/IO.h"
#include "common/Reporters.h"
#include "common/TextInput.h"

// The answer of a message service that does not override this: refused, with the password left
// untouched. Only the prompt is logged.
bool tiMessages::AskPassword(const std::wstring& prompt, const std::wstring&, std::wstring&, wxWindow*) {
  kwLogVisibleWarning(L"MSG:QUESTION:%ls => Cancel", prompt.c_str());
  return false;
}

bool tiMessages::AskForm(std::vector<tcTextInputField>&, const std::wstring&, const std::wstring& title,
                         const std::wstring&, wxWindow*) {
  kwLog(L"Form not shown without a user: %ls", title.c_str());
  return false;
}

// The details become a second paragraph of the question, so a service with nothing but Ask still
// shows them.
int tiMessages::AskWithDetails(const std::wstring& text, const std::wstring& details, const std::wstring& caption,
                               long style, wxWindow* parent) {
  return Ask(details.empty() ? text : text + L"\n\n" + details, caption, style, parent);
}

bool tiMessages::AskLogon(const std::wstring& title, std::wstring&, std::wstring&, wxWindow*) {
  kwLog(L"Logon not asked without a user: %ls", title.c_str());
  return false;
}

// The three labels are dropped here, and the Yes, No and Cancel buttons are forced into the style,
// so the caller gets an answer from the same three as with labelled buttons.
int tiMessages::AskLabelled(const std::wstring& text, const std::wstring& caption, long style, const std::wstring&,
                            const std::wstring&, const std::wstring&, wxWindow* parent) {
  return Ask(text, caption, style | wxYES_NO | wxCANCEL, parent);
}

// A negative style would have high bits set that could pass the mask as an icon, so it counts as
// no icon, like 0.
int tMessageBoxIconValue(int style) { return style > 0 ? (style & tMB_ICON_MASK) : 0; }

const wchar_t* tMessageBoxPrefix(int style) {
  switch (tMessageBoxIconValue(style)) {
    case tMB_ICON_WARNING: return L"WARNING:";
    case tMB_ICON_ERROR: return L"ERROR:";
    case tMB_ICON_QUESTION: return L"QUESTION:";
    case tMB_ICON_INFORMATION: return L"INFO:";
    default: return L"";
  }
}

// An error style and "Disk full" make "MSG:ERROR:Disk full"; without an icon the line is "MSG:Disk
// full".
std::wstring tMessageBoxLogLine(const std::wstring& message, int style) {
  return std::wstring(L"MSG:") + tMessageBoxPrefix(style) + message;
}

// Drops the last extension when it and the one before it belong to the same filter. With
// "Text|*.txt;*.text", "/a/report.txt.text" becomes "/a/report.txt"; "/a/data.tar.txt" stays,
// since "tar" is not in that filter. Case is ignored in the comparison, but the result is cut from
// the path as given and keeps its case.
std::wstring tSaveChoiceWithoutDoubledExtension(const std::wstring& path, const std::wstring& wildcard) {
  const auto lower = [](std::wstring t) {
    for (wchar_t& c : t) c = static_cast<wchar_t>(std::towlower(c));
    return t;
  };
  const size_t slash = path.find_last_of(L'/');
  const std::wstring name = lower(path.substr(slash == std::wstring::npos ? 0 : slash + 1));
  const size_t last = name.rfind(L'.');
  // A name without a dot, or with its only dot in front such as ".txt", has no extension to
  // compare.
  if (last == std::wstring::npos || last == 0) return path;
  const size_t before = name.rfind(L'.', last - 1);
  // The part before the first extension must not be empty: ".txt.txt" is kept rather than cut to
  // ".txt".
  if (before == std::wstring::npos || before == 0) return path;
  const std::wstring second = name.substr(last + 1), first = name.substr(before + 1, last - before - 1);
  // The patterns are every second field: "Text (*.txt)|*.txt;*.text|...".
  size_t at = 0;
  for (int field = 0; at <= wildcard.size(); ++field) {
    // A missing bar is read as the end of the string. The last field then sets at to size + 1,
    // which ends the loop; the inner loop over ";" ends in the same way.
    const size_t bar = std::min(wildcard.find(L'|', at), wildcard.size());
    if (field % 2 == 1) {
      // The set is made anew for each filter, so extensions of two different filters do not count
      // as a doubled one.
      std::set<std::wstring> extensions;
      const std::wstring patterns = lower(wildcard.substr(at, bar - at));
      for (size_t p = 0; p <= patterns.size();) {
        const size_t semi = std::min(patterns.find(L';', p), patterns.size());
        const std::wstring one = patterns.substr(p, semi - p);
        // Only plain "*.ext" patterns count. "*.*" is skipped, as it would name no extension to
        // compare with.
        if (one.rfind(L"*.", 0) == 0 && one.find_first_of(L"*?", 2) == std::wstring::npos)
          extensions.insert(one.substr(2));
        p = semi + 1;
      }
      if (extensions.count(first) && extensions.count(second)) return path.substr(0, path.size() - second.size() - 1);
    }
    at = bar + 1;
  }
  return path;
}

// Returns the path to write to, or an empty string when the choice was cancelled or the
// replacement refused; callers must take empty as "do not save".
std::wstring tSettleSaveChoice(const std::wstring& path, const std::wstring& wildcard, wxWindow* parent) {
  if (path.empty()) return path;
  // The dialog asked about the name it was answered when a file was there;
  // a name put right here is asked about again before it replaces a file.
  const std::wstring fixed = tSaveChoiceWithoutDoubledExtension(path, wildcard);
  // Taken once, before the question, and used again for the record below. A folder of that name
  // counts as well as a file.
  const bool there = tFileExists(fixed) || tFolderExists(fixed);
  if (there && fixed != path &&
      tMessages().Ask(loc::TrFill("SAVE_CHOICE_REPLACE_QUESTION", {fixed.substr(fixed.find_last_of(L'/') + 1)}),
                      g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | tMB_ICON_QUESTION,
                      parent) != wxYES)
    return std::wstring();
  // Reached only for a choice that stands: a refused replacement returns before anything is
  // recorded.
  tRecordSaveChoice(fixed, there);
  return fixed;
}

// Each part is a description and a pattern joined by "|", so patterns stay in every second field,
// where tSaveChoiceWithoutDoubledExtension looks for them.
std::wstring tScriptFileWildcard(bool textFiles, bool allFiles) {
  std::wstring wildcard = loc::Tr("FILETYPE_LUA") + L" (*.lua)|*.lua";
  if (textFiles) wildcard += L"|" + loc::Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt";
  if (allFiles) wildcard += L"|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  return wildcard;
}

namespace {

// Answers at once and logs each question with the answer it got, so that a run without a user can
// be followed in the log. Out-parameters are left as the caller set them.
class tcUnattendedMessages : public tiMessages {
 public:
  const char* ImplementationName() const override { return "unattended"; }
  void Message(const std::wstring& text, const std::wstring&, int style, wxWindow*) override {
    kwLogVisibleWarning(L"%ls", tMessageBoxLogLine(text, style).c_str());
  }
  int Ask(const std::wstring& text, const std::wstring&, long style, wxWindow*) override {
    // The most cautious button offered wins: Cancel before No, No before OK. Yes/No/Cancel gives
    // Cancel, Yes/No gives No, and a plain OK box gives OK.
    const int answer = (style & wxCANCEL) ? wxCANCEL : (style & wxYES_NO) ? wxNO : wxOK;
    kwLogVisibleWarning(L"%ls => %ls", tMessageBoxLogLine(text, static_cast<int>(style)).c_str(),
                        answer == wxCANCEL ? L"Cancel" : answer == wxNO ? L"No" : L"OK");
    return answer;
  }
  // Unlike Ask, this answers Yes, so the caller goes on as if the user had agreed.
  int AskDontShowAgain(tcProperties*, const std::wstring&, const std::wstring&, const std::wstring& text,
                       const std::wstring&, int style, wxWindow*, bool) override {
    kwLogVisibleWarning(L"%ls => Yes", tMessageBoxLogLine(text, style).c_str());
    return wxYES;
  }
  bool AskText(const std::wstring& prompt, const std::wstring&, std::wstring&, wxWindow*) override {
    kwLogVisibleWarning(L"MSG:QUESTION:%ls => Cancel", prompt.c_str());
    return false;
  }
  int AskChoice(const std::wstring& text, const std::wstring&, const std::vector<std::wstring>&,
                wxWindow*) override {
    kwLogVisibleWarning(L"MSG:QUESTION:%ls => Cancel", text.c_str());
    // -1 stands for no choice, as 0 would be the index of the first one.
    return -1;
  }
};

// Shows nothing. BusyBegin gives null as its handle and BusyEnd ignores what it gets, so
// tcBusyNoticeScope works unchanged; callers of MakeProgressWindow must be ready for null.
class tcUnattendedProgress : public tiProgress {
 public:
  const char* ImplementationName() const override { return "unattended"; }
  void* BusyBegin(const std::wstring&) override { return nullptr; }
  void BusyEnd(void*) override {}
  tcProgressWindow* MakeProgressWindow() override { return nullptr; }
};

class tcUnattendedClipboard : public tiClipboard {
 public:
  const char* ImplementationName() const override { return "unattended"; }
  bool SetText(const std::wstring&) override { return false; }
  bool GetText(std::wstring& text) override {
    // Emptied as well as refused, so a caller that ignores the result does not go on with old
    // text.
    text.clear();
    return false;
  }
};

class tcUnattendedHtmlWindows : public tiHtmlWindows {
 public:
  const char* ImplementationName() const override { return "unattended"; }
  void Popup(const std::wstring&, const std::wstring& title, int, int) override {
    kwLog(L"HTML popup not shown: %ls", title.c_str());
  }
  void OpenBrowser(const std::string& address) override {
    kwLog(L"Browser window not opened: %ls", wxString::FromUTF8(address.c_str()).wc_str());
  }
};

// Every chooser gives an empty result, the same as a cancelled dialog; tSettleSaveChoice passes
// such an empty path through without asking.
class tcUnattendedFileChoosers : public tiFileChoosers {
 public:
  const char* ImplementationName() const override { return "unattended"; }
  std::wstring OpenFile(const std::wstring& title, const std::wstring&, const std::wstring&, const std::wstring&,
                        wxWindow*) override {
    kwLog(L"File chooser cancelled: %ls", title.c_str());
    return std::wstring();
  }
  std::vector<std::wstring> OpenFiles(const std::wstring& title, const std::wstring&, const std::wstring&,
                                      wxWindow*) override {
    kwLog(L"File chooser cancelled: %ls", title.c_str());
    return {};
  }
  std::wstring SaveFile(const std::wstring& title, const std::wstring&, const std::wstring&, const std::wstring&,
                        wxWindow*) override {
    kwLog(L"File chooser cancelled: %ls", title.c_str());
    return std::wstring();
  }
  std::wstring Folder(const std::wstring& message, const std::wstring&, wxWindow*) override {
    kwLog(L"Folder chooser cancelled: %ls", message.c_str());
    return std::wstring();
  }
};

class tcUnattendedWindows : public tiWindowRequests {
 public:
  const char* ImplementationName() const override { return "unattended"; }
  bool Open(const std::string& window, const std::vector<std::wstring>&) override {
    kwLog(L"Window not opened without user interaction: %hs", window.c_str());
    return false;
  }
};

// A local static is built at first use, so services can be asked for or installed during static
// initialisation in any order. The reference is writable: installing and scoped replacement assign
// through it.
tsServices& Installed() {
  static tsServices s;
  return s;
}

// Kept apart from the installed set, so the fallback is there whatever is installed or removed.
const tsServices& Unattended() {
  static const tsServices s = tUnattendedServices();
  return s;
}

// The installed service, or (loudly) the unattended one when nothing is
// installed.
template <class T>
T& Pick(const std::shared_ptr<T>& installed, const std::shared_ptr<T>& unattended, const char* name) {
  if (installed) return *installed;
  // Remembers the names already reported, so a service that is asked for often logs and asserts
  // about its absence once and then quietly uses the unattended one.
  static std::set<std::string> reported;
  if (reported.insert(name).second) {
    kwLog(L"Service not installed: %hs", name);
    tSoftAssert(false, __FILE__, __LINE__, name, L"Service not installed");
  }
  return *unattended;
}

template <class T>
void LogInstalled(const char* name, const std::shared_ptr<T>& service) {
  if (service) kwLog(L"Service[%hs]:%hs", name, service->ImplementationName());
}

}  // namespace

// Keeps one opener for each window name: adding a name again replaces its opener in place.
void tcWindowOpeners::Add(const std::string& window, tOpener opener) {
  for (auto& o : m_openers)
    if (o.first == window) {
      o.second = std::move(opener);
      return;
    }
  m_openers.emplace_back(window, std::move(opener));
}

// A name registered with an empty opener counts as having none; Open applies the same test.
bool tcWindowOpeners::Has(const std::string& window) const {
  for (const auto& o : m_openers)
    if (o.first == window && o.second) return true;
  return false;
}

bool tcWindowOpeners::Open(const std::string& window, const std::vector<std::wstring>& args) {
  // Tested before the list is searched, so a registered opener does not run while user interaction
  // is switched off.
  if (tApp()->GetNoUserInteraction()) return tUnattended().windows->Open(window, args);
  for (const auto& o : m_openers)
    if (o.first == window && o.second) return o.second(args);
  kwLog(L"Window without an opener: %hs", window.c_str());
  tSOFTASSERT(false, L"a window request without an opener");
  return false;
}

// Makes new objects at each call, so a caller may replace single members of the result before
// installing it without changing the shared fallback set.
tsServices tUnattendedServices() {
  tsServices s;
  s.messages = std::make_shared<tcUnattendedMessages>();
  s.progress = std::make_shared<tcUnattendedProgress>();
  s.clipboard = std::make_shared<tcUnattendedClipboard>();
  s.html = std::make_shared<tcUnattendedHtmlWindows>();
  s.files = std::make_shared<tcUnattendedFileChoosers>();
  s.windows = std::make_shared<tcUnattendedWindows>();
  return s;
}

void tInstallServices(const tsServices& services) {
  // The whole set is replaced, not merged: a member left null removes the earlier service, and its
  // accessor then falls back to the unattended one.
  Installed() = services;
  LogInstalled("messages", services.messages);
  LogInstalled("progress", services.progress);
  LogInstalled("clipboard", services.clipboard);
  LogInstalled("html", services.html);
  LogInstalled("files", services.files);
  LogInstalled("windows", services.windows);
}

const tsServices& tInstalledServices() { return Installed(); }

// The reference belongs to the set installed now. Ask again for each use rather than keeping it,
// since a later install or the end of a tcScopedServices may destroy the object behind it.
tiMessages& tMessages() { return Pick(Installed().messages, Unattended().messages, "messages"); }
tiProgress& tProgress() { return Pick(Installed().progress, Unattended().progress, "progress"); }
tiClipboard& tClipboard() { return Pick(Installed().clipboard, Unattended().clipboard, "clipboard"); }
tiHtmlWindows& tHtmlWindows() { return Pick(Installed().html, Unattended().html, "html"); }
tiFileChoosers& tFileChoosers() { return Pick(Installed().files, Unattended().files, "files"); }
tiWindowRequests& tWindowRequests() { return Pick(Installed().windows, Unattended().windows, "windows"); }

const tsServices& tUnattended() { return Unattended(); }

// The saved copy shares ownership of the earlier services, so they live through the scope. Scopes
// must end in reverse order of their start, or an older set would be put back over a newer one.
tcScopedServices::tcScopedServices(const tsServices& services) : m_previous(Installed()) { Installed() = services; }
tcScopedServices::~tcScopedServices() { Installed() = m_previous; }

void tMessageBox(const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent) {
  tMessageBoxWithCaption(message, caption.empty() ? g_LocEngine.FindTranslation("APPLICATION_NAME") : caption, style,
                         parent);
}

void tMessageBoxWithCaption(const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent) {
  // Message boxes belong to the main thread. On another thread the text is only logged and the
  // call returns at once, so the caller cannot count on the user having seen it.
  if (!tcThreads::IsMainThread()) {
    kwLogVisibleWarning(L"%ls", tMessageBoxLogLine(message, style).c_str());
    return;
  }
  tMessages().Message(message, caption, style, parent);
}

void tTellWarning(const std::wstring& text, wxWindow* parent) {
  // Logged before the box is shown, so the warning is on record while the box still waits for the
  // user.
  kwLogVisibleWarning(L"%ls", text.c_str());
  tMessageBox(text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), tMB_ICON_WARNING, parent);
}

bool tAskYesNo(const std::wstring& message, const std::wstring& caption, wxWindow* parent) {
  // Only an explicit Yes is consent; No, or any other result of the service, gives false.
  return tMessages().Ask(message, caption, wxYES_NO | wxNO_DEFAULT | tMB_ICON_WARNING, parent) == wxYES;
}

namespace {
int ReporterSeverityStyle(teReportSeverity severity) {
  switch (severity) {
    case teReportSeverity::Info:
      return tMB_ICON_INFORMATION;
    case teReportSeverity::Warning:
      return tMB_ICON_WARNING;
    case teReportSeverity::Error:
      return tMB_ICON_ERROR;
    case teReportSeverity::Plain:
      break;
  }
  // Plain has no icon, and the log line made from style 0 gets no severity prefix.
  return 0;
}
}  // namespace

void tcMessagesReporter::Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) {
  tMessageBox(text, caption, ReporterSeverityStyle(severity), m_pParent);
}

bool tcMessagesReporter::Ask(const std::wstring& text, const std::wstring& caption, bool unattended) {
  // The state is read at each question, so one reporter serves both modes. The base class must be
  // named: a plain Ask would call this override again without end.
  if (tAppUnattended()) return tiReporter::Ask(text, caption, unattended);
  return tAskYesNo(text, caption.empty() ? g_LocEngine.FindTranslation("APPLICATION_NAME") : caption, m_pParent);
}

bool tcMessagesReporter::AskOkCancel(const std::wstring& text, const std::wstring& caption, bool unattended) {
  if (tAppUnattended()) return tiReporter::AskOkCancel(text, caption, unattended);
  // Cancel is offered beside OK, so an unattended message service answers it with Cancel, which is
  // false here.
  return tMessages().Ask(text, caption, wxOK | wxCANCEL | tMB_ICON_WARNING, m_pParent) == wxOK;
}

bool tcMessagesReporter::AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password) {
  if (tAppUnattended()) return tiReporter::AskLogon(title, user, password);
  return tMessages().AskLogon(title, user, password, m_pParent);
}

bool tcMessagesReporter::AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& password) {
  if (tAppUnattended()) return tiReporter::AskPassword(prompt, caption, password);
  return tMessages().AskPassword(prompt, caption, password, m_pParent);
}

bool tcMessagesReporter::AskForm(std::vector<tsReportField>& fields, const std::wstring& note,
                                 const std::wstring& title, const std::wstring& image) {
  if (tAppUnattended()) return tiReporter::AskForm(fields, note, title, image);
  // The fields are copied into the dialog's own type and matched again by index afterwards, so the
  // message service must keep the number and order of the inputs.
  std::vector<tcTextInputField> inputs;
  inputs.reserve(fields.size());
  for (const tsReportField& f : fields) inputs.emplace_back(f.label.c_str(), f.value.c_str(), f.password);
  // A cancelled form returns before the copy back, so the caller's fields keep their old values.
  if (!tMessages().AskForm(inputs, note, title, image, m_pParent)) return false;
  for (size_t i = 0; i < fields.size(); ++i) fields[i].value = inputs[i].m_sResult.ToStdWstring();
  return true;
}

int tcMessagesReporter::AskChoice(const std::wstring& text, const std::wstring& caption,
                                  const std::vector<std::wstring>& choices) {
  if (tAppUnattended()) return tiReporter::AskChoice(text, caption, choices);
  return tMessages().AskChoice(text, caption, choices, m_pParent);
}

namespace {
// A progress shown as a busy notice for its life.
class tcBusyNoticeProgress : public tcProgress {
 public:
  // The notice begins with this object and ends with it, so whoever holds the progress decides how
  // long it shows.
  explicit tcBusyNoticeProgress(const std::wstring& text) : m_Notice(text) {}

 private:
  tcBusyNoticeScope m_Notice;
};
}  // namespace

std::unique_ptr<tcProgress> tcMessagesReporter::StartProgress(const std::wstring& title, const std::wstring& message,
                                                              int maximum, int style) {
  // Both kinds are returned after Init, ready for use, and owned by the caller; releasing the
  // pointer ends the progress.
  if (style == kBusyNoticeStyle) {
    auto notice = std::make_unique<tcBusyNoticeProgress>(message);
    notice->Init(title, message, maximum, style);
    return notice;
  }
  auto dialog = std::make_unique<tcProgressDialog>();
  dialog->Init(title, message, maximum, style);
  return dialog;
}

tiReporter& tMessagesReporter() {
  static tcMessagesReporter reporter;
  return reporter;
}

// Walks from joined reporter to joined reporter until a tcMessagesReporter gives its parent. The
// walk stops with null at any other type, at a joined reporter that answers for itself, and after
// eight steps, so reporters joined in a circle cannot loop forever.
wxWindow* tReporterWindow(tiReportQuestions& questions) {
  tiReportQuestions* asked = &questions;
  // A joined reporter may join another one: followed to the questions' own.
  for (int depth = 0; depth < 8; ++depth) {
    if (const tcMessagesReporter* window = dynamic_cast<const tcMessagesReporter*>(asked)) return window->Parent();
    const tcJoinedReporter* joined = dynamic_cast<const tcJoinedReporter*>(asked);
    if (!joined || &joined->Questions() == asked) return nullptr;
    asked = &joined->Questions();
  }
  return nullptr;
}

tiReporter& tReporterOf(const tcIO* io) {
  tiReporter* own = io ? io->GetReporter() : nullptr;
  return own ? *own : tMessagesReporter();
}

void tcLostWorkWarnings::Warn(const std::wstring& text) {
  kwLogVisibleWarning(L"%ls", text.c_str());
  {
    // Covers only the filing of the text and the look at the hold count. Deliver takes the same
    // mutex, which is not recursive, so the block must end before it is called.
    std::lock_guard<std::mutex> lock(m_Lock);
    (m_nForWindowsUser > 0 ? m_aForWindowsUser : m_aHeld).push_back(text);
    // The text stays in its list; the destructor of the outermost hold delivers it.
    if (m_nHolds > 0) return;
  }
  Deliver();
}

size_t tcLostWorkWarnings::NumHeld() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_aHeld.size() + m_aForWindowsUser.size();
}

void tcLostWorkWarnings::Deliver() {
  std::vector<std::wstring> texts, windowsUsers;
  {
    // Swapping empties both lists in one locked step, so no text is delivered twice when two
    // threads get here. The reporters are called without the mutex, so other threads can still
    // warn while a message box is open.
    std::lock_guard<std::mutex> lock(m_Lock);
    texts.swap(m_aHeld);
    windowsUsers.swap(m_aForWindowsUser);
  }
  // One message for the warnings of one call; each says what it concerns.
  // A warning given again within the call (one refusal for each entry of
  // a save) is told once.
  auto tell = [](tiReporter& reporter, const std::vector<std::wstring>& told) {
    std::wstring text;
    // A text is added only at its first place in the list: A, B, A becomes A, an empty line, B. An
    // empty list makes no message at all.
    for (size_t i = 0; i < told.size(); ++i)
      if (std::find(told.begin(), told.begin() + i, told[i]) == told.begin() + i)
        text += (text.empty() ? L"" : L"\n\n") + told[i];
    if (!text.empty()) reporter.Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  };
  tell(tReporterOf(m_pIO), texts);
  if (windowsUsers.empty()) return;
  // The window's user is told once the call is over: a message box shown
  // now would keep the client's answer waiting until he closes it. By then
  // the window may be gone: the program's messages tell him.
  auto later = [told = std::move(windowsUsers), tell] { tell(tMessagesReporter(), told); };
  // The queued function owns its texts and does not refer to this object, which may be destroyed
  // before the event loop runs it. Without an application object there is no loop to wait for, so
  // it runs at once.
  if (wxAppConsole* app = wxAppConsole::GetInstance())
    app->CallAfter(later);
  else
    later();
}

// Holds are counted, not flagged, so a call that opens one may call another that does the same:
// with two open, the end of the inner one leaves 1 and delivers nothing.
tcLostWorkWarnings::tcHold::tcHold(tcLostWorkWarnings& owner) : m_Owner(owner) {
  std::lock_guard<std::mutex> lock(m_Owner.m_Lock);
  ++m_Owner.m_nHolds;
}

tcLostWorkWarnings::tcHold::~tcHold() {
  {
    std::lock_guard<std::mutex> lock(m_Owner.m_Lock);
    // The inner block releases the mutex before Deliver locks it again. If no warning came during
    // the hold, Deliver finds empty lists and tells nothing.
    if (--m_Owner.m_nHolds > 0) return;
  }
  m_Owner.Deliver();
}

// This count chooses the list a warning is filed in, not the time of its delivery. The choice is
// made when Warn is called, so texts stay meant for the window's user even if this scope ends
// before the hold does.
tcLostWorkWarnings::tcForWindowsUser::tcForWindowsUser(tcLostWorkWarnings& owner) : m_Owner(owner) {
  std::lock_guard<std::mutex> lock(m_Owner.m_Lock);
  ++m_Owner.m_nForWindowsUser;
}

tcLostWorkWarnings::tcForWindowsUser::~tcForWindowsUser() {
  std::lock_guard<std::mutex> lock(m_Owner.m_Lock);
  --m_Owner.m_nForWindowsUser;
}

// Begin and end each ask for the current progress service, and the handle must go back to the one
// that made it, so the installed service should stay the same while a notice lives.
tcBusyNoticeScope::tcBusyNoticeScope(const std::wstring& text) : m_pNotice(tProgress().BusyBegin(text)) {}
tcBusyNoticeScope::~tcBusyNoticeScope() { tProgress().BusyEnd(m_pNotice); }

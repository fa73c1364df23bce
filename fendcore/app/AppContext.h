#pragma once
// The application context: the one object that holds the current document
// and IO, the settings stores, the core switches, the no-user-interaction mode, the time of the last user activity,
// the protected entries, the assertion and fatal-exception marks and the
// background-processing state. tApp() returns it.
// The context does not own the document or the IO: the main window creates
// and deletes them and tells the context. The one exception is an IO a
// script made and handed over (AppTakeIO).
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "fendcore/app/CoreSwitches.h"

class tcConfig;
class tcDocument;
class tcIO;
class tcNode;
class tcLanguage;

// The application's name; both static, so callers use either
// tcApplication::GetAppName() or the context.
class tcApplication {
 public:
  static void SetAppName(const std::wstring& name);
  // The name set, or g_AppFolders.sAppName while none (or an empty one) was set.
  static std::wstring GetAppName();
};
typedef tcApplication tcApp;

class tcAppContext : public tcApplication {
 public:
  tcAppContext();
  // Virtual members in this order: destructor, AppSetDoc, AppSetIO,
  // AppDeleteDoc, IsProtected.
  virtual ~tcAppContext();
  virtual void AppSetDoc(tcDocument* doc);
  virtual void AppSetIO(tcIO* io);
  // As AppSetIO, and the context owns io from now on: it hands it to
  // release once another IO (or none) becomes current, or with itself. For
  // an IO that nothing else owns (one a script made and handed over).
  typedef void (*tReleaseIO)(tcIO* io);
  void AppTakeIO(tcIO* io, tReleaseIO release);
  // Forgets the current document (it is deleted by its owner).
  virtual void AppDeleteDoc();
  // Forgets doc when it is the current document (AppDeleteDoc); nothing for
  // another one or null.
  void AppForgetDoc(const tcDocument* doc);
  virtual bool IsProtected(const tcNode* entry) const;

  // The current document (null: none).
  tcDocument* GetCurrentDoc() const { return m_pDoc; }
  tcIO* GetCurrentIO() const { return m_pIO; }

  // The settings: the user's store ("Nomyra") and the vendor-wide "Common"
  // store. The composition root makes them and hands them in; a test hands
  // in its own. Null while none is set (logic then reads its defaults and
  // writes nothing). The context does not own them.
  tcConfig* Settings() const { return m_pSettings; }
  void SetSettings(tcConfig* settings) { m_pSettings = settings; }
  tcConfig* CommonSettings() const { return m_pCommonSettings; }
  void SetCommonSettings(tcConfig* settings) { m_pCommonSettings = settings; }

  // The switches of this program (options the preferences, the menus and
  // scripts set; logic reads them here).
  tsCoreSwitches& Switches() { return m_Switches; }
  const tsCoreSwitches& Switches() const { return m_Switches; }

  bool GetNoUserInteraction() const { return m_bNoUserInteraction.load(); }
  void SetNoUserInteraction(bool noUserInteraction) {
    m_bNoUserInteraction.store(noUserInteraction);
  }

  // Sets the last user activity to now (to the millisecond).
  void SetLastActivity();
  // Sets it to when (a user's pause, as a test makes it without waiting).
  void SetLastActivity(const wxDateTime& when) { m_LastActivity = when; }
  const wxDateTime& GetLastActivity() const { return m_LastActivity; }

  // Entries that must not be reloaded or replaced while code works on them.
  void PushProtected(tcNode* entry);
  // Takes the most recent entry off; ignored when none is left.
  void PopProtected();

  // Set for the whole of each assertion report.
  void SetAssertionReportMark(bool on) { m_bInAssertionReport.store(on); }
  bool GetAssertionReportMark() const { return m_bInAssertionReport.load(); }
  // Set once a fatal exception happened; never cleared.
  void SetFatalExceptionMark() { m_bFatalException.store(true); }
  bool GetFatalExceptionMark() const { return m_bFatalException.load(); }

  // The process-wide background-processing state (see
  // tcBackgroundProcessingLocker). Prevent/Allow are counted.
  void PreventBackgroundProcess();
  void AllowBackgroundProcess();
  bool CanBackgroundProcess() const;
  // For the script engine: the count before a script runs, and the way to
  // give back what a failed script left prevented.
  int GetBackgroundPreventCount() const;
  void RestoreBackgroundPreventCount(int count);
  // True on the calling thread from just before an entry request
  // (common/RequestLoad.h) on that thread calls into the IO until just
  // after it returns: document operations on that thread refuse meanwhile
  // (tcBackgroundProcessingLocker::RefuseWhileLoadAll); scripts read and
  // set it as g_bInRequestLoad. A request on another thread (the document
  // server's) neither sees nor sets it.
  bool IsInRequestLoad() const;
  void SetInRequestLoad(bool on);

 protected:
  std::vector<tcNode*> m_aProtected;

 private:
  tcDocument* m_pDoc = nullptr;
  tcIO* m_pIO = nullptr;
  tcIO* m_pOwnIO = nullptr;  // the current IO when the context owns it
  tReleaseIO m_pfnReleaseIO = nullptr;
  tcConfig* m_pSettings = nullptr;
  tcConfig* m_pCommonSettings = nullptr;
  tsCoreSwitches m_Switches;
  std::atomic<bool> m_bNoUserInteraction{false};
  std::atomic<bool> m_bInAssertionReport{false};
  std::atomic<bool> m_bFatalException{false};
  wxDateTime m_LastActivity;
};

// One section's slot: the section (or the document root when the document
// has no sections) with its selected entry and node.
class tcSection {
 public:
  tcLanguage* pLanguage = nullptr;
  tcNode* pSelectedEntry = nullptr;
  tcNode* pSelectedNode = nullptr;
};

// The application's context: adds the selected section and the section
// slots. Each main window has slots of its own, which it fills when it opens
// a document and its document windows keep current; it makes them known
// here (AddSectionSlots), so that what the program protects covers every
// main window's selected entries. aSections are the slots of document
// windows no main window made (a test's, a bench's).
class tcPlovAppContext : public tcAppContext {
 public:
  // A new document drops the slots of the old one.
  void AppSetDoc(tcDocument* doc) override;
  void AppDeleteDoc() override;
  // Protected entries, and the selected entry of every section, of every
  // main window's slots and of aSections.
  bool IsProtected(const tcNode* entry) const override;
  // Entries on the protected stack.
  virtual int GetNumProtected() const { return int(m_aProtected.size()); }

  // The selected section: its index in the slots it is one of (null:
  // aSections).
  void SetSelectedSection(int index, std::vector<tcSection>* slots = nullptr) {
    nSelectedSection = index;
    m_pSelectedSlots = slots;
    m_SelectedOf[slots] = index;
  }
  // The slots the selected section is one of (null: aSections).
  const std::vector<tcSection>* SelectedSlots() const { return m_pSelectedSlots; }
  // The section last selected among these slots, -1 for none: a main
  // window's own selected section while another main window's is the
  // selected one.
  int SelectedSectionOf(const std::vector<tcSection>* slots) const;
  // The selected section of the document windows of these slots (a main
  // window's): the selected section while it is one of them or names no
  // main window's slots (a script's choice is every window's), else the
  // one last selected among them.
  int SelectedSectionIn(const std::vector<tcSection>* slots) const;
  // The selected section's slot, or null when none is selected or the index
  // is out of range.
  tcSection* GetSelectedSectionSlot();

  // A main window's own slots, known from when it is made until it goes
  // (the selected section's too when they are its slots).
  void AddSectionSlots(const std::vector<tcSection>* slots);
  void RemoveSectionSlots(const std::vector<tcSection>* slots);

  int nSelectedSection = -1;  // index in the selected section's slots, -1 for none
  std::vector<tcSection> aSections;

 private:
  std::vector<const std::vector<tcSection>*> m_aWindowSlots;
  std::vector<tcSection>* m_pSelectedSlots = nullptr;
  std::map<const std::vector<tcSection>*, int> m_SelectedOf;
};

tcPlovAppContext* tApp();

// Whether the program runs without a user to ask (tests, scripts, the
// stress tester): dialogs then take their defaults.
inline bool tAppUnattended() { return tApp() && tApp()->GetNoUserInteraction(); }

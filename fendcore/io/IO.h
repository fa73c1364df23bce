#pragma once
// tcIO: the base of every document back-end (the native file, databases,
// the client of a document server, importers and IO-based exporters).
//
// A back-end is attached to one document at a time (AttachDoc/DetachDoc;
// a document may sit on a second IO for the length of a merge or export).
// What every document IO does has a neutral default here, so a back-end
// overrides only what it does itself; what the storage of a document that
// several sessions share offers besides is a capability of its own
// (SharedStorage, fendcore/io/SharedStorage.h):
//   OpenDatasource   >0 opened, 0 cancelled by the user, <0 failed
//   LoadDictionary / LoadMerge   called again while they return >0; 0 is
//                    done, <0 failed (a load the reporter cancelled fails
//                    too, IsLoadCancelled then true). Status texts go to
//                    the reporter's Progress.
//   Save / SaveAs / ExportDictionary   >=0 success, <0 failure (one the
//                    user cancelled: IsSaveCancelled)
// Problems go to the load and save error lists and, with their severity, to
// the reporter's Problem; no exception leaves a call.
// Messages and questions go to the reporter the caller handed in
// (SetReporter; fendcore/io/Reporter.h), else to the one of the window that
// owns the document (SetOwnerReporter), else to the windows' message boxes
// (tReporterOf in common/Reporters.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/Checkout.h"

class tcDocument;
class tcDictionary;
class tcNode;
class tcEntry;
class tcLanguage;
class tcProgress;
class tcInterface;
class tiReporter;
class tiSharedStorage;
class wxDateTime;
struct SExportOptions;

// The load error of a load its reporter cancelled ("IO_LOAD_CANCELLED").
std::wstring tLoadCancelledText();
// The save problem of a save the user cancelled ("IO_SAVE_CANCELLED"): what
// the windows tell as a notice, not as a failure.
std::wstring tSaveCancelledText();
// Size of the buffer handed to data-source choosers.
constexpr int kIODatasourceBufferSize = 65536;

class tcIO {
 public:
  tcIO();
  virtual ~tcIO();
  tcIO(const tcIO&) = delete;
  tcIO& operator=(const tcIO&) = delete;

  // Data source.
  virtual int OpenDatasource(const std::wstring& datasource);
  virtual std::wstring GetDatasource() const;

  // Loading.
  virtual int LoadMerge(int& counter);
  virtual bool CanRestore();
  // Gives back the stored form of an entry; null when the back-end cannot.
  virtual tcEntry* Restore(tcEntry* entry);
  // 0 means no limit.
  virtual int GetMaximumEntriesAllowedInMemory();
  virtual int LoadDictionary(int& percent);
  virtual int LoadDictionaryPartial(int& percent);

  // Saving. Save gets the entries it wrote appended to `saved`.
  virtual int Save(std::vector<tcEntry*>& saved);
  virtual int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                               tcProgress* progress = nullptr);
  virtual int SaveAs(const std::wstring& name, tcProgress* progress = nullptr);

  // Document.
  virtual void SetDoc(tcDocument* doc);
  virtual void AttachDoc(tcDocument* doc);
  virtual void DetachDoc();

  // On-demand loading.
  virtual bool IsNodeLoaded(const tcNode* node);

  // The check-out of an entry before it changes, which the document's
  // modify gate asks for: a document no one else shares grants it.
  virtual void GetCheckoutStatus(tcNode* node, tcCheckout& status);
  // GetCheckoutStatus as the store holds it now, never from a status kept
  // between polls: what is asked before an edit or a deletion begins, where
  // a check-out taken elsewhere since the last poll must count. By default
  // GetCheckoutStatus.
  virtual void ReadCheckoutStatus(tcNode* node, tcCheckout& status);
  virtual bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed);
  // What the IO offers as the storage of a document several sessions share
  // (check-outs held, the document lock, the change poll:
  // fendcore/io/SharedStorage.h); null by default.
  virtual tiSharedStorage* SharedStorage();

  // Loads one entry. `invalidated` is set when the in-memory copy was
  // replaced. Default: every entry is in memory.
  virtual bool LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate = true);
  // Loads every entry of a section (all sections when null) below `root`
  // (everything when null).
  virtual bool LoadAll(tcLanguage* section, bool force, tcNode* root, bool& invalidated,
                       bool& cancelled);
  virtual bool LoadEntries(const std::vector<tcNode*>& entries, bool force, tcNode* root,
                           bool& invalidated, bool& cancelled, bool checkUpToDate);
  // The stored entries whose content holds a node of the element type, by
  // their IDs, as the store finds them without loading them (after taking
  // in what other sessions saved, unless checkUpToDate is false: the
  // document server asks on a request's thread, where no window may hear of
  // what the taking in changes): kAnswered; kFailed when the store could
  // not be read; kUnknown for an IO that cannot ask its store so (every
  // entry must then be loaded to know), the default.
  enum teStoreAnswer { kAnswered, kFailed, kUnknown };
  virtual teStoreAnswer FindEntriesHoldingElementType(uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                                      bool checkUpToDate);

  // Not virtual.
  tcDocument* GetDoc() const { return m_pDoc; }
  // The attached document's root; null without a document.
  tcDictionary* GetDictionary() const;
  // Installs the root in the attached document (nothing without one).
  void SetDictionary(tcDictionary* root);
  const tGUID& GetDatasourceType() const { return m_DatasourceType; }
  void SetDatasourceType(const tGUID& g) { m_DatasourceType = g; }
  // The section of the attached document a merge adds its entries to, for
  // the formats that fill one section (CSV, word lists): an index, named
  // by the caller that merges (the window, its selected section); the
  // first unless named.
  void SetMergeSection(int index) { m_nMergeSection = index < 0 ? 0 : index; }
  int GetMergeSection() const { return m_nMergeSection; }

  // A back-end that does the work of another IO, the one its callers hold
  // (the database IO that the cached IO follows): its problems go to that
  // IO's lists, it reports through that IO's reporter, logs on with the
  // credentials given to that IO and sends its events as that IO. Null: it
  // stands on its own.
  void WorkFor(tcIO* face) { m_pFace = face; }
  // The IO its callers hold: this one, or the one it works for.
  tcIO& Face() { return m_pFace ? *m_pFace : *this; }
  const tcIO& Face() const { return m_pFace ? *m_pFace : *this; }

  void SetAuthCredentials(const std::wstring& user, const std::wstring& password);
  void ClearAuthCredentials();
  const std::wstring& GetAuthUser() const { return Caller().authUser; }
  const std::wstring& GetAuthPassword() const { return Caller().authPassword; }

  // The reporter of this back-end's calls (not owned): the one handed in
  // for the calls running now (SetReporter), else the standing one of the
  // window that owns the document (SetOwnerReporter, given when the window
  // opens or saves the document through this IO); null: the caller's
  // default, the windows' message boxes.
  void SetReporter(tiReporter* reporter) { Caller().reporter = reporter; }
  tiReporter* GetReporter() const { return Caller().reporter ? Caller().reporter : Caller().owner; }
  // The one handed in for the calls running now (null: none), whatever the
  // owner's.
  tiReporter* GetCallReporter() const { return Caller().reporter; }
  // The reporter of the window that owns the document (not owned; null:
  // none): it lives as long as the IO is that window's. A caller that hands
  // in a reporter of its own (a script, a server's request) replaces it for
  // its calls, as a call's reporter does not.
  void SetOwnerReporter(tiReporter* reporter) { Caller().owner = reporter; }
  tiReporter* GetOwnerReporter() const { return Caller().owner; }
  // Whether the caller agreed beforehand that the calls running now replace
  // what their target holds (a script's replace argument): the question
  // whether to replace it takes that as its answer where nobody is asked.
  void SetReplaceAgreed(bool agreed) { Caller().replaceAgreed = agreed; }
  bool IsReplaceAgreed() const { return Caller().replaceAgreed; }

  // The problems of a load and of a save, in the order they were raised:
  // each is kept in the IO's list in its words (what the windows, scripts
  // and the server read) and goes to the reporter's Problem with the
  // severity stated where it is raised. The F forms format printf-style
  // (tStrFormat: wide, or tStrFormat8: a UTF-8 format).
  void AddLoadProblem(teReportSeverity severity, const std::wstring& text) {
    AddProblem(Caller().loadErrors, severity, text);
  }
  void AddSaveProblem(teReportSeverity severity, const std::wstring& text) {
    AddProblem(Caller().saveErrors, severity, text);
  }
  template <class... tArgs>
  void AddLoadProblemF(teReportSeverity severity, const wchar_t* fmt, tArgs... args) {
    AddLoadProblem(severity, tStrFormat(fmt, args...));
  }
  template <class... tArgs>
  void AddLoadProblemF(teReportSeverity severity, const char* fmt, tArgs... args) {
    AddLoadProblem(severity, tFromUTF8(tStrFormat8(fmt, args...)));
  }
  template <class... tArgs>
  void AddSaveProblemF(teReportSeverity severity, const wchar_t* fmt, tArgs... args) {
    AddSaveProblem(severity, tStrFormat(fmt, args...));
  }
  // A load its reporter cancelled, or a save the user cancelled: the
  // problem that tells it (tLoadCancelledText, an error; tSaveCancelledText,
  // a warning) and the state callers ask (IsLoadCancelled, IsSaveCancelled)
  // to tell a cancel from a failure, whatever the words of either. The
  // state lasts until the list is cleared. MarkLoadCancelled takes the
  // state alone, for a cancel whose reason another problem already gave.
  void AddLoadCancelled();
  void MarkLoadCancelled() { Caller().loadCancelled = true; }
  bool IsLoadCancelled() const { return Caller().loadCancelled; }
  void AddSaveCancelled();
  bool IsSaveCancelled() const { return Caller().saveCancelled; }
  int GetNumLoadErrors() const { return (int)Caller().loadErrors.size(); }
  std::wstring GetLoadError(int i) const;
  const std::vector<std::wstring>& GetLoadErrors() const { return Caller().loadErrors; }
  void ClearLoadErrors() {
    Caller().loadErrors.clear();
    Caller().loadCancelled = false;
  }
  // Takes back the load problems from index `from` up to `to` (a read
  // made ahead and dropped: what it raised never came).
  void DropLoadProblems(size_t from, size_t to);
  int GetNumSaveErrors() const { return (int)Caller().saveErrors.size(); }
  std::wstring GetSaveError(int i) const;
  const std::vector<std::wstring>& GetSaveErrors() const { return Caller().saveErrors; }
  void ClearSaveErrors() {
    Caller().saveErrors.clear();
    Caller().saveCancelled = false;
  }

  // A load its caller takes step by step (a script: one call a step, while
  // the last answered that more follow) keeps here the handle of the root
  // its steps have made so far (tcLiveObjects), 0 while none is under way:
  // the caller's next step goes on with that tree. The state is the IO's
  // and goes with it.
  void SetSteppedLoadRoot(uint64_t rootHandle) { m_nSteppedLoadRoot = rootHandle; }
  uint64_t GetSteppedLoadRoot() const { return m_nSteppedLoadRoot; }

  // Sends a status text to the reporter's Progress; false once the
  // reporter was cancelled. True without a reporter.
  bool ReportProgress(const std::wstring& text);
  // Whether the reporter asks the running call to stop.
  bool IsCancelledByReporter() const;

 protected:
  tcDocument* m_pDoc = nullptr;
  std::wstring m_sDatasource;
  tGUID m_DatasourceType;
  int m_nMergeSection = 0;

 private:
  // What the caller hands in and reads back: the log-on given, the
  // reporter, the problems raised. Those of the IO worked for, if any.
  struct tsCallerSide {
    std::wstring authUser, authPassword;
    std::vector<std::wstring> loadErrors, saveErrors;
    tiReporter* reporter = nullptr;
    tiReporter* owner = nullptr;
    bool replaceAgreed = false;
    bool loadCancelled = false, saveCancelled = false;
  };
  tsCallerSide& Caller() { return m_pFace ? m_pFace->Caller() : m_Caller; }
  const tsCallerSide& Caller() const { return m_pFace ? m_pFace->Caller() : m_Caller; }
  void AddProblem(std::vector<std::wstring>& list, teReportSeverity severity, const std::wstring& text);

  tsCallerSide m_Caller;
  tcIO* m_pFace = nullptr;
  uint64_t m_nSteppedLoadRoot = 0;
};

// Frees an IO that nothing but its one holder keeps (one a script made):
// first detached from its document when that document is still there
// (tLiveDocuments), as a window detaches its IO before deleting it, so the
// document keeps nothing of the IO; one whose document went only forgets
// it.
void tDeleteIO(tcIO* io);

// Hands a reporter to an IO for the length of a scope, then gives it back the
// one it had. With keepExisting, an IO handed a reporter for the calls
// running now keeps it (the standing reporter of the window that owns the
// document is no such one: the scope's reporter goes before it).
class tcScopedReporter {
 public:
  tcScopedReporter(tcIO* io, tiReporter* reporter, bool keepExisting = false)
      : m_pIO(io), m_pPrevious(io ? io->GetCallReporter() : nullptr) {
    if (m_pIO && !(keepExisting && m_pPrevious)) m_pIO->SetReporter(reporter);
  }
  ~tcScopedReporter() {
    if (m_pIO) m_pIO->SetReporter(m_pPrevious);
  }
  tcScopedReporter(const tcScopedReporter&) = delete;
  tcScopedReporter& operator=(const tcScopedReporter&) = delete;

 private:
  tcIO* m_pIO;
  tiReporter* m_pPrevious;
};

// The data source whose trust decides over a document's scripts: the path
// or connection name of the IO that keeps the document (tDocumentIO), or
// "" for a document no IO keeps (trusted only when all documents are).
// Never the document's own name, which a file can choose.
std::wstring tDocumentScriptSource(const tcDocument* doc);


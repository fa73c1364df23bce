#pragma once
// Check-out controllers: one per open document, the document's modify gate
// from its making until it or the document goes (the application makes one
// when a document is created and deletes it when the document goes). Before
// code changes a node it asks the controller; in a multi-user document the
// controller checks the node's entry out through the document's IO.
// tcDocument::RequestModify3 goes through here.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fendcore/app/Service.h"
#include "fendcore/model/Checkout.h"
#include "fendcore/model/Document.h"

class tcDocument;
class tcNode;
class tcEntry;
class tcIO;

// Handlers of the two notification lists: the entry about to change for
// the first time since it was loaded or saved (take a snapshot now), and
// an entry whose check-out status changed.
typedef void (*tPROC_CHECKOUTNOTIFY)(tcEntry* entry, void* owner);
// The question before an entry that is not checked out is checked out for
// editing (unless the request carries the check-out flag or automatic
// check-out is on). The composition root installs the one that asks the
// user; the body here is the answer without a user: check it out.
class tiCheckoutQuestion : public tiService {
 public:
  static constexpr const char* kServiceName = "checkout_question";
  const char* ImplementationName() const override { return "unattended"; }
  // True to check the entry out.
  virtual bool AskCheckout(tcEntry* /*entry*/, void* /*parentWindow*/) { return true; }
};

class tcCheckoutController : public tiModifyGate {
 public:
  // Becomes the document's modify gate (in place of any other).
  explicit tcCheckoutController(tcDocument* doc);
  ~tcCheckoutController() override;
  tcCheckoutController(const tcCheckoutController&) = delete;
  tcCheckoutController& operator=(const tcCheckoutController&) = delete;

  // True when the node may change. `changed` is set to CHANGED_NONE first;
  // a non-zero value means the entry was found changed by someone else.
  // `flag` non-zero checks out without asking; the automatic check-out
  // setting is ORed into it.
  virtual bool RequestModify(tcNode* node, teChangedStatus& changed, int flag, void* parentWindow, void* extra);
  virtual bool RequestModify(tcNode* node, int flag, void* parentWindow, void* extra);

  // The document's gate: RequestModify with the flag set when interactive.
  bool RequestModifyEntry(tcNode* entry, bool interactive, void* ctx) override;
  // As its IO holds it (tcIO::IsNodeLoaded).
  bool EntryRead(const tcNode* entry) const override;

  tcDocument* GetDoc() const { return m_pDoc; }
  // The IO that keeps the document (loads its entries and checks them out),
  // null while it has none: the main window's document part points the
  // controller at each IO the document gets and takes it away with it.
  void SetIO(tcIO* io) { m_pIO = io; }
  tcIO* GetIO() const { return m_pIO; }

  // The user is to be told that the entry is held by holder: true the first
  // time for that holder (each further refused edit of that hold is
  // silent); the memory goes when a request finds the entry held by no one
  // else.
  bool FirstRefusal(uint32_t entryID, const std::wstring& holder);
  bool GetAutoCheckout() const { return m_bAutoCheckout; }
  void SetAutoCheckout(bool b) { m_bAutoCheckout = b; }

  // One handler per owner in each list; adding again replaces it.
  void AddPreChangeHandler(void* owner, tPROC_CHECKOUTNOTIFY fn) { Add(m_PreChange, owner, fn); }
  void RemovePreChangeHandler(void* owner) { Remove(m_PreChange, owner); }
  void AddStatusChangeHandler(void* owner, tPROC_CHECKOUTNOTIFY fn) { Add(m_StatusChange, owner, fn); }
  void RemoveStatusChangeHandler(void* owner) { Remove(m_StatusChange, owner); }

 protected:
  struct tsHandler {
    void* owner;
    tPROC_CHECKOUTNOTIFY fn;
  };
  static void Add(std::vector<tsHandler>& list, void* owner, tPROC_CHECKOUTNOTIFY fn);
  static void Remove(std::vector<tsHandler>& list, void* owner);
  static void Notify(const std::vector<tsHandler>& list, tcEntry* entry);
  void NotifyPreChange(tcEntry* entry) { Notify(m_PreChange, entry); }
  void NotifyStatusChange(tcEntry* entry) { Notify(m_StatusChange, entry); }

  void ForgetRefusal(uint32_t entryID) { m_Refused.erase(entryID); }

  tcDocument* m_pDoc;
  tcIO* m_pIO = nullptr;
  bool m_bAutoCheckout = false;
  std::map<uint32_t, std::wstring> m_Refused;  // entry ID -> the holder the user was told of
  std::vector<tsHandler> m_PreChange, m_StatusChange;
};

// Checks entries out through the IO.
class tcCheckoutControllerIO : public tcCheckoutController {
 public:
  tcCheckoutControllerIO(tcDocument* doc, tcIO* io);

  using tcCheckoutController::RequestModify;
  bool RequestModify(tcNode* node, teChangedStatus& changed, int flag, void* parentWindow, void* extra) override;
};

// The document's check-out controller (its modify gate), or null.
tcCheckoutController* tFindCheckoutController(const tcDocument* doc);
// The IO that keeps the document: its check-out controller's (null without
// a controller or an IO: the document is all in memory). An entry is
// loaded and checked out through the IO of its own document.
tcIO* tDocumentIO(const tcDocument* doc);

// The check-outs that the clients of this program's document server hold
// in the document it serves: whether a client's session holds the entry
// (holder: its user's name). The controller of a document with an IO
// refuses such an entry, so that the window and the server keep one set
// of check-outs. The server installs its answer while it runs (owner: the
// server; clearing with another owner leaves the answer in place).
typedef std::function<bool(const tcDocument* doc, uint32_t entryID, std::wstring& holder)> tServedCheckoutsQuery;
void tSetServedCheckouts(const void* owner, tServedCheckoutsQuery query);
void tClearServedCheckouts(const void* owner);
// False when no server answers.
bool tHeldByServedSession(const tcDocument* doc, uint32_t entryID, std::wstring& holder);

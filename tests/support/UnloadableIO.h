#pragma once
// A store that cannot load the document's entries (a database gone away),
// or whose load the user cancels, kept for the document for the life of
// the object; the document's modify gate before it comes back after.
//
//   tcUnloadableIO io(&doc);
//   io.cancel = true;  // the load cancelled, not failed
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"

class tcUnloadableIO : public tcIO {
 public:
  explicit tcUnloadableIO(tcDocument* doc) : m_pDoc(doc), m_pGate(doc->GetModifyGate()) {
    m_pKeeper = new tcCheckoutControllerIO(doc, this);
  }
  ~tcUnloadableIO() override {
    delete m_pKeeper;
    m_pDoc->SetModifyGate(m_pGate);
  }
  tcUnloadableIO(const tcUnloadableIO&) = delete;
  tcUnloadableIO& operator=(const tcUnloadableIO&) = delete;

  bool LoadAll(tcLanguage*, bool, tcNode*, bool& invalidated, bool& cancelled) override {
    invalidated = false;
    cancelled = cancel;
    return false;
  }
  bool cancel = false;

 private:
  tcDocument* m_pDoc;
  tiModifyGate* m_pGate;
  tcCheckoutControllerIO* m_pKeeper;
};

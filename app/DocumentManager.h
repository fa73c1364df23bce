#pragma once
// The one place where documents are created and destroyed. Stateless; the
// application controller owns the one instance. What lives as long as a
// document (its check-out controller, its document controller) hangs on the
// two events fired here: Evt_CreateDoc after creation and Evt_DeleteDoc
// while deleting, both with (document manager, document). GUI thread only.
#include <string>

class tcDocument;
class tcWriteLocker;

class tcDocumentManager {
 public:
  // A new, initialised, empty document of the kind given ("Terminology" for
  // a new termbase, "" when a data source will fill it). With lock, the
  // caller receives the document's write lock already held; deleting it
  // releases the lock. The caller owns the document and attaches its IO
  // after it is made.
  tcDocument* CreateEmptyDocument(const std::wstring& kind, tcWriteLocker** lock = nullptr);
  // Logs the user off, deletes the content, forgets it as the current
  // document, fires Evt_DeleteDoc and destroys the object. Null: nothing.
  void DeleteDocument(tcDocument* doc);
};

#pragma once
// A node held across events (a window's edited node, kept while the user
// types and the document changes elsewhere) by what survives it: its ID in
// its document. Get() is null once the node left its document's tree or
// was freed, also where another node came to lie at its address; a node an
// undo puts back under its ID is held again. A node without an ID is held
// in a node set, which forgets it when it goes.
#include <cstdint>

#include "fendcore/model/NodeSet.h"

class tcDocument;
class tcNode;

class tcHeldNode {
 public:
  // Holds node (null: none); a node outside any document is held by the
  // node set alone.
  void Set(tcNode* node);
  void Clear() { Set(nullptr); }
  // The node while it is in its document's tree; null otherwise.
  tcNode* Get() const;
  // A node was held and has left its document since.
  bool Went() const { return m_bHeld && !Get(); }
  // The document and ID it is held by (null and 0: held by address, or
  // nothing held).
  const tcDocument* Document() const { return m_pDoc; }
  uint32_t ID() const { return m_nID; }

  tcHeldNode() = default;
  tcHeldNode(const tcHeldNode&) = delete;
  tcHeldNode& operator=(const tcHeldNode&) = delete;

 private:
  tcDocument* m_pDoc = nullptr;
  uint32_t m_nID = 0;
  bool m_bHeld = false;
  tcNodeSet m_Unnumbered;  // a node without an ID (or document)
};

/*
 * Set records the document and ID of a node that has both and puts any other in the node set; Get
 * reads whichever was filled.
 */
#include "editing/HeldNode.h"

#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"

void tcHeldNode::Set(tcNode* node) {
  m_Unnumbered.Clear();
  m_bHeld = node != nullptr;
  m_pDoc = node ? node->GetDoc() : nullptr;
  m_nID = m_pDoc ? node->GetID() : 0;
  if (node && m_nID == 0) {
    m_pDoc = nullptr;
    m_Unnumbered.AddNode(node);
  }
}

tcNode* tcHeldNode::Get() const {
  if (m_nID) return m_pDoc->FindNodeInTree(m_nID);
  return m_Unnumbered.GetNode(0);
}

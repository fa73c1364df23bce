#pragma once
// The focus moves into the attribute panes of a document window: to the
// field of one attribute of a node, or to the field where the user types
// next for a node (the tree view, a new node, a node selection and scripts
// use them). The panes are pages 0 (F1) and 1 (F2) of the window's tool
// notebook.
class CAttributes1;
class CAttributes2;
class tcAttribute;
class tcDocument;
class tcNode;
class wxNotebook;

class tcAttrPaneFocus {
 public:
  tcAttrPaneFocus(tcDocument* doc, CAttributes1* f1, CAttributes2* f2, wxNotebook* notebook)
      : m_pDoc(doc), m_pF1(f1), m_pF2(f2), m_pNotebook(notebook) {}

  // The attribute's field. Attributes the program fills itself (fixed,
  // automatic numbers, users and dates) get none; a multiple-choice list
  // lives in F2, every other field in F1, where the caret goes to the end
  // of the text. False when no field took the focus.
  bool FocusAttribute(tcNode* node, const tcAttribute* attribute);
  // The node's first field the user types into: a field of the node (a
  // text or CDATA node: its own field, or its parent's XML field) whose
  // attribute is not self-filled, else its XML field; failing that the
  // first field of the node or of a descendant that can be typed into. With
  // scrollOnly the F1 pane only scrolls the field into view (the page and
  // the focus stay). False when there is no such field.
  bool FocusAttributesWindow(tcNode* node, bool scrollOnly);

  // Whether the program fills the attribute itself.
  static bool IsSelfFilled(const tcAttribute* attribute);

 private:
  void BringForward(int page);
  const tcAttribute* AttributeOf(unsigned elementID, unsigned attributeID) const;

  tcDocument* m_pDoc;
  CAttributes1* m_pF1;
  CAttributes2* m_pF2;
  wxNotebook* m_pNotebook;
};

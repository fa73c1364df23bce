#pragma once
// A part of the Structure page (CStructure): the element-type operations
// behind the structure editor's buttons (add, rename, remove, move, sort).
// Each calls its edit (docconfig/StructureEdit.h) and then keeps the
// dialog's element list, the page's types list and its selection in step.
// They are the page's commands (the dialog's buttons and its list's menu
// run them).
class CStructure;

class CStructureElementTypes {
 public:
  explicit CStructureElementTypes(CStructure& host) : m_Host(host) {}
  CStructureElementTypes(const CStructureElementTypes&) = delete;
  CStructureElementTypes& operator=(const CStructureElementTypes&) = delete;

  void Add();
  void Rename();
  void Remove();
  void MoveUp();
  void MoveDown();
  void Sort();
  // The shown type's ID: a newly made one, or one the user types.
  void NewTypeID();
  void SetTypeID();

 private:
  // The element list rows after a type moved from row from to row to.
  void Moved(int from, int to);

  CStructure& m_Host;
};

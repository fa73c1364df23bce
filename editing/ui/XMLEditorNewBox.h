#pragma once
// The hook of an XML editor without a node (a new box of the attribute
// pane): the text typed into it is told to the hook, which makes the node,
// once the control's modification notice is over. A text told to one hook
// never reaches the next one set, nor a control that has a node by then or
// went meanwhile.
#include <string>

class ZVXMLEditor;

// Called when the text changes while the control has no node (a new box of
// the attribute pane): data, parameter, number, the control, the text.
typedef void (*tPROC_XMLEDITOR_TEXT_WITHOUT_NODE)(void* data, void* param, int n, ZVXMLEditor* control,
                                                   const std::wstring& text);

class CXMLEditorNewBox {
 public:
  explicit CXMLEditorNewBox(ZVXMLEditor& editor) : m_Editor(editor) {}
  CXMLEditorNewBox(const CXMLEditorNewBox&) = delete;
  CXMLEditorNewBox& operator=(const CXMLEditorNewBox&) = delete;

  // The hook (null: none); another one than before is a fresh start.
  void Set(tPROC_XMLEDITOR_TEXT_WITHOUT_NODE fn, void* data, void* param, int n);
  // The control's text changed while it has no node.
  void TextChanged(const std::wstring& text);

 private:
  ZVXMLEditor& m_Editor;
  tPROC_XMLEDITOR_TEXT_WITHOUT_NODE m_pfn = nullptr;
  void* m_pData = nullptr;
  void* m_pParam = nullptr;
  int m_nParam = 0;
  // The hook has had a text: once it has, an emptied box is told too (a
  // box that writes a field clears it).
  bool m_bTold = false;
  unsigned m_nHook = 0;  // counts the hooks set
};

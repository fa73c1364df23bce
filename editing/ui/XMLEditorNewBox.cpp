#include "editing/ui/XMLEditorNewBox.h"

#include <wx/weakref.h>

#include "editing/ui/XMLEditor.h"

void CXMLEditorNewBox::Set(tPROC_XMLEDITOR_TEXT_WITHOUT_NODE fn, void* data, void* param, int n) {
  // Another hook: text typed for the one before and not yet told is not
  // told to this one.
  if (fn != m_pfn || data != m_pData || param != m_pParam || n != m_nParam) ++m_nHook;
  m_pfn = fn;
  m_pData = data;
  m_pParam = param;
  m_nParam = n;
  m_bTold = false;
}

void CXMLEditorNewBox::TextChanged(const std::wstring& text) {
  if ((text.empty() && !m_bTold) || !m_pfn) return;
  m_bTold = true;
  // The hook may load a node into this control: not inside the
  // modification notice.
  // By then the editor may be gone, or showing a node or another hook's
  // field (the pane rebuilt, the entry switched): the text is dropped.
  const wxWeakRef<ZVXMLEditor> self(&m_Editor);
  const unsigned hook = m_nHook;
  m_Editor.CallAfter([this, self, hook, text] {
    ZVXMLEditor* editor = self.get();
    // The part lives as long as its control.
    if (!editor || !ZVXMLEditor::IsAlive(editor) || m_nHook != hook) return;
    if (!editor->GetEditNode() && m_pfn) m_pfn(m_pData, m_pParam, m_nParam, editor, text);
  });
}

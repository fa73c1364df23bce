// The idle pass of a section window.
#include "section/ui/SectionRefresh.h"

#include <wx/event.h>

#include "common/ui/HtmlProvider.h"
#include "fendcore/base/Threads.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "section/SectionModel.h"

CRefreshPart::~CRefreshPart() {
  tSoftAssert(m_nInIdle == 0, "Section", __LINE__, "m_nDebugInOnIdle==0");
}

void CRefreshPart::OnDocumentSaved() {
  tcMutexLocker lock(m_Mutex);
  m_bDocumentSaved = true;
}

void CRefreshPart::OnIdle(wxIdleEvent& event) {
  // A page query is waiting for its result (its engine runs the event loop
  // meanwhile): the idle work waits for it, and the query's end wakes it.
  if (tHtmlViewQueryRunning()) {
    event.Skip();
    return;
  }
  ++m_nInIdle;
  DoIdleWork();
  --m_nInIdle;
  event.Skip();
}

void CRefreshPart::DoIdleWork() {
  Model().DoIdleWork();
  bool saved = false;
  {
    tcMutexLocker lock(m_Mutex);
    saved = m_bDocumentSaved;
    m_bDocumentSaved = false;
  }
  if (saved) {
    tcLog::Log(L"DoUIHandlingForDocumentWasSaved");
    tSoftAssert(tcThreads::IsMainThread(), __FILE__, __LINE__, "tcThreads::IsMainThread()");
    Model().Marks().DocumentSaved();
  }
  if (!Model().WindowNode()) return;
  m_IdlePass.Emit();
}

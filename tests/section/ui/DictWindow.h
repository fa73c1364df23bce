#pragma once
// One dictionary section in its own window on a real display, without user
// interaction; the document and the window go with the object.
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/listctrl.h>

#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "section/SectionDocs.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"

// Closes section windows as the main window does, then their frame and the
// document.
inline void CloseSectionWindows(const std::vector<CSection*>& windows, wxFrame* frame) {
  for (CSection* w : windows) {
    w->OnWindowClosing();
    tRemoveZVWindow(w);
    w->Destroy();
  }
  frame->Destroy();
  wxYield();
  Evt_DeleteDoc.Trigger(nullptr, tApp()->GetCurrentDoc());
  tApp()->AppDeleteDoc();
  tApp()->SetNoUserInteraction(false);
}

struct DictWindow {
  sectiontest::Dict d;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Section"), wxDefaultPosition, wxSize(900, 700));
  CSection* w = nullptr;
  // fullStructure: the default dictionary structure (Dict).
  explicit DictWindow(const std::vector<std::wstring>& words, bool fullStructure = false) : d(words, fullStructure) {
    tApp()->SetNoUserInteraction(true);
    tApp()->AppSetDoc(d.doc.get());
    frame->Show();
    w = new CSection(frame, tSectionWindowID(d.section), d.doc.get(), d.section);
    tAddZVWindow(w);
    w->SetSize(0, 0, 900, 680);
    w->UpdateLayout();
  }
  ~DictWindow() { CloseSectionWindows({w}, frame); }
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < w->Model().List().NumRows(); ++i)
      out.push_back(w->Model().List().RowEntry(i) ? w->Model().List().RowEntry(i)->GetLemmaSignL() : L"?");
    return out;
  }
  int ListSelection() const {
    return w->Entries().ShownSelectedRow();
  }
};


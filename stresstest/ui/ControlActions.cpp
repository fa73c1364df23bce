/*
 * Simulates a user's input on single controls. Each action looks its control up anew, casts it to
 * the expected class, gives up if the cast or a state check fails, and then changes the control.
 * Where wxWidgets raises no event for a change made by code, the action builds the event itself
 * and has it handled before DoAction returns.
 */
#include "stresstest/ui/ControlActions.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "stresstest/StressTests.h"

wxWindow* tcAction_wxWidgetsControl::FindControl() const {
  return m_pWindow ? m_pWindow->FindWindow(m_nControlId) : nullptr;
}

namespace {

// A random row of a list control, or -1 when it has none.
long RandomRow(wxListCtrl* list) {
  const int n = list->GetItemCount();
  return n > 0 ? tStressRand() % n : -1;
}
}  // namespace

void tcAction_wxListCtrlRandomSelect::DoAction() {
  auto* list = dynamic_cast<wxListCtrl*>(FindControl());
  if (!list) return;
  const long row = RandomRow(list);
  if (row < 0) return;
  // On a list that allows several selected rows, the rows selected earlier stay selected.
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list->EnsureVisible(row);
}

void tcAction_wxListCtrlDoubleClick::DoAction() {
  auto* list = dynamic_cast<wxListCtrl*>(FindControl());
  if (!list) return;
  const long row = RandomRow(list);
  if (row < 0) return;
  // Only the activation event is sent; the selection is not changed, so a handler learns the row
  // from m_itemIndex.
  wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
  e.SetEventObject(list);
  e.m_itemIndex = row;
  list->GetEventHandler()->ProcessEvent(e);
}

void tcAction_wxNotebookSelect::DoAction() {
  auto* book = dynamic_cast<wxBookCtrlBase*>(FindControl());
  if (!book || book->GetPageCount() == 0) return;
  const size_t n = book->GetPageCount();
  // A fixed page is not checked until the next line: page 5 of a 3-page book is ignored.
  const size_t page = m_nPage < 0 ? static_cast<size_t>(tStressRand()) % n : static_cast<size_t>(m_nPage);
  if (page < n) book->SetSelection(page);
}

void tcActionRandomChoiceSelect::DoAction() {
  auto* choice = dynamic_cast<wxChoice*>(FindControl());
  if (!choice || !choice->IsEnabled() || choice->GetCount() == 0) return;
  const int i = tStressRand() % static_cast<int>(choice->GetCount());
  choice->SetSelection(i);
  // SetSelection on a wxChoice raises no event, so without this one the dialog would not react to
  // the new item.
  wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
  e.SetEventObject(choice);
  e.SetInt(i);
  e.SetString(choice->GetString(i));
  choice->GetEventHandler()->ProcessEvent(e);
}

void tcActionRandomText::DoAction() {
  auto* text = dynamic_cast<wxTextCtrl*>(FindControl());
  if (!text || !text->IsEditable()) return;
  // SetValue, unlike ChangeValue, raises the text event, so none is built here.
  text->SetValue(tGenRandomJumble(m_nLeast, m_nGreatest, m_sChars));
}

void tcActionPressButton::DoAction() {
  auto* button = dynamic_cast<wxButton*>(FindControl());
  if (!button || !button->IsEnabled()) return;
  wxCommandEvent e(wxEVT_BUTTON, button->GetId());
  e.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(e);
}

void tcActionToggleCheckbox::DoAction() {
  auto* box = dynamic_cast<wxCheckBox*>(FindControl());
  if (!box || !box->IsEnabled()) return;
  // The box is changed before the event goes out, so a handler that reads the control and one that
  // reads the event see the same state.
  box->SetValue(!box->GetValue());
  wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(box->GetValue() ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(e);
}

/*
 * Fills the section monkey's action table, pairing numbers and log names with objects that either
 * call one of the section's own methods or drive a control of the section window at random. Init
 * needs the document and the window to be set beforehand and registers nothing without them.
 */
#include "section/ui/Section.h"
#include "stresstest/Monkey.h"
#include "stresstest/ui/ControlActions.h"

namespace {
const wchar_t kQuickSearchChars[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";
}

void tcMonkeySection::Init() {
  if (!m_pDocument || !m_pSectionWindow) return;
  CSection* w = m_pSectionWindow;
  // The closure keeps this object's pointer, so the actions made here must not run after the
  // object is gone.
  auto func = [this](void (tcMonkeySection::*f)()) { return new tcActionFuncC0([this, f] { (this->*f)(); }); };
  m_Actions.AddAction(11, 1, L"MONKEY_NEWENTRY", L"tcMonkeySection::NewEntry", func(&tcMonkeySection::NewEntry));
  m_Actions.AddAction(12, 1, L"MONKEY_NEWENTRY_COMPLEX", L"tcMonkeySection::NewEntryComplex",
                      func(&tcMonkeySection::NewEntryComplex));
  m_Actions.AddAction(8, 1, L"MONKEY_SECTION_DELETE_MULTI", L"tcMonkeySection::DeleteMulti",
                      func(&tcMonkeySection::DeleteMulti));
  m_Actions.AddAction(4, 1, L"MONKEY_SECTION_SELECTENTRY", L"tcAction_wxListCtrlRandomSelect",
                      new tcAction_wxListCtrlRandomSelect(w, SectionId(ID_ENTRYLIST)));
  m_Actions.AddAction(5, 1, L"MONKEY_SECTION_QUICKSEARCH", L"tcActionRandomText",
                      new tcActionRandomText(w, SectionId(ID_QUICKSEARCH), 0, 5, kQuickSearchChars));
  m_Actions.AddAction(6, 1, L"MONKEY_SECTION_MRU", L"tcAction_wxListCtrlRandomSelect",
                      new tcAction_wxListCtrlRandomSelect(w, SectionId(ID_MRULIST)));
  // Looked up once, here: a list that appears in the window after Init gets no action.
  if (w->FindWindow(SectionId(ID_BILINGUALREFS)))
    m_Actions.AddAction(7, 1, L"MONKEY_SECTION_BILINGUALREFS", L"tcAction_wxListCtrlRandomSelect",
                        new tcAction_wxListCtrlRandomSelect(w, SectionId(ID_BILINGUALREFS)));
}

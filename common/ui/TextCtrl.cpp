#include "common/ui/TextCtrl.h"

#include <wx/menu.h>

#include <wx/accel.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include "common/EditLogic.h"
#include "common/TextUtils.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/TypeAhead.h"
#include "common/ui/DlgOverlay.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

namespace {
const int kKeyUp = 315, kKeyDown = 317;
}  // namespace

CTextCtrl::CTextCtrl(wxWindow* parent, wxWindowID id, bool markup, const wxString& value, const tGUID& fontItem,
                     const wxPoint& pos, const wxSize& size, bool readOnly, bool multiLine, const wchar_t* fontFace,
                     long extraStyle)
    : wxTextCtrl(parent, id, value, pos, size,
                 extraStyle | (multiLine ? wxTE_MULTILINE : 0) | (readOnly ? (wxTE_READONLY | wxBORDER_STATIC) : 0)),
      m_bReadOnly(readOnly), m_bMarkup(markup), m_FontItem(fontItem), m_bMultiLine(multiLine) {
  tcDebugInfo scope("CTextCtrl::CTextCtrl");
  SetOverlayHandler(nullptr, nullptr);
  if (m_FontItem == tGUID() && tTextFieldOptions().defaultFontItem) m_FontItem = tTextFieldOptions().defaultFontItem();
  if (fontFace) m_sFontFace = fontFace;
  SetOverlayOwnerWindow(this);
  OnFontsChanged();
  if (readOnly) SetBackgroundColour(tReadOnlyFieldColour());
  if (!multiLine) {
    wxAcceleratorEntry entry(wxACCEL_NORMAL, WXK_F12, TextCtrlId(ID_TEXTCTRL_OVERLAY));
    SetAcceleratorTable(wxAcceleratorTable(1, &entry));
  }
  Bind(wxEVT_CHAR, &CTextCtrl::OnChar, this);
  Bind(wxEVT_KEY_DOWN, &CTextCtrl::OnKeyDown, this);
  Bind(wxEVT_TEXT, &CTextCtrl::OnText, this, GetId());
  Bind(wxEVT_MENU, &CTextCtrl::OnToggleOverlay, this, TextCtrlId(ID_TEXTCTRL_OVERLAY));
  Bind(wxEVT_SET_FOCUS, &CTextCtrl::OnSetFocus, this);
  Bind(wxEVT_CONTEXT_MENU, &CTextCtrl::OnContextMenu, this);
  Evt_OptionsFontsChanged.AddHandler(this, &CTextCtrl::OnFontsChangedEvent);
}

CTextCtrl::~CTextCtrl() {
  tcDebugInfo scope("CTextCtrl::~CTextCtrl");
  tCloseOverlay(this);
  Evt_OptionsFontsChanged.RemoveHandler(this);
}

void CTextCtrl::OnFontsChangedEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CTextCtrl*>(owner)->OnFontsChanged();
}

void CTextCtrl::UseFont(const std::wstring& face) {
  if (face == m_sFontFace) return;
  m_sFontFace = face;
  OnFontsChanged();
}

wxFont tMakeInterfaceFont(const tGUID& id, const std::wstring& faceOverride) {
  std::wstring itemFace;
  float size = 0;
  const tsTextFieldOptions& o = tTextFieldOptions();
  if (!o.font || !o.font(id, itemFace, size)) return *wxNORMAL_FONT;
  std::wstring face = faceOverride.empty() ? itemFace : faceOverride;
  int points = size >= 1 ? static_cast<int>(size + 0.5f) : wxNORMAL_FONT->GetPointSize();
  return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString(face),
                kwGetEncoding(kwDEFAULT_ENCODING));
}

void CTextCtrl::OnFontsChanged() {
  std::wstring face;
  float size = 0;
  const tsTextFieldOptions& o = tTextFieldOptions();
  if (!o.font || !o.font(m_FontItem, face, size)) return;  // no interface fonts yet: the toolkit's font
  SetFont(tMakeInterfaceFont(m_FontItem, m_sFontFace));
}

void CTextCtrl::ApplyEdit(long from, long to, const std::wstring& text, long caret) {
  Replace(from, to, wxString(text));
  SetInsertionPoint(caret);
}

void CTextCtrl::InsertMarkup(const std::wstring& before, const std::wstring& after) {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  std::wstring selection = from != to ? GetRange(from, to).ToStdWstring() : std::wstring();
  tsTextEdit e = tMarkupEdit(selection, from, to, before, after);
  ApplyEdit(e.from, e.to, e.text, e.caret);
}

bool COverlayableControl::AttemptEdit() {
  if (!m_pfnAttemptEdit) return true;
  // The gate may put the control away (a rebuild of its pane).
  wxWeakRef<wxWindow> alive(m_pOwnerWindow);
  tcTypeAheadHold hold(m_pOwnerWindow);
  if (!m_pfnAttemptEdit(m_pOwnerWindow, m_pAttemptEditData)) {
    hold.Drop();
    return false;
  }
  if (alive && !m_sHeldBy.empty()) ShowHeldBy(std::wstring());
  return true;
}

void COverlayableControl::ShowHeldBy(const std::wstring& holder) {
  if (holder == m_sHeldBy) return;
  m_sHeldBy = holder;
  ApplyHeldBy(holder);
}

void CTextCtrl::ApplyHeldBy(const std::wstring& holder) {
  // The field stays editable for the toolkit: its keys still reach the
  // gate, which refuses them and says who holds the entry.
  if (!holder.empty()) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetToolTip(wxString(tHeldByFieldTip(holder)));
  } else {
    SetBackgroundColour(m_bReadOnly ? tReadOnlyFieldColour() : wxNullColour);
    UnsetToolTip();
  }
  Refresh();
}

void CTextCtrl::SetReadOnlyField(bool readOnly) {
  if (readOnly == m_bReadOnly) return;
  m_bReadOnly = readOnly;
  SetEditable(!readOnly);
  if (m_sHeldBy.empty()) {
    SetBackgroundColour(readOnly ? tReadOnlyFieldColour() : wxNullColour);
    Refresh();
  }
}

bool CTextCtrl::ReplaceAsYouType(wxChar typedChar) {
  std::vector<tsRAYTRule> rules;
  if (!m_bMarkup || typedChar < 32 || typedChar == 127 || !tReplaceAsYouTypeRules(rules)) return false;
  long caret = GetInsertionPoint();
  int p = static_cast<int>(caret);
  std::wstring replacement;
  std::wstring before = GetRange(0, caret).ToStdWstring();
  int typed = static_cast<int>(typedChar);
  bool consumed = tRAYT(rules, before, typed, p, replacement);
  if (p != static_cast<int>(caret) || consumed) {
    if (p < 0) p = 0;
    ApplyEdit(p, caret, replacement, p + static_cast<long>(replacement.size()));
  }
  return consumed;
}

void CTextCtrl::OnChar(wxKeyEvent& event) {
  int code = event.GetKeyCode();
  const tsFieldKey key = tFieldKeyOf(event);
  std::wstring before, after;
  const bool markupKey = m_bMarkup && Helper_CheckWXKeyEventForMarkup(event, nullptr, before, after);
  // 1. The owner's edit gate, for the keys that change the text; the
  // window's shortcuts go on to it whatever the gate would say. A field
  // that can't change asks for nothing, unless it shows its entry held.
  // A field the user may only read takes no markup: the toolkit keeps its
  // typing out, but the markup and replace-as-you-type edits below are the
  // program's own and would change it all the same.
  const bool readOnly = m_bReadOnly && m_sHeldBy.empty();
  if (readOnly && markupKey) return;
  if ((markupKey || tKeyEditsText(key, m_bMultiLine)) && !readOnly) {
    if (!AttemptEdit()) return;
  }
  // 2. Value cycling.
  if (m_pDropdownValues && !m_pDropdownValues->empty() && event.GetModifiers() == wxMOD_NONE &&
      (code == kKeyUp || code == kKeyDown)) {
    if (code == kKeyDown) {
      std::wstring current = GetValue().ToStdWstring();
      kwLog(L"DROPDOWN: %ls", current.c_str());
      std::wstring next;
      if (tDropdownNext(*m_pDropdownValues, current, next)) {
        kwLog(L"DROPDOWN: WRITE: %d %ls %ls", static_cast<int>(m_pDropdownValues->size()), current.c_str(),
              next.c_str());
        Replace(0, GetLastPosition(), wxString(next));
      }
    }
    return;
  }
  // 3. Replace-as-you-type.
  if (!readOnly && !key.ctrl && !key.alt && ReplaceAsYouType(event.GetUnicodeKey())) return;
  // 4. Markup keys (the defaults only).
  if (markupKey) {
    InsertMarkup(before, after);
    return;
  }
  event.Skip();
}

void CTextCtrl::TypeAheadKeys(const std::vector<tsTypedKey>& keys) {
  if (!IsEnabled() || (m_bReadOnly && m_sHeldBy.empty()) || !AttemptEdit()) return;
  for (const tsTypedKey& k : keys) {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    switch (k.kind) {
      case tsTypedKey::teKind::Character:
        if (ReplaceAsYouType(k.character)) break;
        if (from != to) Remove(from, to);
        WriteText(wxString(k.character));
        break;
      case tsTypedKey::teKind::Backspace:
        if (from != to)
          Remove(from, to);
        else if (from > 0)
          Remove(from - 1, from);
        break;
      case tsTypedKey::teKind::Delete:
        if (from != to)
          Remove(from, to);
        else if (from < GetLastPosition())
          Remove(from, from + 1);
        break;
    }
  }
}

void CTextCtrl::OnKeyDown(wxKeyEvent& event) {
  std::wstring text;
  const tsTextFieldOptions& o = tTextFieldOptions();
  if (!o.shortcut || !o.shortcut(event.GetKeyCode(), event.ControlDown(), event.AltDown(), event.ShiftDown(), text)) {
    event.Skip();
    return;
  }
  // A script's shortcut runs from the application's event filter; a text
  // of one goes into no field the user may only read.
  if (text.compare(0, 6, L"$LUA$:") != 0 && m_bReadOnly && m_sHeldBy.empty()) return;
  if (!AttemptEdit()) return;
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (text.compare(0, 6, L"$TAG$:") == 0) {
    std::wstring selection = from != to ? GetRange(from, to).ToStdWstring() : std::wstring();
    tsTextEdit e = tTagShortcutEdit(text.substr(6), GetRange(0, from).ToStdWstring(), selection, from, to);
    ApplyEdit(e.from, e.to, e.text, e.caret);
  } else if (text.compare(0, 6, L"$LUA$:") == 0) {
    // Run as a script by the application's event filter.
  } else {
    WriteText(wxString(text));
  }
}

// The field's own menu of editing commands: the toolkit's menu of a
// one-line entry did not come up in the attribute pane, and its Cut,
// Paste and Delete would have changed the text past the owner's edit
// gate. The items that change the text ask the gate first, as a typed
// key does.
void CTextCtrl::OnContextMenu(wxContextMenuEvent&) {
  const bool editable = IsEditable() || !m_sHeldBy.empty();
  wxMenu menu;
  menu.Append(wxID_CUT, wxString(loc::Tr("TEXT_MENU_CUT")))->Enable(editable && CanCut());
  menu.Append(wxID_COPY, wxString(loc::Tr("TEXT_MENU_COPY")))->Enable(CanCopy());
  menu.Append(wxID_PASTE, wxString(loc::Tr("TEXT_MENU_PASTE")))->Enable(editable && CanPaste());
  menu.Append(wxID_DELETE, wxString(loc::Tr("TEXT_MENU_DELETE")))->Enable(editable && CanCut());
  menu.AppendSeparator();
  menu.Append(wxID_SELECTALL, wxString(loc::Tr("TEXT_MENU_SELECT_ALL")))->Enable(!IsEmpty());
  const int chosen = GetPopupMenuSelectionFromUser(menu);
  if (chosen == wxID_NONE) return;
  if (chosen == wxID_COPY) {
    Copy();
    return;
  }
  if (chosen == wxID_SELECTALL) {
    SelectAll();
    return;
  }
  if (!AttemptEdit()) return;
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (chosen == wxID_CUT) Cut();
  if (chosen == wxID_PASTE) Paste();
  if (chosen == wxID_DELETE && from != to) Remove(from, to);
}

void CTextCtrl::OnToggleOverlay(wxCommandEvent&) {
  CDlgOverlay* overlay = tFindOverlay();
  if (overlay && overlay->GetAttached() == static_cast<COverlayableControl*>(this) && overlay->IsShown()) {
    overlay->Destroy();
    return;
  }
  overlay = tOverlay();
  overlay->Show();
  overlay->SetF1(this, this);
  overlay->SetFocus();
  overlay->SetTextValue(GetValue().wc_str(), true);
}

void CTextCtrl::OnSetFocus(wxFocusEvent& event) {
  event.Skip();
  CDlgOverlay* overlay = tFindOverlay();
  if (!overlay || m_bMultiLine || this == overlay->GetEdit()) return;
  if (overlay->GetAttached() != static_cast<COverlayableControl*>(this)) overlay->SetF1(this, this);
  overlay->SetTextValue(GetValue().wc_str(), true);
}

void CTextCtrl::OnText(wxCommandEvent& event) {
  CDlgOverlay* overlay = tFindOverlay();
  if (overlay && overlay->GetAttached() == static_cast<COverlayableControl*>(this))
    overlay->SetTextValue(GetValue().wc_str(), false);
  event.Skip();
}

tsFieldKey tFieldKeyOf(const wxKeyEvent& event) {
  tsFieldKey key;
  key.code = event.GetKeyCode();
  key.character = static_cast<wchar_t>(event.GetUnicodeKey());
  key.ctrl = event.ControlDown();
  key.alt = event.AltDown();
  key.shift = event.ShiftDown();
  return key;
}

bool Helper_CheckWXKeyEventForMarkup(const wxKeyEvent& event, const tcDocument* doc, std::wstring& before,
                                     std::wstring& after) {
  tcDebugInfo scope("Helper_CheckWXKeyEventForMarkup");
  tsMarkupKey key;
  key.nKeyCode = event.GetKeyCode();
  key.bAlt = event.AltDown();
  key.bCtrl = event.ControlDown();
  key.bShift = event.ShiftDown();
  return tFindMarkupKey(key, doc, before, after);
}

const CControlIds& TextCtrlControlIds() {
  static const CControlIds ids(ID_TEXTCTRL_COUNT);
  return ids;
}

#pragma once
// The text control of every field editor: the owner's edit gate, keyboard
// shortcut texts ("$TAG$:" tags, "$LUA$:" scripts run elsewhere), markup
// keys, replace-as-you-type, value cycling on Down, the interface font, a
// read-only look and the F12 overlay for single-line fields.
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "fendcore/base/Guid.h"
#include "common/ui/ControlIds.h"
#include "common/TextUtils.h"
#include "common/ui/TypeAhead.h"

class tcDocument;
class tcEvent;
class wxKeyEvent;
class wxContextMenuEvent;

// (owner window, data) -> false refuses the edit.
typedef bool (*tAttemptEditCallback)(wxWindow* owner, void* data);

// What the F12 overlay and the owner need of an editing control. It takes
// the keys typed while its edit gate works (common/ui/TypeAhead.h).
class COverlayableControl : public tiTypeAheadField {
 public:
  ~COverlayableControl() override = default;
  void SetOverlayHandler(tAttemptEditCallback callback, void* data) {
    m_pfnAttemptEdit = callback;
    m_pAttemptEditData = data;
  }
  tAttemptEditCallback GetOverlayCallback() const { return m_pfnAttemptEdit; }
  void* GetOverlayCallbackData() const { return m_pAttemptEditData; }
  wxWindow* GetOverlayOwnerWindow() const { return m_pOwnerWindow; }
  void SetOverlayOwnerWindow(wxWindow* w) { m_pOwnerWindow = w; }
  // True when there is no gate or the gate lets the edit through. While
  // the gate works (a check-out, a load, a question) the keys typed are
  // kept, and typed into the control after the key that asked, or dropped
  // when the gate refuses. A control shown as held by someone else is
  // editable again once the gate lets an edit through.
  bool AttemptEdit();
  // The entry the control edits is checked out by holder (empty: no longer):
  // the control looks read-only and names the holder in its tip; its edits
  // go on asking the gate, which refuses them meanwhile.
  void ShowHeldBy(const std::wstring& holder);
  const std::wstring& HeldBy() const { return m_sHeldBy; }
  // The overlay's text changed: take it.
  virtual void SetOverlayValue(const wxString& text) = 0;
  // The control shows text as the user reads it (tMarkupToUserText), line
  // breaks as the line mark; else "%n" stands for a line break.
  virtual bool ShowsUserText() const { return false; }

 protected:
  // How the control shows that it is held, or no longer (empty holder).
  virtual void ApplyHeldBy(const std::wstring& holder) = 0;

  tAttemptEditCallback m_pfnAttemptEdit = nullptr;
  void* m_pAttemptEditData = nullptr;
  wxWindow* m_pOwnerWindow = nullptr;
  std::wstring m_sHeldBy;
};

// Offsets into the block of ids of the text control's own commands (see
// TextCtrlControlIds()).
enum {
  ID_TEXTCTRL_OVERLAY,
  ID_TEXTCTRL_COUNT
};
const CControlIds& TextCtrlControlIds();
inline int TextCtrlId(int offset) { return TextCtrlControlIds().Id(offset); }

class CTextCtrl : public wxTextCtrl, public COverlayableControl {
 public:
  // A null font item means the default interface font; fontFace (may be
  // null) overrides the item's face. extraStyle: 0 or wxTE_PROCESS_ENTER
  // (wxTE_PASSWORD for masked fields).
  CTextCtrl(wxWindow* parent, wxWindowID id, bool markup, const wxString& value, const tGUID& fontItem,
            const wxPoint& pos, const wxSize& size, bool readOnly, bool multiLine, const wchar_t* fontFace,
            long extraStyle);
  ~CTextCtrl() override;

  // Values cycled by Down (not copied: the caller keeps the list alive).
  void SetDropdownValues(const std::vector<std::wstring>* values) { m_pDropdownValues = values; }
  void UseFont(const std::wstring& face);
  void OnFontsChanged();
  // Wraps the selection in before/after, takes them off again, or writes
  // before at the caret when nothing is selected.
  void InsertMarkup(const std::wstring& before, const std::wstring& after);
  void SetOverlayValue(const wxString& text) override { SetValue(text); }
  bool ShowsUserText() const override { return m_bUserText; }
  void TypeAheadKeys(const std::vector<tsTypedKey>& keys) override;
  void SetShowsUserText(bool on) { m_bUserText = on; }

  bool IsMarkupEnabled() const { return m_bMarkup; }
  // Made read-only (whatever a hold shows for the while).
  bool IsReadOnlyField() const { return m_bReadOnly; }
  // Turns the field read-only or editable where it stands, with the look
  // that goes with it (a hold keeps showing until it ends).
  void SetReadOnlyField(bool readOnly);
  const tGUID& GetFontItem() const { return m_FontItem; }

  // The handlers, public so that tests can drive them.
  void OnChar(wxKeyEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnToggleOverlay(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);

 private:
  void OnText(wxCommandEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void ApplyEdit(long from, long to, const std::wstring& text, long caret);
  void ApplyHeldBy(const std::wstring& holder) override;
  // Replace-as-you-type for the character typed at the caret: true when a
  // rule took it (it is not to be typed itself).
  bool ReplaceAsYouType(wxChar typed);
  static void OnFontsChangedEvent(tcEvent* evt, void* owner, void* p1, void* p2);

  const std::vector<std::wstring>* m_pDropdownValues = nullptr;
  bool m_bReadOnly = false;
  wxColour m_HeldBackground;  // the background before a hold showed
  bool m_bMarkup = false;
  tGUID m_FontItem;
  std::wstring m_sFontFace;
  bool m_bMultiLine = false;
  bool m_bUserText = false;
};

// The font of an interface font item (face overridden unless empty); the
// toolkit's normal font while no items are loaded.
wxFont tMakeInterfaceFont(const tGUID& item, const std::wstring& faceOverride = std::wstring());

// A key event as tKeyEditsText (common/TextUtils.h) reads it.
tsFieldKey tFieldKeyOf(const wxKeyEvent& event);

// The shared lookup of markup shortcut keys: the document's table first,
// then the defaults. True on a hit with a non-empty before text.
bool Helper_CheckWXKeyEventForMarkup(const wxKeyEvent& event, const tcDocument* doc, std::wstring& before,
                                     std::wstring& after);

#include "common/ui/TypeAhead.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "fendcore/log/Log.h"

namespace {

// Sees the event stream while a hold is open or its keys wait: each key
// press reaches the program first as the top window's char hook.
class tcTypeAheadFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override;
};

struct tsTypeAheadState {
  int depth = 0;
  bool flushPosted = false;
  bool dropped = false;
  wxWeakRef<wxWindow> field;
  wxWindow* fieldTop = nullptr;
  std::vector<tsTypedKey> keys;
  // Made once and kept (never destroyed while the toolkit may still hold
  // it in its list).
  tcTypeAheadFilter* filter = new tcTypeAheadFilter;
  bool filterInstalled = false;
  bool inFilter = false;
};

tsTypeAheadState& TypeAheadState() {
  static tsTypeAheadState state;
  return state;
}

bool IsTypingField(wxWindow* w) { return w && dynamic_cast<tiTypeAheadField*>(w) != nullptr; }

// The character a key press types. The hook's event tells the key, not its
// character (letters come in capitals, Shift+1 as 1): the display's symbol
// for the press does, a Latin-1 one being its character and a Unicode one
// its code point with 0x01000000 added; without one, a letter follows Shift.
wxChar TypedCharacter(const wxKeyEvent& key) {
  const wxUint32 symbol = key.GetRawKeyCode();
  if (symbol >= 0x20 && symbol <= 0xFF) return static_cast<wxChar>(symbol);
  if ((symbol & 0xFF000000u) == 0x01000000u) return static_cast<wxChar>(symbol & 0x00FFFFFFu);
  const wxChar c = key.GetUnicodeKey();
  if (c >= 'A' && c <= 'Z' && !key.ShiftDown()) return static_cast<wxChar>(c - 'A' + 'a');
  return c;
}

bool IsMouseButtonEvent(wxEventType type) {
  return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
         type == wxEVT_RIGHT_UP || type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DOWN ||
         type == wxEVT_MIDDLE_UP || type == wxEVT_MIDDLE_DCLICK || type == wxEVT_AUX1_DOWN || type == wxEVT_AUX2_DOWN;
}

// The key a char hook event types into a field: true for text (kept).
bool TextKey(const wxKeyEvent& key, tsTypedKey& typed) {
  if (key.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) return false;
  const int code = key.GetKeyCode();
  if (code == WXK_BACK) {
    typed.kind = tsTypedKey::teKind::Backspace;
    return true;
  }
  if (code == WXK_DELETE || code == WXK_NUMPAD_DELETE) {
    typed.kind = tsTypedKey::teKind::Delete;
    return true;
  }
  const wxChar c = TypedCharacter(key);
  if (c == WXK_NONE || c < 32 || c == 127) return false;
  typed.character = static_cast<wchar_t>(c);
  return true;
}

void FlushTypeAhead() {
  tsTypeAheadState& s = TypeAheadState();
  s.flushPosted = false;
  // A hold opened meanwhile: its end types the keys in.
  if (s.depth > 0) return;
  std::vector<tsTypedKey> keys;
  keys.swap(s.keys);
  wxWindow* field = s.field.get();
  const bool dropped = s.dropped;
  s.field = nullptr;
  s.fieldTop = nullptr;
  s.dropped = false;
  // (From inside the filter it goes at the next flush.)
  if (s.filterInstalled && !s.inFilter) {
    wxEvtHandler::RemoveFilter(s.filter);
    s.filterInstalled = false;
  }
  if (keys.empty()) return;
  if (dropped || !field) {
    kwLog(L"Type-ahead: %d key(s) dropped (%ls)", static_cast<int>(keys.size()),
          dropped ? L"the edit was refused" : L"the field has gone");
    return;
  }
  if (tiTypeAheadField* target = dynamic_cast<tiTypeAheadField*>(field)) target->TypeAheadKeys(keys);
}

int tcTypeAheadFilter::FilterEvent(wxEvent& event) {
  tsTypeAheadState& s = TypeAheadState();
  if (!s.field && s.depth == 0) return Event_Skip;
  const wxEventType type = event.GetEventType();
  wxWindow* where = dynamic_cast<wxWindow*>(event.GetEventObject());
  const bool fieldWindow = where && wxGetTopLevelParent(where) == s.fieldTop;
  const bool input = type == wxEVT_MENU || type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP ||
                     type == wxEVT_CHAR || IsMouseButtonEvent(type);
  if (!input) return Event_Skip;
  tsTypedKey typed;
  const bool text = type == wxEVT_CHAR_HOOK && TextKey(static_cast<const wxKeyEvent&>(event), typed);
  // A text field of another window (a log-on or password prompt) takes its
  // own typing.
  if (text && where && where != s.field.get() && dynamic_cast<wxTextEntryBase*>(where) && !fieldWindow)
    return Event_Skip;
  if (text) {
    s.keys.push_back(typed);
    return Event_Processed;
  }
  if (s.depth == 0) {
    // The work is done and the kept keys wait for their turn: anything else
    // the user does comes after them.
    s.inFilter = true;
    FlushTypeAhead();
    s.inFilter = false;
    return Event_Skip;
  }
  // While the work goes on, the window typed in (a progress window over it
  // leaves it enabled, so that its keys are not lost) runs no clicks, other
  // keys or commands: none of them could wait for the work.
  if (type == wxEVT_MENU) return fieldWindow || dynamic_cast<wxMenu*>(event.GetEventObject()) ? Event_Processed : Event_Skip;
  return fieldWindow ? Event_Processed : Event_Skip;
}

}  // namespace

tcTypeAheadHold::tcTypeAheadHold(wxWindow* field) {
  tsTypeAheadState& s = TypeAheadState();
  if (s.depth == 0 && !s.flushPosted) {
    if (!field) field = wxWindow::FindFocus();
    if (!IsTypingField(field)) return;
    s.field = field;
    s.fieldTop = wxGetTopLevelParent(field);
    s.keys.clear();
    s.dropped = false;
    if (!s.filterInstalled) {
      wxEvtHandler::AddFilter(s.filter);
      s.filterInstalled = true;
    }
  }
  ++s.depth;
  m_bActive = true;
}

tcTypeAheadHold::~tcTypeAheadHold() {
  if (!m_bActive) return;
  tsTypeAheadState& s = TypeAheadState();
  if (--s.depth > 0 || s.flushPosted) return;
  // The key being handled reaches the field first; what was typed ahead
  // follows it. Keys typed until then are kept as well.
  s.flushPosted = true;
  if (wxTheApp)
    wxTheApp->CallAfter([] { FlushTypeAhead(); });
  else
    FlushTypeAhead();
}

void tcTypeAheadHold::Drop() {
  if (m_bActive) TypeAheadState().dropped = true;
}

bool tTypeAheadHolding() {
  const tsTypeAheadState& s = TypeAheadState();
  return s.depth > 0 || s.flushPosted;
}

std::vector<tsTypedKey> tTypeAheadKept() { return TypeAheadState().keys; }

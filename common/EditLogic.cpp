/*
 * Works out edits, lookups and key states for text editing without touching a control. The edit
 * functions take the selection, its range and the surrounding text, and return a tsTextEdit that
 * the caller applies. The markup key tables live in one static map keyed by document, which the
 * fill and find functions share; the defaults have to be filled in before a lookup can fall back
 * on them. A tsShortcutState is fed key presses and releases in the order they happen and keeps a
 * finished combination until another one is begun.
 */
#include "common/EditLogic.h"
#include "fendcore/base/UserText.h"

#include "fendcore/base/StrUtil.h"

#include "common/KeyNames.h"

namespace {
const int kKeyBack = 8, kKeyDelete = 127, kKeyShift = 306, kKeyAlt = 307, kKeyControl = 308;
}

tsTextEdit tMarkupEdit(const std::wstring& selection, long from, long to, const std::wstring& before,
                       const std::wstring& after) {
  // With "%b" as both marks, selecting "%bword%b" at [3, 11) gives "word" and the caret at 7;
  // selecting "word" gives "%bword%b".
  tsTextEdit e;
  e.from = from;
  e.to = to;
  if (from == to) {
    // The size test keeps the two marks from overlapping: a selection of just "%b" would otherwise
    // match as both before and after, and the substr length would wrap around.
    e.text = before;
  } else if (selection.size() >= before.size() + after.size() && selection.compare(0, before.size(), before) == 0 &&
             selection.compare(selection.size() - after.size(), after.size(), after) == 0) {
    e.text = selection.substr(before.size(), selection.size() - before.size() - after.size());
  } else {
    e.text = before + selection + after;
  }
  e.caret = from + static_cast<long>(e.text.size());
  return e;
}

tsTextEdit tTagShortcutEdit(const std::wstring& tag, const std::wstring& textBeforeCaret,
                            const std::wstring& selection, long from, long to) {
  tsTextEdit e;
  e.from = from;
  e.to = to;
  std::wstring open = L"<" + tag, close = L"</" + tag + L">";
  if (from != to) {
    e.text = open + L">" + selection + close;
  } else {
    // The opening tag is searched without its ">" so that one with attributes also counts. In
    // "<b>x</b> <b>y" the last opening is at 9 and the last closing at 4, so the element is open
    // and "</b>" is written.
    size_t lastOpen = textBeforeCaret.rfind(open);
    size_t lastClose = textBeforeCaret.rfind(close);
    bool isOpen = lastOpen != std::wstring::npos && (lastClose == std::wstring::npos || lastOpen > lastClose);
    e.text = isOpen ? close : open + L">";
  }
  e.caret = from + static_cast<long>(e.text.size());
  return e;
}

bool tDropdownNext(const std::vector<std::wstring>& values, const std::wstring& current, std::wstring& next) {
  // With the values a and b, current a gives index 1 and so b; current b gives index 2, which is
  // past the end, so the result is false and next stays untouched.
  size_t index = 0;  // not found: the first value comes next
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == current) {
      index = i + 1;
      break;
    }
  if (index >= values.size()) return false;
  next = values[index];
  return true;
}

std::wstring tOverlayTextFromField(const std::wstring& field, bool lineMark) {
  std::wstring out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (lineMark) {
      out += field[i] == kUserLineBreakMark ? L'\n' : field[i];
    } else if (field[i] == L'%' && i + 1 < field.size() && field[i + 1] == L'n') {
      out += L'\n';
      // Skips the "n" of the pair; a "%" before another character, or at the end, is copied as it
      // is.
      ++i;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::wstring tOverlayTextToField(const std::wstring& text, bool lineMark) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;  // "\r\n" is one break
    if (text[i] == L'\n' || text[i] == L'\r') out += lineMark ? std::wstring(1, kUserLineBreakMark) : L"%n";
    else out += text[i];
  }
  return out;
}

void tOverlayClampPosition(int& x, int& y, int width, int height, int workWidth, int workHeight) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + width >= workWidth) x = workWidth - width;
  if (y + height >= workHeight) y = workHeight - height;
}

std::map<const tcDocument*, tcMarkupKeyTable>& tMarkupKeyTables() {
  // Made on the first call and shared by all callers. Documents serve only as keys and are not
  // dereferenced here.
  static std::map<const tcDocument*, tcMarkupKeyTable> tables;
  return tables;
}

void tFillDefaultMarkupKeys() {
  // The index operator creates the defaults table if need be. Filling it again overwrites these
  // six keys and leaves other entries alone.
  tcMarkupKeyTable& t = tMarkupKeyTables()[nullptr];
  const std::pair<int, const wchar_t*> keys[] = {{66, L"%b"}, {73, L"%i"}, {85, L"%u"},
                                                 {2, L"%b"},  {9, L"%i"},  {21, L"%u"}};
  for (const auto& k : keys) {
    tsMarkupKey key;
    key.nKeyCode = k.first;
    key.bCtrl = true;
    t[key] = std::make_pair(std::wstring(k.second), std::wstring(k.second));
  }
}

bool tFindMarkupKey(const tsMarkupKey& key, const tcDocument* doc, std::wstring& before, std::wstring& after) {
  auto& tables = tMarkupKeyTables();
  const tcMarkupKeyTable* table = nullptr;
  // A document with a table of its own uses that table alone: a key missing from it is not looked
  // up in the defaults.
  if (doc) {
    auto it = tables.find(doc);
    if (it != tables.end()) table = &it->second;
  }
  if (!table) {
    auto it = tables.find(nullptr);
    if (it == tables.end()) return false;
    table = &it->second;
  }
  auto hit = table->find(key);
  if (hit == table->end()) return false;
  // Both texts are written on a hit even if before is empty and the result is therefore false.
  before = hit->second.first;
  after = hit->second.second;
  return !before.empty();
}

std::wstring tKeyCodeName(int k) {
  if (k == -1) return std::wstring();
  // The modifier keys have no name of their own here.
  if (k == kKeyShift || k == kKeyAlt || k == kKeyControl) return L"<" + std::to_wstring(k) + L">";
  return tKeyName(k);
}

std::wstring tShortcutText(int keyCode, bool ctrl, bool alt, bool shift) {
  std::wstring s;
  if (ctrl) s += L"Ctrl+";
  if (alt) s += L"Alt+";
  if (shift) s += L"Shift+";
  return s + tKeyCodeName(keyCode);
}

void tsShortcutState::KeyDown(int k) {
  // Pressing Ctrl and then B completes Ctrl+B. A further ordinary key is ignored, while a further
  // modifier starts a new combination holding just that modifier. Backspace and Delete clear the
  // state, so they cannot be recorded themselves.
  bool modifier = k == kKeyShift || k == kKeyAlt || k == kKeyControl;
  if (k == kKeyBack || k == kKeyDelete) {
    bCtrl = bAlt = bShift = bComplete = false;
    nKeyCode = -1;
  } else if (!bComplete) {
    if (k == kKeyShift) bShift = true;
    else if (k == kKeyAlt) bAlt = true;
    else if (k == kKeyControl) bCtrl = true;
    else {
      nKeyCode = k;
      bComplete = true;
    }
  } else if (modifier) {
    bComplete = false;
    bShift = k == kKeyShift;
    bAlt = k == kKeyAlt;
    bCtrl = k == kKeyControl;
    nKeyCode = -1;
  }
}

void tsShortcutState::KeyUp(int k) {
  // Letting go of the keys of a finished combination must not take its modifiers away; only an
  // unfinished one follows the releases.
  if (bComplete) return;
  if (k == kKeyShift) bShift = false;
  else if (k == kKeyAlt) bAlt = false;
  else if (k == kKeyControl) bCtrl = false;
}

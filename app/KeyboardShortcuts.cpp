/*
 * Keeps the table of keyboard shortcuts and moves it to and from a binary file and the
 * configuration. Loading goes through AddShortcut, which holds one entry per combination of key,
 * Ctrl, Alt and Shift. Both storage forms pack the three modifier states into one flags number.
 * Loading from the configuration falls back to a shipped file and then to the built-in defaults.
 */
#include "app/KeyboardShortcuts.h"

#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "app/Options.h"
#include "common/FileTargets.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Stream.h"
#include "fendcore/log/Debug.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"
#include "fendcore/loc/Localisation.h"

namespace {
// The loaders undo this by testing the same bits one by one, so a new modifier has to be added
// there as well.
int32_t FlagsOf(const KeyboardShortcut& k) {
  return (k.bCtrl ? KEYFLAG_CTRL : 0) | (k.bAlt ? KEYFLAG_ALT : 0) | (k.bShift ? KEYFLAG_SHIFT : 0);
}

// Has no Alt member, since the defaults are added with Alt off.
struct tsDefaultShortcut {
  int32_t key;
  bool ctrl, shift;
  wchar_t ch;
};
// Rows come in pairs, the small letter without Shift and its capital with it: Ctrl+O gives U+00F4,
// Ctrl+Shift+O gives U+00D4.
const tsDefaultShortcut kDefaults[] = {
    {348, false, false, 0x0161}, {348, false, true, 0x0160}, {'O', true, false, 0x00F4},
    {'O', true, true, 0x00D4},   {'E', true, false, 0x00EA}, {'E', true, true, 0x00CA},
    {347, false, false, 0x1E45}, {347, false, true, 0x1E44}, {'D', true, false, 0x1E13},
    {'D', true, true, 0x1E12},   {'L', true, false, 0x1E3D}, {'L', true, true, 0x1E3C},
    {'N', true, false, 0x1E4B},  {'N', true, true, 0x1E4A},  {'T', true, false, 0x1E71},
    {'T', true, true, 0x1E70},
};
}  // namespace

// A known combination has its text replaced in place and keeps its position; a new one goes to the
// end. When a loaded list holds a combination twice, the later text therefore wins.
void tcInterfaceOptions::AddShortcut(int32_t keyCode, const std::wstring& text, bool ctrl, bool alt, bool shift) {
  tcDebugInfo scope("tcInterfaceOptions::AddShortcut");
  for (KeyboardShortcut& k : m_aShortcuts) {
    if (k.nKeyCode == keyCode && k.bCtrl == ctrl && k.bAlt == alt && k.bShift == shift) {
      k.sText = text;
      return;
    }
  }
  KeyboardShortcut k;
  k.nKeyCode = keyCode;
  k.sText = text;
  k.bCtrl = ctrl;
  k.bAlt = alt;
  k.bShift = shift;
  m_aShortcuts.push_back(k);
}

// The pointer leads into the table itself, so it must not be kept across a call that adds
// shortcuts or loads them.
const KeyboardShortcut* tcInterfaceOptions::FindShortcut(int32_t keyCode, bool ctrl, bool alt, bool shift) const {
  for (const KeyboardShortcut& k : m_aShortcuts)
    if (k.nKeyCode == keyCode && k.bCtrl == ctrl && k.bAlt == alt && k.bShift == shift) return &k;
  return nullptr;
}

// Doesn't clear the table: equal combinations are overwritten and other entries stay.
void tcInterfaceOptions::LoadDefaultKeyboardShortcuts() {
  tcDebugInfo scope("tcInterfaceOptions::LoadDefaultKeyboardShortcuts");
  for (const tsDefaultShortcut& d : kDefaults) AddShortcut(d.key, std::wstring(1, d.ch), d.ctrl, false, d.shift);
}

// With replace off, the file is merged into the table and its texts win for equal combinations.
bool tcInterfaceOptions::LoadKeyboardSettings(const std::wstring& path, bool replace) {
  tcDebugInfo scope("tcInterfaceOptions::LoadKeyboardSettings");
  if (!tFileExists(path)) return false;
  wxFileInputStream in(path);
  if (!in.IsOk()) return false;
  int32_t magic = 0, version = 0, count = 0;
  if (!Str_ReadInt32(in, magic) || static_cast<uint32_t>(magic) != kKeyboardFileMagic) return false;
  if (!Str_ReadInt32(in, version) || version != kKeyboardFileVersion) return false;
  if (!Str_ReadInt32(in, count)) return false;
  // Read as unsigned, a negative count turns into a huge one and is cut to the limit: -1 becomes
  // 4294967295. The loop then ends with false as soon as an entry can't be read.
  uint32_t n = static_cast<uint32_t>(count);
  if (n > kMaxKeyboardShortcuts) n = kMaxKeyboardShortcuts;
  // Everything is read before the table changes, so a short file leaves it as it was.
  std::vector<KeyboardShortcut> read;
  for (uint32_t i = 0; i < n; ++i) {
    KeyboardShortcut k;
    int32_t flags = 0;
    if (!Str_ReadInt32(in, k.nKeyCode) || !Str_ReadString(in, k.sText) || !Str_ReadInt32(in, flags)) return false;
    k.bCtrl = (flags & KEYFLAG_CTRL) != 0;
    k.bAlt = (flags & KEYFLAG_ALT) != 0;
    k.bShift = (flags & KEYFLAG_SHIFT) != 0;
    read.push_back(k);
  }
  if (replace) m_aShortcuts.clear();
  for (const KeyboardShortcut& k : read) AddShortcut(k.nKeyCode, k.sText, k.bCtrl, k.bAlt, k.bShift);
  return true;
}

bool tcInterfaceOptions::SaveKeyboardSettings(const std::wstring& path, std::wstring* error,
                                              std::wstring* notice) const {
  tcDebugInfo scope("tcInterfaceOptions::SaveKeyboardSettings");
  // Made in memory and written whole: a file replaced stays as it was when
  // the write fails.
  wxMemoryOutputStream out;
  bool ok = Str_WriteInt32(out, static_cast<int32_t>(kKeyboardFileMagic)) &&
            Str_WriteInt32(out, kKeyboardFileVersion) &&
            Str_WriteInt32(out, static_cast<int32_t>(m_aShortcuts.size()));
  // Once a write has failed, ok stays false and the remaining entries are skipped.
  for (const KeyboardShortcut& k : m_aShortcuts)
    ok = ok && Str_WriteInt32(out, k.nKeyCode) && Str_WriteString(out, k.sText) && Str_WriteInt32(out, FlagsOf(k));
  // A refused target is reported ahead of a failure in memory; either one keeps the file from
  // being written.
  std::wstring why = tChosenFileRefusal(path);
  if (why.empty() && !ok) why = loc::Tr("SHORTCUTS_NOT_MADE_IN_MEMORY");
  if (why.empty() && Str_WriteFileAtomically(path, out, why, notice)) return true;
  if (error) *error = why;
  return false;
}

bool tcInterfaceOptions::LoadKeyboardSettingsFromConfig() {
  tcDebugInfo scope("tcInterfaceOptions::LoadKeyboardSettingsFromConfig");
  tcConfig* cfg = tApp()->Settings();
  m_aShortcuts.clear();
  long entries = 0;
  if (cfg) {
    cfg->SetPath("/Keyboard");
    // A stored count of 0 is treated like a missing one, so the shipped file or the defaults fill
    // the table then.
    if (cfg->Read("Entries", &entries) && entries > 0) {
      if (entries > static_cast<long>(kMaxKeyboardShortcuts)) entries = kMaxKeyboardShortcuts;
      for (long i = 0; i < entries; ++i) {
        wxString prefix = wxString::Format("Entry%ld", i);
        long key = -1, flags = 0;
        wxString text;
        cfg->Read(prefix + "KeyCode", &key, -1);
        cfg->Read(prefix + "Text", &text, wxString());
        cfg->Read(prefix + "Flags", &flags, 0);
        // An entry without a key code reads as -1 and is skipped.
        if (key > 0)
          AddShortcut(static_cast<int32_t>(key), text.ToStdWstring(), (flags & KEYFLAG_CTRL) != 0,
                      (flags & KEYFLAG_ALT) != 0, (flags & KEYFLAG_SHIFT) != 0);
      }
      cfg->SetPath("/");
      return true;
    }
    // The path is state of the shared configuration object, so it goes back to the root on both
    // ways out.
    cfg->SetPath("/");
  }
  std::wstring shipped = g_AppFolders.sAppPath;
  tStrPathAppend(shipped, L"Cfg_KeyboardShortcuts.zvkeys");
  // A shipped file that exists but fails to load also leads to the defaults.
  if (!tFileExists(shipped) || !LoadKeyboardSettings(shipped, true)) LoadDefaultKeyboardShortcuts();
  return true;
}

bool tcInterfaceOptions::SaveKeyboardSettingsToConfig() const {
  tcDebugInfo scope("tcInterfaceOptions::SaveKeyboardSettingsToConfig");
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return true;
  cfg->SetPath("/Keyboard");
  // The count bounds what loading reads. After shrinking from 5 entries to 3, the old Entry3 and
  // Entry4 remain stored but are not read.
  cfg->Write("Entries", static_cast<long>(m_aShortcuts.size()));
  for (size_t i = 0; i < m_aShortcuts.size(); ++i) {
    const KeyboardShortcut& k = m_aShortcuts[i];
    wxString prefix = wxString::Format("Entry%d", static_cast<int>(i));
    cfg->Write(prefix + "KeyCode", static_cast<long>(k.nKeyCode));
    cfg->Write(prefix + "Text", wxString(k.sText));
    cfg->Write(prefix + "Flags", static_cast<long>(FlagsOf(k)));
  }
  cfg->SetPath("/");
  cfg->Flush();
  return true;
}

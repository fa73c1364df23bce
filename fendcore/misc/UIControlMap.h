#pragma once
// Named controls of a window: name -> (control, window id). Windows register
// their tools and buttons here so that commands and settings can reach them
// by name, and a command id can be turned back into its name.
#include <map>
#include <string>

class wxWindow;

class tcUIControlMap {
 public:
  // Adds or replaces the entry for name.
  void AddControl(const std::wstring& name, wxWindow* control, int id);
  // The control of name, or null.
  wxWindow* GetControl(const std::wstring& name) const;
  // The id of name, or -1.
  int GetControlID(const std::wstring& name) const;
  // The name of the first entry (in name order) with this id, or "".
  std::wstring GetControlNameFromID(int id) const;
  void RemoveControl(const std::wstring& name);
  // Forgets control under every name it has (the entries stay, without a
  // control).
  void RemoveWindow(const wxWindow* control);
  size_t GetCount() const { return m_controls.size(); }

 private:
  struct tsControl {
    wxWindow* control = nullptr;
    int id = -1;
  };
  std::map<std::wstring, tsControl> m_controls;
};

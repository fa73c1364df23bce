#pragma once
// Command items: plain records that say what a menu entry shows and which
// command of the registry (common/CommandRegistry.h) it runs, by its name
// and with its arguments. An item with children is a submenu; an item with
// no command and no children is a separator. The application core turns
// lists of them into menus (app/CommandItem.h); subsystems build such lists.
#include <map>
#include <string>
#include <vector>

class tcCommandItem {
 public:
  tcCommandItem() = default;

  // An entry that runs the registered command of that name.
  static tcCommandItem Command(const std::string& name, const std::wstring& label) {
    tcCommandItem item;
    item.m_sCommand = name;
    item.m_sLabel = label;
    return item;
  }
  // An entry that runs the registered command with the argument (its one
  // parameter).
  static tcCommandItem Command(const std::string& name, const std::wstring& label, const std::wstring& argument) {
    tcCommandItem item = Command(name, label);
    item.m_aParameters.push_back(argument);
    return item;
  }
  // An entry that runs the registered command with the arguments (its
  // parameters, in order).
  static tcCommandItem Command(const std::string& name, const std::wstring& label,
                               const std::vector<std::wstring>& arguments) {
    tcCommandItem item = Command(name, label);
    item.m_aParameters = arguments;
    return item;
  }

  bool IsSeparator() const {
    return m_sCommand.empty() && m_aChildren.empty();
  }
  std::wstring GetProperty(const std::wstring& key) const {
    auto it = m_Properties.find(key);
    return it == m_Properties.end() ? std::wstring() : it->second;
  }
  bool HasProperty(const std::wstring& key) const { return m_Properties.count(key) != 0; }
  void SetProperty(const std::wstring& key, const std::wstring& value) { m_Properties[key] = value; }

  std::wstring m_sLabel;
  // The registered command the entry runs ("" none).
  std::string m_sCommand;
  // The arguments the command runs with, in order.
  std::vector<std::wstring> m_aParameters;
  // "description" (status-bar help), "icon" (PNG path), "checked" (boolean
  // text; present = check entry).
  std::map<std::wstring, std::wstring> m_Properties;
  std::vector<tcCommandItem> m_aChildren;
};

#pragma once
// The commands a kind of dialog declares for the dialogs of its kind to
// target: declared when the first of them is made and removed when the last
// is destroyed (a closed dialog may be destroyed later, when a new one is
// open already).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"

class tcDialogCommands {
 public:
  explicit tcDialogCommands(void (*declare)(tcCommandDeclarations&)) : m_declare(declare) {}
  tcDialogCommands(const tcDialogCommands&) = delete;
  tcDialogCommands& operator=(const tcDialogCommands&) = delete;

  // A dialog of the kind made, destroyed.
  void Made() {
    if (m_open++ > 0) return;
    tcCommandDeclarations d(tCommands(), this);
    m_declare(d);
  }
  void Destroyed() {
    if (--m_open == 0) tCommands().RemoveOwner(this);
  }

  // Runs the named command on the dialog through the registry, as the
  // user's choice (its button); whether its rule lets it run on the dialog
  // now (the button's state). Nothing runs, and no, when it is not declared.
  static void RunOn(tiCommandTarget* dialog, const char* name) {
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(name);
    if (!command) return;
    tcCommandRegistry::tcTargetScope on(registry, dialog);
    registry.Run(command->id, true);
  }
  // The same for a command that takes arguments: run by name with them, so
  // its rule and its arguments' count and kinds decide.
  static teCommandRun RunOn(tiCommandTarget* dialog, const char* name, const tsCommandArguments& arguments) {
    tcCommandRegistry& registry = tCommands();
    tcCommandRegistry::tcTargetScope on(registry, dialog);
    return registry.Run(name, arguments, true);
  }
  // The names of the commands it declared, in the order declared; none
  // while no dialog of the kind is open.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const tsCommand* command : tCommands().Commands())
      if (command->owner == this) names.push_back(command->name);
    return names;
  }
  static bool EnabledOn(tiCommandTarget* dialog, const char* name) {
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(name);
    tcCommandRegistry::tcTargetScope on(registry, dialog);
    return command && registry.Enabled(*command);
  }

 private:
  void (*m_declare)(tcCommandDeclarations&);
  int m_open = 0;
};

// Fills in the rule and the handler of the command being declared, for a
// dialog (or a part of one) of type T as its target: on any other target
// the rule says no and the handler does nothing.
template <typename T>
tcCommandDeclarations& tOnDialog(tcCommandDeclarations& d, std::function<bool(const T&)> enabled,
                                 std::function<void(T&)> run) {
  return d
      .When([enabled](const tsCommandState& s) {
        const T* dialog = dynamic_cast<const T*>(s.target);
        return dialog && enabled(*dialog);
      })
      .Run([run](const tsCommandContext& c, int) {
        if (T* dialog = dynamic_cast<T*>(c.target)) run(*dialog);
      });
}

// A dialog's switch, a tick box that stands for a setting (a program switch,
// a document's): a row of its table names the command, its label's
// catalogue key and the box's offset. The command is enabled as
// T::MaySwitch(offset) says and refused with T::SwitchRefusal(offset), and
// T::FlipSwitch(offset, context) flips the setting, on a target of type T;
// the box runs the command by name and then shows the setting.
struct tsDialogSwitch {
  const char* name;
  const char* label;
  int offset;
};
template <typename T>
tcCommandDeclarations& tDeclareSwitchCommand(tcCommandDeclarations& d, const tsDialogSwitch& sw) {
  const int offset = sw.offset;
  d.Add(sw.name).Label(sw.label).RefusedWith([offset](const tsCommandState& s, int) {
    const T* target = dynamic_cast<const T*>(s.target);
    return target ? target->SwitchRefusal(offset) : std::wstring();
  });
  d.When([offset](const tsCommandState& s) {
    const T* target = dynamic_cast<const T*>(s.target);
    return target && target->MaySwitch(offset);
  });
  return d.Run([offset](const tsCommandContext& c, int) {
    if (T* target = dynamic_cast<T*>(c.target)) target->FlipSwitch(offset, c);
  });
}

// A dialog's (or part's) buttons that are its commands: a table of rows
// with the button's offset (its control id is id(offset)) and its
// command's name. Each command's label is given; it is refused with
// T::ButtonRefusal(offset), enabled as T::ButtonEnabled(offset) says and
// run by T::RunButton(offset), on a target of type T.
template <typename T>
void tDeclareButtonCommand(tcCommandDeclarations& d, const char* name, const std::wstring& label, int offset) {
  d.Add(name).Text(label).RefusedWith([offset](const tsCommandState& s, int) {
    const T* target = dynamic_cast<const T*>(s.target);
    return target ? target->ButtonRefusal(offset) : std::wstring();
  });
  tOnDialog<T>(
      d, [offset](const T& target) { return target.ButtonEnabled(offset); },
      [offset](T& target) { target.RunButton(offset); });
}
// The same, its label the text of a catalogue key (looked up each time it
// is shown; no help).
template <typename T>
void tDeclareButtonCommand(tcCommandDeclarations& d, const char* name, const char* labelKey, int offset) {
  tDeclareButtonCommand<T>(d, name, std::wstring(), offset);
  const std::string key = labelKey ? labelKey : "";
  d.LookedUp(std::wstring(key.begin(), key.end()));
}
// The same, its label a catalogue key (its help the key with "2") or, with
// no key, the label and help texts given.
template <typename T>
void tDeclareButtonCommand(tcCommandDeclarations& d, const char* name, const char* labelKey, const wchar_t* label,
                           const wchar_t* help, int offset) {
  tDeclareButtonCommand<T>(d, name, label ? std::wstring(label) : std::wstring(), offset);
  if (labelKey)
    d.Label(labelKey);
  else if (help)
    d.Help(help);
}
// Each button of the table enabled as its command's rule says.
template <typename T, typename Button, size_t N>
void tEnableButtonsAsTheirRulesSay(T* target, const Button (&buttons)[N], int (*id)(int)) {
  for (const Button& b : buttons)
    if (auto* button = target->FindWindow(id(b.offset))) button->Enable(tcDialogCommands::EnabledOn(target, b.command));
}
// The command of the table's button of the control id clicked, run.
template <typename T, typename Button, size_t N>
void tRunClickedButtonsCommand(T* target, const Button (&buttons)[N], int (*id)(int), int clicked) {
  for (const Button& b : buttons)
    if (clicked == id(b.offset)) tcDialogCommands::RunOn(target, b.command);
}

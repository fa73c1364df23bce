/*
 * Translates a tool's form into the fields of the shared text input dialog and, once confirmed,
 * copies the answers back by position.
 */
#include "tools/ui/ToolForm.h"

#include <memory>

#include "common/ui/TextInputDialogs.h"

bool tAskToolFormDialog(tsToolForm& form) {
  // Owns the check box descriptions, which the fields receive as raw pointers. Each is allocated
  // separately so that its address holds while the vector grows, and the vector is declared first
  // so that it is destroyed after the fields.
  std::vector<std::unique_ptr<tcControlDescCheckbox>> boxes;
  std::vector<tcTextInputField> fields;
  for (const tsToolFormField& f : form.fields) {
    if (f.checkbox) {
      boxes.emplace_back(new tcControlDescCheckbox(f.label, f.value == L"1"));
      fields.emplace_back(boxes.back().get());
    } else {
      fields.emplace_back(f.label.c_str(), f.value.c_str(), false, f.multiLine);
    }
  }
  if (!tGetTextInputFromUser(nullptr, fields, form.prompt.c_str(), form.title.c_str(), wxString(), form.helpPage,
                             form.iconPath))
    return false;
  for (size_t i = 0; i < fields.size() && i < form.fields.size(); ++i)
    form.fields[i].value = fields[i].m_sResult.ToStdWstring();
  return true;
}

/*
 * Derives a form's starting height and its fields' starting values from their descriptions.
 */
#include "common/TextInput.h"

namespace {
// The cast relies on the type number alone, so no other control class may return kType.
tcControlDescCheckbox* AsCheckbox(tcControlDesc* c) {
  return c && c->GetControlType() == tcControlDescCheckbox::kType ? static_cast<tcControlDescCheckbox*>(c) : nullptr;
}
}  // namespace

int tTextInputHeightEstimate(const std::vector<tcTextInputField>& fields) {
  int h = 150;
  for (const tcTextInputField& f : fields) {
    if (!f.m_sLabel.empty()) h += 20;
    // A labelled multi-line field of height 100 adds 120; with the default height of -1 it adds
    // 60.
    if (AsCheckbox(f.m_pControl)) h += 20;
    else if (!f.m_pControl) h += f.m_bMultiLine ? (f.m_nHeight > 40 ? f.m_nHeight : 40) : 20;
  }
  return h;
}

wxString tTextInputInitialValue(const tcTextInputField& field) {
  if (tcControlDescCheckbox* cb = AsCheckbox(field.m_pControl)) return cb->m_bValue ? "1" : "0";
  return field.m_sDefault;
}

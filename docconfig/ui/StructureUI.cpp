#include "docconfig/ui/StructureUI.h"

#include <wx/fontenum.h>

#include "common/TextUtils.h"
#include "common/ui/TextCtrl.h"

wxFont tStructureListFont() {
  const tsTextFieldOptions& o = tTextFieldOptions();
  wxFont font = o.defaultFontItem ? tMakeInterfaceFont(o.defaultFontItem()) : *wxNORMAL_FONT;
  if (!font.IsOk() || !wxFontEnumerator::IsValidFacename(font.GetFaceName()))
    font = wxFont(wxFontInfo(font.IsOk() ? font.GetPointSize() : 9).Family(wxFONTFAMILY_SWISS));
  return font;
}

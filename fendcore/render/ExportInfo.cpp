/*
 * Builds the process's single shared export information on first use.
 */
#include "fendcore/render/ExportInfo.h"

tcExportInfo* tGetExportInfo() {
  static tcExportInfo s_Info;
  return &s_Info;
}

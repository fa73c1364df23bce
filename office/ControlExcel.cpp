/*
 * Holds one attachment to the running spreadsheet program and passes cell reads and writes through
 * it. Init has to succeed first: without it a read gives "" and a write gives false. Failures
 * thrown as tcOfficeError are logged and turned into text for GetProblem.
 */
#include "office/ControlExcel.h"

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "office/Office.h"

tcControlExcel::tcControlExcel(std::wstring pipe) : m_sPipe(pipe.empty() ? tOfficePipeName() : std::move(pipe)) {}

tcControlExcel::~tcControlExcel() { Done(); }

bool tcControlExcel::Init() {
  // The old attachment goes first, so a failed Init leaves the object not ready.
  Done();
  m_pApp = tGetActiveSpreadsheet(m_sPipe, m_sProblem);
  return m_pApp != nullptr;
}

std::wstring tcControlExcel::GetActiveCellValue() {
  std::wstring text;
  if (!m_pApp) return text;
  try {
    if (!m_pApp->ActiveCellText(text, m_sProblem)) text.clear();
    else m_sProblem.clear();
  } catch (const tcOfficeError& e) {
    kwLogError(L"tcControlExcel::GetActiveCellValue: %hs", e.what());
    // m_pApp is kept here: IsReady stays true until Done or a failed Init.
    m_sProblem = std::wstring(kSpreadsheetName) + L" did not answer: " + tFromUTF8(e.what());
    text.clear();
  }
  return text;
}

bool tcControlExcel::InsertText(const std::wstring& text) {
  if (!m_pApp) return false;
  try {
    if (!m_pApp->SetActiveCellText(text, m_sProblem)) return false;
    m_sProblem.clear();
    return true;
  } catch (const tcOfficeError& e) {
    kwLogError(L"tcControlExcel::InsertText: %hs", e.what());
    m_sProblem = std::wstring(kSpreadsheetName) + L" did not answer: " + tFromUTF8(e.what());
    return false;
  }
}

void tcControlExcel::Done() { m_pApp.reset(); }

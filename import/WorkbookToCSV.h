#pragma once
// Spreadsheet workbooks read directly (no spreadsheet program is driven):
// ".xlsx" from its zip container and sheet XML, ".xls" through libfreexl.
// Every worksheet's used range is written, sheet after sheet, as UTF-8 CSV
// lines: the cells of a row in column order separated by ",", each cell
// escaped as a CSV field, each line ended by "\n".
//
// Cell text: numbers as "%lf" (3 gives "3.000000"), dates and times as the
// ISO date, a blank and the ISO time, booleans "true" or "false", text as
// the characters it stands for (the format's "_x000D_" escapes read), its
// line breaks kept as line feeds inside the quoted field (the CSV run reads
// a quoted field over lines).
#include <cstdio>
#include <string>

// Writes the workbook's sheets to out. False (with a reason) when the file
// is not a workbook that can be read; what was written so far stays.
bool tConvertWorkbookToCSV(const std::wstring& path, FILE* out, std::wstring* error = nullptr);

// The cell text of a number and of a date-time (Excel's serial day number,
// 1900 date system).
std::string tWorkbookNumberText(double value);
std::string tWorkbookDateTimeText(double serial);

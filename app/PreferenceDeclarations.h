#pragma once
// The application core's table of user preferences, declared once per run
// when the controller is created.
#include <cstddef>

class tcProperties;

// One declared preference.
struct tsPreferenceRow {
  int nRow;  // 1-based position in the table
  int nType;
  const wchar_t* szPath;
  const wchar_t* szKey;
  const wchar_t* szDefault;
  const wchar_t* szDescription;
  int nMetatype;
};

// The table in declaration order (119 rows; two keys appear twice).
const tsPreferenceRow* tGetPreferenceRows(size_t& count);

// The AI lookup options of "/OpenAI" (the API key is a secret: the store
// keeps it out of the settings file and the log).
void tDeclareOpenAIOptions(tcProperties* store);

// Declares the whole table into store (null: the preference store), with the
// online publishing and comparison groups at their places in it, sets the
// program-wide flags that follow preferences and copies the word-count and
// automatic check-out preferences into the general options.
void tInitUserPreferenceProperties(tcProperties* store);


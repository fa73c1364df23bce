#pragma once
// Trust in the scripts that documents carry, per data source.
//
// A document's scripts run only when:
//  - documents are trusted as a whole (command line or settings), or
//  - the user's answer for this data source is remembered as "trust", or
//  - the ask hook (installed by the user interface) is asked now and says
//    yes; its answer is remembered.
// Without an ask hook, or while the program runs without user interaction,
// an unknown document is not trusted, and nothing is remembered.
//
// Answers are kept in a small UTF-8 file in the user configuration folder,
// one "Y<TAB>source" or "N<TAB>source" line each.
#include <functional>
#include <string>

class tcLuaTrust {
 public:
  enum teAnswer { ANSWER_UNKNOWN = -1, ANSWER_NO = 0, ANSWER_YES = 1 };
  typedef std::function<bool(const std::wstring& dataSource)> tAskProc;

  static void SetTrustAllDocuments(bool on);
  static bool GetTrustAllDocuments();
  // Installs (or with an empty function removes) the question to the user.
  static void SetAskHook(tAskProc ask);

  // Decides for dataSource, asking the user when needed.
  static bool IsTrusted(const std::wstring& dataSource);

  static teAnswer GetRemembered(const std::wstring& dataSource);
  // False when the answer can't be kept (empty or multi-line source, or the
  // file can't be written).
  static bool Remember(const std::wstring& dataSource, bool trusted);
  static bool Forget(const std::wstring& dataSource);

  // The file of remembered answers; "" restores the default
  // "<user config folder>/NomyraTrustedDocuments.txt".
  static void SetStorePath(const std::wstring& path);
  static std::wstring GetStorePath();
};

#pragma once
// Trust in the scripts that documents carry, per data source.
//
// A document's scripts run only when:
//  - documents are trusted as a whole (command line or settings), or
//  - the user's answer for this data source is remembered as "trust", or
//  - the question (tiScriptTrustQuestion, installed by the composition
//    root) is asked now and answered yes; its answer is remembered.
// Without anyone to ask, or while the program runs without user
// interaction, an unknown document is not trusted, and nothing is
// remembered.
//
// Answers are kept in a small UTF-8 file in the user configuration folder,
// one "Y<TAB>source" or "N<TAB>source" line each.
#include <functional>
#include <string>

#include "fendcore/app/Service.h"

// Whether a document's scripts may run, asked of the user. The body here is
// the answer without a user: not asked (ANSWER_UNKNOWN), so the scripts do
// not run and nothing is remembered.
class tiScriptTrustQuestion : public tiService {
 public:
  static constexpr const char* kServiceName = "script_trust_question";
  const char* ImplementationName() const override { return "unattended"; }
  // ANSWER_YES or ANSWER_NO (remembered), or ANSWER_UNKNOWN when nobody
  // was asked (tcLuaTrust::teAnswer values).
  virtual int Ask(const std::wstring& /*dataSource*/) { return -1; }
};

// The data source of a document's scripts: tDocumentScriptSource
// (io/IO.h).

class tcLuaTrust {
 public:
  enum teAnswer { ANSWER_UNKNOWN = -1, ANSWER_NO = 0, ANSWER_YES = 1 };

  static void SetTrustAllDocuments(bool on);
  static bool GetTrustAllDocuments();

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

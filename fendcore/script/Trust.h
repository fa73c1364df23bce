#pragma once
// Trust in what documents carry that can run or act: their scripts, and
// the settings that name a program the program runs, a place it sends the
// document to or files it works on.
//
// What the user trusts is a subject (tsTrustSubject): the data source the
// document came from and every such item of it with the digest of its
// text. The answer is kept with those digests, so it holds for the
// document as it was answered about and for nothing else: when anyone
// changes, adds or removes an item (another user's save, another program
// writing the database's tables), the next run asks again and the question
// shows what changed since.
//
// A document's scripts run only when:
//  - documents are trusted as a whole (command line or settings), or
//  - the answer "trust" is remembered for this data source with the
//    subject's digest, or
//  - the question (tiScriptTrustQuestion, installed by the composition
//    root) is asked now and answered yes; its answer is remembered with
//    the subject's digest.
// Without anyone to ask, or while the program runs without user
// interaction, a document that is not trusted as it is now does not run,
// and nothing is remembered. A subject without a data source (a document
// no IO keeps) is trusted only when all documents are.
//
// Answers are kept in a small UTF-8 file of mode 0600 in the user
// configuration folder, one line per data source:
//   "Y<TAB>source<TAB>digest<TAB>itemdigest name<TAB>itemdigest name..."
// ("N" for a refusal). A line "Y<TAB>source" of an earlier version, which
// kept no digests, trusts nothing: the question comes again.
#include <string>
#include <vector>

#include "fendcore/app/Service.h"

// One thing of a document that runs or acts.
struct tsTrustItem {
  std::wstring name;    // as the user reads it, on one line: "Document property Lua/OnDocumentOpen"
  std::wstring digest;  // of its text
  std::wstring text;    // its text now
};

// What the user is asked to trust: where the document came from and what
// of it can run or act (fendcore/io/DocumentTrust.h makes one of a
// document).
struct tsTrustSubject {
  std::wstring source;             // the data source: a path or a connection name
  std::vector<tsTrustItem> items;  // sorted by name, each name once
  std::wstring digest;             // of all the items, names and digests
};

// What the question is about: the subject, and when an answer was given
// before for other contents, what changed since.
struct tsTrustQuestion {
  const tsTrustSubject* subject = nullptr;
  bool answeredBefore = false;      // for other contents (or by a version that kept no digests)
  bool trustedBefore = false;       // that answer
  bool digestsKnown = false;        // the earlier answer kept what it was about
  std::vector<const tsTrustItem*> added, changed;
  std::vector<std::wstring> removed;  // names
  // Why the question comes again about an answer given for these very
  // contents (tcLuaTrust::AskAgain): said first; empty otherwise.
  std::wstring reason;
};

// Whether a document's scripts may run, asked of the user. The body here is
// the answer without a user: not asked (ANSWER_UNKNOWN), so the scripts do
// not run and nothing is remembered.
class tiScriptTrustQuestion : public tiService {
 public:
  static constexpr const char* kServiceName = "script_trust_question";
  const char* ImplementationName() const override { return "unattended"; }
  // ANSWER_YES or ANSWER_NO (remembered), or ANSWER_UNKNOWN when nobody
  // was asked (tcLuaTrust::teAnswer values).
  virtual int Ask(const tsTrustQuestion& /*question*/) { return -1; }
  // The answer just given could not be kept (the file of answers cannot be
  // written): the warning for whoever answered. Nothing here; the log has
  // the line.
  virtual void TellNotKept(const std::wstring& /*warning*/) {}
};

class tcLuaTrust {
 public:
  enum teAnswer { ANSWER_UNKNOWN = -1, ANSWER_NO = 0, ANSWER_YES = 1 };

  static void SetTrustAllDocuments(bool on);
  static bool GetTrustAllDocuments();

  // Decides for the subject, asking the user when needed.
  static bool IsTrusted(const tsTrustSubject& subject);

  // The answer remembered for the subject as it is now: ANSWER_UNKNOWN when
  // none was given, or one was given for other contents.
  static teAnswer GetRemembered(const tsTrustSubject& subject);
  // False when the answer can't be kept (empty source, or one with a line
  // break or tab, or the file can't be written: the answer then holds for
  // this run, and a visible warning says it will be asked again after).
  static bool Remember(const tsTrustSubject& subject, bool trusted);
  static bool Forget(const std::wstring& source);
  // The question again about a subject whose "No" is remembered as it is
  // now, for the user who meets what that answer refused: reason says what
  // and is shown first. The answer given is remembered and returned;
  // ANSWER_UNKNOWN when not asked: the program runs without user
  // interaction, or the subject is answered otherwise or not at all.
  static teAnswer AskAgain(const tsTrustSubject& subject, const std::wstring& reason);

  // What the question asks (text) and what the document holds, or what
  // changed since the last answer, each item with the first lines of its
  // text (details); QuestionText is the two in one.
  static void QuestionTexts(const tsTrustQuestion& question, std::wstring& text, std::wstring& details);
  static std::wstring QuestionText(const tsTrustQuestion& question);

  // The file of remembered answers; "" restores the default
  // "<user config folder>/NomyraTrustedDocuments.txt".
  static void SetStorePath(const std::wstring& path);
  static std::wstring GetStorePath();
};

#pragma once
// tcCallScopes: the database IO's calls that may lose the user's work (a
// save, the change poll, a check-out, the opening's check-outs), counted
// while they run. While one is open the lost-work warnings are held, the
// copies of entries whose changes could not be written are kept
// (tcKeptCopies) and the entries someone else saved that were in memory
// here are noted. When the outermost one ends (no transaction or lock of
// the call held any more) the copies go into the document as new entries,
// those entries are read again (their content as now stored) and each is
// announced changed, and then the warnings go to the user.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "common/Reporters.h"

class tcEntry;
class tcIO;
class tcKeptCopies;

class tcCallScopes {
 public:
  // io: the IO whose document takes the copies and whose entries are read
  // again (it announces them); warnings: held while a call is open.
  tcCallScopes(tcIO& io, tcLostWorkWarnings& warnings);
  ~tcCallScopes();
  tcCallScopes(const tcCallScopes&) = delete;
  tcCallScopes& operator=(const tcCallScopes&) = delete;

  // One call, held for its length.
  class tcScope {
   public:
    explicit tcScope(tcCallScopes& calls);
    ~tcScope();
    tcScope(const tcScope&) = delete;
    tcScope& operator=(const tcScope&) = delete;

   private:
    tcLostWorkWarnings::tcHold m_Hold;
    tcCallScopes& m_Calls;
  };

  // Keeps a copy of the entry as it is now, named so in the warning; it is
  // put into the document when the outermost call ends (none kept outside
  // a call).
  void KeepCopy(tcEntry* entry, const std::wstring& name);
  // An entry someone else saved that was in memory here (the window showed
  // or listed it): the poll reduced it to its header; it is read again, and
  // announced changed, when the outermost call ends.
  void ReadAgainLater(uint32_t id) { m_ReadAgainLater.insert(id); }

 private:
  // The outermost call's end: the entries noted read again, as now stored,
  // and each announced (Evt_EntryChanged, sent by the IO), so that lists
  // sort and show them by their new headwords and terms and the windows
  // showing them show them anew.
  void ReadChangedEntriesAgain();

  tcIO& m_IO;
  tcLostWorkWarnings& m_Warnings;
  std::unique_ptr<tcKeptCopies> m_pKept;  // while a call is open
  int m_nDepth = 0;
  std::set<uint32_t> m_ReadAgainLater;
};

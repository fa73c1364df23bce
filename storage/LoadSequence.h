#pragma once
// tcLoadSequence: one call of a database document's load sequence
// (LoadDictionary): the phase the IO is at is run, and the next one is
// named (2 = call again, 0 = done, -1 = failed with a load error naming the
// phase). The phases: sort methods, structure, cross-reference types,
// plug-in blocks, style sets, the info row with the lock check, the
// document root with its sections and entry headers and the special types
// (each read now, or passed on from the read beside the log-on), the
// user's own check-outs and the document's properties, the upgrade of a
// schema-2.0 document, the finish. Each phase ends the main connection's
// read transaction; a load the reporter cancelled fails.
class tcODBC;

class tcLoadSequence {
 public:
  explicit tcLoadSequence(tcODBC& io) : m_IO(io) {}
  tcLoadSequence(const tcLoadSequence&) = delete;
  tcLoadSequence& operator=(const tcLoadSequence&) = delete;
  // step: the progress step of the phase named next.
  int Next(int& step);

 private:
  int Fail(const wchar_t* error);
  int NextPhase(int phase, int number, const wchar_t* status, int& step);
  // The phases up to the document.
  int DefinitionPhase(int& step);
  bool PluginsReconnecting();
  bool AnnounceStyleSetsReadAhead();
  bool CheckLockReadAhead();

  tcODBC& m_IO;
};

#pragma once
// The "TmpWasFrm", "Launch", "websearch" and "multidoc" command interfaces,
// the corpus tool's command queue and its launchers. A known method answers
// true whatever it did; an unknown one false. Each method reads a parameter
// only when the call carries it. Window effects go through hooks; a hook
// that is not set does nothing. GUI thread only, except the queue.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/registry/Interface.h"

typedef std::vector<std::wstring> tsParams;

struct tsFrameLaunchHooks {
  std::function<void()> OpenMultiDocumentManager;
  std::function<void(const tsParams&)> MultiDocSearch;  // only when the window exists
  std::function<void()> EditSections;
  std::function<void(const std::wstring& cmd, const tsParams&)> WordCommand;
  std::function<void(const std::wstring&)> ExcelInsertText;  // no spreadsheet program: nothing
  std::function<void(const std::wstring&)> SectionNewEntry;
  std::function<void()> SectionLoadTagged;
  std::function<void(const std::wstring&)> SearchF3;
  std::function<void(const std::wstring&)> SearchF6;
  std::function<void(const std::wstring&)> CharacterInfo;
  std::function<void(const std::wstring& text, const std::wstring& engine)> WebSearch;
  std::function<void()> MultiDocShowAll;
  // The multi-document tool's documents, by path; adding from one of them to
  // the current document.
  std::function<std::vector<std::wstring>()> MultiDocPaths;
  std::function<void(const std::wstring& path)> AutoAddFromDocument;
  // The corpus tool's program path ("" when not installed), and starting it.
  std::function<std::wstring()> FindCorpusToolPath;
  std::function<bool(const std::wstring& path, const std::wstring& args)> StartProgram;
  // Starts the linked-mode server; true when it runs afterwards.
  std::function<bool()> StartLinkedServer;
};
tsFrameLaunchHooks& tFrameLaunchHooks();

// The corpus tool's first-in first-out command queue (command, parameter).
// Filled on the GUI thread, emptied by the linked-mode server's thread.
class tcCorpusCommandQueue {
 public:
  void Push(const std::wstring& command, const std::wstring& param);
  // Takes the oldest pair; false when empty.
  bool Fetch(std::wstring& command, std::wstring& param);
  size_t Size() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::deque<std::pair<std::wstring, std::wstring>> m_queue;
};
tcCorpusCommandQueue& tCorpusCommandQueue();

extern const wchar_t* const kCorpusToolMissingMessage;
// Starts the corpus tool, or explains where to get it; false when not started.
bool tLaunch_Sarvio();
// Starts the linked-mode server and the corpus tool with "--linked 127.0.0.1".
bool tLaunch_SarvioLinked();

// The confirmation text for adding from the given documents (at most 30 listed).
std::wstring tAutoAddSelectedPrompt(const tsParams& paths);

class tcInterfaceControllerTmpWasFrm : public tcInterface {
 public:
  bool ICallMethod(const char* method, const tsParams& params) override;
};
class tcInterfaceLaunch : public tcInterface {
 public:
  bool ICallMethod(const char* method, const tsParams& params) override;
};
class tcInterfaceWebsearch : public tcInterface {
 public:
  bool ICallMethod(const char* method, const tsParams& params) override;
};
class tcInterfaceMultiDoc : public tcInterface {
 public:
  bool ICallMethod(const char* method, const tsParams& params) override;
};

void tRegisterFrameLaunchInterfaces();
void tUnregisterFrameLaunchInterfaces();

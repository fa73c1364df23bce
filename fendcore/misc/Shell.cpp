#include "fendcore/misc/Shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

// Whether programs may be started for the user (no user: none).
std::atomic<bool> g_noUserInteraction{false};

bool ShellBlocked() {
  const char* env = std::getenv("NOMYRA_NO_SHELL");
  return g_noUserInteraction.load() || (env && *env);
}

bool HasPrefixNoCase(const std::wstring& s, const wchar_t* prefix) {
  size_t n = std::wcslen(prefix);
  return s.size() > n && tMakeLower(s.substr(0, n)) == prefix;
}

bool IsWebOrMail(const std::wstring& t) {
  if (!(HasPrefixNoCase(t, L"http://") || HasPrefixNoCase(t, L"https://") || HasPrefixNoCase(t, L"mailto:"))) {
    return false;
  }
  // Control characters have no place in an address.
  for (wchar_t c : t) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The absolute form of an existing local path, or "".
std::string ExistingLocal(const std::wstring& t) {
  if (t.empty()) return std::string();
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(tToUTF8(t)), ec);
  if (ec || !std::filesystem::exists(p, ec)) return std::string();
  return p.lexically_normal().string();
}

// Builds a NULL-terminated argv that stays valid while args lives.
std::vector<char*> MakeArgv(std::vector<std::string>& args) {
  std::vector<char*> v;
  for (auto& a : args) v.push_back(&a[0]);
  v.push_back(nullptr);
  return v;
}

// Starts a program detached from this process (it is not waited for and
// outlives us). True when the exec succeeded.
bool SpawnDetached(std::vector<std::string> args) {
  std::vector<char*> argv = MakeArgv(args);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    // Intermediate child: fork the real one and leave, so init reaps it.
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(argv[0], argv.data());
    char failed = 1;
    ssize_t ignored = write(fds[1], &failed, 1);
    (void)ignored;
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  // The pipe closes on a successful exec; a byte means the exec failed.
  char buf;
  ssize_t n;
  do {
    n = read(fds[0], &buf, 1);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace

void tSetShellNoUserInteraction(bool noUserInteraction) { g_noUserInteraction = noUserInteraction; }
bool tGetShellNoUserInteraction() { return g_noUserInteraction.load(); }

bool tIsShellTargetAllowed(const std::wstring& target) {
  return IsWebOrMail(target) || !ExistingLocal(target).empty();
}

bool tShellExecute(const std::wstring& target, const std::wstring& params) {
  std::vector<std::string> args;
  std::wstring p = params;
  tStrTrim(p);
  if (!p.empty()) {
    std::string exe = ExistingLocal(target);
    struct stat st;
    if (exe.empty() || stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(exe.c_str(), X_OK) != 0) {
      kwLog(L"ShellExecute: refused, not an executable program: %ls", target.c_str());
      return false;
    }
    args.push_back(exe);
    for (const auto& a : tSmartSplit(p, {L" ", L"\t"}, false, true)) args.push_back(tToUTF8(a));
  } else if (IsWebOrMail(target)) {
    args = {"xdg-open", tToUTF8(target)};
  } else {
    std::string local = ExistingLocal(target);
    if (local.empty()) {
      kwLog(L"ShellExecute: refused: %ls", target.c_str());
      return false;
    }
    args = {"xdg-open", local};  // absolute, so it can't pass for an option
  }
  if (ShellBlocked()) {
    kwLog(L"ShellExecute (not started, no user interaction): %ls %ls", target.c_str(), p.c_str());
    return true;
  }
  bool ok = SpawnDetached(args);
  if (!ok) kwLog(L"ShellExecute: failed to start %ls for %ls", tFromUTF8(args[0]).c_str(), target.c_str());
  return ok;
}

bool tShellExecuteW(const std::wstring& target, const std::wstring& params) { return tShellExecute(target, params); }

namespace {

// The pipes of a program run: its output, its error output when the caller
// wants it (-1 otherwise), and the one that tells a failed exec.
struct tsProcessPipes {
  int out[2] = {-1, -1};
  int exec[2] = {-1, -1};
  int err[2] = {-1, -1};
  // All made (the error output's only when wanted); false (none left open)
  // otherwise.
  bool Open(bool withErr) {
    if (pipe2(out, O_CLOEXEC) == 0 && pipe2(exec, O_CLOEXEC) == 0 && (!withErr || pipe2(err, O_CLOEXEC) == 0))
      return true;
    CloseAll();
    return false;
  }
  void CloseAll() {
    for (int* fd : {&out[0], &out[1], &exec[0], &exec[1], &err[0], &err[1]})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }
};

// In the forked child: its own process group (so a time-out can stop its
// children too), input from /dev/null, output to the pipes (the error
// output to /dev/null unless wanted), then the program; a failed exec is
// told through the exec pipe. Calls only what is safe after fork.
[[noreturn]] void ExecChild(const tsProcessPipes& pipes, std::vector<char*>& argv) {
  setpgid(0, 0);
  int devnull = open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    dup2(devnull, 0);
    dup2(devnull, 2);
  }
  if (pipes.err[1] >= 0) dup2(pipes.err[1], 2);
  dup2(pipes.out[1], 1);
  execvp(argv[0], argv.data());
  char failed = 1;
  ssize_t ignored = write(pipes.exec[1], &failed, 1);
  (void)ignored;
  _exit(127);
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The program's output (and error output, into err) until both close, each
// kept up to maxOutputBytes; true when the time ran out first.
bool ReadProcessOutput(const tsProcessPipes& pipes, std::string& out, std::string* err, int timeoutMs,
                       size_t maxOutputBytes, std::chrono::steady_clock::time_point start) {
  char buf[65536];
  bool outOpen = true, errOpen = pipes.err[0] >= 0;
  while (outOpen || errOpen) {
    int wait = -1;
    if (timeoutMs > 0) {
      const long long elapsed = MillisecondsSince(start);
      if (elapsed >= timeoutMs) return true;
      wait = static_cast<int>(timeoutMs - elapsed);
    }
    struct pollfd pfd[2] = {{outOpen ? pipes.out[0] : -1, POLLIN, 0}, {errOpen ? pipes.err[0] : -1, POLLIN, 0}};
    int r = poll(pfd, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) continue;  // the time-out check above ends it
    for (int k = 0; k < 2; ++k) {
      if (!pfd[k].revents) continue;
      std::string& into = k == 0 ? out : *err;
      ssize_t n = read(pfd[k].fd, buf, sizeof(buf));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // end of that output
        (k == 0 ? outOpen : errOpen) = false;
        continue;
      }
      size_t room = maxOutputBytes > into.size() ? maxOutputBytes - into.size() : 0;
      into.append(buf, std::min(room, static_cast<size_t>(n)));
    }
  }
  return false;
}

// Waits for the program; once its output closed it still gets only the
// time left (then its group is killed and timedOut set). waitpid's result.
pid_t ReapProcess(pid_t pid, int timeoutMs, std::chrono::steady_clock::time_point start, bool& timedOut,
                  int& status) {
  pid_t w;
  do {
    if (timeoutMs > 0 && !timedOut) {
      w = waitpid(pid, &status, WNOHANG);
      if (w == 0) {
        if (MillisecondsSince(start) >= timeoutMs) {
          timedOut = true;
          kill(-pid, SIGKILL);
        } else {
          usleep(2000);
        }
        continue;
      }
    } else {
      w = waitpid(pid, &status, 0);
    }
  } while ((w < 0 && errno == EINTR) || w == 0);
  return w;
}

// Whether the child told a failed exec (the pipe is closed here).
bool ExecFailed(int fd) {
  char failed;
  ssize_t n;
  do {
    n = read(fd, &failed, 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n > 0;
}

}  // namespace

bool tRunProcess(const std::vector<std::string>& argvIn, std::string& out, int timeoutMs, int* exitCode,
                 size_t maxOutputBytes, std::string* err) {
  if (exitCode) *exitCode = -1;
  out.clear();
  if (err) err->clear();
  if (argvIn.empty() || argvIn[0].empty()) return false;
  std::vector<std::string> args = argvIn;
  std::vector<char*> argv = MakeArgv(args);
  tsProcessPipes pipes;
  if (!pipes.Open(err != nullptr)) return false;
  pid_t pid = fork();
  if (pid < 0) {
    pipes.CloseAll();
    return false;
  }
  if (pid == 0) ExecChild(pipes, argv);
  setpgid(pid, pid);
  for (int* fd : {&pipes.out[1], &pipes.exec[1], &pipes.err[1]})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  const auto start = std::chrono::steady_clock::now();
  bool timedOut = ReadProcessOutput(pipes, out, err, timeoutMs, maxOutputBytes, start);
  close(pipes.out[0]);
  if (pipes.err[0] >= 0) close(pipes.err[0]);
  if (timedOut) kill(-pid, SIGKILL);
  int status = 0;
  const pid_t w = ReapProcess(pid, timeoutMs, start, timedOut, status);
  if (ExecFailed(pipes.exec[0]) || timedOut || w < 0) return false;  // exec failed, or killed
  if (!WIFEXITED(status)) return false;
  if (exitCode) *exitCode = WEXITSTATUS(status);
  return WEXITSTATUS(status) == 0;
}

bool tIsWebOrMailAddress(const std::wstring& target) { return IsWebOrMail(target); }

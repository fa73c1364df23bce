#pragma once
// The service registry: what logic needs from the layers above it (windows,
// the user, the program's own wiring) is an interface derived from
// tiService, declared beside the logic that calls it, with
//   static constexpr const char* kServiceName = "...";
// whose own method bodies are what happens when nothing above takes part
// (its ImplementationName is "unattended"). The composition root of the
// program installs one implementation of each with tInstallService, once,
// at start-up; logic calls tService<T>(); tests install a double with
// tcScopedService<T>.
//
// Rules:
// - A service that is not installed is a fault of the start-up: the first
//   call reports a soft assertion and logs "Service not installed: <name>",
//   then the interface's own bodies answer. A service installed and then
//   removed is missing anew: its next call is reported again.
// - Every service that code linked into the program asks for with
//   tService<T>() is known by name before main() starts (tService marks its
//   interface), so the composition root checks after installing that each
//   has an implementation (tReportServicesNotInstalled): a service left out
//   of the installation fails at start-up, not at its first call.
// - Threads: the registry is guarded by a lock, so tService<T>() may be
//   called from any thread (the document server's request threads do).
//   Installing is done on the GUI thread: by the composition root before
//   any thread that calls the service starts, and by tests while no such
//   thread runs. An implementation replaced while another thread still
//   calls it would be released under that call.
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Every service names its implementation ("window", "unattended", or a
// test double's name), so that start-up can be checked.
class tiService {
 public:
  virtual ~tiService();
  virtual const char* ImplementationName() const = 0;
};

// Installs (null: removes) the implementation of the named service and logs
// "Service[<name>]:<implementation>".
void tInstallNamedService(const char* name, std::shared_ptr<tiService> service);
// The installed implementation, or null.
std::shared_ptr<tiService> tNamedService(const char* name);
// Reports a service that is not installed (once per name until it is
// installed).
void tReportMissingService(const char* name);
// Name and implementation name of every installed service of this kind.
std::vector<std::pair<std::string, std::string>> tInstalledNamedServices();

// Marks a service as asked for (returns true); tService<T> does it for its
// interface while the program starts.
bool tMarkServiceAskedFor(const char* name);
// The names of every service asked for, in name order.
std::vector<std::string> tServicesAskedFor();
// Reports (as a call of tService would) every service asked for that is
// not installed, logs "Services asked for: <n>, not installed: <m>" and
// returns the names of those not installed.
std::vector<std::string> tReportServicesNotInstalled();

template <class T>
struct tsServiceAskedFor {
  static const bool marked;
};
template <class T>
const bool tsServiceAskedFor<T>::marked = tMarkServiceAskedFor(T::kServiceName);

template <class T>
void tInstallService(std::shared_ptr<T> service) {
  tInstallNamedService(T::kServiceName, std::move(service));
}

template <class T>
T& tService() {
  (void)tsServiceAskedFor<T>::marked;
  if (const std::shared_ptr<tiService> installed = tNamedService(T::kServiceName))
    return static_cast<T&>(*installed);  // the registry keeps it
  tReportMissingService(T::kServiceName);
  static T unattended;
  return unattended;
}

// Installs one implementation for the length of a scope (tests), then
// restores the one before.
template <class T>
class tcScopedService {
 public:
  explicit tcScopedService(std::shared_ptr<T> service) : m_previous(tNamedService(T::kServiceName)) {
    tInstallNamedService(T::kServiceName, std::move(service));
  }
  ~tcScopedService() { tInstallNamedService(T::kServiceName, m_previous); }
  tcScopedService(const tcScopedService&) = delete;
  tcScopedService& operator=(const tcScopedService&) = delete;

 private:
  std::shared_ptr<tiService> m_previous;
};

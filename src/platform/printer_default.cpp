/*
 * Picks the printer to use when none was set: the given device if its path exists, otherwise a
 * spooler command if the spooler names a default destination, otherwise the device again. The
 * spooler is asked by running lpstat in a child process, whose output is read through a pipe under
 * a deadline and then searched line by line. The decision goes through a probe interface, so the
 * same logic runs against the real system or a substitute. No state is kept between calls.
 */
#include "platform/printer_default.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/child_group.h"

namespace velquora {
namespace {

constexpr std::string_view kDefaultLine = "system default destination: ";
// The spooler's own command for its default destination.
constexpr std::string_view kSpoolerCommand = "lp -s";
// A spooler that does not answer in this time is taken to have no default.
constexpr int kLpstatMillis = 5000;

// The monotonic clock keeps deadlines right when the wall clock is changed.
long MonotonicMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The environment with the messages in English, which the report is read by.
std::vector<char*> EnglishEnvironment(std::string& setting) {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("LC_ALL=")) continue;
    entries.push_back(*entry);
  }
  // LC_ALL outranks LANG and the other LC_ variables, so those can stay. The list points into
  // `setting` and into environ, so the caller must keep `setting` alive and unchanged until the
  // spawn is done.
  setting = "LC_ALL=C";
  entries.push_back(setting.data());
  entries.push_back(nullptr);
  return entries;
}

// Everything `fd` gives until its end or the deadline; nothing at the
// deadline.
std::optional<std::string> ReadUntilEnd(int fd, long deadline) {
  std::string text;
  char buffer[512];
  for (;;) {
    // The time left is worked out anew each round, so neither a signal nor output arriving in
    // small pieces extends the total wait.
    const long left = deadline - MonotonicMillis();
    if (left <= 0) return std::nullopt;
    pollfd input{fd, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read error ends the text just as the end of the pipe does; what came before it is
    // returned.
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

class RealProbe final : public DefaultPrinterProbe {
 public:
  bool DeviceExists(const std::string& path) override {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
  }

  std::optional<std::string> SpoolerDefaultReport() override {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own group and default signals, as the printer command has.
    posix_spawnattr_t attributes;
    InitOwnGroupSpawn(attributes);
    std::string name = "lpstat", flag = "-d", setting;
    char* argv[] = {name.data(), flag.data(), nullptr};
    std::vector<char*> environment = EnglishEnvironment(setting);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv, environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before reading, or the pipe would never report
    // its end.
    close(report[1]);
    std::optional<std::string> text;
    if (spawned == 0) text = ReadUntilEnd(report[0], MonotonicMillis() + kLpstatMillis);
    close(report[0]);
    if (spawned != 0) return std::nullopt;
    // The negative number addresses the whole group. Killing comes before the wait below, which
    // would otherwise last as long as the stuck child.
    if (!text) kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return text;
  }
};

}  // namespace

std::optional<std::string> DefaultDestinationIn(std::string_view report) {
  while (!report.empty()) {
    // Without a newline, find gives npos and the minimum makes the rest of the report the last
    // line.
    const std::size_t end = std::min(report.find('\n'), report.size());
    const std::string_view line = report.substr(0, end);
    report.remove_prefix(std::min(end + 1, report.size()));
    if (!line.starts_with(kDefaultLine)) continue;
    // "system default destination: office" loses its 28-character prefix and gives "office"; an
    // empty name lets the search go on.
    const std::string_view name = line.substr(kDefaultLine.size());
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

PrinterTarget ChooseDefaultPrinter(const PrinterTarget& device, DefaultPrinterProbe& probe) {
  if (probe.DeviceExists(device.text)) return device;
  const std::optional<std::string> report = probe.SpoolerDefaultReport();
  if (!report || !DefaultDestinationIn(*report)) return device;
  // Copying the device target keeps is_default and the charset setting; only the kind and text
  // change.
  PrinterTarget spooler = device;
  spooler.kind = PrinterTarget::Kind::kCommand;
  spooler.text = kSpoolerCommand;
  return spooler;
}

PrinterTarget ChooseDefaultPrinter(const PrinterTarget& device) {
  RealProbe probe;
  return ChooseDefaultPrinter(device, probe);
}

}  // namespace velquora

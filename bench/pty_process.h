// A program running in a pseudo-terminal of 80x25, driven from the master
// side: bytes written are keys typed, bytes read are what the terminal would
// show, fed into a VtModel. Every wait has a deadline; a wait that runs out
// throws BenchFailure with the last screen. The process is killed (by its
// id) and reaped when the object goes away, if it has not ended by then.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/vt_model.h"

namespace velquora::bench {

using support::VtModel;

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::duration<double>;

class BenchFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  std::vector<std::string> env;
  // Start the terminal in the modes a full-screen program sets for itself
  // (no echo, no line editing, no output translation) instead of the
  // kernel's defaults.
  bool raw = false;
};

class PtyProcess {
 public:
  PtyProcess(const Launch& launch, Duration deadline);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Just before the fork, so a start-up time includes fork and exec.
  Clock::time_point started() const { return started_; }
  const VtModel& screen() const { return screen_; }
  std::uint64_t bytes_read() const { return transcript_.size(); }
  const std::string& transcript() const { return transcript_; }

  void Send(std::string_view bytes);
  // Reads until `done` holds; returns the time of the read that made it so.
  Clock::time_point ReadUntil(const std::function<bool()>& done, std::string_view what);
  // The same for a condition that output does not change (a state in
  // /proc): checked again at least every millisecond.
  void PollUntil(const std::function<bool()>& done, std::string_view what);
  // Reads until nothing has come for `quiet`.
  void ReadQuiet(Duration quiet);
  // Reads whatever comes for `span`, no more and no less.
  void ReadFor(Duration span);
  // Reads until the process has ended; returns its wait status.
  int WaitExit();

 private:
  bool Pump(Duration timeout);
  void Until(const std::function<bool()>& done, std::string_view what, Duration slice);
  [[noreturn]] void Fail(std::string_view what) const;

  Duration deadline_;
  Clock::time_point started_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  bool closed_ = false;
  VtModel screen_;
  std::string transcript_;
  Clock::time_point last_read_;
};

}  // namespace velquora::bench

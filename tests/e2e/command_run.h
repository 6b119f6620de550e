// Runs the program as a script does: arguments, standard input from a file,
// both outputs caught (standard output into `output_file` when one is named,
// and then not read back), in a fixed environment (UTC, a UTF-8 locale), and
// no terminal anywhere.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/exec_args.h"

namespace velquora::e2e {

struct CommandRun {
  int status = -1;
  std::string out, err;
  long peak_kib = 0;  // the child's peak resident set
};

inline CommandRun RunCommand(const std::string& program, const std::vector<std::string>& args,
                             const std::string& input_file = "/dev/null",
                             std::vector<std::string> environment = {},
                             const std::string& output_file = "") {
  TempDir dir;
  const std::string out = output_file.empty() ? dir.File("out") : output_file;
  const std::string err = dir.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  const std::vector<char*> argv = support::ExecVector(words);
  for (const char* entry : {"TZ=UTC", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"})
    environment.emplace_back(entry);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "HOME"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  const std::vector<char*> envp = support::ExecVector(environment);
  CommandRun run;
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_kib = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (output_file.empty()) run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

// A file of `dir` named `name` holding `text`, as the program reads it; its
// path.
inline std::string Written(const TempDir& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir.File(name), std::ios::binary) << text;
  return dir.File(name);
}

// The lines of a command's output, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// The program under test.
inline CommandRun RunVelquora(const std::vector<std::string>& args,
                              const std::string& input_file = "/dev/null") {
  return RunCommand(ProgramUnderTest(), args, input_file);
}

}  // namespace velquora::e2e

// The printer as the system's spooler: a private CUPS daemon on a socket of
// the test's own, with one raw queue whose backend appends each job to a
// file. Skipped where CUPS is not installed or the test is not root (the
// daemon runs its backends as the user lp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/tmux_session.h"
#include "support/wait_until.h"

extern char** environ;

namespace velquora::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* kBackend = R"(#!/bin/sh
# Lists itself when asked, otherwise appends the job to the file of its URI.
if [ $# -eq 0 ]; then echo 'direct tofile "Unknown" "A file"'; exit 0; fi
if [ -n "$6" ]; then cat "$6"; else cat; fi >>"${DEVICE_URI#tofile:}"
)";

bool Installed(const char* path) {
  return access(path, X_OK) == 0;
}

// A cupsd of the test's own: its own configuration, spool and socket, the
// system's helper programs, and a backend of ours.
class PrivateSpooler {
 public:
  PrivateSpooler() {
    root_ = dir_.File("cups");
    // The daemon refuses programs in folders others may write to.
    for (const char* sub : {"", "/etc", "/spool", "/tmp", "/run", "/cache", "/bin", "/bin/backend"})
      mkdir((root_ + sub).c_str(), 0755);
    mkdir(Out().c_str(), 0777);
    chmod(Out().c_str(), 01777);
    for (const char* helper : {"daemon", "filter", "notifier", "monitor", "cgi-bin"})
      EXPECT_EQ(symlink((std::string("/usr/lib/cups/") + helper).c_str(),
                        (root_ + "/bin/" + helper).c_str()),
                0);
    std::ofstream(root_ + "/bin/backend/tofile") << kBackend;
    chmod((root_ + "/bin/backend/tofile").c_str(), 0755);
    WriteConfiguration();
    Start();
  }
  ~PrivateSpooler() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string socket() const { return root_ + "/cups.sock"; }
  std::string Out() const { return root_ + "/out"; }
  bool ready() const { return ready_; }

  // A raw queue: the bytes reach the backend as the program sent them.
  bool AddQueue(const std::string& name, const std::string& file) {
    // Its warning that raw queues are deprecated is of no interest here.
    return RunCommand({"sh", "-c",
                       "CUPS_SERVER='" + socket() + "' lpadmin -p " + name +
                           " -E -v 'tofile:" + file + "' -m raw 2>/dev/null"})
               .status == 0;
  }
  std::string Jobs() {
    return RunCommand({"env", "CUPS_SERVER=" + socket(), "lpstat", "-o"}).output;
  }
  // The spooler's default destination, which lp prints to without -d.
  bool SetDefault(const std::string& name) {
    return RunCommand({"env", "CUPS_SERVER=" + socket(), "lpadmin", "-d", name}).status == 0;
  }

 private:
  void WriteConfiguration() {
    std::ofstream(root_ + "/etc/cupsd.conf") << "Listen " << socket() << "\n"
                                             << "LogLevel warn\nWebInterface No\nBrowsing No\n"
                                             << "<Policy default>\n<Limit All>\n"
                                             << "Order allow,deny\nAllow all\n"
                                             << "</Limit>\n</Policy>\n";
    std::ofstream files(root_ + "/etc/cups-files.conf");
    files << "ServerRoot " << root_ << "/etc\nServerBin " << root_ << "/bin\n";
    for (const char* setting :
         {"RequestRoot spool", "TempDir tmp", "StateDir run", "CacheDir cache",
          "ErrorLog error_log", "AccessLog access_log", "PageLog page_log"}) {
      std::string line = setting;
      const std::size_t blank = line.find(' ');
      files << line.substr(0, blank) << " " << root_ << "/" << line.substr(blank + 1) << "\n";
    }
  }

  void Start() {
    const std::string conf = root_ + "/etc/cupsd.conf";
    const std::string files = root_ + "/etc/cups-files.conf";
    std::vector<std::string> argv = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> args;
    for (std::string& arg : argv)
      args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ + "/cupsd.out").c_str(),
                                     O_WRONLY | O_CREAT, 0644);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    struct stat st {};
    ready_ = pid_ > 0 && support::WaitUntil([&] { return stat(socket().c_str(), &st) == 0; },
                                            milliseconds(10000));
  }

  TempDir dir_;
  std::string root_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class SpoolerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("/usr/sbin/cupsd") || !Installed("/usr/bin/lp") ||
        !Installed("/usr/sbin/lpadmin")) {
      GTEST_SKIP() << "CUPS is not installed (Debian: cups-daemon, cups-client)";
    }
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root to run its backend as lp";
    spooler_ = std::make_unique<PrivateSpooler>();
    ASSERT_TRUE(spooler_->ready()) << "cupsd did not start";
  }

  std::unique_ptr<PrivateSpooler> spooler_;
};

// The whole report reaches the queue as one job, complete only once the
// program has ended (lp sends its input when it reaches its end); names in
// UTF-8, as a spooler expects.
TEST_F(SpoolerE2eTest, OneJobPerRunAtTheEndInUtf8) {
  const std::string printed = spooler_->Out() + "/printed";
  ASSERT_TRUE(spooler_->AddQueue("velquora", printed));
  TmuxSession tty(ProgramUnderTest(), {{"VELQUORA_PRINTER", "|lp -s -d velquora"},
                                       {"CUPS_SERVER", spooler_->socket()}});
  AnswerDialogWithPrinter(tty, "Jos\xC3\xA9", "Zo\xC3\xAB");
  ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
  // lp may open its job at once, but nothing of it prints before the end.
  const std::string jobs = spooler_->Jobs();
  EXPECT_LE(std::count(jobs.begin(), jobs.end(), '\n'), 1) << jobs;
  EXPECT_EQ(access(printed.c_str(), F_OK), -1);
  tty.TypeLine("n");
  EXPECT_EQ(tty.WaitForExit(), 0);
  ASSERT_TRUE(support::WaitUntil(
      [&] { return !ReadFile(printed).empty() && spooler_->Jobs().empty(); }, milliseconds(20000)));
  const std::string job = ReadFile(printed);
  EXPECT_EQ(job.rfind("Velquora of Jos\xC3\xA9 and Zo\xC3\xAB:\r\n", 0), 0u) << job;
  EXPECT_TRUE(job.ends_with("    Average:   71 %\r\n\r\n\r\n\r\n\r\n")) << job;
}

// A queue that does not exist: the pass looks fine, and the end says what
// lp said.
TEST_F(SpoolerE2eTest, MissingQueueIsToldWithTheSpoolersReason) {
  TempDir dir;
  TmuxSession tty(
      ProgramUnderTest() + " 2>" + dir.File("stderr"),
      {{"VELQUORA_PRINTER", "|lp -s -d nosuchqueue"}, {"CUPS_SERVER", spooler_->socket()}});
  AnswerDialogWithPrinter(tty);
  ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
  tty.TypeLine("n");
  EXPECT_EQ(tty.WaitForExit(), 0);
  const std::string said = ReadFile(dir.File("stderr"));
  EXPECT_TRUE(std::regex_match(said, std::regex("velquora: printer \\|lp -s -d nosuchqueue: exited "
                                                "with status 1(; .*)?: lp: .*does not exist.*\n")))
      << said;
}

// With nothing set and no parallel port, the printer is the spooler's
// default destination, printed to as lp -s prints; without a default there
// either, /dev/lp0 fails as it always did, with the setting to use.
TEST_F(SpoolerE2eTest, UnsetPrinterIsTheSpoolersDefaultWhenThereIsNoLp0) {
  if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/lp0";
  const std::string printed = spooler_->Out() + "/printed";
  ASSERT_TRUE(spooler_->AddQueue("velquora", printed));
  {
    TempDir dir;
    TmuxSession tty(ProgramUnderTest() + " 2>" + dir.File("stderr"),
                    {{"CUPS_SERVER", spooler_->socket()}});
    AnswerDialogWithPrinter(tty);
    ASSERT_TRUE(tty.WaitForRow(23, "Hit any key to return to system"));
    EXPECT_TRUE(std::regex_match(tty.Row(21), std::regex("Device unavailable in line [0-9]+ of "
                                                         "module DRIVER at address [0-9A-F:]{9}")))
        << tty.Row(21);
    EXPECT_EQ(PressKeysUntilExit(tty), 0);
    EXPECT_EQ(ReadFile(dir.File("stderr")),
              "velquora: printer /dev/lp0: No such file or directory (set VELQUORA_PRINTER to a "
              "file or to |lp -s)\n");
  }
  ASSERT_TRUE(spooler_->SetDefault("velquora"));
  TempDir dir;
  TmuxSession tty(ProgramUnderTest() + " 2>" + dir.File("stderr"),
                  {{"CUPS_SERVER", spooler_->socket()}});
  AnswerDialogWithPrinter(tty);
  ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
  tty.TypeLine("n");
  EXPECT_EQ(tty.WaitForExit(), 0);
  ASSERT_TRUE(support::WaitUntil(
      [&] { return !ReadFile(printed).empty() && spooler_->Jobs().empty(); }, milliseconds(20000)));
  const std::string job = ReadFile(printed);
  EXPECT_EQ(
      job.rfind("Velquora of Ann and Bob:\r\nDates of birth are 9/15/43 and 12/31/1999.\r\n", 0),
      0u)
      << job;
  EXPECT_TRUE(job.ends_with("    Average:   71 %\r\n\r\n\r\n\r\n\r\n")) << job;
  EXPECT_EQ(ReadFile(dir.File("stderr")), "");
}

}  // namespace
}  // namespace velquora::e2e

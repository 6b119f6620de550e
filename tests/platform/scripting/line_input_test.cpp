// A command's input files read line by line through the real descriptors:
// files in order, each numbered by itself, standard input through a pipe,
// a line longer than a read cut to one byte past the limit under its own
// number, the last line without its line feed, files that cannot be read
// said and passed over, and no more read once the taker has had enough.
#include "platform/scripting/line_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/captured_output.h"

namespace velquora {
namespace {

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("velquora-line-input-" + std::to_string(getpid()));
    std::filesystem::create_directory(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Every line as "SOURCE:N:SIZE:START" (the source's last part only), the
  // messages on standard error and what the reading returned; at most
  // `most` lines taken.
  struct Read {
    std::vector<std::string> lines;
    std::string errors;
    bool all_read = false;
  };
  Read ReadAll(const std::vector<std::string>& paths, std::size_t longest,
               std::size_t most = SIZE_MAX) {
    const std::vector<std::string_view> files(paths.begin(), paths.end());
    Read read;
    read.errors = support::Captured(STDERR_FILENO, [&] {
      read.all_read = ReadInputLines(files, longest, [&](const InputLine& line) {
        const std::string source = std::filesystem::path(line.source).filename().string();
        read.lines.push_back(source + ":" + std::to_string(line.number) + ":" +
                             std::to_string(line.text.size()) + ":" +
                             std::string(line.text.substr(0, 6)));
        return read.lines.size() < most;
      });
    });
    return read;
  }

  std::filesystem::path folder_;
};

TEST_F(LineInputTest, FilesInOrderEachNumberedByItself) {
  const std::string long_line(3 * 1024 * 1024 + 5, 'x');  // past any one read
  const std::string a = File("a", "Ann\t9/15/43\r\n\nBob\n" + long_line + "\nCy\n");
  const std::string b = File("b", "Di\nEd");  // no line feed at the end
  const std::string missing = (folder_ / "missing").string();
  const Read read = ReadAll({a, missing, b, folder_.string()}, 100);
  EXPECT_EQ(read.lines,
            (std::vector<std::string>{"a:1:12:Ann\t9/", "a:2:0:", "a:3:3:Bob", "a:4:101:xxxxxx",
                                      "a:5:2:Cy", "b:1:2:Di", "b:2:2:Ed"}));
  EXPECT_FALSE(read.all_read);
  EXPECT_EQ(read.errors, "velquora: " + missing +
                             ": No such file or directory\nvelquora: cannot read " +
                             folder_.string() + ": Is a directory\n");
}

// A name too long for the system is refused by it, and said cut.
TEST_F(LineInputTest, AHugeFileNameSaidCut) {
  const std::string huge = folder_.string() + "/" + std::string(5000, 'n');
  const Read read = ReadAll({huge}, 100);
  EXPECT_FALSE(read.all_read);
  EXPECT_EQ(read.errors, "velquora: '" + huge.substr(0, 80) + "...' (" +
                             std::to_string(huge.size()) + " bytes): File name too long\n");
}

// A spreadsheet's "CSV UTF-8" begins with a byte-order mark, which is no
// part of the first line's first field; elsewhere it is text as any other.
TEST_F(LineInputTest, AByteOrderMarkBeginningAnInputDropped) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string a = File("a", bom + "Ann\n" + bom + "Bob\n");
  const std::string b = File("b", bom);
  const std::string c = File("c", "\xEF\xBB" + std::string(200, 'x'));  // a mark cut short
  const Read read = ReadAll({a, b, c}, 100);
  EXPECT_EQ(read.lines, (std::vector<std::string>{"a:1:3:Ann", "a:2:6:" + bom + "Bob",
                                                  "b:1:0:", "c:1:101:\xEF\xBBxxxx"}));
}

TEST_F(LineInputTest, StandardInputThroughAPipeAndAnEarlyStop) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Written in small pieces, as a slow writer would: a line spans reads.
  std::thread writer([fd = fds[1]] {
    for (const std::string piece : {"An", "n\t1/1/50\nB", "ob\t2/2/60\n", "Cy"}) {
      ASSERT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      usleep(2000);
    }
    close(fd);
  });
  const int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  const std::string b = File("b", "Di\nEd\n");
  const Read read = ReadAll({"-", b}, 100);
  writer.join();
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(read.lines, (std::vector<std::string>{":1:10:Ann\t1/", ":2:10:Bob\t2/", ":3:2:Cy",
                                                  "b:1:2:Di", "b:2:2:Ed"}));
  EXPECT_TRUE(read.all_read);
  EXPECT_EQ(read.errors, "");
  // Enough after the second line: nothing more is read, so the missing
  // file after it is never opened.
  const Read stopped = ReadAll({b, b, (folder_ / "missing").string()}, 100, 3);
  EXPECT_EQ(stopped.lines, (std::vector<std::string>{"b:1:2:Di", "b:2:2:Ed", "b:1:2:Di"}));
  EXPECT_TRUE(stopped.all_read);
  EXPECT_EQ(stopped.errors, "");
}

}  // namespace
}  // namespace velquora

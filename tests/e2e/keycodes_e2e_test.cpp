// The developer's key codes tool on a real terminal: each press shows the
// bytes the terminal sent and the key the program decodes from them, and
// Ctrl+C twice ends it with the terminal as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace velquora::e2e {
namespace {

// The last two rows written, the bytes row and the key row of one press.
bool LastPressShows(const std::vector<std::string>& rows, const std::string& bytes,
                    const std::string& key) {
  std::size_t last = rows.size();
  while (last > 0 && rows[last - 1].empty())
    --last;
  return last >= 2 && rows[last - 2] == bytes && rows[last - 1] == key;
}

TEST(KeycodesE2eTest, ShowsEachPressAndEndsOnCtrlCTwice) {
  TmuxSession tty(VELQUORA_KEYCODES);
  ASSERT_TRUE(tty.WaitForText("Ctrl+C twice in a row ends."));
  struct Case {
    const char* key_name;  // as tmux send-keys names it
    std::string bytes;
    std::string key;
  };
  const Case cases[] = {
      // Keypad-transmit mode is on, as in the program: SS3, not CSI.
      {"Up", "bytes 1b 4f 41   ^[OA", "  key Special(0,72)   PollKey 00 48"},
      {"x", "bytes 78   x", "  key Char(120)   PollKey 78"},
      // Alone, it is decided once the quiet time has passed.
      {"Escape", "bytes 1b   ^[", "  key Char(27)   PollKey 1b"},
      {"C-Left", "bytes 1b 5b 31 3b 35 44   ^[[1;5D", "  key Special(0,115)   PollKey 00 73"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_name);
    tty.Keys({c.key_name});
    ASSERT_TRUE(tty.WaitFor([&](const std::vector<std::string>& rows) {
      return LastPressShows(rows, c.bytes, c.key);
    }));
  }
  tty.Keys({"C-c"});
  ASSERT_TRUE(tty.WaitForText("(Ctrl+C again ends)"));
  tty.Keys({"C-c"});
  EXPECT_EQ(tty.WaitForExit(), 0);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  EXPECT_TRUE(tty.Cursor().visible);
}

}  // namespace
}  // namespace velquora::e2e

/*
 * Checks ParseProcStat on fixed stat lines, good and malformed, then ReadProcStat on the live test
 * process, with getppid and getpgrp as the reference.
 */
#include "platform/proc_stat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace velquora {
namespace {

TEST(ProcStatTest, ParsesTheFieldsAfterTheCommandName) {
  struct Case {
    const char* name;
    std::string line;
    // Empty when the line must be refused as a whole, with no partly filled result.
    std::optional<ProcStat> stat;
  };
  // Fields 9 (flags) on: utime 17 and stime 4 are fields 14 and 15.
  const std::string tail = " 4194560 210 0 0 0 17 4 20 0 1 0 123 456 7890\n";
  // The ticks expected are 17 + 4 = 21. In the second line the name is "a) b (c)", so it ends at
  // the last parenthesis; stopping at the first would take 'b' for the state.
  const Case cases[] = {
      {"plain", "4242 (sh) S 1 4242 4242 34816 -1" + tail,
       ProcStat{.state = 'S', .parent = 1, .group = 4242, .cpu_ticks = 21}},
      {"blanks and parentheses in the name", "77 (a) b (c)) Z 76 70 70 0 -1" + tail,
       ProcStat{.state = 'Z', .parent = 76, .group = 70, .cpu_ticks = 21}},
      {"no command name", "77 S 1 1 1 0 -1" + tail, std::nullopt},
      {"cut short before stime", "77 (x) R 1 1 1 0 -1 0 0 0 0 0 5", std::nullopt},
      {"not a number", "77 (x) R one 1 1 0 -1" + tail, std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ProcStat> stat = ParseProcStat(c.line);
    // Fatal on a mismatch, so both sides hold a value once the next line is passed.
    ASSERT_EQ(stat.has_value(), c.stat.has_value());
    if (!stat) continue;
    EXPECT_EQ(stat->state, c.stat->state);
    EXPECT_EQ(stat->parent, c.stat->parent);
    EXPECT_EQ(stat->group, c.stat->group);
    EXPECT_EQ(stat->cpu_ticks, c.stat->cpu_ticks);
  }
}

TEST(ProcStatTest, ReadsThisProcess) {
  const std::optional<ProcStat> stat = ReadProcStat(getpid());
  ASSERT_TRUE(stat.has_value());
  EXPECT_EQ(stat->parent, getppid());
  EXPECT_EQ(stat->group, getpgrp());
  EXPECT_TRUE(stat->running());
}

}  // namespace
}  // namespace velquora

// What the program says on standard error never acts on the terminal that
// shows it: names, dates and options given with escape sequences, raw
// control bytes, DEL, C1 controls and invalid UTF-8 come back escaped in the
// refusals of compare, --batch, chart and the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/tmux_session.h"

namespace velquora::e2e {
namespace {

using namespace std::string_view_literals;

// What the binary writes on standard error for `args`, with `input` on its
// standard input.
std::string StandardError(const std::vector<std::string>& args, std::string_view input = {}) {
  TempDir dir;
  const std::string input_file = dir.File("input");
  std::ofstream(input_file, std::ios::binary) << input;
  std::vector<std::string> argv = {"sh", "-c",
                                   "in=$1; shift; exec \"$0\" \"$@\" <\"$in\" 2>&1 >/dev/null",
                                   ProgramUnderTest(), input_file};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv).output;
}

// The bytes a terminal could obey: anything below 0x20 but tab and line
// feed, DEL, and the C1 controls in UTF-8; and the invisible characters.
std::string Unsafe(std::string_view text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F || c1)
      found += "byte " + std::to_string(byte) + " at " + std::to_string(i) + "; ";
  }
  // Characters that show nothing, or break the line where none is seen.
  for (const std::string_view invisible :
       {"\u00ad", "\u200b", "\u200c", "\u200d", "\u2028", "\u2029", "\ufeff"}) {
    if (text.find(invisible) != std::string_view::npos) found += "an invisible character; ";
  }
  return found;
}

TEST(MessagesE2eTest, RefusalsShowHostileTextEscaped) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string_view input;
    const char* expected;  // a line of standard error
  };
  const Case cases[] = {
      {"compare, OSC title in a date",
       {"compare", "Ann", "\x1b]2;X\x1b\\", "Bob", "1/1/1960"},
       {},
       "velquora: date of birth 1 '\\033]2;X\\033\\\\': '\\033' is neither a digit nor a date "
       "separator (/ or -)\n"},
      {"compare, an escape typed out, not the byte",
       {"compare", "Ann", "\\033]2;X", "Bob", "1/1/1960"},
       {},
       "velquora: date of birth 1 '\\\\033]2;X': '\\\\' is neither a digit nor a date "
       "separator (/ or -)\n"},
      {"compare, invisible format characters in a name",
       {"compare",
        "\xef\xbb\xbf"
        "A\u200bn\u2028n\u00ad\u2603",
        "1/1/1950", "Bob", "1/1/1960"},
       {},
       "velquora: name 1 '\\xef\\xbb\\xbfA\\xe2\\x80\\x8bn\\xe2\\x80\\xa8n\\xc2\\xad\u2603': code "
       "page 437 has no '\\xef\\xbb\\xbf' (U+FEFF)\n"},
      {"compare, raw control bytes in a date",
       {"compare", "Ann", "1/1/1950", "Bob", "1/1/19\x01\x08\r"},
       {},
       "velquora: date of birth 2 '1/1/19\\001\\b\\r': '\\001' is neither a digit nor a date "
       "separator (/ or -)\n"},
      {"compare, DEL and invalid UTF-8 in a name",
       {"compare", "\xff\x7f", "1/1/1950", "Bob", "1/1/1960"},
       {},
       "velquora: name 1 '\\xff\\x7f': not valid UTF-8\n"},
      {"compare, an option with CSI",
       {"compare", "--bogus\x1b[2J"},
       {},
       "velquora: compare: unrecognized option '--bogus\\033[2J'\n"},
      {"the program, an option with a C1 CSI",
       {"--x\xc2\x9b"
        "2J"},
       {},
       "velquora: unrecognized option '--x\\xc2\\x9b2J'\n"},
      {"chart, --from with a colour",
       {"chart", "--from", "\x1b[31m", "Ann", "1/1/1950"},
       {},
       "velquora: --from date '\\033[31m': '\\033' is neither a digit nor a date separator (/ or "
       "-)\n"},
      {"batch, a clear screen in a date",
       {"compare", "--batch"},
       "A\t\x1b[2J\tB\t1/1/1960\n",
       "velquora: line 1: date of birth 1 '\\033[2J': too short for a date: 4 characters, at least "
       "5 (mm/dd/yy)\n"},
      {"batch, DEL, an invalid byte, an arrow and a bell",
       {"compare", "--batch"},
       "A\t1/1/1950\tB\t1/1/\x7f\n\xff\t1/1/1950\tB\t1/1/1960\n"
       "\xe2\x86\x90]2;X\t1/1/50\tB\t\a\n"sv,
       "velquora: line 1: date of birth 2 '1/1/\\x7f': '\\x7f' is neither a digit nor a date "
       "separator (/ or -)\n"
       "velquora: line 2: name 1 '\\xff': not valid UTF-8\n"
       "velquora: line 3: date of birth 2 '\\a': too short for a date: 1 character, at least 5 "
       "(mm/dd/yy)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = StandardError(c.args, c.input);
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    EXPECT_EQ(Unsafe(said), "") << said;
  }
}

}  // namespace
}  // namespace velquora::e2e

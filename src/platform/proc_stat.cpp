#include "platform/proc_stat.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>

namespace velquora {
namespace {

// Fields 3 (state) to 15 (stime) of the line, counted as proc(5) does.
constexpr std::size_t kFirstField = 3;
constexpr std::size_t kLastField = 15;
using Fields = std::array<std::string_view, kLastField - kFirstField + 1>;

// Splits off the fields after the command name, which may itself hold
// blanks and parentheses: they follow the last ')'.
std::optional<Fields> SplitFields(std::string_view line) {
  // For "7 (a) b) S 1 7" the rest is " S 1 7"; the first ')' would make "b)" the state.
  const std::size_t close = line.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(close + 1);
  Fields fields;
  // Fewer than 13 fields refuse the line; later ones are ignored.
  for (std::string_view& field : fields) {
    const std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    // Views into the caller's line, which must outlive them.
    field = rest.substr(0, rest.find_first_of(" \n"));
    rest.remove_prefix(field.size());
  }
  return fields;
}

template <typename Number>
bool Parse(std::string_view field, Number& value) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be digits that fit: "12x" is refused.
  return error == std::errc{} && end == field.data() + field.size();
}

std::string_view Field(const Fields& fields, std::size_t number) {
  // Field 14 is at index 11; numbers outside 3 to 15 are not checked.
  return fields[number - kFirstField];
}

}  // namespace

std::optional<ProcStat> ParseProcStat(std::string_view line) {
  const std::optional<Fields> fields = SplitFields(line);
  if (!fields) return std::nullopt;
  ProcStat stat;
  // front() needs a non-empty field: SplitFields starts each on a non-blank.
  stat.state = Field(*fields, 3).front();
  std::uint64_t utime = 0;
  std::uint64_t stime = 0;
  if (!Parse(Field(*fields, 4), stat.parent) || !Parse(Field(*fields, 5), stat.group) ||
      !Parse(Field(*fields, 14), utime) || !Parse(Field(*fields, 15), stime)) {
    return std::nullopt;
  }
  stat.cpu_ticks = utime + stime;
  return stat;
}

// One read: the kernel makes the whole line at once, and it is far shorter
// than the buffer (52 numbers and a name of at most 64 bytes). A plain read,
// not a file stream: the stream's code and its dozen and a half symbols of
// the C++ runtime would be bound at every start for this alone.
std::optional<ProcStat> ReadProcStat(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<char, 4096> buffer;
  ssize_t n = 0;
  do {
    n = read(fd, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return std::nullopt;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(n));
  return ParseProcStat(text.substr(0, text.find('\n')));
}

}  // namespace velquora

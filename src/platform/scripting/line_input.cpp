#include "platform/scripting/line_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/shown_text.h"
#include "platform/error_text.h"
#include "platform/script_output.h"

namespace velquora {
namespace {

// Input is read in pieces of this size.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
// UTF-8's byte-order mark, which a spreadsheet's "CSV UTF-8" begins with.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class SourceEnd { kEnd, kStopped, kFailed };

// The lines of one input, numbered from 1, handed over as they complete, a
// byte-order mark that begins the first dropped; a line that runs on past a
// read is gathered in `carried`, never more than `longest` + 1 bytes of it.
class SourceLines {
 public:
  SourceLines(std::string_view source, std::size_t longest,
              const std::function<bool(const InputLine&)>& take)
      : source_(source), longest_(longest), take_(take) {}

  // The lines that `bytes` completes, and the start of the next; false once
  // `take` has said no more.
  bool Add(std::string_view bytes) {
    for (;;) {
      const void* end = std::memchr(bytes.data(), '\n', bytes.size());
      if (end == nullptr) {
        Carry(bytes);
        return true;
      }
      const auto size = static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data());
      if (!Complete(bytes.substr(0, size))) return false;
      bytes.remove_prefix(size + 1);
    }
  }
  // The last line, when the input ended without its line feed.
  bool Finish() { return carried_.empty() || Complete({}); }

 private:
  void Carry(std::string_view bytes) {
    const std::size_t room = longest_ + 1 - std::min(carried_.size(), longest_ + 1);
    carried_.append(bytes.substr(0, room));
  }
  bool Complete(std::string_view rest) {
    std::string_view text = rest.substr(0, longest_ + 1);
    if (!carried_.empty()) {
      Carry(rest);
      text = carried_;
    }
    if (number_ == 0 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const bool more = take_(InputLine{source_, ++number_, text});
    carried_.clear();
    return more;
  }

  std::string_view source_;
  std::size_t longest_;
  const std::function<bool(const InputLine&)>& take_;
  std::string carried_;
  std::size_t number_ = 0;
};

// One input to its end, or until `take` says no more; `name` says which in
// a read error.
SourceEnd ReadSource(int fd, std::string_view source, std::string_view name, std::size_t longest,
                     const std::function<bool(const InputLine&)>& take) {
  SourceLines lines(source, longest, take);
  std::string piece(kReadPiece, '\0');
  for (;;) {
    const ssize_t got = ReadSome(fd, piece.data(), piece.size());
    if (got < 0) {
      const int error = errno;
      ReportRefusal("cannot read " + MessageFileName(name) + ": " + ErrorText(error));
      return SourceEnd::kFailed;
    }
    if (got == 0) return lines.Finish() ? SourceEnd::kEnd : SourceEnd::kStopped;
    if (!lines.Add({piece.data(), static_cast<std::size_t>(got)})) return SourceEnd::kStopped;
  }
}

}  // namespace

bool ReadInputLines(const std::vector<std::string_view>& files, std::size_t longest,
                    const std::function<bool(const InputLine&)>& take) {
  static constexpr std::string_view kStandardInput = "-";
  const std::vector<std::string_view> sources =
      files.empty() ? std::vector<std::string_view>{kStandardInput} : files;
  bool all_read = true;
  for (const std::string_view file : sources) {
    SourceEnd end = SourceEnd::kEnd;
    if (file == kStandardInput) {
      end = ReadSource(STDIN_FILENO, {}, "standard input", longest, take);
    } else {
      // A file that cannot be read is said and passed over, as cat does.
      const int fd = open(std::string(file).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        const int error = errno;
        ReportRefusal(MessageFileName(file) + ": " + ErrorText(error));
        all_read = false;
        continue;
      }
      end = ReadSource(fd, file, file, longest, take);
      close(fd);
    }
    if (end == SourceEnd::kFailed) all_read = false;
    if (end == SourceEnd::kStopped) break;
  }
  return all_read;
}

}  // namespace velquora

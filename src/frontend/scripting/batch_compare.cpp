#include "frontend/scripting/batch_compare.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "common/byte_block.h"
#include "frontend/scripting/record_line.h"

namespace velquora {
namespace {

constexpr std::size_t kPeople = 2;
constexpr std::size_t kFields = 2 * kPeople;
// Results are written into a buffer of this size and appended from there
// when it is nearly full, a piece at a time rather than a line at a time.
constexpr std::size_t kResultBytes = std::size_t{64} * 1024;
// The longest line whose tabs are found a block at a time, a bit each.
constexpr std::size_t kMostBlockedLine = 64;

// The line feeds, dividers and double quotes of the 64 bytes at `at`, all
// readable, as the bits of masks: where a line ends and its fields do,
// without a branch on where they stand.
struct LineBits {
  std::uint64_t line_feeds = 0;
  std::uint64_t dividers = 0;
  std::uint64_t quotes = 0;
};

// The blocks of the 64 bytes, each at `at` plus its offset, but none past
// `last_block` (a block loaded twice gives the same bits twice).
// Quotes only for CSV, whose fields may be quoted.
template <bool kCsv>
LineBits BitsOfLine(const char* at, std::size_t last_block = kMostBlockedLine) {
  LineBits bits;
  for (std::size_t offset = 0; offset < kMostBlockedLine; offset += kBlockBytes) {
    const std::size_t from = std::min(offset, last_block);
    const ByteBlock block = ByteBlock::Load(at + from);
    bits.line_feeds |= std::uint64_t{block.Equal('\n')} << from;
    bits.dividers |= std::uint64_t{block.Equal(kCsv ? ',' : '\t')} << from;
    if (kCsv) bits.quotes |= std::uint64_t{block.Equal('"')} << from;
  }
  return bits;
}

// The bits of the first `size` bytes, `size` up to 64.
constexpr std::uint64_t Below(std::size_t size) {
  return size >= kMostBlockedLine ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
}

// A field of a short CSV line, from byte `start`, whose quotes are the bits
// of `quotes` in its span: as it stands when it has none; unquoted when it
// is quoted as a whole (a quote first and last, those between it in
// pairs), as SplitCsv unquotes it, into `copy` (padded) where a pair must
// become one quote. False for any other field, which SplitCsv reads.
bool UnquoteWholeField(std::size_t start, std::uint64_t quotes, std::string_view& field,
                       std::string& copy) {
  const std::uint64_t own = quotes & Below(start + field.size()) & ~Below(start);
  if (own == 0) return true;
  if (field.size() < 2) return false;
  const std::uint64_t ends = std::uint64_t{1} << start | std::uint64_t{1}
                                                             << (start + field.size() - 1);
  if ((own & ends) != ends) return false;
  // The second quote of each pair between, counted from the first byte
  // within the quotes.
  std::uint64_t seconds = 0;
  for (std::uint64_t rest = own & ~ends; rest != 0;) {
    const int at = std::countr_zero(rest);
    if ((rest >> (at + 1) & 1) == 0) return false;                  // a quote without its pair
    seconds |= std::uint64_t{1} << (at - static_cast<int>(start));  // at + 1 less the first
    rest &= ~(std::uint64_t{3} << at);
  }
  const std::string_view quoted = field.substr(1, field.size() - 2);
  if (seconds == 0) {
    field = quoted;
    return true;
  }
  // The runs between the second quotes copied a block at a time (the line
  // is padded), into room for the field, a block to spare for the last
  // copy and its padding, as the lines it stands for have.
  copy.resize(quoted.size() + 2 * kBlockBytes);
  char* out = copy.data();
  for (std::size_t from = 0;;) {
    const std::size_t to =
        seconds != 0 ? static_cast<std::size_t>(std::countr_zero(seconds)) : quoted.size();
    for (std::size_t k = from; k < to; k += kBlockBytes)
      std::memcpy(out + (k - from), quoted.data() + k, kBlockBytes);
    out += to - from;
    if (seconds == 0) break;
    from = to + 1;
    seconds &= seconds - 1;
  }
  field = std::string_view(copy.data(), static_cast<std::size_t>(out - copy.data()));
  return true;
}

// The fields of a pair's line, as a refusal names them.
constexpr std::string_view kPairFields[kFields] = {"NAME1", "DATE1", "NAME2", "DATE2"};

// A date's numbers as typed, as the checker gives them.
TypedDate TypedOf(const WholeCountedDate& date) {
  return {static_cast<float>(date.month), static_cast<float>(date.day),
          static_cast<float>(date.typed_year)};
}

}  // namespace

void AppendBatchResult(std::string& out, BatchFormat format, const ComparedPair& pair) {
  switch (format) {
    case BatchFormat::kJsonLines: AppendPairJson(out, pair); break;
    case BatchFormat::kCsv: AppendPairCsv(out, pair); break;
    case BatchFormat::kTabSeparated: AppendPairTabSeparated(out, pair); break;
  }
  out += '\n';
}

bool PassedOver(std::string_view line, bool csv_input) {
  // Too long to be read, it is refused whatever it begins with.
  if (line.size() > BatchCompare::kMaxLineBytes) return false;
  return !RecordOfLine(line, {kPeople, csv_input});
}

// The commas of the one header text are turned into tabs for tab-separated output, so no column
// name may contain a comma.
std::string BatchHeader(BatchFormat format) {
  if (format == BatchFormat::kJsonLines) return {};
  std::string header = "name1,name2,physical,emotional,intellectual,average\n";
  if (format == BatchFormat::kTabSeparated) std::replace(header.begin(), header.end(), ',', '\t');
  return header;
}

void AppendChunkErrors(std::string& errors, std::string_view source, std::size_t lines_before,
                       std::span<const SkippedLine> skipped, const ChunkNotes& chunk_notes,
                       BatchNotes& notes) {
  std::vector<std::size_t> starts;
  starts.reserve(skipped.size() + 1);
  for (const SkippedLine& line : skipped) {
    starts.push_back(errors.size());
    AppendSkippedLine(errors, source, lines_before + line.line, line.why);
  }
  starts.push_back(errors.size());
  notes.Place(chunk_notes, source, lines_before, starts, errors);
}

void BatchCompare::Line(std::string_view line, std::string& out, std::string& errors) {
  std::vector<SkippedLine> skipped;
  ++line_number_;
  ComparePaddedCopy(line, out, skipped);
  Flush(out);
  Report(skipped, errors);
}

void BatchCompare::ComparePaddedCopy(std::string_view line, std::string& out,
                                     std::vector<SkippedLine>& skipped) {
  padded_.assign(line);
  padded_.append(kBlockBytes, '\0');
  CompareLine(std::string_view(padded_.data(), line.size()), out, skipped);
}

void BatchCompare::CompareLine(std::string_view line, std::string& out,
                               std::vector<SkippedLine>& skipped) {
  if (line.size() <= kMostBlockedLine) {
    // The padding after the line holds each block up to the one its last
    // byte is in.
    const std::size_t last_block = line.empty() ? 0 : (line.size() - 1) & ~(kBlockBytes - 1);
    const LineBits bits = csv_input_ ? BitsOfLine<true>(line.data(), last_block)
                                     : BitsOfLine<false>(line.data(), last_block);
    return CompareShortLine(line, bits.dividers & Below(line.size()),
                            bits.quotes & Below(line.size()), out, skipped);
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || IsCommentLine(line, {kPeople, csv_input_})) return;
  if (csv_input_) return CompareCsv(line, out, skipped);
  std::array<std::string_view, kFields> fields;
  std::size_t count = 0;
  const char* const end = line.data() + line.size();
  for (const char* at = line.data();; ++count) {
    const auto* tab =
        static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(end - at)));
    const char* field_end = tab != nullptr ? tab : end;
    if (count < kFields) fields[count] = {at, static_cast<std::size_t>(field_end - at)};
    if (tab == nullptr) break;
    at = tab + 1;
  }
  if (++count != kFields) return SkipTabFieldCount(line, count, out, skipped);
  ComparePairOf({fields[0], fields[1], fields[2], fields[3]}, out, skipped);
}

void BatchCompare::CompareShortLine(std::string_view line, std::uint64_t dividers,
                                    std::uint64_t quotes, std::string& out,
                                    std::vector<SkippedLine>& skipped) {
  // A carriage return ending the line is not part of its last field; no
  // divider or quote is at its place.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || IsCommentLine(line, {kPeople, csv_input_})) return;
  if (csv_input_ && quotes != 0)
    return CompareQuotedShortLine(line, dividers, quotes, out, skipped);
  const std::uint64_t after_first = dividers & (dividers - 1);
  const std::uint64_t after_second = after_first & (after_first - 1);
  const std::uint64_t after_third = after_second & (after_second - 1);
  if (after_second == 0 || after_third != 0) {
    const std::size_t fields = static_cast<std::size_t>(std::popcount(dividers)) + 1;
    if (csv_input_) return Skip(FieldCountError(fields, kPairFields, true), out, skipped);
    return SkipTabFieldCount(line, fields, out, skipped);
  }
  const auto first = static_cast<std::size_t>(std::countr_zero(dividers));
  const auto second = static_cast<std::size_t>(std::countr_zero(after_first));
  const auto third = static_cast<std::size_t>(std::countr_zero(after_second));
  ComparePairOf({line.substr(0, first), line.substr(first + 1, second - first - 1),
                 line.substr(second + 1, third - second - 1), line.substr(third + 1)},
                out, skipped);
}

void BatchCompare::CompareQuotedShortLine(std::string_view line, std::uint64_t commas,
                                          std::uint64_t quotes, std::string& out,
                                          std::vector<SkippedLine>& skipped) {
  // Each bit the parity of the quotes up to it, set within quoted fields:
  // the commas that divide fields are the others.
  std::uint64_t within = quotes;
  for (unsigned shift = 1; shift < kMostBlockedLine; shift *= 2)
    within ^= within << shift;
  const std::uint64_t dividers = commas & ~within;
  const std::uint64_t after_first = dividers & (dividers - 1);
  const std::uint64_t after_second = after_first & (after_first - 1);
  const std::uint64_t after_third = after_second & (after_second - 1);
  // Another count, or a field not quoted as a whole, is read field by field,
  // which says what is wrong.
  if (after_second == 0 || after_third != 0) return CompareCsv(line, out, skipped);
  const std::size_t starts[kFields] = {
      0, static_cast<std::size_t>(std::countr_zero(dividers)) + 1,
      static_cast<std::size_t>(std::countr_zero(after_first)) + 1,
      static_cast<std::size_t>(std::countr_zero(after_second)) + 1};
  std::array<std::string_view, kFields> fields;
  for (std::size_t k = 0; k < kFields; ++k) {
    const std::size_t end = k + 1 < kFields ? starts[k + 1] - 1 : line.size();
    fields[k] = line.substr(starts[k], end - starts[k]);
    if (!UnquoteWholeField(starts[k], quotes, fields[k], unquoted_[k])) {
      return CompareCsv(line, out, skipped);
    }
  }
  ComparePairOf({fields[0], fields[1], fields[2], fields[3]}, out, skipped);
}

void BatchCompare::CompareCsv(std::string_view line, std::string& out,
                              std::vector<SkippedLine>& skipped) {
  std::array<std::string_view, kFields> fields;
  const Result<std::size_t> count = SplitCsvFields(line, fields, unquoted_);
  if (!count) return Skip(count.refusal().text, out, skipped);
  if (*count != kFields) return Skip(FieldCountError(*count, kPairFields, true), out, skipped);
  ComparePairOf({fields[0], fields[1], fields[2], fields[3]}, out, skipped);
}

void BatchCompare::ComparePairOf(const PairInput& input, std::string& out,
                                 std::vector<SkippedLine>& skipped) {
  // Most pairs take the short way in whole numbers; any other is compared
  // the general way, which gives the same figures or says why not.
  if (const std::optional<WholePair> common = CompareCommonPair(input)) {
    // Most pairs need no note: a year in full and a day every month has,
    // told apart here, inline, as NoteKindsOf tells them.
    const WholeCountedDate& first = common->dates[0];
    const WholeCountedDate& second = common->dates[1];
    if (first.typed_year < 100 || first.day > 28 || second.typed_year < 100 || second.day > 28)
      NoteDates(input, {TypedOf(first), TypedOf(second)}, skipped.size(), out);
    return Write(*common, out);
  }
  const Result<ComparedPair> pair = ComparePair(input);
  if (!pair) return Skip(pair.refusal().text, out, skipped);
  if (NoteKindsOf(pair->dates[0].numbers) != 0 || NoteKindsOf(pair->dates[1].numbers) != 0)
    NoteDates(input, {pair->dates[0].numbers, pair->dates[1].numbers}, skipped.size(), out);
  Write(WholePairOf(*pair), out);
}

void BatchCompare::SkipTabFieldCount(std::string_view line, std::size_t fields, std::string& out,
                                     std::vector<SkippedLine>& skipped) {
  Skip(FieldCountError(fields, kPairFields, false), out, skipped);
  // Commas and no tab: most likely CSV, read without --csv.
  if (fields == 1 && !notes_.comma_hint_skip && line.find(',') != std::string_view::npos)
    notes_.comma_hint_skip = skipped.size() - 1;
}

void BatchCompare::NoteDates(const PairInput& input, const std::array<TypedDate, 2>& typed,
                             std::size_t skipped_before, const std::string& out) {
  for (std::size_t k = 0; k < typed.size(); ++k) {
    const DateNoteKinds kinds = NoteKindsOf(typed[k]);
    if (kinds == 0) continue;
    const DateNoteKinds first = notes_.Count(kinds);
    if (first == 0) continue;
    notes_.firsts.push_back({skipped_before, out.size() + results_used_, line_number_,
                             k == 0 ? "date of birth 1" : "date of birth 2",
                             std::string(k == 0 ? input.date1 : input.date2), typed[k], first});
  }
}

void BatchCompare::Write(const WholePair& pair, std::string& out) {
  if (results_.size() - results_used_ < kMostPairLineBytes + 1) {
    Flush(out);
    results_.resize(kResultBytes);
  }
  char* const start = results_.data() + results_used_;
  char* const end = WriteResult(start, pair);
  *end = '\n';
  results_used_ += static_cast<std::size_t>(end + 1 - start);
}

char* BatchCompare::WriteResult(char* out, const WholePair& pair) const {
  switch (format_) {
    case BatchFormat::kJsonLines: return WritePairJson(out, pair);
    case BatchFormat::kCsv: return WritePairCsv(out, pair);
    case BatchFormat::kTabSeparated: break;
  }
  return WritePairTabSeparated(out, pair);
}

void BatchCompare::Flush(std::string& out) {
  out.append(results_.data(), results_used_);
  results_used_ = 0;
}

void BatchCompare::Lines(std::string_view lines, std::string& out, std::string& errors) {
  std::vector<SkippedLine> skipped;
  Lines(lines, out, skipped);
  Report(skipped, errors);
}

void BatchCompare::Lines(std::string_view lines, std::string& out,
                         std::vector<SkippedLine>& skipped) {
  // Room for a result line a pair, most of it at once.
  out.reserve(out.size() + lines.size() + lines.size() / 2);
  const char* const end = lines.data() + lines.size();
  for (const char* at = lines.data(); at < end;) {
    // Most lines are short: the next 64 bytes, with a block to spare after
    // them for the line's padding, give where the line ends and its fields.
    if (static_cast<std::size_t>(end - at) >= kMostBlockedLine + kBlockBytes) {
      const LineBits bits = csv_input_ ? BitsOfLine<true>(at) : BitsOfLine<false>(at);
      if (bits.line_feeds != 0) {
        const auto size = static_cast<std::size_t>(std::countr_zero(bits.line_feeds));
        ++line_number_;
        CompareShortLine(std::string_view(at, size), bits.dividers & Below(size),
                         bits.quotes & Below(size), out, skipped);
        at += size + 1;
        continue;
      }
    }
    const auto* line_end =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (line_end == nullptr) break;
    const std::string_view line(at, static_cast<std::size_t>(line_end - at));
    ++line_number_;
    if (line.size() > kMaxLineBytes) {
      Skip(OverlongLineError(kMaxLineBytes), out, skipped);
    } else if (line_end + kBlockBytes <= end) {
      CompareLine(line, out, skipped);
    } else {
      // The last lines, too near the end to be padded by the lines after.
      ComparePaddedCopy(line, out, skipped);
    }
    at = line_end + 1;
  }
  Flush(out);
}

void BatchCompare::Skip(std::string_view why, const std::string& out,
                        std::vector<SkippedLine>& skipped) {
  ++skipped_;
  skipped.push_back({line_number_, out.size() + results_used_, std::string(why)});
}

void BatchCompare::Report(const std::vector<SkippedLine>& skipped, std::string& errors) const {
  for (const SkippedLine& line : skipped)
    AppendSkippedLine(errors, source_, line.line, line.why);
}

}  // namespace velquora

#include "frontend/scripting/group_people.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/real.h"
#include "compat/cycles.h"
#include "frontend/scripting/batch_compare.h"
#include "frontend/scripting/date_notes.h"
#include "frontend/scripting/record_line.h"

namespace velquora {
namespace {

// Each block holds many people; one line's texts always fit one.
constexpr std::size_t kTextBlockBytes = std::size_t{1} << 20;
// A person's texts: their two sizes, then the name and the date.
constexpr std::size_t kSizeBytes = 2 * sizeof(std::uint16_t);
static_assert(BatchCompare::kMaxLineBytes + kSizeBytes < kTextBlockBytes);
static_assert(BatchCompare::kMaxLineBytes <= UINT16_MAX);

constexpr std::string_view kPersonFields[] = {"NAME", "DATE"};

}  // namespace

std::int32_t GroupDayOf(const CountedDate& date) {
  // The calendar counts whole days below 2^24, which a gap's remainder takes
  // as they are; any other count is the calendar's fault, which ends the
  // command as an internal error.
  const std::optional<std::int64_t> day = WholeIn(date.day_number, 0, kLargestWholeGap);
  if (!day) throw std::logic_error("the calendar gave a day count that is no whole day");
  return static_cast<std::int32_t>(*day);
}

bool GroupPeople::IsHeader(const InputLine& line) {
  const bool same_input =
      header_line_ != 0 && line.source == header_source_ && line.number > header_line_;
  if (!header_ || same_input) return false;
  header_source_ = line.source;
  header_line_ = line.number;
  return true;
}

MaybeRefusal GroupPeople::Take(const InputLine& line) {
  auto refuse = [&line](std::string_view why) {
    std::string text;
    AppendSkippedLine(text, line.source, line.number, why);
    text.pop_back();  // its line end: a refusal is one line without one
    return Refusal{std::move(text)};
  };
  if (line.text.size() > BatchCompare::kMaxLineBytes) {
    if (IsHeader(line)) return std::nullopt;
    return refuse(OverlongLineError(BatchCompare::kMaxLineBytes));
  }
  const std::optional<std::string_view> record = RecordOfLine(line.text, {1, csv_});
  if (!record || IsHeader(line)) return std::nullopt;
  std::array<std::string_view, 2> fields;
  std::size_t count = 0;
  std::array<std::string, 2> unquoted;
  if (csv_) {
    const Result<std::size_t> split = SplitCsvFields(*record, fields, unquoted);
    if (!split) return refuse(split.refusal().text);
    count = *split;
  } else {
    count = SplitTabFields(*record, fields);
  }
  if (count != fields.size()) {
    std::string why = FieldCountError(count, kPersonFields, csv_);
    // A CSV file read without --csv: said once, at the first such line.
    if (count == 1 && !comma_hinted_ && record->find(',') != std::string_view::npos) {
      comma_hinted_ = true;
      why += kCommaHint;
    }
    return refuse(why);
  }
  if (MaybeRefusal why = Keep(line, fields[0], fields[1])) return refuse(why->text);
  return std::nullopt;
}

MaybeRefusal GroupPeople::Keep(const InputLine& line, std::string_view name,
                               std::string_view date) {
  const Result<PairSide> side = ReadPairSide(name, date);
  if (!side) return side.refusal();
  const TypedDate& typed = side->counted.numbers;
  if (const DateNoteKinds kinds = NoteKindsOf(typed); kinds != 0) {
    // A line is a chunk of its own: the run says each kind's first.
    ChunkNotes chunk;
    chunk.Count(kinds);
    chunk.firsts.push_back({0, 0, line.number, "date of birth", std::string(date), typed, kinds});
    const std::size_t start[] = {notes_.size()};
    run_notes_.Place(chunk, line.source, 0, start, notes_);
  }
  const std::size_t size = kSizeBytes + name.size() + date.size();
  if (blocks_.empty() || block_used_ + size > kTextBlockBytes) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlockBytes));
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  const std::uint16_t sizes[] = {static_cast<std::uint16_t>(name.size()),
                                 static_cast<std::uint16_t>(date.size())};
  std::memcpy(at, sizes, kSizeBytes);
  std::memcpy(at + kSizeBytes, name.data(), name.size());
  std::memcpy(at + kSizeBytes + name.size(), date.data(), date.size());
  texts_.push_back((blocks_.size() - 1) * kTextBlockBytes + block_used_);
  block_used_ += size;
  days_.push_back(GroupDayOf(side->counted));
  return std::nullopt;
}

const char* GroupPeople::TextsOf(std::size_t person) const {
  const std::uint64_t at = texts_[person];
  return blocks_[at / kTextBlockBytes].get() + at % kTextBlockBytes;
}

std::string_view GroupPeople::name(std::size_t person) const {
  const char* texts = TextsOf(person);
  std::uint16_t size = 0;
  std::memcpy(&size, texts, sizeof size);
  return {texts + kSizeBytes, size};
}

PairSide GroupPeople::Side(std::size_t person) const {
  return ReadPairSide(name(person), date(person)).value();
}

std::string_view GroupPeople::date(std::size_t person) const {
  const char* texts = TextsOf(person);
  std::uint16_t sizes[2] = {};
  std::memcpy(sizes, texts, kSizeBytes);
  return {texts + kSizeBytes + sizes[0], sizes[1]};
}

}  // namespace velquora

// Turns a typed birth date ("9/15/43", "09-15-1943") into month, day and year
// numbers: the date checker and the splitter, each taking a text and giving
// its numbers or the refusal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_block.h"
#include "common/result.h"
#include "dates/typed_date.h"

namespace velquora {

inline constexpr std::string_view kBadDateMessage = "* * * BAD DATE INPUT * * *";
inline constexpr std::string_view kSplitterName = "parser-a";

// A date that was read: its numbers and its three field texts, which point
// into the text read and do not outlive it.
struct DateFields {
  TypedDate numbers;
  std::string_view month_text, day_text, year_text;
};

// The text without its blanks and tabs; every other character keeps its place.
std::string RemoveBlanks(std::string_view text);

// Value of a field text: an optional "-" and the digits after it, read as a
// decimal number up to the first other character and rounded once to the
// nearest single; 0 when the text does not start that way. A value beyond the
// single range gives an infinity of its sign.
float FieldValue(std::string_view text);

// The checker's test on a text that has no blanks or tabs left; refused
// with kBadDateMessage.
Result<DateFields> CheckCleanDate(std::string_view cleaned);

// The checker's test on a date as typed, its blanks and tabs ignored; for a
// date without any, nothing is copied.
Result<TypedDate> ReadTypedDate(std::string_view typed);

// A date's three numbers as whole numbers, the year as typed.
struct WholeTypedDate {
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::uint32_t year = 0;
  bool operator==(const WholeTypedDate&) const = default;
};

// The checker's verdict on a typed date in one pass, blanks skipped as they
// come, its numbers whole: for every text whose fields have at most nine
// digits, which every real date has. Any other text is undecided, for the
// checker's general path to decide. ReadTypedDate gives the same verdict
// and numbers. (A text with a character other than a digit, a separator or
// a blank, or with a third separator, is refused whatever its fields.)
enum class OnePassVerdict : std::uint8_t { kRefused, kAccepted, kUndecided };
struct OnePassDate {
  WholeTypedDate numbers;  // when accepted
  OnePassVerdict verdict = OnePassVerdict::kRefused;
};
OnePassDate ReadDateInOnePass(std::string_view typed);

namespace date_parser_detail {

// The value of the `length` digits (1 to 8) at `at`, with 8 bytes readable
// there: moved to the top of a word (the bytes below becoming leading
// zeros), then combined in pairs, fours and eights.
inline std::uint32_t RunValue(const char* at, unsigned length) {
  std::uint64_t word = LoadLittleWord(at) << (64 - 8 * length);
  word = (word & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  word = (word & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  word = (word & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
  return static_cast<std::uint32_t>(word);
}

// The value of a run of up to two digits at `at`, with two bytes readable
// there: the run moved to the top of two bytes, the pair combined as
// RunValue combines them, without a branch on its length.
inline std::uint32_t SmallRunValue(const char* at, unsigned length) {
  std::uint16_t pair = 0;
  std::memcpy(&pair, at, sizeof pair);
  if constexpr (std::endian::native == std::endian::big)
    pair = std::uint16_t(pair >> 8 | pair << 8);
  const std::uint32_t run = (std::uint32_t{pair} << (16 - 8 * length)) & 0x0F0F;
  return (run * 2561 >> 8) & 0xFF;
}

// The pass on a text of up to a block, read as masks of its bytes' kinds:
// the fields between the two separators' bits, each field's digits, in one
// run, read at once. Undecided for a text that ReadByCharacters must read:
// fewer than two separators, a field whose digits are not one run of up
// to eight.
inline OnePassVerdict ReadBlock(const char* text, std::size_t size, WholeTypedDate& numbers) {
  const ByteBlock block = ByteBlock::Load(text);
  const std::uint32_t in_text = FirstBytes(size);
  const std::uint32_t digits = block.Within('0', '9') & in_text;
  const std::uint32_t separators = (block.Equal('/') | block.Equal('-')) & in_text;
  const std::uint32_t blanks = (block.Equal(' ') | block.Equal('\t')) & in_text;
  // The lowest separator and the next, and whether a third follows.
  const std::uint32_t after_first = separators & (separators - 1);
  const std::uint32_t after_second = after_first & (after_first - 1);
  // Another character, or a separator within the year.
  if ((digits | separators | blanks) != in_text || after_second != 0) {
    return OnePassVerdict::kRefused;
  }
  if (after_first == 0) return OnePassVerdict::kUndecided;
  const auto first = static_cast<unsigned>(std::countr_zero(separators));
  const auto second = static_cast<unsigned>(std::countr_zero(after_first));
  const std::uint32_t month_digits = digits & ((1u << first) - 1);
  const std::uint32_t day_digits = digits & ((1u << second) - 1) & ~((2u << first) - 1);
  const std::uint32_t year_digits = digits & ~((2u << second) - 1);
  // Each field's digits must be one run (one more than the run, shifted
  // down, is a power of two); a month and a day of up to two digits, a year
  // of up to eight.
  auto run_of = [](std::uint32_t field, unsigned& start, unsigned& length) {
    start = static_cast<unsigned>(std::countr_zero(field | 1u << kBlockBytes));
    const std::uint32_t run = field >> start;
    length = static_cast<unsigned>(std::countr_zero(run + 1));
    return (run & (run + 1)) == 0;
  };
  unsigned month_start = 0, month_length = 0, day_start = 0, day_length = 0;
  unsigned year_start = 0, year_length = 0;
  if (!run_of(month_digits, month_start, month_length) ||
      !run_of(day_digits, day_start, day_length) || !run_of(year_digits, year_start, year_length) ||
      month_length > 2 || day_length > 2 || year_length > 8) {
    return OnePassVerdict::kUndecided;
  }
  // Digits and the two separators, blanks aside.
  const std::uint32_t month = SmallRunValue(text + month_start, month_length);
  const std::uint32_t day = SmallRunValue(text + day_start, day_length);
  if (month_length + day_length + year_length + 2 < 5 || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return OnePassVerdict::kRefused;
  }
  const std::uint32_t year = year_length == 0 ? 0 : RunValue(text + year_start, year_length);
  numbers = {month, day, year};
  return OnePassVerdict::kAccepted;
}

}  // namespace date_parser_detail

// The same, for a text whose memory goes on for at least kBlockBytes past
// its end, as a batch read in place has it: a text of up to a block is
// then read a block at a time, without a branch on each character. The
// numbers go into `numbers` when accepted. Inline, with the numbers apart
// from the verdict: the batch reads every date so, and an answer given
// back whole would be put together in memory, at a stall.
inline OnePassVerdict ReadPaddedDateInOnePass(std::string_view typed, WholeTypedDate& numbers) {
  if (typed.size() <= kBlockBytes) {
    const OnePassVerdict verdict =
        date_parser_detail::ReadBlock(typed.data(), typed.size(), numbers);
    if (verdict != OnePassVerdict::kUndecided) return verdict;
  }
  const OnePassDate date = ReadDateInOnePass(typed);
  numbers = date.numbers;
  return date.verdict;
}

// The splitter's reading of an already accepted date; refused with
// kSplitterName.
Result<DateFields> SplitDateText(std::string_view text);

}  // namespace velquora

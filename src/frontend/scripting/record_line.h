// What every command that reads a record a line shares (compare's batch of
// pairs, a group's people): which lines hold a record, CSV fields (RFC 4180)
// on one line, and the words of a line that cannot be read, so that both
// read and refuse their lines alike.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquora {

// How a record's fields are divided and what they hold: `people` times a
// name and then a date, divided by tabs or (csv) as CSV.
struct RecordShape {
  std::size_t people;
  bool csv;
};

// Whether a line, its carriage return gone, is a comment: it begins with #
// and does not read as a record of `shape`, its fields counted right and
// its dates read. A name may begin with # ("#1 fan", which CSV writers
// leave unquoted), and such a record must never be passed over in silence;
// a heading such as "# NAME<tab>DATE" has no date to read.
bool IsCommentLine(std::string_view line, RecordShape shape);

// The record a line holds, a carriage return at its end dropped; nothing
// for an empty line or a comment.
std::optional<std::string_view> RecordOfLine(std::string_view line, RecordShape shape);

// The fields of a CSV record on one line: divided by commas, a field in
// double quotes may hold commas, and quotes doubled. The first
// `fields.size()` go to `fields`; a field that needs a copy (a doubled
// quote) is unquoted into the string of `copies` at its place, followed by
// a block of padding (see common/byte_block.h) that the field's view leaves
// out, as a line read in blocks has. Gives the count of fields in all, or
// why the line is no CSV record.
Result<std::size_t> SplitCsvFields(std::string_view line, std::span<std::string_view> fields,
                                   std::span<std::string> copies);

// The fields of a record divided by tabs: the first `fields.size()` go to
// `fields`; gives the count of fields in all.
std::size_t SplitTabFields(std::string_view line, std::span<std::string_view> fields);

// Why a record of `count` fields is not one of `names`, divided by tabs or
// (csv) commas: "3 fields, expected 4 divided by tabs: NAME1, DATE1, ...".
std::string FieldCountError(std::size_t count, std::span<const std::string_view> names, bool csv);

// Why a line of more than `most` bytes is not read.
std::string OverlongLineError(std::size_t most);

// "FILE:7" for line 7 of the input `source`, "line 7" for standard input
// (an empty source), appended.
void AppendLinePlace(std::string& out, std::string_view source, std::size_t line);

// A skipped line's error line, appended with its line end (the program's
// name is standard error's to add): "FILE:7: why" for the input `source`,
// "line 7: why" for standard input (an empty source).
void AppendSkippedLine(std::string& errors, std::string_view source, std::size_t line,
                       std::string_view why);

}  // namespace velquora

/* velquora_batch_limit: `velquora compare --batch [--json]` written as
 * directly as C allows, single-threaded, the floor the batch benchmark holds
 * velquora against: big reads, one pass over each line for its tabs and its
 * end, one pass over each date, whole-number day counts, text tables for the
 * percentages and averages, one output buffer. It reads what the benchmark
 * generates (names of printable ASCII and UTF-8 letters, dates as the dialog
 * takes them, now and then one it refuses) and writes the same bytes as
 * velquora, its notes on standard error included (the first two-digit year
 * with its line, the count of the others at the end; the benchmark's days
 * are real ones, none past its month's end); the benchmark checks that
 * before it times anything.
 *
 * velquora_batch_limit --write FILE writes FILE's bytes to standard output
 * from its mapped pages: the floor of a command whose work is only its output. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kReadSize = 1 << 20, kOutSize = 1 << 20, kMaxLine = 4096 };

static char out_buffer[kOutSize + 2 * kMaxLine + 1024];
static size_t out_used;
static int json;
static unsigned long line_number;
static int skipped;
static unsigned long two_digit_years; /* of the dates compared */

static void WriteAllOrDie(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written <= 0) {
      perror("velquora_batch_limit: write");
      exit(1);
    }
    bytes += written;
    size -= (size_t)written;
  }
}

static void Flush(void) {
  WriteAllOrDie(1, out_buffer, out_used);
  out_used = 0;
}

static void Put(const char* bytes, size_t size) {
  memcpy(out_buffer + out_used, bytes, size);
  out_used += size;
}

static void PutText(const char* text) {
  Put(text, strlen(text));
}

static void PutNumber(uint32_t value) {
  char digits[12];
  int at = 12;
  do {
    digits[--at] = (char)('0' + value % 10);
    value /= 10;
  } while (value > 0);
  Put(digits + at, (size_t)(12 - at));
}

/* Percent and average texts, spelled once. */
static char percent_text[101][4];
static unsigned char percent_size[101];
static char average_text[301][8];
static unsigned char average_size[301];
static unsigned char percents[3][34];
static const uint32_t kLengths[3] = {23, 28, 33};
static const char* const kCycleNames[3] = {"physical", "emotional", "intellectual"};
static const int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

static void MakeTables(void) {
  for (int p = 0; p <= 100; ++p)
    percent_size[p] = (unsigned char)snprintf(percent_text[p], sizeof percent_text[p], "%d", p);
  for (int sum = 0; sum <= 300; ++sum) {
    const int cents = 100 * sum / 3;
    const int fraction = cents % 100;
    average_size[sum] =
        (unsigned char)(fraction == 0
                            ? snprintf(average_text[sum], 8, "%d", cents / 100)
                            : snprintf(average_text[sum], 8, "%d.%02d", cents / 100, fraction));
  }
  for (int k = 0; k < 3; ++k) {
    const int length = (int)kLengths[k];
    for (int r = 1; r <= length; ++r) {
      const int distance = 2 * r > length ? 2 * r - length : length - 2 * r;
      percents[k][r] = (unsigned char)(100 * distance / length);
    }
  }
}

struct Date {
  const char* typed;
  size_t typed_size;
  uint32_t month, day, year; /* the year counted */
  int32_t day_number;
  int two_digit_year;
};

static int32_t LeapsThrough(int32_t year) {
  return year / 4 - year / 100 + year / 400;
}

static int IsLeap(uint32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

static uint32_t DaysInMonth(uint32_t year, uint32_t month) {
  static const uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1] + (month == 2 && IsLeap(year));
}

/* 0, or the refusal's text. */
static const char* ReadDate(const char* typed, size_t size, struct Date* date) {
  static const char kBad[] = "* * * BAD DATE INPUT * * *";
  uint32_t values[3] = {0, 0, 0};
  int field = 0, digits = 0;
  size_t kept = 0;
  char year_text[16];
  int year_digits = 0;
  if (size > 255) return 0; /* never in the benchmark's input */
  for (size_t k = 0; k < size; ++k) {
    const char c = typed[k];
    if (c == ' ' || c == '\t') continue;
    ++kept;
    if (c >= '0' && c <= '9') {
      if (++digits > 9) return kBad; /* never in the benchmark's input */
      values[field] = values[field] * 10 + (uint32_t)(c - '0');
      if (field == 2) year_text[year_digits++] = c;
    } else if ((c == '/' || c == '-') && field < 2) {
      ++field;
      digits = 0;
    } else {
      return kBad;
    }
  }
  if (kept < 5) return kBad; /* never in the benchmark's input */
  if (values[0] < 1 || values[0] > 12) {
    /* The reason velquora gives for the benchmark's refused dates, with its
     * hint for a date written day first. */
    static char no_month[96];
    const uint32_t year = values[2] < 100 ? values[2] + 1900 : values[2];
    const int day_first = values[0] >= 13 && values[0] <= 31 && values[1] >= 1 && values[1] <= 12;
    if (!day_first) {
      snprintf(no_month, sizeof no_month, "there is no month %u", (unsigned)values[0]);
    } else if (field == 2 && year_digits > 0 && year >= 1753 && year <= 47686 &&
               values[0] <= DaysInMonth(year, values[1])) {
      snprintf(no_month, sizeof no_month,
               "there is no month %u; dates are month first: did you mean %u/%u/%.*s?",
               (unsigned)values[0], (unsigned)values[1], (unsigned)values[0], year_digits,
               year_text);
    } else {
      snprintf(no_month, sizeof no_month, "there is no month %u; dates are month first (mm/dd/yyyy)",
               (unsigned)values[0]);
    }
    return no_month;
  }
  if (values[1] < 1 || values[1] > 31) return kBad;
  uint32_t year = values[2] < 100 ? values[2] + 1900 : values[2];
  if (year < 1753) return "The year 1753 is the earliest this system works.";
  if (year > 47686) return "The year 47686 is the latest this system works.";
  const int32_t y = (int32_t)year;
  const int leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  date->typed = typed;
  date->typed_size = size;
  date->month = values[0];
  date->day = values[1];
  date->year = year;
  date->two_digit_year = values[2] < 100;
  date->day_number = (y - 1753) * 365 + 109 + LeapsThrough(y - 1) - LeapsThrough(1752) +
                     kDaysBeforeMonth[values[0] - 1] + (leap && values[0] > 2) +
                     (int32_t)values[1] + 1;
  return 0;
}

static void Refuse(int person, const char* typed, size_t size, const char* why) {
  char text[kMaxLine + 256];
  int used =
      snprintf(text, sizeof text, "velquora: line %lu: date of birth %d '", line_number, person);
  memcpy(text + used, typed, size);
  used += (int)size;
  used += snprintf(text + used, sizeof text - (size_t)used, "': %s\n", why);
  Flush();
  WriteAllOrDie(2, text, (size_t)used);
  skipped = 1;
}

/* velquora's note on the first two-digit year of the run, among the error
 * lines in line order. */
static void NoteTwoDigitYear(int person, const struct Date* date) {
  if (two_digit_years++ > 0) return;
  char text[kMaxLine + 256];
  int used = snprintf(text, sizeof text, "velquora: line %lu: date of birth %d '", line_number,
                      person);
  memcpy(text + used, date->typed, date->typed_size);
  used += (int)date->typed_size;
  used += snprintf(text + used, sizeof text - (size_t)used,
                   "' is read as %04u-%02u-%02u; write the year in full (%u/%u/%u or "
                   "%04u-%02u-%02u) to mean another century\n",
                   (unsigned)date->year, (unsigned)date->month, (unsigned)date->day,
                   (unsigned)date->month, (unsigned)date->day, (unsigned)date->year + 100,
                   (unsigned)date->year + 100, (unsigned)date->month, (unsigned)date->day);
  Flush();
  WriteAllOrDie(2, text, (size_t)used);
}

static void PutJsonString(const char* text, size_t size) {
  Put("\"", 1);
  size_t run = 0;
  for (size_t k = 0; k < size; ++k) {
    if (text[k] != '"' && text[k] != '\\') continue;
    Put(text + run, k - run);
    Put("\\", 1);
    run = k;
  }
  Put(text + run, size - run);
  Put("\"", 1);
}

static void PutField(const char* name, uint32_t value) {
  Put("\"", 1);
  PutText(name);
  Put("\":", 2);
  PutNumber(value);
}

static void Pair(const char* line, size_t size, const size_t* tabs) {
  const char* fields[4] = {line, line + tabs[0] + 1, line + tabs[1] + 1, line + tabs[2] + 1};
  const size_t sizes[4] = {tabs[0], tabs[1] - tabs[0] - 1, tabs[2] - tabs[1] - 1,
                           size - tabs[2] - 1};
  struct Date dates[2];
  for (int person = 0; person < 2; ++person) {
    const char* why = ReadDate(fields[1 + 2 * person], sizes[1 + 2 * person], &dates[person]);
    if (why) {
      Refuse(person + 1, fields[1 + 2 * person], sizes[1 + 2 * person], why);
      return;
    }
  }
  for (int person = 0; person < 2; ++person)
    if (dates[person].two_digit_year) NoteTwoDigitYear(person + 1, &dates[person]);
  const int32_t difference = dates[0].day_number - dates[1].day_number;
  const uint32_t gap = (uint32_t)(difference < 0 ? -difference : difference);
  uint32_t remainders[3], cycle_percents[3], sum = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32_t r = gap % kLengths[k];
    remainders[k] = r == 0 ? kLengths[k] : r;
    cycle_percents[k] = percents[k][remainders[k]];
    sum += cycle_percents[k];
  }
  if (!json) {
    Put(fields[0], sizes[0]);
    Put("\t", 1);
    Put(fields[2], sizes[2]);
    for (int k = 0; k < 3; ++k) {
      Put("\t", 1);
      Put(percent_text[cycle_percents[k]], percent_size[cycle_percents[k]]);
    }
    Put("\t", 1);
  } else {
    PutText("{\"names\":[");
    PutJsonString(fields[0], sizes[0]);
    Put(",", 1);
    PutJsonString(fields[2], sizes[2]);
    PutText("],\"dates\":[");
    for (int person = 0; person < 2; ++person) {
      PutText(person > 0 ? ",{\"typed\":" : "{\"typed\":");
      PutJsonString(dates[person].typed, dates[person].typed_size);
      Put(",", 1);
      PutField("month", dates[person].month);
      Put(",", 1);
      PutField("day", dates[person].day);
      Put(",", 1);
      PutField("year", dates[person].year);
      Put(",", 1);
      PutField("day_number", (uint32_t)dates[person].day_number);
      Put("}", 1);
    }
    PutText("],");
    PutField("days_apart", gap);
    PutText(",\"cycles\":{");
    for (int k = 0; k < 3; ++k) {
      if (k > 0) Put(",", 1);
      Put("\"", 1);
      PutText(kCycleNames[k]);
      PutText("\":{");
      PutField("length", kLengths[k]);
      Put(",", 1);
      PutField("remainder", remainders[k]);
      Put(",", 1);
      PutField("percent", cycle_percents[k]);
      Put("}", 1);
    }
    PutText("},\"average\":");
  }
  Put(average_text[sum], average_size[sum]);
  if (json) Put("}", 1);
  Put("\n", 1);
  if (out_used >= kOutSize) Flush();
}

/* Every whole line of the buffer; returns where the unfinished one starts. */
static size_t Lines(const char* bytes, size_t size) {
  size_t start = 0, tabs[3] = {0, 0, 0};
  int tab_count = 0;
  for (size_t k = 0; k < size; ++k) {
    const char c = bytes[k];
    if (c == '\t') {
      if (tab_count < 3) tabs[tab_count] = k - start;
      ++tab_count;
    } else if (c == '\n') {
      ++line_number;
      if (tab_count == 3) Pair(bytes + start, k - start, tabs);
      start = k + 1;
      tab_count = 0;
    }
  }
  return start;
}

/* The file's pages mapped, not read: what is timed is the writing. */
static int WriteFile(const char* path) {
  const int fd = open(path, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return perror(path), 1;
  const size_t size = (size_t)status.st_size;
  if (size == 0) return 0;
  void* bytes = mmap(0, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) return perror(path), 1;
  WriteAllOrDie(1, bytes, size);
  munmap(bytes, size);
  close(fd);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--write") == 0) return WriteFile(argv[2]);
  json = argc > 1 && strcmp(argv[1], "--json") == 0;
  MakeTables();
  static char buffer[kReadSize + kMaxLine];
  size_t kept = 0;
  for (;;) {
    const ssize_t got = read(0, buffer + kept, kReadSize);
    if (got < 0) return perror("velquora_batch_limit: read"), 1;
    if (got == 0) break;
    const size_t size = kept + (size_t)got;
    const size_t start = Lines(buffer, size);
    kept = size - start;
    if (kept >= kMaxLine) {
      fputs("velquora_batch_limit: a line longer than a batch line may be\n", stderr);
      return 1;
    }
    memmove(buffer, buffer + start, kept);
  }
  if (kept > 0) {
    buffer[kept++] = '\n';
    Lines(buffer, kept);
  }
  Flush();
  if (two_digit_years > 1) {
    fprintf(stderr, "velquora: %lu more %s with a two-digit year %s read in the 1900s\n",
            two_digit_years - 1, two_digit_years == 2 ? "date" : "dates",
            two_digit_years == 2 ? "was" : "were");
  }
  return skipped;
}

/* velquora_batch_limit [--json | --csv]: `velquora compare --batch` (and
 * `--batch --json`, `--batch --csv`) written as directly as C allows, on one
 * thread: the floor the batch benchmark holds velquora against. Big reads
 * into one buffer. A line of up to 64 bytes is read from the bits of its
 * bytes, sixteen compared at a time (SSE2): its line end and dividers, the
 * blanks, digits and dividers of its dates, whose numbers are then read
 * eight digits at a time; any other line, and any that the bits show to be
 * unusual, goes the general way: line ends, tabs and commas found with
 * memchr, each date read in one pass. Either way, the day gap and the four
 * figures come from integer remainders and tables, and digits and
 * constant pieces are stored straight into one big output buffer, written
 * in large pieces. It does the same job as velquora on what the benchmark
 * generates: names checked (printable ASCII, or UTF-8 letters that code
 * page 437 draws) and quoted where JSON and CSV need it; dates in the
 * dialog's month, day, year forms; lines that are blank, comments (but
 * not a # line of four fields, which may be a pair), too long or of the
 * wrong field count; and refused dates reported under their line
 * number, all byte for byte as velquora writes them, which the benchmark
 * checks before it times anything. What it does not read (ISO dates, names
 * with control codes or other characters, overlong names or dates) it
 * refuses to guess at: it says so and stops with status 3. Its notes on
 * standard error are velquora's too: the first two-digit year with its line,
 * the count of the others at the end (the benchmark's days are real ones,
 * none past its month's end).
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

enum {
  kReadSize = 1 << 18,
  kMaxLine = 4096,
  kMaxAnswer = 255,
  kOutFlush = 1 << 18,
  /* A line's results at most: every byte of a line escaped twice over, and
   * the figures. */
  kOutRoom = 4 * kMaxLine + 1024,
};

enum Format { kTabs, kJson, kCsv };
static enum Format format;

static char in_buffer[kMaxLine + kReadSize + 128]; /* room to read 64 bytes and more past the end */
static char out_buffer[kOutFlush + kOutRoom];
static char* out = out_buffer;
static char error_buffer[1 << 16];
static size_t error_used;
static unsigned long line_number;
static int skipped;
static unsigned long two_digit_years; /* of the dates compared */

/* write may take fewer bytes than asked, so the loop goes on from where it stopped; a result of
   zero or less ends the program with status 1. */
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
  WriteAllOrDie(1, out_buffer, (size_t)(out - out_buffer));
  out = out_buffer;
}

static void FlushErrors(void) {
  WriteAllOrDie(2, error_buffer, error_used);
  error_used = 0;
}

static void Unsupported(const char* what) {
  Flush();
  FlushErrors();
  fprintf(stderr, "velquora_batch_limit: line %lu: %s, which this limit does not read\n",
          line_number, what);
  exit(3);
}

/* The output, as constant pieces and digits stored in place. */
#define PUT(literal) (memcpy(out, literal, sizeof literal - 1), out += sizeof literal - 1)

static void Put(const char* bytes, size_t size) {
  memcpy(out, bytes, size);
  out += size;
}

static const char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* A whole number below 10^8, two digits at a time from its end. */
static void PutWhole(uint32_t value) {
  const size_t size = value < 10         ? 1
                      : value < 100      ? 2
                      : value < 1000     ? 3
                      : value < 10000    ? 4
                      : value < 100000   ? 5
                      : value < 1000000  ? 6
                      : value < 10000000 ? 7
                                         : 8;
  char* at = out + size;
  while (value >= 100) {
    at -= 2;
    memcpy(at, kTwoDigits + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    memcpy(at - 2, kTwoDigits + 2 * value, 2);
  } else {
    at[-1] = (char)('0' + value);
  }
  out += size;
}

/* Text whose bytes need nothing done: copied 16 bytes at a time, both
 * buffers having room past their ends. */
static void PutPlain(const char* text, size_t size) {
  if (size > 16) {
    Put(text, size);
    return;
  }
  memcpy(out, text, 16);
  out += size;
}

/* Texts spelled once: the three percentages after their divider, the
 * average of three, and each cycle's JSON object by its remainder. */
struct Text {
  char bytes[64];
  uint8_t size;
};
/* The same for texts of at most eight bytes, stored in one move. */
struct Short {
  char bytes[8];
  uint8_t size;
};
static const uint32_t kLengths[3] = {23, 28, 33};
static const char* const kCycleNames[3] = {"physical", "emotional", "intellectual"};
static uint8_t percents[3][34];
static struct Short percent_text[101];     /* ",91" or "\t91" */
static struct Short average_text[301];     /* "71", "56.66" */
static struct Text cycle_json[3][34];      /* "\"physical\":{\"length\":23,...}" */
static struct Text month_day_json[13][32]; /* "\",\"month\":9,\"day\":15,\"year\":" */
static const int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

/* The day number of 1 January of each year counted, with the year's leap
 * day as its lowest bit. */
static uint32_t year_start[47687 - 1753];

static void MakeYears(void) {
  uint32_t day = 110; /* 1 January 1753 */
  for (uint32_t year = 1753; year <= 47686; ++year) {
    const uint32_t leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    year_start[year - 1753] = day << 1 | leap;
    day += 365 + leap;
  }
}

static void MakeTables(void) {
  const char divider = format == kCsv ? ',' : '\t';
  for (int p = 0; p <= 100; ++p)
    percent_text[p].size =
        (uint8_t)snprintf(percent_text[p].bytes, sizeof percent_text[p].bytes, "%c%d", divider, p);
  for (int sum = 0; sum <= 300; ++sum) {
    const int cents = 100 * sum / 3;
    struct Short* text = &average_text[sum];
    text->size =
        (uint8_t)(cents % 100 == 0 ? snprintf(text->bytes, sizeof text->bytes, "%d", cents / 100)
                                   : snprintf(text->bytes, sizeof text->bytes, "%d.%02d",
                                              cents / 100, cents % 100));
  }
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      struct Text* text = &month_day_json[month][day];
      text->size = (uint8_t)snprintf(text->bytes, sizeof text->bytes,
                                     "\",\"month\":%d,\"day\":%d,\"year\":", month, day);
    }
  }
  for (int k = 0; k < 3; ++k) {
    const int length = (int)kLengths[k];
    for (int r = 1; r <= length; ++r) {
      const int distance = 2 * r > length ? 2 * r - length : length - 2 * r;
      percents[k][r] = (uint8_t)(100 * distance / length);
      struct Text* text = &cycle_json[k][r];
      text->size = (uint8_t)snprintf(text->bytes, sizeof text->bytes,
                                     "%s\"%s\":{\"length\":%d,\"remainder\":%d,\"percent\":%d}",
                                     k > 0 ? "," : "", kCycleNames[k], length, r, percents[k][r]);
    }
  }
}

/* A text of up to 64 bytes, stored whole and counted to its size: the
 * output buffer has room past its end. */
static void PutText(const struct Text* text) {
  memcpy(out, text->bytes, sizeof text->bytes);
  out += text->size;
}

static void PutShort(const struct Short* text) {
  memcpy(out, text->bytes, sizeof text->bytes);
  out += text->size;
}

/* Names. Each byte's kind: printable ASCII is 0, and the bits say what
 * else it is. */
enum { kOther = 1, kQuote = 2, kBackslash = 4, kComma = 8 };
static uint8_t byte_kind[256];
/* The characters from U+0080 to U+03FF that code page 437 draws as
 * themselves (Latin-1 letters and signs, the Greek it has). */
static const char kTwoByteLetters[] =
    "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4"
    "\u00c5\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5"
    "\u0192\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u00ac\u00bd\u00bc\u00a1\u00ab"
    "\u00bb\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u03c6\u03b5"
    "\u00b1\u00f7\u00b0\u00b7\u00b2\u00a0";
static uint8_t two_byte_letter[0x400];

static void MakeNameTables(void) {
  for (int c = 0; c < 256; ++c)
    byte_kind[c] = c < 0x20 || c > 0x7e ? kOther : 0;
  byte_kind['"'] = kQuote;
  byte_kind['\\'] = kBackslash;
  byte_kind[','] = kComma;
  for (const unsigned char* s = (const unsigned char*)kTwoByteLetters; *s; s += 2)
    two_byte_letter[(s[0] & 0x1f) << 6 | (s[1] & 0x3f)] = 1;
}

/* The name's kinds of byte, all together, in one pass: a byte that is not
 * printable ASCII must begin a letter code page 437 draws, and a name must
 * be at most an answer long. */
static unsigned NameKinds(const char* name, size_t size) {
  unsigned kinds = 0;
  size_t characters = 0;
  for (size_t k = 0; k < size; ++characters) {
    const unsigned char c = (unsigned char)name[k];
    const unsigned kind = byte_kind[c];
    kinds |= kind;
    if (!(kind & kOther)) {
      ++k;
      continue;
    }
    const unsigned char next = k + 1 < size ? (unsigned char)name[k + 1] : 0;
    if (c < 0xc2 || c > 0xcf || (next & 0xc0) != 0x80 ||
        !two_byte_letter[(c & 0x1f) << 6 | (next & 0x3f)])
      Unsupported(
          "a name with a character other than printable ASCII or a Latin-1 or Greek letter");
    k += 2;
  }
  if (characters > kMaxAnswer) Unsupported("a name longer than an answer");
  return kinds;
}

static void PutJsonString(const char* text, size_t size, unsigned kinds) {
  *out++ = '"';
  if (!(kinds & (kQuote | kBackslash))) {
    PutPlain(text, size);
  } else {
    for (size_t k = 0; k < size; ++k) {
      if (text[k] == '"' || text[k] == '\\') *out++ = '\\';
      *out++ = text[k];
    }
  }
  *out++ = '"';
}

static void PutCsvField(const char* text, size_t size, unsigned kinds) {
  if (!(kinds & (kQuote | kComma))) {
    PutPlain(text, size);
    return;
  }
  *out++ = '"';
  for (size_t k = 0; k < size; ++k) {
    if (text[k] == '"') *out++ = '"';
    *out++ = text[k];
  }
  *out++ = '"';
}

struct Field {
  const char* text;
  size_t size;
};

/* A date's three numbers as typed (the year not yet counted). */
struct Numbers {
  uint32_t month, day, year;
};

struct Date {
  uint32_t month, day, year; /* the year counted */
  int32_t day_number;
  int two_digit_year;
};

static void Refuse(int person, struct Field typed, const char* why) {
  if (error_used + kMaxLine + 256 > sizeof error_buffer) FlushErrors();
  error_used += (size_t)snprintf(error_buffer + error_used, 256,
                                 "velquora: line %lu: date of birth %d '", line_number, person);
  memcpy(error_buffer + error_used, typed.text, typed.size);
  error_used += typed.size;
  error_used += (size_t)snprintf(error_buffer + error_used, 256, "': %s\n", why);
  skipped = 1;
}

/* The dialog's month, day and year, divided by / or -, blanks ignored, in
 * one pass. */
static struct Numbers ReadNumbers(struct Field typed) {
  uint32_t value = 0, numbers[2] = {0, 0};
  int field = 0, digits = 0, most_digits = 0;
  if (typed.size > kMaxAnswer) Unsupported("a date longer than an answer");
  for (size_t k = 0; k < typed.size; ++k) {
    const unsigned c = (unsigned char)typed.text[k];
    const unsigned digit = c - '0';
    if (digit < 10) {
      value = value * 10 + digit;
      ++digits;
    } else if ((c == '/' || c == '-') && field < 2 && digits > 0) {
      if (digits > most_digits) most_digits = digits;
      numbers[field++] = value;
      value = 0;
      digits = 0;
    } else if (c != ' ') {
      Unsupported("a date in a form other than the dialog's");
    }
  }
  if (field != 2 || digits == 0 || most_digits > 2 || digits > 5)
    Unsupported("a date in a form other than the dialog's");
  return (struct Numbers){numbers[0], numbers[1], value};
}

static uint32_t DaysInMonth(uint32_t year, uint32_t month) {
  static const uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1] + (month == 2 && (year_start[year - 1753] & 1));
}

/* velquora's refusal of a month past 12, with its hint for a date written
 * day first: the year as typed, its digits after the second divider. */
static const char* NoMonth(struct Numbers typed, struct Field field) {
  static char why[96];
  const uint32_t month = typed.month, day = typed.day;
  const uint32_t year = typed.year < 100 ? typed.year + 1900 : typed.year;
  if (month < 13 || month > 31 || day < 1 || day > 12) {
    snprintf(why, sizeof why, "there is no month %u", (unsigned)month);
  } else if (year >= 1753 && year <= 47686 && month <= DaysInMonth(year, day)) {
    char year_text[8];
    size_t digits = 0;
    int dividers = 0;
    for (size_t k = 0; k < field.size; ++k) {
      const char c = field.text[k];
      if (c == '/' || c == '-') ++dividers;
      if (dividers == 2 && c >= '0' && c <= '9' && digits < sizeof year_text - 1)
        year_text[digits++] = c;
    }
    year_text[digits] = 0;
    snprintf(why, sizeof why, "there is no month %u; dates are month first: did you mean %u/%u/%s?",
             (unsigned)month, (unsigned)day, (unsigned)month, year_text);
  } else {
    snprintf(why, sizeof why, "there is no month %u; dates are month first (mm/dd/yyyy)",
             (unsigned)month);
  }
  return why;
}

/* The date counted, a year below 100 in the 1900s; or the refusal's text. */
static const char* CountDate(struct Numbers typed, struct Field field, struct Date* date) {
  static char why[64];
  const uint32_t month = typed.month, day = typed.day;
  const uint32_t year = typed.year < 100 ? typed.year + 1900 : typed.year;
  if (month < 1 || month > 12) return NoMonth(typed, field);
  if (day < 1 || day > 31) {
    snprintf(why, sizeof why, "there is no day %u", (unsigned)day);
    return why;
  }
  if (year < 1753) return "The year 1753 is the earliest this system works.";
  if (year > 47686) return "The year 47686 is the latest this system works.";
  const uint32_t start = year_start[year - 1753];
  date->month = month;
  date->day = day;
  date->year = year;
  date->two_digit_year = typed.year < 100;
  date->day_number =
      (int32_t)((start >> 1) + kDaysBeforeMonth[month - 1] + ((start & 1) && month > 2) + day);
  return 0;
}

static void PutJsonDate(struct Field typed, const struct Date* date) {
  PUT("{\"typed\":\"");
  PutPlain(typed.text, typed.size);
  PutText(&month_day_json[date->month][date->day]);
  PutWhole(date->year);
  PUT(",\"day_number\":");
  PutWhole((uint32_t)date->day_number);
  *out++ = '}';
}

/* velquora's note on the first two-digit year of the run, among the error
 * lines in line order; the others are counted for the end. */
static void NoteTwoDigitYear(int person, struct Field typed, const struct Date* date) {
  if (two_digit_years++ > 0) return;
  if (error_used + kMaxLine + 256 > sizeof error_buffer) FlushErrors();
  error_used += (size_t)snprintf(error_buffer + error_used, 256,
                                 "velquora: line %lu: date of birth %d '", line_number, person);
  memcpy(error_buffer + error_used, typed.text, typed.size);
  error_used += typed.size;
  error_used += (size_t)snprintf(
      error_buffer + error_used, 256,
      "' is read as %04u-%02u-%02u; write the year in full (%u/%u/%u or %04u-%02u-%02u) to mean "
      "another century\n",
      (unsigned)date->year, (unsigned)date->month, (unsigned)date->day, (unsigned)date->month,
      (unsigned)date->day, (unsigned)date->year + 100, (unsigned)date->year + 100,
      (unsigned)date->month, (unsigned)date->day);
}

/* One pair, its names' kinds of byte and its dates' numbers known: its
 * result line, or its date's refusal. */
static void Compare(const struct Field fields[4], const unsigned kinds[2],
                    const struct Numbers numbers[2]) {
  struct Date dates[2];
  for (int person = 0; person < 2; ++person) {
    const char* why = CountDate(numbers[person], fields[1 + 2 * person], &dates[person]);
    if (why) {
      Refuse(person + 1, fields[1 + 2 * person], why);
      return;
    }
  }
  for (int person = 0; person < 2; ++person)
    if (dates[person].two_digit_year)
      NoteTwoDigitYear(person + 1, fields[1 + 2 * person], &dates[person]);
  const int32_t difference = dates[0].day_number - dates[1].day_number;
  const uint32_t gap = (uint32_t)(difference < 0 ? -difference : difference);
  const uint32_t r0 = gap % 23, r1 = gap % 28, r2 = gap % 33;
  const uint32_t remainders[3] = {r0 == 0 ? 23 : r0, r1 == 0 ? 28 : r1, r2 == 0 ? 33 : r2};
  const uint32_t p0 = percents[0][remainders[0]], p1 = percents[1][remainders[1]],
                 p2 = percents[2][remainders[2]];
  if (format == kJson) {
    PUT("{\"names\":[");
    PutJsonString(fields[0].text, fields[0].size, kinds[0]);
    *out++ = ',';
    PutJsonString(fields[2].text, fields[2].size, kinds[1]);
    PUT("],\"dates\":[");
    PutJsonDate(fields[1], &dates[0]);
    *out++ = ',';
    PutJsonDate(fields[3], &dates[1]);
    PUT("],\"days_apart\":");
    PutWhole(gap);
    PUT(",\"cycles\":{");
    for (int k = 0; k < 3; ++k)
      PutText(&cycle_json[k][remainders[k]]);
    PUT("},\"average\":");
    PutShort(&average_text[p0 + p1 + p2]);
    *out++ = '}';
  } else {
    if (format == kCsv) {
      PutCsvField(fields[0].text, fields[0].size, kinds[0]);
      *out++ = ',';
      PutCsvField(fields[2].text, fields[2].size, kinds[1]);
    } else {
      PutPlain(fields[0].text, fields[0].size);
      *out++ = '\t';
      PutPlain(fields[2].text, fields[2].size);
    }
    PutShort(&percent_text[p0]);
    PutShort(&percent_text[p1]);
    PutShort(&percent_text[p2]);
    *out++ = format == kCsv ? ',' : '\t';
    PutShort(&average_text[p0 + p1 + p2]);
  }
  *out++ = '\n';
}

/* Four fields read by the slower, general path. */
static void Pair(const struct Field fields[4]) {
  const unsigned kinds[2] = {NameKinds(fields[0].text, fields[0].size),
                             NameKinds(fields[2].text, fields[2].size)};
  const struct Numbers numbers[2] = {ReadNumbers(fields[1]), ReadNumbers(fields[3])};
  Compare(fields, kinds, numbers);
}

static void Skip(const char* why) {
  if (error_used + 256 > sizeof error_buffer) FlushErrors();
  error_used += (size_t)snprintf(error_buffer + error_used, 256, "velquora: line %lu: %s\n",
                                 line_number, why);
  skipped = 1;
}

static void WrongFieldCount(size_t count, const char* divided_by) {
  char why[128];
  snprintf(why, sizeof why, "%zu field%s, expected 4 divided by %s: NAME1, DATE1, NAME2, DATE2",
           count, count == 1 ? "" : "s", divided_by);
  Skip(why);
}

/* A tab-separated line, its line feed gone; its fields found with memchr. */
static void TabLine(const char* line, size_t size) {
  struct Field fields[4];
  const char* end = line + size;
  const char* at = line;
  size_t count = 0;
  for (;;) {
    const char* tab = memchr(at, '\t', (size_t)(end - at));
    const char* field_end = tab ? tab : end;
    if (count < 4) fields[count] = (struct Field){at, (size_t)(field_end - at)};
    ++count;
    if (!tab) break;
    at = tab + 1;
  }
  if (count != 4) {
    WrongFieldCount(count, "tabs");
    return;
  }
  Pair(fields);
}

/* A CSV record (RFC 4180) on one line, its line feed gone: fields divided
 * by commas, a field in double quotes may hold commas and doubled quotes. */
static void CsvLine(const char* line, size_t size) {
  static char unquoted[4][kMaxLine + 16];
  struct Field fields[4];
  const char* end = line + size;
  const char* at = line;
  size_t count = 0;
  for (;;) {
    struct Field field;
    if (at < end && *at == '"') {
      const char* open = at + 1;
      const char* close = open;
      int doubled = 0;
      for (;;) {
        close = memchr(close, '"', (size_t)(end - close));
        if (!close) Unsupported("a quoted field that does not end on its line");
        if (close + 1 < end && close[1] == '"') {
          doubled = 1;
          close += 2;
          continue;
        }
        break;
      }
      field = (struct Field){open, (size_t)(close - open)};
      if (doubled && count < 4) {
        char* copy = unquoted[count];
        size_t used = 0;
        for (const char* s = open; s < close; ++s) {
          copy[used++] = *s;
          if (*s == '"') ++s;
        }
        field = (struct Field){copy, used};
      }
      at = close + 1;
      if (at < end && *at != ',') Unsupported("text after a closing quote");
    } else {
      const char* comma = memchr(at, ',', (size_t)(end - at));
      const char* field_end = comma ? comma : end;
      field = (struct Field){at, (size_t)(field_end - at)};
      at = field_end;
    }
    if (count < 4) fields[count] = field;
    ++count;
    if (at >= end) break;
    ++at; /* the comma */
  }
  if (count != 4) {
    WrongFieldCount(count, "commas");
    return;
  }
  Pair(fields);
}

/* One line by the general path, its line feed at `line_end`. */
static void GeneralLine(const char* at, const char* line_end) {
  size_t length = (size_t)(line_end - at);
  if (length > kMaxLine) {
    Skip("longer than 4096 bytes");
    return;
  }
  if (length > 0 && at[length - 1] == '\r') --length;
  if (length == 0) return;
  if (at[0] == '#') {
    /* A comment, unless it reads as a pair: four fields whose dates read,
     * which this limit leaves to velquora. */
    const char divider = format == kCsv ? ',' : '\t';
    size_t dividers = 0;
    for (size_t k = 0; k < length; ++k)
      dividers += at[k] == divider || (format == kCsv && at[k] == '"');
    if (dividers == 3 || (format == kCsv && dividers > 3)) {
      Unsupported("a line that begins with # and may read as a pair");
    }
    return;
  }
  if (format == kCsv) {
    CsvLine(at, length);
  } else {
    TabLine(at, length);
  }
}

#ifdef __SSE2__
#include <emmintrin.h>

/* What the first 64 bytes of a line are, a bit a byte. */
struct Kinds {
  uint64_t divider, line_end, digit, date_divider, blank, other, escaped;
};

static struct Kinds Classify(const char* at) {
  struct Kinds kinds = {0, 0, 0, 0, 0, 0, 0};
  const char divider = format == kCsv ? ',' : '\t';
  /* What a name may not hold on this path: JSON escapes, CSV quotes. */
  const char escaped1 = format == kTabs ? 0x7f : '"';
  const char escaped2 = format == kJson ? '\\' : escaped1;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128((const __m128i*)(const void*)(at + 16 * k));
    const int shift = 16 * k;
#define BITS(vector) ((uint64_t)(uint16_t)_mm_movemask_epi8(vector) << shift)
    kinds.divider |= BITS(_mm_cmpeq_epi8(v, _mm_set1_epi8(divider)));
    kinds.line_end |= BITS(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    kinds.digit |= BITS(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
    kinds.date_divider |= BITS(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
    kinds.blank |= BITS(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    /* Below a blank or from 128 on (signed), and DEL. */
    kinds.other |= BITS(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(' ')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f))));
    kinds.escaped |= BITS(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(escaped1)),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8(escaped2))));
#undef BITS
  }
  return kinds;
}

static uint64_t Span(unsigned from, unsigned to) {
  return ((uint64_t)1 << to) - ((uint64_t)1 << from);
}

/* Up to eight digits at `at`, whole: the bytes of the digits moved to the
 * top of a word and combined in pairs, fours and eights. */
static uint32_t Digits(const char* at, unsigned count) {
  uint64_t v;
  memcpy(&v, at, 8);
  v <<= 8 * (8 - count);
  v = (v & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
  v = (v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32;
  return (uint32_t)v;
}

/* The number of one field of a date from its bits: digits in one run, only
 * blanks beside them, at most `most` of them; 0 when it is otherwise. */
static int Number(const char* line, uint64_t digits, unsigned most, uint32_t* value) {
  if (digits == 0) return 0;
  const unsigned first = (unsigned)__builtin_ctzll(digits);
  const uint64_t run = digits >> first;
  if (run & (run + 1)) return 0; /* not one run */
  const unsigned count = (unsigned)__builtin_ctzll(~run);
  if (count > most) return 0;
  *value = Digits(line + first, count);
  return 1;
}

/* The lowest bit of `bits` and, in `place`, where it stands; the bits left. */
static uint64_t TakeLowest(uint64_t bits, unsigned* place) {
  *place = (unsigned)__builtin_ctzll(bits);
  return bits & (bits - 1);
}

/* A date between bits `from` and `to` of the line, read from its bits; 0
 * when it is not the plain form this path reads. */
static int FastDate(const char* line, const struct Kinds* kinds, unsigned from, unsigned to,
                    struct Numbers* numbers) {
  const uint64_t span = Span(from, to);
  if (span & ~(kinds->digit | kinds->date_divider | kinds->blank)) return 0;
  uint64_t dividers = kinds->date_divider & span;
  unsigned first, second;
  if (dividers == 0 || (dividers = TakeLowest(dividers, &first)) == 0 ||
      TakeLowest(dividers, &second) != 0)
    return 0;
  return Number(line, kinds->digit & Span(from, first), 2, &numbers->month) &
         Number(line, kinds->digit & Span(first + 1, second), 2, &numbers->day) &
         Number(line, kinds->digit & Span(second + 1, to), 5, &numbers->year);
}

/* The bytes of a CSV line inside quotes, the quotes included, from its
 * quotes taken in pairs (a doubled quote inside is a pair of its own, next to
 * the others); 0 in `paired` when one is left over. */
static uint64_t Quoted(uint64_t quotes, int* paired) {
  uint64_t inside = 0;
  *paired = 0;
  while (quotes != 0) {
    unsigned open, close;
    quotes = TakeLowest(quotes, &open);
    if (quotes == 0) return 0;
    quotes = TakeLowest(quotes, &close);
    inside |= Span(open, close + 1);
  }
  *paired = 1;
  return inside;
}

/* A CSV name between bits `from` and `to` whose quotes are at `quotes`: the
 * field itself, or for a field in quotes what they hold, its doubled quotes
 * undone in `copy`; 0 when it is not a quoted field as RFC 4180 writes it. */
static int CsvName(const char* line, uint64_t quotes, unsigned from, unsigned to, char* copy,
                   struct Field* name) {
  *name = (struct Field){line + from, to - from};
  if ((quotes & Span(from, to)) == 0) return 1;
  if (to - from < 2 || line[from] != '"' || line[to - 1] != '"') return 0;
  uint64_t inner = quotes & Span(from + 1, to - 1);
  *name = (struct Field){line + from + 1, to - from - 2};
  if (inner == 0) return 1;
  size_t used = 0;
  for (unsigned at = from + 1; at < to - 1; ++at) {
    copy[used++] = line[at];
    if (line[at] != '"') continue;
    if (line[at + 1] != '"') return 0;
    ++at;
  }
  *name = (struct Field){copy, used};
  return 1;
}

/* A line of at most 64 bytes whose dates are plain, read from the bits of
 * its bytes; where it ends, or 0 for a line the general path must read. */
static const char* FastLine(const char* at, const char* end) {
  static char unquoted[2][64 + 16];
  const struct Kinds kinds = Classify(at);
  const size_t left = (size_t)(end - at);
  const uint64_t line_ends = kinds.line_end & (left >= 64 ? ~(uint64_t)0 : Span(0, (unsigned)left));
  if (line_ends == 0) return 0;
  const unsigned size = (unsigned)__builtin_ctzll(line_ends);
  if (size == 0 || at[0] == '#') return 0;
  /* Quotes: CSV's, around a field; in tab-separated lines, a name's own. */
  const uint64_t quotes = format == kCsv ? kinds.escaped & Span(0, size) : 0;
  int paired = 1;
  const uint64_t quoted = quotes ? Quoted(quotes, &paired) : 0;
  if (!paired) return 0;
  uint64_t dividers = kinds.divider & Span(0, size) & ~quoted;
  unsigned tabs[3];
  for (int k = 0; k < 3; ++k) {
    if (dividers == 0) return 0;
    dividers = TakeLowest(dividers, &tabs[k]);
  }
  if (dividers != 0) return 0;
  const unsigned starts[4] = {0, tabs[0] + 1, tabs[1] + 1, tabs[2] + 1};
  const unsigned ends[4] = {tabs[0], tabs[1], tabs[2], size};
  struct Numbers numbers[2];
  if ((quoted & (Span(starts[1], ends[1]) | Span(starts[3], ends[3]))) ||
      !FastDate(at, &kinds, starts[1], ends[1], &numbers[0]) ||
      !FastDate(at, &kinds, starts[3], ends[3], &numbers[1]))
    return 0;
  struct Field fields[4];
  for (int k = 1; k < 4; k += 2)
    fields[k] = (struct Field){at + starts[k], ends[k] - starts[k]};
  for (int person = 0; person < 2; ++person) {
    if (!CsvName(at, quotes, starts[2 * person], ends[2 * person], unquoted[person],
                 &fields[2 * person]))
      return 0;
  }
  ++line_number;
  /* A name of printable ASCII needs nothing done; any other is checked. */
  unsigned names[2];
  for (int person = 0; person < 2; ++person) {
    const unsigned from = starts[2 * person], to = ends[2 * person];
    names[person] = (kinds.other | kinds.escaped) & Span(from, to)
                        ? NameKinds(fields[2 * person].text, fields[2 * person].size)
                        : 0;
  }
  Compare(fields, names, numbers);
  return at + size + 1;
}
#else
static const char* FastLine(const char* at, const char* end) {
  (void)at, (void)end;
  return 0;
}
#endif

/* Every whole line of the buffer; returns where the unfinished one starts. */
static size_t Lines(const char* bytes, size_t size) {
  const char* at = bytes;
  const char* end = bytes + size;
  while (at < end) {
    const char* next = FastLine(at, end);
    if (!next) {
      const char* line_end = memchr(at, '\n', (size_t)(end - at));
      if (!line_end) break;
      ++line_number;
      GeneralLine(at, line_end);
      next = line_end + 1;
    }
    if (out >= out_buffer + kOutFlush) Flush();
    at = next;
  }
  return (size_t)(at - bytes);
}

/* The file's pages mapped, not read: what is timed is the writing. */
static int WriteFile(const char* path) {
  const int fd = open(path, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return perror(path), 1;
  const size_t size = (size_t)status.st_size;
  /* mmap refuses a length of zero, so an empty file ends here as a success with no output. */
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
  if (argc > 1)
    format = strcmp(argv[1], "--json") == 0 ? kJson : strcmp(argv[1], "--csv") == 0 ? kCsv : kTabs;
  MakeTables();
  MakeYears();
  MakeNameTables();
  size_t kept = 0;
  for (;;) {
    const ssize_t got = read(0, in_buffer + kept, kReadSize);
    if (got < 0) return perror("velquora_batch_limit: read"), 1;
    if (got == 0) break;
    const size_t size = kept + (size_t)got;
    const size_t start = Lines(in_buffer, size);
    kept = size - start;
    if (kept > kMaxLine) Unsupported("a line longer than a batch line may be");
    memmove(in_buffer, in_buffer + start, kept);
  }
  if (kept > 0) {
    in_buffer[kept++] = '\n';
    Lines(in_buffer, kept);
  }
  Flush();
  if (two_digit_years > 1) {
    if (error_used + 256 > sizeof error_buffer) FlushErrors();
    error_used += (size_t)snprintf(
        error_buffer + error_used, 256,
        "velquora: %lu more %s with a two-digit year %s read in the 1900s\n", two_digit_years - 1,
        two_digit_years == 2 ? "date" : "dates", two_digit_years == 2 ? "was" : "were");
  }
  FlushErrors();
  return skipped;
}

#include "platform/scripting/batch_input.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/shown_text.h"
#include "platform/error_text.h"
#include "platform/script_output.h"
#include "platform/whole_writes.h"

namespace velquora {
namespace {

// Input is read in pieces; each piece's whole lines make one chunk of work.
// Their results are about the same size in every format: a JSON object is
// about ten times its line, a tab-separated or CSV result a little shorter.
std::size_t LargestPiece(BatchFormat format) {
  return (format == BatchFormat::kJsonLines ? 32u : 128u) * std::size_t{1024};
}
// The room for a piece's results that each chunk holds for the whole run: a
// JSON object is up to some twenty times the shortest pair's line, a
// tab-separated or CSV result shorter than its line.
std::size_t ResultBytes(BatchFormat format, std::size_t piece) {
  return format == BatchFormat::kJsonLines ? 20 * piece : piece + piece / 2;
}
// What the chunks in flight hold in all, their input and their results,
// whatever the number of workers: with more than fifteen (more than thirty
// for tab-separated and CSV results) each piece is smaller, so that memory
// does not grow with the processors. Where an address-space limit has no
// room for it, fewer workers are made (see MakeRing).
constexpr std::size_t kRingBytes = std::size_t{20} * 1024 * 1024;
// Below a few lines a piece, a chunk would cost more to hand over than to
// compare.
constexpr std::size_t kSmallestPiece = std::size_t{4} * 1024;
// What each read asks for with `chunks` chunks in flight.
std::size_t PieceFor(BatchFormat format, std::size_t chunks) {
  const std::size_t largest = LargestPiece(format);
  const std::size_t fitting =
      kRingBytes / chunks * largest / (largest + ResultBytes(format, largest));
  return std::clamp(fitting, kSmallestPiece, largest);
}
// What one chunk's bytes may hold: the unfinished line carried over from
// the read before (cut to one byte more than a batch line may have), a
// piece, and the line feed a last unended line gets.
std::size_t ChunkBytes(std::size_t piece) {
  return BatchCompare::kMaxLineBytes + 1 + piece + 1;
}
// Chunks in flight a worker: with one chunk each, a worker that has done
// its chunk would wait for the oldest to be written before it got another.
constexpr unsigned kChunksPerWorker = 2;
// Each worker's stack: its deepest call formats a number or an error line.
constexpr std::size_t kWorkerStack = std::size_t{256} * 1024;

// UTF-8's byte-order mark, which a spreadsheet's "CSV UTF-8" begins with.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class ReadStatus { kMore, kEnd, kFailed };

// An input cut into chunks of whole lines, each ended by a line feed.
// Each read goes into the caller's bytes after the unfinished line of the
// read before, which is all that is copied: the reading thread neither
// clears the bytes nor looks at the lines, which the workers count. A line
// too long to be a pair is cut to one byte more than a batch line may have,
// so that it is still reported under its own number, and the rest of it is
// dropped as it arrives. A byte-order mark that begins the input is
// dropped, however the reads divide it.
class ChunkReader {
 public:
  // Reads from the input `inputs` has open.
  explicit ChunkReader(BatchInputs& inputs) : inputs_(inputs) {
    carried_.reserve(BatchCompare::kMaxLineBytes + 1);
  }
  // One read of up to `piece` bytes into `bytes` (room for ChunkBytes of
  // it); `lines` gets the size of the whole lines it completed at their
  // start (perhaps none). At the end of the input, a last line without its
  // line feed gets one.
  ReadStatus Read(char* bytes, std::size_t piece, std::size_t& lines);

 private:
  bool MarkStillToCome(char* bytes, std::size_t& size, bool ended);
  std::size_t DropCutRest(char* bytes, std::size_t from, std::size_t size);
  void Carry(const char* start, std::size_t size);

  BatchInputs& inputs_;
  std::string carried_;  // the start of a line the next read goes on with
  bool cutting_ = false;
  bool at_start_ = true;  // a byte-order mark may still begin what is read
};

ReadStatus ChunkReader::Read(char* bytes, std::size_t piece, std::size_t& lines) {
  lines = 0;
  const std::size_t kept = carried_.size();
  std::memcpy(bytes, carried_.data(), kept);
  carried_.clear();
  const ssize_t got = inputs_.Read(bytes + kept, piece);
  if (got < 0) return ReadStatus::kFailed;
  std::size_t size = kept + static_cast<std::size_t>(got);
  if (at_start_ && MarkStillToCome(bytes, size, got == 0)) {
    Carry(bytes, size);
    return ReadStatus::kMore;
  }
  if (got == 0) {
    if (size > 0) {
      bytes[size++] = '\n';
      lines = size;
    }
    return ReadStatus::kEnd;
  }
  if (cutting_) size = DropCutRest(bytes, kept, size);
  const auto* last = static_cast<const char*>(memrchr(bytes, '\n', size));
  if (last != nullptr) lines = static_cast<std::size_t>(last - bytes) + 1;
  Carry(bytes + lines, size - lines);
  return ReadStatus::kMore;
}

// At the input's start: drops a byte-order mark from the `size` bytes read
// so far, or says that they are the start of one and more may follow.
bool ChunkReader::MarkStillToCome(char* bytes, std::size_t& size, bool ended) {
  const std::string_view start(bytes, std::min(size, kByteOrderMark.size()));
  if (kByteOrderMark.starts_with(start) && start.size() < kByteOrderMark.size() && !ended) {
    return true;
  }
  at_start_ = false;
  if (start == kByteOrderMark) {
    size -= kByteOrderMark.size();
    std::memmove(bytes, bytes + kByteOrderMark.size(), size);
  }
  return false;
}

// Drops what arrived from `from` on up to the line feed that ends the cut
// line, or all of it while that line goes on; the size left.
std::size_t ChunkReader::DropCutRest(char* bytes, std::size_t from, std::size_t size) {
  const auto* end = static_cast<const char*>(std::memchr(bytes + from, '\n', size - from));
  cutting_ = end == nullptr;
  if (cutting_) return from;
  const std::size_t rest = size - static_cast<std::size_t>(end - bytes);
  std::memmove(bytes + from, end, rest);
  return from + rest;
}

void ChunkReader::Carry(const char* start, std::size_t size) {
  if (!cutting_ && size > BatchCompare::kMaxLineBytes) {
    size = BatchCompare::kMaxLineBytes + 1;
    cutting_ = true;
  }
  carried_.assign(start, size);
}

// One chunk of the input and what became of it. Its memory is kept for the
// whole run and filled again once the chunk is written, so that neither the
// input nor the results are faulted in afresh, page by page.
struct alignas(64) Chunk {
  Chunk(std::size_t capacity, std::size_t result_bytes)
      : bytes(std::make_unique_for_overwrite<char[]>(capacity)) {
    results.reserve(result_bytes);
  }

  // What the reading thread hands over: the bytes, the whole lines' size
  // (each ended by a line feed), and the input's name (see BatchCompare),
  // empty for standard input. Where comparing goes on (size: every line is
  // compared), and how many lines come before that: the input's header
  // names its columns, and it is passed over, unread, with the lines before
  // it, which hold nothing to compare, but they are lines of the input all
  // the same. What a worker makes of its lines up to `next`: its lines
  // skipped, numbered from its first line, its results, the notes for the
  // run to place among the errors (see BatchNotes), and the bytes they
  // hold. (In the order that leaves the least padding.)
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t next = 0;
  std::size_t lines = 0;
  std::size_t held = 0;
  std::string_view source;
  std::vector<SkippedLine> skipped;
  // In place of lines: the reason a file could not be read, said after
  // every result before it.
  std::string report;
  std::string results;
  ChunkNotes notes;
  bool starts_source = false;  // its lines are the first of `source`
  bool compared = false;       // guarded by the pipeline's mutex once handed over
};

// The lines compared at a time, about, between looks at what a chunk holds.
constexpr std::size_t kLinesAtOnce = std::size_t{2} * 1024;

// What a skipped line holds in memory, its reason's block (and the
// allocator's word before it) too.
std::size_t HeldBytes(const SkippedLine& line) {
  return sizeof line + line.why.capacity() + 1 + sizeof(std::size_t);
}

// A chunk's lines compared from where they stopped, sharing nothing with any
// other chunk, until all are, or until its results and skipped lines would
// hold more than its results have room for, if the lines to come give what
// those before gave: then the rest is compared as the chunk is written, a
// part at a time, so that memory stays bounded whatever the lines give (a
// line of two bytes may give an error line of a hundred).
void CompareChunk(BatchCompare& comparer, Chunk& chunk) {
  const std::string_view lines(chunk.bytes.get(), chunk.size);
  const std::size_t room = chunk.results.capacity();
  const std::size_t first = chunk.next;
  comparer.ContinueAfter(chunk.lines);
  chunk.results.clear();
  chunk.skipped.clear();
  chunk.held = 0;
  std::size_t skipped_held = 0;
  do {
    const std::size_t end = chunk.next + kLinesAtOnce >= lines.size()
                                ? lines.size()
                                : lines.find('\n', chunk.next + kLinesAtOnce) + 1;
    const std::size_t skipped_before = chunk.skipped.size();
    comparer.Lines(lines.substr(chunk.next, end - chunk.next), chunk.results, chunk.skipped);
    chunk.next = end;
    for (std::size_t k = skipped_before; k < chunk.skipped.size(); ++k)
      skipped_held += HeldBytes(chunk.skipped[k]);
    chunk.held = chunk.results.size() + skipped_held;
  } while (chunk.next < lines.size() &&
           chunk.held + (chunk.held / (chunk.next - first) + 1) * kLinesAtOnce <= room);
  chunk.lines = comparer.line_number();
  chunk.notes = comparer.TakeNotes();
}

// Whether standard output and standard error are one file (a terminal, a
// file both are sent to, one pipe), where their lines stand in the order
// they are written.
bool OutputsAreOneFile() {
  struct stat out {};
  struct stat err {};
  return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// Writes chunks, one at a time and in the order they were read: their
// results on standard output and their error lines, numbered by the lines
// of their input written before them. Where both outputs are one file,
// each error line stands among the results in line order; otherwise a
// chunk's errors follow its results, so that each output is written in
// large pieces. Each chunk is written whole before a fatal signal acts.
// Once standard output has failed, the rest is dropped: the reason is said
// once, at the end.
class ChunkWriter {
 public:
  // `header`: the results start with a header line.
  ChunkWriter(BatchFormat format, bool header);
  // The chunk's results and skipped lines, those of its lines compared
  // since the last write of it; its last write once all are.
  void Write(const Chunk& chunk);
  // Whether standard output has failed: nothing more is worth reading.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  int Finish();

 private:
  void WriteLines(const Chunk& chunk);
  void Report(std::string_view why);

  ScriptOutput output_;
  std::string errors_;
  std::size_t lines_before_ = 0;  // of the current source, written
  std::size_t skipped_ = 0;
  bool reported_ = false;
  bool in_chunk_ = false;  // a chunk is written in parts, and more are to come
  bool in_line_order_ = OutputsAreOneFile();
  BatchNotes notes_;
  std::atomic<bool> failed_ = false;
};

ChunkWriter::ChunkWriter(BatchFormat format, bool header) {
  if (header) output_.text() = BatchHeader(format);
}

void ChunkWriter::Write(const Chunk& chunk) {
  const WholeWrite whole;
  if (!in_chunk_) {
    if (chunk.starts_source) lines_before_ = 0;
    if (!chunk.report.empty()) Report(chunk.report);
  }
  skipped_ += chunk.skipped.size();
  if (!output_.failed()) {
    WriteLines(chunk);
    failed_.store(output_.failed(), std::memory_order_relaxed);
  }
  in_chunk_ = chunk.next < chunk.size;
  if (!in_chunk_) lines_before_ += chunk.lines;
}

// The results up to each place where error lines and notes stand, then
// those, together, and the results after the last: in line order where
// both outputs are one file, all after the results otherwise. The notes at
// a place are placed as a chunk of their own would place them.
void ChunkWriter::WriteLines(const Chunk& chunk) {
  const std::string_view results = chunk.results;
  const std::vector<SkippedLine>& skipped = chunk.skipped;
  const std::vector<ChunkNotes::FirstDate>& firsts = chunk.notes.firsts;
  const auto place = [&](std::size_t results_before) {
    return in_line_order_ ? results_before : results.size();
  };
  std::size_t written = 0, skip = 0, note = 0;
  bool counted = false;  // the chunk's counts of notes, given with its first place
  while (skip < skipped.size() || note < firsts.size() || !counted) {
    std::size_t at = results.size();
    if (skip < skipped.size()) at = std::min(at, place(skipped[skip].results_before));
    if (note < firsts.size()) at = std::min(at, place(firsts[note].results_before));
    std::size_t skip_end = skip;
    while (skip_end < skipped.size() && place(skipped[skip_end].results_before) == at)
      ++skip_end;
    ChunkNotes here;
    for (; note < firsts.size() && place(firsts[note].results_before) == at; ++note) {
      here.firsts.push_back(firsts[note]);
      here.firsts.back().skipped_before -= skip;
    }
    if (const std::optional<std::size_t> hint = chunk.notes.comma_hint_skip;
        hint && *hint >= skip && *hint < skip_end) {
      here.comma_hint_skip = *hint - skip;
    }
    if (!counted) here.counts = chunk.notes.counts;
    counted = true;
    output_.Write(results.substr(written, at - written));
    written = at;
    AppendChunkErrors(errors_, chunk.source, lines_before_,
                      std::span(skipped).subspan(skip, skip_end - skip), here, notes_);
    if (!output_.failed()) output_.Errors(errors_);
    errors_.clear();
    skip = skip_end;
  }
  output_.Write(results.substr(written));
}

// A line on standard error after every result before it; the run then
// ends with status 1.
void ChunkWriter::Report(std::string_view why) {
  reported_ = true;
  std::string line(why);
  line += '\n';
  if (!output_.failed()) output_.Errors(line);
}

int ChunkWriter::Finish() {
  const WholeWrite whole;
  if (std::string closing = notes_.Closing(); !output_.failed()) output_.Errors(closing);
  return output_.Finish(skipped_ > 0 || reported_ ? kExitRefused : kExitOk);
}

// The processors this process may run on (taskset, a container's share),
// not all those the machine has.
unsigned UsableProcessors() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&usable));
  }
  return std::thread::hardware_concurrency();
}

// A worker needs little stack: the default (the stack limit, often 8 MiB)
// reserves that much address space per thread, which an address-space limit
// may not hold for all of them. Every thread made after this gets the small
// stack, the standard library's among them.
void UseSmallStacks() {
  pthread_attr_t small;
  if (pthread_attr_init(&small) != 0) return;
  if (pthread_attr_setstacksize(&small, kWorkerStack) == 0) pthread_setattr_default_np(&small);
  pthread_attr_destroy(&small);
}

// Under an address-space limit, one allocator arena for every thread: a
// thread's own reserves 64 MiB of address space, which the limit seldom
// has room for, and a thread without one maps a block of its own for each
// allocation, a page for a few bytes. Called before the first worker
// starts, while the process has one thread.
void ShareOneArenaUnderALimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);  // NOLINT(concurrency-mt-unsafe): one thread yet
  }
}

// Chunks compared on a worker a processor and written in the order they
// were read. The chunks go round a ring: the reading thread fills the next
// free one and hands it over; a worker takes the oldest chunk not yet taken
// and compares it; whichever worker finds the oldest chunks compared writes
// them, and their memory is filled again. Memory stays flat, bounded by the
// chunks in the ring. With one processor, or where no thread can be made,
// the reading thread compares and writes each chunk itself. What a worker
// throws (no memory) ends the run on the reading thread, as it would have
// without workers.
class BatchPipeline {
 public:
  explicit BatchPipeline(const BatchRequest& request);
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;
  ~BatchPipeline();

  // The chunks handed over next come from `source` (see BatchCompare), from
  // its first line on; with a header, it has one of its own.
  void BeginSource(std::string_view source);
  // The bytes of the next chunk to hand over, once one is free.
  char* NextBytes() { return Free().bytes.get(); }
  // Hands over the next chunk's first `size` bytes, its whole lines.
  void Submit(std::size_t size);
  // A line on standard error after every result before it; the run then
  // ends with status 1.
  void Report(std::string_view why);
  bool failed() const { return writer_.failed(); }
  // What the next read asks for.
  std::size_t piece() const { return piece_now_.load(std::memory_order_relaxed); }
  int Finish();

 private:
  void MakeRing(unsigned& workers);
  Chunk& Free();
  void FindHeader(Chunk& chunk);
  void HandOver(Chunk& chunk);
  void Serve();
  void ServeChunks();
  void WriteCompared(std::unique_lock<std::mutex>& lock, BatchCompare& comparer);
  void WriteWhole(Chunk& chunk, BatchCompare& comparer);
  void FitPiece(const Chunk& chunk, bool stopped_short);
  void RethrowFailure() const;

  BatchFormat format_;
  bool csv_input_;
  bool header_;
  std::size_t piece_ = 0;  // the largest read
  std::atomic<std::size_t> piece_now_ = 0;
  ChunkWriter writer_;
  std::string_view source_;
  bool starts_source_ = false;
  bool header_pending_ = false;           // the source's header is still to come
  std::optional<BatchCompare> comparer_;  // the reading thread's, without workers

  std::vector<Chunk> ring_;
  // Chunks counted from the first: handed over, taken by a worker, written;
  // the chunk numbered n is ring_[n % ring_.size()].
  std::uint64_t handed_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t written_ = 0;
  bool writing_ = false;  // a worker is writing the oldest chunks
  bool stopping_ = false;
  std::exception_ptr failure_;  // what a worker threw
  std::mutex mutex_;
  std::condition_variable queued_;  // a chunk handed over, or stopping
  std::condition_variable room_;    // a chunk written
  std::vector<std::jthread> workers_;
};

BatchPipeline::BatchPipeline(const BatchRequest& request)
    : format_(request.format),
      csv_input_(request.csv_input),
      header_(request.header),
      writer_(request.format, request.header) {
  // One processor gains nothing from a thread. The ring is made first, for
  // every worker wanted: nothing after the first thread may throw.
  const unsigned processors = request.processors > 0 ? request.processors : UsableProcessors();
  unsigned wanted = processors >= 2 ? processors : 0;
  MakeRing(wanted);
  if (wanted > 0) {
    UseSmallStacks();
    ShareOneArenaUnderALimit();
  }
  workers_.reserve(wanted);
  for (unsigned k = 0; k < wanted; ++k) {
    try {
      workers_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      break;  // a resource limit: go on with the workers made so far
    }
  }
  // The workers wait for the first chunk under the mutex, so the ring may
  // still be cut to the workers made (its memory, never touched, is given
  // back).
  std::lock_guard lock(mutex_);
  const std::size_t chunks = std::max<std::size_t>(1, kChunksPerWorker * workers_.size());
  ring_.erase(ring_.begin() + static_cast<std::ptrdiff_t>(chunks), ring_.end());
  if (workers_.empty()) comparer_.emplace(format_, csv_input_);
}

// The ring for `workers`, or for as many fewer as memory has room for.
void BatchPipeline::MakeRing(unsigned& workers) {
  for (;;) {
    const std::size_t chunks = std::max(1u, kChunksPerWorker * workers);
    piece_ = PieceFor(format_, chunks);
    try {
      ring_.reserve(chunks);
      while (ring_.size() < chunks)
        ring_.emplace_back(ChunkBytes(piece_), ResultBytes(format_, piece_));
      piece_now_.store(piece_, std::memory_order_relaxed);
      return;
    } catch (const std::bad_alloc&) {
      if (workers == 0) throw;
      workers /= 2;
      std::vector<Chunk>().swap(ring_);
    }
  }
}

BatchPipeline::~BatchPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  workers_.clear();  // joined
}

void BatchPipeline::BeginSource(std::string_view source) {
  source_ = source;
  starts_source_ = true;
  header_pending_ = header_;
}

// The chunk the reading thread fills next, once it has been written.
Chunk& BatchPipeline::Free() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return handed_ - written_ < ring_.size() || failure_; });
  RethrowFailure();
  return ring_[handed_ % ring_.size()];
}

void BatchPipeline::Submit(std::size_t size) {
  Chunk& chunk = Free();
  chunk.size = size;
  chunk.next = 0;
  chunk.lines = 0;
  if (header_pending_) FindHeader(chunk);
  chunk.report.clear();
  HandOver(chunk);
}

// The source's header is its first line that is neither blank nor a
// comment: a file may begin with notes on what it holds. It may come in a
// later chunk, after many such lines.
void BatchPipeline::FindHeader(Chunk& chunk) {
  const std::string_view lines(chunk.bytes.get(), chunk.size);
  std::size_t count = 0;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    ++count;
    if (!PassedOver(lines.substr(start, end - start), csv_input_)) {
      chunk.next = end + 1;
      chunk.lines = count;
      header_pending_ = false;
      return;
    }
    start = end + 1;
  }
}

void BatchPipeline::Report(std::string_view why) {
  Chunk& chunk = Free();
  chunk.size = 0;
  chunk.next = 0;
  chunk.lines = 0;
  chunk.report = why;
  HandOver(chunk);
}

// The chunk goes to the workers, or is done at once without them.
void BatchPipeline::HandOver(Chunk& chunk) {
  chunk.source = source_;
  chunk.starts_source = starts_source_;
  starts_source_ = false;
  if (comparer_) {
    CompareChunk(*comparer_, chunk);
    WriteWhole(chunk, *comparer_);
    ++handed_, ++written_;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    chunk.compared = false;
    ++handed_;
  }
  queued_.notify_one();
}

void BatchPipeline::Serve() {
  try {
    ServeChunks();
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    room_.notify_all();
  }
}

void BatchPipeline::ServeChunks() {
  BatchCompare comparer(format_, csv_input_);
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || taken_ < handed_; });
    if (stopping_ || failure_) return;
    Chunk& chunk = ring_[taken_++ % ring_.size()];
    lock.unlock();
    CompareChunk(comparer, chunk);
    lock.lock();
    chunk.compared = true;
    if (!writing_) WriteCompared(lock, comparer);
  }
}

// Writes the oldest chunks as long as they are compared, the mutex let go
// while each is written; one worker at a time does so.
void BatchPipeline::WriteCompared(std::unique_lock<std::mutex>& lock, BatchCompare& comparer) {
  writing_ = true;
  while (written_ < handed_ && ring_[written_ % ring_.size()].compared && !failure_) {
    Chunk& oldest = ring_[written_ % ring_.size()];
    lock.unlock();
    WriteWhole(oldest, comparer);
    lock.lock();
    ++written_;
    room_.notify_one();
  }
  writing_ = false;
}

// A chunk that stopped short is written a part at a time, its lines
// compared here between the parts.
void BatchPipeline::WriteWhole(Chunk& chunk, BatchCompare& comparer) {
  FitPiece(chunk, chunk.next < chunk.size);
  writer_.Write(chunk);
  while (chunk.next < chunk.size && !writer_.failed()) {
    CompareChunk(comparer, chunk);
    writer_.Write(chunk);
  }
}

// Lines that give much more than they hold (short lines that cannot be
// read, each an error line) stop their chunks short, and the rest of each
// is then compared by one thread, as it is written: the reads are halved
// until their chunks fit, and doubled again once they fit easily.
void BatchPipeline::FitPiece(const Chunk& chunk, bool stopped_short) {
  const std::size_t piece = piece_now_.load(std::memory_order_relaxed);
  if (stopped_short) {
    piece_now_.store(std::max(kSmallestPiece, piece / 2), std::memory_order_relaxed);
  } else if (chunk.held < chunk.results.capacity() / 4 && piece < piece_) {
    piece_now_.store(std::min(piece_, 2 * piece), std::memory_order_relaxed);
  }
}

void BatchPipeline::RethrowFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

int BatchPipeline::Finish() {
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return written_ == handed_ || failure_; });
    RethrowFailure();
  }
  return writer_.Finish();
}

// One input read to its end (or until standard output fails) into the
// pipeline; `name` says which in a read error.
void ReadSource(BatchPipeline& pipeline, BatchInputs& inputs, std::string_view name) {
  ChunkReader reader(inputs);
  for (;;) {
    std::size_t lines = 0;
    char* const bytes = pipeline.NextBytes();
    const ReadStatus status = reader.Read(bytes, pipeline.piece(), lines);
    if (lines > 0) pipeline.Submit(lines);
    if (status == ReadStatus::kEnd || pipeline.failed()) return;
    if (status == ReadStatus::kFailed) {
      const int error = errno;
      pipeline.Report("cannot read " + MessageFileName(name) + ": " + ErrorText(error));
      return;
    }
  }
}

constexpr std::string_view kStandardInput = "-";

// The process's inputs: the files named, and standard input.
class ProcessInputs final : public BatchInputs {
 public:
  bool Open(std::string_view file) override {
    fd_ = file == kStandardInput ? STDIN_FILENO
                                 : open(std::string(file).c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
  }
  ssize_t Read(char* data, std::size_t size) override { return ReadSome(fd_, data, size); }
  void Close() override {
    if (fd_ != STDIN_FILENO) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

int RunBatchCompare(const BatchRequest& request) {
  const FatalSignalsWaitForWrites whole_lines;
  ProcessInputs inputs;
  return RunBatchCompare(request, inputs);
}

int RunBatchCompare(const BatchRequest& request, BatchInputs& inputs) {
  BatchPipeline pipeline(request);
  const std::vector<std::string_view> files =
      request.files.empty() ? std::vector<std::string_view>{kStandardInput} : request.files;
  for (const std::string_view file : files) {
    if (pipeline.failed()) break;
    // A file that cannot be read is said and passed over, as cat does.
    if (!inputs.Open(file)) {
      const int error = errno;
      pipeline.Report(MessageFileName(file) + ": " + ErrorText(error));
      continue;
    }
    const bool standard_input = file == kStandardInput;
    pipeline.BeginSource(standard_input ? std::string_view() : file);
    ReadSource(pipeline, inputs, standard_input ? "standard input" : file);
    inputs.Close();
  }
  return pipeline.Finish();
}

}  // namespace velquora

#include "platform/scripting/batch_input.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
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
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/error_text.h"
#include "platform/script_output.h"

namespace velquora {
namespace {

// Input is read in pieces; each piece's whole lines make one chunk of work.
// Their results are about the same size in every format: a JSON object is
// about ten times its line, a tab-separated or CSV result a little shorter.
std::size_t ReadPiece(BatchFormat format) {
  return (format == BatchFormat::kJsonLines ? 32u : 128u) * std::size_t{1024};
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

enum class ReadStatus { kMore, kEnd, kFailed };

// An input cut into chunks of whole lines, each ended by a line feed.
// Each read goes into the caller's bytes after the unfinished line of the
// read before, which is all that is copied: the reading thread neither
// clears the bytes nor looks at the lines, which the workers count. A line
// too long to be a pair is cut to one byte more than a batch line may have,
// so that it is still reported under its own number, and the rest of it is
// dropped as it arrives.
class ChunkReader {
 public:
  // Reads of `piece` bytes.
  ChunkReader(int fd, std::size_t piece) : fd_(fd), piece_(piece) {
    carried_.reserve(BatchCompare::kMaxLineBytes + 1);
  }
  // One read into `bytes` (room for ChunkBytes); `lines` gets the size of
  // the whole lines it completed at their start (perhaps none). At the end of
  // the input, a last line without its line feed gets one.
  ReadStatus Read(char* bytes, std::size_t& lines);

 private:
  std::size_t DropCutRest(char* bytes, std::size_t from, std::size_t size);
  void Carry(const char* start, std::size_t size);

  int fd_;
  std::size_t piece_;
  std::string carried_;  // the start of a line the next read goes on with
  bool cutting_ = false;
};

ReadStatus ChunkReader::Read(char* bytes, std::size_t& lines) {
  lines = 0;
  const std::size_t kept = carried_.size();
  std::memcpy(bytes, carried_.data(), kept);
  carried_.clear();
  const ssize_t got = ReadSome(fd_, bytes + kept, piece_);
  if (got < 0) return ReadStatus::kFailed;
  std::size_t size = kept + static_cast<std::size_t>(got);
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
  explicit Chunk(std::size_t capacity) : bytes(std::make_unique_for_overwrite<char[]>(capacity)) {}

  // What the reading thread hands over: the bytes, the whole lines' size
  // (each ended by a line feed), and the input's name (see BatchCompare),
  // empty for standard input; what a worker makes of it: how many lines it
  // holds, its lines skipped, numbered from its first line, and its results.
  // (In the order that leaves the least padding.)
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t lines = 0;
  std::string_view source;
  std::vector<SkippedLine> skipped;
  // In place of lines: the reason a file could not be read, said after
  // every result before it.
  std::string report;
  std::string results;
  ChunkNotes notes;            // for the run to place among the errors (see BatchNotes)
  bool starts_source = false;  // its lines are the first of `source`
  bool header = false;         // its first line is the input's header
  bool compared = false;       // guarded by the pipeline's mutex once handed over
};

// One chunk compared, sharing nothing with any other.
void CompareChunk(BatchCompare& comparer, Chunk& chunk) {
  std::string_view lines(chunk.bytes.get(), chunk.size);
  std::size_t lines_before = 0;
  if (chunk.header) {
    // The header names the input's columns; it is passed over, unread, but
    // it is a line of the input all the same.
    lines.remove_prefix(lines.find('\n') + 1);
    lines_before = 1;
  }
  comparer.ContinueAfter(lines_before);
  chunk.results.clear();
  chunk.skipped.clear();
  comparer.Lines(lines, chunk.results, chunk.skipped);
  chunk.lines = comparer.line_number();
  chunk.notes = comparer.TakeNotes();
}

// Writes chunks, one at a time and in the order they were read: their
// results on standard output, then their error lines, numbered by the
// lines of their input written before them. Once standard output has
// failed, the rest is dropped: the reason is said once, at the end.
class ChunkWriter {
 public:
  // `header`: the results start with a header line.
  ChunkWriter(BatchFormat format, bool header);
  void Write(const Chunk& chunk);
  // Whether standard output has failed: nothing more is worth reading.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  int Finish();

 private:
  void Report(std::string_view why);

  ScriptOutput output_;
  std::string errors_;
  std::size_t lines_before_ = 0;  // of the current source, written
  std::size_t skipped_ = 0;
  bool reported_ = false;
  BatchNotes notes_;
  std::atomic<bool> failed_ = false;
};

ChunkWriter::ChunkWriter(BatchFormat format, bool header) {
  if (header) output_.text() = BatchHeader(format);
}

void ChunkWriter::Write(const Chunk& chunk) {
  if (chunk.starts_source) lines_before_ = 0;
  if (!chunk.report.empty()) Report(chunk.report);
  skipped_ += chunk.skipped.size();
  if (!output_.failed()) {
    output_.Write(chunk.results);
    AppendChunkErrors(errors_, chunk.source, lines_before_, chunk.skipped, chunk.notes, notes_);
    if (!output_.failed()) output_.Errors(errors_);
    errors_.clear();
    failed_.store(output_.failed(), std::memory_order_relaxed);
  }
  lines_before_ += chunk.lines;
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
  // its first line on.
  void BeginSource(std::string_view source);
  // The bytes of the next chunk to hand over, once one is free.
  char* NextBytes() { return Free().bytes.get(); }
  // Hands over the next chunk's first `size` bytes, its whole lines.
  void Submit(std::size_t size);
  // A line on standard error after every result before it; the run then
  // ends with status 1.
  void Report(std::string_view why);
  bool failed() const { return writer_.failed(); }
  // What each read asks for.
  std::size_t piece() const { return piece_; }
  int Finish();

 private:
  Chunk& Free();
  void HandOver(Chunk& chunk);
  void Serve();
  void ServeChunks();
  void WriteCompared(std::unique_lock<std::mutex>& lock);
  void RethrowFailure() const;

  BatchFormat format_;
  bool csv_input_;
  std::size_t piece_;
  ChunkWriter writer_;
  std::string_view source_;
  bool starts_source_ = false;
  bool header_pending_ = false;           // the input's first line is still to come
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
      piece_(ReadPiece(request.format)),
      writer_(request.format, request.header),
      header_pending_(request.header) {
  // One processor gains nothing from a thread. The ring is made first, for
  // every worker wanted: nothing after the first thread may throw.
  const unsigned processors = UsableProcessors();
  const unsigned wanted = processors >= 2 ? processors : 0;
  const std::size_t most_chunks = std::max(1u, kChunksPerWorker * wanted);
  ring_.reserve(most_chunks);
  while (ring_.size() < most_chunks)
    ring_.emplace_back(ChunkBytes(piece_));
  if (wanted > 0) UseSmallStacks();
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
  chunk.header = header_pending_;
  header_pending_ = false;
  chunk.report.clear();
  HandOver(chunk);
}

void BatchPipeline::Report(std::string_view why) {
  Chunk& chunk = Free();
  chunk.size = 0;
  chunk.header = false;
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
    writer_.Write(chunk);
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
    if (!writing_) WriteCompared(lock);
  }
}

// Writes the oldest chunks as long as they are compared, the mutex let go
// while each is written; one worker at a time does so.
void BatchPipeline::WriteCompared(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  while (written_ < handed_ && ring_[written_ % ring_.size()].compared && !failure_) {
    const Chunk& oldest = ring_[written_ % ring_.size()];
    lock.unlock();
    writer_.Write(oldest);
    lock.lock();
    ++written_;
    room_.notify_one();
  }
  writing_ = false;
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
void ReadSource(BatchPipeline& pipeline, int fd, std::string_view name) {
  ChunkReader reader(fd, pipeline.piece());
  for (;;) {
    std::size_t lines = 0;
    const ReadStatus status = reader.Read(pipeline.NextBytes(), lines);
    if (lines > 0) pipeline.Submit(lines);
    if (status == ReadStatus::kEnd || pipeline.failed()) return;
    if (status == ReadStatus::kFailed) {
      const int error = errno;
      pipeline.Report("cannot read " + std::string(name) + ": " + ErrorText(error));
      return;
    }
  }
}

}  // namespace

int RunBatchCompare(const BatchRequest& request) {
  BatchPipeline pipeline(request);
  static constexpr std::string_view kStandardInput = "-";
  const std::vector<std::string_view> files =
      request.files.empty() ? std::vector<std::string_view>{kStandardInput} : request.files;
  for (const std::string_view file : files) {
    if (pipeline.failed()) break;
    if (file == kStandardInput) {
      pipeline.BeginSource({});
      ReadSource(pipeline, STDIN_FILENO, "standard input");
      continue;
    }
    // A file that cannot be read is said and passed over, as cat does.
    const int fd = open(std::string(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      pipeline.Report(std::string(file) + ": " + ErrorText(error));
      continue;
    }
    pipeline.BeginSource(file);
    ReadSource(pipeline, fd, file);
    close(fd);
  }
  return pipeline.Finish();
}

}  // namespace velquora

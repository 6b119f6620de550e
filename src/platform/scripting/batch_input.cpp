#include "platform/scripting/batch_input.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/error_text.h"
#include "platform/script_output.h"

namespace velquora {
namespace {

// Input is read in pieces of this size; each piece's whole lines make one
// chunk of work.
constexpr std::size_t kReadPiece = std::size_t{128} * 1024;
// More threads than this gain little: writing the results takes over.
constexpr unsigned kMostWorkers = 8;
// Each worker's stack: its deepest call formats a number or an error line.
constexpr std::size_t kWorkerStack = std::size_t{256} * 1024;

enum class ReadStatus { kMore, kEnd, kFailed };

// An input cut into chunks of whole lines, each ended by a line feed.
// Each read fills a buffer of its own, which goes to a worker as it is once
// its unfinished last line has been carried over to the next. A line too
// long to be a pair is cut to one byte more than a batch line may have, so
// that it is still reported under its own number, and the rest of it is
// dropped as it arrives.
class ChunkReader {
 public:
  explicit ChunkReader(int fd) : fd_(fd) {}
  // One read, into the memory `chunk` holds if any; `chunk` gets the whole
  // lines it completed (perhaps none). At the end of the input, a last line
  // without its line feed gets one.
  ReadStatus Read(std::string& chunk);
  // Whether a read would return at once.
  bool Ready() const;

 private:
  void DropCutRest(std::string& buffer, std::size_t from);

  int fd_;
  std::string carried_;  // the start of a line the next read goes on with
  bool cutting_ = false;
};

bool ChunkReader::Ready() const {
  pollfd input{fd_, POLLIN, 0};
  return poll(&input, 1, 0) != 0;
}

ReadStatus ChunkReader::Read(std::string& chunk) {
  std::string buffer = std::move(chunk);
  chunk.clear();
  buffer.reserve(carried_.size() + kReadPiece);
  buffer = carried_;
  carried_.clear();
  const std::size_t kept = buffer.size();
  buffer.resize(kept + kReadPiece);
  const ssize_t got = ReadSome(fd_, buffer.data() + kept, kReadPiece);
  buffer.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got < 0) return ReadStatus::kFailed;
  if (got == 0) {
    if (!buffer.empty()) {
      buffer += '\n';
      chunk = std::move(buffer);
    }
    return ReadStatus::kEnd;
  }
  if (cutting_) DropCutRest(buffer, kept);
  const std::size_t last = buffer.rfind('\n');
  if (last == std::string::npos) {
    carried_ = std::move(buffer);
  } else {
    carried_.assign(buffer, last + 1);
    buffer.resize(last + 1);
    chunk = std::move(buffer);
  }
  if (!cutting_ && carried_.size() > BatchCompare::kMaxLineBytes) {
    carried_.resize(BatchCompare::kMaxLineBytes + 1);
    cutting_ = true;
  }
  return ReadStatus::kMore;
}

// Drops what arrived from `from` on up to the line feed that ends the cut
// line, or all of it while that line goes on.
void ChunkReader::DropCutRest(std::string& buffer, std::size_t from) {
  const std::size_t end = buffer.find('\n', from);
  buffer.erase(from, end == std::string::npos ? std::string::npos : end - from);
  cutting_ = end == std::string::npos;
}

struct ChunkResult {
  std::string out;
  std::string errors;
  std::size_t skipped = 0;
  ChunkNotes notes;   // for the run to place among the errors (see BatchNotes)
  std::string lines;  // the chunk's own, handed back for a later read
};

// A chunk of whole lines, each ended by a line feed, and where it stands:
// after line `lines_before` of the input `source` (see BatchCompare).
struct ChunkWork {
  std::string lines;
  std::size_t lines_before = 0;
  std::string_view source;
  // An earlier chunk's results, written, whose strings the results go into:
  // they keep their memory, which would otherwise be faulted in afresh,
  // page by page, as the output grows.
  ChunkResult spent;
};

// One chunk compared, sharing nothing with any other: a comparer costs next
// to nothing to set up beside the lines of a chunk.
ChunkResult CompareChunk(BatchFormat format, bool csv_input, ChunkWork work) {
  BatchCompare comparer(format, csv_input);
  comparer.ContinueAfter(work.lines_before, work.source);
  ChunkResult result = std::move(work.spent);
  result.out.clear();
  result.errors.clear();
  comparer.Lines(work.lines, result.out, result.errors);
  result.skipped = comparer.skipped();
  result.notes = comparer.TakeNotes();
  result.lines = std::move(work.lines);
  return result;
}

// A few threads kept for the whole run, each taking the next task queued
// and running it; what a task gives comes back through its future. Threads
// are made once: one made for each chunk would cost the reading thread, who
// makes it, more than comparing a chunk of tab-separated pairs saves.
class ChunkThreads {
 public:
  using Task = std::packaged_task<ChunkResult()>;

  // Up to `count` threads; fewer, or none, where a resource limit refuses
  // more.
  explicit ChunkThreads(unsigned count);
  std::size_t size() const { return threads_.size(); }
  std::future<ChunkResult> Run(Task task);

 private:
  void Serve(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any queued_;
  std::deque<Task> tasks_;
  // Last, so that they are stopped and joined before the queue goes. A
  // stopped thread leaves what is still queued: those results are unread.
  std::vector<std::jthread> threads_;
};

ChunkThreads::ChunkThreads(unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    try {
      threads_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
    } catch (const std::system_error&) {
      break;  // a resource limit: go on with the threads made so far
    }
  }
}

std::future<ChunkResult> ChunkThreads::Run(Task task) {
  std::future<ChunkResult> result = task.get_future();
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_one();
  return result;
}

void ChunkThreads::Serve(const std::stop_token& stop) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, stop, [this] { return !tasks_.empty(); });
      if (stop.stop_requested()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

// Chunks compared in the background and written in the order they were
// read: a bounded queue of their futures, at most one chunk a thread in
// flight, so that memory stays flat. With one processor, or where no thread
// can be made, the reading thread compares each chunk itself.
class BatchPipeline {
 public:
  explicit BatchPipeline(const BatchRequest& request);
  // The chunks submitted next come from `source` (see BatchCompare), from
  // its first line on.
  void BeginSource(std::string_view source);
  void Submit(std::string chunk);
  // The memory of a chunk written, for the next read (see ChunkWork::spent).
  std::string SpareLines();
  // A line on standard error after every result before it; the run then
  // ends with status 1.
  void Report(std::string_view why);
  void WriteAll();
  // Whether standard output has failed: nothing more is worth reading.
  bool failed() const { return output_.failed(); }
  int Finish();

 private:
  std::future<ChunkResult> Start(ChunkWork work);
  void WriteOldest();
  void Write(ChunkResult& result);

  BatchFormat format_;
  bool csv_input_;
  std::unique_ptr<ChunkThreads> threads_;           // none: every chunk compared as it comes
  std::deque<std::future<ChunkResult>> in_flight_;  // oldest first
  std::vector<ChunkResult> spent_;                  // written, for their memory
  std::size_t lines_ = 0;                           // of the current source, submitted so far
  std::string_view source_;
  bool header_pending_ = false;  // the input's first line is still to come
  std::size_t skipped_ = 0;
  bool reported_ = false;
  BatchNotes notes_;
  ScriptOutput output_;
};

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

BatchPipeline::BatchPipeline(const BatchRequest& request)
    : format_(request.format), csv_input_(request.csv_input), header_pending_(request.header) {
  if (request.header) output_.text() = BatchHeader(request.format);
  // One processor gains nothing from a thread.
  const unsigned count = std::clamp(UsableProcessors(), 1u, kMostWorkers);
  if (count < 2) return;
  UseSmallStacks();
  threads_ = std::make_unique<ChunkThreads>(count);
  if (threads_->size() == 0) threads_.reset();
}

void BatchPipeline::BeginSource(std::string_view source) {
  source_ = source;
  lines_ = 0;
}

void BatchPipeline::Submit(std::string chunk) {
  if (header_pending_) {
    // The header names the input's columns; it is passed over, unread.
    header_pending_ = false;
    chunk.erase(0, chunk.find('\n') + 1);
    ++lines_;
  }
  const std::size_t lines = static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
  ChunkWork work{std::move(chunk), lines_, source_, {}};
  lines_ += lines;
  if (!spent_.empty()) {
    work.spent = std::move(spent_.back());
    spent_.pop_back();
  }
  if (!threads_) {
    ChunkResult result = CompareChunk(format_, csv_input_, std::move(work));
    Write(result);
    spent_.push_back(std::move(result));
    return;
  }
  if (in_flight_.size() == threads_->size()) WriteOldest();
  in_flight_.push_back(Start(std::move(work)));
}

std::string BatchPipeline::SpareLines() {
  return spent_.empty() ? std::string() : std::move(spent_.back().lines);
}

std::future<ChunkResult> BatchPipeline::Start(ChunkWork work) {
  return threads_->Run(ChunkThreads::Task(
      [format = format_, csv_input = csv_input_, work = std::move(work)]() mutable {
        return CompareChunk(format, csv_input, std::move(work));
      }));
}

void BatchPipeline::Report(std::string_view why) {
  WriteAll();
  reported_ = true;
  std::string line(why);
  line += '\n';
  if (!output_.failed()) output_.Errors(line);
}

void BatchPipeline::WriteOldest() {
  std::future<ChunkResult> oldest = std::move(in_flight_.front());
  in_flight_.pop_front();
  // Once standard output has failed, results are dropped unread.
  if (output_.failed()) return;
  ChunkResult result = oldest.get();
  Write(result);
  spent_.push_back(std::move(result));
}

// Once standard output has failed, the rest is dropped: the reason is said
// once, at the end.
void BatchPipeline::Write(ChunkResult& result) {
  skipped_ += result.skipped;
  if (output_.failed()) return;
  output_.Write(result.out);
  notes_.Place(result.notes, result.errors);
  if (!output_.failed()) output_.Errors(result.errors);
}

void BatchPipeline::WriteAll() {
  while (!in_flight_.empty())
    WriteOldest();
}

int BatchPipeline::Finish() {
  WriteAll();
  if (std::string closing = notes_.Closing(); !output_.failed()) output_.Errors(closing);
  return output_.Finish(skipped_ > 0 || reported_ ? kExitRefused : kExitOk);
}

// One input read to its end (or until standard output fails) into the
// pipeline; `name` says which in a read error.
void ReadSource(BatchPipeline& pipeline, int fd, std::string_view name) {
  ChunkReader reader(fd);
  std::string chunk;
  for (;;) {
    // Before waiting for more input, what is done goes out: a pair typed or
    // piped in slowly gets its answer at once.
    if (!reader.Ready()) pipeline.WriteAll();
    const ReadStatus status = reader.Read(chunk);
    if (!chunk.empty()) {
      pipeline.Submit(std::move(chunk));
      chunk = pipeline.SpareLines();
    }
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

#include "platform/batch_input.h"

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/error_text.h"
#include "platform/script_output.h"

namespace velquora {
namespace {

// Input is read in pieces of this size; each piece's whole lines make one
// chunk of work.
constexpr std::size_t kReadPiece = std::size_t{64} * 1024;
// More threads than this gain little: writing the results takes over.
constexpr unsigned kMostWorkers = 8;

enum class ReadStatus { kMore, kEnd, kFailed };

// Standard input cut into chunks of whole lines, each ended by a line feed.
// A line too long to be a pair is cut to one byte more than a batch line may
// have, so that it is still reported under its own number, and the rest of
// it is dropped as it arrives.
class ChunkReader {
 public:
  // One read; `chunk` gets the whole lines it completed (perhaps none). At
  // the end of the input, a last line without its line feed gets one.
  ReadStatus Read(std::string& chunk);
  // Whether a read would return at once.
  static bool Ready();

 private:
  void DropCutRest(std::size_t from);

  std::string pending_;
  bool cutting_ = false;
};

bool ChunkReader::Ready() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) != 0;
}

ReadStatus ChunkReader::Read(std::string& chunk) {
  chunk.clear();
  const std::size_t kept = pending_.size();
  pending_.resize(kept + kReadPiece);
  ssize_t got = -1;
  do {
    got = read(STDIN_FILENO, pending_.data() + kept, kReadPiece);
  } while (got < 0 && errno == EINTR);
  pending_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got < 0) return ReadStatus::kFailed;
  if (got == 0) {
    if (!pending_.empty()) chunk = std::move(pending_) + '\n';
    pending_.clear();
    return ReadStatus::kEnd;
  }
  if (cutting_) DropCutRest(kept);
  const std::size_t last = pending_.rfind('\n');
  if (last != std::string::npos) {
    chunk.assign(pending_, 0, last + 1);
    pending_.erase(0, last + 1);
  }
  if (!cutting_ && pending_.size() > BatchCompare::kMaxLineBytes) {
    pending_.resize(BatchCompare::kMaxLineBytes + 1);
    cutting_ = true;
  }
  return ReadStatus::kMore;
}

// Drops what arrived from `from` on up to the line feed that ends the cut
// line, or all of it while that line goes on.
void ChunkReader::DropCutRest(std::size_t from) {
  const std::size_t end = pending_.find('\n', from);
  pending_.erase(from, end == std::string::npos ? std::string::npos : end - from);
  cutting_ = end == std::string::npos;
}

struct ChunkResult {
  std::string out;
  std::string errors;
};

// One worker thread with its own comparer and one chunk of work at a time:
// handed a chunk, it compares it in the background until its result is
// taken. Kept for the whole run, so that nothing is set up per chunk.
class Worker {
 public:
  explicit Worker(BatchFormat format) : comparer_(format), thread_([this] { Serve(); }) {}
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // The chunk's lines follow line `lines_before` of the input.
  void Start(std::string chunk, std::size_t lines_before);
  // Waits for the chunk's result.
  ChunkResult Take();
  std::size_t skipped() const { return comparer_.skipped(); }

 private:
  void Serve();

  BatchCompare comparer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string chunk_;
  ChunkResult result_;
  bool working_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above is ready
};

Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Worker::Start(std::string chunk, std::size_t lines_before) {
  {
    std::lock_guard lock(mutex_);
    chunk_ = std::move(chunk);
    comparer_.ContinueAfter(lines_before);
    result_ = {};
    working_ = true;
  }
  changed_.notify_all();
}

ChunkResult Worker::Take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !working_; });
  return std::move(result_);
}

void Worker::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return working_ || stopping_; });
    if (stopping_) return;
    lock.unlock();
    ChunkResult result;
    comparer_.Lines(chunk_, result.out, result.errors);
    lock.lock();
    result_ = std::move(result);
    working_ = false;
    changed_.notify_all();
  }
}

// Chunks compared in the background and written in the order they were read:
// chunk k goes to worker k mod N, whose previous chunk has been written by
// then, as at most N chunks are in flight.
class BatchPipeline {
 public:
  explicit BatchPipeline(BatchFormat format);
  void Submit(std::string chunk);
  void WriteAll();
  int Finish();

 private:
  void WriteOldest();

  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t submitted_ = 0;
  std::size_t written_ = 0;
  std::size_t lines_ = 0;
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

BatchPipeline::BatchPipeline(BatchFormat format) {
  const unsigned count = std::clamp(UsableProcessors(), 1u, kMostWorkers);
  for (unsigned k = 0; k < count; ++k)
    workers_.push_back(std::make_unique<Worker>(format));
}

void BatchPipeline::Submit(std::string chunk) {
  if (submitted_ - written_ == workers_.size()) WriteOldest();
  const std::size_t lines = static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
  workers_[submitted_++ % workers_.size()]->Start(std::move(chunk), lines_);
  lines_ += lines;
}

void BatchPipeline::WriteOldest() {
  ChunkResult result = workers_[written_++ % workers_.size()]->Take();
  output_.Write(result.out);
  output_.Errors(result.errors);
}

void BatchPipeline::WriteAll() {
  while (written_ < submitted_)
    WriteOldest();
}

int BatchPipeline::Finish() {
  WriteAll();
  std::size_t skipped = 0;
  for (const auto& worker : workers_)
    skipped += worker->skipped();
  return output_.Finish(skipped > 0 ? kExitRefused : kExitOk);
}

}  // namespace

int RunBatchCompare(BatchFormat format) {
  BatchPipeline pipeline(format);
  ChunkReader reader;
  std::string chunk;
  for (;;) {
    // Before waiting for more input, what is done goes out: a pair typed or
    // piped in slowly gets its answer at once.
    if (!ChunkReader::Ready()) pipeline.WriteAll();
    const ReadStatus status = reader.Read(chunk);
    if (!chunk.empty()) pipeline.Submit(std::move(chunk));
    if (status == ReadStatus::kEnd) break;
    if (status == ReadStatus::kFailed) {
      const int error = errno;
      pipeline.Finish();
      return Refused(std::string("cannot read standard input: ") + ErrorText(error));
    }
  }
  return pipeline.Finish();
}

}  // namespace velquora

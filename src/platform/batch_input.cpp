#include "platform/batch_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/script_output.h"

namespace velquora {
namespace {

// Input is read in pieces of this size; each piece's whole lines make one
// chunk of work.
constexpr std::size_t kReadPiece = 64 * 1024;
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

// Chunks compared in the background and written in the order they were read.
// Each of the workers' comparers serves one chunk at a time: chunk k uses
// comparer k mod N, and at most N chunks are in flight.
class BatchPipeline {
 public:
  explicit BatchPipeline(BatchFormat format);
  void Submit(std::string chunk);
  void WriteAll();
  int Finish();

 private:
  void WriteOldest();

  std::vector<BatchCompare> comparers_;
  std::deque<std::future<ChunkResult>> in_flight_;
  std::size_t chunks_ = 0;
  std::size_t lines_ = 0;
  ScriptOutput output_;
};

BatchPipeline::BatchPipeline(BatchFormat format) {
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
  comparers_.assign(workers, BatchCompare(format));
}

void BatchPipeline::Submit(std::string chunk) {
  if (in_flight_.size() == comparers_.size()) WriteOldest();
  BatchCompare& comparer = comparers_[chunks_++ % comparers_.size()];
  comparer.ContinueAfter(lines_);
  lines_ += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
  in_flight_.push_back(std::async(std::launch::async, [&comparer, lines = std::move(chunk)] {
    ChunkResult result;
    comparer.Lines(lines, result.out, result.errors);
    return result;
  }));
}

void BatchPipeline::WriteOldest() {
  ChunkResult result = in_flight_.front().get();
  in_flight_.pop_front();
  output_.Write(result.out);
  output_.Errors(result.errors);
}

void BatchPipeline::WriteAll() {
  while (!in_flight_.empty())
    WriteOldest();
}

int BatchPipeline::Finish() {
  WriteAll();
  std::size_t skipped = 0;
  for (const BatchCompare& comparer : comparers_)
    skipped += comparer.skipped();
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
      return Refused(std::string("cannot read standard input: ") + std::strerror(error));
    }
  }
  return pipeline.Finish();
}

}  // namespace velquora

#include "AttachmentDigest.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "Sha256.h"
#include "classlib/Errors.h"

namespace mimedump {

namespace {

// Below this the hand-overs and the thread cost more than the decoding they overlap.
constexpr std::size_t kThreadedDigest = std::size_t{8} << 20;

// The pieces handed to the digest's thread, and the buffers they are decoded into. The hash
// waits for the first piece, and for every piece decoded into fresh memory, which decodes
// slower than it hashes: quarter-mebibyte pieces start it sooner, and a mebibyte of buffers
// is soon warm. Four buffers let the reader wake once for two pieces (see DigestThread).
// Beside two buffers of a mebibyte: big-uu --json 0.6 ms and big-base64 --json 1 ms less.
constexpr std::size_t kDigestPiece = std::size_t{256} << 10;
constexpr std::size_t kDigestBuffers = 4;

}  // namespace

// Pieces hashed on a thread of their own, in the order they are put, by a reader that decodes
// them into `buffers` buffers in turn. Put returns once the buffer of the next piece is free;
// when none was, it waits until the hash is one piece behind, so that the reader, which
// decodes faster than SHA-256 hashes, is woken once for several pieces and not for each.
// An empty piece, the end, returns once all are hashed.
class DigestThread {
public:
    explicit DigestThread(std::size_t buffers) : buffers_(buffers), worker_([this] { Run(); }) {}
    ~DigestThread()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    DigestThread(const DigestThread&) = delete;
    DigestThread& operator=(const DigestThread&) = delete;

    void Put(std::string_view piece)
    {
        std::unique_lock lock(mutex_);
        if (piece.empty()) {
            changed_.wait(lock, [this] { return hashed_ == put_ || failure_; });
            return;
        }
        queue_.push_back(piece);
        ++put_;
        if (put_ - hashed_ == 1)
            changed_.notify_all();
        if (put_ - hashed_ >= buffers_)
            changed_.wait(lock, [this] { return put_ - hashed_ <= 1 || failure_; });
    }

    // The digest of every piece put, once the end was put; raises what hashing raised. The
    // pieces put after it make the next digest (after a failure, none is taken any more).
    std::string Finish()
    {
        std::lock_guard lock(mutex_);
        if (failure_)
            std::rethrow_exception(failure_);
        std::string hex = digest_->FinishHex();
        digest_.emplace();
        return hex;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queue_.empty() || done_; });
            if (queue_.empty() || failure_)
                return;
            const std::string_view piece = queue_.front();
            queue_.pop_front();
            lock.unlock();
            try {
                digest_->Update(piece);
            } catch (...) {
                lock.lock();
                failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            lock.lock();
            ++hashed_;
            if (put_ - hashed_ <= 1)
                changed_.notify_all();
        }
    }

    const std::size_t buffers_;
    std::optional<Sha256> digest_{std::in_place};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string_view> queue_;
    std::size_t put_ = 0, hashed_ = 0;
    bool done_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

namespace {

// Whether the attachment's digest is taken beside its decoding, on a thread of its own.
bool HashedOnThread(const mimedocs::AttachmentData& data)
{
    return data.Deferred() && data.SizeBound() >= kThreadedDigest;
}

// A thread running `work`, or none where no thread can be made (a limit on the user's
// processes).
template <class F>
std::jthread ThreadOrNone(F&& work)
{
    try {
        return std::jthread(std::forward<F>(work));
    } catch (const std::system_error&) {
        return {};
    }
}

AttachmentDigest DigestHere(const mimedocs::AttachmentData& data)
{
    AttachmentDigest result;
    Sha256 digest;
    data.ReadPieces([&](std::string_view piece) {
        digest.Update(piece);
        result.size += piece.size();
    });
    result.sha256 = digest.FinishHex();
    return result;
}

// A thread for digests, or none where no thread can be made (a limit on the user's
// processes).
std::unique_ptr<DigestThread> DigestThreadOrNone()
{
    try {
        return std::make_unique<DigestThread>(kDigestBuffers);
    } catch (const std::system_error&) {
        return {};
    }
}

AttachmentDigest DigestOnThread(const mimedocs::AttachmentData& data, DigestThread& digest)
{
    AttachmentDigest result;
    data.ReadPieces(
        [&](std::string_view piece) {
            digest.Put(piece);
            result.size += piece.size();
        },
        kDigestBuffers, kDigestPiece);
    result.sha256 = digest.Finish();
    return result;
}

}  // namespace

AttachmentDigest DigestAttachment(const mimedocs::AttachmentData& data)
{
    if (!HashedOnThread(data))
        return DigestHere(data);
    const std::unique_ptr<DigestThread> thread = DigestThreadOrNone();
    return thread ? DigestOnThread(data, *thread) : DigestHere(data);
}

DigestLibraryAhead::DigestLibraryAhead(std::uint64_t messageBytes)
{
    if (messageBytes < kThreadedDigest)
        return;
    // Without a thread, the first digest loads it.
    loading_ = ThreadOrNone([] {
        try {
            LoadSha256();
        } catch (const mimedocs::Exception&) {
            // Raised again by the first digest, in its turn.
        }
    });
}

DigestsAhead::DigestsAhead(const mimedocs::TMimeDoc& doc) : doc_(doc)
{
    std::vector<std::packaged_task<AttachmentDigest()>> tasks;
    const int count = doc.Attachments().Count();
    for (int i = 0; i < count; ++i) {
        const mimedocs::AttachmentData& data = doc.GetAttachment(i).Data;
        if (!HashedOnThread(data))
            continue;
        ahead_.resize(static_cast<std::size_t>(i) + 1);
        tasks.emplace_back([&data, this] { return DigestOnThread(data, *hasher_); });
        ahead_[static_cast<std::size_t>(i)] = tasks.back().get_future();
    }
    if (tasks.empty())
        return;
    // Both threads are started here, before the caller goes on to read the header: the first
    // date loads ICU, and while a library loads no thread can start (the dynamic loader's
    // lock), which held the first digest up by most of a millisecond.
    try {
        hasher_ = DigestThreadOrNone();
    } catch (const mimedocs::Exception&) {
        // A library that does not load: raised again by each digest in its turn.
    }
    if (!hasher_) {
        ahead_.clear();
        return;
    }
    worker_ = ThreadOrNone([tasks = std::move(tasks)](std::stop_token stop) mutable {
        for (auto& task : tasks) {
            if (stop.stop_requested())
                return;
            task();
        }
    });
    // Where no thread can be made, each is taken in its turn.
    if (!worker_.joinable())
        ahead_.clear();
}

DigestsAhead::~DigestsAhead() = default;

AttachmentDigest DigestsAhead::Take(int index)
{
    const auto at = static_cast<std::size_t>(index);
    if (at < ahead_.size() && ahead_[at].valid())
        return ahead_[at].get();
    return DigestAttachment(doc_.GetAttachment(index).Data);
}

}  // namespace mimedump

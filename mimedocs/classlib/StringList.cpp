/*
 * Keeps an ordered list of text entries as views, either in one array or as a sequence of runs
 * that mix own entries with lines read in place from shared stores. Loading leaves a single run
 * over its store. Appending extends the runs, while replacing or deleting an entry first flattens
 * them back into the array. Added text is packed into blocks whose characters stay put, and
 * replaced text is reclaimed by repacking once enough of it is dead. Mutators report through one
 * change handler, which an update bracket holds back until it closes.
 */
#include "classlib/StringList.h"

#include <algorithm>
#include <memory>

#include "classlib/Ascii.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"
#include "classlib/HugePages.h"
#include "classlib/MappedFile.h"

namespace mimedocs {

namespace {

// A shared block is left when the next text does not fit. As shared texts are under 16384 bytes,
// less than that is wasted at its end.
constexpr std::size_t kBlockSize = 64 * 1024;
// Texts at least this long get a block of their own instead of sharing one.
constexpr std::size_t kOwnBlockThreshold = kBlockSize / 4;

// Runs `change` inside an update bracket of `list`; the bracket closes, and so notifies once,
// also when the change fails.
template <class Change>
void InUpdateBracket(StringList& list, Change&& change)
{
    list.BeginUpdate();
    try {
        change();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    // Outside the try, so that a change handler that throws here does not close the bracket a
    // second time.
    list.EndUpdate();
}

}  // namespace

void StringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(index);
}

std::string_view StringList::Get(int index) const
{
    CheckIndex(index);
    const auto i = static_cast<std::size_t>(index);
    if (runs_.empty())
        return texts_[i];
    // Finds the first run whose end lies past i. With runs ending at 3 and 10, entry 5 falls in
    // the second, which has 7 lines, at position 5 - (10 - 7) = 2.
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), i,
                                      [](std::size_t at, const Run& r) { return at < r.end; });
    return run->lines[i - (run->end - run->lines.size())];
}

TObject* StringList::Objects(int index) const
{
    CheckIndex(index);
    const auto i = static_cast<std::size_t>(index);
    return i < objects_.size() ? objects_[i] : nullptr;
}

std::string_view StringList::Store(std::string_view text)
{
    if (text.empty())
        return {};
    liveBytes_ += text.size();
    if (text.size() >= kOwnBlockThreshold) {
        blocks_.emplace_back(text);
        return blocks_.back();
    }
    // A last block with a capacity below kBlockSize was made for one large text, so it is not
    // filled up further. Adding a block to the deque leaves the existing strings, and the views
    // into them, where they are.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size() ||
        blocks_.back().capacity() < kBlockSize) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlockSize);
    }
    std::string& block = blocks_.back();
    const std::size_t at = block.size();
    block.append(text);  // within the reserved capacity: the block does not move
    return std::string_view(block).substr(at, text.size());
}

std::string_view StringList::Adopt(std::string&& text)
{
    if (text.size() < kOwnBlockThreshold)
        return Store(text);
    liveBytes_ += text.size();
    blocks_.push_back(std::move(text));  // a heap buffer: moving it kept its address
    return blocks_.back();
}

// Text of a replaced or deleted entry stays in its block until the dead text outweighs the
// live text; then the live entries are packed anew, so repeated replacing stays linear.
void StringList::Forget(std::string_view text)
{
    liveBytes_ -= text.size();
    deadBytes_ += text.size();
    // The extra block's worth spares small lists from repacking: with 10000 live bytes it starts
    // only above 75536 dead ones.
    if (deadBytes_ <= liveBytes_ + kBlockSize)
        return;
    // The old blocks and stores are held in locals until the function returns, because the loop
    // below still copies from them. The entries must all be in texts_ by now, so callers flatten
    // first.
    std::deque<std::string> old;
    old.swap(blocks_);
    const auto oldLoaded = std::move(loaded_);
    const auto oldKept = std::move(kept_);
    kept_.clear();
    // Store counts the live bytes again as it repacks.
    liveBytes_ = 0;
    deadBytes_ = 0;
    for (auto& t : texts_)
        t = Store(t);
}

void StringList::Changed()
{
    if (updateCount_ == 0 && onChange_)
        onChange_();
}

void StringList::EndUpdate()
{
    // Closing the outermost bracket notifies whether or not anything changed. A call without an
    // open bracket does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void StringList::Put(int index, std::string_view text)
{
    CheckIndex(index);
    Flatten();
    auto& slot = texts_[static_cast<std::size_t>(index)];
    const std::string_view old = slot;
    // The new view must be in its slot before Forget runs, or a repack would copy the old text as
    // live.
    slot = Store(text);
    Forget(old);
    Changed();
}

void StringList::Expect(std::size_t count)
{
    // Growth keeps doubling, so that many small expectations cost no more than adding.
    if (texts_.capacity() - texts_.size() < count) {
        // With 100 entries, room for 128 and 50 expected, this reserves max(150, 256) = 256.
        texts_.reserve(std::max(texts_.size() + count, 2 * texts_.capacity()));
        RebaseOwnRuns();
    }
}

void StringList::AppendOwnAfterRuns(std::string_view stored)
{
    // Own runs point into the array of texts_, so they must be pointed anew when push_back moves
    // it.
    const std::string_view* const was = texts_.data();
    texts_.push_back(stored);
    if (texts_.data() != was)
        RebaseOwnRuns();
    Run& last = runs_.back();
    const std::size_t at = texts_.size() - 1;
    // An own run that ends just before the new entry grows by one: own 5 with 2 lines takes in
    // entry 7. After a run of a store, a new own run starts.
    if (last.own != kNotOwn && last.own + last.lines.size() == at) {
        last.lines = mimedocs::Lines(texts_.data() + last.own, last.lines.size() + 1);
        ++last.end;
    } else {
        runs_.push_back({mimedocs::Lines(texts_.data() + at, 1), last.end + 1, at});
    }
}

void StringList::RebaseOwnRuns()
{
    for (Run& run : runs_)
        if (run.own != kNotOwn)
            run.lines = mimedocs::Lines(texts_.data() + run.own, run.lines.size());
}

void StringList::Flatten()
{
    if (runs_.empty())
        return;
    // Collected in a separate array, since own runs still read from texts_. The stores stay held,
    // as the views go on pointing into their text.
    LineViews all;
    all.reserve(Size());
    for (const Run& run : runs_)
        all.insert(all.end(), run.lines.begin(), run.lines.end());
    texts_ = std::move(all);
    runs_.clear();
}

void StringList::AddRun(mimedocs::Lines run, const std::shared_ptr<const LineStore>& store)
{
    // A record of a run costs what a few views do; a few long lines (a decoded text kept as
    // one) stay in their store all the same rather than be copied.
    constexpr std::size_t kShortRun = 4;
    constexpr std::size_t kCopiedMost = 64 << 10;
    if (store == nullptr || (run.size() < kShortRun && run.TextSize() <= kCopiedMost)) {
        // A few lines grow the list as Add does; room is made at once only for many.
        if (run.size() >= kShortRun)
            Expect(run.size());
        run.ForEach([this](std::string_view line) { AppendOwn(Store(line)); });
    } else {
        // Entries added before the first shared run become an own run starting at 0, so that the
        // order is kept.
        if (runs_.empty() && !texts_.empty())
            runs_.push_back({mimedocs::Lines(texts_), texts_.size(), 0});
        runs_.push_back({run, Size() + run.size(), kNotOwn});
        if (kept_.empty() || kept_.back() != store)
            kept_.push_back(store);
    }
    Changed();
}

mimedocs::Lines StringList::AsOneRun()
{
    if (runs_.size() == 1)
        return runs_.front().lines;
    Flatten();
    return mimedocs::Lines(texts_);
}

int StringList::Add(std::string_view text) { return AddObject(text, nullptr); }

int StringList::AddObject(std::string_view text, TObject* object)
{
    AppendOwn(Store(text));
    if (object != nullptr) {
        // Fills the gap with nulls for earlier entries without an object. If the third entry is
        // the first to have one, the size goes to 2 and then 3.
        objects_.resize(Size() - 1);
        objects_.push_back(object);
    }
    Changed();
    return Count() - 1;
}

int StringList::AddOwned(std::string&& text)
{
    AppendOwn(Adopt(std::move(text)));
    Changed();
    return Count() - 1;
}

void StringList::Delete(int index)
{
    CheckIndex(index);
    Flatten();
    const std::string_view old = texts_[static_cast<std::size_t>(index)];
    // Erased before Forget, so that a repack does not copy the deleted text.
    texts_.erase(texts_.begin() + index);
    if (static_cast<std::size_t>(index) < objects_.size())
        objects_.erase(objects_.begin() + index);
    Forget(old);
    Changed();
}

void StringList::Clear()
{
    if (Empty())
        return;
    texts_.clear();
    runs_.clear();
    objects_.clear();
    blocks_.clear();
    loaded_.reset();
    kept_.clear();
    liveBytes_ = 0;
    deadBytes_ = 0;
    Changed();
}

void StringList::Assign(const StringList& other)
{
    // Clearing would destroy the source, so assigning a list to itself only notifies.
    if (&other == this) {
        BeginUpdate();
        EndUpdate();
        return;
    }
    InUpdateBracket(*this, [&] {
        Clear();
        std::size_t total = 0;
        other.ForEachEntry([&total](std::string_view t) { total += t.size(); });
        // One block for all of the other list's text.
        std::string all;
        all.reserve(total);
        other.ForEachEntry([&all](std::string_view t) { all.append(t); });
        texts_.reserve(other.Size());
        objects_ = other.objects_;
        if (total > 0) {
            blocks_.push_back(std::move(all));
            liveBytes_ = total;
        }
        // Taken after the move, since a short string's characters change address when it is moved.
        // For "ab", "" and "cde" the views start at 0, nowhere and 2.
        const char* p = blocks_.empty() ? nullptr : blocks_.back().data();
        other.ForEachEntry([this, &p](std::string_view t) {
            texts_.emplace_back(t.empty() ? std::string_view{} : std::string_view(p, t.size()));
            p += t.size();
        });
    });
}

void StringList::LoadFromFile(const std::string& fileName)
{
    LoadFromFile(fileName, Waiting::Unbounded);
}

void StringList::LoadFromFile(const std::string& fileName, Waiting waiting)
{
    TakeText(ReadTextFile(fileName, waiting));
}

void StringList::LoadFromDescriptor(int fd, const std::string& name)
{
    TakeText(ReadTextFile(fd, name));
}

namespace {

std::function<void()> g_mapSeam;

}  // namespace

void StringList::SetMapSeam(std::function<void()> seam) { g_mapSeam = std::move(seam); }

void StringList::MapFromFile(const std::string& fileName)
{
    TextFile text = MapTextFile(fileName);
    // Checked while the list still has its former entries, so a failure here leaves them alone.
    if (!MappingIntact(text.bytes.get()))
        throw EFOpenError(fileName);
    if (g_mapSeam)
        g_mapSeam();
    TakeText(std::move(text));
    // Checked again once the lines have been handed on. Clearing the list then sends a further
    // notification.
    if (!LoadedTextIntact()) {
        Clear();
        throw EFOpenError(fileName);
    }
}

bool StringList::LoadedTextIntact() const
{
    return MappingIntact(loaded_ != nullptr ? loaded_->bytes.get() : nullptr);
}

void StringList::TakeText(TextFile text)
{
    InUpdateBracket(*this, [&] {
        Clear();
        if (text.size > 0) {
            auto store = std::make_shared<LineStore>();
            store->bytes = std::move(text.bytes);
            store->starts = std::move(text.starts);
            Load(std::move(store), text.size);
        }
    });
}

void StringList::SetText(std::string text)
{
    InUpdateBracket(*this, [&] {
        Clear();
        if (!text.empty()) {
            auto store = std::make_shared<LineStore>();
            store->text = std::move(text);
            store->starts = SplitLines(store->text);
            // Read beforehand, because the order in which arguments are evaluated is unspecified
            // and the store may be moved from first.
            const std::size_t size = store->text.size();
            Load(std::move(store), size);
        }
    });
}

void StringList::Load(std::shared_ptr<LineStore> store, std::size_t size)
{
    liveBytes_ = size;
    // The list must be empty here, as the run's end is simply its line count. The lines stay valid
    // when the pointer is moved, since the store itself does not move.
    runs_.push_back({store->All(), store->starts.Count(), kNotOwn});
    loaded_ = std::move(store);
}

int StringList::IndexOfName(std::string_view name) const
{
    int i = 0;
    for (const std::string_view text : Lines()) {
        const auto eq = text.find('=');
        if (eq != std::string_view::npos && SameTextAscii(text.substr(0, eq), name))
            return i;
        ++i;
    }
    return -1;
}

std::string_view StringList::Value(std::string_view name) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const auto text = Get(i);
    // Only the first "=" separates, so "a=b=c" gives "b=c". A missing name and an empty value both
    // give an empty view.
    return text.substr(text.find('=') + 1);
}

void StringList::SetValue(std::string_view name, std::string_view value)
{
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    // Built before the list changes, so name and value may be views into its own entries.
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).append("=").append(value);
    if (i >= 0)
        Put(i, entry);
    else
        AddOwned(std::move(entry));
}

}  // namespace mimedocs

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
    return texts_[static_cast<std::size_t>(index)];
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
    if (deadBytes_ <= liveBytes_ + kBlockSize)
        return;
    std::deque<std::string> old;
    old.swap(blocks_);
    const LargeBytes oldLoaded = std::move(loaded_);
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
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void StringList::Put(int index, std::string_view text)
{
    CheckIndex(index);
    auto& slot = texts_[static_cast<std::size_t>(index)];
    const std::string_view old = slot;
    slot = Store(text);
    Forget(old);
    Changed();
}

void StringList::Expect(std::size_t count)
{
    // Growth keeps doubling, so that many small expectations cost no more than adding.
    if (texts_.capacity() - texts_.size() < count)
        texts_.reserve(std::max(texts_.size() + count, 2 * texts_.capacity()));
}

int StringList::Add(std::string_view text) { return AddObject(text, nullptr); }

int StringList::AddObject(std::string_view text, TObject* object)
{
    texts_.push_back(Store(text));
    if (object != nullptr) {
        objects_.resize(texts_.size() - 1);
        objects_.push_back(object);
    }
    Changed();
    return Count() - 1;
}

int StringList::AddOwned(std::string&& text)
{
    texts_.push_back(Adopt(std::move(text)));
    Changed();
    return Count() - 1;
}

void StringList::Delete(int index)
{
    CheckIndex(index);
    const std::string_view old = texts_[static_cast<std::size_t>(index)];
    texts_.erase(texts_.begin() + index);
    if (static_cast<std::size_t>(index) < objects_.size())
        objects_.erase(objects_.begin() + index);
    Forget(old);
    Changed();
}

void StringList::Clear()
{
    if (texts_.empty())
        return;
    texts_.clear();
    objects_.clear();
    blocks_.clear();
    loaded_.reset();
    liveBytes_ = 0;
    deadBytes_ = 0;
    Changed();
}

void StringList::Assign(const StringList& other)
{
    if (&other == this) {
        BeginUpdate();
        EndUpdate();
        return;
    }
    InUpdateBracket(*this, [&] {
        Clear();
        std::size_t total = 0;
        for (auto t : other.texts_)
            total += t.size();
        // One block for all of the other list's text.
        std::string all;
        all.reserve(total);
        for (auto t : other.texts_)
            all.append(t);
        texts_.reserve(other.texts_.size());
        objects_ = other.objects_;
        if (total > 0) {
            blocks_.push_back(std::move(all));
            liveBytes_ = total;
        }
        const char* p = blocks_.empty() ? nullptr : blocks_.back().data();
        for (auto t : other.texts_) {
            texts_.emplace_back(t.empty() ? std::string_view{} : std::string_view(p, t.size()));
            p += t.size();
        }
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
    if (!MappingIntact(text.bytes.get()))
        throw EFOpenError(fileName);
    if (g_mapSeam)
        g_mapSeam();
    TakeText(std::move(text));
    if (!LoadedTextIntact()) {
        Clear();
        throw EFOpenError(fileName);
    }
}

bool StringList::LoadedTextIntact() const { return MappingIntact(loaded_.get()); }

void StringList::TakeText(TextFile text)
{
    InUpdateBracket(*this, [&] {
        Clear();
        if (text.size > 0) {
            loaded_ = std::move(text.bytes);
            liveBytes_ = text.size;
            texts_ = std::move(text.lines);
        }
    });
}

void StringList::SetText(std::string text)
{
    InUpdateBracket(*this, [&] {
        Clear();
        if (!text.empty()) {
            blocks_.push_back(std::move(text));
            liveBytes_ = blocks_.back().size();
            texts_ = SplitLines(blocks_.back());
        }
    });
}

int StringList::IndexOfName(std::string_view name) const
{
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const auto eq = texts_[i].find('=');
        if (eq != std::string_view::npos && SameTextAscii(texts_[i].substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string_view StringList::Value(std::string_view name) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const auto text = texts_[static_cast<std::size_t>(i)];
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
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).append("=").append(value);
    if (i >= 0)
        Put(i, entry);
    else
        AddOwned(std::move(entry));
}

}  // namespace mimedocs

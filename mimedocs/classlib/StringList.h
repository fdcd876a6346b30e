// An ordered list of 8-bit text entries, each with an optional object reference, with a
// change notification. Entries are views into text the list owns: a file loaded from disk
// stays one block and its lines are where they start in it, so a message of a million lines
// costs one read and 4 bytes a line. A list may also hold runs of another list's loaded
// lines, one record a run, sharing the text they are read from.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Files.h"
#include "classlib/HugePages.h"
#include "classlib/Lines.h"

namespace mimedocs {

// A loaded text and where its lines start, shared by the lists that read lines from it.
struct LineStore {
    LargeBytes bytes;  // a file read or mapped
    std::string text;  // or a text given in memory
    LineTable starts;

    Lines All() const { return starts.Of(bytes != nullptr ? bytes.get() : text.data()); }
};

// Root of the objects a list entry may refer to. The list never owns them.
class TObject {
public:
    virtual ~TObject() = default;
};

class StringList {
public:
    using ChangeHandler = std::function<void()>;
    using LineViews = mimedocs::LineViews;

    StringList() = default;
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    // Every entry in order, for read-only walks over the list; valid while the list is not
    // changed.
    class Entries;

    int Count() const { return static_cast<int>(Size()); }
    bool Empty() const { return Size() == 0; }

    // Entry i; the view stays valid until the entry is replaced or the list is emptied.
    std::string_view Get(int index) const;
    std::string_view operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const;

    void Put(int index, std::string_view text);
    int Add(std::string_view text);
    int AddObject(std::string_view text, TObject* object);
    // Takes over `text` without copying it; for large decoded texts.
    int AddOwned(std::string&& text);
    // Appends the lines of `run`, lines of `store`, as entries read from it in place: a long
    // run costs one record, and the list keeps the store. Without a store they are copied.
    // The store is copied only when the list does not keep it yet.
    void AddRun(Lines run, const std::shared_ptr<const LineStore>& store);
    void Delete(int index);
    // Room for `count` more entries, made at once for a large count: a list of millions of
    // lines is not grown, and copied, twenty times over.
    void Expect(std::size_t count);
    void Clear();

    // Empties this list and appends every entry of `other` with its object; notifies once.
    void Assign(const StringList& other);

    // The lines of a file read by the file layer (ReadTextFile: every byte, split at CR, LF or
    // CR LF), which the list then owns in one block. When the file
    // cannot be read, EFOpenError and the list as it was.
    void LoadFromFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName, Waiting waiting);
    // The same from a descriptor that is open already, such as standard input.
    void LoadFromDescriptor(int fd, const std::string& name);
    // The same, a large regular file mapped instead of read (MapTextFile), for a reader that
    // is done with the text before the file could change much: the entries are views into
    // the file's pages. A file that lost bytes while its lines were read and handed on raises
    // EFOpenError and leaves the list empty.
    void MapFromFile(const std::string& fileName);
    // For tests: called by MapFromFile once the file is split, before the change notification
    // runs the list's readers (a test truncates the file there).
    static void SetMapSeam(std::function<void()> seam);
    // False once the mapped file behind the entries was found shorter than it was: the
    // entries read since then hold zeros where its bytes were.
    bool LoadedTextIntact() const;
    // The same for text already in memory.
    void SetText(std::string text);

    // Name-value entries ("NAME=value"): the first entry whose text before its first "="
    // equals `name` (ASCII case-insensitive), or -1.
    int IndexOfName(std::string_view name) const;
    std::string_view Value(std::string_view name) const;
    // A non-empty value replaces that entry or appends one; an empty value deletes it.
    void SetValue(std::string_view name, std::string_view value);

    // Changes inside an update bracket notify once, when the outermost bracket closes.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void SetOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

    Entries Lines() const;
    // Calls `f` with every entry in order: a walk over Lines() without an iterator's checks
    // between runs.
    template <class F>
    void ForEachEntry(F&& f) const
    {
        if (runs_.empty()) {
            for (const std::string_view text : texts_)
                f(text);
            return;
        }
        for (const Run& run : runs_)
            run.lines.ForEach(f);
    }
    // The entries as one run, for a parse: the list's own loaded lines as they are (a list
    // made of several runs is first made one list of views).
    mimedocs::Lines AsOneRun();
    // The store behind the entries when they are its lines exactly (a loaded list not
    // changed since), else null: what AddRun may share.
    const std::shared_ptr<const LineStore>& SharedLines() const
    {
        return runs_.size() == 1 && runs_.front().own == kNotOwn ? loaded_ : kNoStore;
    }

private:
    // Entries [end - lines.size(), end) of the list: lines of a store, or the own entries
    // texts_[own ...].
    struct Run {
        mimedocs::Lines lines;
        std::size_t end;
        std::size_t own;
    };
    static constexpr std::size_t kNotOwn = static_cast<std::size_t>(-1);
    static inline const std::shared_ptr<const LineStore> kNoStore;

    std::size_t Size() const { return runs_.empty() ? texts_.size() : runs_.back().end; }
    void AppendOwn(std::string_view stored)
    {
        if (runs_.empty())
            texts_.push_back(stored);
        else
            AppendOwnAfterRuns(stored);
    }
    void AppendOwnAfterRuns(std::string_view stored);
    void RebaseOwnRuns();
    // Makes the entries the own views texts_ again, for the changes that edit entries.
    void Flatten();
    void Changed();
    void TakeText(TextFile text);
    void Load(std::shared_ptr<LineStore> store, std::size_t size);
    void CheckIndex(int index) const;
    std::string_view Store(std::string_view text);
    std::string_view Adopt(std::string&& text);
    void Forget(std::string_view text);

    // The own entries; with runs, only those that own runs name.
    LineViews texts_;
    // Empty while the entries are texts_ alone.
    std::vector<Run> runs_;
    // Entries past its end have no object, so a list of plain lines keeps none.
    std::vector<TObject*> objects_;
    // Owned text: small entries are packed into shared blocks, large ones get a block of
    // their own. A block never reallocates, so views into it stay valid.
    std::deque<std::string> blocks_;
    // The text of a loaded file, in one block of its own, and the stores runs were taken from.
    std::shared_ptr<const LineStore> loaded_;
    std::vector<std::shared_ptr<const LineStore>> kept_;
    std::size_t liveBytes_ = 0;
    std::size_t deadBytes_ = 0;
    int updateCount_ = 0;
    ChangeHandler onChange_;
};

class StringList::Entries {
public:
    class iterator : public LineViewIterator<std::forward_iterator_tag> {
    public:
        iterator() = default;
        std::string_view operator*() const { return run_[i_]; }
        iterator& operator++()
        {
            ++i_;
            Settle();
            return *this;
        }
        iterator operator++(int)
        {
            iterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const iterator& a, const iterator& b)
        {
            return a.next_ == b.next_ && a.i_ == b.i_ && a.run_.size() == b.run_.size();
        }

    private:
        friend class Entries;
        iterator(mimedocs::Lines run, const Run* next, const Run* last)
            : run_(run), next_(next), last_(last)
        {
            Settle();
        }
        // Past the end of a run, on to the next that has a line; the end is the empty run.
        void Settle()
        {
            while (i_ == run_.size() && next_ != last_) {
                run_ = next_->lines;
                ++next_;
                i_ = 0;
            }
            if (i_ == run_.size()) {
                run_ = {};
                i_ = 0;
            }
        }

        mimedocs::Lines run_;
        std::size_t i_ = 0;
        const Run* next_ = nullptr;
        const Run* last_ = nullptr;
    };
    using const_iterator = iterator;
    using value_type = std::string_view;

    std::size_t size() const { return list_->Size(); }
    bool empty() const { return size() == 0; }
    iterator begin() const
    {
        if (list_->runs_.empty())
            return {mimedocs::Lines(list_->texts_), nullptr, nullptr};
        const Run* runs = list_->runs_.data();
        return {runs->lines, runs + 1, runs + list_->runs_.size()};
    }
    iterator end() const
    {
        const Run* last =
            list_->runs_.empty() ? nullptr : list_->runs_.data() + list_->runs_.size();
        return {{}, last, last};
    }

private:
    friend class StringList;
    explicit Entries(const StringList* list) : list_(list) {}
    const StringList* list_;
};

inline StringList::Entries StringList::Lines() const { return Entries(this); }

}  // namespace mimedocs

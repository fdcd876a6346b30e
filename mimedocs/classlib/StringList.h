// An ordered list of 8-bit text entries, each with an optional object reference, with a
// change notification. Entries are views into text the list owns: a file loaded from disk
// stays one block and its lines point into it, so a message of a million lines costs one
// read and one small record per line.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Files.h"
#include "classlib/HugePages.h"

namespace mimedocs {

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

    int Count() const { return static_cast<int>(texts_.size()); }
    bool Empty() const { return texts_.empty(); }

    // Entry i; the view stays valid until the entry is replaced or the list is emptied.
    std::string_view Get(int index) const;
    std::string_view operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const;

    void Put(int index, std::string_view text);
    int Add(std::string_view text);
    int AddObject(std::string_view text, TObject* object);
    // Takes over `text` without copying it; for large decoded texts.
    int AddOwned(std::string&& text);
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

    // All entries, for read-only walks over the list.
    std::span<const std::string_view> Lines() const { return texts_; }

private:
    void Changed();
    void TakeText(TextFile text);
    void CheckIndex(int index) const;
    std::string_view Store(std::string_view text);
    std::string_view Adopt(std::string&& text);
    void Forget(std::string_view text);

    LineViews texts_;
    // Entries past its end have no object, so a list of plain lines keeps none.
    std::vector<TObject*> objects_;
    // Owned text: small entries are packed into shared blocks, large ones get a block of
    // their own. A block never reallocates, so views into it stay valid.
    std::deque<std::string> blocks_;
    // The text of a loaded file, in one block of its own.
    LargeBytes loaded_;
    std::size_t liveBytes_ = 0;
    std::size_t deadBytes_ = 0;
    int updateCount_ = 0;
    ChangeHandler onChange_;
};

}  // namespace mimedocs

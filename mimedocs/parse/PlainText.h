// The steps of a TEXT/PLAIN entity on its way to Body: cut out the uuencoded files, decode
// the text, decide whether it converts from its charset, convert.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "classlib/LineSplit.h"
#include "classlib/StringList.h"
#include "decoders/Charset.h"
#include "decoders/Lines.h"
#include "parse/DecodeBody.h"

namespace mimedocs {

// A run of a text entity's lines [first, end): text, or a uuencoded file whose data lines
// these are (its "begin" and "end" lines left out).
struct TextPiece {
    enum class Kind : std::uint8_t { Text, File };

    Kind kind = Kind::Text;
    std::size_t first = 0, end = 0;
    std::string name;  // File: from its "begin" line; may be empty
};

// Cuts the uuencoded files out of a text entity's lines. A file runs from a "begin 6.." line
// to an "end" line; under a uuencode transfer encoding the entity's first line that is not
// empty stands in for the "begin" line (naming the file when it is one; the empty lines
// before it are dropped), and the text after the file is taken as it stands. A "begin" line
// without an "end" after it is text.
std::vector<TextPiece> CutEmbeddedFiles(const Lines& lines, TransferEncoding encoding);
// The same into `pieces`, whose room is used again (it is emptied first).
void CutEmbeddedFiles(const Lines& lines, TransferEncoding encoding,
                      std::vector<TextPiece>& pieces);

// The file name of a "begin 6.." line: what follows the first space after "begin 6" (for
// "begin 644 name", the name).
std::string EmbeddedFileName(std::string_view beginLine);

// Whether lines taken as they stand convert from their charset. An ASCII line of an
// ASCII-compatible charset reads the same either way, so the decision waits for the first
// line that is not one, and then reads the text lines from there to the end (the lines of
// the Text pieces of `lines`).
class LineConversion {
public:
    LineConversion(const Charset& charset, Lines lines, const std::vector<TextPiece>& pieces);

    // Whether line `i` of the lines is converted.
    bool Converts(std::size_t i);

private:
    enum class Decision : std::uint8_t { Open, Keep, Convert };

    const Charset& charset_;
    Lines lines_;
    const std::vector<TextPiece>& pieces_;
    bool mayConvert_;
    Decision decision_ = Decision::Open;
};

// Whether decoded text converts from its charset, decided on all its pieces together.
bool DecodedTextConverts(const Charset& charset, const std::vector<std::string_view>& pieces);

// `text` in `charset` as UTF-8, with no whole-text rule.
std::string Converted(std::string_view text, const Charset& charset);

// A Body entry of a decoded text: a text of its own, or a large text decoded in parts into a
// block, kept as a store of one line with the text's line ends inside it.
using DecodedEntry = std::variant<std::string, std::shared_ptr<const LineStore>>;
std::string_view EntryText(const DecodedEntry& entry);

// The text of `lines` decoded on several threads into one block of its exact size, as a
// store of one line: each part's decoded bytes counted, then each part decoded into its
// place, the parts at once. Only for quoted-printable, whose lines decode each on its own;
// null for other encodings, for lines too short for two parts of `cut.minimum` bytes, and
// where no other thread is free. A mapped message cut meanwhile gives zeros where its bytes
// went, as a decode in one pass does.
std::shared_ptr<const LineStore> DecodedInParts(TransferEncoding encoding, Lines lines,
                                                SplitParts cut = {});

// The Body entries of a base64 or quoted-printable text entity, made from its lines when they
// are asked for: the decoded text of each Text piece with its CR LF line breaks (converted
// from the charset when the decoded text as a whole converts), and the note of each File
// piece in its place. A reader that never reads Body, such as an extraction, never decodes
// the text; the lines must stay as they are until then.
class DecodedTextEntries {
public:
    DecodedTextEntries(TransferEncoding encoding, const Charset& charset, Lines lines,
                       std::vector<TextPiece> pieces, std::vector<std::string> notes);

    std::size_t Count() const { return pieces_.size(); }
    // The decoded text is at most this long.
    std::size_t SizeBound() const;
    // The entries, in order; the record is spent.
    std::vector<DecodedEntry> Make();

private:
    TransferEncoding encoding_;
    Charset charset_;
    Lines lines_;
    std::vector<TextPiece> pieces_;
    std::vector<std::string> notes_;  // one a piece; a File piece's note
};

}  // namespace mimedocs

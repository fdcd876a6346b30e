#include "DisplayText.h"

#include <algorithm>

#include <QStringDecoder>

namespace viewer {

namespace {

QStringDecoder& Windows1252()
{
    // Qt hands this name to ICU, whose table maps 0x81, 0x8D, 0x8F, 0x90 and 0x9D to
    // U+0081.. as WHATWG does; the tests hold it to that.
    static QStringDecoder decoder("windows-1252", QStringDecoder::Flag::Stateless);
    return decoder;
}

QStringDecoder Utf8()
{
    // A BOM at the start of an entry is part of the text, not a marker to drop.
    return QStringDecoder(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

QByteArrayView View(std::string_view bytes)
{
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

// Room for `bytes` decoded either way.
qsizetype RequiredSpace(std::string_view bytes)
{
    const auto n = static_cast<qsizetype>(bytes.size());
    return std::max(Utf8().requiredSpace(n), Windows1252().requiredSpace(n));
}

// Decodes `bytes` into the buffer at `out`; returns the end of what it wrote.
QChar* AppendDisplayText(QChar* out, std::string_view bytes)
{
    QStringDecoder utf8 = Utf8();
    QChar* const end = utf8.appendToBuffer(out, View(bytes));
    if (!utf8.hasError())
        return end;
    return Windows1252().appendToBuffer(out, View(bytes));
}

// Turns each CR LF, CR or LF in [begin, end) into one LF, in place; returns the new end.
QChar* FoldLineEnds(QChar* begin, QChar* end)
{
    QChar* read = std::find(begin, end, u'\r');
    QChar* write = read;
    while (read != end) {
        QChar c = *read++;
        if (c == u'\r') {
            c = u'\n';
            if (read != end && *read == u'\n')
                ++read;
        }
        *write++ = c;
    }
    return write;
}

}  // namespace

QString DisplayText(std::string_view bytes)
{
    QString text(RequiredSpace(bytes), Qt::Uninitialized);
    text.truncate(AppendDisplayText(text.data(), bytes) - text.constData());
    return text;
}

QString DisplayLines(std::span<const std::string_view> entries)
{
    // One buffer for the whole text, decoded into place: a body may run to many megabytes.
    qsizetype space = static_cast<qsizetype>(entries.size());
    for (const auto entry : entries)
        space += RequiredSpace(entry);
    QString out(space, Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* write = begin;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            *write++ = u'\n';
        QChar* const start = write;
        write = FoldLineEnds(start, AppendDisplayText(start, entries[i]));
    }
    out.truncate(write - begin);
    return out;
}

}  // namespace viewer

#include "DisplayText.h"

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

void AppendLines(QString& out, QString text)
{
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    out += text;
}

}  // namespace

QString DisplayText(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A BOM at the start of an entry is part of the text, not a marker to drop.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    return Windows1252()(view);
}

QString DisplayLines(std::span<const std::string_view> entries)
{
    std::size_t total = entries.size();
    for (const auto entry : entries)
        total += entry.size();
    QString out;
    out.reserve(static_cast<qsizetype>(total));
    bool first = true;
    for (const auto entry : entries) {
        if (!first)
            out += u'\n';
        first = false;
        AppendLines(out, DisplayText(entry));
    }
    return out;
}

}  // namespace viewer

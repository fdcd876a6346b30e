/*
 * Converts between bytes and QString: file names by QFile's encoding, display text as UTF-8. Both
 * DisplayLines overloads have mimedocs build the text first, then convert it in FromUtf8.
 */
#include "QtStrings.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include "DisplayText.h"

namespace viewer {

std::string ToFileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString FromFileSystemName(const std::string& name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

QString FromUtf8(std::string_view text)
{
    // With this flag a leading EF BB BF comes out as U+FEFF.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QString DisplayLines(mimedocs::Lines entries) { return FromUtf8(mimedocs::DisplayLines(entries)); }

QString DisplayLines(const mimedocs::StringList::Entries& entries)
{
    return FromUtf8(mimedocs::DisplayLines(entries));
}

}  // namespace viewer

#include "Translations.h"

#include <QLibraryInfo>

namespace viewer {

std::unique_ptr<QTranslator> LoadQtTranslations(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the texts of every Qt module the viewer uses.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        translator->isEmpty())
        return nullptr;
    return translator;
}

}  // namespace viewer

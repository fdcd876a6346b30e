// Qt's own texts (dialog buttons, the file dialogs) in the user's language.
#pragma once

#include <memory>

#include <QLocale>
#include <QTranslator>

namespace viewer {

// Qt's translations for `locale`, from Qt's translations folder (Debian ships them in
// qt6-translations-l10n), or nullptr where there are none to load. The window's own texts,
// and the system's French error texts, are not translated.
std::unique_ptr<QTranslator> LoadQtTranslations(const QLocale& locale);

}  // namespace viewer

#include "Translations.h"

#include "ProgramName.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Translations {

bool install(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // The user's languages in order (LANGUAGE, LC_ALL, LC_MESSAGES, LANG on Unix); built
    // into the program.
    if (!translator->load(QLocale(), ProgramName::command(), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace Translations

#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs, the context menus of
// edits) in the user's language, so that every text on screen is in one language.
#include <QLocale>

class QCoreApplication;

class QTranslator;

// Installs Qt's translations for `locale` from Qt's translations folder into `app` and returns
// them (owned by `app`); null when Qt ships none for that language (English stays) or the
// files are missing.
QTranslator* LoadQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

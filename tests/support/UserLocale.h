#pragma once
// A user's regional settings for the length of a test: the C library's LC_NUMERIC (which
// Qt sets from the environment at start, and which printf and strtod follow) and Qt's
// default locale both become `name` ("C", "ru_RU", "de_DE", ...); both are restored after.
// `installed` is false when the system lacks the locale (scripts/install-deps makes them).
#include <QLocale>
#include <QString>
#include <clocale>
#include <string>

class UserLocale {
public:
    explicit UserLocale(const QString& name) : qtBefore(QLocale()) {
        if (const char* now = std::setlocale(LC_NUMERIC, nullptr)) cBefore = now;
        const std::string c = name == u"C" ? std::string("C") : (name + QStringLiteral(".UTF-8")).toStdString();
        installed = std::setlocale(LC_NUMERIC, c.c_str()) != nullptr;
        QLocale::setDefault(QLocale(name));
    }
    ~UserLocale() {
        std::setlocale(LC_NUMERIC, cBefore.c_str());
        QLocale::setDefault(qtBefore);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    bool installed = false;

private:
    QLocale qtBefore;
    std::string cBefore = "C";
};

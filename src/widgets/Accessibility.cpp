/*
 * Gives the tool's widgets names that screen readers pronounce correctly. A factory installed into
 * Qt's accessibility layer gives status lamps and value labels their own interfaces, and gives any
 * widget carrying the role property a plain interface with that role. SpokenText turns Latin
 * look-alike letters in mixed-script words, and Latin unit abbreviations after a number or ", ",
 * into Cyrillic. DrawnText removes mnemonic ampersands. The button helpers combine the two. The
 * factory must be installed before Qt builds a widget's interface, which is why each entry point
 * installs it first.
 */
#include "widgets/Accessibility.h"

#include "widgets/TStatusLight.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QTextDocumentFragment>
#include <utility>

namespace {
// Latin letters drawn for the Cyrillic ones they look like.
constexpr std::pair<char16_t, char16_t> kLookAlikes[] = {
    {u'A', u'А'}, {u'B', u'В'}, {u'C', u'С'}, {u'E', u'Е'}, {u'H', u'Н'}, {u'K', u'К'},
    {u'M', u'М'}, {u'O', u'О'}, {u'P', u'Р'}, {u'T', u'Т'}, {u'X', u'Х'}, {u'Y', u'У'},
    {u'a', u'а'}, {u'c', u'с'}, {u'e', u'е'}, {u'k', u'к'}, {u'o', u'о'}, {u'p', u'р'},
    {u'x', u'х'}, {u'y', u'у'},
};
// Units written in Latin look-alikes after a number or a ", ".
const std::pair<QString, QString> kUnits[] = {
    {QStringLiteral("B"), QStringLiteral("В")},
    {QStringLiteral("A"), QStringLiteral("А")},
    {QStringLiteral("c"), QStringLiteral("с")},
    {QStringLiteral("mc"), QStringLiteral("мс")},
};

bool isCyrillic(QChar c) { return c.script() == QChar::Script_Cyrillic; }
bool isLatin(QChar c) { return c.script() == QChar::Script_Latin; }

// Only letters listed in kLookAlikes change; every other character stays.
QString cyrillicLookAlikes(QString word) {
    for (QChar& c : word)
        for (const auto& [latin, cyrillic] : kLookAlikes)
            if (c == QChar(latin)) c = QChar(cyrillic);
    return word;
}

// Whether the word at `start` stands where a unit does: right after a digit, or after ", ".
bool atUnitPlace(const QString& text, qsizetype start) {
    if (start > 0 && text[start - 1].isDigit()) return true;
    qsizetype i = start;
    while (i > 0 && text[i - 1] == u' ') --i;
    return i < start && i > 0 && text[i - 1] == u',';
}

// Decides rich text the way QLabel's AutoText does, and speaks the HTML's plain text.
QString plainText(const QLabel* l) {
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    return rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
}

// A value label: its text spoken, or "нет данных".
class ValueLabelAccessible : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
    // An explicit accessible name wins; an empty label is spoken as kEmptyValue.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        const QString shown = plainText(static_cast<const QLabel*>(widget())).trimmed();
        return shown.isEmpty() ? kEmptyValue : SpokenText(shown);
    }
};

// A lamp: its caption with whether it is lit and what its colour says.
class LampAccessible : public QAccessibleWidget {
public:
    explicit LampAccessible(TStatusLight* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        const auto* lamp = static_cast<const TStatusLight*>(widget());
        if (t == QAccessible::Name) {
            const QString caption = widget()->accessibleName();
            return caption.isEmpty() ? lamp->stateText() : caption + QStringLiteral(": ") + lamp->stateText();
        }
        if (t == QAccessible::Value) return lamp->stateText();
        return QAccessibleWidget::text(t);
    }
};

const char* const kRoleProperty = "it4416AccessibleRole";

// The lamp type is checked before the value-label type, and a widget with neither gets an
// interface only if it carries the role property; returning nullptr lets Qt build its own.
QAccessibleInterface* toolInterfaces(const QString& key, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Only the most derived class is answered: for its base classes Qt's own interfaces stay.
    if (!w || key != QLatin1String(object->metaObject()->className())) return nullptr;
    if (auto* lamp = qobject_cast<TStatusLight*>(w)) return new LampAccessible(lamp);
    if (auto* label = qobject_cast<TValueLabel*>(w)) return new ValueLabelAccessible(label);
    if (const QVariant role = w->property(kRoleProperty); role.isValid())
        return new QAccessibleWidget(w, QAccessible::Role(role.toInt()));
    return nullptr;
}
} // namespace

// Splits the text into runs of letters and copies everything else unchanged. Example:
// ShowAnswerTime's "1c 234mc" becomes "1с 234мс", because each unit follows a digit.
QString SpokenText(const QString& shown) {
    QString spoken;
    spoken.reserve(shown.size());
    qsizetype i = 0;
    while (i < shown.size()) {
        if (!shown[i].isLetter()) {
            spoken += shown[i++];
            continue;
        }
        const qsizetype start = i;
        bool cyrillic = false, latin = false;
        while (i < shown.size() && shown[i].isLetter()) {
            cyrillic = cyrillic || isCyrillic(shown[i]);
            latin = latin || isLatin(shown[i]);
            ++i;
        }
        QString word = shown.mid(start, i - start);
        if (cyrillic && latin) {
            word = cyrillicLookAlikes(word);
        } else if (latin && atUnitPlace(shown, start)) {
            for (const auto& [unit, russian] : kUnits)
                if (word == unit) word = russian;
        }
        spoken += word;
    }
    return spoken;
}

// An '&' drops itself and keeps the next character: "&Start" gives "Start", and a final '&' is
// kept.
QString DrawnText(const QString& text) {
    QString drawn;
    drawn.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i; // "&&" draws one '&'
        drawn += text[i];
    }
    return drawn;
}

// Installs the factory so this label's interface comes from it.
TValueLabel::TValueLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    InstallAccessibleInterfaces();
}

void SetAccessibleRole(QWidget* w, QAccessible::Role role) {
    InstallAccessibleInterfaces();
    // The property is set first, so the interface rebuilt after the deletion below gets the new
    // role from the factory.
    w->setProperty(kRoleProperty, int(role));
    // An interface Qt made already (a name given earlier announces itself) is made again.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w); made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void DescribeWhich(QWidget* w, const QString& which) { w->setAccessibleDescription(which); }

void NameWhich(QAbstractButton* button, const QString& which) {
    button->setAccessibleName(SpokenText(DrawnText(button->text()).trimmed()) + QStringLiteral(": ") + which);
}

// The name is set only when speaking changes the text; an empty name leaves Qt to read the
// button's own text.
void SetButtonText(QAbstractButton* button, const QString& text) {
    button->setText(text);
    const QString drawn = DrawnText(text);
    const QString spoken = SpokenText(drawn);
    button->setAccessibleName(spoken == drawn ? QString() : spoken);
}

void InstallAccessibleInterfaces() { QAccessible::installFactory(toolInterfaces); }

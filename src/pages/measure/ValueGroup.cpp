/*
 * Builds one group box of read-only value fields from a MeasuredGroupDef. The box and each field
 * are named from the definition's names, with their base prefix replaced. Each field is stored in
 * `fields` at its value index, so the caller can fill the fields by index.
 */
#include "pages/measure/ValueGroup.h"

#include "widgets/Controls.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// "EditUa" with the prefix "EditChan" is "EditChanUa".
QByteArray renamed(const char* name, const char* base, const char* prefix) {
    // Drops the first qstrlen(base) characters of name without checking that they are base, then
    // puts prefix in front.
    return QByteArray(prefix) + QByteArray(name).mid(int(qstrlen(base)));
}
} // namespace

QGroupBox* NewValueGroup(QWidget* parent, const MeasuredGroupDef& def, const char* fieldPrefix,
                         const char* groupPrefix, std::array<QLineEdit*, kMeasuredValueCount>& fields) {
    const QByteArray groupName = renamed(def.name, "GroupBox", groupPrefix);
    QGroupBox* box = NewGroup(parent, groupName.constData(), QString::fromUtf8(def.caption));
    box->setFixedWidth(193);
    // Height 57 fits a group with only values[0]; any group with more values gets 153.
    box->setFixedHeight(def.values[0] >= 0 && def.values[1] < 0 ? 57 : 153);
    auto* form = new QGridLayout(box);
    form->setVerticalSpacing(4);
    int line = 0;
    // The value list is read up to its first negative entry, which ends it.
    for (size_t k = 0; k < def.values.size() && def.values[k] >= 0; ++k) {
        const int n = def.values[k];
        // The rule goes before the fourth value, index 3.
        if (def.lineBeforeLast && k == 3) {
            auto* rule = new QFrame(box);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Sunken);
            form->addWidget(rule, line++, 0, 1, 2);
        }
        const MeasuredValueDef& v = MeasuredValueIndex[size_t(n)];
        const QString label = QString::fromUtf8(v.label);
        const QByteArray fieldName = renamed(v.field, "Edit", fieldPrefix);
        QLineEdit* field = NewEdit(box, fieldName.constData(), label);
        field->setReadOnly(true);
        // A fixed size: a new value repaints the field alone and asks for no new layout.
        field->setFixedSize(109, field->sizeHint().height());
        form->addWidget(NewCaption(box, label, field), line, 0);
        form->addWidget(field, line++, 1);
        // Entries for values outside this group keep whatever the caller put there.
        fields[size_t(n)] = field;
    }
    form->setRowStretch(line, 1);
    return box;
}

#pragma once
// The small value-entry dialog of metrology calibration; created at start-up, shown by the
// calibration page.
#include <QDialog>

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr) : QDialog(parent) {
        setObjectName(QStringLiteral("Form2"));
    }
};

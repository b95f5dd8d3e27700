#pragma once
// An empty auxiliary form: created at start-up and never shown.
#include <QWidget>

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("Form3"));
    }
};

#pragma once
// The value-entry dialog of metrology calibration ("Введите значение"): not modal; the main
// window is disabled while it is open. Its edit box keeps a number: a letter puts back the
// text it had when it got the focus, leaving it empty puts "0", and Enter acts as "Ввод".
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    // The window disabled while the dialog is open.
    QWidget* owner = nullptr;

    QLineEdit* EditImpValue = nullptr;
    QPushButton* ButtonEnterVal = nullptr;
    // Shown in the edit box when the dialog is shown for a reading.
    std::function<QString()> textToEdit;
    // Receives the value of "Ввод".
    std::function<void(float)> enterValue;

    void FormActivate();
    void FormClose();
    void ButtonEnterValClick();
    void EditImpValueEnter();
    void EditImpValueChange();
    void EditImpValueExit();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QString remembered;
};

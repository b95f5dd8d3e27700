#pragma once
// The value-entry dialog of metrology calibration ("Введите значение"): not modal; the main
// window is disabled while it is open. Its edit box keeps a number: a letter puts back the
// text it had when it got the focus, leaving it empty puts "0", and Enter acts as "Ввод".
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

class ValueEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit ValueEntryDialog(QWidget* parent = nullptr);
    // Ties the dialog to one reading: `window` is disabled while the dialog is open, `reading`
    // names the reading and its unit in the caption ("Введите значение: Ua, В"), `text` gives
    // the edit box its text when the dialog is shown, `enter` receives "Ввод"'s value.
    void Attach(QWidget* window, const QString& reading, std::function<QString()> text,
                std::function<void(float)> enter);

    void FormActivate();
    void giveOwnerBack();
    void takeValue();
    void rememberValue();
    void valueEdited();
    void valueLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
  QWidget* owner = nullptr;
  QLineEdit* EditImpValue = nullptr;
  QPushButton* ButtonEnterVal = nullptr;
  std::function<QString()> textToEdit;
  std::function<void(float)> enterValue;
  QString remembered;
};

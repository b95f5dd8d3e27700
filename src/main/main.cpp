// Program entry: the application, then Form1 (the main window), Form2 and Form3, and the
// message loop until the main window closes.
#include "main/TForm1.h"
#include "main/TForm3.h"
#include "pages/calibration/MetrologyTab.h"
#include "pages/calibration/TForm2.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("it4416"));
    try {
        TForm1 Form1;
        TForm2 Form2;
        Form1.pages().metrology->Form2 = &Form2;
        TForm3 Form3;
        Form1.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return 1;
    }
}

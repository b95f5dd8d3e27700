#pragma once
// The page "Внешние устройства" (TS_ExtDev): its connection group (always 9600 baud without
// parity) and the tabs "Индикатор" and "Токовый преобразователь" of PageControl3. The
// external indicator's rows and setpoints and the converter's selections are still to be
// built on them.
#include <QWidget>

class QTabWidget;
class TForm1;

class ExtDevPage : public QWidget {
    Q_OBJECT
public:
    explicit ExtDevPage(TForm1& form);

    QTabWidget* PageControl3 = nullptr;
    QWidget* TSInd = nullptr;
    QWidget* TSAmp = nullptr;
};

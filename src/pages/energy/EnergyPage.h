#pragma once
// The page "   Энергия   " (sTabSheet8), hidden when the window is created: its connection
// group and the tabs of both power profiles, each with a chart and a table tab. The energy
// counters, their clearing and the profile readings are still to be built on it.
#include <QWidget>

class QTabWidget;
class TForm1;

class EnergyPage : public QWidget {
    Q_OBJECT
public:
    explicit EnergyPage(TForm1& form);

    QTabWidget* sPageControlEn = nullptr;
};

#pragma once
// The page "Внешние устройства" (TS_ExtDev): the external indicator on the device's line,
// read (kind 12) and written (kind 11) whole in its own frame format: three rows, each a
// parameter with an upper and a lower setpoint in percent, and the connection scheme. The
// setpoints follow their parameter's group: defaults when the parameter or the scheme
// changes, limits when a setpoint is left, blanking of the rows that mean nothing in the
// three-wire scheme. The tab "Токовый преобразователь" only offers six selections.
#include "port/IndicatorFrame.h"

#include "pages/Page.h"

#include <span>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class PageHost;
class TRadioGroup;

struct IndRow {
    QComboBox* param = nullptr;
    QLineEdit* upper = nullptr; // "превышения"
    QLineEdit* lower = nullptr; // "принижения"
};

class ExtDevPage : public QWidget, public Page {
    Q_OBJECT
public:
    explicit ExtDevPage(PageHost& host);

    // Entering the page sets every field to its default.
    void entered() override { SetAllDefaults(); }
    void lockForLink(bool locked) override { setEnabled(!locked); }

    // Through a Modbus TCP gateway the indicator cannot be reached: said, and true.
    bool RefusedByGateway() const;
    void readIndicator();
    void writeIndicator();
    void applySchemeDefaults();
    // Every row with its parameter's default setpoints (entering the page).
    void SetAllDefaults();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ControlUstRow(int row, bool setDefaults);
    bool IndParamsFitSchema() const;
    // After every exchange: blanks the row when its setpoints mean nothing in the
    // three-wire scheme; true when it did.
    bool xNoInfoInd(int row);
    // The answers.
    void IndicatorWritten();
    void IndicatorRead(std::span<const uint8_t> frame);
    QWidget* BuildIndicatorTab();
    QWidget* BuildConverterTab();
    void AddButtons();
    void SetpointChanged(QLineEdit* edit);
    void SetpointLeft(QLineEdit* edit);
    bool ThreeWire() const;
    // The three-wire scheme is selected and the row's parameter is of group A or D.
    bool RowBlankedByScheme(int row) const;
    bool AnyRowBlankedByScheme() const;
    void GiveButtonsBack();

    QTabWidget* deviceTabs = nullptr;
    QWidget* TSInd = nullptr;
    QWidget* TSAmp = nullptr;
    QPushButton* BitBtnRead = nullptr;
    QPushButton* BitBtnSave = nullptr;
    std::array<IndRow, kIndicatorRows> IndRows{};
    TRadioGroup* RGSchema = nullptr;             // 0 three-wire, 1 four-wire
    std::array<QComboBox*, 6> converterParams{}; // CBCurParamName00 ... 05
    PageHost& host;
    uint8_t frame[kIndicatorFrameLength] = {};
    bool takingAnswer = false; // the scheme set from an answer applies no defaults
};

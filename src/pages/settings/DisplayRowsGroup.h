#pragma once
// The group "Параметры индикации" of the main-parameters tab: the display brightness (written
// by the main-parameter writes) and the three rows of the device's display, read at the end
// of the main-parameter chain and written together with function 16 (kind 17).
#include "port/Inquiry.h"

#include <span>
#include <QGroupBox>
#include <array>
#include <cstdint>

class QComboBox;
class QPushButton;
class PageHost;

class DisplayRowsGroup : public QGroupBox {
    Q_OBJECT
public:
    DisplayRowsGroup(PageHost& host, QWidget* parent);

    // The brightness selector and its write button: the main-parameters tab writes and
    // shows the brightness with its other single registers.
    QComboBox* brightnessSelector() const { return ComboBoxBrightness; }
    QPushButton* brightnessWriteButton() const { return BitBtnWriteBrightness; }

    void ShowIndParam(std::span<const uint8_t> data);
    void writeRows();
    void rowChosen();
    void RowsWritten();

signals:
    // The device confirmed the rows (or the clock, which it confirms the same way).
    void rowsAcknowledged();

private:
    PageHost& host;
    QComboBox* ComboBoxBrightness = nullptr;
    QPushButton* BitBtnWriteBrightness = nullptr;
    std::array<QComboBox*, 3> rowSelectors{}; // ComboBoxIndParam0..2
    QPushButton* BitBtnSaveIndParam = nullptr;
    TInquiry rowsWrite;
    std::array<uint16_t, 3> rowWords{};
};

#pragma once
// The page "Информационный канал" (sTabSheet4): while it is shown the master listens to the
// device's information stream instead of asking; each frame that passes its CRC fills the
// identity fields and the 29 values, scaled back from fractions of the frame's own limits,
// and restarts the watchdog TimerChanInfo. A second without a good frame empties the page
// and says "информация отсутствует", and a port whose device went away is tried again.
#include "device/InfoValues.h"
#include "device/MeasuredValues.h"

#include "pages/Page.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class ModbusMaster;
class PageHost;
class TTimer;

class InfoChannelPage : public QWidget, public Page {
    Q_OBJECT
public:
    explicit InfoChannelPage(PageHost& host);

    // Entering the page listens to the stream, unless the port failed and the window went
    // back to the first page meanwhile.
    void entered() override;
    QString lineUse() const override;
    // The stream is no longer listened to.
    void StopListening();
    void clearWhenStreamStops();

private:
    QWidget* BuildIdentityRow();
    QLayout* BuildValueGroups();
    // `data`: the frame behind its 5-byte header.
    void DecodeInfoFrame(const QByteArray& frame);
    void ClearInfoChannel();

    TTimer* TimerChanInfo = nullptr; // 1000 ms without a good frame
    QLabel* LabelChanInfoMess = nullptr;
    QLabel* StaticTextRelU = nullptr;
    QLabel* StaticTextRelI = nullptr;
    QLabel* StaticTextVers = nullptr;
    QLabel* StaticTextDevSatus = nullptr;
    std::array<QLineEdit*, kMeasuredValueCount> valueFields{}; // EditChanUa ... by value index
    InfoChannelData lastFrame; // from the last frame that passed its CRC

    PageHost& host;
    ModbusMaster& master;
};

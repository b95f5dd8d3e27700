#pragma once
// The page "Информационный канал" (sTabSheet4): while it is shown the master listens to the
// device's information stream; each good frame restarts the watchdog TimerChanInfo. The
// frame's values, the identity texts and the watchdog's message are still to be built on
// it; until then the page holds its connection group.
#include <QWidget>
#include <cstdint>

class TForm1;
class TTimer;

class InfoChannelPage : public QWidget {
    Q_OBJECT
public:
    explicit InfoChannelPage(TForm1& form);

    // 1000 ms without a good frame.
    TTimer* TimerChanInfo = nullptr;

    // `data`: the frame behind its 5-byte header.
    void DecodeInfoFrame(const uint8_t* data);
};

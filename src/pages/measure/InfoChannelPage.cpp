#include "pages/measure/InfoChannelPage.h"

#include "main/ConnectionGroups.h"
#include "main/StatusTexts.h"
#include "main/TForm1.h"
#include "platform/Controls.h"
#include "platform/Handlers.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"

#include <QHBoxLayout>


InfoChannelPage::InfoChannelPage(TForm1& form) {
    Named(this, "sTabSheet4", QStringLiteral("Информационный канал"));
    form.Connection().LayOutPage(this, 3)->addStretch(1);

    TimerChanInfo = new TTimer(this, 1000);
    TimerChanInfo->setObjectName(QStringLiteral("TimerChanInfo"));
    ModbusMaster* m = &form.Master();
    On(m, &ModbusMaster::infoFrameReceived, this, [this](const QByteArray& frame) {
        TimerChanInfo->setEnabled(false);
        DecodeInfoFrame(reinterpret_cast<const uint8_t*>(frame.constData()) + 5);
        TimerChanInfo->setEnabled(true);
    });
    On(m, &ModbusMaster::infoFrameCrcError, this, [this, &form] {
        form.ShowStatusMessage(kStatusBadCrc);
        TimerChanInfo->setEnabled(true);
    });
}

void InfoChannelPage::DecodeInfoFrame(const uint8_t* data) {
    // The values are not shown yet: a good frame only keeps the watchdog quiet.
    (void)data;
}

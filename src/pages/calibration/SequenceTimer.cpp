// The sequence timer: about once a second it sends the request SequenceInquiry points at,
// with the sender its kind needs. The main-parameter chain and the calibration links queue
// their requests here.
#include "main/TForm1.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"

void TForm1::TimerSetAutoTimer() {
    TimerSetAuto->setInterval(1000);
    if (LinkFailures >= 10) {
        const bool metrologyRan = MetrologyLinkOpen;
        StopMetrologyLink();
        StopCurrentLink();
        // The stop press lifts the metrology link's locks; a link that the failures ended
        // must lift them too, or the other pages stay locked with no way back.
        if (metrologyRan) LockForMetrologyLink(false);
        return;
    }
    if (!SequenceInquiry) return;
    for (TStatusLight* l : {ApdStatusLight1, ApdStatusLight2}) {
        l->show();
        l->setLit(true);
    }
    const TInquiry q = *SequenceInquiry;
    QColor colour = kLampBlue;
    switch (q.Kind) {
    case 13:
    case 14:
        SendInquiryWrite16Long(q);
        break;
    case 37:
        TimerSetAuto->setEnabled(false);
        [[fallthrough]];
    case 32:
    case 33:
        SendInquiryWrite06(q);
        break;
    default:
        colour = kLampLime;
        SendInquiryTun(q);
        break;
    }
    for (TStatusLight* l : {ApdStatusLight1, ApdStatusLight2}) l->setLitColor(colour);
}

// The information-channel page: the decoder of the device's information frames.
#include "main/TForm1.h"

void TForm1::DecodeInfoFrame(const uint8_t* data) {
    // The page's values are shown with the information-channel page; until then a good
    // frame only keeps the watchdog quiet.
    (void)data;
}

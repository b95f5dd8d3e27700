// The answer dispatch: InquiryKind selects the handling of a normal answer. Kinds without a
// handling (not used, 31, above 37) run the success tail alone.
#include "main/TForm1.h"

#include <array>

namespace {
struct KindHandling {
    void (TForm1::*decode)(const uint8_t* data);
    int dataOffset; // where the decoder's data start in RxFrame: 3 after a function-3 header
};

std::array<KindHandling, 38> buildTable() {
    std::array<KindHandling, 38> t{};
    t[0] = {&TForm1::DecodeMeasuredValues, 3};
    t[2] = {&TForm1::MainParamChainStep2, 3};
    t[3] = {&TForm1::MainParamChainStep3, 3};
    t[5] = {&TForm1::MainParamChainStep4, 3};
    t[17] = {&TForm1::RowsWritten, 0};
    t[18] = {&TForm1::WriteAcknowledged, 0};
    t[25] = {&TForm1::RatiosAtLinkStart, 3};
    t[27] = {&TForm1::MetrologyLinkStarted, 3};
    t[29] = {&TForm1::CalibValuesAnswered, 3};
    t[30] = {&TForm1::CurrentLinkStarted, 3};
    t[33] = {&TForm1::CurrentWriteDone, 0};
    t[37] = {&TForm1::CalibrationSaved, 0};
    return t;
}

const std::array<KindHandling, 38> kDispatch = buildTable();
} // namespace

void TForm1::DispatchAnswer() {
    if (InquiryKind >= kDispatch.size()) return;
    const KindHandling& h = kDispatch[InquiryKind];
    if (h.decode) (this->*h.decode)(RxFrame.data() + h.dataOffset);
}

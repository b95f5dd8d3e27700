/*
 * Builds one table, indexed by request kind, that hands each received frame to the page member
 * that decodes it. Most receivers skip the three header bytes of a function-3 answer and pass only
 * the data. Write acknowledgements, indicator reads and profiles get the whole frame.
 * DispatchAnswer looks the kind up and calls its receiver if there is one. Kinds past the table or
 * left null are dropped without a call.
 */
#include "pages/AnswerDispatch.h"

#include "device/RequestKinds.h"

#include "pages/calibration/CurrentOutputsTab.h"
#include "pages/calibration/MetrologyTab.h"
#include "pages/calibration/SchemeGroup.h"
#include "pages/energy/EnergyPage.h"
#include "pages/extdev/ExtDevPage.h"
#include "pages/measure/MeasurePage.h"
#include "pages/settings/ClockTab.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/MainParamsTab.h"
#include "platform/TStatusLight.h"

#include <array>

namespace {
// Handles a normal answer of one kind; `rx` is the whole received frame.
using Receiver = void (*)(const Pages& pages, const uint8_t* rx);

// Function-3 answer data start behind address, function code and byte count.
constexpr int kData = 3;

// Dereferences metrology's GroupBoxNetSchKp with no check, so both must exist before any scheme or
// ratio answer is dispatched.
SchemeGroup& scheme(const Pages& p) {
    return *p.metrology->GroupBoxNetSchKp;
}

// A plain function pointer cannot capture, so the ratio's kind rides in as a template argument and
// is passed to RatioWritten unchanged. For example, K = RatioWrite + 2 calls
// RatioWritten(RatioWrite + 2), not RatioWritten(2).
template <uint8_t K> void ratioWritten(const Pages& p, const uint8_t*) {
    scheme(p).RatioWritten(K);
}

// The array starts value-initialised, so every kind not assigned below stays null and has no
// receiver. Only captureless lambdas convert to Receiver.
std::array<Receiver, kind::kCount> buildReceivers() {
    std::array<Receiver, kind::kCount> t{};
    t[kind::MeasuredValues] = [](const Pages& p, const uint8_t* rx) {
        p.measure->DecodeMeasuredValues(rx + kData);
    };
    t[kind::MainParamVersion] = [](const Pages& p, const uint8_t* rx) {
        p.mainParams->MainParamChainStep2(rx + kData);
    };
    t[kind::MainParamBlock] = [](const Pages& p, const uint8_t* rx) {
        p.mainParams->MainParamChainStep3(rx + kData);
    };
    t[kind::DisplayRowsRead] = [](const Pages& p, const uint8_t* rx) {
        p.mainParams->MainParamChainStep4(rx + kData);
    };
    t[kind::ClockRead] = [](const Pages& p, const uint8_t* rx) {
        p.clock->ClockAnswered(rx + kData);
    };
    t[kind::ClearingDate] = [](const Pages& p, const uint8_t* rx) {
        p.energy->ClearingDateAnswered(rx + kData);
    };
    t[kind::ClearingDateForProfile] = [](const Pages& p, const uint8_t* rx) {
        p.energy->ClearingDateForProfile(rx + kData);
    };
    t[kind::PulseOutputRead] = [](const Pages& p, const uint8_t* rx) {
        p.clock->PulseOutputAnswered(rx + kData);
    };
    t[kind::SchemeSave] = [](const Pages& p, const uint8_t*) { scheme(p).SchemeWritten(); };
    t[kind::IndicatorWrite] = [](const Pages& p, const uint8_t*) { p.extDev->IndicatorWritten(); };
    t[kind::IndicatorRead] = [](const Pages& p, const uint8_t* rx) { p.extDev->IndicatorRead(rx); };
    t[kind::CalibReference] = [](const Pages& p, const uint8_t*) {
        p.metrology->ReferenceAccepted();
    };
    t[kind::CurrentReference] = [](const Pages& p, const uint8_t*) {
        p.currentOutputs->ReferenceWritten();
    };
    // Write answers here and in SingleWrite receive rx itself, not the data behind kData.
    t[kind::BlockWrite] = [](const Pages& p, const uint8_t* rx) { p.displayRows->RowsWritten(rx); };
    t[kind::SingleWrite] = [](const Pages& p, const uint8_t* rx) {
        p.mainParams->WriteAcknowledged(rx);
    };
    t[kind::RatioSaveEnd] = [](const Pages& p, const uint8_t*) { scheme(p).RatiosStored(); };
    // Each of the four consecutive kinds from RatioWrite gets its own instantiation. The loop
    // below stores ratioReceivers[k] at RatioWrite + k.
    const Receiver ratioReceivers[4] = {
        &ratioWritten<kind::RatioWrite>, &ratioWritten<kind::RatioWrite + 1>,
        &ratioWritten<kind::RatioWrite + 2>, &ratioWritten<kind::RatioWrite + 3>};
    for (int k = 0; k < 4; ++k)
        t[kind::RatioWrite + k] = ratioReceivers[k];
    t[kind::LinkRatios] = [](const Pages& p, const uint8_t* rx) {
        p.metrology->RatiosAtLinkStart(rx + kData);
    };
    t[kind::ReadRatios] = [](const Pages& p, const uint8_t* rx) {
        scheme(p).RatiosRead(rx + kData);
    };
    t[kind::LinkScheme] = [](const Pages& p, const uint8_t* rx) {
        p.metrology->MetrologyLinkStarted(rx + kData);
    };
    t[kind::ReadScheme] = [](const Pages& p, const uint8_t* rx) {
        scheme(p).SchemeRead(rx + kData);
    };
    t[kind::CalibValues] = [](const Pages& p, const uint8_t* rx) {
        p.metrology->CalibValuesAnswered(rx + kData);
    };
    t[kind::CurrentLink] = [](const Pages& p, const uint8_t* rx) {
        p.currentOutputs->CurrentLinkStarted(rx + kData);
    };
    // The poll of the current-output link: its value is not used.
    t[kind::CurrentStatus] = nullptr;
    t[kind::CurrentLimit] = [](const Pages& p, const uint8_t*) {
        p.currentOutputs->LimitWritten();
    };
    t[kind::CurrentWrite] = [](const Pages& p, const uint8_t* rx) {
        p.currentOutputs->CurrentWriteDone(rx);
    };
    t[kind::EnergyCounters] = [](const Pages& p, const uint8_t* rx) {
        p.energy->EnergyCountersAnswered(rx + kData);
    };
    // Both profile answers get the whole frame, header included.
    t[kind::Profile3min] = [](const Pages& p, const uint8_t* rx) {
        p.energy->Profile3minAnswered(rx);
    };
    t[kind::Profile30min] = [](const Pages& p, const uint8_t* rx) {
        p.energy->Profile30minAnswered(rx);
    };
    t[kind::CalibrationStore] = [](const Pages& p, const uint8_t* rx) {
        p.metrology->CalibrationSaved(rx);
    };
    return t;
}

// Filled once during static initialisation and only read afterwards.
const std::array<Receiver, kind::kCount> kReceivers = buildReceivers();
} // namespace

QColor LampColour(uint8_t k) {
    return IsWriteKind(k) ? kLampBlue : kLampLime;
}

// The bound check comes first, so a kind at or past kind::kCount never indexes the array. A null
// entry counts as no receiver.
bool HasReceiver(uint8_t k) { return k < kReceivers.size() && kReceivers[k]; }

// Pages is const, but receivers reach the pages through its members with ->, so they still change
// the pages' state. A kind without a receiver does nothing here.
void DispatchAnswer(const Pages& pages, uint8_t k, const uint8_t* rx) {
    if (HasReceiver(k)) kReceivers[k](pages, rx);
}

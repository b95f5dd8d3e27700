/*
 * Holds the target's texts and poll lock and signals only a real change, so a listener that sets
 * back the value it was just told of starts no loop.
 */
#include "pages/LineTarget.h"

#include "platform/Conversions.h"

int LineTarget::DeviceAddress() const { return StrToInt(deviceAddressText); }

int LineTarget::PollAddress() const { return StrToInt(pollAddressText); }

void LineTarget::SetDeviceAddressText(const QString& text) {
    if (text == deviceAddressText) return;
    deviceAddressText = text;
    emit deviceAddressTextChanged(text);
}

void LineTarget::SetPollAddressText(const QString& text) {
    if (text == pollAddressText) return;
    pollAddressText = text;
    emit pollAddressTextChanged(text);
}

void LineTarget::SetPollAddressLocked(bool locked) {
    if (locked == pollAddressLocked) return;
    pollAddressLocked = locked;
    emit pollAddressLockChanged(locked);
}

// Stores the line silently: unlike the texts and the lock, no signal is sent.
void LineTarget::SetLine(int port, int speed, int parity) {
    portNumber = port;
    speedItem = speed;
    parityItem = parity;
}

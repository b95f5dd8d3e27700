#pragma once
// Who receives each request kind's answer in the window: the page member that decodes and
// shows it. A kind without a receiver runs the success tail alone.
#include "pages/Pages.h"

#include <QColor>
#include <cstdint>

// Runs the receiver of the kind.
void DispatchAnswer(const Pages& pages, uint8_t kind, const uint8_t* rx);
// Whether an answer of the kind reaches a page.
bool HasReceiver(uint8_t kind);
// The lamps' colour after sending a request of the kind: blue for a write, lime for a read.
QColor LampColour(uint8_t kind);

/*
 * Chooses the lamps' colour by whether the request kind is a write.
 */
#include "pages/LampColour.h"

#include "device/RequestKinds.h"
#include "widgets/TStatusLight.h"

QColor LampColour(uint8_t k) {
    return IsWriteKind(k) ? kLampBlue : kLampLime;
}

// Texts a user hands the tool as settings: a configuration file either is refused with a
// message or gives a configuration that its own file text gives again; an address list
// either is refused with a message or reads back the same from the text it is written as.
#include "device/ConfigCompare.h"
#include "device/ConfigFile.h"
#include "device/LineDevices.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ConfigParse parsed = ParseConfigJson(bytes);
    if (parsed.config.has_value() == !parsed.error.isEmpty()) std::abort();
    if (parsed.config) {
        if (!UnsavedSettings(*parsed.config).isEmpty()) std::abort();
        const ConfigParse again = ParseConfigJson(ConfigJson(*parsed.config));
        if (!again.config || again.config->values != parsed.config->values ||
            !PlanChanges(*parsed.config, *again.config, true).isEmpty())
            std::abort();
    }
    const AddressList list = ParseAddressList(QString::fromUtf8(bytes));
    if (list.error.isEmpty() == list.addresses.isEmpty()) std::abort();
    if (list.error.isEmpty()) {
        const AddressList back = ParseAddressList(AddressListText(list.addresses));
        if (back.addresses != list.addresses) std::abort();
    }
    return 0;
}

#include "pages/settings/ClockTab.h"

#include "platform/Controls.h"

ClockTab::ClockTab() { Named(this, "TSSetTime", QStringLiteral("Прочие настройки")); }

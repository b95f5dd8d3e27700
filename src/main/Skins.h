#pragma once
// The visual themes offered by the skin selector. "Neutral (internal)" is the platform's own
// look; the other names give palettes of their own on the Fusion style (several share one).
#include <QStringList>

extern const QStringList SkinNames;
extern const char* const kDefaultSkin;

// Applies the theme to the whole application at once: every window, page, tab bar, dialog
// and chart takes its colours from the application's palette (charts follow palette changes,
// see TimeChart.h). False for an unknown name, which changes nothing.
bool ApplySkin(const QString& name);

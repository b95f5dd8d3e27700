#pragma once
// The visual themes offered by the skin selector. "Neutral (internal)" is the platform's own
// look; the other names give palettes of their own on the Fusion style (several share one).
#include <QStringList>

class QWidget;

extern const QStringList SkinNames;
extern const char* const kDefaultSkin;

// Applies the theme to the window and its controls; false for an unknown name.
bool ApplySkin(QWidget* window, const QString& name);

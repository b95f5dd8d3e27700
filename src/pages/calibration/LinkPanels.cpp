// The link panels "Установить связь:" at the bottom of the two calibration tabs.
#include "main/TForm1.h"
#include "platform/Controls.h"
#include "platform/TStatusLight.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Gives each calibration tab a column whose stretch pushes a link panel to the bottom. Each panel
// holds only the label and the light, and its light is stored in the form field that the table
// points at.
void TForm1::BuildLinkPanels() {
    struct PanelDef {
        QWidget* tab;
        const char* light;
        TStatusLight** field;
    };
    const PanelDef panels[] = {{TSSetMetrol, "ApdStatusLight1", &ApdStatusLight1},
                               {TSSetCurrent, "ApdStatusLight2", &ApdStatusLight2}};
    for (const PanelDef& p : panels) {
        auto* column = new QVBoxLayout(p.tab);
        column->addStretch(1);
        auto* panel = new QGroupBox(p.tab);
        auto* row = new QHBoxLayout(panel);
        row->addWidget(new QLabel(QStringLiteral("Установить связь:"), panel));
        // The light starts on, unlike the linkPanel version in the calibration tabs, which hides
        // it.
        auto* light = Named(new TStatusLight(panel), p.light);
        light->setLitColor(kLampLime);
        light->setNotLitColor(kLampLinkIdle);
        row->addWidget(light);
        row->addStretch(1);
        column->addWidget(panel);
        *p.field = light;
    }
}

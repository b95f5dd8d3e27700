/*
 * Builds the shared bottom panel of the calibration tabs and ties its status light to exchanges.
 * The light is lit and coloured by request kind for each request the sequence sends. It is shown
 * and lit on each accepted answer and hidden once an answer is handled.
 */
#include "pages/settings/calibration/LinkPanel.h"

#include "device/CalibrationSequence.h"
#include "pages/LampColour.h"

#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/TStatusLight.h"
#include "port/ModbusMaster.h"

#include <QHBoxLayout>
#include <QStyle>

// The light starts hidden and the save button disabled; the tab enables save when its link opens.
LinkPanel BuildLinkPanel(QWidget* parent, const char* startName, const char* lightName,
                         const char* saveName, const QString& lampCaption) {
    LinkPanel p;
    p.box = new QGroupBox(parent);
    auto* row = new QHBoxLayout(p.box);
    const QString connect = QStringLiteral("Установить связь:");
    p.start = NewButton(p.box, startName, kLinkStart);
    row->addWidget(NewCaption(p.box, connect, p.start));
    row->addWidget(p.start);
    p.light = Named(new TStatusLight(p.box), lightName, lampCaption);
    p.light->setMeaning(kLampLime, QStringLiteral("обмен с прибором"));
    p.light->setMeaning(kLampBlue, QStringLiteral("запись в прибор"));
    p.light->setLitColor(kLampLime);
    p.light->setNotLitColor(kLampLinkIdle);
    p.light->hide();
    row->addWidget(p.light);
    row->addStretch(1);
    const QString saveCaption = QStringLiteral("Сохранить изменения:");
    // A picture button: its caption is also its accessible name.
    p.save = Named(new QPushButton(p.box), saveName, saveCaption.chopped(1));
    row->addWidget(NewCaption(p.box, saveCaption, p.save));
    p.save->setIcon(p.box->style()->standardIcon(QStyle::SP_DialogSaveButton));
    p.save->setEnabled(false);
    row->addWidget(p.save);
    return p;
}

void LightOnAnswers(ModbusMaster& master, TStatusLight* light, QObject* context) {
    // No colour is set here, so the light keeps the one last chosen by LightOnSteps, or lime.
    On(&master, &ModbusMaster::answerAccepted, context, [light] {
        light->show();
        light->setLit(true);
    });
    On(&master, &ModbusMaster::answerHandled, context, [light] { light->hide(); });
}

void LightOnSteps(CalibrationSequence& sequence, TStatusLight* light, QObject* context) {
    // LampColour picks the colour from the request kind of each step.
    On(&sequence, &CalibrationSequence::stepSending, context, [light](uint8_t kind) {
        light->show();
        light->setLit(true);
        light->setLitColor(LampColour(kind));
    });
}

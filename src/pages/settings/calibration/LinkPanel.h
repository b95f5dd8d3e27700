#pragma once
// The bottom panel of both calibration tabs: "Установить связь:" with the start/stop button
// and its status light, "Сохранить изменения:" with the save button (a picture only).
#include <QString>

class ModbusMaster;
class QGroupBox;
class QObject;
class QPushButton;
class QWidget;
class CalibrationSequence;
class TStatusLight;

// The start button's captions: the running link shows "Стоп"; Alt+С presses either.
inline const QString kLinkStart = QStringLiteral("   &Старт");
inline const QString kLinkStop = QStringLiteral("   &Стоп");

struct LinkPanel {
    QGroupBox* box = nullptr;
    QPushButton* start = nullptr;
    TStatusLight* light = nullptr; // hidden until the link exchanges
    QPushButton* save = nullptr;   // disabled
};

// `lampCaption`: what the panel's light is read as.
LinkPanel BuildLinkPanel(QWidget* parent, const char* startName, const char* lightName,
                         const char* saveName, const QString& lampCaption);
// The panel's light shows and lights up on each correct answer, and goes out of sight
// once a normal answer is handled.
void LightOnAnswers(ModbusMaster& master, TStatusLight* light, QObject* context);
// Shows and lights `light` for every request the calibration sequence sends, blue for a
// write and lime for a read.
void LightOnSteps(CalibrationSequence& sequence, TStatusLight* light, QObject* context);

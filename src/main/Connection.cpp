// The settings file's connection values, the port, speed and parity selectors of the five
// "Связь" groups, and the skin stored between runs.
#include "main/Settings.h"
#include "main/Skins.h"
#include "main/TForm1.h"
#include "platform/Errors.h"
#include "platform/MessageBoxes.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TTimer.h"

#include <QComboBox>
#include <QTabWidget>

namespace {
// Both texts end just before a port number, which the callers append.
const QString kPortReadError = QStringLiteral("Ошибка при чтении номера порта: COM ");
const QString kBadPort = QStringLiteral("Ошибочный номер порта: COM ");

void selectIn(const std::initializer_list<QComboBox*> combos, int item) {
    for (QComboBox* c : combos) c->setCurrentIndex(item);
}
} // namespace

// Shows the number the port holds now, which after a failed setPortNumber may differ from the one
// requested.
QString TForm1::PortErrorText() const {
    return kPortReadError + QString::number(ComPort->portNumber());
}

// If the stored skin fails to apply, SkinName falls back to kDefaultSkin, which is then applied.
// The fallback is not written back to the file.
void TForm1::LoadSkin() {
    const QString name = ini->ReadString(settings::kSkins, settings::kSkinName, kDefaultSkin);
    SkinName = ApplySkin(this, name) ? name : QString::fromLatin1(kDefaultSkin);
    if (SkinName != name) ApplySkin(this, SkinName);
}

// An empty name, or one that fails to apply, leaves both SkinName and the stored skin unchanged.
void TForm1::SaveSkin(const QString& name) {
    if (name.isEmpty() || !ApplySkin(this, name)) {
        ShowMessage(QStringLiteral("Ошибка при изменении внешнего вида"));
        return;
    }
    SkinName = name;
    ini->WriteString(settings::kSkins, settings::kSkinName, name);
}

// Port, speed and parity are each read, applied to ComPort and only then range-checked. An
// out-of-range value is replaced by its default and reapplied, but only the port's default is
// written back to the file.
void TForm1::LoadConnection() {
    int port = ini->ReadInteger(settings::kConnection, settings::kPort, 1);
    if (!ComPort->setPortNumber(port)) ShowMessage(PortErrorText());
    if (port < 1 || port > 16) {
        ShowMessage(kBadPort + QString::number(port));
        port = 1;
        ComPort->setPortNumber(1);
        ini->WriteInteger(settings::kConnection, settings::kPort, 1);
    }
    // Port n is item n-1, so the checked range 1..16 maps to items 0..15.
    for (QComboBox* c : PortSelectors) c->setCurrentIndex(port - 1);

    int speed = ini->ReadInteger(settings::kConnection, settings::kSpeed, 9600);
    if (!ComPort->setBaud(speed))
        ShowMessage(QStringLiteral("Ошибка при чтении скорости порта: COM ") +
                    QString::number(ComPort->portNumber()));
    // The range check follows setBaud, so an out-of-range speed first reaches the port before 9600
    // replaces it.
    if (speed < 600 || speed > 38400) {
        ShowMessage(QStringLiteral("Ошибочная скорость порта: ") + QString::number(speed));
        speed = 9600;
        ComPort->setBaud(speed);
    }
    int item = ComboBoxBaud1->findText(QString::number(speed));
    // An in-range speed missing from the list selects the 9600 item, while the port keeps the
    // speed that was read.
    if (item < 0) item = ComboBoxBaud1->findText(QStringLiteral("9600"));
    selectIn({ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4}, item);

    int parity = ini->ReadInteger(settings::kConnection, settings::kParity, 0);
    if (!ComPort->setParity(parity))
        ShowMessage(QStringLiteral("Ошибка при чтении паритета порта: COM ") +
                    QString::number(ComPort->portNumber()));
    if (parity < 0 || parity > 2) {
        ShowMessage(QStringLiteral("Ошибка в задании контроля четности порта: ") +
                    QString::number(parity));
        parity = 0;
        ComPort->setParity(0);
    }
    // Parity 0..2 is used directly as the item index.
    selectIn({ComboBoxPar1, ComboBoxPar2, ComboBoxPar4}, parity);
}

// Port comes from the file, but speed and parity are always 9600 and 0, and neither is stored.
void TForm1::LoadFixedConnection() {
    int port = ini->ReadInteger(settings::kConnection, settings::kPort, 1);
    if (!ComPort->setPortNumber(port)) {
        // On page 3, a failed open leaves the page before the message is shown.
        if (PageControl1->currentIndex() == 3) FallBackToMeasurePage();
        ShowMessage(PortErrorText());
    }
    if (port < 1 || port > 16) {
        ShowMessage(kBadPort + QString::number(port));
        port = 1;
        ComPort->setPortNumber(1);
        ini->WriteInteger(settings::kConnection, settings::kPort, 1);
    }
    selectIn({ComboBoxPort2, ComboBoxPort4}, port - 1);
    ComPort->setBaud(9600);
    ComPort->setParity(0);
}

void TForm1::FallBackToMeasurePage() {
    ShowPage(0);
    // The stream is no longer listened to: Modbus answers on page 0 must not be taken for it.
    InfoChannelMode = false;
    TimerChanInfo->setEnabled(false);
}

// On a failed open, a selector without zeroOnFailure throws EError before any selector or the file
// changes. The others set port 0 and carry on.
void TForm1::PortSelectorChanged(int page, bool zeroOnFailure) {
    const int item = PortSelectors[size_t(page)]->currentIndex();
    if (!ComPort->setPortNumber(item + 1)) {
        if (!zeroOnFailure)
            throw EError(QStringLiteral("Не удалось открыть порт COM%1 (%2)")
                             .arg(item + 1)
                             .arg(ComPort->deviceName()));
        ComPort->setPortNumber(0);
    }
    // Every selector shows the chosen item even after a fallback to 0, while the file stores the
    // port's actual number.
    for (QComboBox* c : PortSelectors) c->setCurrentIndex(item);
    ini->WriteInteger(settings::kConnection, settings::kPort, ComPort->portNumber());
}

// Page indices follow PortSelectors' order, in which Port3 is page 1 and Port2 is page 2. Only
// pages 3 and 4 fall back to port 0.
void TForm1::ComboBoxPort1Change() { PortSelectorChanged(0, false); }
void TForm1::ComboBoxPort3Change() { PortSelectorChanged(1, false); }
void TForm1::ComboBoxPort2Change() { PortSelectorChanged(2, false); }
void TForm1::ComboBoxPort4Change() { PortSelectorChanged(3, true); }
void TForm1::ComboBoxPort5Change() { PortSelectorChanged(4, true); }

// The file gets the speed before the port does. The other selectors follow by index, so all three
// lists must hold the same items in the same order.
void TForm1::SpeedSelected(QComboBox* chosen) {
    const int speed = StrToInt(chosen->currentText());
    ini->WriteInteger(settings::kConnection, settings::kSpeed, speed);
    selectIn({ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4}, chosen->currentIndex());
    ComPort->setBaud(speed);
}

void TForm1::ComboBoxBaud1Change() { SpeedSelected(ComboBoxBaud1); }
void TForm1::ComboBoxBaud2Change() { SpeedSelected(ComboBoxBaud2); }
void TForm1::ComboBoxBaud4Change() { SpeedSelected(ComboBoxBaud4); }

// No range check here: the callers pass a selector index.
void TForm1::ApplyParity(int parity) {
    ComPort->setParity(parity);
    ini->WriteInteger(settings::kConnection, settings::kParity, parity);
}

// Par1 sets both other parity selectors.
void TForm1::ComboBoxPar1Change() {
    selectIn({ComboBoxPar2, ComboBoxPar4}, ComboBoxPar1->currentIndex());
    ApplyParity(ComboBoxPar1->currentIndex());
}

// Par2 sets only Par1; Par4 is not touched.
void TForm1::ComboBoxPar2Change() {
    ComboBoxPar1->setCurrentIndex(ComboBoxPar2->currentIndex());
    ApplyParity(ComboBoxPar2->currentIndex());
}

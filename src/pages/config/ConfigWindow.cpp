/*
 * Runs every exchange of the configuration dialog as one job at a time. begin claims the job,
 * finish releases it, and fail also notifies the jobFailed callback. Reading is stepped through
 * ConfigRead by readStep and writing through ConfigWrite by writeStep. Each step goes out through
 * send, and the next step is scheduled by later after a line pause. Compare, write and report each
 * start with a fresh read into `device` and continue in the callback that readDevice stores in
 * afterRead. showRows rebuilds the table from the optional `device` and `file` whenever either
 * changes or the identity box is toggled. `written` keeps each device's configuration from before
 * its first write of the session, so a later protocol can list what changed.
 */
#include "pages/config/ConfigWindow.h"

#include "device/ConfigFile.h"
#include "device/DeviceErrors.h"
#include "device/LineSettings.h"
#include "device/RequestKinds.h"
#include "pages/LinePause.h"
#include "pages/LineTarget.h"
#include "pages/PageHost.h"
#include "pages/TextColours.h"
#include "widgets/Controls.h"
#include "platform/Conversions.h"
#include "platform/FileWriting.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"
#include "widgets/MessageBoxes.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "port/ModbusMaster.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace {
// The settings-file section and keys under which the protocol's object and engineer are stored.
const QString kReportSection = QStringLiteral("Протокол");
const QString kObjectKey = QStringLiteral("Объект");
const QString kEngineerKey = QStringLiteral("Инженер");
const QString kFilter = QStringLiteral("Конфигурация (*.json)");
// Marks a difference that planChanges will actually send.
const QString kDifferent = QStringLiteral("≠");
// A difference that is not to be written (an identity, channel 2's line while it carries
// the information stream).
const QString kDifferentKept = QStringLiteral("≠ не записывается");
// Marks the cells of a row that differs.
constexpr int kDiffersRole = Qt::UserRole + 1;
} // namespace

// Builds the layout, loads the remembered protocol parties and connects the buttons. The dialog
// itself starts hidden; only its opener is added to the host's top strip.
ConfigWindow::ConfigWindow(PageHost& host) : QDialog(&host.Window()), host(host) {
    Named(this, "ConfigWindow", QStringLiteral("Конфигурация"));
    setWindowTitle(QStringLiteral("Конфигурация"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Pairs each button member with its object name and caption; the "&" in a caption marks the
    // button's keyboard mnemonic.
    const std::pair<QPushButton**, std::pair<const char*, const char*>> defs[] = {
        {&BtnConfigRead, {"BtnConfigRead", "&Прочитать из прибора"}},
        {&BtnConfigOpen, {"BtnConfigOpen", "&Открыть файл…"}},
        {&BtnConfigSave, {"BtnConfigSave", "&Сохранить в файл…"}},
        {&BtnConfigCompare, {"BtnConfigCompare", "Сра&внить"}},
        {&BtnConfigWrite, {"BtnConfigWrite", "&Записать в прибор"}},
        {&BtnConfigReport, {"BtnConfigReport", "Про&токол…"}},
    };
    for (const auto& [field, names] : defs) {
        *field = NewButton(this, names.first, QString::fromUtf8(names.second));
        buttons->addWidget(*field);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    CheckConfigIdentity = Named(new QCheckBox(QStringLiteral("Записывать номер прибора, год выпуска и логический номер"), this),
                                "CheckConfigIdentity");
    column->addWidget(CheckConfigIdentity);
    // The plan and the ≠ marks depend on whether identity settings are included, so toggling the
    // box rebuilds the rows.
    On(CheckConfigIdentity, &QCheckBox::toggled, this, [this] { showRows(); });
    LabelConfigFile = NewValueLabel(this, "LabelConfigFile", QStringLiteral("Файл не открыт"));
    column->addWidget(LabelConfigFile);
    TableConfig = NewRowTable(this, "TableConfig", QStringLiteral("Параметры конфигурации"),
                              {QStringLiteral("Параметр"), QStringLiteral("Прибор"), QStringLiteral("Файл"),
                               QStringLiteral("Отличие")});
    column->addWidget(TableConfig, 1);
    auto* form = new QFormLayout;
    EditReportObject = NewEdit(this, "EditReportObject", QStringLiteral("Объект"));
    EditReportEngineer = NewEdit(this, "EditReportEngineer", QStringLiteral("Инженер"));
    form->addRow(NewCaption(this, QStringLiteral("Объект:"), EditReportObject), EditReportObject);
    form->addRow(NewCaption(this, QStringLiteral("Инженер:"), EditReportEngineer), EditReportEngineer);
    column->addLayout(form);
    LabelConfigState = NewValueLabel(this, "LabelConfigState");
    column->addWidget(LabelConfigState);
    // Enter in the table or a field reads nothing from the device: it presses only a
    // focused button.
    EnterOnlyOnFocus(this);
    OrderTabsByLayout(this);
    KeepOnScreen(this);
    resize(720, 680);

    // The object and the engineer are remembered in the settings file.
    EditReportObject->setText(host.Ini().ReadString(kReportSection, kObjectKey, {}));
    EditReportEngineer->setText(host.Ini().ReadString(kReportSection, kEngineerKey, {}));
    // The text is written to the settings file only when an edit is finished, not on every
    // keystroke.
    On(EditReportObject, &QLineEdit::editingFinished, this,
       [this] { this->host.Ini().WriteString(kReportSection, kObjectKey, EditReportObject->text()); });
    On(EditReportEngineer, &QLineEdit::editingFinished, this,
       [this] { this->host.Ini().WriteString(kReportSection, kEngineerKey, EditReportEngineer->text()); });

    On(BtnConfigRead, &QPushButton::clicked, this, [this] { ReadFromDevice(); });
    On(BtnConfigOpen, &QPushButton::clicked, this, [this] {
        const QString path = ChooseOpenFile(QStringLiteral("Открыть конфигурацию"), kFilter);
        if (!path.isEmpty()) OpenFile(path);
    });
    On(BtnConfigSave, &QPushButton::clicked, this, [this] {
        const QString path = ChooseSaveFile(QStringLiteral("Сохранить конфигурацию"), QStringLiteral("it4416.json"), kFilter);
        if (!path.isEmpty()) SaveToFile(path);
    });
    On(BtnConfigCompare, &QPushButton::clicked, this, [this] { Compare(); });
    On(BtnConfigWrite, &QPushButton::clicked, this, [this] { WriteToDevice(); });
    On(BtnConfigReport, &QPushButton::clicked, this, [this] {
        // The suggested name carries the current date and minute in the pattern
        // protocol-yyyyMMdd-HHmm.pdf.
        const QString suggested = QStringLiteral("protocol-%1.pdf")
                                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
        const QString path = ChooseSaveFile(QStringLiteral("Протокол"), suggested, QStringLiteral("PDF (*.pdf)"));
        // The callback receives an empty text on success, which shows a confirmation; any other
        // text is shown as the failure.
        if (!path.isEmpty()) WriteReport(path, [](const QString& failure) {
            if (failure.isEmpty()) ShowInformation(QStringLiteral("Протокол сохранен"));
            else ShowMessage(failure);
        });
    });
    QPushButton* open = host.AddTopStripButton("BtnConfig", QStringLiteral("Конфигурация"));
    On(open, &QPushButton::clicked, this, [this] { this->open(); });
    // Neither a device reading nor a file exists yet, so only Read, Open and Report start enabled.
    enableButtons();
}

// Escape and the title-bar close both end up in QDialog::reject. Refusing here keeps the window
// open until the running job ends.
void ConfigWindow::reject() {
    // A write is not left half done by closing the window.
    if (!busy()) QDialog::reject();
}

// Refuses in this order: a job already running, the line in use elsewhere (the message names that
// use), and an address text that is not an integer. The job is set only after all three checks
// pass.
bool ConfigWindow::begin(Job j) {
    if (busy()) return false;
    const QString use = host.LineInUse();
    if (!use.isEmpty()) {
        ShowMessage(QStringLiteral("Обмен с прибором сейчас невозможен: %1. \rОстановите обмен и повторите.").arg(use));
        return false;
    }
    // A job starts only with an address to send to: a failure half way would leave it hanging.
    int address = 0;
    if (!TryStrToInt(host.Target().DeviceAddressText(), address)) {
        ShowMessage(QStringLiteral("Логический номер прибора не задан"));
        return false;
    }
    job = j;
    enableButtons();
    return true;
}

// Clearing jobFailed ensures that a later failure of another job cannot reach this job's callback.
void ConfigWindow::finish(const QString& state) {
    job = Job::None;
    jobFailed = {};
    LabelConfigState->setText(state);
    enableButtons();
}

void ConfigWindow::fail(const QString& state) {
    // The callback is taken before finish clears it and is called after the state is shown. That
    // way the callback runs with the window already idle.
    const auto failed = std::exchange(jobFailed, {});
    finish(state);
    if (failed) failed(state);
}

// Read, Open and Report need only an idle window. Save needs a device reading, while Compare and
// Write need an open file.
void ConfigWindow::enableButtons() {
    const bool idle = !busy();
    for (QPushButton* b : {BtnConfigRead, BtnConfigOpen, BtnConfigReport}) b->setEnabled(idle);
    BtnConfigSave->setEnabled(idle && device.has_value());
    BtnConfigCompare->setEnabled(idle && file.has_value());
    BtnConfigWrite->setEnabled(idle && file.has_value());
}

void ConfigWindow::later(int pauseMs, Then step) {
    // The actual wait comes from LinePauseMs for the current port. Tying the timer to `this` drops
    // the step if the window is destroyed first.
    QTimer::singleShot(LinePauseMs(host.Master().Port(), pauseMs), this, [step = std::move(step)] { RunGuarded(step); });
}

void ConfigWindow::send(const TInquiry& q, std::function<void(const ModbusReply&)> take) {
    ModbusMaster& m = host.Master();
    // A request given up was given up with the window's work: nothing follows it.
    const bool sent = (m.*SenderOf(q.Kind))(q, [take = std::move(take)](const ModbusReply& r) {
        if (!r.abandoned()) take(r);
    });
    // A port that cannot be used has said so in its own message.
    if (!sent) fail(QStringLiteral("Ошибка порта: обмен прерван"));
}

// Stores the continuation, and then the first read step goes out. afterRead runs only when the
// whole configuration has been read.
void ConfigWindow::readDevice(Then then) {
    afterRead = std::move(then);
    LabelConfigState->setText(QStringLiteral("Чтение конфигурации…"));
    read.start(uint16_t(host.Target().DeviceAddress()));
    readStep();
}

// Each reply advances ConfigRead. While it is still running, the next request follows after a
// pause. Ending in any step other than Done fails the job with the reply failure's text.
void ConfigWindow::readStep() {
    send(read.request(), [this](const ModbusReply& r) {
        read.take(r);
        if (read.running()) return later(0, [this] { readStep(); });
        if (read.step() != ConfigRead::Step::Done)
            return fail(QStringLiteral("Конфигурация не прочитана: %1").arg(ReplyFailureText(read.failure())));
        device = read.config();
        showRows();
        // afterRead is copied into the timer, so it runs after this reply handler has returned.
        later(0, afterRead);
    });
}

// Returns true when the job started, not when the read succeeded; the outcome appears in the state
// label.
bool ConfigWindow::ReadFromDevice() {
    if (!begin(Job::Read)) return false;
    readDevice([this] { finish(QStringLiteral("Конфигурация прочитана из прибора")); });
    return true;
}

// Opening a file uses no exchange, so begin is not called, but it is still refused while a job
// runs. `file` is replaced only when the parse succeeds.
bool ConfigWindow::OpenFile(const QString& path) {
    if (busy()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Не удалось открыть файл %1 \r%2").arg(path, f.errorString()));
        return false;
    }
    const ConfigParse parsed = ParseConfigJson(f.readAll());
    if (!parsed.config) {
        // The file already open, if any, stays.
        ShowMessage(QStringLiteral("Файл %1 не принят: \r%2").arg(path, parsed.error));
        return false;
    }
    file = parsed.config;
    LabelConfigFile->setText(QStringLiteral("Файл: %1").arg(path));
    showRows();
    // finish is used here only to set the state text and re-enable buttons; Compare and Write
    // become available now that a file is open.
    finish(QStringLiteral("Файл открыт: параметров %1").arg(file->values.size()));
    return true;
}

// Saves the device's configuration, not the open file, stamped with the current time. Values that
// were not saved are listed after a successful save.
bool ConfigWindow::SaveToFile(const QString& path) {
    if (busy() || !device) return false;
    const QString json = QString::fromUtf8(ConfigJson(*device, QDateTime::currentDateTime()));
    if (const QString reason = SaveTextFile(path, [&json](QTextStream& out) { out << json; }); !reason.isEmpty()) {
        ShowMessage(SaveFailedText(path, reason));
        return false;
    }
    finish(QStringLiteral("Конфигурация сохранена в файл %1").arg(path));
    if (const QStringList unsaved = UnsavedSettings(*device); !unsaved.isEmpty())
        ShowMessage(QStringLiteral("Не сохранены в файл значения вне допустимых:\r%1").arg(unsaved.join(u'\r')));
    return true;
}

// Always reads the device first, so the count reflects the device as it is now. The count is of
// changes that would be written, not of every differing row.
bool ConfigWindow::Compare() {
    if (!file || !begin(Job::Compare)) return false;
    readDevice([this] {
        const int differences = int(planChanges().size());
        finish(differences ? QStringLiteral("Отличий, которые будут записаны: %1").arg(differences)
                           : QStringLiteral("Прибор настроен по файлу: записывать нечего"));
    });
    return true;
}

// When the port does not set the line itself, TakeLineSettings removes the line settings from the
// plan and returns their names for the caller.
QList<ConfigChange> ConfigWindow::planChanges(QStringList* keptByGateway) const {
    QList<ConfigChange> changes = PlanChanges(*device, *file, CheckConfigIdentity->isChecked());
    if (!host.Master().Port().setsLine()) {
        const QStringList kept = TakeLineSettings(changes);
        if (keptByGateway) *keptByGateway = kept;
    }
    return changes;
}

// A missing side is replaced by an empty configuration, so CompareConfigs always compares two. The
// plan, and with it the distinction between ≠ and "kept", exists only when both sides are present.
void ConfigWindow::showRows() {
    const DeviceConfig none;
    const QList<ConfigRow> rows = CompareConfigs(device.value_or(none), file.value_or(none));
    const QList<ConfigChange> planned = device && file ? planChanges() : QList<ConfigChange>{};
    TableConfig->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ConfigRow& r = rows[i];
        const auto text = [&r](const std::optional<double>& v) {
            return v ? SettingValueText(*r.setting, *v) : QStringLiteral("—");
        };
        QString mark = r.differs ? (InPlan(planned, r.setting) ? kDifferent : kDifferentKept) : QString();
        // This overrides any other mark when the device was read but lacks a setting that the file
        // has.
        if (device && r.file && !r.device) mark = QStringLiteral("нет у прибора");
        const QStringList cells = {QString::fromUtf8(r.setting->caption), text(r.device), text(r.file), mark};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (r.differs) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                // The role flag lets colourRows find marked cells again after a palette change
                // without recomputing the comparison.
                item->setData(kDiffersRole, true);
            }
            TableConfig->setItem(i, c, item);
        }
    }
    colourRows();
}

void ConfigWindow::colourRows() {
    // The rows that differ in colours of the skin that keep their text readable.
    const RowColours marked = MarkedRowColours(palette());
    for (int r = 0; r < TableConfig->rowCount(); ++r)
        for (int c = 0; c < TableConfig->columnCount(); ++c)
            if (QTableWidgetItem* item = TableConfig->item(r, c); item && item->data(kDiffersRole).toBool()) {
                item->setBackground(marked.background);
                item->setForeground(marked.text);
            }
}

void ConfigWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The marking colours come from the palette, so a skin change recolours the rows.
    if (event->type() == QEvent::PaletteChange) colourRows();
}

// Reads the device and plans the changes in send order, then reports settings the gateway keeps.
// An empty plan ends here. Otherwise the user confirms, the pre-write state is remembered, and the
// first step goes out after ConfigWrite's pause.
bool ConfigWindow::WriteToDevice() {
    if (!file || !begin(Job::Write)) return false;
    readDevice([this] {
        QStringList keptByGateway;
        // Listed in the order they go out, as the command line lists them.
        plan = InSendOrder(planChanges(&keptByGateway));
        if (!keptByGateway.isEmpty()) ShowMessage(GatewayKeepsLineText(keptByGateway));
        if (plan.isEmpty()) {
            finish(QStringLiteral("Прибор настроен по файлу: записывать нечего"));
            ShowInformation(QStringLiteral("Прибор уже настроен по файлу: записывать нечего"));
            return;
        }
        QStringList lines;
        for (const ConfigChange& c : plan) lines << ChangeText(c);
        if (!AskYesNo(QStringLiteral("Будут записаны в прибор:\r%1\rЗаписать?").arg(lines.join(u'\r'))))
            return finish(QStringLiteral("Запись отменена"));
        // Must come before write.start, while `device` still holds the configuration from before
        // the write.
        rememberBeforeWrite();
        write.start(uint16_t(host.Target().DeviceAddress()), *device, plan);
        later(write.pauseBefore(), [this] { writeStep(); });
    });
    return true;
}

// jobFailed is set again on each step so that a port failure reports how far the write got. The
// step index is shown from 1: index 0 of 5 steps reads "шаг 1 из 5".
void ConfigWindow::writeStep() {
    if (!write.running()) return writeEnded();
    // A port that fails on the way ends the write with what was written.
    jobFailed = [this](const QString& state) { ShowMessage(state + QStringLiteral(". \r") + write.progressText()); };
    LabelConfigState->setText(QStringLiteral("Запись: шаг %1 из %2").arg(write.stepIndex() + 1).arg(write.stepCount()));
    send(write.request(), [this](const ModbusReply& r) {
        write.take(r);
        // The window follows the device to its new line settings and address.
        const ConfigWrite::LineChange c = write.lineChange();
        LineTarget& target = host.Target();
        if (c.parity >= 0) target.SelectParity(c.parity);
        if (c.baud > 0) target.SelectSpeed(SpeedItemOfRate(c.baud));
        if (c.address > 0) target.SetDeviceAddressText(QString::number(c.address));
        if (write.running()) return later(write.pauseBefore(), [this] { writeStep(); });
        writeEnded();
    });
}

// On failure, the outcome is emitted and shown, with a note when the lost reply belonged to a
// line-settings step. On success, the job stays Write while the configuration is read back. A
// failed read-back reports the settings as written but unchecked, and a completed one lists the
// planned changes the device did not take.
void ConfigWindow::writeEnded() {
    jobFailed = {};
    if (write.step() == ConfigWrite::Step::Failed) {
        QString text = QStringLiteral("Запись прервана: %1. \r%2").arg(ReplyFailureText(write.failure()), write.progressText());
        if (write.failedOnLineStep())
            text += QStringLiteral(" \rОтвет на запись настроек линии не получен: прибор мог уже перейти на новые настройки.");
        emit configurationWritten(DeviceIdentity(*device), QStringLiteral("прервана: %1").arg(ReplyFailureText(write.failure())));
        finish(QStringLiteral("Запись прервана"));
        ShowMessage(text);
        return;
    }
    // The settings went out: a read-back that fails says they are not checked.
    jobFailed = [this, identity = DeviceIdentity(*device)](const QString& state) {
        emit configurationWritten(identity, QStringLiteral("записано: %1, не проверено").arg(plan.size()));
        ShowMessage(QStringLiteral("Параметры записаны (%1), но не проверены: %2").arg(plan.size()).arg(state));
    };
    readDevice([this] {
        const QList<ConfigChange> left = NotTaken(plan, *device);
        emit configurationWritten(DeviceIdentity(*device),
                                  left.isEmpty() ? QStringLiteral("записано: %1").arg(plan.size())
                                                 : QStringLiteral("не принято: %1 из %2").arg(left.size()).arg(plan.size()));
        if (left.isEmpty()) {
            finish(QStringLiteral("Записано и проверено: %1").arg(plan.size()));
            return;
        }
        QStringList lines;
        for (const ConfigChange& c : left) lines << ChangeText(c);
        finish(QStringLiteral("Не приняты прибором: %1").arg(left.size()));
        ShowMessage(QStringLiteral("Не приняты прибором:\r%1").arg(lines.join(u'\r')));
    });
}

// The first write to a device keeps its configuration from before any change. Later writes only
// add identities. Example: writing device number A to B leaves identities [A, B], so a later
// reading that shows B still finds the original configuration.
void ConfigWindow::rememberBeforeWrite() {
    const QString identity = DeviceIdentity(*device);
    auto known = std::find_if(written.begin(), written.end(),
                              [&identity](const BeforeWrite& b) { return b.identities.contains(identity); });
    if (known == written.end()) {
        written.append(BeforeWrite{*device, {identity}});
        known = written.end() - 1;
    }
    // A write of the device number makes it another identity.
    DeviceConfig after = *device;
    for (const ConfigChange& c : plan) after.values.insert(QString::fromLatin1(c.setting->key), c.to);
    if (!known->identities.contains(DeviceIdentity(after))) known->identities << DeviceIdentity(after);
}

// The first entry holding the current identity supplies the baseline; the changes are computed
// from it to the configuration just read.
std::optional<QList<ConfigChange>> ConfigWindow::changedSinceWrite(const DeviceConfig& now) const {
    for (const BeforeWrite& b : written)
        if (b.identities.contains(DeviceIdentity(now))) return ChangesBetween(b.config, now);
    return std::nullopt;
}

void ConfigWindow::UseReportParties(const std::optional<QString>& object, const std::optional<QString>& engineer) {
    // setText does not finish an edit: nothing goes to the settings file.
    if (object) EditReportObject->setText(*object);
    if (engineer) EditReportEngineer->setText(*engineer);
}

// The port's name, speed and parity are taken when the job starts. The time is taken once the
// measured values have arrived. Any failure on the way reaches `done` through jobFailed, and
// success calls it with an empty text after finish.
bool ConfigWindow::WriteReport(const QString& path, std::function<void(const QString&)> done) {
    if (!begin(Job::Report)) return false;
    const TComPort& port = host.Master().Port();
    jobFailed = [done](const QString& state) { done(state); };
    report = ReportData{};
    report.toolVersion = QStringLiteral(IT4416_VERSION);
    report.object = EditReportObject->text();
    report.engineer = EditReportEngineer->text();
    report.port = port.deviceName();
    report.baud = port.baud();
    report.parity = port.parity();
    readDevice([this, path, done] {
        TInquiry q;
        q.Address = uint16_t(host.Target().DeviceAddress());
        Prepare(q, kind::MeasuredValues);
        // Not counted as a poll of the measured-values page.
        const bool sent = host.Master().SendInquiryTun(q, [this, path, done](const ModbusReply& r) {
            if (r.abandoned()) return;
            // A reply that was not answered, or one DecodeMeasured rejects, leaves values empty.
            // Either case fails the job with the reply's failure text.
            if (r.answered()) report.values = DecodeMeasured(r.data());
            if (!report.values)
                return fail(QStringLiteral("Измеряемые величины не прочитаны: %1").arg(ReplyFailureText(r)));
            report.at = QDateTime::currentDateTime();
            report.config = *device;
            report.changes = changedSinceWrite(*device);
            const QString reason = WriteReportPdf(report, path);
            if (!reason.isEmpty()) return fail(SaveFailedText(path, reason));
            finish(QStringLiteral("Протокол сохранен: %1").arg(path));
            done(QString());
        });
        if (!sent) fail(QStringLiteral("Ошибка порта: обмен прерван"));
    });
    return true;
}

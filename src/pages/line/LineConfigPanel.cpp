/*
 * Runs a LineConfigRun over the devices selected in the line overview: reading their
 * configurations into files in a folder, comparing them with a JSON file, or writing a file. A
 * write first plans, by reading what would change, then asks, then writes the devices agreed.
 * Control loops from begin through next, which follows the run's line and starts the pause timer,
 * to sendNow. The reply callback feeds run.take, then showProgress, then next again, until the run
 * stops running and ended shows a summary. `job` holds the busy state, `file` the loaded
 * configuration, `planned` the plan result, and `shown` the rows last displayed. A close of the
 * main window during a write is held back until ended.
 */
#include "pages/line/LineConfigPanel.h"

#include "device/ConfigFile.h"
#include "device/LineConfigFiles.h"
#include "device/LineSettings.h"
#include "device/RequestKinds.h"
#include "pages/LinePause.h"
#include "pages/LineTarget.h"
#include "pages/PageHost.h"
#include "platform/FileWriting.h"
#include "platform/TComPort.h"
#include "port/ModbusMaster.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace {
using Outcome = LineConfigRun::Outcome;
// File dialog filter for the configuration files that compare and write load.
const QString kFilter = QStringLiteral("Конфигурация (*.json)");

// The device number a configuration read holds, or nothing.
QString deviceNumber(const LineConfigRun::Device& d) {
    const QString key = QStringLiteral("deviceNumber");
    if (!d.configRead || !d.config.values.contains(key)) return {};
    return QString::number(qint64(d.config.values.value(key)));
}

// Read and compare report this count; the "not compared" and "not written" counts are the total
// minus it.
int succeeded(const QList<LineConfigRun::Device>& devices) {
    return int(std::count_if(devices.begin(), devices.end(), [](const auto& d) { return d.succeeded(); }));
}
} // namespace

// `owner` carries this panel's requests on the host's master; Stop drops the pending one through
// it.
LineConfigPanel::LineConfigPanel(PageHost& host, Overview overview, QWidget* parent)
    : QWidget(parent), host(host), overview(std::move(overview)), owner(host.Master(), RequestOwner::Background{}) {
    Named(this, "LineConfigPanel", QStringLiteral("Конфигурации приборов линии"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    const std::pair<QPushButton**, std::pair<const char*, const char*>> defs[] = {
        {&BtnLineSelectAll, {"BtnLineSelectAll", "Выбрать &все"}},
        {&BtnLineConfigRead, {"BtnLineConfigRead", "Прочитать конфигурации"}},
        {&BtnLineConfigWrite, {"BtnLineConfigWrite", "Записать конфигурацию"}},
        {&BtnLineConfigCompare, {"BtnLineConfigCompare", "Сравнить"}},
        {&BtnLineConfigStop, {"BtnLineConfigStop", "Стоп"}},
    };
    // Each button pointer is set here, before the handlers below connect to them.
    for (const auto& [field, names] : defs) {
        *field = NewButton(this, names.first, QString::fromUtf8(names.second));
        buttons->addWidget(*field);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    LabelLineConfigState = NewValueLabel(this, "LabelLineConfigState");
    column->addWidget(LabelLineConfigState);
    TableLineConfig = NewRowTable(this, "TableLineConfig", QStringLiteral("Конфигурации приборов: результат"),
                                  {QStringLiteral("Адрес"), QStringLiteral("Номер прибора"), QStringLiteral("Итог"),
                                   QStringLiteral("Подробно")});
    column->addWidget(TableLineConfig, 1);
    // Single-shot timer: each request goes out one pause after the previous reply, in sendNow.
    pause = new QTimer(this);
    pause->setSingleShot(true);
    On(pause, &QTimer::timeout, this, [this] { sendNow(); });

    // Each Overview callback is optional; without it the action does nothing.
    On(BtnLineSelectAll, &QPushButton::clicked, this, [this] {
        if (this->overview.selectAll) this->overview.selectAll();
    });
    // chosen() is checked before the dialog so an empty selection gets its message without asking
    // for a folder. ReadConfigs checks again for callers that skip the button.
    On(BtnLineConfigRead, &QPushButton::clicked, this, [this] {
        if (chosen().isEmpty()) return;
        const QString path = ChooseFolder(QStringLiteral("Папка для конфигураций приборов"));
        if (!path.isEmpty()) ReadConfigs(path);
    });
    On(BtnLineConfigCompare, &QPushButton::clicked, this, [this] {
        if (chosen().isEmpty()) return;
        const QString path = ChooseOpenFile(QStringLiteral("Сравнить с конфигурацией"), kFilter);
        if (!path.isEmpty()) CompareWith(path);
    });
    On(BtnLineConfigWrite, &QPushButton::clicked, this, [this] {
        if (chosen().isEmpty()) return;
        const QString path = ChooseOpenFile(QStringLiteral("Записать конфигурацию в приборы"), kFilter);
        if (!path.isEmpty()) WriteFile(path);
    });
    On(BtnLineConfigStop, &QPushButton::clicked, this, [this] { Stop(); });
    // Closing the main window during a write waits for the device being written.
    host.Window().installEventFilter(this);
    // Starts idle: the actions enabled, Stop disabled.
    setBusy(Job::None);
}

// Shows the "no devices selected" message when the list is empty, and returns that empty list.
QList<int> LineConfigPanel::chosen() {
    const QList<int> addresses = overview.selected ? overview.selected() : QList<int>{};
    if (addresses.isEmpty())
        ShowMessage(QStringLiteral("Приборы не выбраны. \rВыберите строки таблицы или нажмите «Выбрать все»."));
    return addresses;
}

// Refused while busy, with no addresses, while the line is polled, while the host names another
// use of the line, or with no port (number below 1 and no device name). The run starts at the
// port's current speed and parity, with `file` (empty for a read). The first request follows after
// the first pause.
bool LineConfigPanel::begin(Job j, LineConfigRun::Job runJob, const QList<int>& addresses) {
    if (Busy() || addresses.isEmpty()) return false;
    if (overview.polling && overview.polling()) {
        ShowMessage(QStringLiteral("Идет опрос линии. \rОстановите опрос и повторите."));
        return false;
    }
    if (const QString use = host.LineInUse(); !use.isEmpty()) {
        ShowMessage(QStringLiteral("Обмен с приборами сейчас невозможен: %1. \rОстановите обмен и повторите.").arg(use));
        return false;
    }
    const TComPort& port = host.Master().Port();
    if (port.portNumber() < 1 && port.deviceName().isEmpty()) {
        ShowMessage(QStringLiteral("Порт не выбран"));
        return false;
    }
    closeWanted = false;
    // Through a gateway the line's speed and parity are the gateway's: they are not written.
    run.setKeepLineSettings(!port.setsLine());
    run.start(runJob, addresses, ScanLine{port.baud(), port.parity()}, file);
    setBusy(j);
    showProgress();
    next();
    return true;
}

// `file` is replaced only by a successful parse; an open or parse failure leaves the previous one
// and shows why.
bool LineConfigPanel::loadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Не удалось открыть файл %1 \r%2").arg(path, f.errorString()));
        return false;
    }
    const ConfigParse parsed = ParseConfigJson(f.readAll());
    if (!parsed.config) {
        ShowMessage(QStringLiteral("Файл %1 не принят: \r%2").arg(path, parsed.error));
        return false;
    }
    file = *parsed.config;
    return true;
}

bool LineConfigPanel::ReadConfigs(const QString& path) {
    if (Busy()) return false;
    const QList<int> addresses = chosen();
    if (addresses.isEmpty()) return false;
    if (!QDir(path).exists()) {
        ShowMessage(QStringLiteral("Папка %1 не найдена").arg(path));
        return false;
    }
    folder = path;
    // A read sends no configuration, so the file left from a compare or write is cleared.
    file = DeviceConfig{};
    return begin(Job::Read, LineConfigRun::Job::Read, addresses);
}

bool LineConfigPanel::CompareWith(const QString& path) {
    if (Busy()) return false;
    const QList<int> addresses = chosen();
    if (addresses.isEmpty() || !loadFile(path)) return false;
    return begin(Job::Compare, LineConfigRun::Job::Compare, addresses);
}

bool LineConfigPanel::WriteFile(const QString& path) {
    if (Busy()) return false;
    const QList<int> addresses = chosen();
    if (addresses.isEmpty() || !loadFile(path)) return false;
    // First what a write would change on each device, read from it now; nothing is sent
    // before the question.
    planned.clear();
    return begin(Job::Plan, LineConfigRun::Job::Plan, addresses);
}

// If the run still runs after stop, a write is under way. Its reply arrives through sendNow's
// callback, and the normal path reaches ended. Otherwise the timer is stopped so no sendNow fires,
// and dropping the request makes its callback see an abandoned reply.
void LineConfigPanel::Stop() {
    if (!Busy()) return;
    run.stop();
    if (run.running()) {
        // The device being written finishes its write and its read back.
        LabelLineConfigState->setText(QStringLiteral("Остановка после записи прибора…"));
        return;
    }
    // Nothing of the device asked is written: its request is taken back.
    pause->stop();
    owner.drop();
    ended();
}

// The line is switched before the pause starts, so the pause from LinePauseMs covers the change
// too.
void LineConfigPanel::next() {
    if (!run.running()) return ended();
    followLine();
    pause->start(LinePauseMs(host.Master().Port(), run.pauseBefore()));
}

// Only a parity or speed that differs is selected, so an unchanged line is not touched.
void LineConfigPanel::followLine() {
    // A device the write moved is followed to its new speed and parity; the next device is
    // asked at the run's own. The connection groups, the port and the settings file follow.
    const TComPort& port = host.Master().Port();
    const ScanLine want = run.line();
    LineTarget& target = host.Target();
    if (port.parity() != want.parity) target.SelectParity(want.parity);
    if (port.baud() != want.baud) target.SelectSpeed(SpeedItemOfRate(want.baud));
}

void LineConfigPanel::sendNow() {
    if (!run.running()) return ended();
    const TInquiry q = run.request();
    // The request's Kind picks the sender.
    const bool sent = owner.send(SenderOf(q.Kind), q, [this](const ModbusReply& r) {
        // A request given up was given up with the run: nothing follows it.
        if (r.abandoned() || !run.running()) return;
        run.take(r);
        showProgress();
        next();
    });
    // The failed reply carries the request's kind and the PortFailed status, so run.take records
    // it against the device asked.
    if (sent) return;
    // The port cannot be used (it has said so in its own message): the device asked ends
    // with that, and the others are not reached.
    run.stop();
    ModbusReply failed;
    failed.kind = q.Kind;
    failed.status = ReplyStatus::PortFailed;
    run.take(failed);
    showProgress();
    next();
}

// During a write the rows are the plan merged with the write results by AfterAgreed; otherwise
// they are the run's devices.
void LineConfigPanel::showProgress() {
    const QList<LineConfigRun::Device> devices =
        job == Job::Write ? LineConfigRun::AfterAgreed(planned, run.devices()) : run.devices();
    showRows(devices);
    const int at = run.currentIndex();
    // The progress line is shown only while a device is current and no stop was asked; otherwise
    // Stop's or ended's text stays.
    if (at < 0 || run.stopAsked()) return;
    // The texts are picked by int(job), so their order must follow Job's values with None first. A
    // compare at device 0 of 3, address 17, shows "Сравнение: прибор 1 из 3 (адрес 17)…".
    static const QString doing[] = {QString(), QStringLiteral("Чтение конфигураций"), QStringLiteral("Сравнение"),
                                    QStringLiteral("Чтение перед записью"), QStringLiteral("Запись")};
    LabelLineConfigState->setText(QStringLiteral("%1: прибор %2 из %3 (адрес %4)…")
                                      .arg(doing[int(job)])
                                      .arg(at + 1)
                                      .arg(run.devices().size())
                                      .arg(run.devices().at(at).address));
}

// `shown` keeps these rows for ended's counts. Cells are created on demand, and a text is set only
// when it differs, so each reply rewrites only the cells that changed.
void LineConfigPanel::showRows(const QList<LineConfigRun::Device>& devices) {
    shown = devices;
    TableLineConfig->setRowCount(int(devices.size()));
    for (int row = 0; row < devices.size(); ++row) {
        const LineConfigRun::Device& d = devices[row];
        QString text = LineConfigRun::OutcomeText(d);
        if (!d.keptByGateway.isEmpty()) text += QStringLiteral(". ") + GatewayKeepsLineText(d.keptByGateway);
        // The settings a device lacks are listed only once it has an outcome other than Waiting.
        if (!d.missing.isEmpty() && d.outcome != Outcome::Waiting)
            text += QStringLiteral(". Нет у прибора (не записываются): %1").arg(d.missing.join(QStringLiteral(", ")));
        if (d.moved)
            text += QStringLiteral(". Прибор теперь на линии: %1 бит/с, паритет %2")
                        .arg(d.movedTo.baud)
                        .arg(kParityItems.value(d.movedTo.parity));
        const QStringList cells{QString::number(d.address), deviceNumber(d), LineConfigRun::OutcomeWord(d.outcome),
                                text};
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem* item = TableLineConfig->item(row, c);
            if (!item) TableLineConfig->setItem(row, c, item = new QTableWidgetItem);
            if (item->text() != cells[c]) item->setText(cells[c]);
        }
    }
}

// Table row r is device r: for a read, ended's showProgress has just filled the table from
// run.devices(). The save result is appended to column 3, the detail cell. Each file is stamped
// with the current time.
void LineConfigPanel::saveReadings() {
    const QDir dir(folder);
    for (int row = 0; row < run.devices().size(); ++row) {
        const LineConfigRun::Device& d = run.devices()[row];
        if (d.outcome != Outcome::Read) continue;
        const QString path = dir.filePath(LineConfigFileName(d.address, d.config));
        const QByteArray json = ConfigJson(d.config, QDateTime::currentDateTime());
        const QString reason = SaveTextFile(path, [&json](QTextStream& out) { out << QString::fromUtf8(json); });
        QTableWidgetItem* detail = TableLineConfig->item(row, 3);
        if (!reason.isEmpty()) {
            if (detail) detail->setText(detail->text() + QStringLiteral(", файл не сохранен: ") + reason);
            continue;
        }
        QString text = QStringLiteral(" → ") + QDir::toNativeSeparators(path);
        if (const QStringList unsaved = UnsavedSettings(d.config); !unsaved.isEmpty())
            text += QStringLiteral(". Не сохранено в файл: ") + unsaved.join(QStringLiteral(", "));
        if (detail) detail->setText(detail->text() + text);
    }
}

// The check on Job::None makes repeated calls, from Stop and from next, do nothing. A plan that
// was not stopped goes on to the question and stays busy. The counts use `shown`, which
// showProgress refreshed just above.
void LineConfigPanel::ended() {
    if (job == Job::None) return;
    const Job was = job;
    showProgress();
    if (was == Job::Plan && !run.stopAsked()) return planEnded();
    if (was == Job::Read) saveReadings();
    const QList<LineConfigRun::Device>& devices = shown;
    QString state;
    const auto count = [&devices](Outcome o) {
        return std::count_if(devices.begin(), devices.end(), [o](const auto& d) { return d.outcome == o; });
    };
    if (run.stopAsked()) {
        state = QStringLiteral("Остановлено. ") + run.stopText();
    } else if (was == Job::Read) {
        state = QStringLiteral("Прочитано: %1 из %2").arg(succeeded(devices)).arg(devices.size());
    } else if (was == Job::Compare) {
        state = QStringLiteral("Отличаются от файла: %1, совпадают: %2, не сравнены: %3")
                    .arg(count(Outcome::Differs))
                    .arg(count(Outcome::Same))
                    .arg(devices.size() - succeeded(devices));
    } else {
        state = QStringLiteral("Записано: %1, без изменений: %2, не записано или с ошибкой: %3")
                    .arg(count(Outcome::Written))
                    .arg(count(Outcome::Unchanged))
                    .arg(devices.size() - succeeded(devices));
    }
    LabelLineConfigState->setText(state);
    setBusy(Job::None);
    // The close is posted to run after this handler returns, when the panel is idle, so
    // eventFilter lets it through.
    if (closeWanted) QTimer::singleShot(0, &host.Window(), [w = &host.Window()] { w->close(); });
}

// Only devices planned with at least one change count for writing. With none, or when the user
// declines, the panel goes idle and nothing is sent.
void LineConfigPanel::planEnded() {
    planned = run.devices();
    QStringList lines;
    int toWrite = 0;
    for (const LineConfigRun::Device& d : planned) {
        lines << QStringLiteral("Адрес %1: %2").arg(d.address).arg(LineConfigRun::OutcomeText(d));
        if (d.outcome == Outcome::Planned && !d.changes.isEmpty()) ++toWrite;
    }
    if (toWrite == 0) {
        LabelLineConfigState->setText(QStringLiteral("Приборы уже настроены по файлу: записывать нечего"));
        return setBusy(Job::None);
    }
    LabelLineConfigState->setText(QStringLiteral("Будет записано в приборы: %1").arg(toWrite));
    if (!AskYesNo(QStringLiteral("Будут записаны в приборы (%1):\r%2\rЗаписать?").arg(toWrite).arg(lines.join(u'\r')))) {
        LabelLineConfigState->setText(QStringLiteral("Запись отменена: ничего не записано"));
        return setBusy(Job::None);
    }
    // Time passed with the question: each device is read again before its write, and one
    // changed since the list is not written.
    const TComPort& port = host.Master().Port();
    run.startAgreed(planned, ScanLine{port.baud(), port.parity()}, file, false);
    setBusy(Job::Write);
    showProgress();
    next();
}

// Busy() is compared before and after, so busyChanged fires only when it changes value.
void LineConfigPanel::setBusy(Job j) {
    const bool was = Busy();
    job = j;
    const bool idle = !Busy();
    for (QPushButton* b : {BtnLineSelectAll, BtnLineConfigRead, BtnLineConfigWrite, BtnLineConfigCompare})
        b->setEnabled(idle);
    BtnLineConfigStop->setEnabled(!idle);
    if (was != Busy()) emit busyChanged(Busy());
}

// A close while busy first stops the run. If that ended it, the close goes through. If a write is
// still finishing, the close is ignored and consumed, and ended closes the window later.
bool LineConfigPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &host.Window() && event->type() == QEvent::Close && Busy()) {
        Stop();
        if (Busy()) {
            // The window closes once the device being written is done.
            closeWanted = true;
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

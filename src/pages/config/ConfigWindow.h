#pragma once
// "Конфигурация": the device's configuration as a file. It reads the configuration from the
// device, opens and saves files, compares the device with a file (the differences marked),
// writes the settings that differ after asking (the line's parity, speed and the address
// last, the window following the device), reads them back and says what did not take, and
// saves the commissioning protocol. Reached from the window's top strip; every exchange
// is refused while the line is in use.
#include "device/ConfigRead.h"
#include "device/ConfigWrite.h"
#include "pages/config/CommissioningReport.h"

#include <QDialog>
#include <functional>
#include <optional>

class PageHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct TInquiry;

class ConfigWindow : public QDialog {
    Q_OBJECT
public:
    // Creates the window (hidden) and its button in the main window's top strip.
    explicit ConfigWindow(PageHost& host);

    bool ReadFromDevice();
    bool OpenFile(const QString& path);
    bool SaveToFile(const QString& path);
    bool Compare();
    bool WriteToDevice();
    // Reads the device and its measured values and writes the protocol to `path`; `done`
    // gets an empty text, or what went wrong.
    // A protocol that follows a write of this window lists what changed on that device.
    bool WriteReport(const QString& path, std::function<void(const QString& failure)> done);
    // The object and the engineer of the protocols written from now on, in place of those
    // the settings file holds, which stays as it is (it4416 --report with --object and
    // --engineer). Nothing given keeps the field.
    void UseReportParties(const std::optional<QString>& object, const std::optional<QString>& engineer);
    bool busy() const { return job != Job::None; }

signals:
    // A configuration write to the device known as `identity` (DeviceIdentity) ended: what
    // it did, as a protocol's table says it.
    void configurationWritten(const QString& identity, const QString& outcome);

protected:
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    enum class Job { None, Read, Compare, Write, Report };
    using Then = std::function<void()>;
    bool begin(Job j);
    void finish(const QString& state);
    // Ends the job that failed, and tells whoever waits for it.
    void fail(const QString& state);
    void readDevice(Then then);
    void readStep();
    void send(const TInquiry& q, std::function<void(const ModbusReply&)> take);
    void later(int pauseMs, Then step);
    void writeStep();
    void writeEnded();
    // What a write of the file sends: the identity only when asked for, and through a
    // gateway not the line's speed and parity (named in `keptByGateway`).
    QList<ConfigChange> planChanges(QStringList* keptByGateway = nullptr) const;
    void showRows();
    // Gives the rows that differ the skin's colours for a marked row.
    void colourRows();
    void enableButtons();
    // Before a write: the device's configuration, unless it was written before in this
    // session, and the identity it is to have after the write.
    void rememberBeforeWrite();
    // What changed on the device read now since before its first write; nothing when it
    // was not written in this session.
    std::optional<QList<ConfigChange>> changedSinceWrite(const DeviceConfig& now) const;

    PageHost& host;
    QPushButton* BtnConfigRead = nullptr;
    QPushButton* BtnConfigOpen = nullptr;
    QPushButton* BtnConfigSave = nullptr;
    QPushButton* BtnConfigCompare = nullptr;
    QPushButton* BtnConfigWrite = nullptr;
    QPushButton* BtnConfigReport = nullptr;
    QCheckBox* CheckConfigIdentity = nullptr;
    QLineEdit* EditReportObject = nullptr;
    QLineEdit* EditReportEngineer = nullptr;
    QLabel* LabelConfigFile = nullptr;
    QLabel* LabelConfigState = nullptr;
    QTableWidget* TableConfig = nullptr;

    Job job = Job::None;
    ConfigRead read;
    ConfigWrite write;
    Then afterRead;
    std::function<void(const QString&)> jobFailed;
    std::optional<DeviceConfig> device;
    std::optional<DeviceConfig> file;
    QList<ConfigChange> plan;
    ReportData report;
    struct BeforeWrite {
        DeviceConfig config;
        QStringList identities; // DeviceIdentity before and after each write
    };
    QList<BeforeWrite> written; // each device written in this session
};

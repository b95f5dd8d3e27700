#pragma once
// The frames of the line as the frame monitor lists them: every request sent and every
// frame received, with a millisecond timestamp, its direction, its bytes and how it ended.
// A table model over a bounded list: the oldest rows go when the list is full.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <functional>

class QTextStream;

enum class FrameOutcome {
    Request,     // a request of the tool
    Answer,      // an answer handed to its decoder
    Exception,   // the device refused the request
    CrcError,    // a frame whose CRC is wrong
    NoAnswer,    // the time-out: no frame at all
    Foreign,     // a correct frame that answers no request (address, function, echo)
    InfoFrame,   // a frame of the device's information stream
    Indicator,   // a frame to or from the external indicator
    Pending,     // received, its check not known yet
};

struct FrameEntry {
    QDateTime time;
    bool sent = false;
    QByteArray bytes;
    FrameOutcome outcome = FrameOutcome::Pending;
    QString detail; // the device's error text of an exception
};

QString OutcomeText(FrameOutcome outcome);

class FrameLog : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FrameLog(int capacity = 20000, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(FrameEntry entry);
    // Several at once: the view updates once for them.
    void append(const QList<FrameEntry>& more);
    // Gives the last received frame still pending its outcome.
    void settleLast(FrameOutcome outcome, const QString& detail = QString());
    void clear();
    const FrameEntry& entry(int row) const { return entries[row]; }
    // As text (columns separated by blanks) or CSV (a header row, UTF-8).
    void write(QTextStream& out, bool csv, const std::function<bool(const FrameEntry&)>& shown) const;

private:
    QList<FrameEntry> entries;
    int capacity;
};

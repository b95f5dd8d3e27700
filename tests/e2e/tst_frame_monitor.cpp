// The frame monitor against the simulator: requests and answers listed with their bytes,
// a CRC error, an exception and a time-out injected by the simulator, the filter, the
// pause, saving as CSV (never over what is no regular file), and nothing listed while the
// window is closed.
#include "SimFixture.h"
#include "pages/monitor/FrameMonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace {
void readOnce(SimFixture& f) {
    Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 5000);
}
QStringList outcomes(FrameMonitor* mon) {
    mon->FlushPending();
    QStringList s;
    for (int r = 0; r < mon->Frames().rowCount(); ++r)
        s << mon->Frames().data(mon->Frames().index(r, 3), Qt::DisplayRole).toString();
    return s;
}
} // namespace

class TestFrameMonitor : public QObject {
    Q_OBJECT
private slots:
    void listsTheLine() {
        SimFixture f;
        f.shortTimeOut();
        auto* mon = Find<FrameMonitor>(*f.w, "FrameMonitor");
        readOnce(f);
        QCOMPARE(mon->Frames().rowCount(), 0); // closed: nothing listened to

        Find<QPushButton>(*f.w, "BtnFrameMonitor")->click();
        QVERIFY(mon->isVisible());
        readOnce(f);
        QCOMPARE(outcomes(mon), QStringList({"запрос", "ответ"}));
        mon->FlushPending();
        QCOMPARE(mon->Frames().data(mon->Frames().index(0, 2), Qt::DisplayRole).toString(),
                 QStringLiteral("01 03 00 00 00 3A C5 D9"));
        QCOMPARE(mon->Frames().data(mon->Frames().index(1, 1), Qt::DisplayRole).toString(),
                 QStringLiteral("←"));
        QCOMPARE(mon->Frames().entry(1).bytes.size(), 121);

        f.sim.queueFault({sim::Fault::BadCrc, 0, {}, 0, 0});
        readOnce(f); // the CRC error, then the time-out
        f.sim.queueFault({sim::Fault::Exception, 2, {}, 0, 0});
        readOnce(f);
        QCOMPARE(outcomes(mon).mid(2), QStringList({"запрос", "ошибка CRC", "нет ответа", "запрос",
                                                    "исключение: Адрес данных указанный в запросе недоступен"}));

        // The filter, and the file holds what the filter shows.
        mon->FlushPending();
        Find<QComboBox>(*mon, "ComboFilter")
            ->setCurrentIndex(
                Find<QComboBox>(*mon, "ComboFilter")->findText(QStringLiteral("ошибка CRC")));
        QCOMPARE(Find<QTableView>(*mon, "FrameTable")->model()->rowCount(), 1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frames.csv"));
        const QStringList lines = SavedLines(Find<QPushButton>(*mon, "BtnSave"), path);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].endsWith(QStringLiteral(",ошибка CRC")));
        QCOMPARE(lines[1].split(u',')[2].split(u' ').size(), 121);

        // Paused, then closed: nothing more is listed.
        Find<QComboBox>(*mon, "ComboFilter")->setCurrentIndex(0);
        Find<QCheckBox>(*mon, "CheckPause")->setChecked(true);
        mon->FlushPending();
        const int rows = mon->Frames().rowCount();
        readOnce(f);
        mon->FlushPending();
        QCOMPARE(mon->Frames().rowCount(), rows);
        Find<QCheckBox>(*mon, "CheckPause")->setChecked(false);
        mon->close();
        readOnce(f);
        mon->FlushPending();
        QCOMPARE(mon->Frames().rowCount(), rows);
        Find<QPushButton>(*mon, "BtnClear")->click();
        QCOMPARE(mon->Frames().rowCount(), 0);
    }

    // Saving over a pipe or a folder is refused with a message, and it stays as it was.
    void savingOverWhatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void savingOverWhatIsNoFile() {
        QFETCH(QString, kind);
        SimFixture f;
        auto* mon = Find<FrameMonitor>(*f.w, "FrameMonitor");
        Find<QPushButton>(*f.w, "BtnFrameMonitor")->click();
        readOnce(f);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frames.csv"));
        QCOMPARE(MakeNode(kind, path), kind);
        {
            SaveTo to(path);
            Find<QPushButton>(*mon, "BtnSave")->click();
        }
        QCOMPARE(f.log.texts, QStringList(QStringLiteral("Не удалось сохранить файл \r%1 \rЭто не обычный файл "
                                                         "(папка, устройство или канал): записывать в него нельзя.")
                                              .arg(path)));
        QCOMPARE(NodeKind(path), kind);
    }
};

QTEST_MAIN(TestFrameMonitor)
#include "tst_frame_monitor.moc"

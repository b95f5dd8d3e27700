// The current outputs during their link, against the simulated transducer: the limit and
// its presets and controls, the steps of three sizes with their codes, the measured values.
#include "SimFixture.h"
#include "device/RequestKinds.h"
#include "widgets/TDecimalSpinEdit.h"
#include "widgets/TRadioGroup.h"
#include "widgets/TUpDown.h"
#include "device/Registers.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
QByteArray head(const char* hex) { return QByteArray::fromHex(hex); }

void openLink(SimFixture& f) {
    f.sim.device().setWord(reg::CurrentVariant, 1); // 4-20 mA
    f.w->pageTabs->setCurrentIndex(1);
    Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(2);
    Find<QPushButton>(*f.current, "sBitBtnSetCurr")->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(2), 5000);
}

// Control `stem` of output `i` (0 to 2): its name ends with the output's number.
template <class T> T* Output(CurrentOutputsTab& t, const char* stem, size_t i) {
    return Find<T>(t, qPrintable(QString::fromLatin1(stem) + QString::number(i + 1)));
}

QList<double> values(CurrentOutputsTab& t) {
    QList<double> v;
    for (size_t i = 0; i < 3; ++i)
        v << Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", i)->value();
    return v;
}

// What the three fields show.
QStringList texts(CurrentOutputsTab& t) {
    QStringList v;
    for (size_t i = 0; i < 3; ++i)
        v << Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", i)
                 ->findChild<QLineEdit*>()
                 ->text();
    return v;
}
// `whole` with the fields' three decimals and the user's decimal character: "12.000", "12,000".
QString shown(const char* whole, const char* decimals = "000") {
    return QString::fromLatin1(whole) + QLocale().decimalPoint() + QString::fromLatin1(decimals);
}
} // namespace

class TestCurrentOutputs : public QObject {
    Q_OBJECT
private slots:
    void limitsStepsAndMeasuredValues() {
        SimFixture f;
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        CurrentOutputsTab& t = *f.current;
        // One format before the link and after its presets: three decimals, the user's
        // decimal character.
        QCOMPARE(texts(t), (QStringList{shown("0"), shown("0"), shown("0")}));
        openLink(f);
        QCOMPARE(values(t), (QList<double>{12.0, 12.0, 12.0})); // middle limit, 4-20 mA
        QCOMPARE(texts(t), (QStringList{shown("12"), shown("12"), shown("12")}));
        QVERIFY(Output<TUpDown>(t, "sUpDownFast", 0)->isEnabled() &&
                Output<TUpDown>(t, "sUpDownSFast", 2)->isEnabled());
        QVERIFY(!Output<QPushButton>(t, "sBitBtnEnterCurr", 1)->isEnabled());

        // The link's mode write answered and its status poll queued first.
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus), 5000);
        // x 1 of output 2 up: code 1; x 100 of output 1 down: code 20.
        Output<TUpDown>(t, "sUpDownCurr", 1)->upButton()->click();
        QCOMPARE(Output<TUpDown>(t, "sUpDownCurr", 1)->position(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602820001"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus), 5000);
        Output<TUpDown>(t, "sUpDownSFast", 0)->downButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602830014"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus), 5000);

        // The upper limit: written, the presets follow, x 10 and x 100 do nothing.
        Find<TRadioGroup>(t, "sRadioGroupHwCurr")->setItemIndex(0);
        QVERIFY(!Output<TUpDown>(t, "sUpDownFast", 0)->isEnabled());
        QVERIFY(Output<QPushButton>(t, "sBitBtnEnterCurr", 1)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(1), 5000);
        QTRY_COMPARE(values(t), (QList<double>{20.0, 20.0, 20.0}));
        QCOMPARE(texts(t), (QStringList{shown("20"), shown("20"), shown("20")}));
        Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", 2)->stepBy(1);
        QCOMPARE(texts(t)[2], shown("20", "001"));
        Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", 2)->stepBy(-1);
        QCOMPARE(texts(t)[2], shown("20"));
        // Typed in the user's format, or with a point, it is read; it is shown in the field's.
        for (const QString& typed : {shown("19", "75"), QStringLiteral("19.75")}) {
            auto* spin = Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", 2);
            spin->findChild<QLineEdit*>()->clear();
            QTest::keyClicks(spin, typed);
            QCOMPARE(spin->value(), 19.75);
            spin->setValue(20.0);
            QCOMPARE(texts(t)[2], shown("20"));
        }
        t.stepByTen(Output<TUpDown>(t, "sUpDownFast", 2), true);
        t.stepByHundred(Output<TUpDown>(t, "sUpDownSFast", 2), false);
        QCOMPARE(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus));
        Output<TUpDown>(t, "sUpDownCurr", 2)
            ->upButton()
            ->click(); // x 1 at the upper limit: code 3 + output
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602820005"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus), 5000);

        // 20.05 mA measured on output 2 goes to register 1924 as a single.
        Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", 1)->setValue(20.05);
        QCOMPARE(texts(t)[1], shown("20", "050"));
        Output<QPushButton>(t, "sBitBtnEnterCurr", 1)->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("0110078400020441A06666"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus), 5000);

        // An empty field is refused and nothing is queued.
        Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", 0)->findChild<QLineEdit*>()->clear();
        Output<QPushButton>(t, "sBitBtnEnterCurr", 0)->click();
        QCOMPARE(f.log.texts, QStringList{"Информация не задана"});
        QCOMPARE(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus));

        // The lower limit disables every adjustment and is still written.
        Find<TRadioGroup>(t, "sRadioGroupHwCurr")->setItemIndex(2);
        for (size_t i = 0; i < 3; ++i)
            for (QWidget* w :
                 {static_cast<QWidget*>(Output<TUpDown>(t, "sUpDownCurr", i)),
                  static_cast<QWidget*>(Output<TUpDown>(t, "sUpDownFast", i)),
                  static_cast<QWidget*>(Output<TUpDown>(t, "sUpDownSFast", i)),
                  static_cast<QWidget*>(Output<QPushButton>(t, "sBitBtnEnterCurr", i)),
                  static_cast<QWidget*>(Output<TDecimalSpinEdit>(t, "sDecimalSpinEditCurr", i))})
                QVERIFY(!w->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(3), 5000);
        QTRY_COMPARE(values(t), (QList<double>{4.0, 4.0, 4.0}));
        QCOMPARE(texts(t), (QStringList{shown("4"), shown("4"), shown("4")}));

        // A refused step returns the link to its own poll, not to the metrology readings.
        Find<TRadioGroup>(t, "sRadioGroupHwCurr")->setItemIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(2), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus), 5000);
        Output<TUpDown>(t, "sUpDownCurr", 0)->upButton()->click();
        f.sim.queueFault(*sim::Fault::parse("exc:3"));
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts.size(), 2, 5000);
        QCOMPARE(f.log.texts.last(), QString("Данные в запросе являются недопустимой величиной"));
        QCOMPARE(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentStatus));

        // Stopping the link disables the adjustment and returns the outputs to normal.
        Find<QPushButton>(t, "sBitBtnSetCurr")->click();
        QVERIFY(!Output<TUpDown>(t, "sUpDownCurr", 0)->isEnabled());
        QVERIFY(Find<QComboBox>(t, "sComboBoxSelHwCurr")->isEnabled());
        QTRY_COMPARE(f.sim.device().word(reg::CurrentTestMode), uint16_t(0));
    }

    // A step pressed while the link's mode write is on the line is sent after its answer:
    // the status poll that answer queues does not take the step's place. Each answer comes
    // late, so the press lands while the mode write is unanswered.
    void stepPressedWhileAWriteIsOnTheLine() {
        SimFixture f;
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        CurrentOutputsTab& t = *f.current;
        f.sim.device().setWord(reg::CurrentVariant, 1);
        f.w->pageTabs->setCurrentIndex(1);
        Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(2);
        sim::Fault late;
        late.kind = sim::Fault::Delay;
        late.delayMs = 700;
        f.sim.setPersistentFault(late);
        Find<QPushButton>(t, "sBitBtnSetCurr")->click();
        const QByteArray modeWrite = sim::WithCrc(head("010602FE0002"));
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(modeWrite), 8000);
        Output<TUpDown>(t, "sUpDownCurr", 1)->upButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602820001"))), 8000);
        QCOMPARE(requests.count(modeWrite), 1);
    }
};

QTEST_MAIN(TestCurrentOutputs)
#include "tst_current_outputs.moc"

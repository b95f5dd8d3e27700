// The current outputs during their link, against the simulated transducer: the limit and
// its presets and controls, the steps of three sizes with their codes, the measured values.
#include "SimFixture.h"
#include "platform/TDecimalSpinEdit.h"
#include "platform/TRadioGroup.h"
#include "platform/TUpDown.h"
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
    f.w->PageControl1->setCurrentIndex(1);
    f.settings->PageControlSetAllParam->setCurrentIndex(2);
    f.current->sBitBtnSetCurr->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(2), 5000);
}

QList<double> values(CurrentOutputsTab& t) {
    QList<double> v;
    for (QDoubleSpinBox* s : t.sDecimalSpinEditCurr) v << s->value();
    return v;
}

// What the three fields show: a preset keeps its own text ("12.0", not "12.000").
QStringList texts(CurrentOutputsTab& t) {
    QStringList v;
    for (QDoubleSpinBox* s : t.sDecimalSpinEditCurr) v << s->findChild<QLineEdit*>()->text();
    return v;
}
} // namespace

class TestCurrentOutputs : public QObject {
    Q_OBJECT
private slots:
    void limitsStepsAndMeasuredValues() {
        SimFixture f;
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        openLink(f);
        CurrentOutputsTab& t = *f.current;
        QCOMPARE(values(t), (QList<double>{12.0, 12.0, 12.0})); // middle limit, 4-20 mA
        QCOMPARE(texts(t), (QStringList{"12.0", "12.0", "12.0"}));
        QVERIFY(t.sUpDownFast[0]->isEnabled() && t.sUpDownSFast[2]->isEnabled());
        QVERIFY(!t.sBitBtnEnterCurr[1]->isEnabled());

        // x 1 of output 2 up: code 1; x 100 of output 1 down: code 20.
        t.sUpDownCurr[1]->upButton()->click();
        QCOMPARE(t.sUpDownCurr[1]->position(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602820001"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry, 5000);
        t.sUpDownSFast[0]->downButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602830014"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry, 5000);

        // The upper limit: written, the presets follow, x 10 and x 100 do nothing.
        t.sRadioGroupHwCurr->setItemIndex(0);
        QVERIFY(!t.sUpDownFast[0]->isEnabled());
        QVERIFY(t.sBitBtnEnterCurr[1]->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(1), 5000);
        QTRY_COMPARE(values(t), (QList<double>{20.0, 20.0, 20.0}));
        QCOMPARE(texts(t), (QStringList{"20.0", "20.0", "20.0"}));
        // A step up and back shows the field's own format from then on.
        t.sDecimalSpinEditCurr[2]->stepBy(1);
        t.sDecimalSpinEditCurr[2]->stepBy(-1);
        QCOMPARE(texts(t)[2], QLocale().toString(20.0, 'f', 3));
        t.sUpDownFast2Click(t.sUpDownFast[2], true);
        t.sUpDownSFast2Click(t.sUpDownSFast[2], false);
        QCOMPARE(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry);
        t.sUpDownCurr[2]->upButton()->click(); // x 1 at the upper limit: code 3 + output
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("010602820005"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry, 5000);

        // 20.05 mA measured on output 2 goes to register 1924 as a single.
        t.sDecimalSpinEditCurr[1]->setValue(20.05);
        QCOMPARE(texts(t)[1], QLocale().toString(20.05, 'f', 3)); // a changed value in the field's own format
        t.sBitBtnEnterCurr[1]->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(head("0110078400020441A06666"))), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry, 5000);

        // An empty field is refused and nothing is queued.
        t.sDecimalSpinEditCurr[0]->findChild<QLineEdit*>()->clear();
        t.sBitBtnEnterCurr[0]->click();
        QCOMPARE(f.log.texts, QStringList{"Информация не задана"});
        QCOMPARE(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry);

        // The lower limit disables every adjustment and is still written.
        t.sRadioGroupHwCurr->setItemIndex(2);
        for (size_t i = 0; i < 3; ++i)
            for (QWidget* w : {static_cast<QWidget*>(t.sUpDownCurr[i]), static_cast<QWidget*>(t.sUpDownFast[i]),
                               static_cast<QWidget*>(t.sUpDownSFast[i]), static_cast<QWidget*>(t.sBitBtnEnterCurr[i]),
                               static_cast<QWidget*>(t.sDecimalSpinEditCurr[i])})
                QVERIFY(!w->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(3), 5000);
        QTRY_COMPARE(values(t), (QList<double>{4.0, 4.0, 4.0}));
        QCOMPARE(texts(t), (QStringList{"4.0", "4.0", "4.0"}));

        // A refused step returns the link to its own poll, not to the metrology readings.
        t.sRadioGroupHwCurr->setItemIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(2), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry, 5000);
        t.sUpDownCurr[0]->upButton()->click();
        f.sim.queueFault(*sim::Fault::parse("exc:3"));
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts.size(), 2, 5000);
        QCOMPARE(f.log.texts.last(), QString("Данные в запросе являются недопустимой величиной"));
        QCOMPARE(f.seq->SequenceInquiry, &f.seq->CurrStatusInquiry);

        // Stopping the link disables the adjustment and returns the outputs to normal.
        t.sBitBtnSetCurr->click();
        QVERIFY(!t.sUpDownCurr[0]->isEnabled());
        QVERIFY(t.sComboBoxSelHwCurr->isEnabled());
        QTRY_COMPARE(f.sim.device().word(reg::CurrentTestMode), uint16_t(0));
    }
};

QTEST_MAIN(TestCurrentOutputs)
#include "tst_current_outputs.moc"

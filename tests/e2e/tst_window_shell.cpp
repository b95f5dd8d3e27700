// The main window without a device: page tree, skins, the settings file and the connection
// controls.
#include "device/LineSettings.h"
#include "pages/LineTarget.h"
#include "TestSupport.h"
#include "main/ConnectionGroups.h"
#include "main/Skins.h"
#include "main/MainWindow.h"
#include "pages/settings/SettingsPage.h"
#include "platform/Cp1251.h"
#include "platform/Conversions.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {
// The port selectors of pages 0 to 4.
const char* const kPortSelectors[] = {"ComboBoxPort1", "ComboBoxPort3", "ComboBoxPort2",
                                      "ComboBoxPort4", "ComboBoxPort5"};

// Ports mapped to devices that do not exist, so no test touches a real serial port.
// The message for COM1 of settingsText: its device does not exist.
const QString kNoDevice1 = QStringLiteral("Ошибка при чтении номера порта: COM 1 \r"
                                          "Устройство порта (/nonexistent/tty1) не найдено.");

// Builds a settings file in the Windows-1251 encoding the program reads. It holds a ports section
// mapping COM1 to COM16 to paths that do not exist and, only when connection is non-empty, a
// connection section with the given lines copied as they are. Each caller's line carries its own
// CRLF ending; for example "Порт=3\r\n" yields the ports section, then "[Соединение]\r\n" and
// "Порт=3\r\n".
QByteArray settingsText(const QString& connection) {
    QString text = QStringLiteral("[Порты]\r\n");
    // One arg fills both %1 markers, so i = 5 gives "COM5=/nonexistent/tty5"; the loop covers 1 to
    // 16 inclusive.
    for (int i = 1; i <= 16; ++i) text += QStringLiteral("COM%1=/nonexistent/tty%1\r\n").arg(i);
    if (!connection.isEmpty()) text += QStringLiteral("[Соединение]\r\n") + connection;
    return EncodeCp1251(text);
}

// Collects, in tab order, only the captions whose tabs isTabVisible reports as shown, so a test
// compares the pages a user can reach and ignores hidden ones.
QStringList visibleTabs(QTabWidget* tabs) {
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) names << tabs->tabText(i);
    return names;
}

// Switches pages by setting the current index, as a click on a tab does, so the window's own
// page-change handling runs; several tests count on that handling to reload settings or change the
// line.
void choosePage(MainWindow& w, int index) { w.pageTabs->setCurrentIndex(index); }
} // namespace

// Each slot builds its own MainWindow on a fresh TempConfig, and most also set up a MessageLog to
// capture the message texts the window shows, so no state carries from one test to the next.
class TestWindowShell : public QObject {
    Q_OBJECT
private slots:
    // With no settings file at all the window must come up on defaults: port 1 at 9600 with parity
    // 0, every address 1, the neutral skin, four visible pages and no message.
    void startUp() {
        TempConfig cfg;
        MessageLog log;
        MainWindow w(cfg.ini());
        QCOMPARE(w.windowTitle(), QString("4416 v2.14.3"));
        QCOMPARE(visibleTabs(w.pageTabs),
                 (QStringList{"Измеряемая информация", "Настройка", "Внешние устройства",
                              "Информационный канал"}));
        QCOMPARE(visibleTabs(Find<QTabWidget>(*w.pages().settings, "PageControlSetAllParam")),
                 (QStringList{"Насторойка основных параметров", "Настройка метрологии",
                              "Настройка токовых выходов"}));
        QCOMPARE(w.pageTabs->currentIndex(), 0);
        // The starting size is checked to the pixel.
        QCOMPARE(w.size(), QSize(846, 630));
        // The program's own icon, in the sizes the desktop asks for.
        QCOMPARE(w.windowIcon().availableSizes().size(), 6);
        QCOMPARE(w.windowIcon().pixmap(48, 48).size(), QSize(48, 48));
        // The port the master holds and what every selector shows must agree: number 1 appears as
        // "Comm1" on all five pages.
        QCOMPARE(w.Master().Port().portNumber(), 1);
        QCOMPARE(w.Master().Port().baud(), 9600);
        QCOMPARE(w.Master().Port().parity(), 0);
        for (const char* name : kPortSelectors)
            QCOMPARE(Find<QComboBox>(w, name)->currentText(), QString("Comm1"));
        for (QComboBox* c :
             {Find<QComboBox>(w, "ComboBoxBaud1"), Find<QComboBox>(w, "ComboBoxBaud2"),
              Find<QComboBox>(w, "ComboBoxBaud4")})
            QCOMPARE(c->currentText(), QString("9600"));
        // The three parity selectors start hidden, while their port still holds parity 0.
        for (QComboBox* c : {Find<QComboBox>(w, "ComboBoxPar1"), Find<QComboBox>(w, "ComboBoxPar2"),
                             Find<QComboBox>(w, "ComboBoxPar4")})
            QVERIFY(c->isHidden());
        for (QLineEdit* e : {w.Connection().pollAddressEdit, w.Connection().deviceAddressEdit, w.Connection().energyAddressEdit}) QCOMPARE(e->text(), QString("1"));
        QCOMPARE(w.SkinName(), QString("Neutral (internal)"));
        QVERIFY(log.texts.isEmpty());
        QVERIFY(!QFile::exists(cfg.ini())); // nothing written until a value changes
        // Every control is reachable by name and by what the accessibility interface reads.
        auto* start = Find<QPushButton>(w, "BitBtnStart");
        // The name is compared after trimming, so only the words of the caption have to match.
        QCOMPARE(QAccessible::queryAccessibleInterface(start)->text(QAccessible::Name).trimmed(), QString("Читать"));
        // The accessible description carries the object name, a second way for a tool to find the
        // button.
        QCOMPARE(start->accessibleDescription(), QString("BitBtnStart"));
        // The caption draws a Latin B for the volt; it is read with the Cyrillic В.
        QCOMPARE(Find<QLineEdit>(w, "EditUa")->accessibleName(), QString("Ua, В ="));
    }

    // A parity chosen in any of the three selectors is the one the port takes and all show.
    void paritySelectors_data() {
        // One row per parity selector, each named after its selector.
        QTest::addColumn<QString>("selector");
        for (const char* name : {"ComboBoxPar1", "ComboBoxPar2", "ComboBoxPar4"}) QTest::newRow(name) << QString(name);
    }
    void paritySelectors() {
        QFETCH(QString, selector);
        TempConfig cfg;
        MainWindow w(cfg.ini());
        auto* chosen = Find<QComboBox>(w, qPrintable(selector));
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to drive the window's reaction.
        chosen->setCurrentIndex(2);
        emit chosen->activated(2);
        // Item 2 of the selector becomes parity 2 on the port, and the other two selectors follow
        // to the same index.
        QCOMPARE(w.Master().Port().parity(), 2);
        for (const char* name : {"ComboBoxPar1", "ComboBoxPar2", "ComboBoxPar4"})
            QCOMPARE(Find<QComboBox>(w, name)->currentIndex(), 2);
    }

    // Each row gives the connection lines written to the file, the messages expected at start-up,
    // the port and speed the master ends up with, the text on the speed selector and a line the
    // file must hold afterwards. A refused value is reported once, replaced by the default and
    // written back.
    void connectionFromFile_data() {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("speedShown");
        QTest::addColumn<QString>("fileAfter");
        // Port 17 lies past the sixteen ports the file maps, and port 0 below them; both fall back
        // to port 1, and "Порт=1" is stored.
        QTest::newRow("port 17") << "Порт=17\r\n" << QStringList{"Ошибочный номер порта: COM 17"}
                                 << 1 << 9600 << "9600" << "Порт=1";
        QTest::newRow("port 0") << "Порт=0\r\n" << QStringList{"Ошибочный номер порта: COM 0"}
                                << 1 << 9600 << "9600" << "Порт=1";
        // A speed the selectors have no item for is refused like one out of range: the line
        // runs at the speed the selectors show.
        QTest::newRow("speed 600") << "Скорость=600\r\n" << QStringList{"Ошибочная скорость порта: 600"}
                                   << 1 << 9600 << "9600" << "Скорость=9600";
        QTest::newRow("speed 14400") << "Скорость=14400\r\n"
                                     << QStringList{"Ошибочная скорость порта: 14400"} << 1 << 9600
                                     << "9600" << "Скорость=9600";
        QTest::newRow("speed 115200") << "Скорость=115200\r\n"
                                      << QStringList{"Ошибочная скорость порта: 115200"} << 1 << 9600
                                      << "9600" << "Скорость=9600";
        // Valid values give no message and are kept: port 3 shows as "Comm3" and the line runs at
        // 19200.
        QTest::newRow("speed 19200, port 3") << "Порт=3\r\nСкорость=19200\r\n" << QStringList{} << 3
                                             << 19200 << "19200" << "Порт=3";
        QTest::newRow("parity 5") << "Паритет=5\r\n"
                                  << QStringList{"Ошибка в задании контроля четности порта: 5"} << 1
                                  << 9600 << "9600" << "Паритет=0";
        // Values that are not integers give no message; the line stays at port 1 and 9600, yet the
        // file keeps "Порт=x" as it was.
        QTest::newRow("not integers") << "Порт=x\r\nСкорость=fast\r\n" << QStringList{} << 1 << 9600
                                      << "9600" << "Порт=x";
    }
    // The file is written before the window is built, since the window reads it while it is being
    // constructed.
    void connectionFromFile() {
        QFETCH(QString, connection);
        QFETCH(QStringList, messages);
        QFETCH(int, port);
        QFETCH(int, baud);
        QFETCH(QString, speedShown);
        QFETCH(QString, fileAfter);
        TempConfig cfg;
        cfg.write(settingsText(connection));
        MessageLog log;
        MainWindow w(cfg.ini());
        QCOMPARE(log.texts, messages);
        QCOMPARE(w.Master().Port().portNumber(), port);
        QCOMPARE(w.Master().Port().baud(), baud);
        // Parity is 0 in every row: only the "parity 5" row sets one, and that value is refused.
        QCOMPARE(w.Master().Port().parity(), 0);
        QCOMPARE(Find<QComboBox>(w, "ComboBoxPort1")->currentText(),
                 QStringLiteral("Comm%1").arg(port));
        QCOMPARE(Find<QComboBox>(w, "ComboBoxBaud2")->currentText(), speedShown);
        // On failure the whole decoded file is printed, so the missing line can be seen.
        QVERIFY2(DecodeCp1251(cfg.read()).contains(fileAfter), qPrintable(DecodeCp1251(cfg.read())));
        // A wrong value is said once: the pages that load the settings again say nothing.
        for (int page : {1, 0, 1}) choosePage(w, page);
        // The whole list is compared, so a second copy of the same message would fail here too.
        QCOMPARE(log.texts, messages);
        QCOMPARE(w.Master().Port().baud(), baud);
    }

    // FileReads counts whole reads of the file, however many values each read serves.
    void settingsFileReadOncePerBurst() {
        // Start-up and each page change read many values (the skin, the port, speed and
        // parity, the device of every port list item): the file is read once for each.
        TempConfig cfg;
        cfg.write(settingsText("Порт=2\r\nСкорость=19200\r\n"));
        MessageLog log;
        MainWindow w(cfg.ini());
        // Building the window costs exactly one read.
        QCOMPARE(w.Ini().FileReads(), 1);
        choosePage(w, 1);
        QCOMPARE(w.Ini().FileReads(), 2);
        // Another program changes the file between two page changes (to the same size): the
        // next page change sees it.
        cfg.write(settingsText("Порт=2\r\nСкорость=38400\r\n"));
        // "19200" and "38400" both have five digits, so the two files have the same byte count,
        // and the reread cannot hinge on a change of size.
        choosePage(w, 0);
        QCOMPARE(w.Ini().FileReads(), 3);
        // The value from the new file reaches both the port and the page-0 speed selector.
        QCOMPARE(w.Master().Port().baud(), 38400);
        QCOMPARE(Find<QComboBox>(w, "ComboBoxBaud1")->currentText(), QString("38400"));
        QVERIFY(log.texts.isEmpty());
    }

    // One row per page 0 to 4; each row's value is also its index into kPortSelectors.
    void portChosenOnAnyPage_data() {
        QTest::addColumn<int>("page");
        for (int p = 0; p < 5; ++p) QTest::addRow("page %d", p) << p;
    }
    void portChosenOnAnyPage() {
        QFETCH(int, page);
        TempConfig cfg;
        cfg.write(settingsText({}));
        MessageLog log;
        MainWindow w(cfg.ini());
        // Item 4 is "Comm5", because the items start at "Comm1"; the choice must reach every
        // page's selector, the master, the line target and the file.
        choose(Find<QComboBox>(w, kPortSelectors[page]), 4);
        for (const char* name : kPortSelectors)
            QCOMPARE(Find<QComboBox>(w, name)->currentText(), QString("Comm5"));
        QCOMPARE(w.Master().Port().portNumber(), 5);
        QCOMPARE(w.Target().PortNumber(), 5);
        QVERIFY(DecodeCp1251(cfg.read()).contains("Порт=5"));
        QVERIFY(log.texts.isEmpty());
    }

    // Page 2 runs its own line, 9600 with parity 0, whatever the file holds, and going back to
    // page 0 brings back the file's 19200 with parity 2.
    void speedFollowsPage() {
        TempConfig cfg;
        cfg.write(settingsText("Скорость=19200\r\nПаритет=2\r\n"));
        MessageLog log;
        MainWindow w(cfg.ini());
        QCOMPARE(w.Master().Port().baud(), 19200);
        QCOMPARE(w.Master().Port().parity(), 2);
        // The line target shows the line in force.
        QCOMPARE(w.Target().SpeedItem(), SpeedItemOfRate(19200));
        QCOMPARE(w.Target().ParityItem(), 2);
        choosePage(w, 2);
        QCOMPARE(w.Master().Port().baud(), 9600);
        QCOMPARE(w.Master().Port().parity(), 0);
        QCOMPARE(w.Target().SpeedItem(), SpeedItemOfRate(9600));
        QCOMPARE(w.Target().ParityItem(), 0);
        choosePage(w, 0);
        QCOMPARE(w.Master().Port().baud(), 19200);
        QCOMPARE(w.Master().Port().parity(), 2);
        // Item 1 of the settings page's speed selector is 2400; choosing it changes the port, the
        // page-0 selector and the stored value together.
        choose(Find<QComboBox>(w, "ComboBoxBaud2"),
               1); // "2400" on the settings page applies and is stored
        QCOMPARE(w.Master().Port().baud(), 2400);
        QCOMPARE(Find<QComboBox>(w, "ComboBoxBaud1")->currentText(), QString("2400"));
        QVERIFY(DecodeCp1251(cfg.read()).contains("Скорость=2400"));
        // A page chooses through the line target as the user does on the groups.
        w.Target().SelectSpeed(SpeedItemOfRate(4800));
        w.Target().SelectParity(1);
        QCOMPARE(w.Master().Port().baud(), 4800);
        QCOMPARE(w.Master().Port().parity(), 1);
        QCOMPARE(Find<QComboBox>(w, "ComboBoxBaud2")->currentText(), QString("4800"));
        QCOMPARE(w.Target().SpeedItem(), SpeedItemOfRate(4800));
        QCOMPARE(w.Target().ParityItem(), 1);
        QVERIFY(DecodeCp1251(cfg.read()).contains("Скорость=4800"));
        QVERIFY(log.texts.isEmpty());
    }

    // The three address fields share one value, and an address outside 1 to 247 is refused with a
    // message.
    void addressFields() {
        TempConfig cfg;
        MessageLog log;
        MainWindow w(cfg.ini());
        // The window is shown and made active so that keyboard focus is real and the focus check
        // below means something.
        w.show();
        QApplication::setActiveWindow(&w);
        w.pageTabs->setCurrentIndex(1);
        w.Connection().deviceAddressEdit->setFocus();
        // Selecting all lets the typed text replace "1". Keys arrive one at a time, giving "2",
        // "24" and then "248", and only the last is outside 1 to 247, so exactly one message
        // follows.
        w.Connection().deviceAddressEdit->selectAll();
        QTest::keyClicks(w.Connection().deviceAddressEdit, "248");
        QCOMPARE(log.texts, QStringList{"Логический номер должен \rнаходиться в пределах \rот 1 до 247 "});
        for (QLineEdit* e : {w.Connection().pollAddressEdit, w.Connection().deviceAddressEdit, w.Connection().energyAddressEdit}) QCOMPARE(e->text(), QString());
        // After the refusal every field is emptied and focus returns to the device address field;
        // QTRY_COMPARE keeps polling, since focus moves through events.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Connection().deviceAddressEdit));

        log.texts.clear();
        w.pageTabs->setCurrentIndex(0);
        w.Connection().pollAddressEdit->setFocus();
        // The fields were left empty by the refusal, so "1" and then "12" are typed, each copied
        // into the other two fields.
        QTest::keyClicks(w.Connection().pollAddressEdit, "12");
        for (QLineEdit* e : {w.Connection().pollAddressEdit, w.Connection().deviceAddressEdit, w.Connection().energyAddressEdit}) QCOMPARE(e->text(), QString("12"));
        QTest::keyClicks(w.Connection().pollAddressEdit, "a"); // not an integer: emptied without a message
        for (QLineEdit* e : {w.Connection().pollAddressEdit, w.Connection().deviceAddressEdit, w.Connection().energyAddressEdit}) QCOMPARE(e->text(), QString());
        // "0" is an integer but outside the range: one message, and every field is emptied again.
        QTest::keyClicks(w.Connection().energyAddressEdit, "0");
        QCOMPARE(log.texts.size(), 1);
        QCOMPARE(w.Connection().pollAddressEdit->text(), QString());
    }

    // A plain file named "file" sits where a directory would have to be, so the settings path
    // below it can never be created.
    void settingsThatCannotBeStoredAreReportedOnce() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = dir.filePath("file/it4416/4416.ini");
        MessageLog log;
        MainWindow w(path);
        // A settings file that is missing at start-up is not an error.
        QVERIFY(log.texts.isEmpty());
        choose(Find<QComboBox>(w, "ComboBoxBaud1"), 1);
        // Two changes mean two failed saves, yet only one message may appear.
        choose(Find<QComboBox>(w, "ComboBoxBaud1"), 2);
        QCOMPARE(log.texts.size(), 1);
        // Only the start is checked: the fixed text, the full path and the separator; whatever
        // follows is left open.
        QVERIFY2(log.texts[0].startsWith("Не удалось сохранить настройки \r" + path + " \r"), qPrintable(log.texts[0]));
    }

    // Two system font sizes, so the layout is checked at the larger one too.
    void everythingFits_data() {
        QTest::addColumn<int>("systemFont");
        QTest::newRow("system font 10") << 10;
        QTest::newRow("system font 12") << 12;
    }
    void everythingFits() {
        // Every control lies inside its parent and every label shows its whole text, on
        // every page and tab, with the longest texts the pages show.
        QFETCH(int, systemFont);
        // The font is set before the window is built so its widgets take the larger size, and it
        // is restored right after so later tests run on the usual font.
        const QFont before = QApplication::font();
        QFont f = before;
        f.setPointSize(systemFont);
        QApplication::setFont(f);
        TempConfig cfg;
        MessageLog log;
        MainWindow w(cfg.ini());
        QApplication::setFont(before);
        // These labels receive the longest texts their pages show before the window appears, so
        // the width checks cover the worst case.
        Find<QLabel>(w, "StaticTextSchInp")->setText("четырехпроводная");
        Find<QLabel>(w, "StaticTextNumMeasureParam")->setText("29");
        Find<QLabel>(w, "StaticTextTimeMeasure")->setText("59c 999mc");
        w.show();
        QTabWidget* settings = Find<QTabWidget>(*w.pages().settings, "PageControlSetAllParam");
        // Each pair is a page and a tab of the settings page; -1 marks pages that have no such
        // tab, and page 1 is visited once for each of its three tabs.
        const std::pair<int, int> views[] = {{0, -1}, {1, 0}, {1, 1}, {1, 2}, {2, -1}, {3, -1}};
        for (const auto& [page, tab] : views) {
            w.pageTabs->setCurrentIndex(page);
            if (tab >= 0) settings->setCurrentIndex(tab);
            // Processing events lets the layouts settle before any geometry is read.
            QCoreApplication::processEvents();
            for (QWidget* c : w.pageTabs->currentWidget()->findChildren<QWidget*>()) {
                // Hidden widgets and widgets without a parent are skipped, since there is nothing
                // to place them inside.
                if (!c->isVisible() || !c->parentWidget()) continue;
                const QString where = QStringLiteral("page %1 tab %2: %3 '%4'")
                                          .arg(page).arg(tab).arg(c->metaObject()->className(), c->objectName());
                QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), qPrintable(where));
                if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().isEmpty())
                    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(where + " " + l->text()));
                if (auto* g = qobject_cast<QGroupBox*>(c); g && !g->title().isEmpty())
                    QVERIFY2(g->width() >= g->fontMetrics().horizontalAdvance(g->title()) + 12,
                             qPrintable(where + " " + g->title()));
                if (auto* b = qobject_cast<QComboBox*>(c); b && b->isEditable())
                    QVERIFY2(b->width() >= b->minimumSizeHint().width(), qPrintable(where));
            }
        }
    }

    // The settings file selects the FalloutStyle skin, so the window starts with it.
    void skinsColourThePages() {
        TempConfig cfg;
        cfg.write(settingsText(QString()) + EncodeCp1251(QStringLiteral("[Скины]\r\nSkinName=FalloutStyle (internal)\r\n")));
        MessageLog log;
        MainWindow w(cfg.ini());
        w.show();
        QCoreApplication::processEvents();
        // An empty spot low on the measured-values page is as dark as the theme's window
        // colour (a light page keeps the platform's look).
        const QImage shot = w.grab().toImage();
        // The point (20, 560) lies inside the 846 by 630 window, low on the measured-values page;
        // its lightness must be under 100.
        QVERIFY2(QColor(shot.pixel(20, 560)).lightness() < 100, qPrintable(QColor(shot.pixel(20, 560)).name()));
        w.SaveSkin("Neutral (internal)");
    }

    // The skin list holds 15 names, with the neutral skin at index 9.
    void skins() {
        TempConfig cfg;
        MessageLog log;
        {
            MainWindow w(cfg.ini());
            QCOMPARE(Find<QComboBox>(w, "sComboBoxSkin")->count(), 15);
            QCOMPARE(Find<QComboBox>(w, "sComboBoxSkin")->itemText(9),
                     QString("Neutral (internal)"));
            const QColor neutral = w.palette().color(QPalette::Window);
            // sBitBtn1 toggles the list: the first click shows it on the current skin, and a
            // second click hides it without changing the skin or writing the file.
            Find<QPushButton>(w, "sBitBtn1")->click();
            QVERIFY(!Find<QComboBox>(w, "sComboBoxSkin")->isHidden());
            QCOMPARE(Find<QComboBox>(w, "sComboBoxSkin")->currentText(),
                     QString("Neutral (internal)"));
            Find<QPushButton>(w, "sBitBtn1")->click();
            QVERIFY(Find<QComboBox>(w, "sComboBoxSkin")->isHidden());
            QCOMPARE(w.SkinName(), QString("Neutral (internal)"));
            QVERIFY(!QFile::exists(cfg.ini()));

            Find<QPushButton>(w, "sBitBtn1")->click();
            // Choosing an item hides the list, applies the skin, changes the window colour and
            // stores the name.
            choose(Find<QComboBox>(w, "sComboBoxSkin"), int(SkinNames.indexOf("Wood (internal)")));
            QVERIFY(Find<QComboBox>(w, "sComboBoxSkin")->isHidden());
            QCOMPARE(w.SkinName(), QString("Wood (internal)"));
            QVERIFY(w.palette().color(QPalette::Window) != neutral);
            QVERIFY(DecodeCp1251(cfg.read()).contains("SkinName=Wood (internal)"));
        }
        // The first window has been destroyed at the end of the block, so this one can only get
        // the skin from the file.
        MainWindow again(cfg.ini());
        QCOMPARE(again.SkinName(), QString("Wood (internal)"));
        // An empty name is refused with a message, and the skin in force stays as it was.
        again.SaveSkin(QString());
        QCOMPARE(log.texts, QStringList{"Ошибка при изменении внешнего вида"});
        QCOMPARE(again.SkinName(), QString("Wood (internal)"));
        again.SaveSkin("Neutral (internal)");
    }

    // On the information page an unusable port gives one message, sends the user back to page 0
    // and leaves the information channel mode and its timer off.
    void unusablePortOnInformationPage() {
        TempConfig cfg;
        cfg.write(settingsText({}));
        MessageLog log;
        MainWindow w(cfg.ini());
        choosePage(w, 3);
        QCOMPARE(log.texts, QStringList{kNoDevice1});
        QCOMPARE(w.pageTabs->currentIndex(), 0);
        QVERIFY(!w.Master().InfoChannelMode());
        QVERIFY(!Find<TTimer>(w, "TimerChanInfo")->enabled());
    }

    void readWithoutPort() {
        TempConfig cfg;
        cfg.write(settingsText({}));
        MessageLog log;
        MainWindow w(cfg.ini());
        // The spy counts every frame the master sends.
        QSignalSpy sent(&w.Master(), &ModbusMaster::frameSent);
        QPushButton* start = Find<QPushButton>(w, "BitBtnStart");
        start->click();
        QCOMPARE(log.texts, QStringList{kNoDevice1});
        QCOMPARE(sent.count(), 0);
        QVERIFY(!w.Master().AwaitingAnswer());
        QVERIFY(!w.Master().answerTimerRunning());
        QVERIFY(start->isEnabled());
        // Nothing has started: no inquiry is counted and the inquiry kind stays 0.
        QCOMPARE(w.Master().statistics().inquiries, uint16_t(0));
        QCOMPARE(w.Master().inquiryKind(), uint8_t(0));

        log.texts.clear();
        w.Connection().pollAddressEdit->clear(); // an empty address: the default error report, nothing sent
        start->click();
        QCOMPARE(log.texts, QStringList{"'' is not a valid integer value"});
        // The settings page's address field the same, for a request that takes it.
        log.texts.clear();
        w.Connection().deviceAddressEdit->clear();
        // This request takes the settings page's address, so emptying that field blocks it the
        // same way.
        Find<QPushButton>(w, "BitBtnMainParam")->click();
        QCOMPARE(log.texts, QStringList{"'' is not a valid integer value"});
        QCOMPARE(sent.count(), 0);
        QVERIFY(!w.Master().AwaitingAnswer());
    }

    // The exit button hides the window.
    void exitCloses() {
        TempConfig cfg;
        MainWindow w(cfg.ini());
        w.show();
        QVERIFY(w.isVisible());
        w.BitBtnExit->click();
        QVERIFY(!w.isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include supplies the
// Q_OBJECT code for a class declared in this source file.
QTEST_MAIN(TestWindowShell)
#include "tst_window_shell.moc"

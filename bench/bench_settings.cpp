// Start-up and a page change with an oversized settings file (a user's mistake, or a file
// that is not the settings file at all): how long they take and how often the file is read,
// next to the time of one single read of it.
//   bench_settings [megabytes]
#include "TestSupport.h"
#include "main/MainWindow.h"
#include "platform/Cp1251.h"
#include "platform/TIniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TempConfig cfg;
    QByteArray text = EncodeCp1251("[Соединение]\r\nПорт=1\r\nСкорость=9600\r\n[Журнал]\r\n");
    for (int i = 0; text.size() < qsizetype(megabytes) << 20; ++i)
        text += EncodeCp1251(QStringLiteral("Запись%1=значение %1 из журнала\r\n").arg(i));
    cfg.write(text);

    QElapsedTimer clock;
    clock.start();
    TIniFile single(cfg.ini());
    single.ReadInteger("Соединение", "Порт", 1);
    const qint64 oneRead = clock.restart();
    MainWindow w(cfg.ini());
    const qint64 startUp = clock.restart();
    const int startReads = w.Ini().FileReads();
    w.pageTabs->setCurrentIndex(1);
    const qint64 pageChange = clock.elapsed();
    std::printf("settings file of %d MB: one read %lld ms; start-up %lld ms (%d reads); page change %lld ms (%d reads)\n",
                megabytes, static_cast<long long>(oneRead), static_cast<long long>(startUp), startReads,
                static_cast<long long>(pageChange), w.Ini().FileReads() - startReads);
    return 0;
}

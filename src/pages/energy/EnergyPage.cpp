#include "pages/energy/EnergyPage.h"

#include "main/ConnectionGroups.h"
#include "main/TForm1.h"
#include "platform/Controls.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
struct ProfileTabs {
    const char* page;
    const char* tabs;
    const char* chart;
    const char* table;
    const char* caption;
};
const ProfileTabs kProfiles[2] = {
    {"sTabSheet3min", "sPageControl3min", "sPageControl3minChart", "sPageControl3minTable",
     "3-х минутная мощность"},
    {"sTabSheet30min", "sPageControl30min", "sPageControl30minChart", "sPageControl30minTable",
     "30-и минутная мощноть"},
};

QWidget* newTab(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = Named(new QWidget, name, caption);
    tabs->addTab(page, caption);
    return page;
}
} // namespace

EnergyPage::EnergyPage(TForm1& form) {
    Named(this, "sTabSheet8", QStringLiteral("Энергия"));
    sPageControlEn = Named(new QTabWidget(this), "sPageControlEn");
    for (const ProfileTabs& p : kProfiles) {
        QWidget* page = newTab(sPageControlEn, p.page, QString::fromUtf8(p.caption));
        QTabWidget* inner = Named(new QTabWidget(page), p.tabs);
        newTab(inner, p.chart, QStringLiteral("График"));
        newTab(inner, p.table, QStringLiteral("Таблица"));
        (new QVBoxLayout(page))->addWidget(inner);
    }
    form.Connection().LayOutPage(this, 4)->addWidget(sPageControlEn, 1);
}

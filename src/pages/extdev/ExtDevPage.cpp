#include "pages/extdev/ExtDevPage.h"

#include "main/ConnectionGroups.h"
#include "main/TForm1.h"
#include "platform/Controls.h"

#include <QHBoxLayout>
#include <QTabWidget>

ExtDevPage::ExtDevPage(TForm1& form) {
    Named(this, "TS_ExtDev", QStringLiteral("Внешние устройства"));
    PageControl3 = Named(new QTabWidget(this), "PageControl3");
    TSInd = Named(new QWidget, "TSInd", QStringLiteral("Индикатор"));
    TSAmp = Named(new QWidget, "TSAmp", QStringLiteral("Токовый преобразователь"));
    PageControl3->addTab(TSInd, QStringLiteral("Индикатор"));
    PageControl3->addTab(TSAmp, QStringLiteral("Токовый преобразователь"));
    form.Connection().LayOutPage(this, 2)->addWidget(PageControl3, 1);
}

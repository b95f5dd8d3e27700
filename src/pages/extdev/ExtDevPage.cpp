#include "pages/extdev/ExtDevPage.h"

#include "main/ConnectionGroups.h"
#include "main/TForm1.h"
#include "platform/Controls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

ExtDevPage::ExtDevPage(TForm1& form) {
    Named(this, "TS_ExtDev", QStringLiteral("Внешние устройства"));
    PageControl3 = Named(new QTabWidget(this), "PageControl3");
    TSInd = Named(new QWidget, "TSInd", QStringLiteral("Индикатор"));
    TSAmp = Named(new QWidget, "TSAmp", QStringLiteral("Токовый преобразователь"));
    PageControl3->addTab(TSInd, QStringLiteral("Индикатор"));
    PageControl3->addTab(TSAmp, QStringLiteral("Токовый преобразователь"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(form.Connection().Group(2));
    left->addStretch(1);
    row->addLayout(left);
    row->addWidget(PageControl3, 1);
}

// The skin selector of the top strip and the skin stored between runs.
#include "platform/Settings.h"
#include "main/Skins.h"
#include "main/TForm1.h"
#include "widgets/MessageBoxes.h"
#include "platform/TIniFile.h"

#include <QComboBox>
#include <QPushButton>

void TForm1::LoadSkin() {
    const QString name = ini->ReadString(settings::kSkins, settings::kSkinName, kDefaultSkin);
    skinName = ApplySkin(name) ? name : QString::fromLatin1(kDefaultSkin);
    if (skinName != name) ApplySkin(skinName);
}

void TForm1::SaveSkin(const QString& name) {
    if (name.isEmpty() || !ApplySkin(name)) {
        ShowMessage(QStringLiteral("Ошибка при изменении внешнего вида"));
        return;
    }
    skinName = name;
    ini->WriteString(settings::kSkins, settings::kSkinName, name);
}

void TForm1::sBitBtn1Click() {
    if (sBitBtn1->property("Tag").toInt() == 0) {
        sComboBoxSkin->setCurrentIndex(int(SkinNames.indexOf(skinName)));
        sComboBoxSkin->show();
        sBitBtn1->setProperty("Tag", 1);
    } else {
        sComboBoxSkin->hide();
        sBitBtn1->setProperty("Tag", 0);
    }
}

void TForm1::sComboBoxSkinChange() {
    sBitBtn1->setProperty("Tag", 0);
    sComboBoxSkin->hide();
    SaveSkin(sComboBoxSkin->currentText());
}

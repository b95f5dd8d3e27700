// The skin selector of the top strip and the skin stored between runs.
#include "platform/Settings.h"
#include "main/Skins.h"
#include "main/MainWindow.h"
#include "widgets/MessageBoxes.h"
#include "platform/TIniFile.h"

#include <QComboBox>
#include <QPushButton>

void MainWindow::LoadSkin() {
    // A stored name that ApplySkin rejects falls back to kDefaultSkin, which is then applied, so
    // skinName names the skin in use.
    const QString name = ini->ReadString(settings::kSkins, settings::kSkinName, kDefaultSkin);
    skinName = ApplySkin(name) ? name : QString::fromLatin1(kDefaultSkin);
    if (skinName != name) ApplySkin(skinName);
}

void MainWindow::SaveSkin(const QString& name) {
    // An empty or unknown name changes nothing and leaves the settings file as it was; only the
    // error is shown.
    if (name.isEmpty() || !ApplySkin(name)) {
        ShowMessage(QStringLiteral("Ошибка при изменении внешнего вида"));
        return;
    }
    skinName = name;
    ini->WriteString(settings::kSkins, settings::kSkinName, name);
}

void MainWindow::skinsButtonClicked() {
    // The Tag property records whether the list is open: 0 shows it with the current skin
    // selected, 1 hides it.
    if (skinsButton->property("Tag").toInt() == 0) {
        sComboBoxSkin->setCurrentIndex(int(SkinNames.indexOf(skinName)));
        sComboBoxSkin->show();
        skinsButton->setProperty("Tag", 1);
    } else {
        sComboBoxSkin->hide();
        skinsButton->setProperty("Tag", 0);
    }
}

void MainWindow::applyChosenSkin() {
    // Resetting Tag lets the next press of the skins button open the list again.
    skinsButton->setProperty("Tag", 0);
    sComboBoxSkin->hide();
    SaveSkin(sComboBoxSkin->currentText());
}

#pragma once
// The "Связь" group of each page and what stands behind them: the settings file's port,
// speed and parity, the five port selectors, three speed and three (hidden) parity
// selectors that always show the same choice, and the three logical-number fields that
// always hold the same text.
#include <QList>
#include <QObject>
#include <QStringList>
#include <array>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class TComPort;
class MainWindow;

class ConnectionGroups : public QObject {
    Q_OBJECT
public:
    explicit ConnectionGroups(MainWindow& form);

    // The group of page 0..4.
    QGroupBox* Group(int page) const { return groups[size_t(page)]; }
    // Lays out page `index`: its group at the top of the left column with `below` (if any)
    // under it. Returns the page's row, to which the page adds its own content.
    QHBoxLayout* LayOutPage(QWidget* page, int index, QWidget* below = nullptr) const;

    // The logical-number fields, which always hold the same text.
    QLineEdit* pollAddressEdit = nullptr;
    QLineEdit* deviceAddressEdit = nullptr;
    QLineEdit* energyAddressEdit = nullptr;
    // What the "Паритет:" texts of the pages that follow the settings file's parity show.
    QStringList ParityTexts() const;

    void LoadConnection();
    void LoadFixedConnection();
    // A parity chosen in one of the three selectors: all show it, the port takes it.
    void ParitySelected(QComboBox* chosen);
    void pollAddressEdited();
    void deviceAddressEdited();
    void energyAddressEdited();
    void ControlInfoEdit(QLineEdit* field);
    // "Ошибка при чтении номера порта: COM " with the port's number and why the port cannot
    // be used; when the user may not use the device, PortAccessText instead.
    QString PortErrorText() const;
    // Shows in each port list's drop-down which device each item stands for.
    void ShowPortDevices();
    // Over a gateway the speed selectors are off and each group says that the gateway sets
    // the line's speed and parity.
    void ShowLineOwner();

private:
    QGroupBox* BuildGroup(int page);
    void Wire();
    int ReadPortNumber();
    void PortSelectorChanged(int page, bool zeroOnFailure);
    void SpeedSelected(QComboBox* chosen);
    void ApplyParity(int parity);
    // The parity texts show the parity selected.
    void ShowParity();
    void AddressFieldChanged(QLineEdit* field);

    MainWindow& form;
    std::array<QGroupBox*, 5> groups{};
    std::array<QComboBox*, 5> portSelectors{}; // ComboBoxPort1, 3, 2, 4, 5 by page 0..4
    std::array<QLabel*, 5> gatewayNotes{};      // LabelGatewayLine by page 0..4
    QComboBox* ComboBoxPort1 = nullptr;
    QComboBox* ComboBoxPort2 = nullptr;
    QComboBox* ComboBoxPort3 = nullptr;
    QComboBox* ComboBoxPort4 = nullptr;
    QComboBox* ComboBoxPort5 = nullptr;
    QComboBox* ComboBoxBaud1 = nullptr;
    QComboBox* ComboBoxBaud2 = nullptr;
    QComboBox* ComboBoxBaud4 = nullptr;
    QComboBox* ComboBoxPar1 = nullptr;
    QComboBox* ComboBoxPar2 = nullptr;
    QComboBox* ComboBoxPar4 = nullptr;
    // The "Паритет:" texts of the pages that follow the settings file's parity (0, 1, 4).
    QList<QLabel*> parityLabels;
};

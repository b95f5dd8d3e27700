#pragma once
// A small round lamp: lit in its lit colour, otherwise in its not-lit colour. The
// accessibility interface reads its caption (its accessible name), whether it is lit and,
// when lit, its colour and what that colour says.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

// The colours the tool's lamps take: lit after a read (lime), after a write (blue), after a
// time-out (red), and the calibration panels' not-lit colour.
inline const QColor kLampLime{0, 255, 0};
inline const QColor kLampBlue{0, 0, 255};
inline const QColor kLampRed{255, 0, 0};
inline const QColor kLampLinkIdle{15, 158, 206};

class TStatusLight : public QWidget {
    Q_OBJECT
public:
    explicit TStatusLight(QWidget* parent = nullptr);

    bool lit() const { return isLit; }
    void setLit(bool on);
    QColor litColor() const { return onColor; }
    void setLitColor(const QColor& c);
    QColor notLitColor() const { return offColor; }
    void setNotLitColor(const QColor& c);
    // The colour the lamp shows now.
    QColor shownColor() const { return isLit ? onColor : offColor; }
    // What the lamp lit in `c` tells the user ("ответ получен").
    void setMeaning(const QColor& c, const QString& meaning);
    // "не горит", or "горит зеленым: " and the meaning of the lit colour.
    QString stateText() const;

    QSize sizeHint() const override { return {15, 15}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Repaints and tells the accessibility interface when what the lamp shows changed.
    void shownChanged();

    bool isLit = false;
    QColor onColor{0, 255, 0};
    QColor offColor{Qt::gray};
    QList<std::pair<QColor, QString>> meanings;
};

#pragma once

// The pair of colours the player takes from the current artwork: the first tints controls,
// the second joins it in gradients.

#include <QColor>
#include <QObject>

struct Accent {
    Q_GADGET
    Q_PROPERTY(QColor a MEMBER a)
    Q_PROPERTY(QColor b MEMBER b)
public:
    QColor a;
    QColor b;

    friend bool operator==(const Accent &, const Accent &) = default;
};

// Before any artwork is known, and whenever a cover cannot be read.
inline const Accent defaultAccent{QColor(140, 150, 255), QColor(192, 132, 252)};

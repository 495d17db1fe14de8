#pragma once

// The screens' springs for QML: an animation takes a spring's curve and lasts its settling
// time, as in
//   NumberAnimation { duration: Springs.ms(Springs.PullBack); easing: Springs.curve(Springs.PullBack) }

#include "screens/theme/springmotion.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Springs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Kind {
        PullBack = springs::PullBack,
        ArtworkScale = springs::ArtworkScale,
        PagerReturn = springs::PagerReturn,
        LyricsFollow = springs::LyricsFollow,
        ToastWidth = springs::ToastWidth,
    };
    Q_ENUM(Kind)

    using QObject::QObject;

    Q_INVOKABLE QEasingCurve curve(Kind kind) const { return springs::curve(springs::Kind(kind)); }
    Q_INVOKABLE int ms(Kind kind) const { return springs::settleMs(springs::Kind(kind)); }
    // A plain eased curve, for an animation that springs in one case and eases in another.
    Q_INVOKABLE QEasingCurve eased(int type) const { return QEasingCurve(QEasingCurve::Type(type)); }
};

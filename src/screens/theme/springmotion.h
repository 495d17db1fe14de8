#pragma once

// A damped spring carrying a value from its start to its target, written as the share of the
// way covered at each moment. Screens ask for springs in one of two ways: by response (the
// period the spring would swing with, undamped) and damping fraction (1: just no overshoot),
// or by the time the whole motion takes with a damping and a push at the start. Both become
// the same motion, played as an easing curve over the time it takes to settle.

#include <QEasingCurve>

struct SpringMotion {
    double omega = 0;    // natural angular frequency, per second
    double zeta = 1;     // damping ratio
    double velocity = 0; // at the start, in whole distances per second
    double settle = 0;   // seconds until it stays within a thousandth of the target

    // The share of the way covered t seconds after the start.
    double at(double t) const;

    // response: seconds; dampingFraction: the damping ratio.
    static SpringMotion fromResponse(double response, double dampingFraction);
    // Settles within duration seconds; velocity as above.
    static SpringMotion overDuration(double duration, double damping, double velocity);
};

namespace springs {

// The motions the screens use, each with its curve for an animation of settleMs().
enum Kind { PullBack, ArtworkScale, PagerReturn, LyricsFollow, ToastWidth, KindCount };

const SpringMotion &motion(Kind kind);
QEasingCurve curve(Kind kind);
int settleMs(Kind kind);

} // namespace springs

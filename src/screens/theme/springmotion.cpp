#include "screens/theme/springmotion.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double closeEnough = 1e-3;

// The last moment the motion is still more than a thousandth away from the target, looked
// for in steps of a millisecond over a span long enough for any damping used here.
double settleTime(const SpringMotion &m) {
    const double limit = 20.0 / (m.zeta * m.omega) + 1.0;
    double last = 0;
    for (double t = 0; t <= limit; t += 0.001)
        if (std::abs(1 - m.at(t)) > closeEnough) last = t;
    return last + 0.001;
}

} // namespace

double SpringMotion::at(double t) const {
    if (t <= 0) return 0;
    // The distance left, y = 1 - x: y(0) = 1, y'(0) = -velocity.
    const double decay = zeta * omega;
    double left;
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        left = std::exp(-decay * t) * (std::cos(wd * t) + (decay - velocity) / wd * std::sin(wd * t));
    } else if (zeta == 1) {
        left = std::exp(-omega * t) * (1 + (omega - velocity) * t);
    } else {
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -decay + root;
        const double r2 = -decay - root;
        const double c1 = (-velocity - r2) / (r1 - r2);
        left = c1 * std::exp(r1 * t) + (1 - c1) * std::exp(r2 * t);
    }
    return 1 - left;
}

SpringMotion SpringMotion::fromResponse(double response, double dampingFraction) {
    SpringMotion m;
    m.omega = 2 * std::numbers::pi / response;
    m.zeta = dampingFraction;
    m.settle = settleTime(m);
    return m;
}

SpringMotion SpringMotion::overDuration(double duration, double damping, double velocity) {
    // The stiffer the spring, the sooner it settles: the stiffness whose motion settles just
    // at the given time, found by halving the interval.
    SpringMotion m;
    m.zeta = damping;
    m.velocity = velocity;
    double soft = 0.1;
    double stiff = 1000;
    for (int i = 0; i < 60; ++i) {
        m.omega = std::sqrt(soft * stiff);
        (settleTime(m) > duration ? soft : stiff) = m.omega;
    }
    m.omega = stiff;
    m.settle = duration;
    return m;
}

namespace springs {
namespace {

const std::array<SpringMotion, KindCount> &motions() {
    static const std::array<SpringMotion, KindCount> all = {
        SpringMotion::fromResponse(0.4, 0.85),       // PullBack
        SpringMotion::fromResponse(0.5, 0.8),        // ArtworkScale
        SpringMotion::fromResponse(0.35, 0.85),      // PagerReturn
        SpringMotion::overDuration(0.78, 0.92, 0.3), // LyricsFollow
        SpringMotion::fromResponse(0.3, 1.0),        // ToastWidth
    };
    return all;
}

// An easing curve takes a plain function of progress; one per motion.
template <Kind K> qreal ease(qreal progress) {
    if (progress >= 1) return 1;
    const SpringMotion &m = motions()[K];
    return m.at(progress * m.settle);
}

} // namespace

const SpringMotion &motion(Kind kind) {
    return motions()[kind];
}

QEasingCurve curve(Kind kind) {
    static const std::array<QEasingCurve::EasingFunction, KindCount> functions = {
        ease<PullBack>, ease<ArtworkScale>, ease<PagerReturn>, ease<LyricsFollow>, ease<ToastWidth>,
    };
    QEasingCurve c;
    c.setCustomType(functions[kind]);
    return c;
}

int settleMs(Kind kind) {
    return int(std::lround(motions()[kind].settle * 1000));
}

} // namespace springs

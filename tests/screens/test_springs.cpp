// The screens' springs: the motion a response and damping fraction ask for, and the one that
// fills a given time with a push at the start.
#include "screens/theme/springmotion.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

double highest(const SpringMotion &m) {
    double top = 0;
    for (double t = 0; t < m.settle + 1; t += 0.0005)
        top = std::max(top, m.at(t));
    return top;
}

// Beyond the settling time the motion stays within a thousandth of its target.
bool staysSettled(const SpringMotion &m) {
    for (double t = m.settle; t < m.settle + 2; t += 0.0005)
        if (std::abs(1 - m.at(t)) > 1e-3) return false;
    return true;
}

} // namespace

class TestSprings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responseAndDamping_data() {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::newRow("pull-back") << 0.4 << 0.85;
        QTest::newRow("artwork scale") << 0.5 << 0.8;
        QTest::newRow("pager") << 0.35 << 0.85;
        QTest::newRow("toast, critically damped") << 0.3 << 1.0;
        QTest::newRow("bouncy") << 0.5 << 0.3;
    }
    void responseAndDamping() {
        QFETCH(double, response);
        QFETCH(double, damping);
        const SpringMotion m = SpringMotion::fromResponse(response, damping);
        QCOMPARE(m.at(0), 0.0);
        QVERIFY(staysSettled(m));
        // Just before it counts as settled it was still visibly on its way.
        QVERIFY(std::abs(1 - m.at(m.settle - 0.002)) > 1e-3);
        if (damping < 1) {
            // The first peak comes half a damped period in, and overshoots by the textbook share.
            const double peakAt = response / 2 / std::sqrt(1 - damping * damping);
            const double overshoot = std::exp(-std::numbers::pi * damping / std::sqrt(1 - damping * damping));
            QVERIFY(std::abs(m.at(peakAt) - 1 - overshoot) < 1e-9);
            QVERIFY(std::abs(highest(m) - 1 - overshoot) < 1e-6);
        } else {
            QVERIFY(highest(m) <= 1 + 1e-12);
        }
    }

    void overADuration() {
        const SpringMotion m = SpringMotion::overDuration(0.78, 0.92, 0.3);
        QCOMPARE(m.settle, 0.78);
        QVERIFY(staysSettled(m));
        QVERIFY(std::abs(1 - m.at(0.77)) > 1e-3);
        // Pushed at the start: three tenths of the way per second.
        const double dt = 1e-6;
        QVERIFY(std::abs(m.at(dt) / dt - 0.3) < 1e-3);
        // The push shows: the same spring at rest starts slower.
        SpringMotion still = m;
        still.velocity = 0;
        QVERIFY(m.at(0.02) > still.at(0.02));
    }

    void curvesPlayTheMotion() {
        for (int k = 0; k < springs::KindCount; ++k) {
            const auto kind = springs::Kind(k);
            const QEasingCurve c = springs::curve(kind);
            const SpringMotion &m = springs::motion(kind);
            QCOMPARE(c.valueForProgress(0), 0.0);
            QCOMPARE(c.valueForProgress(1), 1.0);
            for (double p : {0.1, 0.25, 0.5, 0.9})
                QCOMPARE(c.valueForProgress(p), m.at(p * m.settle));
            QCOMPARE(springs::settleMs(kind), int(std::lround(m.settle * 1000)));
        }
        // Five different motions, not one curve five times.
        QVERIFY(springs::curve(springs::PullBack).valueForProgress(0.2) !=
                springs::curve(springs::ToastWidth).valueForProgress(0.2));
    }
};

QTEST_APPLESS_MAIN(TestSprings)
#include "test_springs.moc"

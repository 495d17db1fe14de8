#include "playback/volume.h"

#include <algorithm>
#include <cmath>

namespace volume {

namespace {

// Step levels are counted in whole steps and divided once, so repeated steps never drift
// off the grid (three steps up from 0 are 0.15, not 0.15000000000000002).
constexpr double stepsPerFull = full / stepSize;
// A level read back from a file or a slider may sit a hair off its step.
constexpr double onStep = 1e-6;

} // namespace

double clamped(double value) {
    return std::clamp(value, 0.0, full);
}

Level stepped(Level level, int steps) {
    if (steps == 0) return level;
    const double at = clamped(level.volume) * stepsPerFull;
    const double from = steps > 0 ? std::floor(at + onStep) : std::ceil(at - onStep);
    level.volume = clamped((from + steps) / stepsPerFull);
    if (steps > 0) level.muted = false;
    return level;
}

Level toggledMute(Level level) {
    level.muted = !level.muted;
    return level;
}

double heard(Level level) {
    return level.muted ? 0.0 : level.volume;
}

int Wheel::steps(int angleDelta) {
    if ((angleDelta > 0 && m_pending < 0) || (angleDelta < 0 && m_pending > 0)) m_pending = 0;
    const long long sum = (long long)m_pending + angleDelta;
    const long long whole = sum / notch;
    m_pending = int(sum - whole * notch);
    return int(whole);
}

} // namespace volume

#pragma once

// What the listener's volume controls mean, apart from any screen or engine: a level from
// silent (0) to full (1) in steps of a twentieth, a mute that keeps the level to come back to,
// and wheel notches as steps.

namespace volume {

inline constexpr double stepSize = 0.05;
inline constexpr double full = 1.0;
// One notch of a mouse wheel, in the eighths of a degree Qt reports.
inline constexpr int notch = 120;

struct Level {
    double volume = full;
    bool muted = false;

    friend bool operator==(const Level &, const Level &) = default;
};

// Within 0…1. Not-a-number is no level at all: callers keep the level they had.
double clamped(double value);

// Steps of stepSize up (positive) or down, landing on the step grid: a level set between two
// steps goes to the neighbouring step first. Going up lifts a mute, since the listener wants to
// hear more; going down keeps it.
Level stepped(Level level, int steps);
Level toggledMute(Level level);
// What the listener hears, 0 while muted.
double heard(Level level);

// Turns wheel movement into steps. A high-resolution wheel or touchpad reports fractions of a
// notch: they add up until a whole notch is reached; a turn the other way starts afresh, so
// turning back is felt at once.
class Wheel {
public:
    int steps(int angleDelta);

private:
    int m_pending = 0;
};

} // namespace volume

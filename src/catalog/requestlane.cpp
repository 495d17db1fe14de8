#include "catalog/requestlane.h"

#include <QCoroFuture>

struct RequestLane::Turn::State {
    bool busy = false;
    std::deque<std::shared_ptr<QPromise<void>>> waited;
    std::deque<std::shared_ptr<QPromise<void>>> background;

    void handOn() {
        auto &line = !waited.empty() ? waited : background;
        if (line.empty()) {
            busy = false;
            return;
        }
        // The lane stays taken: it passes straight to the one whose promise this is.
        const auto next = line.front();
        line.pop_front();
        next->finish();
    }
};

RequestLane::Turn &RequestLane::Turn::operator=(Turn &&other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void RequestLane::Turn::release() {
    if (const auto state = std::exchange(m_state, nullptr)) state->handOn();
}

RequestLane::RequestLane() : m_state(std::make_shared<Turn::State>()) {}

bool RequestLane::busy() const {
    return m_state->busy;
}

QCoro::Task<RequestLane::Turn> RequestLane::take(Priority priority) {
    // The lane's owner may be gone by the time the turn comes: only the state is used below.
    const std::shared_ptr<Turn::State> state = m_state;
    if (!state->busy) {
        state->busy = true;
        co_return Turn(state);
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> handed = promise->future();
    (priority == Priority::Waited ? state->waited : state->background).push_back(std::move(promise));
    co_await handed;
    co_return Turn(state);
}

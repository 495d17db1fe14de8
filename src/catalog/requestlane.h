#pragma once

// The single lane every request to the archive's table goes through: one request at a time,
// in the order they asked, except that a request someone is waiting on (a details sheet) goes
// ahead of the background reads waiting for their next page. The archive is a community
// server: a sync, a lyrics refresh and a sheet's details never reach it at once.

#include <QFuture>
#include <QPromise>
#include <deque>
#include <memory>

#include <QCoro/QCoroTask>

class RequestLane {
public:
    enum class Priority {
        Waited,     // a person is looking at an empty sheet
        Background, // a page of a longer read
    };

    // Holding a turn holds the lane; letting it go hands the lane to the next in line. It may
    // outlive the lane's owner.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept = default;
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }
        void release();

    private:
        friend class RequestLane;
        struct State;
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    RequestLane();

    // Waits until the lane is free for this request; the turn must be let go when its answer
    // has arrived. Finishes on the thread the lane lives on.
    QCoro::Task<Turn> take(Priority priority);
    bool busy() const;

private:
    std::shared_ptr<Turn::State> m_state;
};

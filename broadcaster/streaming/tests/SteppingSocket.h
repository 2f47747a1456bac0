#pragma once

#include "broadcaster/streaming/sockets/ISocketThread.h"

#include <utility>
#include <vector>

namespace kelvo::test {

// Plays a socket thread that moves on while its owner polls: each planned
// state is entered just before the owner's call of the given number (calls
// counted from 1, over every member the owner uses), so a test can put the
// thread's step between any two reads of one poll.
class SteppingSocket final : public ISocketThread
{
public:
    // (call number, state entered before that call), in call order.
    using Plan = std::vector<std::pair<int, std::uint8_t>>;

    explicit SteppingSocket(Plan plan) : m_plan(std::move(plan)) {}

    void connect(const QString&, const QString&) override { enter(kConnecting); }
    void stop() override { enter(kClosed); }
    void close() override {}
    void finish(std::function<void()> ended) override
    {
        if (ended)
            ended();
    }
    bool waitEnded(int) override { return true; }
    std::uint8_t state() const override { return step(), m_state; }
    std::vector<std::uint8_t> takeStateChanges() override
    {
        step();
        return std::exchange(m_entered, {});
    }
    int errorCode() const override { return step(), 0; }
    QString errorText() const override { return step(), QString(); }
    QString errorOperation() const override { return step(), QString(); }
    std::int64_t bytesWritten() const override { return step(), 0; }
    std::int64_t bytesAcknowledged() const override { return step(), 0; }
    bool peerClosed() const override { return step(), false; }
    void setReceiveEnabled(bool) override { step(); }
    ChunkQueue& sendQueue() override { return step(), m_send; }
    ChunkQueue& receiveQueue() override { return step(), m_receive; }

    int calls() const { return m_calls; }
    bool planDone() const { return m_next == m_plan.size(); }

private:
    void step() const
    {
        ++m_calls;
        while (m_next < m_plan.size() && m_plan[m_next].first <= m_calls)
            enter(m_plan[m_next++].second);
    }
    void enter(std::uint8_t state) const
    {
        m_state = state;
        m_entered.push_back(state);
    }

    Plan m_plan;
    mutable std::size_t m_next = 0;
    mutable int m_calls = 0;
    mutable std::uint8_t m_state = kNew;
    mutable std::vector<std::uint8_t> m_entered;
    ChunkQueue m_send;
    ChunkQueue m_receive;
};

} // namespace kelvo::test

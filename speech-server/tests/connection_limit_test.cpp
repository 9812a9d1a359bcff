/*
 * Checks which connections are closed at the cap, using callbacks that append a connection's name
 * to a string, so that both the choice and the order can be read from it. A Held object counts a
 * connection, and an Idle object marks it as one that may be closed; destroying the Idle object
 * stands for its request being served.
 */
#include "http/connection_limit.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

// Connections named by letter; closing one records its name.
struct Connections {
    explicit Connections(std::size_t most) : limit(most) {}

    void connect_idle(const std::string& name) {
        // Counted before it is marked idle, so the newcomer is not yet among the candidates for
        // closing.
        held.push_back(limit.hold());
        idle.push_back(std::make_unique<ConnectionLimit::Idle>(limit, [this, name] { closed += name; }));
    }

    // Declared first and so destroyed last, after the Held and Idle objects made from it.
    ConnectionLimit limit;
    std::vector<ConnectionLimit::Held> held;
    std::vector<std::unique_ptr<ConnectionLimit::Idle>> idle;
    std::string closed;
};

TEST(ConnectionLimit, AtTheCapANewConnectionClosesTheOldestIdleOne) {
    Connections connections(3);
    for (const char* name : {"a", "b", "c"}) connections.connect_idle(name);
    EXPECT_EQ(connections.closed, "");
    connections.connect_idle("d");
    connections.connect_idle("e");
    EXPECT_EQ(connections.closed, "ab") << "the oldest idle connections go first, one for each new one";
}

TEST(ConnectionLimit, ConnectionsBeingServedAreNeverClosed) {
    Connections connections(2);
    connections.connect_idle("a");
    connections.connect_idle("b");
    connections.idle[0].reset(); // a's request head has arrived: a is being served
    connections.connect_idle("c");
    EXPECT_EQ(connections.closed, "b");
    connections.idle[2].reset(); // c too
    const auto over = connections.limit.hold();
    EXPECT_EQ(connections.closed, "b") << "with none idle, nothing is closed";
    // The callback only records a name, so b keeps its Held object: a, b, c and the new one make
    // 4, over the cap of 2.
    EXPECT_EQ(connections.limit.held(), 4u) << "and the new connection is held all the same";
}

TEST(ConnectionLimit, CountsHeldConnectionsUntilTheyClose) {
    ConnectionLimit limit(10);
    {
        const auto first = limit.hold();
        auto second = limit.hold();
        // A move hands the count over, so three variables stand for two connections.
        const auto moved = std::move(second);
        EXPECT_EQ(limit.held(), 2u);
    }
    EXPECT_EQ(limit.held(), 0u);
}

TEST(ConnectionLimit, ClosesEveryIdleConnectionWhenTheServerStops) {
    Connections connections(10);
    for (const char* name : {"a", "b", "c"}) connections.connect_idle(name);
    connections.idle[1].reset();
    connections.limit.close_idle();
    EXPECT_EQ(connections.closed, "ac");
    EXPECT_EQ(connections.limit.idle(), 0u);
}

} // namespace
} // namespace corvina::speech

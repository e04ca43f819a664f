#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

#include "platform/engine/event_coalescer.h"

namespace {

using platform::EventCoalescer;
using platform::LatestValue;

TEST(EventCoalescer, TheFirstUpdateAfterAQuietSpellIsDeliveredAtOnce) {
    QStringList got;
    LatestValue<QString> titles([&](const QString& t) { got << t; }, 50);
    titles.post("first");
    EXPECT_EQ(got, QStringList({"first"}));
    EXPECT_FALSE(titles.pending());
    // Quiet for the interval: the next one is delivered at once too.
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet.elapsed() >= 50; }, 1000));
    titles.post("second");
    EXPECT_EQ(got, QStringList({"first", "second"}));
}

TEST(EventCoalescer, ABurstIsDeliveredAFewTimesEndingWithItsLastValue) {
    QStringList got;
    LatestValue<QString> titles([&](const QString& t) { got << t; }, 50);
    QElapsedTimer clock;
    clock.start();
    int posted = 0;
    // A page that changes its title for 400 ms as fast as it can, the event loop turning.
    while (clock.elapsed() < 400) {
        for (int i = 0; i < 100; ++i) titles.post(QStringLiteral("t%1").arg(posted++));
        QCoreApplication::processEvents();
    }
    const QString last = QStringLiteral("t%1").arg(posted - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty() && got.last() == last; }, 2000));
    EXPECT_EQ(got.first(), "t0");
    // At most one delivery per interval: 400 ms, with room for a slow machine's late timers.
    EXPECT_LE(got.size(), 400 / 50 + 2) << got.join(' ').toStdString();
    EXPECT_GT(posted, got.size() * 10);
    // Nothing waits to come later.
    EXPECT_FALSE(titles.pending());
}

TEST(EventCoalescer, FlushDeliversAWaitingUpdateNowAndCancelDropsIt) {
    QList<int> got;
    LatestValue<int> progress([&](const int& p) { got << p; }, 10000);
    progress.post(10);
    progress.post(20);
    progress.post(30);
    EXPECT_EQ(got, QList<int>({10}));
    EXPECT_TRUE(progress.pending());
    progress.flush();
    EXPECT_EQ(got, QList<int>({10, 30}));
    EXPECT_FALSE(progress.pending());
    progress.flush();  // nothing waits: nothing comes
    EXPECT_EQ(got, QList<int>({10, 30}));

    progress.post(40);
    EXPECT_TRUE(progress.pending());
    progress.cancel();
    EXPECT_FALSE(progress.pending());
    progress.flush();
    EXPECT_EQ(got, QList<int>({10, 30}));
}

TEST(EventCoalescer, TheReceiverMayDestroyTheCoalescerWhileItDelivers) {
    struct Owner {
        std::unique_ptr<EventCoalescer> coalescer;
    };
    auto owner = std::make_unique<Owner>();
    int delivered = 0;
    owner->coalescer = std::make_unique<EventCoalescer>(
        [&] {
            ++delivered;
            owner.reset();
        },
        20);
    owner->coalescer->post();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(owner, nullptr);

    // The same from the timer.
    owner = std::make_unique<Owner>();
    int first = 0;
    owner->coalescer = std::make_unique<EventCoalescer>(
        [&] {
            if (++first == 2) owner.reset();
        },
        20);
    owner->coalescer->post();
    owner->coalescer->post();
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner == nullptr; }, 2000));
    EXPECT_EQ(first, 2);
}

}  // namespace

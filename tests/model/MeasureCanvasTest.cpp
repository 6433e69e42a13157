/*
 * Checks the drawing canvas that callers share for measuring text, and the background thread that
 * compresses one stream into another. The canvas tests take the lock in turn from one user, from a
 * nested user on the same thread and from a second thread. The compression test runs an event loop
 * until the thread reports its end, then unpacks the result and compares it with the input.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <thread>

#include "report/model/MeasureCanvas.h"
#include "report/model/ZStreams.h"

namespace {

TEST(MeasureCanvasTest, SharedCanvasIsCreatedOnceAndLocked)
{
    TDQDrawCanvas dc;
    TCanvas *c = dc.GetCanvas();
    EXPECT_EQ(dc.GetCanvas(), c);
    EXPECT_EQ(c->PixelsPerInch(), 96);
    EXPECT_FALSE(dc.Locked());
    TCanvas *held = dc.LockCanvas();
    EXPECT_EQ(held, c);
    EXPECT_TRUE(dc.Locked());
    dc.UnLockCanvas(held);
    EXPECT_FALSE(dc.Locked());
}

TEST(MeasureCanvasTest, NestedUserOnTheSameThreadGetsItsOwnCanvas)
{
    TFixedTextMetrics fixed;
    TDQDrawCanvas dc;
    // The same metrics object must reach the nested canvas too, so it is declared first and
    // outlives both locks.
    dc.SetMetrics(&fixed);
    TDQDrawCanvasLock outer(&dc);
    outer->Font()->SetHeight(-20);
    outer->SetTextCharacterExtra(3);
    {
        // Would wait forever for the outer user if it had to share.
        TDQDrawCanvasLock inner(&dc);
        EXPECT_NE(inner.Canvas(), outer.Canvas());
        EXPECT_EQ(&inner->Metrics(), static_cast<TextMetrics *>(&fixed));
        inner->Font()->SetHeight(-8);
        inner->SetTextCharacterExtra(0);
        // Half the font height per Latin character: 2 x 4 = 8, with no spacing left over from the
        // outer user.
        EXPECT_EQ(inner->TextWidth(QStringLiteral("ab")), 8);
    }
    // The outer user's state is untouched and the canvas still its own.
    EXPECT_TRUE(dc.Locked());
    EXPECT_EQ(outer->Font()->Height(), -20);
    EXPECT_EQ(outer->TextCharacterExtra(), 3);
    // 2 x 10 for the characters plus 3 of spacing after each gives 26.
    EXPECT_EQ(outer->TextWidth(QStringLiteral("ab")), 26);
}

TEST(MeasureCanvasTest, UserOnAnotherThreadWaitsForTheUnlock)
{
    TDQDrawCanvas dc;
    TCanvas *held = dc.LockCanvas();
    std::atomic<bool> got{false};
    // A plain pointer is enough, as it is read only after the join.
    TCanvas *other = nullptr;
    std::thread t([&] {
        other = dc.LockCanvas();
        got = true;
        dc.UnLockCanvas(other);
    });
    QThread::msleep(50);
    EXPECT_FALSE(got.load());
    dc.UnLockCanvas(held);
    t.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(other, held);
    EXPECT_FALSE(dc.Locked());
}

// Rewinds first, since writing leaves the position at the end. A read error ends the loop like the
// end of data, so it shows up as a shorter result.
QByteArray Inflate(TMemoryStream &Packed)
{
    Packed.SetPosition(0);
    TZDecompressionStream z(&Packed);
    QByteArray out;
    char buf[4096];
    for (;;) {
        const int64_t n = z.Read(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

TEST(MeasureCanvasTest, CompressThreadHandsTheResultBackOnTheStartingThread)
{
    QByteArray page;
    // Gives 37930 repetitive digits: they compress well and take several reads of the 4096-byte
    // buffer to unpack.
    for (int i = 0; i < 20000; ++i)
        page.append(QByteArray::number(i % 97));
    TMemoryStream in;
    in.WriteBuffer(page.constData(), page.size());
    // Compression starts from the beginning whatever the position.
    TMemoryStream out;
    bool done = false;
    QString error;
    bool onStartingThread = false;
    auto *t = new TDQCompressThread(&in, zcMax, &out);
    // Set before Resume, so that a quick finish cannot be missed.
    t->OnTerminate = [&](TDQCompressThread *self) {
        done = true;
        error = self->ErrorMessage();
        onStartingThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    t->Resume();
    // Only a ceiling for a thread that never ends: a busy machine may take
    // its time to run it.
    QDeadlineTimer deadline(120000);
    // The handler runs on this thread, so done changes only while events are processed here.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done);
    EXPECT_TRUE(onStartingThread);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_LT(out.Size(), page.size());
    EXPECT_EQ(Inflate(out), page);
}

} // namespace

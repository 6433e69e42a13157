// Damaged prepared-report files, mutated from the sample files with a fixed
// seed: loading and dumping may fail only with the system's own exceptions
// (never a crash, a hang or a huge allocation), and a refused file leaves
// the pages loaded before. DQ_DQP_FUZZ_ROUNDS raises the number of mutated
// copies per sample for sanitizer runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/support/ByteWriter.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ByteMutator.h"

namespace {

QByteArray Sample(const QString &Name)
{
    return DQReadFile(DQFixturePath(QStringLiteral("dqp/") + Name));
}

} // namespace

using EndPagesFuzz = EngineTest;

TEST_F(EndPagesFuzz, MutatedFilesFailCleanly)
{
    const int rounds = qEnvironmentVariableIntValue("DQ_DQP_FUZZ_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("DQ_DQP_FUZZ_ROUNDS")
                           : 300;
    const QStringList names = {QStringLiteral("two-pages.dqp"), QStringLiteral("compressed.dqp"),
                               QStringLiteral("old-v53.dqp"), QStringLiteral("damaged.dqp")};
    std::mt19937 rng(12);
    for (const QString &name : names) {
        const QByteArray seed = Sample(name);
        ASSERT_FALSE(seed.isEmpty()) << name.toStdString();
        TDQReport keep;
        TMemoryStream good;
        LoadBytes(good, Sample(QStringLiteral("two-pages.dqp")));
        ASSERT_TRUE(keep.LoadPreparedReportFromStream(&good));
        const QStringList before = DQDumpEndPages(&keep);
        for (int i = 0; i < rounds; ++i) {
            const QByteArray bytes = DQMutateBytes(rng, seed);
            TMemoryStream s;
            LoadBytes(s, bytes);
            for (TDQCompressionLevel level : {dqzcNone, dqzcFastest}) {
                keep.FCompressLevel = level;
                s.SetPosition(0);
                if (!keep.LoadPreparedReportFromStream(&s)) {
                    EXPECT_EQ(DQDumpEndPages(&keep).join(u'\n').toStdString(), before.join(u'\n').toStdString());
                    continue;
                }
                try {
                    DQDumpEndPages(&keep);
                } catch (const Exception &) {
                    // a damaged object stream is reported, not crashed on
                }
                TMemoryStream again;
                LoadBytes(again, Sample(QStringLiteral("two-pages.dqp")));
                ASSERT_TRUE(keep.LoadPreparedReportFromStream(&again));
            }
        }
    }
}

// The printer backend on a machine without libcups (or with a library that
// is not it): no printers, and a print job fails with an error that names
// the library, never a crash. The library is named by a test hook; the
// real one is loaded again afterwards.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cups/cups.h>

#include "platform/print/CupsPrintBackend.h"
#include "report/output/DQPrinter.h"
#include "tests/support/FakeWindowHost.h"

namespace {

const char *const DefaultCupsFile = "libcups.so.2";

} // namespace

class CupsWithoutLibrary : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        CupsPrintBackend::SetLibraryFile(QString::fromLatin1(GetParam()));
        ResetPrinters();
    }
    void TearDown() override
    {
        CupsPrintBackend::SetLibraryFile(QString::fromLatin1(DefaultCupsFile));
        ResetPrinters();
    }
    static void ResetPrinters()
    {
        DQFreePrinter();
        DQFreePrinters();
        DQInstallWindowHost(
            DQWindowHostWith([](TDQWindowHost &H) { H.PrintSystem = std::make_shared<CupsPrintBackend>(); }));
    }

    // The host from before the test comes back at its end.
    TFakeWindowHost Host{DQWindowHost()};
};

TEST_P(CupsWithoutLibrary, NoPrintersAndJobsFailNamingTheLibrary)
{
    const QString file = QString::fromLatin1(GetParam());
    CupsPrintBackend cups;
    EXPECT_TRUE(cups.Printers().isEmpty());
    EXPECT_TRUE(cups.DefaultPrinter().isEmpty());
    PrinterCapabilities caps;
    EXPECT_FALSE(cups.Capabilities(QStringLiteral("pdf"), caps));
    const PrinterStatus status = cups.Status(QStringLiteral("pdf"));
    EXPECT_EQ(status.State, PrinterState::Unknown);
    EXPECT_EQ(status.JobCount, 0);
    EXPECT_TRUE(CupsPrintBackend::WaitForJob(QStringLiteral("pdf"), 1, 0).isEmpty());
    EXPECT_TRUE(CupsPrintBackend::LibraryError().contains(file)) << CupsPrintBackend::LibraryError().toStdString();

    PrintJobSettings settings;
    settings.PaperKey = QStringLiteral("iso_a4_210x297mm");
    settings.PaperWidth = 2100;
    settings.PaperHeight = 2970;
    try {
        cups.StartJob(QStringLiteral("pdf"), settings);
        ADD_FAILURE() << "a job without libcups must fail";
    } catch (const EPrintError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("打印机“pdf”不可用：the printing library ")))
            << e.what();
        EXPECT_TRUE(e.Message().contains(file)) << e.what();
    }

    // Printing to a file needs no printer system.
    QTemporaryDir dir;
    settings.FileName = dir.filePath(QStringLiteral("out.pdf"));
    EXPECT_NE(cups.StartJob(QStringLiteral("pdf"), settings), nullptr);

    // The printer list falls back to its built-in entries, as with a
    // scheduler that does not answer.
    EXPECT_EQ(DQPrinters()->Count(), 2);
    try {
        DQPrinter()->BeginDoc();
        ADD_FAILURE() << "printing without libcups must fail";
    } catch (const EPrintError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("没有可用的打印机"))) << e.what();
    }
}

// A file that does not exist, and a library that lacks the functions.
INSTANTIATE_TEST_SUITE_P(Files, CupsWithoutLibrary, ::testing::Values("libdq-no-such-cups.so.2", "libc.so.6"));

TEST(CupsLibraryLoad, TheRealLibraryLoadsAgainAfterAMissingOne)
{
    CupsPrintBackend::SetLibraryFile(QStringLiteral("libdq-no-such-cups.so.2"));
    CupsPrintBackend cups;
    cups.Printers();
    EXPECT_FALSE(CupsPrintBackend::LibraryError().isEmpty());

    CupsPrintBackend::SetLibraryFile(QString::fromLatin1(DefaultCupsFile));
    EXPECT_TRUE(CupsPrintBackend::LibraryError().isEmpty());
    // A port nothing listens on: the library answers without a scheduler.
    cupsSetServer("127.0.0.1:1");
    EXPECT_TRUE(cups.Printers().isEmpty());
    EXPECT_TRUE(CupsPrintBackend::LibraryError().isEmpty()) << CupsPrintBackend::LibraryError().toStdString();
    cupsSetServer(nullptr);
}

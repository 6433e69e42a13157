#pragma once
// A private CUPS scheduler for the integration tests: its own folders under
// a temporary directory, listening on a free loopback port, no browsing,
// no authentication. Queues: "pdf" (PDF to a file), "trays" (trays, duplex
// and colour, PDF to a file), "fixed" (listed papers only, no size of the
// user's own, PDF to a file), "feeds" (a PostScript printer with trays
// Upper, Lower and Manual and a wide A5, PostScript to a file, the job's
// settings written in) and "ipp" (an IPP Everywhere queue set up from
// what the "trays" queue announces over IPP). libcups in this process is
// pointed at it while it runs. Start returns once every queue answers with
// the papers and trays the tests rely on: the scheduler builds the IPP
// queue's driver after lpadmin has returned, so a test must not race it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TestScheduler
{
public:
    TestScheduler() = default;
    ~TestScheduler();

    // False with Error set when the scheduler cannot run here or did not
    // become ready; Unavailable() tells the first (a reason to skip) from
    // the second (a fault).
    bool Start();
    bool Unavailable() const { return FUnavailable; }
    void Stop();

    QString Error() const { return FError; }
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    // Where the file queues write ("pdf.pdf", "trays.pdf", "fixed.pdf";
    // "feeds.pdf" holds PostScript).
    QString OutputFile(const QString &Queue) const;
    // Runs a CUPS command-line tool against this scheduler; its output, or
    // an empty string with ok false.
    QString Run(const QString &Program, const QStringList &Args, bool *Ok = nullptr) const;
    QString Log() const;

private:
    bool Launch(const QString &Cupsd);
    bool AddQueues();
    bool WaitForQueues();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FDaemon;
    int FPort = 0;
    QString FError;
    bool FUnavailable = false;
};

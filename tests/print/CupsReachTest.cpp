// Whether a CUPS scheduler could answer, found without libcups: each way to
// a scheduler alone makes the answer yes; none of them, no.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/print/CupsReach.h"

namespace {

// A loopback port with a listener for the life of the object.
class ReachListener
{
public:
    // The port is left zero in the address, so bind lets the kernel pick a free one and
    // getsockname reads it back. If a step fails, FPort stays 0, which the test asserts against
    // for the listener it needs open.
    ReachListener()
    {
        FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (FFd >= 0 && bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(FFd, 1) == 0 &&
            getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &size) == 0)
            FPort = ntohs(a.sin_port);
    }
    ~ReachListener() { Close(); }
    void Close()
    {
        if (FFd >= 0)
            close(FFd);
        // Close runs twice on a listener closed early, once by hand and once from the destructor.
        // Without the reset the second run could close a descriptor number that had since been
        // given to something else.
        FFd = -1;
    }
    // In host byte order, and still the old number after Close, so a test can name a port that has
    // just stopped listening.
    quint16 Port() const { return FPort; }

private:
    int FFd = -1;
    quint16 FPort = 0;
};

} // namespace

TEST(CupsReach, EachWayToASchedulerAloneMeansItMayAnswer)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("client.conf"));
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString absent = dir.filePath(QStringLiteral("cups.sock"));
    // Two ways for a file to be absent besides a plain missing name: here a parent that is a
    // regular file, below a parent folder that does not exist.
    const QString underAFile = present + QStringLiteral("/socket");
    const QString underNoFolder = dir.filePath(QStringLiteral("avahi-daemon/socket"));

    ReachListener listening;
    ASSERT_NE(listening.Port(), 0);
    // Bound while the first listener still holds its port, so the two numbers differ.
    ReachListener closed;
    const quint16 refused = closed.Port();
    closed.Close();

    struct Case
    {
        const char *Name;
        DQCupsReachProbe Probe;
        bool Answer;
    };
    const QStringList none = {absent, underAFile, underNoFolder};
    // The yes cases put the working entry last, after entries that fail: the present file follows
    // three absent ones and the open port follows the refused one. A probe that gave up at the
    // first failure would not pass.
    const Case cases[] = {
        {"nothing there", {{}, {}, none, {refused}}, false},
        {"no ways at all", {}, false},
        {"CUPS_SERVER", {"printhost:631", {}, none, {}}, true},
        {"IPP_PORT", {{}, "8631", none, {}}, true},
        {"a client configuration", {{}, {}, none + QStringList{present}, {}}, true},
        {"a listening port", {{}, {}, none, {refused, listening.Port()}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DQCupsMayAnswer(c.Probe), c.Answer);
    }
}

// The probe of a process looks where libcups looks: its variables, the
// client configurations, the scheduler's and the discovery daemon's
// sockets, the IPP port.
TEST(CupsReach, TheDefaultProbeTakesTheEnvironment)
{
    const char *names[] = {"CUPS_SERVER", "CUPS_SERVERROOT"};
    // An empty optional means the variable was unset, which is restored differently from one set
    // to an empty value.
    QList<std::optional<QByteArray>> saved;
    for (const char *name : names)
        saved << (qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    qputenv("CUPS_SERVER", "printhost");
    qputenv("CUPS_SERVERROOT", "/nowhere/cups");
    // Taken while the test's values are in place; the environment is put back before the checks,
    // which read only this copy.
    const DQCupsReachProbe probe = DQCupsDefaultProbe();
    for (int i = 0; i < 2; ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
    EXPECT_EQ(probe.ServerVariable, QByteArray("printhost"));
    EXPECT_TRUE(probe.Files.contains(QStringLiteral("/nowhere/cups/client.conf")));
    EXPECT_TRUE(probe.Files.contains(QStringLiteral("/run/cups/cups.sock")));
    EXPECT_TRUE(probe.Files.contains(QStringLiteral("/run/avahi-daemon/socket")));
    EXPECT_EQ(probe.Ports, QList<quint16>{631});
    // The server variable alone makes this yes, whatever files or listeners the machine has.
    EXPECT_TRUE(DQCupsMayAnswer(probe));
}

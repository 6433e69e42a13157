/*
 * Looks for signs of a CUPS scheduler with plain environment, file and socket checks.
 * DQCupsDefaultProbe gathers the places to look, and DQCupsMayAnswer goes through them from
 * cheapest to slowest, stopping at the first hit. Doubtful results count as a hit, so false means
 * that each check came back negative.
 */
#include "platform/print/CupsReach.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when something accepts on the address, or neither accepts nor
// refuses within a tenth of a second.
bool LoopbackPortAnswers(const sockaddr *Address, socklen_t Length)
{
    const int fd = socket(Address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;  // no such address family here
    // Stays true if poll times out or fails; only a definite error clears it.
    bool answers = true;
    if (connect(fd, Address, Length) != 0) {
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 100) == 1) {
                int error = 0;
                socklen_t size = sizeof error;
                // POLLOUT also fires for a failed connect, so SO_ERROR tells the outcome: 0 is
                // connected, ECONNREFUSED is not.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                answers = error == 0;
            }
        } else {
            answers = false;  // refused, or no loopback of this family
        }
    }
    close(fd);
    return answers;
}

bool PortAnswers(quint16 Port)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(Port);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (LoopbackPortAnswers(reinterpret_cast<const sockaddr *>(&v4), sizeof v4))
        return true;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(Port);
    v6.sin6_addr = in6addr_loopback;
    return LoopbackPortAnswers(reinterpret_cast<const sockaddr *>(&v6), sizeof v6);
}

} // namespace

DQCupsReachProbe DQCupsDefaultProbe()
{
    DQCupsReachProbe probe;
    probe.ServerVariable = qgetenv("CUPS_SERVER");
    probe.PortVariable = qgetenv("IPP_PORT");
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    // CUPS_SERVERROOT replaces /etc/cups rather than adding to it; unset and empty are treated
    // alike.
    probe.Files << (root.isEmpty() ? QStringLiteral("/etc/cups") : QFile::decodeName(root)) + QStringLiteral("/client.conf");
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        probe.Files << QFile::decodeName(home) + QStringLiteral("/.cups/client.conf");
    probe.Files << QStringLiteral("/run/cups/cups.sock") << QStringLiteral("/var/run/cups/cups.sock")
                << QStringLiteral("/run/avahi-daemon/socket") << QStringLiteral("/var/run/avahi-daemon/socket");
    probe.Ports << 631;
    return probe;
}

bool DQCupsMayAnswer(const DQCupsReachProbe &Probe)
{
    if (!Probe.ServerVariable.isEmpty() || !Probe.PortVariable.isEmpty())
        return true;
    for (const QString &file : Probe.Files) {
        // lstat does not follow links, so a dangling symlink counts as present. EACCES also gives
        // true; only ENOENT and ENOTDIR move on to the next file.
        struct stat st;
        // Present, or not known to be absent (no permission to look).
        if (lstat(QFile::encodeName(file).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
            return true;
    }
    for (quint16 port : Probe.Ports)
        if (PortAnswers(port))
            return true;
    return false;
}

#pragma once
// Whether any CUPS scheduler or printer discovery could answer a request of
// this process, found without loading libcups: libcups brings the TLS,
// Kerberos and service-discovery libraries with it, and loading them only
// to hear that there are no printers costs a tool that never prints (dqtool
// eval, build, dump) a third of its start-up. Where nothing could answer,
// libcups itself would find no destinations; where anything might, it is
// asked as before.
#include <QByteArray>
#include <QList>
#include <QStringList>

struct DQCupsReachProbe
{
    // CUPS_SERVER and IPP_PORT: a scheduler named or a port chosen.
    QByteArray ServerVariable;
    QByteArray PortVariable;
    // Files whose presence means a scheduler may answer: the client
    // configurations naming one, the scheduler's local socket, the socket
    // of the service-discovery daemon that finds network printers.
    QStringList Files;
    // Loopback ports where a scheduler may listen.
    QList<quint16> Ports;
};

// The probe of this process: its environment, the standard files and
// sockets, the IPP port 631.
DQCupsReachProbe DQCupsDefaultProbe();

// False only when none of the probe's ways to a scheduler is there: no
// variable set, no file present, nothing accepting on the ports (127.0.0.1
// and ::1). A port that neither accepts nor refuses at once counts as there.
bool DQCupsMayAnswer(const DQCupsReachProbe &Probe);

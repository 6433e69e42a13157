/*
 * Brings up a private cupsd, fills it with test queues and reports when they can be used. Start
 * checks the installed tools, makes the folder FDir, and calls Launch up to three times, each with
 * a fresh port in FPort. AddQueues then drives lpadmin through Run, and WaitForQueues polls the
 * queues over IPP through libcups, which must already point at the new server. Steps that fail
 * leave their reason in FError, while FUnavailable sorts a skip from a fault. Stop ends the daemon
 * before it removes the folder the daemon writes to.
 */
#include "tests/print/TestScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Common start of the "pdf", "trays" and "fixed" descriptions, to which Launch appends further
// pieces. Each piece must end in a line break, or the next keyword would join its last line. The
// cupsFilter2 line passes PDF on with no printer filter ("-"), so those queues put out PDF. Sizes
// are in points of 1/72 inch: A4 is 210 mm / 25.4 * 72, about 595.
const char *const PpdHeader = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "DQTEST.PPD"
*Manufacturer: "Dovetail"
*Product: "(Test)"
*ModelName: "Dovetail Test"
*ShortNickName: "Dovetail Test"
*NickName: "Dovetail Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea Letter/US Letter: "12 12 600 780"
*ImageableArea A5/A5: "12 12 408 583"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A5/A5: "420 595"
*DefaultResolution: 600dpi
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

// Papers of the user's own size (the "fixed" queue takes none).
const char *const PpdCustom = R"PPD(*VariablePaperSize: True
*MaxMediaWidth: "1224"
*MaxMediaHeight: "1584"
*HWMargins: 12 12 12 12
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 72 1224
*ParamCustomPageSize Height: 2 points 72 1584
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 3
)PPD";

// Completes "pdf" and "fixed" as monochrome printers. PpdHeader leaves colour open, so a
// description built on it takes either this piece or PpdTrays.
const char *const PpdPlain = "*ColorDevice: False\n*DefaultColorSpace: Gray\n";

// WaitForQueues waits for "tray-2" on both "trays" and "ipp", and that value comes from the Tray2
// choice here. Renaming or dropping the choice would make Start run into its timeout.
const char *const PpdTrays = R"PPD(*ColorDevice: True
*DefaultColorSpace: RGB
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Auto
*InputSlot Auto/Automatic: ""
*InputSlot Tray1/Tray 1: ""
*InputSlot Tray2/Tray 2: ""
*InputSlot Manual/Manual Feed: ""
*CloseUI: *InputSlot
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 30 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*Duplex DuplexTumble/Short Edge: ""
*CloseUI: *Duplex
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 40 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel Gray/Grayscale: ""
*ColorModel RGB/Color: ""
*CloseUI: *ColorModel
)PPD";

// A PostScript printer whose filters write the job's settings into the
// output ("%%BeginFeature: *InputSlot Lower"): trays Upper, Lower and
// Manual, duplex, and A5 a point wider than the nominal size, as the
// PDF printer of the distribution describes it.
const char *const PpdFeeds = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "DQFEEDS.PPD"
*Manufacturer: "Dovetail"
*Product: "(Feeds)"
*ModelName: "Dovetail Feeds"
*ShortNickName: "Dovetail Feeds"
*NickName: "Dovetail Feeds"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*ColorDevice: False
*DefaultColorSpace: Gray
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[421 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[421 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea Letter/US Letter: "12 12 600 780"
*ImageableArea A5/A5: "12 12 409 583"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A5/A5: "421 595"
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Upper
*InputSlot Upper/Upper Tray: "<</MediaPosition 0>>setpagedevice"
*InputSlot Lower/Lower Tray: "<</MediaPosition 1>>setpagedevice"
*InputSlot Manual/Manual Feed: "<</ManualFeed true>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 30 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*DefaultResolution: 600dpi
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

// How long the scheduler may take to get ready, however loaded the machine.
constexpr qint64 ReadyTimeoutMs = 120000;

// The queue's values of a printer attribute, empty when it has none (yet).
QStringList QueueValues(const QString &queue, const char *attribute)
{
    // Needs cupsSetServer to have been called, since the request goes to the default server of
    // libcups.
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // Only the path selects the queue; the host in this URI does not decide where the request is
    // sent. For "trays" it ends in /printers/trays.
    const QByteArray uri = "ipp://localhost/printers/" + queue.toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, attribute);
    QStringList values;
    // cupsDoRequest frees the request whether or not it succeeds, so only the response is deleted
    // here. No response, or one without the attribute, gives an empty list, which the caller takes
    // as "not yet".
    if (ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
        // IPP_TAG_ZERO accepts the attribute whatever its value type. Values that are not strings
        // come back null and are passed over.
        if (ipp_attribute_t *attr = ippFindAttribute(response, attribute, IPP_TAG_ZERO))
            for (int i = 0; i < ippGetCount(attr); ++i)
                if (const char *v = ippGetString(attr, i, nullptr))
                    values << QString::fromUtf8(v);
        // The strings belong to the response, so it may go only after they have been converted to
        // QString.
        ippDelete(response);
    }
    return values;
}

// Finds a port by letting the kernel choose one and closing the socket again; 0 means failure. The
// port is not reserved after the return, so the caller must be ready to lose it.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to pick an unused port, which getsockname then reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    // The port arrives in network byte order. Without ntohs, port 8080 (0x1F90) would read as
    // 36895 (0x901F) on a little-endian machine.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Tells whether something listens on the loopback port by connecting and closing at once, without
// sending a byte. It cannot tell who is listening.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Replaces what the file held, so a repeated Launch can write its new port over the old
// configuration. The folder must exist; a short write counts as failure.
bool WriteFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Looks in PATH first, then in the system folders, because /usr/sbin, where cupsd usually lives,
// is often not in an ordinary user's PATH. Empty when the program is in neither.
QString Executable(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

} // namespace

// Keeps cupsd from outliving a test that returns early or whose Start failed halfway.
TestScheduler::~TestScheduler()
{
    Stop();
}

// Empty before Start has made the folder and again after Stop. The suffix is fixed, so "feeds"
// gives out/feeds.pdf as well.
QString TestScheduler::OutputFile(const QString &Queue) const
{
    return FDir ? FDir->filePath(QStringLiteral("out/%1.pdf").arg(Queue)) : QString();
}

// The last 4000 bytes of the error log, enough for a failure message. The cut is made in bytes, so
// a multibyte character at the start may come out damaged. Empty without a folder or a log.
QString TestScheduler::Log() const
{
    QFile f(FDir ? FDir->filePath(QStringLiteral("log/error_log")) : QString());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
}

// Output and error text come back merged, also when the tool fails: AddQueues puts them into its
// message. Success must therefore be read from Ok, not from whether the text is empty.
QString TestScheduler::Run(const QString &Program, const QStringList &Args, bool *Ok) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The command-line tools take their server from this variable; without it they would talk to
    // the machine's own scheduler. LC_ALL=C below keeps their messages untranslated.
    env.insert(QStringLiteral("CUPS_SERVER"), Server());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Executable(Program), Args);
    const bool done = p.waitForFinished(60000);
    // The exit code means something only after a normal exit, so a crash or a timeout is ruled out
    // first.
    const bool ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done)
        p.kill();
    if (Ok)
        *Ok = ok;
    return QString::fromUtf8(p.readAll());
}

bool TestScheduler::Start()
{
    // Starts from "cannot run here", so the early returns below count as a reason to skip without
    // setting the flag themselves.
    FUnavailable = true;
    const QString cupsd = Executable(QStringLiteral("cupsd"));
    if (cupsd.isEmpty() || Executable(QStringLiteral("lpadmin")).isEmpty()) {
        FError = QStringLiteral("cupsd or lpadmin is not installed (scripts/setup.sh installs them)");
        return false;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/filter/pdftopdf"))) {
        FError = QStringLiteral("the pdftopdf filter (cups-filters) is not installed");
        return false;
    }
    // The "ipp" queue prints to "trays" through this backend.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/ipp"))) {
        FError = QStringLiteral("the ipp backend of CUPS is not installed");
        return false;
    }
    FDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dqcups-XXXXXX"));
    if (!FDir->isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = FDir->path();
    // Filters run as another user when we are root: they must reach in.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    // Launch writes into etc and ppd without creating them, and its configuration names most of
    // the others, so these folders must exist before the first attempt.
    for (const char *sub : {"etc", "spool", "tmp", "cache", "state", "log", "out", "ppd"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + u'/' + QString::fromLatin1(sub), QFile::permissions(root));
    }
    // The PostScript filters write their temporary files there, as the
    // filters' user when we are root.
    ::chmod(QFile::encodeName(root + QStringLiteral("/tmp")).constData(), 01777);
    // Another process may take the port between our probe and cupsd's
    // bind: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Launch(cupsd))
            break;
        // Gives up after the third attempt, when no port was found, or when Launch cleared
        // FUnavailable: a cupsd that never listened has already used up the full timeout.
        if (attempt == 2 || FPort == 0 || !FUnavailable)
            return false;
    }
    // From here on the scheduler runs: what goes wrong is a fault.
    FUnavailable = false;
    const QByteArray server = Server().toUtf8();
    // QueueValues depends on this, so it must come before WaitForQueues. The tools started by Run
    // get the address from their environment instead.
    cupsSetServer(server.constData());
    // After a failure here the daemon keeps running and its folder stays, so Log() still works
    // until Stop.
    return AddQueues() && WaitForQueues();
}

// One attempt: picks a port, writes all configuration and descriptions anew, starts cupsd and
// returns true once the port accepts connections. FDir and its subfolders must exist.
bool TestScheduler::Launch(const QString &cupsd)
{
    const QString root = FDir->path();
    FPort = FreePort();
    if (FPort == 0) {
        FError = QStringLiteral("no free loopback port");
        return false;
    }

    // SystemGroup must name an existing group, so the process's own is used, with "root" where the
    // group has no entry.
    QByteArray groupName = "root";
    if (const struct group *g = ::getgrgid(::getgid()))
        groupName = g->gr_name;
    // No location or policy asks for a login, which lets lpadmin run without a password prompt.
    // The Listen address limits this to the local machine.
    const QByteArray conf = "Listen 127.0.0.1:" + QByteArray::number(FPort) + "\n"
                            "Browsing No\nBrowseLocalProtocols none\nWebInterface No\nLogLevel warn\n"
                            "DefaultAuthType None\nMaxJobs 100\nPreserveJobHistory Yes\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const QByteArray r = root.toUtf8();
    const QByteArray files = "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r + "/tmp\n"
                             "CacheDir " + r + "/cache\nStateDir " + r + "/state\n"
                             "AccessLog " + r + "/log/access_log\nErrorLog " + r + "/log/error_log\n"
                             "PageLog " + r + "/log/page_log\nPrintcap " + r + "/printcap\n"
                             "FileDevice Yes\nFatalErrors none\nSystemGroup " + groupName + "\n";
    if (!WriteFile(root + QStringLiteral("/etc/cupsd.conf"), conf)
        || !WriteFile(root + QStringLiteral("/etc/cups-files.conf"), files)
        || !WriteFile(root + QStringLiteral("/ppd/pdf.ppd"), QByteArray(PpdHeader) + PpdCustom + PpdPlain)
        || !WriteFile(root + QStringLiteral("/ppd/trays.ppd"), QByteArray(PpdHeader) + PpdCustom + PpdTrays)
        || !WriteFile(root + QStringLiteral("/ppd/fixed.ppd"), QByteArray(PpdHeader) + PpdPlain)
        || !WriteFile(root + QStringLiteral("/ppd/feeds.ppd"), QByteArray(PpdFeeds))) {
        FError = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }

    FDaemon = std::make_unique<QProcess>();
    FDaemon->setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so FDaemon holds the scheduler itself and not a
    // parent that has forked and left.
    FDaemon->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/etc/cupsd.conf"),
                           QStringLiteral("-s"), root + QStringLiteral("/etc/cups-files.conf")});
    if (!FDaemon->waitForStarted(60000)) {
        FError = QStringLiteral("cupsd did not start: %1").arg(FDaemon->errorString());
        return false;
    }
    // Bounded for a machine under load: a cupsd that runs but never
    // listens is a fault, one that ends on its own cannot run here.
    QElapsedTimer timer;
    timer.start();
    while (!Accepts(FPort)) {
        const bool ended = FDaemon->state() != QProcess::Running;
        if (ended || timer.elapsed() > ReadyTimeoutMs) {
            // A timeout while the process still counts as running clears the flag, which makes it
            // a fault and ends the retries in Start.
            FUnavailable = ended;
            // Built before the process object is dropped, since its unread output goes with it.
            FError = QStringLiteral("cupsd %1: %2 %3")
                         .arg(ended ? QStringLiteral("ended before listening") : QStringLiteral("is not listening"),
                              QString::fromUtf8(FDaemon->readAll()), Log());
            FDaemon->kill();
            FDaemon->waitForFinished(5000);
            // An empty FDaemon tells Stop that there is nothing to end.
            FDaemon.reset();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

bool TestScheduler::AddQueues()
{
    const QString root = FDir->path();
    // Order matters: "ipp" is set up by asking "trays", and a default queue must exist before -d
    // names it. The -E must follow -p, where it enables the queue; ahead of it, it would ask for
    // encryption.
    const QList<QStringList> steps = {
        {"-p", "pdf", "-E", "-v", "file://" + OutputFile("pdf"), "-P", root + "/ppd/pdf.ppd", "-D", "PDF file"},
        {"-p", "trays", "-E", "-v", "file://" + OutputFile("trays"), "-P", root + "/ppd/trays.ppd", "-D", "Trays",
         "-L", "二楼收发室"},
        {"-p", "fixed", "-E", "-v", "file://" + OutputFile("fixed"), "-P", root + "/ppd/fixed.ppd", "-D", "Fixed papers"},
        {"-p", "feeds", "-E", "-v", "file://" + OutputFile("feeds"), "-P", root + "/ppd/feeds.ppd", "-D", "Feeds"},
        {"-p", "ipp", "-E", "-v", QStringLiteral("ipp://%1/printers/trays").arg(Server()), "-m", "everywhere"},
        {"-d", "trays"},
    };
    for (const QStringList &args : steps) {
        bool ok = false;
        const QString out = Run(QStringLiteral("lpadmin"), args, &ok);
        if (!ok) {
            FError = QStringLiteral("lpadmin %1 failed: %2 %3").arg(args.join(u' '), out, Log());
            return false;
        }
    }
    return true;
}

// Returns once every value listed below has been announced. Needs AddQueues to have succeeded, as
// a missing queue would only use up the timeout.
bool TestScheduler::WaitForQueues()
{
    // The IPP queue starts as a bare remote printer; its papers and trays
    // appear once the scheduler has asked the "trays" queue for them.
    struct Wanted
    {
        const char *Queue;
        const char *Attribute;
        // One value stands for the whole attribute: once it is there, the queue's list is taken as
        // loaded.
        const char *Value;
    };
    // The values are the names IPP uses, not those of the descriptions: A4 is "iso_a4_210x297mm",
    // Lower of "feeds" is "bottom" and Tray2 is "tray-2".
    const Wanted wanted[] = {
        {"pdf", "media-supported", "iso_a4_210x297mm"},   {"trays", "media-supported", "iso_a4_210x297mm"},
        {"fixed", "media-supported", "iso_a4_210x297mm"},  {"feeds", "media-source-supported", "bottom"},
        {"trays", "media-source-supported", "tray-2"},    {"ipp", "media-supported", "iso_a4_210x297mm"},
        {"ipp", "media-source-supported", "tray-2"},
    };
    // One clock for all entries: if the first takes 100 s, the others share the remaining 20 s.
    QElapsedTimer timer;
    timer.start();
    for (const Wanted &w : wanted) {
        const QString queue = QString::fromLatin1(w.Queue);
        // A failed request gives an empty list, so it is simply tried again.
        while (!QueueValues(queue, w.Attribute).contains(QString::fromLatin1(w.Value))) {
            if (timer.elapsed() > ReadyTimeoutMs) {
                // The log goes in last, so a "%1" inside it is not taken for a placeholder. %4
                // becomes 120000 / 1000 = 120.
                FError = QStringLiteral("the queue \"%1\" offers no %2 \"%3\" after %4 s: %5")
                             .arg(queue, QString::fromLatin1(w.Attribute), QString::fromLatin1(w.Value))
                             .arg(ReadyTimeoutMs / 1000)
                             .arg(Log());
                return false;
            }
            QThread::msleep(20);
        }
    }
    return true;
}

// May be called repeatedly or without a successful Start. The output files vanish with the folder,
// so a test must read them first.
void TestScheduler::Stop()
{
    if (FDaemon) {
        // A polite end first, giving cupsd up to 10 s to finish its own children and files; only
        // then is it killed.
        FDaemon->terminate();
        if (!FDaemon->waitForFinished(10000)) {
            FDaemon->kill();
            FDaemon->waitForFinished(5000);
        }
        FDaemon.reset();
        // Puts libcups back to its default server, so later calls do not go to a port nobody
        // serves.
        cupsSetServer(nullptr);
    }
    // Only after the daemon has ended, as it keeps its logs and spool in there.
    FDir.reset();
}

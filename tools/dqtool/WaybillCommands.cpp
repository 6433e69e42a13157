/*
 * Runs the waybill print action from command-line arguments and sends the filled page to a file
 * instead of a preview window. Parse turns the arguments into a TOptions or throws. DQToolWaybill
 * then opens the database, picks a template, fills a request from the node and hands it to
 * RunWaybillPrint. The page comes back through the TFileOutput passed along, whose ShowWaybill
 * writes it and records the path for the closing message. Failures travel as exceptions to one
 * handler that prints the error and returns 1.
 */
#include "tools/dqtool/WaybillCommands.h"

#include <QDir>
#include <QFileInfo>
#include <map>

#include "app/AppDatabase.h"
#include "app/WaybillPrint.h"
#include "app/WaybillRender.h"
#include "platform/core/Exception.h"
#include "platform/core/Resources.h"
#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"

namespace {

const char *const WaybillUsage =
    "waybill --db Tavrix.db --password P --template NODE_ID [--sender NAME] [--recipient NAME]\n"
    "        [--field N=TEXT]... [--dqf TEMPLATE.dqf] (--png DIR | --pdf FILE | --out FILE.dqp)";

struct TOptions
{
    // Keyed by option name without the dashes. A repeated option keeps its last value.
    std::map<QString, QString> Values;
    // A list, not a map, because --field may be repeated; the order given decides which text wins
    // for the same number.
    std::vector<std::pair<int, QString>> Fields; // field number, text
};

// Throws EConvertError on the first bad argument, so a returned TOptions has the required options
// and exactly one output.
TOptions Parse(const QStringList &args)
{
    static const QStringList known = {QStringLiteral("db"),        QStringLiteral("password"),
                                      QStringLiteral("template"),  QStringLiteral("sender"),
                                      QStringLiteral("recipient"), QStringLiteral("field"),
                                      QStringLiteral("dqf"),       QStringLiteral("png"),
                                      QStringLiteral("pdf"),       QStringLiteral("out")};
    TOptions o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!arg.startsWith(QStringLiteral("--")) || !known.contains(arg.mid(2)))
            throw EConvertError(QStringLiteral("unknown argument \"%1\"; usage: %2").arg(arg, QLatin1String(WaybillUsage)));
        if (i + 1 >= args.size())
            throw EConvertError(QStringLiteral("%1 needs a value").arg(arg));
        const QString name = arg.mid(2);
        // The next argument is taken as the value even if it starts with dashes, so a field text
        // or password may do so.
        const QString value = args[++i];
        if (name == QLatin1String("field")) {
            // Splits at the first equals sign only: "3=a=b" gives field 3 and text "a=b", and "3="
            // gives an empty text. With "=x" the position is 0, ok stays false and the value is
            // rejected.
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            bool ok = false;
            const int n = eq > 0 ? value.left(eq).toInt(&ok) : 0;
            if (!ok || std::find(AppFieldNumbers.begin(), AppFieldNumbers.end(), n) == AppFieldNumbers.end())
                throw EConvertError(
                    QStringLiteral("--field needs N=TEXT with N one of 1-6, 9-14, not \"%1\"").arg(value));
            o.Fields.emplace_back(n, value.mid(eq + 1));
        } else {
            o.Values[name] = value;
        }
    }
    // Only presence is checked here; an empty value passes.
    for (const char *required : {"db", "password", "template"})
        if (!o.Values.count(QLatin1String(required)))
            throw EConvertError(QStringLiteral("--%1 is required; usage: %2").arg(QLatin1String(required), QLatin1String(WaybillUsage)));
    // Each count is 0 or 1, so the sum is the number of different outputs asked for: --png with
    // --pdf gives 2 and is refused, none gives 0.
    const int outputs = int(o.Values.count(QStringLiteral("png")) + o.Values.count(QStringLiteral("pdf")) +
                            o.Values.count(QStringLiteral("out")));
    if (outputs != 1)
        throw EConvertError(QStringLiteral("give one of --png DIR, --pdf FILE, --out FILE.dqp"));
    return o;
}

// Where the filled waybill goes instead of the preview window.
class TFileOutput : public IWaybillPreview
{
public:
    TFileOutput(const TOptions &o, QTextStream &err) : FOptions(o), FErr(err) {}
    void Notice(const QString &message) override { FErr << "note: " << message << "\n"; }
    void ShowWaybill(TDQReport &report) override
    {
        const auto &v = FOptions.Values;
        if (v.count(QStringLiteral("png"))) {
            const QString dir = v.at(QStringLiteral("png"));
            // mkpath also creates missing parent folders and succeeds when the folder already
            // exists.
            if (!QDir().mkpath(dir))
                throw EFCreateError(QStringLiteral("Cannot create the folder \"%1\"").arg(dir));
            Written = QDir(dir).filePath(QStringLiteral("waybill-1.png"));
            const QImage page = RenderWaybillPage(report);
            if (!page.save(Written, "PNG"))
                throw EFCreateError(QStringLiteral("Cannot write \"%1\"").arg(Written));
        } else if (v.count(QStringLiteral("pdf"))) {
            Written = v.at(QStringLiteral("pdf"));
            SaveWaybillPdf(report, Written);
        } else {
            Written = v.at(QStringLiteral("out"));
            // The prepared page has to be built before SavePreparedReport, which stores the
            // prepared form.
            BuildWaybillPreparedPage(report);
            report.SavePreparedReport(Written);
        }
    }
    // Set by ShowWaybill, read by DQToolWaybill once the print has succeeded.
    QString Written;

private:
    // Held by reference: the options and the stream must outlive this object.
    const TOptions &FOptions;
    QTextStream &FErr;
};

} // namespace

int DQToolWaybill(const QStringList &args, QTextStream &out, QTextStream &err)
{
    try {
        const TOptions o = Parse(args);
        bool ok = false;
        const int64_t node = o.Values.at(QStringLiteral("template")).toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("--template needs a node id, not \"%1\"").arg(o.Values.at(QStringLiteral("template"))));

        const QFileInfo dbFile(o.Values.at(QStringLiteral("db")));
        TDBConnection conn;
        conn.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + dbFile.absoluteFilePath()
                      << QStringLiteral("Password=") + o.Values.at(QStringLiteral("password"));
        // A damaged file can raise the same exception as a wrong password, so the header is
        // checked to tell the two apart. Other errors go on to the outer handler.
        try {
            conn.Open();
        } catch (const EDBWrongPassword &) {
            if (DatabaseHeaderDamaged(dbFile.filePath()))
                throw EDatabaseError(QStringLiteral("数据库文件已损坏 (%1)").arg(dbFile.filePath()));
            throw EDatabaseError(QStringLiteral("密码错误 (%1)").arg(dbFile.filePath()));
        }
        const TAppDatabase db(conn, dbFile.absolutePath());

        // The template the program would use in that folder, else ours.
        QString dqf = o.Values.count(QStringLiteral("dqf")) ? o.Values.at(QStringLiteral("dqf"))
                                                            : WaybillTemplateFile(dbFile.absolutePath());
        // Only the folder's template has a fallback; a file named with --dqf is kept even if it
        // does not exist.
        if (!o.Values.count(QStringLiteral("dqf")) && !QFileInfo::exists(dqf))
            dqf = QDir(DQResourceDir()).filePath(QStringLiteral("waybill/Frwobelidan.dqf"));

        auto value = [&o](const char *name) {
            const auto it = o.Values.find(QLatin1String(name));
            return it == o.Values.end() ? QString() : it->second;
        };
        TWaybillRequest request = WaybillRequestFromDatabase(db, node, value("sender"), value("recipient"));
        // Runs after the database has filled the request, so --field texts override it. Every memo
        // mapped to field n gets the text; memos count from 1.
        for (const auto &[n, text] : o.Fields)
            for (int k = 1; k <= 12; ++k)
                if (FieldOfMemo[size_t(k)] == n)
                    request.Memos[size_t(k)].Text = text;

        // The report unit's start-up (dqtool's own start did it already;
        // a caller in another process's main may not have).
        DQInitReportUnit();
        TDQReport report;
        TFileOutput output(o, err);
        const TAppResult result = RunWaybillPrint(report, dqf, request, output);
        // Turns a failed result into an exception, so it is reported like the others and no
        // success line is printed.
        if (!result.Ok)
            throw Exception(result.Message);
        out << "waybill written to " << output.Written << "\n";
        out.flush();
        return 0;
    } catch (const Exception &e) {
        err << "ERROR: " << e.Message() << "\n";
        err.flush();
        return 1;
    }
}

/*
 * Opens the object inspector on objects of one template page, types property values into it and
 * lists the rows that result. The options are parsed, the template loaded and the names resolved
 * to objects before the form is created. The form then gets the objects, the values go in through
 * its inspector rows, and saving, listing, grabbing and the interactive session follow in that
 * order. Failures leave the command as exceptions, so a step that fails keeps the later ones from
 * running.
 */
#include "tools/dqtool/InspectCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QTabBar>

#include "platform/core/Exception.h"
#include "platform/core/NameCompare.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/ResourceManager.h"
#include "tools/dqtool/DialogCommands.h"
#include "tools/dqtool/EngineCommands.h"

namespace {

// The parsed command line. An empty File, Save or Grab means that it was not given, and an empty
// Select stands for the page itself.
struct TInspectOptions
{
    QString File;
    int Page = 1;
    QStringList Select;
    bool Localized = false;
    bool Events = false;
    // Path and value pairs in command-line order, which is the order they are applied in; for the
    // same path the last one is typed last.
    QList<QPair<QString, QString>> Sets;
    QString Save;
    QString Grab;
    bool Interactive = false;
};

// Accepts the options and the template name in any order and throws at the first bad argument. A
// repeated option with a value replaces the earlier one, except --set, which collects.
TInspectOptions ParseInspectOptions(const QStringList &args)
{
    TInspectOptions o;
    // Returns the argument after an option and moves the caller's index onto it, so the loop does
    // not read the value again as an option or a file name. A value that itself begins with -- is
    // taken as it stands.
    auto value = [&](int &i) {
        if (i + 1 >= args.size())
            throw Exception(QStringLiteral("%1 needs a value").arg(args[i]));
        return args[++i];
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QStringLiteral("--page")) {
            bool ok = false;
            o.Page = value(i).toInt(&ok);
            if (!ok || o.Page < 1)
                throw Exception(QStringLiteral("--page needs a page number from 1"));
        } else if (a == QStringLiteral("--select")) {
            // Empty parts are dropped, so "A,,B" selects A and B. Spaces around a name are trimmed
            // later, at the lookup.
            o.Select = value(i).split(u',', Qt::SkipEmptyParts);
        } else if (a == QStringLiteral("--set")) {
            const QString set = value(i);
            const qsizetype eq = set.indexOf(u'=');
            // The first = separates path and value, so "Text=a=b" sets Text to "a=b". A missing =
            // (index -1) and an empty path (index 0) are refused, while "Text=" passes with an
            // empty value.
            if (eq <= 0)
                throw Exception(QStringLiteral("--set needs PATH=VALUE, not \"%1\"").arg(set));
            o.Sets.append({set.left(eq), set.mid(eq + 1)});
        } else if (a == QStringLiteral("--save")) {
            o.Save = value(i);
        } else if (a == QStringLiteral("--grab")) {
            o.Grab = value(i);
        } else if (a == QStringLiteral("--localized")) {
            o.Localized = true;
        } else if (a == QStringLiteral("--events")) {
            o.Events = true;
        } else if (a == QStringLiteral("--interactive")) {
            o.Interactive = true;
        } else if (a.startsWith(QStringLiteral("--"))) {
            throw Exception(QStringLiteral("unknown option %1").arg(a));
        } else if (o.File.isEmpty()) {
            o.File = a;
        } else {
            throw Exception(QStringLiteral("one template only"));
        }
    }
    if (o.File.isEmpty())
        throw Exception(QStringLiteral("usage: inspect TEMPLATE [--page N] [--select A,B] [--localized] [--events] "
                                       "[--set PATH=VALUE]... [--save OUT.dqf] [--grab OUT.png] [--interactive]"));
    return o;
}

// The object a name stands for: one on the page, the page, or the report.
TObject *FindInspected(TDQReport &report, TDQCustomPage *page, const QString &name)
{
    // The order settles equal names: an object on the page comes before the page, and the page
    // before the report. An object called Report therefore hides the report itself.
    if (TDQView *v = page->FindObject(name))
        return v;
    if (DQCmp(name, page->Name()))
        return page;
    if (DQCmp(name, u"Report") || DQCmp(name, report.Name()))
        return &report;
    throw Exception(QStringLiteral("no object \"%1\" on page %2").arg(name, page->Name()));
}

// Gives the name that goes with the class name in the form. The two base classes each have their
// own Name, so both are tried; a component without a name is shown as "Report", and an object of
// neither kind gets an empty string.
QString NameOf(TObject *o)
{
    if (auto *p = dynamic_cast<TDQPersistent *>(o))
        return p->Name();
    if (auto *c = dynamic_cast<TComponent *>(o))
        return c->Name().isEmpty() ? QStringLiteral("Report") : c->Name();
    return QString();
}

// Expands the font and the frame lines, so their nested rows show.
void ExpandNestedRows(TDQInspectorCore &insp)
{
    // RowCount is asked again on each pass because expanding a row adds rows. The Parent test
    // passes over those, so only top-level rows are opened.
    for (int row = 0; row < insp.RowCount(); ++row) {
        TDQPropsPageItem *item = insp.ItemByRow(row);
        if (item->Parent() || !item->CanExpand())
            continue;
        const QString &c = item->Caption();
        // Compares Caption, not the VirtualCaption that ListRows prints when localized names are
        // on.
        if (c == QStringLiteral("Font") || c.endsWith(QStringLiteral("Frame")))
            item->Expand();
    }
}

void ListRows(TDQInspectorCore &insp, QTextStream &out)
{
    for (int row = 0; row < insp.RowCount(); ++row) {
        TDQPropsPageItem *item = insp.ItemByRow(row);
        const QString name = DQLocalizedPropertyNames ? item->VirtualCaption() : item->Caption();
        // Indents by two spaces a level, so a row at level 2 starts after four.
        out << QString(item->Level() * 2, u' ') << name << " = " << item->GetDisplayValue() << "\n";
    }
}

} // namespace

int DQToolInspect(const QStringList &Args, QTextStream &out)
{
    const TInspectOptions o = ParseInspectOptions(Args);
    TDQReport report;
    TDQCustomPage *page = DQToolLoadTemplatePage(report, o.File, o.Page);

    std::vector<TObject *> objects;
    for (const QString &name : o.Select)
        objects.push_back(FindInspected(report, page, name.trimmed()));
    if (objects.empty())
        objects.push_back(page);

    // This switch is shared state that ListRows reads too. It is set before the form exists, so
    // the form is created and filled under the chosen setting.
    DQLocalizedPropertyNames = o.Localized;
    TDQInspForm form;
    form.SetCurReport(&report);
    // Supplies the form's object list, the page first and then its objects, each as name, space
    // and class name. The captured page pointer stays usable because report is declared before
    // form and is therefore destroyed after it.
    form.OnGetObjects = [page](QStringList &lines) {
        lines << page->Name() + u' ' + page->ClassName();
        for (TDQView *v : page->Objects())
            lines << v->Name() + u' ' + v->ClassName();
    };
    form.Localize();
    form.Tabs()->setCurrentIndex(o.Events ? 1 : 0);
    form.BeginUpdate();
    form.AddObjects(objects);
    form.EndUpdate();
    // Several objects have no single class and name to show, so this is done for exactly one.
    if (objects.size() == 1)
        form.SetCurrentObject(objects[0]->ClassName(), NameOf(objects[0]));

    TDQInspectorCore &insp = *form.Inspector();
    // Each value is typed into its row and committed, as a person would;
    // the first refused value ends the command before anything is saved.
    for (const auto &[path, value] : o.Sets)
        insp.SetRowText(path, value);
    // Saved before the window is shown, so edits made later in an interactive session are not in
    // this file.
    if (!o.Save.isEmpty())
        report.SaveToFile(o.Save);

    ExpandNestedRows(insp);
    // An empty grid has no row 0, so the current row becomes -1 there.
    insp.SetCurrentRow(insp.RowCount() > 0 ? 0 : -1);
    form.UpdateHintPanel();
    ListRows(insp, out);
    out.flush();

    if (!o.Grab.isEmpty()) {
        // Tall enough for every row, so the picture shows them all.
        const int chrome = form.height() - form.Grid()->viewport()->height();
        // With 200 pixels outside the viewport and 30 rows of 18 pixels, the height is 200 + 540 +
        // 4 = 744. The limit of 2000 bounds the picture when there are very many rows.
        form.resize(320, std::min(2000, chrome + insp.RowCount() * form.Grid()->RowHeight() + 4));
        form.SetSplitterPos(150);
        form.show();
        // Handles the events queued by show(), so the layout has settled before the picture is
        // taken. The splitter is set again afterwards, so its position holds whatever those events
        // did to it.
        QApplication::processEvents();
        form.SetSplitterPos(150);
        const QImage image = DQToolFramed(&form);
        if (!image.save(o.Grab))
            throw Exception(QStringLiteral("cannot write %1").arg(o.Grab));
    }
    if (o.Interactive) {
        // An ordinary window, so that closing it ends the command.
        form.setWindowFlags(Qt::Window);
        // Changing the window flags hides a Qt widget, so the form has to be shown again even if
        // the grab has already shown it.
        form.show();
        QApplication::exec();
    }
    // Detaches the form from the objects and the report while both still exist.
    form.ClearObjects();
    form.SetCurReport(nullptr);
    return 0;
}

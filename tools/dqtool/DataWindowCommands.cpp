/*
 * Drives the designer's insert-fields window from the command line and reports on the report's
 * data. One function shows the form, applies the requested choice, then prints both lists from the
 * form's model, so the marks show the state after choosing. A picture and an interactive wait may
 * follow, in that order. The other prints the dictionary's enabled data sets on one line.
 */
#include "tools/dqtool/DataWindowCommands.h"

#include <QApplication>
#include <QEventLoop>
#include <QMimeData>
#include <memory>

#include "platform/core/Exception.h"
#include "platform/core/Strings.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "tools/dqtool/DialogCommands.h"

namespace {

// A Chosen outside the list, such as -1, marks no entry.
void PrintList(QTextStream &Out, const QString &Title, const QStringList &Entries, int Chosen)
{
    Out << Title << ":\n";
    for (int i = 0; i < Entries.size(); ++i)
        Out << (i == Chosen ? "* " : "  ") << Entries[i] << "\n";
}

// Returns the first match ignoring case, or -1, which callers must test before choosing.
int IndexIn(const QStringList &Entries, const QString &Entry)
{
    for (int i = 0; i < Entries.size(); ++i)
        if (Entries[i].compare(Entry, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int DQToolInsertFieldsWindow(TDQReport &Report, const TDQDataWindowOptions &Options, QTextStream &Out)
{
    TDQInsFieldsForm form;
    form.ReportSource = [&Report] { return &Report; };
    form.show();
    QApplication::processEvents();
    QString dragged;
    if (!Options.Choose.isEmpty()) {
        // Only the first bar splits: "Orders|Name" gives Orders and Name, while "Orders" leaves
        // the field empty and nothing is dragged.
        const QString entry = Options.Choose.section(u'|', 0, 0), field = Options.Choose.section(u'|', 1);
        const int upper = IndexIn(form.Model().Upper(), entry);
        if (upper < 0)
            throw Exception(QStringLiteral("the window lists no \"%1\"").arg(entry));
        form.ChooseUpper(upper);
        if (!field.isEmpty()) {
            // Looked up after ChooseUpper, because the lower list is that of the chosen entry.
            const int lower = IndexIn(form.Model().Lower(), field);
            if (lower < 0)
                throw Exception(QStringLiteral("\"%1\" lists no \"%2\"").arg(entry, field));
            form.ChooseLower(lower);
            // The drag's data is owned here and freed unread; the printed text comes from the
            // form.
            std::unique_ptr<QMimeData> data(form.StartDrag());
            dragged = form.DBField();
        }
        QApplication::processEvents();
    }
    PrintList(Out, QStringLiteral("upper"), form.Model().Upper(), form.Model().UpperIndex());
    PrintList(Out, QStringLiteral("lower"), form.Model().Lower(), form.Model().LowerIndex());
    if (!dragged.isEmpty())
        Out << "drag: [" << dragged << "]\n";
    if (!Options.Grab.isEmpty() && !DQToolFramed(&form).save(Options.Grab))
        throw Exception(QStringLiteral("cannot write %1").arg(Options.Grab));
    if (Options.Interactive) {
        QEventLoop loop;
        form.FOnCloseEvent = [&loop] { loop.quit(); };
        loop.exec();
    }
    // The handler holds a reference to loop, which ended with the block above, so it is cleared
    // before the form is hidden and destroyed.
    form.FOnCloseEvent = nullptr;
    form.hide();
    return 0;
}

void DQToolPrintEnabledDataSets(TDQReport &Report, QTextStream &Out)
{
    const TStringList *enabled = Report.Dictionary()->EnabledDatasets();
    Out << "enabled:";
    // Sets A and B print as "enabled: A, B"; with none the line is just "enabled:".
    for (int i = 0; i < enabled->Count(); ++i)
        Out << (i ? ", " : " ") << enabled->Strings(i);
    Out << "\n";
}

#pragma once
// What the new-report dialog offers, without widgets: the blank entries
// (plain, and one per printable page class), the template-library files
// of the template folder, and the report wizards registered with the
// process. A template file's head (its description and preview picture)
// is read without loading its pages; a damaged file is listed with the
// reader's error instead of a preview.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TStream;

// A report wizard builds a report and hands over its stream.
class TDQWizard
{
public:
    virtual ~TDQWizard() = default;
};

class TDQCustomReportWizard : public TDQWizard
{
public:
    // Builds the report (typically asking the user); false when cancelled.
    virtual bool DoCreateReport() = 0;
    // Writes the report built by DoCreateReport as a report file's stream.
    virtual void GetReportStream(TStream *Stream) = 0;
};

// A registered wizard class: its name, what the wizard list shows of it
// (the description defaults to the class name, the picture to none) and
// how an instance is made.
struct TDQWizardClass
{
    QString ClassName;
    QString Description;
    QImage Bitmap;
    std::function<std::unique_ptr<TDQCustomReportWizard>()> Create;

    QString ClassDescription() const { return Description.isEmpty() ? ClassName : Description; }
};

// The process-wide wizard list in registration order; the same list on
// every call (nothing is registered in this program).
QList<TDQWizardClass> &DQGetWizardClassList();
// Adds a wizard class; one registered under the same name is replaced in
// its place. A class without a name or without a factory is refused.
bool DQRegisterWizard(const TDQWizardClass &Class);
void DQUnregisterWizard(const QString &ClassName);
// The registered class of a name, null when there is none.
const TDQWizardClass *DQFindWizard(const QString &ClassName);

// One entry of the template list. Blank entries have no file name.
struct TDQNewReportEntry
{
    QString Caption;
    QString FileName;
    QString DefaultPageClassName;
    int ImageIndex = 0;
    // Why the file's head could not be read; empty for a usable entry.
    QString Error;
};

// The folder searched for templates: Dir (DQTemplateDir when not given),
// or the running program's folder when that is empty, always with a
// trailing separator. Remembered as DQTemplatePath().
QString DQNewReportTemplateFolder(const QString &Dir);
QString DQNewReportTemplateFolder();
// The folder the template list was last read from; empty before any. Kept
// for the process, like the registered wizards that may look there: it
// outlives every new-report window.
const QString &DQTemplatePath();

// The blank entries, then every file of Folder matching Mask ("*.dqt"),
// by file name; folders are skipped. A missing folder gives the blank
// entries only.
QList<TDQNewReportEntry> DQNewReportEntries(const QString &Folder, const QString &Mask = QStringLiteral("*.dqt"));

// The head of a template-library file.
struct TDQTemplateHead
{
    QStringList Description;
    QImage Picture;
};
// Reads the version, the marker, the description and the picture; false
// with Error set (and nothing shown) for a file that is missing, foreign,
// newer than this program or damaged.
bool DQReadTemplateHead(TStream *Stream, TDQTemplateHead &Head, QString &Error);
bool DQReadTemplateHead(const QString &FileName, TDQTemplateHead &Head, QString &Error);

// The save dialog's entry for template-library files, "描述 (*.dqt)|*.dqt|".
QString DQTemplateLibraryFilter();

// Why the template-library file cannot be loaded as a whole (tried on a
// scratch report); empty when it loads.
QString DQTemplateLoadError(const QString &FileName);

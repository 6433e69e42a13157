/*
 * Builds the choices for a new report, keeps the process's wizard registry and checks template
 * files. The entry builder puts the blank entries first, then runs each matching file of the given
 * folder through the head reader. That reader takes only what stands before the page list, while
 * the load check reads a template as a whole into a scratch report. Both turn an Exception into
 * text for the caller to show.
 */
#include "report/designer/NewReportList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Picture.h"
#include "report/designer/DesignerComponent.h"
#include "report/engine/DQReport.h"
#include "report/model/AddIns.h"
#include "report/model/ReportStream.h"

namespace {

QString &TemplatePath()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static QString path;
    return path;
}

} // namespace

const QString &DQTemplatePath() { return TemplatePath(); }

QList<TDQWizardClass> &DQGetWizardClassList()
{
    static QList<TDQWizardClass> list;
    return list;
}

bool DQRegisterWizard(const TDQWizardClass &Class)
{
    // The name is the lookup key, and NewReportFromWizard calls Create without testing it.
    if (Class.ClassName.isEmpty() || !Class.Create)
        return false;
    QList<TDQWizardClass> &list = DQGetWizardClassList();
    for (TDQWizardClass &c : list)
        if (c.ClassName == Class.ClassName) {
            c = Class;
            return true;
        }
    // Appending may move the elements, so a pointer from DQFindWizard should not be kept across a
    // registration.
    list.append(Class);
    return true;
}

void DQUnregisterWizard(const QString &ClassName)
{
    QList<TDQWizardClass> &list = DQGetWizardClassList();
    list.removeIf([&](const TDQWizardClass &c) { return c.ClassName == ClassName; });
}

const TDQWizardClass *DQFindWizard(const QString &ClassName)
{
    for (const TDQWizardClass &c : DQGetWizardClassList())
        if (c.ClassName == ClassName)
            return &c;
    return nullptr;
}

QString DQNewReportTemplateFolder() { return DQNewReportTemplateFolder(DQTemplateDir); }

QString DQNewReportTemplateFolder(const QString &Dir)
{
    QString folder = Dir;
    // Tested before the separator is added, since an empty folder would otherwise turn into "/",
    // the root.
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    // Stored even when the folder does not exist; DQNewReportEntries tests for that.
    TemplatePath() = folder;
    return folder;
}

QList<TDQNewReportEntry> DQNewReportEntries(const QString &Folder, const QString &Mask)
{
    QList<TDQNewReportEntry> entries;
    const QString blank = DQLoadStr(45839);
    // This entry names no page class; for a blank choice without one, NewReportFromDialog leaves
    // the component's default page class alone.
    entries.append({blank, QString(), QString(), 0, QString()});
    // A blank report of a page class is named after the report class that
    // prints such pages (TDQReport's common name).
    const QString report = QStringLiteral("Report");
    entries.append({blank + u'(' + report + u')', QString(), QStringLiteral("TDQReportPage"), 1, QString()});
    for (int i = 0; i < DQAddInReportPageCount(); ++i) {
        TDQAddInReportPageInfo *info = DQAddInReportPage(i);
        if (!info || !info->FClassRef)
            continue;
        const QString name = info->FClassRef->ClassName();
        // These entries share one caption, so only the class name and the image index tell them
        // apart.
        entries.append({blank + u'(' + report + u')', QString(), name,
                        name == QLatin1String("TDQReziVovidoPage") ? 2 : 3, QString()});
    }
    const QDir dir(Folder);
    // The empty test is needed because QDir takes an empty path as the current directory, which
    // would then be listed.
    if (Folder.isEmpty() || !dir.exists())
        return entries;
    const QFileInfoList files = dir.entryInfoList({Mask}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &f : files) {
        TDQNewReportEntry e;
        // Only the last suffix goes: "Sales.North.dqt" is shown as "Sales.North".
        e.Caption = f.completeBaseName();
        e.FileName = f.absoluteFilePath();
        TDQTemplateHead head;
        // The head itself is dropped here and the result ignored: e.Error carries the outcome, and
        // a file that fails still gets its entry.
        DQReadTemplateHead(e.FileName, head, e.Error);
        entries.append(e);
    }
    return entries;
}

bool DQReadTemplateHead(TStream *Stream, TDQTemplateHead &Head, QString &Error)
{
    Head = TDQTemplateHead();
    Error.clear();
    try {
        Stream->SetPosition(0);
        const int64_t size = Stream->Size();
        // Four bytes are the version word and the length word of the marker string.
        if (size < 4) {
            Error = QStringLiteral("damaged file: only %1 bytes, too short for a template file").arg(size);
            return false;
        }
        const int version = DQReadWord(Stream);
        // Compared before the version is judged, so a foreign file is reported as such and not as
        // an unsupported version.
        if (DQReadString(Stream) != DQTemplateFileMagic()) {
            Error = QStringLiteral("Not Dovetailquire Template File!");
            return false;
        }
        if (version > DQReportFileVersion) {
            Error = QStringLiteral("unsupported template file version %1 at offset 0 (newest known: %2)")
                        .arg(version)
                        .arg(DQReportFileVersion);
            return false;
        }
        QStringList description;
        // The version decides how the description is stored: a Unicode memo from 65 on, a single
        // ANSI text before that.
        if (version >= 65)
            DQReadUnicodeMemo(Stream, description);
        else
            description = DQTextToLines(DQReadAnsiMemo_1(Stream));
        const int64_t at = Stream->Position();
        const int32_t pageListAt = DQReadInt32(Stream);
        // The position takes four bytes and the picture flag one, so with at = 100 the page list
        // can start at 105 at the earliest. This also keeps the picture length below from going
        // negative or beyond the file.
        if (pageListAt < at + 5 || pageListAt > size) {
            Error = QStringLiteral("damaged file at offset %1: page list position %2 outside the file")
                        .arg(at)
                        .arg(pageListAt);
            return false;
        }
        if (DQReadBoolean(Stream)) {
            // The picture runs up to the page list: with the flag read at 104 and the list at 400,
            // it has 400 - 105 = 295 bytes.
            const int64_t length = pageListAt - Stream->Position();
            QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
            Stream->ReadBuffer(bytes.data(), length);
            TBitmap bitmap;
            bitmap.LoadFromBytes(bytes);
            Head.Picture = bitmap.ToImage();
        }
        Head.Description = description;
    } catch (const Exception &e) {
        // The prefix is added only where the message lacks it, so it does not appear twice.
        Error = e.Message().startsWith(u"damaged file") ? e.Message() : QStringLiteral("damaged file: ") + e.Message();
        Head = TDQTemplateHead();
        return false;
    }
    return true;
}

bool DQReadTemplateHead(const QString &FileName, TDQTemplateHead &Head, QString &Error)
{
    Head = TDQTemplateHead();
    if (!QFileInfo(FileName).isFile()) {
        Error = QStringLiteral("no file %1").arg(FileName);
        return false;
    }
    try {
        TFileStream file(FileName, fmOpenRead);
        return DQReadTemplateHead(&file, Head, Error);
    } catch (const Exception &e) {
        // The stream overload reports its own read errors, so what arrives here is a failure to
        // open the file.
        Error = e.Message();
        return false;
    }
}

QString DQTemplateLibraryFilter()
{
    // The string table names no such file type; the text follows the
    // report file's entry.
    return QStringLiteral("Dovetailquire 报表模板 (*.dqt)|*.dqt|");
}

QString DQTemplateLoadError(const QString &FileName)
{
    TDQReport scratch;
    scratch.FPrinter.reset();
    try {
        // An empty result means the template loads, so a failure without a message answers with
        // the file name instead.
        if (!scratch.LoadTemplate(FileName, nullptr, nullptr))
            return scratch.FErrorMsg.isEmpty() ? FileName : scratch.FErrorMsg;
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

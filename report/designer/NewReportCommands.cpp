// The session's commands around a report as a whole: a new report (blank,
// through the new-report dialog or from a registered wizard), the report's
// information, and saving the report as a template-library file.
#include <QDir>
#include <QFileInfo>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "platform/gui/Picture.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/NewReportList.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"

void TDQDesignSession::ReportReplaced()
{
    CreateDefaultPage();
    FCurPage = -1;
    SetCurPage(1);
    SetCurDocName(DQLoadStr(47209));
    SetEditorScriptText(FReport->Script()->Text());
    SetObjectsID();
    FHistory.Clear();
    SetModified(false);
    EnableControls();
}

void TDQDesignSession::BlankReport()
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontCreateReport))
        return;
    if (!AskSaveChanges())
        return;
    FScriptError.clear();
    if (FWindow)
        FWindow->ShowScriptError(QString());
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    UnSelectAll();
    Page = nullptr;
    FReport->NewReport();
    // The default page brings the component's dictionary and the default
    // dictionary file with it.
    CreateDefaultPage();
    if (DQDesignerComponent() && DQDesignerComponent()->OnNewReport) {
        QString name;
        DQDesignerComponent()->OnNewReport(FReport, name);
    }
    ReportReplaced();
}

void TDQDesignSession::NewReportFromDialog()
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontCreateReport))
        return;
    if (!Dialogs.NewReport) {
        BlankReport();
        return;
    }
    TDQNewReportChoice choice;
    if (!Dialogs.NewReport(FReport, choice))
        return;
    FHistory.Clear();
    if (choice.Kind == TDQNewReportChoice::Blank) {
        const TObjectRef<TDQDesigner> comp = DQDesignerComponent();
        if (!comp || choice.PageClassName.isEmpty()) {
            BlankReport();
            return;
        }
        // The component's own page class comes back afterwards, unless the
        // new-report handler did away with the component meanwhile.
        const QString saved = comp->DefaultPageClassName;
        comp->DefaultPageClassName = choice.PageClassName;
        TScopeExit restore([&] {
            if (comp)
                comp->DefaultPageClassName = saved;
        });
        BlankReport();
        return;
    }
    if (choice.Kind == TDQNewReportChoice::Wizard) {
        NewReportFromWizard(choice.WizardClass);
        return;
    }
    // A template whose pages do not load would leave the report emptied:
    // it is tried on a scratch report first and refused with its error.
    const QString refused = DQTemplateLoadError(choice.TemplateFile);
    if (!refused.isEmpty()) {
        if (FPrompts)
            FPrompts->ShowError(refused);
        return;
    }
    if (!AskSaveChanges())
        return;
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    UnSelectAll();
    Page = nullptr;
    if (!FReport->LoadTemplate(choice.TemplateFile, nullptr, nullptr)) {
        const int page = FCurPage;
        FCurPage = -1;
        SetCurPage(page);
        if (FPrompts)
            FPrompts->ShowError(FReport->FErrorMsg.isEmpty() ? choice.TemplateFile : FReport->FErrorMsg);
        return;
    }
    FReport->FDocMode = dqdmDesigning;
    ReportReplaced();
}

bool TDQDesignSession::NewReportFromWizard(const QString &WizardClass)
{
    if (!FReport)
        return false;
    const TDQWizardClass *cls = DQFindWizard(WizardClass);
    if (!cls)
        return false;
    std::unique_ptr<TDQCustomReportWizard> wizard = cls->Create();
    if (!wizard || !wizard->DoCreateReport())
        return false;
    TMemoryStream stream;
    wizard->GetReportStream(&stream);
    // The wizard's stream is tried on a scratch report first, so a stream
    // that does not load leaves the designer's report as it was.
    {
        TDQReport scratch;
        scratch.FPrinter.reset();
        QString error;
        try {
            stream.SetPosition(0);
            scratch.LoadFromStream(&stream);
            if (scratch.FErrorFlag)
                error = scratch.FErrorMsg;
        } catch (const Exception &e) {
            error = e.Message();
        }
        if (!error.isEmpty()) {
            if (FPrompts)
                FPrompts->ShowError(error);
            return false;
        }
    }
    if (!AskSaveChanges())
        return false;
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    UnSelectAll();
    Page = nullptr;
    stream.SetPosition(0);
    FReport->LoadFromStream(&stream);
    FReport->FDocMode = dqdmDesigning;
    ReportReplaced();
    return true;
}

bool TDQDesignSession::EditReportInfo()
{
    if (!FReport || !Dialogs.ReportInfo)
        return false;
    TDQReportInfo info = FReport->ReportInfo;
    if (!Dialogs.ReportInfo(info))
        return false;
    FReport->ReportInfo = info;
    SetModified(true);
    // The window title shows the report's title.
    SetCurDocName(FCurDocName);
    EnableControls();
    return true;
}

QString TDQDesignSession::TemplateDir() const
{
    TDQDesigner *comp = DQDesignerComponent();
    return comp ? comp->TemplateDir : DQTemplateDir;
}

bool TDQDesignSession::SaveAsTemplate(const QString &FileName)
{
    if (!FReport || !Dialogs.SaveTemplate)
        return false;
    const QFileInfo info(FileName);
    QString name = info.suffix().isEmpty() ? FileName + QStringLiteral(".dqt")
                                           : FileName.left(FileName.size() - info.suffix().size()) + QStringLiteral("dqt");
    if (const QString dir = TemplateDir(); !dir.isEmpty())
        name = QDir(dir).filePath(QFileInfo(name).fileName());
    QStringList description;
    QImage picture;
    if (!Dialogs.SaveTemplate(description, picture))
        return false;
    TStringList lines;
    for (const QString &l : description)
        lines.Add(l);
    TBitmap bitmap;
    if (!picture.isNull())
        bitmap.SetImage(picture);
    try {
        FReport->SaveTemplate(name, &lines, picture.isNull() ? nullptr : &bitmap);
    } catch (const Exception &e) {
        if (FPrompts)
            FPrompts->ShowError(e.Message());
        return false;
    }
    SetModified(false);
    FHistory.Clear();
    return true;
}

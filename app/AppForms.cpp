#include "app/AppForms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

#include "app/Formlogin.h"
#include "app/Formpassedit.h"
#include "app/Formshezhi.h"
#include "app/TreeFillThrd.h"
#include "app/formkehusr.h"
#include "app/formmain.h"
#include "app/formshuju.h"

TAppForms &AppForms()
{
    static TAppForms forms;
    return forms;
}

QString AppMessageCaption()
{
    return QStringLiteral("溪栎软件");
}

bool LoadChineseQtTexts(QTranslator &translator)
{
    return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

TAppDesktop &AppDesktop()
{
    static TAppDesktop desktop{
        [](const QString &file) {
            if (QFileInfo::exists(file))
                QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        },
        [](QWidget *parent, QFont &font) {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, font, parent);
            if (ok)
                font = chosen;
            return ok;
        },
    };
    return desktop;
}

void DQCreateAppForms(const QString &folder)
{
    TAppForms &forms = AppForms();
    forms.Folder = folder;
    forms.login = new Tlogin(folder);
    forms.kehuweihu = new Tkehuweihu(forms.login->Database());
    forms.maindy = new Tmaindy(forms.login->Database());
    forms.passedit = new Tpassedit(forms.login->Database());
    forms.sheji = new Tsheji(forms.login->Database());
    // Last: its queries run on the login form's connection.
    forms.shuju = new Tshuju(forms.login->FDConnection1);
}

void DQFreeAppForms()
{
    // Tree fills read through the login form's connection.
    TTreeFill::WaitAll();
    TAppForms &forms = AppForms();
    delete forms.shuju;
    delete forms.sheji;
    delete forms.passedit;
    delete forms.maindy;
    delete forms.kehuweihu;
    delete forms.login;
    forms = TAppForms{};
}

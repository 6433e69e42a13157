/*
 * Switches Qt's own texts and the default locale to Chinese, and back again. Installing puts a
 * small built-in word list behind Qt's catalogue file and keeps both translators, with the former
 * locale, in one static record. Removing undoes all of it from that record, and does nothing when
 * there is none.
 */
#include "platform/widgets/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>
#include <memory>

namespace {

// Words Qt's Chinese catalogue does not carry in this Qt version.
class TQtTextsSupplement final : public QTranslator
{
public:
    // No file is loaded here, so the base class would report empty and Qt would send no language
    // change on installing it.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        struct TWord { const char *Context, *Source, *Chinese; };
        static const TWord words[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "File Folder", "文件夹"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
            {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
            {"QAbstractFileIconProvider", "Alias", "快捷方式"},
            {"QAbstractFileIconProvider", "Unknown", "未知"},
            {"QFileDialog", "Computer", "计算机"},
        };
        if (!context || !sourceText)
            return QString();
        for (const TWord &w : words)
            if (std::strcmp(context, w.Context) == 0 && std::strcmp(sourceText, w.Source) == 0)
                return QString::fromUtf8(w.Chinese);
        // A null string makes Qt ask the next translator and finally use the source text.
        return QString();
    }
};

// Catalogue stays null when its file could not be loaded, while the other two are still in force.
struct TInstalled
{
    std::unique_ptr<QTranslator> Catalogue;
    std::unique_ptr<TQtTextsSupplement> Supplement;
    QLocale OldDefault;
};

std::unique_ptr<TInstalled> &Installed()
{
    static std::unique_ptr<TInstalled> installed;
    return installed;
}

} // namespace

bool DQInstallChineseQtTexts()
{
    std::unique_ptr<TInstalled> &installed = Installed();
    // A repeated call only reports the first result; a failed load is not tried again until the
    // texts are removed.
    if (installed)
        return installed->Catalogue != nullptr;
    if (!QCoreApplication::instance())
        return false;
    installed = std::make_unique<TInstalled>();
    // Must be read before setDefault, or removing would restore Chinese.
    installed->OldDefault = QLocale();
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    installed->Supplement = std::make_unique<TQtTextsSupplement>();
    QCoreApplication::installTranslator(installed->Supplement.get());
    auto catalogue = std::make_unique<QTranslator>();
    // On failure the word list and the Chinese locale stay in place although the result is false.
    if (!catalogue->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Installed last, asked first: the supplement answers only what the
    // catalogue leaves out.
    QCoreApplication::installTranslator(catalogue.get());
    installed->Catalogue = std::move(catalogue);
    return true;
}

void DQRemoveChineseQtTexts()
{
    std::unique_ptr<TInstalled> &installed = Installed();
    if (!installed)
        return;
    // Both translators leave the application before reset() destroys them.
    if (installed->Catalogue)
        QCoreApplication::removeTranslator(installed->Catalogue.get());
    QCoreApplication::removeTranslator(installed->Supplement.get());
    QLocale::setDefault(installed->OldDefault);
    installed.reset();
}

#pragma once
// Finds the texts a laid-out window cuts: every visible label, button,
// check box and radio button whose text needs more room than the layout
// gave it. Used to show that a dialog still fits its Chinese texts at a
// larger font than the one it was drawn for.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

// "class 'text' needs WxH, has WxH" for each cut text under Root (shown and
// laid out first).
inline QStringList DQCutTexts(QWidget *Root)
{
    Root->show();
    Root->ensurePolished();
    if (Root->layout())
        Root->layout()->activate();
    QApplication::processEvents();
    QStringList cut;
    const auto report = [&cut](QWidget *W, const QString &Text, QSize Need) {
        if (Text.trimmed().isEmpty() || !W->isVisibleTo(W->window()))
            return;
        if (Need.width() > W->width() || Need.height() > W->height())
            cut << QStringLiteral("%1 '%2' needs %3x%4, has %5x%6")
                       .arg(QString::fromLatin1(W->metaObject()->className()), Text)
                       .arg(Need.width())
                       .arg(Need.height())
                       .arg(W->width())
                       .arg(W->height());
    };
    for (QLabel *l : Root->findChildren<QLabel *>()) {
        if (l->wordWrap() || !l->pixmap().isNull())
            continue;
        report(l, l->text(), l->minimumSizeHint());
    }
    for (QAbstractButton *b : Root->findChildren<QAbstractButton *>())
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || b->inherits("QPushButton"))
            report(b, b->text(), b->minimumSizeHint());
    for (QGroupBox *g : Root->findChildren<QGroupBox *>()) {
        const int title = g->fontMetrics().horizontalAdvance(g->title()) + 16;
        report(g, g->title(), QSize(title, 0));
    }
    return cut;
}

// Root's font made larger by Points. The dialogs take their point size from
// the string table, not from the application font, so a larger application
// font alone would leave them as they are.
inline void DQEnlargeFont(QWidget *Root, qreal Points)
{
    QFont font = Root->font();
    font.setPointSizeF(font.pointSizeF() + Points);
    Root->setFont(font);
}

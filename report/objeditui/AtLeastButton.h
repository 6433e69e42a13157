#pragma once
// A button of a laid-out dialog that keeps at least its drawn size: a
// layout gives it its text's room, but never less than Least, so the
// dialog looks as before at the dialog font and grows at a larger one.
// A push button asks only for its text's room and Least, not for the
// style's wide minimum of a dialog button (a "..." stays small).
#include <QFontMetrics>
#include <QPushButton>
#include <QSize>
#include <QToolButton>

template <class TButton> class TDQAtLeastButton : public TButton
{
public:
    TDQAtLeastButton(const QString &Text, QSize Least, bool Compact, QWidget *Parent = nullptr)
        : TButton(Parent), FLeast(Least), FCompact(Compact)
    {
        TButton::setText(Text);
    }
    QSize sizeHint() const override { return Natural().expandedTo(FLeast); }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QSize Natural() const
    {
        if (!FCompact)
            return TButton::sizeHint();
        // The text and the frame and margins a button draws around it.
        const QSize text = TButton::fontMetrics().size(Qt::TextShowMnemonic, TButton::text());
        return QSize(text.width() + 12, text.height() + 8);
    }

    QSize FLeast;
    bool FCompact;
};

// A push button Width by Height (75 by 25, the dialogs' OK) while its
// text fits.
inline QPushButton *DQAtLeastPushButton(const QString &Text, QWidget *Parent, int Width = 75, int Height = 25)
{
    return new TDQAtLeastButton<QPushButton>(Text, QSize(Width, Height), true, Parent);
}

// A tool button at least Width by Height.
inline QToolButton *DQAtLeastToolButton(const QString &Text, QWidget *Parent, int Width, int Height)
{
    return new TDQAtLeastButton<QToolButton>(Text, QSize(Width, Height), false, Parent);
}

/*
 * Base for dialogs that take their font and captions from the string table and offer key presses
 * to their child controls. The constructor sets the font, Localize writes the texts through
 * DQSetStrProp, and SetModalResult closes a visible dialog. Key presses go to children that
 * implement IDQDialogKeys before QDialog sees them.
 */
#include "platform/widgets/DQForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaProperty>
#include <QVariant>

#include "platform/core/StringTable.h"
#include "platform/widgets/SpeedButton.h"

QFont DQDialogFont()
{
    QFont font;
    // An empty name keeps the application's default family.
    const QString name = DQLoadStr(DQStrDialogFontName);
    if (!name.isEmpty())
        font.setFamily(name);
    bool ok = false;
    const int size = DQLoadStr(DQStrDialogFontSize).trimmed().toInt(&ok);
    // A size the table gets wrong must not make the dialog unreadable.
    if (ok && size > 0 && size <= 72)
        font.setPointSize(size);
    return font;
}

int DQDialogFontCharset()
{
    bool ok = false;
    const int charset = DQLoadStr(DQStrDialogFontCharset).trimmed().toInt(&ok);
    return ok && charset >= 0 && charset <= 255 ? charset : 1; // 1: the default character set
}

namespace {

// Translates "caption" and "hint" in any letter case; other names pass through unchanged and must
// match Qt's spelling exactly. Null means the object has no caption.
const char *QtPropertyFor(QObject *object, const char *name)
{
    const QByteArray n = QByteArray(name).toLower();
    if (n == "caption") {
        if (auto *w = qobject_cast<QWidget *>(object)) {
            // Class tests come before isWindow, so a button or label shown as its own window still
            // gets its text set.
            if (qobject_cast<QGroupBox *>(w))
                return "title";
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w))
                return "text";
            if (w->isWindow())
                return "windowTitle";
            return nullptr;
        }
        if (qobject_cast<QAction *>(object))
            return "text";
        return nullptr;
    }
    if (n == "hint")
        return "toolTip";
    return name;
}

} // namespace

bool DQSetStrProp(QObject *object, const char *propertyName, int id)
{
    if (!object || !propertyName)
        return false;
    const QString text = DQLoadStr(id);
    // An empty string counts as missing, so the object keeps the text it already has.
    if (text.isEmpty())
        return false;
    const char *qtName = QtPropertyFor(object, propertyName);
    if (!qtName)
        return false;
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(qtName);
    if (index < 0)
        return false;
    const QMetaProperty property = meta->property(index);
    // Refusing other types avoids a silent conversion of the text, into a number for instance.
    if (property.metaType().id() != QMetaType::QString || !property.isWritable())
        return false;
    return property.write(object, text);
}

TDQForm::TDQForm(QWidget *parent) : QDialog(parent)
{
    setFont(DQDialogFont());
}

// Results are ignored: one missing string does not stop the remaining captions.
void TDQForm::Localize(std::initializer_list<TDQCaption> captions)
{
    for (const TDQCaption &c : captions)
        DQSetStrProp(c.Object, c.Property, c.Id);
}

// Before the dialog is shown, or with mrNone, the value is merely stored. Otherwise done() closes
// the dialog and passes the value on as its result.
void TDQForm::SetModalResult(TModalResult value)
{
    FModalResult = value;
    if (value != mrNone && isVisible())
        done(value);
}

void TDQForm::keyPressEvent(QKeyEvent *event)
{
    const auto controls = findChildren<QWidget *>();
    const int key = event->key();
    const bool dialogKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    const QString text = event->text();
    const bool character = !dialogKey && text.size() == 1 && text[0].isPrint() &&
                           !(event->modifiers() & Qt::ControlModifier);
    QChar ch = character ? text[0] : QChar();
    // With Alt held Qt gives no text: the key code is the character.
    if (!dialogKey && !character && (event->modifiers() & Qt::AltModifier) && key >= 0x20 && key < 0x7F)
        ch = QChar(key);
    for (QWidget *w : controls) {
        auto *target = dynamic_cast<IDQDialogKeys *>(w);
        if (!target)
            continue;
        // The first control that reports the key as used ends the search. A key that is neither a
        // dialog key nor a character is offered to none.
        const bool used = dialogKey ? target->DialogKey(key, event->modifiers())
                                    : (!ch.isNull() && target->DialogChar(ch));
        if (used) {
            event->accept();
            return;
        }
    }
    // Unused keys keep QDialog's own handling, such as Escape rejecting the dialog.
    QDialog::keyPressEvent(event);
}

/*
 * Gathers the fonts of the screen and of a printer, and offers them in an editable combo box that
 * draws each name in its own font. The box asks its two sources for faces, has DQFontBoxFaces
 * filter them, and stores each face's type and font as item roles, which the delegate reads when
 * painting. FUpdate is set while the box changes its own text or list, so that OnChange stays
 * silent until the new state is complete. Changing the options, the device or the sources leads to
 * PopulateList, which keeps the font name.
 */
#include "report/designerui/FontComboBox.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPainter>

#include "platform/core/Resources.h"
#include "platform/print/PrintBackend.h"

namespace {

// A family's properties as the font box filters them.
TDQFontFace FaceOfFamily(const QString &Name, const QString &Family)
{
    TDQFontFace f;
    f.Name = Name;
    // The properties are read from Family while the entry carries Name, so a table name shows the
    // type, character set and pitch of the family that stands in for it.
    f.FontType = QFontDatabase::isSmoothlyScalable(Family) ? dqftTrueType : dqftRaster;
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(Family);
    // The first match wins, so the order matters: a family with both Latin and Simplified Chinese
    // gets 0, not 134. A family with none of the three gets 1.
    f.Charset = ws.contains(QFontDatabase::Symbol)              ? 2
                : ws.contains(QFontDatabase::Latin)             ? 0
                : ws.contains(QFontDatabase::SimplifiedChinese) ? 134
                                                                : 1;
    f.FixedPitch = QFontDatabase::isFixedPitch(Family);
    return f;
}

QFont FontOfName(const QString &Name, int PointSize)
{
    QFont font;
    font.setFamilies({Name});
    font.setPointSize(PointSize);
    return font;
}

QList<TDQFontFace> ReadScreenFontFaces()
{
    QList<TDQFontFace> faces;
    QFile conf(DQResourcePath(QStringLiteral("fonts/fonts.conf")));
    // A file that cannot be opened counts as an empty table, and at most 1048576 bytes (1 << 20)
    // are read.
    const QByteArray bytes = conf.open(QIODevice::ReadOnly) ? conf.read(1 << 20) : QByteArray();
    const QStringList families = QFontDatabase::families();
    // The names reports use stand for the family the table maps them to;
    // only a name whose family is not installed is matched, which loads a
    // font.
    for (const auto &[name, mapped] : DQFontTableFamilies(bytes)) {
        const bool installed = !mapped.isEmpty() && families.contains(mapped, Qt::CaseInsensitive);
        // QFontInfo tells which family the font system really picks for the name, and the
        // properties are taken from that one.
        faces << FaceOfFamily(name, installed ? mapped : QFontInfo(FontOfName(name, 12)).family());
    }
    for (const QString &family : families)
        if (!QFontDatabase::isPrivateFamily(family))
            faces << FaceOfFamily(family, family);
    return faces;
}

} // namespace

QList<TDQFontFace> DQScreenFontFaces()
{
    // Matching the table's names loads a font for each: read once, and
    // again only when the families the machine offers change.
    static QStringList families;
    // Both statics are shared by all callers. An empty result is not kept: the next call reads
    // again.
    static QList<TDQFontFace> faces;
    const QStringList now = QFontDatabase::families();
    if (now != families || faces.isEmpty()) {
        faces = ReadScreenFontFaces();
        families = now;
    }
    return faces;
}

QList<TDQFontFace> DQPrinterFontFaces(const QString &Device)
{
    QList<TDQFontFace> faces;
    // Without a device name the print backend is not asked at all.
    if (Device.isEmpty())
        return faces;
    for (const QString &name : DQPrintBackend().Fonts(Device)) {
        TDQFontFace f;
        f.Name = name;
        f.FontType = dqftDevice;
        faces << f;
    }
    return faces;
}

QPixmap DQFontTypeMark(bool TrueType)
{
    // The 15 pixels of width equal the space paint reserves for an entry without a mark, so all
    // names start in the same column.
    QPixmap pm(15, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (TrueType) {
        // Two letters T, a grey one behind and below a black one.
        p.fillRect(0, 3, 8, 2, QColor(128, 128, 128));
        p.fillRect(3, 3, 2, 8, QColor(128, 128, 128));
        p.fillRect(6, 0, 9, 2, Qt::black);
        p.fillRect(9, 0, 2, 9, Qt::black);
    } else {
        // A small printer.
        p.setPen(Qt::black);
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(1, 4, 12, 5);
        p.setBrush(Qt::white);
        p.drawRect(4, 0, 6, 4);
        p.drawLine(4, 9, 10, 9);
        p.setPen(QColor(0, 128, 0));
        p.drawPoint(11, 6);
    }
    return pm;
}

// --- the list's entries ---------------------------------------------------------

TDQFontItemDelegate::TDQFontItemDelegate(QObject *Parent)
    : QStyledItemDelegate(Parent), FTrueType(DQFontTypeMark(true)), FDevice(DQFontTypeMark(false))
{
    // Measured once from a single font, so that sizeHint can give every row this height whatever
    // font the entry has.
    FItemHeight = QFontMetrics(FontOfName(QStringLiteral("Arial"), 16)).height() + 6;
}

void TDQFontItemDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    Painter->save();
    const bool selected = Option.state & QStyle::State_Selected;
    Painter->fillRect(Option.rect, selected ? Option.palette.highlight() : Option.palette.base());
    const int type = Index.data(TDQFontComboBox::FontTypeRole).toInt();
    // TrueType is tested first, so a face with both bits shows the TrueType mark. A face with
    // neither bit has no mark.
    const QPixmap *mark = (type & dqftTrueType) ? &FTrueType : (type & dqftDevice) ? &FDevice : nullptr;
    int area = 15;
    if (mark) {
        Painter->drawPixmap(Option.rect.left() + 2, Option.rect.top() + (Option.rect.height() - mark->height()) / 2,
                            *mark);
        area = mark->width();
    }
    const QVariant font = Index.data(Qt::FontRole);
    Painter->setFont(font.isValid() ? font.value<QFont>() : Option.font);
    Painter->setPen(selected ? Option.palette.highlightedText().color() : Option.palette.text().color());
    // The text starts 21 pixels from the left edge: 15 for the mark or its empty place, plus 6.
    Painter->drawText(Option.rect.adjusted(area + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      Index.data(Qt::DisplayRole).toString());
    Painter->restore();
}

QSize TDQFontItemDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FItemHeight);
}

// --- the box ----------------------------------------------------------------------

TDQFontComboBox::TDQFontComboBox(QWidget *Parent, TDQFontListOptions Options)
    : TDQComboBox97(Parent), FScreen(&DQScreenFontFaces), FOptions(Options)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(18);
    // Every row has the same height and the list its own width: measuring
    // each name in its own font would load every font on the machine.
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    FDelegate = new TDQFontItemDelegate(this);
    setItemDelegate(FDelegate);
    // A typed name that matches an entry selects it; the text stays as
    // typed, with the part the completion offers still selected.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &Text) {
        // setCurrentIndex and setText below raise this signal again; the flag stops that
        // recursion.
        if (FUpdate)
            return;
        const int i = findText(Text, Qt::MatchFixedString);
        if (i < 0 || i == currentIndex())
            return;
        FUpdate = true;
        QLineEdit *edit = lineEdit();
        // Selecting the entry replaces the text and loses the selection, so both are noted first.
        // If the box holds "arial" with its last two letters selected, start is 3 and length 2.
        // With nothing selected start is -1, and only the caret is put back.
        const int start = edit->selectionStart(), length = int(edit->selectedText().size());
        const int caret = edit->cursorPosition();
        setCurrentIndex(i);
        edit->setText(Text);
        if (start >= 0)
            edit->setSelection(start, length);
        else
            edit->setCursorPosition(caret);
        FUpdate = false;
        Notify();
    });
    connect(this, &QComboBox::activated, this, [this] { Notify(); });
    // Installing or removing a font while the program runs rebuilds the list.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { PopulateList(); });
    PopulateList();
}

void TDQFontComboBox::Notify()
{
    if (!FUpdate && OnChange)
        OnChange();
}

void TDQFontComboBox::SetFontName(const QString &Name)
{
    // This comparison minds letter case, so "arial" over a current "Arial" goes on, finds the same
    // entry and notifies.
    if (Name == currentText())
        return;
    const int i = findText(Name, Qt::MatchFixedString);
    FUpdate = true;
    // An index of -1 empties the text, so the name is written afterwards. FUpdate covers both
    // steps and leaves one notification at the end.
    setCurrentIndex(i);
    setEditText(i >= 0 ? itemText(i) : Name);
    FUpdate = false;
    Notify();
}

void TDQFontComboBox::SetTrueTypeOnly(bool Value)
{
    TDQFontListOptions o = FOptions;
    if (Value)
        o.Include(dqfoTrueTypeOnly);
    else
        o.Exclude(dqfoTrueTypeOnly);
    SetOptions(o);
}

void TDQFontComboBox::SetOptions(TDQFontListOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    PopulateList();
}

void TDQFontComboBox::SetDevice(TDQFontDevice Value)
{
    if (Value == FDevice)
        return;
    FDevice = Value;
    PopulateList();
}

void TDQFontComboBox::SetFontSources(TFaceSource Screen, TFaceSource Printer)
{
    FScreen = std::move(Screen);
    FPrinter = std::move(Printer);
    PopulateList();
}

void TDQFontComboBox::PopulateList()
{
    // Read before clear(), which would empty it.
    const QString name = currentText();
    QList<TDQFontFace> screen, printer;
    if (FDevice != dqfdPrinter && FScreen)
        screen = FScreen();
    // A printer that cannot be asked adds no fonts.
    if (FDevice != dqfdScreen && FPrinter) {
        try {
            printer = FPrinter();
        } catch (...) {
            printer.clear();
        }
    }
    FUpdate = true;
    clear();
    for (const TDQFontFace &f : DQFontBoxFaces(screen, printer, FDevice, FOptions)) {
        addItem(f.Name);
        const int i = count() - 1;
        setItemData(i, f.FontType, FontTypeRole);
        setItemData(i, FontOfName(f.Name, 16), Qt::FontRole);
    }
    // A name that is no longer listed stays in the box as plain text without a selected entry.
    const int i = findText(name, Qt::MatchFixedString);
    setCurrentIndex(i);
    setEditText(i >= 0 ? itemText(i) : name);
    FUpdate = false;
    // A change of letter case alone, such as "arial" becoming "Arial", is not reported.
    if (name.compare(currentText(), Qt::CaseInsensitive) != 0)
        Notify();
}

void TDQFontComboBox::showPopup()
{
    // The popup gets its geometry when it is shown, so widening it has to come afterwards. A box
    // 120 pixels wide gets a list of 240, while a box of 300 keeps 300.
    TDQComboBox97::showPopup();
    // The list is wider than the box, so long names show whole.
    if (QWidget *popup = view()->window(); popup != window())
        popup->resize(std::max(DropDownWidth, width()), popup->height());
}

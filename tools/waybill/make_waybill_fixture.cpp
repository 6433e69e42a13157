// make_waybill_fixture DIR: a working folder for trying the waybill program
// without the template window: a database (initial password) with one
// courier template whose picture is a drawn stand-in for a scanned
// waybill, one sender and one recipient with an address each, and the
// waybill template file.
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "app/AppDatabase.h"
#include "app/WaybillPrint.h"
#include "platform/core/Exception.h"
#include "platform/core/Resources.h"

namespace {

// Field number, left, top (pixels on the template panel), and the label
// printed on the form beside it.
struct TFieldBox
{
    int Field;
    int Left, Top;
    const char *Label;
};

// The columns leave room for the print window's field edits: no edit
// covers the label of the field beside it.
const TFieldBox Boxes[] = {
    {11, 90, 50, "寄件公司"},  {2, 90, 80, "寄件人"},     {3, 290, 80, "电话"},     {13, 90, 110, "地区"},
    {1, 90, 140, "地址"},      {9, 290, 110, "邮编"},     {12, 490, 50, "收件公司"}, {5, 490, 80, "收件人"},
    {6, 680, 80, "手机"},      {14, 490, 110, "地区"},    {4, 490, 140, "地址"},     {10, 680, 110, "邮编"},
};

// Length of the line a field is written on; the address lines are longer.
int LineLength(const TFieldBox &b)
{
    return b.Field == 1 || b.Field == 4 ? 200 : 100;
}

QByteArray FormPicture()
{
    QImage image(794, 454, QImage::Format_RGB32);
    image.fill(QColor(255, 250, 235));
    QPainter p(&image);
    p.setPen(QPen(QColor(200, 40, 40), 2));
    p.drawRect(10, 10, 774, 434);
    p.drawLine(397, 10, 397, 330);
    p.drawLine(10, 330, 784, 330);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(200, 40, 40));
    p.drawText(20, 32, QStringLiteral("寄件人信息"));
    p.drawText(407, 32, QStringLiteral("收件人信息"));
    for (const TFieldBox &b : Boxes) {
        p.drawText(b.Left - 75, b.Top + 15, QString::fromUtf8(b.Label));
        p.drawLine(b.Left, b.Top + 20, b.Left + LineLength(b), b.Top + 20);
    }
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(10, 340, 774, 60), Qt::AlignCenter, QStringLiteral("示例快递 详情单"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void Make(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(folder));
    TDBConnection conn;
    TAppDatabase db(conn, folder);
    const TStartupResult start = db.Start();
    if (start.Kind != TStartupResult::Created)
        throw Exception(QStringLiteral("\"%1\" already holds a database").arg(db.DatabaseFile()));
    db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("示例快递"));
    db.InsertNode(TTreeTable(), 2, 1, QStringLiteral("标准件"));
    TTemplateRow row;
    for (const TFieldBox &b : Boxes) {
        row.Fields[size_t(b.Field)].Left = b.Left;
        row.Fields[size_t(b.Field)].Top = b.Top;
    }
    row.Width = 210;
    row.Height = 120;
    row.Picture = FormPicture();
    db.SaveTemplate(2, row);
    const int64_t sender = db.SaveCustomer(std::nullopt, QStringLiteral("溪栎商贸"), true);
    db.AppendAddress(sender, TAddress{QStringLiteral("张三"), QStringLiteral("溪栎商贸"), QStringLiteral("上海"),
                                      QStringLiteral("200001"), QStringLiteral("13900000000"), QString(),
                                      QStringLiteral("南京东路1号"), QString()});
    const int64_t recipient = db.SaveCustomer(std::nullopt, QStringLiteral("杭州客户"), false);
    db.AppendAddress(recipient, TAddress{QStringLiteral("李四"), QStringLiteral("西湖书店"), QStringLiteral("杭州"),
                                         QStringLiteral("0571"), QStringLiteral("13800000000"), QString(),
                                         QStringLiteral("西湖路[2]号"), QString()});
    conn.Close();
    QString error;
    if (!InstallWaybillTemplate(folder, &error))
        throw Exception(error);
}

} // namespace

int main(int argc, char **argv)
{
    DQInitFontConfig();
    // Pictures and text need a GUI application but no display: like
    // dqtool, it runs on a machine without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // "--help" and other options are no folder: say the usage rather than make one of that name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_waybill_fixture DIR\n");
        return 2;
    }
    try {
        Make(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception &e) {
        std::fprintf(stderr, "ERROR: %s\n", qPrintable(e.Message()));
        return 1;
    }
    std::printf("courier template on node 2; sender 溪栎商贸, recipient 杭州客户; password %s\n", AppInitialPassword);
    return 0;
}

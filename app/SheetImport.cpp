/*
 * Reads the first worksheet of an Excel workbook into trimmed text rows and imports them into the
 * database. ReadSheetRows looks at the file's leading bytes and passes it to the zip and XML
 * reader or to the FreeXL reader, which works in a forked child and sends its rows back through a
 * pipe. Both gather cells by sheet row and let TakeRows apply the same rule about where the data
 * ends. ImportSheetFile finishes reading before it takes the connection's lock, then inserts all
 * rows in one transaction. The two library loaders are shared by the whole process, and a library
 * has to be loaded before its function table is used.
 */
#include "app/SheetImport.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <freexl.h>

#include "platform/db/DBQuery.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <zip.h>

#include "platform/core/LazyLibrary.h"

namespace {

// FreeXL and libzip are opened when a workbook is first read rather than
// linked: libzip brings OpenSSL with it, which the program would otherwise
// load and relocate at every start, before its login form shows. Each entry
// has the type the header declares.
#define DQ_ZIP_FUNCTIONS(X) \
    X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_fclose) X(zip_fopen_index) X(zip_fread) \
    X(zip_name_locate) X(zip_open_from_source) X(zip_source_buffer_create) X(zip_source_free) \
    X(zip_stat_index) X(zip_stat_init) X(zip_strerror)
// The table's fields and the lookup of their symbols both expand from this list, so a FreeXL
// function added here is declared and resolved with no further change.
#define DQ_XLS_FUNCTIONS(X) \
    X(freexl_close) X(freexl_get_cell_value) X(freexl_get_info) X(freexl_open) \
    X(freexl_select_active_worksheet) X(freexl_worksheet_dimensions)
// decltype does not evaluate its operand, so naming the function here takes its type without
// making the program link to the library. The field has the function's own name, hence the :: to
// reach the header's declaration.
#define DQ_SHEET_ENTRY(name) decltype(&::name) name = nullptr;
// Works only inside a function that has Handle and Lib in scope, because it returns from that
// function with the symbol's name when the lookup fails.
#define DQ_SHEET_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;

struct ZipLibrary
{
    DQ_ZIP_FUNCTIONS(DQ_SHEET_ENTRY)
};
struct XlsLibrary
{
    DQ_XLS_FUNCTIONS(DQ_SHEET_ENTRY)
};

// Returns null when every symbol was found, otherwise the name of the first one missing; the
// fields after that one are then left null.
const char *ResolveZip(void *Handle, ZipLibrary &Lib)
{
    DQ_ZIP_FUNCTIONS(DQ_SHEET_RESOLVE)
    return nullptr;
}

const char *ResolveXls(void *Handle, XlsLibrary &Lib)
{
    DQ_XLS_FUNCTIONS(DQ_SHEET_RESOLVE)
    return nullptr;
}

#undef DQ_SHEET_ENTRY
#undef DQ_SHEET_RESOLVE

// Never destroyed, as a loaded library stays for the life of the process.
TDQLazyLibrary<ZipLibrary> &ZipLoader()
{
    // The function-local static is created on the first call, which C++ makes safe when several
    // threads arrive at once.
    static auto *loader = new TDQLazyLibrary<ZipLibrary>(DQ_LIBZIP_FILE, "zip", &ResolveZip);
    return *loader;
}

TDQLazyLibrary<XlsLibrary> &XlsLoader()
{
    static auto *loader = new TDQLazyLibrary<XlsLibrary>(DQ_FREEXL_FILE, "spreadsheet", &ResolveXls);
    return *loader;
}

// The tables once loaded: every reader asks for its library (RequireZip,
// RequireXls) before it calls into it.
const ZipLibrary &Zip() { return *ZipLoader().Load(); }
const XlsLibrary &Xls() { return *XlsLoader().Load(); }

} // namespace

namespace {

// A workbook for the imports is a few thousand rows; far larger parts are
// not read at all.
constexpr qint64 MaxPartSize = 64 * 1024 * 1024;
constexpr int MaxRows = 1048576;  // the spreadsheet program's own limit
constexpr int MaxColumns = 16384;

// Puts the file's name in front of the reason. It always throws, so the code after a failed check
// can rely on the condition it tested.
[[noreturn]] void Fail(const QString &shown, const QString &what)
{
    throw ESheetError(QStringLiteral("文件“%1”无法读取：%2").arg(shown, what));
}

// The library a workbook kind is read with, loaded now; a failure names it.
template <class Loader>
void RequireLibrary(Loader &loader, const QString &shown)
{
    if (!loader.Load())
        Fail(shown, loader.Error());
}

// A number as a person reads it in the cell: whole numbers without a
// fraction, others with up to 15 significant digits.
QString NumberText(double value)
{
    // Infinity and NaN have no cell text; returning here also keeps them away from the integer
    // cast below.
    if (!std::isfinite(value))
        return QString();
    // The bound keeps the cast within the range of qlonglong. 12.0 becomes "12", while 1e15 falls
    // through and is written as "1e+15".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qlonglong(value));
    // Fifteen digits hide binary rounding: a stored 0.30000000000000004 comes out as "0.3".
    return QString::number(value, 'g', 15);
}

// The import's rule over cells gathered by row: rows 2, 3, ... until the
// first whose column 1 is empty after trimming.
std::vector<TSheetRow> TakeRows(const std::map<int, QStringList> &cells, int columns)
{
    std::vector<TSheetRow> rows;
    // Has no upper bound of its own because a row absent from the map ends it. With rows 1, 2, 3
    // and 5 filled, rows 2 and 3 are taken and row 5 is not reached.
    for (int row = 2;; ++row) {
        const auto it = cells.find(row);
        if (it == cells.end() || it->second.value(0).trimmed().isEmpty())
            break;
        TSheetRow taken;
        taken.Row = row;
        // value(c) gives an empty string past the end of a short line, so each row taken has
        // exactly the requested number of cells. ImportSheetFile indexes them without checking.
        for (int c = 0; c < columns; ++c)
            taken.Cells << it->second.value(c).trimmed();
        rows.push_back(taken);
    }
    return rows;
}

// --- .xlsx ------------------------------------------------------------------

struct TZipCloser
{
    // Discard closes the archive without writing anything back, which suits one opened read-only
    // from memory.
    void operator()(zip_t *zip) const { Zip().zip_discard(zip); }
};

// An xlsx file is a zip archive of XML parts; this holds one open and unpacks parts by name. It
// works on the caller's bytes without copying them, so they must outlive the object.
class TXlsxPackage
{
public:
    TXlsxPackage(const QByteArray &bytes, const QString &shown) : FShown(shown)
    {
        zip_error_t error;
        Zip().zip_error_init(&error);
        // The 0 tells libzip not to free the buffer, which still belongs to the QByteArray.
        zip_source_t *source = Zip().zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source) {
            Zip().zip_error_fini(&error);
            Fail(shown, QStringLiteral("不是 xlsx 文件"));
        }
        zip_t *zip = Zip().zip_open_from_source(source, ZIP_RDONLY, &error);
        Zip().zip_error_fini(&error);
        if (!zip) {
            // Only a successful open takes over the source, so after a failure it has to be freed
            // here. After success the archive frees it.
            Zip().zip_source_free(source);
            Fail(shown, QStringLiteral("不是 xlsx 文件（zip 压缩包损坏）"));
        }
        FZip.reset(zip);
    }

    bool Has(const QString &name) const { return Zip().zip_name_locate(FZip.get(), name.toUtf8().constData(), 0) >= 0; }

    // Unpacks a whole part into memory or throws; a partly unpacked part is not returned.
    QByteArray Part(const QString &name) const
    {
        const zip_int64_t index = Zip().zip_name_locate(FZip.get(), name.toUtf8().constData(), 0);
        if (index < 0)
            Fail(FShown, QStringLiteral("缺少“%1”").arg(name));
        zip_stat_t stat;
        Zip().zip_stat_init(&stat);
        // The size may be used only when its flag is set in valid, and both the limit and the
        // buffer below depend on it.
        if (Zip().zip_stat_index(FZip.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            Fail(FShown, QStringLiteral("“%1”损坏").arg(name));
        if (stat.size > zip_uint64_t(MaxPartSize))
            Fail(FShown, QStringLiteral("“%1”太大").arg(name));
        zip_file_t *file = Zip().zip_fopen_index(FZip.get(), zip_uint64_t(index), 0);
        if (!file)
            Fail(FShown, QStringLiteral("“%1”无法解压（%2）").arg(name, QString::fromUtf8(Zip().zip_strerror(FZip.get()))));
        // One byte more than announced shows a size that lies.
        QByteArray data(qsizetype(stat.size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        bool broken = false;
        // One zip_fread may deliver less than asked, so reading goes on until the buffer is full
        // or the data ends. With 100 bytes announced the buffer holds 101: a part of 80 stops at
        // 80, one of 150 fills all 101, and both fail the comparison with 100.
        while (filled < data.size()) {
            const zip_int64_t n = Zip().zip_fread(file, data.data() + filled, zip_uint64_t(data.size() - filled));
            if (n < 0) {
                broken = true;
                break;
            }
            if (n == 0)
                break;
            filled += qsizetype(n);
        }
        Zip().zip_fclose(file);
        if (broken || filled != qsizetype(stat.size))
            Fail(FShown, QStringLiteral("“%1”解压出错").arg(name));
        data.truncate(filled);
        return data;
    }

private:
    QString FShown;
    std::unique_ptr<zip_t, TZipCloser> FZip;
};

// Called after a parsing loop, because atEnd() is also true once the reader hits an error. Without
// this check a broken part would pass for a short one.
void CheckXml(const QXmlStreamReader &xml, const QString &shown, const QString &part)
{
    if (xml.hasError())
        Fail(shown, QStringLiteral("“%1”第 %2 行：%3").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
}

// The text of the current element and everything inside it, leaving out
// phonetic guides (rPh), as the spreadsheet program shows the cell.
QString ElementText(QXmlStreamReader &xml)
{
    // Expects the reader on the element's start tag, hence depth 1, and leaves it on the matching
    // end tag so the caller's loop can carry on. On malformed XML it returns what it has so far
    // and leaves the error to the caller's CheckXml.
    QString text;
    int depth = 1;
    int skip = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // Once inside rPh, nested elements are counted too, so skip returns to 0 exactly at
            // the end of rPh. A "t" inside it takes skip from 1 to 2 and back to 1, and its text
            // is left out.
            if (skip > 0 || xml.name() == QLatin1String("rPh"))
                ++skip;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (skip > 0)
                --skip;
            break;
        case QXmlStreamReader::Characters:
            if (skip == 0)
                text += xml.text();
            break;
        default: break;
        }
    }
    return text;
}

// Path of the first worksheet: the first sheet of the workbook through its
// relationship; the usual name when the workbook does not say.
QString FirstSheetPath(const TXlsxPackage &package, const QString &shown)
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    if (!package.Has(QStringLiteral("xl/workbook.xml")))
        Fail(shown, QStringLiteral("缺少工作簿“xl/workbook.xml”"));
    QString relation;
    {
        const QByteArray bytes = package.Part(QStringLiteral("xl/workbook.xml"));
        QXmlStreamReader xml(bytes);
        // Stops at the first sheet element that gives a relationship, so the order in the workbook
        // decides which sheet is read.
        while (!xml.atEnd() && relation.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
                // name() leaves out the namespace prefix, so r:id matches whatever prefix the file
                // uses, while sheetId does not.
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        relation = a.value().toString();
                if (relation.isEmpty())
                    return fallback;
            }
        }
        CheckXml(xml, shown, QStringLiteral("xl/workbook.xml"));
    }
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (relation.isEmpty() || !package.Has(rels))
        return fallback;
    const QByteArray bytes = package.Part(rels);
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship") &&
            xml.attributes().value(QLatin1String("Id")) == relation) {
            QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash counts from the package root, and zip entry names have
            // no such slash. Others are relative to xl/: "worksheets/sheet2.xml" gives
            // "xl/worksheets/sheet2.xml".
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    CheckXml(xml, shown, rels);
    return fallback;
}

// Cells refer to these strings by position, so an empty entry is still appended; leaving it out
// would shift all later ones. Without the part the list is empty, and a cell that refers to a
// shared string is then refused.
QStringList SharedStrings(const TXlsxPackage &package, const QString &shown)
{
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    QStringList strings;
    if (!package.Has(name))
        return strings;
    const QByteArray bytes = package.Part(name);
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings << ElementText(xml);
    }
    CheckXml(xml, shown, name);
    return strings;
}

// "C12" to column 3 (1-based); 0 when the reference has no letters.
int ColumnOf(QStringView reference)
{
    int column = 0;
    for (const QChar ch : reference) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        // Letters are digits of base 26 that start at 1, not 0: "AB7" gives 1, then 1 * 26 + 2 =
        // 28. The last permitted column, XFD, gives 16384.
        column = column * 26 + (u - u'A' + 1);
        // Stopping here keeps a long run of letters from overflowing the int; the value returned
        // is one the caller rejects.
        if (column > MaxColumns)
            return MaxColumns + 1;
    }
    return column;
}

// "C12" gives 12. A reference without a valid number after its letters gives 0, which the caller
// treats as having no row.
int RowOf(QStringView reference)
{
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    return ok ? row : 0;
}

} // namespace

// An empty name puts the built-in default back for that library.
void DQSetSheetLibraryFiles(const QByteArray &freexlFile, const QByteArray &libzipFile)
{
    XlsLoader().SetFile(freexlFile.isEmpty() ? QByteArray(DQ_FREEXL_FILE) : freexlFile);
    ZipLoader().SetFile(libzipFile.isEmpty() ? QByteArray(DQ_LIBZIP_FILE) : libzipFile);
}

std::vector<TSheetRow> ReadXlsxRows(const QByteArray &bytes, int columns, const QString &shownName)
{
    // Has to come first, since the package's constructor already calls into libzip.
    RequireLibrary(ZipLoader(), shownName);
    const TXlsxPackage package(bytes, shownName);
    const QString sheet = FirstSheetPath(package, shownName);
    const QStringList strings = SharedStrings(package, shownName);
    const QByteArray data = package.Part(sheet);

    std::map<int, QStringList> cells;
    QXmlStreamReader xml(data);
    int row = 0;
    int column = 0;
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A view into the reader, valid until it moves on. ElementText moves it, so name must not
        // be used after that call.
        const QStringView name = xml.name();
        if (name == QLatin1String("row")) {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            // The row number may be left out, and the row then follows the one before it. A number
            // that cannot be parsed becomes 0 and is refused below.
            row = r.isEmpty() ? row + 1 : r.toInt();
            if (row <= 0 || row > MaxRows)
                Fail(shownName, QStringLiteral("“%1”有无效的行号").arg(sheet));
            column = 0;
        } else if (name == QLatin1String("c")) {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                // A cell without a reference stands directly right of the previous one; the reset
                // at each row makes the first such cell column 1.
                ++column;
            } else {
                column = ColumnOf(r);
                // Applies only when no row element has set a number yet; otherwise the row element
                // decides and the row in the cell's reference is ignored.
                if (row == 0)
                    row = RowOf(r);
            }
            if (column <= 0 || column > MaxColumns || row <= 0)
                Fail(shownName, QStringLiteral("“%1”有无效的单元格“%2”").arg(sheet, r.toString()));
            // Kept until the cell's v or is element arrives, because the type says how that text
            // is to be read.
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if ((name == QLatin1String("v") || name == QLatin1String("is")) && row > 0 && column > 0) {
            QString text = ElementText(xml);
            // Type "s" holds an index into the shared strings, not text. Types without a branch
            // here, such as inline strings, keep the element's text as it stands.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = text.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= strings.size())
                    Fail(shownName, QStringLiteral("“%1”引用了不存在的共享字符串").arg(sheet));
                text = strings[index];
            } else if (type == QLatin1String("b")) {
                text = text.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                // Rewrites the stored form as a person would read it, so "1.5E2" becomes "150";
                // text that does not parse as a number is kept unchanged.
                if (ok)
                    text = NumberText(value);
            }
            if (column <= columns) {
                QStringList &line = cells[row];
                // Files may leave out empty cells, so the gap is filled: if column 3 comes first,
                // three blanks are added and the third is then replaced. A cell that occurs twice
                // keeps its later text.
                while (line.size() < column)
                    line << QString();
                line[column - 1] = text;
            }
        }
    }
    CheckXml(xml, shownName, sheet);
    return TakeRows(cells, columns);
}

// --- .xls -------------------------------------------------------------------

namespace {

struct TXlsCloser
{
    void operator()(const void *handle) const { Xls().freexl_close(handle); }
};

// The value is a union, so only the member that belongs to the type may be read. FreeXL delivers
// dates and times as text already; kinds not listed, empty cells among them, become an empty
// string.
QString XlsCellText(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT: return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE: return NumberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
    default: return QString();
    }
}

} // namespace

namespace {

// Runs in the child process started by ReadXlsRows and relies on the library having been loaded
// before the fork.
std::vector<TSheetRow> ReadXlsRowsHere(const QString &fileName, int columns)
{
    const QString shown = QFileInfo(fileName).fileName();
    const void *raw = nullptr;
    const int opened = Xls().freexl_open(QFile::encodeName(fileName).constData(), &raw);
    // Takes the handle before the checks, so each Fail below still closes the workbook.
    std::unique_ptr<const void, TXlsCloser> handle(raw);
    if (opened != FREEXL_OK || !raw)
        Fail(shown, QStringLiteral("不是 xls 文件或文件已损坏（%1）").arg(opened));
    unsigned int password = 0;
    if (Xls().freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        Fail(shown, QStringLiteral("文件有密码保护"));
    unsigned int sheets = 0;
    if (Xls().freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        Fail(shown, QStringLiteral("没有工作表"));
    // The dimensions and cell values read below are those of the active worksheet, so the
    // selection has to come first.
    if (Xls().freexl_select_active_worksheet(raw, 0) != FREEXL_OK)
        Fail(shown, QStringLiteral("第一个工作表无法读取"));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (Xls().freexl_worksheet_dimensions(raw, &rowCount, &columnCount) != FREEXL_OK)
        Fail(shown, QStringLiteral("第一个工作表无法读取"));
    std::map<int, QStringList> cells;
    // Rows are 0-based here; the rule reads sheet rows 2, 3, ...
    for (unsigned int r = 1; r < rowCount && r < unsigned(MaxRows); ++r) {
        QStringList line;
        for (int c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // Columns the sheet does not have are not asked for; they and cells that fail to read
            // become blanks, which keeps each line at the requested length.
            if (c < int(columnCount) && Xls().freexl_get_cell_value(raw, r, (unsigned short)c, &value) == FREEXL_OK)
                line << XlsCellText(value);
            else
                line << QString();
        }
        // TakeRows would stop at this row anyway, so the rest of the sheet need not be read.
        if (line.value(0).trimmed().isEmpty())
            break;
        // Back to the sheet's own numbering: r = 1 is stored as row 2, where TakeRows begins.
        cells[int(r) + 1] = line;
    }
    return TakeRows(cells, columns);
}

// FreeXL is not safe on damaged files (a hostile .xls overruns a stack buffer
// inside its text conversion), so the workbook is read in a child process:
// whatever the file does to the reader, the program only sees a refused file.
enum : qint32 { XlsRows = 1, XlsError = 2 };

// A pipe may accept only part of the data, so writing resumes where it stopped. On a lasting error
// it gives up silently; the parent then finds the stream too short and refuses the file.
void WriteAllBytes(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

std::vector<TSheetRow> ReadXlsRows(const QString &fileName, int columns)
{
    const QString shown = QFileInfo(fileName).fileName();
    // Loaded here, not in the child: a process with threads may not load a
    // library after fork.
    RequireLibrary(XlsLoader(), shown);
    int fds[2];
    if (::pipe(fds) != 0)
        Fail(shown, QStringLiteral("无法读取文件"));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        Fail(shown, QStringLiteral("无法读取文件"));
    }
    if (child == 0) {
        ::close(fds[0]);
        QByteArray out;
        {
            QDataStream stream(&out, QIODevice::WriteOnly);
            // No exception may leave this block, or the child would go on running its copy of the
            // program's code. All rows are read before the first value is streamed, so a refused
            // file sends only its error.
            try {
                const std::vector<TSheetRow> rows = ReadXlsRowsHere(fileName, columns);
                stream << qint32(XlsRows) << qint32(rows.size());
                for (const TSheetRow &row : rows)
                    stream << qint32(row.Row) << row.Cells;
            } catch (const Exception &e) {
                stream << qint32(XlsError) << e.Message();
            } catch (...) {
                stream << qint32(XlsError) << QString();
            }
        }
        WriteAllBytes(fds[1], out);
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Everything is read before waiting for the child: a child with more output than the pipe
    // holds blocks until someone reads, and waiting first would hang both. The end of the data
    // shows only because the parent has closed its own write end.
    QByteArray in;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        in.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Waiting also removes the finished child from the process table; a signal that interrupts the
    // call only makes it start again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const QString damaged = QStringLiteral("不是 xls 文件或文件已损坏");
    // A child killed by a signal, as in a crash, has not exited normally, so whatever it managed
    // to send is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(shown, damaged);
    QDataStream stream(in);
    qint32 kind = 0;
    stream >> kind;
    if (kind == XlsError) {
        QString message;
        stream >> message;
        if (message.isEmpty())
            Fail(shown, damaged);
        // Passed on as it is, because a message made by Fail in the child already names the file.
        throw ESheetError(message);
    }
    qint32 count = 0;
    stream >> count;
    // An empty or cut-off stream leaves kind or count at 0 and sets the status, so it is not
    // mistaken for a sheet without rows.
    if (kind != XlsRows || count < 0 || stream.status() != QDataStream::Ok)
        Fail(shown, damaged);
    std::vector<TSheetRow> rows;
    // Checking the status in each round ends the loop when the data runs out, however large the
    // count. The last row may then be incomplete, but the check after the loop throws the whole
    // list away.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        TSheetRow row;
        stream >> row.Row >> row.Cells;
        rows.push_back(std::move(row));
    }
    if (stream.status() != QDataStream::Ok)
        Fail(shown, damaged);
    return rows;
}

// The content decides, not the file extension, so an xlsx file named .xls is still read as xlsx. A
// file too short for either signature is refused.
std::vector<TSheetRow> ReadSheetRows(const QString &fileName, int columns)
{
    const QString shown = QFileInfo(fileName).fileName();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(shown, file.errorString());
    // peek leaves the position at the start, so readAll below still returns the whole file. Eight
    // bytes cover the longer of the two signatures.
    const QByteArray head = file.peek(8);
    // A zip archive starts "PK\3\4"; a compound document (.xls) D0 CF 11 E0.
    if (head.startsWith("PK\x03\x04")) {
        if (file.size() > MaxPartSize)
            Fail(shown, QStringLiteral("文件太大"));
        return ReadXlsxRows(file.readAll(), columns, shown);
    }
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return ReadXlsRows(fileName, columns);
    Fail(shown, QStringLiteral("不是 Excel 文件（xls 或 xlsx）"));
}

TAppResult ImportSheetFile(const TAppDatabase &database, const QString &fileName, bool categories)
{
    std::vector<TSheetRow> rows;
    try {
        // Six cells per row make the indexes up to c[5] below valid.
        rows = ReadSheetRows(fileName, 6);
    } catch (const Exception &e) {
        return {false, e.Message()};
    }
    TDBConnection &connection = database.Connection();
    // Declared outside the try block so that the handler can name the row being inserted when the
    // failure came.
    int at = 0;
    try {
        database.EnsureTransferTables();
        // Declared before the transaction and therefore released after it, so the lock is held
        // until the transaction has ended.
        std::lock_guard guard(connection.Lock());
        TDBTransaction transaction(connection);
        // The categories under the courier tree's root, which an imported
        // category joins once.
        const TTreeTable tree;
        QStringList rootCaptions;
        if (categories) {
            TDBQuery query;
            database.OpenChildNodes(query, tree, 0);
            for (; !query.Eof(); query.Next())
                rootCaptions << query.FieldByName(tree.CaptionColumn).AsString();
        }
        for (const TSheetRow &row : rows) {
            at = row.Row;
            const QStringList &c = row.Cells;
            if (categories) {
                database.InsertPlaceName(c[1]);
                // The place name is inserted for each row, but the tree gets a caption once: two
                // rows "A" missing from the tree insert two place names and one node. A blank
                // caption adds no node.
                if (!c[1].isEmpty() && !rootCaptions.contains(c[1])) {
                    database.InsertNode(tree, database.NextNodeId(tree), 0, c[1]);
                    rootCaptions << c[1];
                }
                continue;
            }
            bool number = false;
            const double fid = c[1].toDouble(&number);
            // Text such as "inf" parses as a number, hence the second test. Returning here skips
            // Commit for the rows already inserted as well. The cell's text is what gets stored;
            // the parsed value serves only this check.
            if (!number || !std::isfinite(fid))
                return {false, QStringLiteral("第 %1 行的 FID“%2”不是数字，没有导入任何数据").arg(row.Row).arg(c[1])};
            database.InsertSheetRow(c[1], c[2], c[3], c[4], c[5]);
        }
        transaction.Commit();
    } catch (const Exception &e) {
        return {false, QStringLiteral("第 %1 行没有导入：%2，没有导入任何数据").arg(at).arg(database.ErrorMessage(e))};
    }
    // The count is of rows read, so for categories it includes rows whose caption was already in
    // the tree.
    return {true, QString(), int(rows.size())};
}

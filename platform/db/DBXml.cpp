// XML storage of a query's rows: what the program's export writes and its
// import reads back.
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "platform/core/Stream.h"
#include "platform/db/DBQuery.h"

namespace {

// A dataset file is a few thousand rows at most; anything far larger is not
// one of ours and is refused before it is read.
constexpr qint64 MaxXmlFileSize = 64 * 1024 * 1024;
// The limit is tested before a field is added, so 4096 fields load and the 4097th raises.
constexpr int MaxXmlFields = 4096;

// Characters an XML 1.0 document can carry.
bool XmlSafe(const QString &text)
{
    // The test runs per UTF-16 unit. Tab and line feed are the control characters that pass, and
    // empty text passes as well.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        // A carriage return would come back as a line feed.
        if (u == 0x0D)
            return false;
    }
    // Lone surrogates cannot be written as UTF-8.
    return text.isValidUtf16();
}

} // namespace

// Builds the whole document in memory before the file is touched, so an exception while the rows
// are being written leaves an existing file as it was. Each value carries a kind attribute, which
// LoadFromXML needs to rebuild the same storage class: the text "7" and the integer 7 have the
// same characters.
void TDBQuery::SaveToXML(const QString &fileName) const
{
    RequireActive("save to XML");
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("dataset"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("fields"));
    for (const Column &c : FColumns) {
        xml.writeStartElement(QStringLiteral("field"));
        xml.writeAttribute(QStringLiteral("name"), c.Name);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    for (size_t p = 0; p < FRows.Count(); ++p) {
        // Position p is translated to storage row r first, because Cell is addressed by storage
        // row. The file therefore follows the order RowAt gives.
        const size_t r = size_t(RowAt(int(p)));
        xml.writeStartElement(QStringLiteral("row"));
        for (size_t c = 0; c < FColumns.size(); ++c) {
            const TDBValue &v = FRows.Cell(FOtherView, r, c);
            xml.writeStartElement(QStringLiteral("value"));
            switch (v.Kind()) {
            // A null is an element without content. The kind alone tells it from an empty text,
            // which has no content either.
            case TDBValueKind::Null: xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("null")); break;
            case TDBValueKind::Integer:
                xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("integer"));
                xml.writeCharacters(v.AsString());
                break;
            case TDBValueKind::Float:
                xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("float"));
                xml.writeCharacters(v.AsString());
                break;
            case TDBValueKind::Text:
                // Text that XML would refuse or alter goes out as the base64 of its UTF-8 under
                // its own kind. For example "a", carriage return, "b" is the bytes 61 0D 62 and is
                // written as "YQ1i".
                if (XmlSafe(v.AsString())) {
                    xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("text"));
                    xml.writeCharacters(v.AsString());
                } else {
                    xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("text64"));
                    xml.writeCharacters(QString::fromLatin1(v.AsString().toUtf8().toBase64()));
                }
                break;
            case TDBValueKind::Blob:
                xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("blob"));
                xml.writeCharacters(QString::fromLatin1(v.AsBytes().toBase64()));
                break;
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Failures of the file layer are rethrown as EDBIOError with their message kept, the same type
    // LoadFromXML raises when a file cannot be opened or read.
    try {
        SaveFileAtomically(fileName, bytes);
    } catch (const Exception &e) {
        throw EDBIOError(e.Message());
    }
}

// Parses into local columns and rows and hands them to the query only after the document has been
// checked to its end. The query is closed first, so a file that fails halfway leaves none of its
// fields or rows behind.
void TDBQuery::LoadFromXML(const QString &fileName)
{
    Close();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDBIOError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray bytes;
    if (!ReadDeviceLimited(file, MaxXmlFileSize, bytes))
        throw EDBIOError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));
    // Exactly 67108864 bytes still pass; one more is refused.
    if (bytes.size() > MaxXmlFileSize)
        throw EDatabaseError(QStringLiteral("\"%1\" is too large for a dataset file").arg(fileName));

    QXmlStreamReader xml(bytes);
    // Always throws, so the code after a call may rely on the tested condition. The position is
    // read from the reader at the moment of the call.
    const auto fail = [&](const QString &what) {
        throw EDBXmlFormat(QStringLiteral("\"%1\" is not a dataset file (line %2, column %3): %4")
                               .arg(fileName)
                               .arg(xml.lineNumber())
                               .arg(xml.columnNumber())
                               .arg(what),
                           xml.lineNumber(), xml.columnNumber());
    };
    // The next start element, or fail when the element closes (or the
    // document ends) first.
    const auto nextChild = [&](const QString &name) -> bool {
        // On true the reader stands on the child's start element; on false it has consumed the
        // parent's end. A caller must read a child to its own end before asking again, or that end
        // would be taken for the parent's and the loop would stop early. Blank text from the
        // indentation is skipped, as are comments.
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() != name)
                    fail(QStringLiteral("unexpected element <%1>").arg(xml.name().toString()));
                return true;
            }
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !xml.isWhitespace())
                fail(QStringLiteral("unexpected text"));
        }
        // atEnd is also true after a parse error, so the reader's own message is preferred when
        // there is one.
        fail(xml.hasError() ? xml.errorString() : QStringLiteral("the file ends early"));
        return false;
    };

    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dataset"))
        fail(xml.hasError() ? xml.errorString() : QStringLiteral("no <dataset> element"));
    if (xml.attributes().value(QLatin1String("version")) != QLatin1String("1"))
        fail(QStringLiteral("unknown version"));
    if (!nextChild(QStringLiteral("fields")))
        fail(QStringLiteral("no <fields> element"));
    std::vector<Column> columns;
    while (nextChild(QStringLiteral("field"))) {
        if (int(columns.size()) >= MaxXmlFields)
            fail(QStringLiteral("too many fields"));
        // The file holds field names only; the column's other two strings stay empty.
        columns.push_back({xml.attributes().value(QLatin1String("name")).toString(), QString(), QString()});
        xml.skipCurrentElement();
    }
    TDBRows rows;
    rows.Reset(columns.size());
    while (nextChild(QStringLiteral("row"))) {
        std::vector<TDBValue> row;
        while (nextChild(QStringLiteral("value"))) {
            // Row numbers in messages count from 1: with two rows stored, the one being read is
            // row 3.
            if (row.size() >= columns.size())
                fail(QStringLiteral("row %1 has more values than fields").arg(rows.Count() + 1));
            const QString kind = xml.attributes().value(QLatin1String("kind")).toString();
            // Reads up to the value's end tag, as nextChild needs. An element nested inside a
            // value is an error.
            const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                fail(xml.errorString());
            bool ok = true;
            if (kind == QLatin1String("null")) {
                row.emplace_back();
            } else if (kind == QLatin1String("integer")) {
                // Blanks around a number are dropped, but an empty string or a number beyond 64
                // bits clears ok and raises below. Text values are not trimmed, since their blanks
                // are data.
                row.emplace_back(int64_t(text.trimmed().toLongLong(&ok)));
            } else if (kind == QLatin1String("float")) {
                row.emplace_back(text.trimmed().toDouble(&ok));
            } else if (kind == QLatin1String("text")) {
                row.emplace_back(text);
            } else if (kind == QLatin1String("text64") || kind == QLatin1String("blob")) {
                // Decoding stops at the first invalid character instead of skipping it. A value is
                // appended even then, but the ok test below throws before the row is used.
                const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                                    QByteArray::AbortOnBase64DecodingErrors);
                ok = bool(decoded);
                if (kind == QLatin1String("blob"))
                    row.emplace_back(*decoded);
                else
                    row.emplace_back(QString::fromUtf8(*decoded));
            } else {
                fail(QStringLiteral("unknown value kind \"%1\"").arg(kind.left(32)));
            }
            if (!ok)
                fail(QStringLiteral("bad %1 value in row %2").arg(kind).arg(rows.Count() + 1));
        }
        // Append gets a bare pointer without a length, so the row must hold exactly the number of
        // values given to Reset.
        if (row.size() != columns.size())
            fail(QStringLiteral("row %1 has %2 values for %3 fields").arg(rows.Count() + 1).arg(row.size()).arg(columns.size()));
        rows.Append(row.data());
    }
    // Nothing but the end may follow.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement || (token == QXmlStreamReader::Characters && !xml.isWhitespace()))
            fail(QStringLiteral("unexpected content after the rows"));
    }
    if (xml.hasError())
        fail(xml.errorString());
    // Nothing below reads the file any more. The filter and the move to the first row come last
    // because they work on the new columns, rows and state.
    FColumns = std::move(columns);
    ColumnsChanged();
    rows.Squeeze();
    FRows = std::move(rows);
    FState = TDBDatasetState::Browse;
    ApplyFilter();
    First();
}

#include "platform/db/DBValue.h"

#include <QLocale>

#include "platform/db/DBErrors.h"

namespace {

[[noreturn]] void NotANumber(const QString &text, const char *what)
{
    throw EDatabaseError(QStringLiteral("\"%1\" is not a valid %2 value").arg(text.left(64), QLatin1StringView(what)));
}

} // namespace

QString TDBValue::AsString() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return {};
    case TDBValueKind::Integer: return QString::number(std::get<int64_t>(FData));
    case TDBValueKind::Float: return QString::number(std::get<double>(FData), 'g', QLocale::FloatingPointShortest);
    case TDBValueKind::Text: return std::get<QString>(FData);
    case TDBValueKind::Blob: return QString::fromUtf8(std::get<QByteArray>(FData));
    }
    return {};
}

int64_t TDBValue::AsInteger() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return 0;
    case TDBValueKind::Integer: return std::get<int64_t>(FData);
    case TDBValueKind::Float: {
        const double d = std::get<double>(FData);
        // Outside this range the conversion is undefined behaviour.
        if (!(d > -9.2e18 && d < 9.2e18))
            NotANumber(AsString(), "integer");
        return int64_t(d);
    }
    case TDBValueKind::Text:
    case TDBValueKind::Blob: {
        const QString text = AsString().trimmed();
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            NotANumber(text, "integer");
        return v;
    }
    }
    return 0;
}

double TDBValue::AsFloat() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return 0;
    case TDBValueKind::Integer: return double(std::get<int64_t>(FData));
    case TDBValueKind::Float: return std::get<double>(FData);
    case TDBValueKind::Text:
    case TDBValueKind::Blob: {
        const QString text = AsString().trimmed();
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            NotANumber(text, "floating point");
        return v;
    }
    }
    return 0;
}

QByteArray TDBValue::AsBytes() const
{
    if (Kind() == TDBValueKind::Blob)
        return std::get<QByteArray>(FData);
    return AsString().toUtf8();
}

Variant TDBValue::AsVariant() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return Variant::Null();
    case TDBValueKind::Integer: return Variant(std::get<int64_t>(FData));
    case TDBValueKind::Float: return Variant(std::get<double>(FData));
    case TDBValueKind::Text: return Variant(std::get<QString>(FData));
    case TDBValueKind::Blob: return Variant(AsString());
    }
    return {};
}
